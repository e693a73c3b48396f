// Regular expressions: syntax, whole-subject checks, groups, URL parts, hostile patterns.
#include <gtest/gtest.h>

#include <chrono>

#include "datautil/pattern.h"

using namespace yv::du;

TEST(Pattern, SyntaxOfTheLibrary) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool whole;
    } cases[] = {
        {"ab", "abc", false},       {"abc", "abc", true},           {"a(b)(c)", "abc", true},
        {"a|ab", "ab", true},     // the longest alternative counts
        {"a{2,3}", "aaa", true},  // braces count without backslashes
        {"a{2,3}", "aaaa", false},  {"[[:digit:]]+", "0123", true},  // named classes in lists
        {"a.b", "a\nb", true},                                       // the dot matches a line feed
        {"a)", "a)", true},                                          // an unmatched ")" is ordinary
        {"(ab)\\1", "abab", true},                                   // back-references
        {"(ab)\\1", "abba", false}, {"x+y?", "xxx", true},          {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bRegExpMatch(c.pattern, c.subject), c.whole) << c.pattern << " / " << c.subject;
}

TEST(Pattern, InvalidPatternsAreRefused) {
    // The last: the second ")" is ordinary, "(b" stays open.
    for (const char* bad : {"(", "a[", "\\", "a{3,2}", "(a))(b"}) {
        CRegExp re;
        EXPECT_EQ(re.nCompile(bad), -1) << bad;
        EXPECT_FALSE(re.sGetErreurCompilation().empty());
        EXPECT_EQ(re.nMatch("abc"), -2);
    }
}

TEST(Pattern, GroupsOfTheCheck) {
    SVerification v = Verifie("abc", "a(b)(c)");
    ASSERT_EQ(v.e, eVerification::CORRESPOND);
    ASSERT_EQ(v.tabGroupes.size(), 2u);
    EXPECT_EQ(*v.tabGroupes[0], "b");
    EXPECT_EQ(*v.tabGroupes[1], "c");
    v = Verifie("ac", "a(b)?(c)");
    ASSERT_EQ(v.tabGroupes.size(), 2u);
    EXPECT_FALSE(v.tabGroupes[0].has_value());
    EXPECT_EQ(*v.tabGroupes[1], "c");
    EXPECT_EQ(Verifie("abc", "ab").e, eVerification::DIFFERENT);
    EXPECT_EQ(Verifie("abc", "a(").e, eVerification::MOTIF_INVALIDE);
}

TEST(Pattern, CaseInsensitiveAndReplacement) {
    CRegExp re;
    ASSERT_EQ(re.nCompile("\xC9t\xE9", false), 0);  // "Été" in code page 1252
    EXPECT_TRUE(re.bMatch("\xE9T\xC9"));
    ASSERT_EQ(re.nCompile("([a-z]+)=([0-9]*)"), 0);
    EXPECT_EQ(re.Remplace("x=1, yy=22 %", "%2:%A1%%%q"), "1:X%, 22:YY% %");
    ASSERT_EQ(re.nCompile("b*"), 0);
    EXPECT_EQ(re.Remplace("abc", "-"), "a-c");  // empty matches replace nothing
}

TEST(Pattern, UrlParts) {
    const char* url = "https://joe:secret@example.org:8443/a/b/file.tar.gz?q=1&r#top";
    struct Case {
        uint32_t mask;
        const char* expected;
    } cases[] = {
        {URL_PROTOCOLE | URL_DOMAINE | URL_PORT, "httpsexample.org8443"},
        {URL_UTILISATEUR, "joe"},
        {URL_MOT_DE_PASSE, "secret"},
        {URL_CHEMIN, "/a/b/"},
        {URL_FICHIER, "file"},
        {URL_EXTENSION, ".tar.gz"},
        {URL_REQUETE, "q=1&r"},
        {URL_FRAGMENT, "top"},
        {0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(URLExtraitChemin(url, c.mask), c.expected) << c.mask;
    EXPECT_EQ(URLExtraitChemin("ftp://host/", URL_DOMAINE | URL_CHEMIN | URL_FICHIER), "host/");
    EXPECT_EQ(URLExtraitChemin("", 1023), "");
}

TEST(Pattern, HostilePatternsFailOrStopInBoundedTime) {
    using clock = std::chrono::steady_clock;
    struct Case {
        const char* pattern;
        std::string subject;
    } cases[] = {
        {"(a*)*b", std::string(5000, 'a')},
        {"(a|a)*c", std::string(5000, 'a')},
        {"((a{100}){100}){100}", "aaaa"},
        {"(((((a{30}){30}){30}){30}){30})", "a"},
        {"(.*)(.*)(.*)(.*)(.*)\\5\\4\\3\\2\\1", std::string(300, 'a') + "x"},
        {"(a*)*\\1b", std::string(2000, 'a')},
        {"(x+x+)+y", std::string(5000, 'x')},
        // A leading "+" is an ordinary character; each further "+" doubled the compiled
        // pattern until the memory ran out.
        {"++++++++++++++++++++++++++++++", "x"},
        {"(++++++++++++++++++++++++++++)", "x"},
        // Optional copies cost the square of their number to compile.
        {",{2,22224}x4t:`]{2,4}\\.t{2,4}xt", "x"},
        {"(a{0,100}){0,100}b", "aaaa"},
        // Each "+" after ".*" doubles a starred atom: the closures cost the square of its size.
        {"+++++++.*+++++++++++", "x"},
        {"(.*)+++++++++++++", "x"},
    };
    for (const Case& c : cases) {
        auto t0 = clock::now();
        CRegExp re;
        if (re.nCompile(c.pattern) == 0) {
            EXPECT_FALSE(re.bMatch(c.subject)) << c.pattern;
        }
        // A second or so at most here (the isolated matches stop after one); runaway cases would
        // take hours or exhaust the memory.
        double s = std::chrono::duration<double>(clock::now() - t0).count();
        EXPECT_LT(s, 30.0) << c.pattern;
    }
    CRegExp ordinaire;
    EXPECT_EQ(ordinaire.nCompile("x,{0,255}y"), 0);
    EXPECT_TRUE(ordinaire.bMatch("x,,,y"));
    EXPECT_EQ(ordinaire.nCompile("([a-z]+[0-9]*\\.)+[a-z]{2,4}"), 0);
    EXPECT_TRUE(ordinaire.bMatch("www.exemple.fr"));
}
