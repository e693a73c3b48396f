// Results held in their dynamic block instead of copied, and calls prepared once and run many
// times: the same values and errors as a plain call, and every block given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/host_test.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"

namespace {

using yvhost::CallResult;
using yvhost::Value;

// Adds nothing to yvtest::HostTest; it only gives these tests their own suite name while reusing
// the fixture's host and its end-of-test block check.
class HostResults : public yvtest::HostTest {};

// Reads a held result's block as raw bytes, or gives an empty string when no block was held, so a
// missing block compares unequal to any non-empty copied value instead of being dereferenced.
std::string BlockBytes(const CallResult& r) {
    if (!r.block) return {};
    return yvhost::ReadByteBlock(r.block.get());
}

// Each kind of string or buffer result, direct or inside a variant, gives the same content held
// as copied; other results are not held.
TEST_F(HostResults, HeldBlocksMatchCopiedValues) {
    // stringMode picks how text comes back: 0 gives wide text and 1 gives 8-bit text, as the two
    // Crypte rows show by expecting String and Ansi. held says whether the held call must return a
    // block.
    struct Case {
        const wchar_t* name;
        std::vector<Value> args;
        int stringMode;
        Value::Kind kind;
        bool held;
    } cases[] = {
        {L"SysVersionWindows", {Value::FromInt(3)}, 0, Value::Kind::String, true},
        {L"Crypte",
         {Value::FromText(L"hex:00ff10"), Value::FromString(L""), Value::FromInt(0),
          Value::FromInt(2)},
         0,
         Value::Kind::String,
         true},  // variant, wide
        {L"Crypte",
         {Value::FromText(L"hex:00ff10"), Value::FromString(L""), Value::FromInt(0),
          Value::FromInt(2)},
         1,
         Value::Kind::Ansi,
         true},  // variant, 8-bit
        {L"Compresse", {Value::FromText(L"hex:616161616161")}, 0, Value::Kind::Buffer, true},
        {L"EstPair", {Value::FromInt(4)}, 0, Value::Kind::Bool, false},
    };
    for (const Case& c : cases) {
        // Each case runs twice with the same arguments, copied first and then held. The hold flag
        // is put back to false afterwards, so the next case's copied call and later tests start
        // from the copying setting.
        m_host.settings().stringMode = c.stringMode;
        m_host.settings().holdResultBlocks = false;
        const CallResult copied = Call(c.name, c.args);
        m_host.settings().holdResultBlocks = true;
        const CallResult held = Call(c.name, c.args);
        m_host.settings().holdResultBlocks = false;
        ASSERT_TRUE(copied.Ok() && held.Ok()) << copied.usage << held.usage;
        EXPECT_EQ(held.value.kind, c.kind);
        EXPECT_EQ(copied.value.kind, c.kind);
        EXPECT_EQ(held.block != nullptr, c.held);
        if (!c.held) {
            EXPECT_EQ(held.value.integer, copied.value.integer);
            continue;
        }
        // A held result keeps its content only in the block. The Value's text and bytes stay
        // empty, so the comparison below reads the block and checks it against the copied value.
        EXPECT_TRUE(held.value.text.empty() && held.value.bytes.empty());
        if (c.kind == Value::Kind::String)
            EXPECT_EQ(yvhost::ReadWideBlock(held.block.get()), copied.value.text);
        else
            EXPECT_EQ(BlockBytes(held), copied.value.bytes);
    }
}

// All three calls prepare successfully, including SysVersionWindows with 7: its failure, code
// 80144, shows only when it runs. The other two give an integer and a text.
TEST_F(HostResults, PreparedCallsRunLikeCalls) {
    CallResult failure;
    const Value four[] = {Value::FromInt(4)};
    auto even = m_host.Prepare(L"EstPair", four, -1, &failure);
    ASSERT_TRUE(even) << failure.usage;
    const Value seven[] = {Value::FromInt(7)};
    auto failing = m_host.Prepare(L"SysVersionWindows", seven, -1, &failure);
    ASSERT_TRUE(failing) << failure.usage;
    const Value three[] = {Value::FromInt(3)};
    auto text = m_host.Prepare(L"SysVersionWindows", three, -1, &failure);
    ASSERT_TRUE(text) << failure.usage;
    // Taken after preparing and before any run. Six hundred interleaved runs must leave the count
    // unchanged, so no run may leave its result block behind.
    const size_t blocks = yvhost::LiveBlocks();
    // Interleaved, so that each run must clear what the one before left.
    for (int i = 0; i < 200; ++i) {
        const CallResult& a = even->Run();
        ASSERT_TRUE(a.Ok() && !a.Failed() && a.value.integer == 1) << i;
        const CallResult& b = failing->Run();
        ASSERT_TRUE(b.Failed()) << i;
        EXPECT_EQ(b.code, 80144u);
        const CallResult& c = text->Run();
        ASSERT_FALSE(c.Failed()) << i << " " << c.code;
        ASSERT_EQ(c.value.text, L"UNIX");
    }
    EXPECT_EQ(yvhost::LiveBlocks(), blocks);

    // These are refused while preparing, before any run: an unknown name, text that fits no syntax
    // of EstPair, and a variable argument. Each sets its status and a non-empty usage message.
    struct Refused {
        const wchar_t* name;
        Value arg;
        CallResult::Status status;
    } refused[] = {
        {L"PasDeTelleFonction", Value::FromInt(1), CallResult::Status::UnknownFunction},
        {L"EstPair", Value::FromText(L"quatre"), CallResult::Status::NoSyntax},
        {L"EstPair", Value::Variable(L"v"), CallResult::Status::BadArgument},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(m_host.Prepare(r.name, {&r.arg, 1}, -1, &failure));
        EXPECT_EQ(failure.status, r.status) << failure.usage;
        EXPECT_FALSE(failure.usage.empty());
    }
}

}  // namespace
