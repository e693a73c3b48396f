// A test fixture holding the substitute host with the real library loaded, and checking that
// every dynamic block the test created was released by the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yvhost/blocks.h"
#include "yvhost/host.h"

namespace yvtest {

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_blocks = yvhost::LiveBlocks();
        std::string error;
        ASSERT_TRUE(m_host.Load(&error)) << error;
    }
    void TearDown() override {
        m_host.Unload();
        EXPECT_EQ(yvhost::LiveBlocks(), m_blocks) << "dynamic blocks leaked";
    }
    yvhost::CallResult Call(const wchar_t* name, std::vector<yvhost::Value> args, int syntax = -1) {
        return m_host.Call(name, args, syntax);
    }

    yvhost::Host m_host;
    size_t m_blocks = 0;
};

}  // namespace yvtest
