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

// An array given as the first variable is resized to the groups that took part (up to the
// first that did not) and receives them from element 1; without a match it is left alone.
TEST_F(PatternFunctions, GroupsGoToAnArray) {
    struct Case {
        const wchar_t* subject;
        const wchar_t* format;
        std::vector<std::wstring> before;
        bool result;
        std::vector<std::wstring> after;
    } cases[] = {
        {L"abc", L"a(b)(c)", {}, true, {L"b", L"c"}},
        {L"abc", L"(a)(x)?(b)(c)", {L"1", L"2", L"3", L"4", L"5"}, true, {L"a"}},
        {L"abc", L"abc", {L"old"}, true, {}},
        {L"abc", L"ab", {L"keep"}, false, {L"keep"}},
        {L"\u00e9t\u00e9", L"(.)t(.)", {}, true, {L"\u00e9", L"\u00e9"}},
        {L"k=v", L"(.)=(.)", {L"x"}, true, {L"k", L"v"}},
    };
    for (const Case& c : cases) {
        std::vector<Value> before;
        for (const auto& e : c.before) before.push_back(Value::FromString(e));
        m_host.SetVariable(L"T", Value::Array(before));
        auto r = Call(L"VerifieExpressionReguliere",
                      {Value::FromString(c.subject), Value::FromString(c.format), Var(L"T")});
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.value.integer != 0, c.result) << c.format;
        EXPECT_EQ(r.code, 0u) << c.format;
        const Value t = m_host.GetVariable(L"T");
        ASSERT_EQ(t.kind, Value::Kind::Array) << c.format;
        std::vector<std::wstring> after;
        for (const Value& e : t.elements) {
            EXPECT_EQ(e.kind, Value::Kind::String) << c.format;
            after.push_back(e.text);
        }
        EXPECT_EQ(after, c.after) << c.format;
    }
    // An array given by value works on a copy: the call succeeds and lists no variable.
    auto r = Call(L"VerifieExpressionReguliere",
                  {Value::FromString(L"abc"), Value::FromString(L"a(b)(c)"), Value::Array({})});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_TRUE(r.value.integer);
    EXPECT_TRUE(r.variables.empty());
}

TEST_F(PatternFunctions, LinesIntoAnArray) {
    char path[] = "/tmp/yv_pattern_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "a=1\nbb=22=x\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    std::string p(path);
    auto h = Call(L"fOuvre",
                  {Value::FromString(std::wstring(p.begin(), p.end())), Value::FromInt(0x2001)})
                 .value;
    m_host.SetVariable(L"T", Value::Array({}));
    std::vector<Value> args{h, Value::FromString(L"([a-z]+)=([0-9]+)(=(.*))?"), Var(L"T")};
    auto text_of = [&] {
        std::wstring s;
        for (const Value& e : m_host.GetVariable(L"T").elements) s += e.text + L";";
        return s;
    };
    EXPECT_TRUE(Call(L"fLitLigneExpressionReguliere", args).value.integer);
    EXPECT_EQ(text_of(), L"a;1;");
    EXPECT_TRUE(Call(L"fLitLigneExpressionReguliere", args).value.integer);
    EXPECT_EQ(text_of(), L"bb;22;=x;x;");
    EXPECT_FALSE(Call(L"fLitLigneExpressionReguliere", args).value.integer);  // end of file
    EXPECT_EQ(text_of(), L"bb;22;=x;x;");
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

// Patterns that used to kill the process: an answer, or error 80500 with a message of its own
// (nesting refused before compiling, a match stopped by its budget) and false; the calls that
// follow run as usual.
TEST_F(PatternFunctions, HostilePatternsAnswerOrRaise) {
    const std::wstring profond = std::wstring(15000, L'(') + std::wstring(15000, L')');
    const std::wstring cinqGroupes = L"(.*)(.*)(.*)(.*)(.*)\\5\\4\\3\\2\\1";
    struct Case {
        std::wstring subject, format;
        bool result;
        uint32_t code;
        const wchar_t* fr;  // part of the French message
        const wchar_t* en;  // part of the English message
    } cases[] = {
        {L"", L"(|)(\\1\\1)*", true, 0, L"", L""},
        {std::wstring(400, L'a'), L"(a*)*\\1", true, 0, L"", L""},
        {L"", profond, false, 80500, L"plus de 250 niveaux", L"more than 250 levels"},
        {std::wstring(300, L'a') + L"x", cinqGroupes, false, 80500, L"trop de travail",
         L"too much work"},
        {L"x", L"(){30000}", false, 80500, L"trop grande", L"too large"},
        {L"abcabc", L"^(.+)\\1$", true, 0, L"", L""},
    };
    for (const char* lang : {"fr", "en"}) {
        m_host.SetLanguage(lang);
        for (const Case& c : cases) {
            auto r = Call(L"VerifieExpressionReguliere",
                          {Value::FromString(c.subject), Value::FromString(c.format)});
            const std::wstring court = c.format.substr(0, 20);
            const std::string name(court.begin(), court.end());
            ASSERT_TRUE(r.Ok()) << r.usage;
            EXPECT_EQ(r.value.integer != 0, c.result) << name;
            EXPECT_EQ(r.code, c.code) << name;
            const wchar_t* part = lang[0] == 'f' ? c.fr : c.en;
            EXPECT_NE(r.message.find(part), std::wstring::npos) << name << " " << lang;
        }
    }
}

TEST_F(PatternFunctions, ALineStoppedByTheBudgetRaisesAndTheNextIsRead) {
    char path[] = "/tmp/yv_pattern_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = std::string(300, 'a') + "x\nid=42\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    std::string p(path);
    auto h = Call(L"fOuvre",
                  {Value::FromString(std::wstring(p.begin(), p.end())), Value::FromInt(0x2001)})
                 .value;
    auto r = Call(L"fLitLigneExpressionReguliere",
                  {h, Value::FromString(L"(.*)(.*)(.*)(.*)(.*)\\5\\4\\3\\2\\1"), Var(L"K")});
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(r.code, 80500u);
    r = Call(L"fLitLigneExpressionReguliere",
             {h, Value::FromString(L"([a-z]+)=([0-9]+)"), Var(L"K"), Var(L"V")});
    EXPECT_TRUE(r.value.integer);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Get(L"K") + L"=" + Get(L"V"), L"id=42");
    Call(L"fFerme", {h});
    remove(path);
}
