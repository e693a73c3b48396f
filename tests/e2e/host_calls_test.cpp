// Calls of library functions through the substitute host: syntax choice, argument conversion,
// results of each kind, the error object after a call, repeated parameters read through the VM
// interface, and the dynamic blocks all given back.
#include <gtest/gtest.h>

#include <vector>

#include "yvhost/blocks.h"
#include "yvhost/host.h"
#include "../support/host_test.h"

namespace {

using yvhost::CallResult;
using yvhost::Value;
using Status = CallResult::Status;

class HostCalls : public yvtest::HostTest {
  protected:
    static std::vector<Value> Texts(std::initializer_list<const wchar_t*> texts) {
        std::vector<Value> v;
        for (const wchar_t* t : texts) v.push_back(Value::FromText(t));
        return v;
    }
};

TEST_F(HostCalls, ResultsOfEachKind) {
    CallResult r = Call(L"EstPair", Texts({L"4"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.value.kind, Value::Kind::Bool);
    EXPECT_EQ(r.value.integer, 1);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(Call(L"EstPair", Texts({L"-3"})).value.integer, 0);

    r = Call(L"SysVersionWindows", Texts({L"3"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.type, 121);
    EXPECT_EQ(r.value.text, L"UNIX");
    EXPECT_FALSE(r.Failed());

    // Repeated parameter: the first argument in the array, the others through VM slots 143/146.
    r = Call(L"Max", Texts({L"1", L"7.5", L"0x3"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.type, 12);
    EXPECT_EQ(r.value.real, 7.5);
    r = Call(L"Min", {Value::FromInt(4), Value::FromReal(-2.25)});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.real, -2.25);
}

TEST_F(HostCalls, ValueRecords) {
    // Currency parameter and result: the 10-byte record both ways.
    CallResult r = Call(L"NombreEnLettres", Texts({L"12.5"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.text, L"douze virgule cinquante");
    // Date-time parameter (forced syntax) and result.
    r = Call(L"DateVersChaine", Texts({L"20240229123000", L"JJ/MM/AAAA"}), 3);
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.text, L"29/02/2024");
    r = Call(L"DateHeureSys", {});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.type, 26);
    EXPECT_EQ(r.value.text.size(), 17u);
    // Day names come from the host language (VM slot 278).
    EXPECT_EQ(Call(L"DateVersJourEnLettre", Texts({L"20240229"})).value.text, L"jeudi");
    m_host.SetLanguage("en");
    EXPECT_EQ(Call(L"DateVersJourEnLettre", Texts({L"20240229"})).value.text, L"Thursday");
}

TEST_F(HostCalls, ErrorObjectAfterAFailedCall) {
    const CallResult r = Call(L"SysVersionWindows", Texts({L"7"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_TRUE(r.Failed());
    EXPECT_GE(r.level, 2);
    EXPECT_EQ(r.code, 80144u);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(r.hasResult);  // the failure value is still handed over
    EXPECT_EQ(r.value.text, L"");
}

TEST_F(HostCalls, SuccessAfterAFailureReportsNoError) {
    ASSERT_TRUE(Call(L"SysVersionWindows", Texts({L"7"})).Failed());
    const CallResult r = Call(L"EstPair", Texts({L"2"}));
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.level, 1) << "the error of the previous call is reported again";
}

TEST_F(HostCalls, UsageErrors) {
    struct Case {
        const wchar_t* name;
        std::vector<Value> args;
        int syntax;
        Status want;
    } cases[] = {
        {L"PasDeTelleFonction", {}, -1, Status::UnknownFunction},
        {L"EstPair", Texts({L"quatre"}), -1, Status::NoSyntax},
        {L"EstPair", Texts({L"1", L"2"}), -1, Status::NoSyntax},
        {L"EstPair", Texts({L"2147483648"}), -1, Status::NoSyntax},
        {L"EstPair", Texts({L"4"}), 5, Status::NoSyntax},
        {L"Max", {}, -1, Status::NoSyntax},
        {L"SysXRes", {}, -1, Status::Unavailable},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CallResult r = m_host.Call(cases[i].name, cases[i].args, cases[i].syntax);
        EXPECT_EQ(r.status, cases[i].want) << "case " << i;
        EXPECT_FALSE(r.usage.empty()) << "case " << i;
    }
}

TEST_F(HostCalls, ForcedSyntax) {
    const auto entries = m_host.catalogue().Find(L"SysEspace");
    ASSERT_FALSE(entries.empty());
    ASSERT_GE(entries[0]->syntaxes.size(), 2u);
    const CallResult r = Call(L"SysEspace", {}, 0);
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.syntax, &entries[0]->syntaxes[0]);
    EXPECT_EQ(Call(L"SysEspace", {}, 1).status, Status::NoSyntax);  // syntax 1 takes one argument
}

}  // namespace
