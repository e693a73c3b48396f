// System information cores: the initial environment text and variable look-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datautil/system_info.h"

namespace {

using namespace yv::sysinfo;

TEST(InitialEnvironment, BlockBecomesCrLfLines) {
    std::string bloc("A=1\0B=deux\0\0", 12);
    EXPECT_EQ(InitialEnvironment::FromBlock(bloc), L"A=1\r\nB=deux");
    EXPECT_EQ(InitialEnvironment::FromBlock({}), L"");
    std::string long_(40000, 'x');
    EXPECT_EQ(InitialEnvironment::FromBlock(long_).size(), InitialEnvironment::kMaxCaracteres);
}

TEST(InitialEnvironment, LookupPrefersTheLiveValueThenTheInitialBlock) {
    ASSERT_NE(getenv("HOME"), nullptr);
    EXPECT_EQ(LookupVariable(L"HOME").rfind(L"HOME=", 0), 0u);
    // a different case is not set now: the initial block answers, line and all
    std::wstring ligne = LookupVariable(L"home");
    EXPECT_EQ(ligne.rfind(L"HOME=", 0), 0u);
    // a variable set by the program is live but not in the initial block
    ASSERT_TRUE(bChangeVariable(L"YV_TEST_VAR", L"été", false));
    EXPECT_EQ(LookupVariable(L"YV_TEST_VAR"), L"YV_TEST_VAR=été");
    EXPECT_EQ(LookupVariable(L"yv_test_var"), L"");
    ASSERT_TRUE(bChangeVariable(L"YV_TEST_VAR", L"", true));
    EXPECT_EQ(LookupVariable(L"YV_TEST_VAR"), L"");
    EXPECT_FALSE(bChangeVariable(L"A=B", L"x", false));
    EXPECT_FALSE(bChangeVariable(L"", L"x", false));
}

TEST(Memoire, FiguresArePlausible) {
    Memoire m;
    ASSERT_TRUE(bLitMemoire(m));
    EXPECT_GT(m.nTotal, 0u);
    EXPECT_LE(m.nDisponible, m.nTotal);
    EXPECT_EQ(n32(uint64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(n32(5), 5);
}

TEST(Nation, FromLocaleNames) {
    EXPECT_EQ(nNationDeLocale("fr_FR.UTF-8"), 1);
    EXPECT_EQ(nNationDeLocale("en_US"), 2);
    EXPECT_EQ(nNationDeLocale("C"), 2);
}

}  // namespace
