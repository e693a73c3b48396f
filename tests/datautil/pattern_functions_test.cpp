// Regular-expression functions through the host: groups handed to the caller's variables,
// the errors for too few and too many variables, URL parts.
#include <gtest/gtest.h>

#include <cstdio>

#include "../support/host_test.h"

using yvhost::Value;

namespace {

class PatternFunctions : public yvtest::HostTest {
  protected:
    Value Var(const wchar_t* name) { return Value::Variable(name); }
    std::wstring Get(const wchar_t* name) { return m_host.GetVariable(name).text; }
};

}  // namespace

TEST_F(PatternFunctions, GroupsGoToTheVariables) {
    struct Case {
        const wchar_t* subject;
        const wchar_t* format;
        int variables;
        bool result;
        uint32_t code;
    } cases[] = {
        {L"abc", L"a(b)(c)", 2, true, 0},      {L"abc", L"a(b)(c)", 1, false, 80501},
        {L"abc", L"a(b)(c)", 3, false, 80502}, {L"abc", L"ab", 0, false, 0},
        {L"abc", L"a(", 0, false, 80500},      {L"\u00e9t\u00e9", L"(.)t(.)", 2, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<Value> args{Value::FromString(c.subject), Value::FromString(c.format)};
        const wchar_t* names[] = {L"V1", L"V2", L"V3"};
        for (int i = 0; i < c.variables; ++i) args.push_back(Var(names[i]));
        auto r = Call(L"VerifieExpressionReguliere", args);
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.value.integer != 0, c.result) << c.format;
        EXPECT_EQ(r.code, c.code) << c.format;
    }
    EXPECT_EQ(Get(L"V1"), L"\u00e9");
    EXPECT_EQ(Get(L"V2"), L"\u00e9");
}

TEST_F(PatternFunctions, LinesOfAFileCheckedOneByOne) {
    char path[] = "/tmp/yv_pattern_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "id=42\r\nnothing\rx=7";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    std::string p(path);
    auto h = Call(L"fOuvre",
                  {Value::FromString(std::wstring(p.begin(), p.end())), Value::FromInt(0x2001)})
                 .value;
    std::vector<Value> args{h, Value::FromString(L"([a-z]+)=([0-9]+)"), Var(L"K"), Var(L"V")};
    EXPECT_TRUE(Call(L"fLitLigneExpressionReguliere", args).value.integer);
    EXPECT_EQ(Get(L"K") + L"=" + Get(L"V"), L"id=42");
    EXPECT_FALSE(Call(L"fLitLigneExpressionReguliere", args).value.integer);
    EXPECT_TRUE(Call(L"fLitLigneExpressionReguliere", args).value.integer);
    EXPECT_EQ(Get(L"K") + L"=" + Get(L"V"), L"x=7");
    EXPECT_FALSE(Call(L"fLitLigneExpressionReguliere", args).value.integer);  // end of file
    Call(L"fFerme", {h});
    remove(path);
}

TEST_F(PatternFunctions, UrlParts) {
    auto r = Call(L"URLExtraitChemin",
                  {Value::FromString(L"https://joe:pw@example.org:8443/a/f.txt?q#top"),
                   Value::FromInt(1 + 8 + 16)});
    EXPECT_EQ(r.value.text, L"httpsexample.org8443");
    r = Call(L"URLExtraitChemin", {Value::FromAnsi("http://h\xE9te/d/"), Value::FromInt(8 | 32)});
    EXPECT_EQ(r.value.text, L"h\u00e9te/d/");
}
