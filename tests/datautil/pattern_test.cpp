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
    // "(a))(b": the second ")" is ordinary, "(b" stays open.  "a{[,1}": a "[" inside a count
    // is one bad character, not the start of a list (the pattern reader looped on it).
    for (const char* bad : {"(", "a[", "\\", "a{3,2}", "(a))(b", "a{[,1}", "[[:alp:p:]]{[,i"}) {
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
        // A second or so at most here (matches with back-references stop at their budget);
        // runaway cases would take hours or exhaust the memory.
        double s = std::chrono::duration<double>(clock::now() - t0).count();
        EXPECT_LT(s, 30.0) << c.pattern;
    }
    CRegExp ordinaire;
    EXPECT_EQ(ordinaire.nCompile("x,{0,255}y"), 0);
    EXPECT_TRUE(ordinaire.bMatch("x,,,y"));
    EXPECT_EQ(ordinaire.nCompile("([a-z]+[0-9]*\\.)+[a-z]{2,4}"), 0);
    EXPECT_TRUE(ordinaire.bMatch("www.exemple.fr"));
}

// Patterns that refer back to a group run on this library's own matcher.  Expected values: the
// C library's re_match (glibc 2.36, same syntax), which answers these in-process without
// trouble; Python's re gives the same groups and the same whole-match answers.
TEST(Pattern, BackReferencesAnswerAsTheLibraryDoes) {
    struct Case {
        const char* pattern;
        const char* subject;
        int length;                       // nMatch from offset 0
        std::vector<const char*> groups;  // 1.., nullptr: took no part
    } cases[] = {
        {"(a+)\\1", "aaaa", 4, {"aa"}},
        {"(a+)\\1", "aaaaa", 4, {"aa"}},  // the longest match, not the whole subject
        {"([\"'])[^\"']*\\1", "\"abc\"", 5, {"\""}},
        {"([\"'])[^\"']*\\1", "\"abc'", -1, {}},
        {"<([a-z]+)>[^<]*</\\1>", "<b>bold</b>", 11, {"b"}},
        {"<([a-z]+)>[^<]*</\\1>", "<b>bold</i>", -1, {}},
        {"([a-z]+) \\1", "the then", 7, {"the"}},
        {"^(.+)\\1$", "abcabc", 6, {"abc"}},
        {"^(.+)\\1$", "abcab", -1, {}},
        {"(a*)b\\1", "aabaaa", 5, {"aa"}},
        {"(a|b)*\\1", "abb", 3, {"b"}},
        {"((a)|b)+\\2", "aba", 3, {"b", "a"}},
        {"(x)?y\\1", "y", -1, {}},  // a group that took no part matches nothing
        {"(x)?y\\1", "xyx", 3, {"x"}},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)\\9\\1",
         "abcdefghiia",
         11,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        {"(\\w+)\\s+\\1", "hello hello", 11, {"hello"}},
        {"(ab|a)(bc|c)\\2", "abcc", 4, {"ab", "c"}},
        {"(a*)(a*)\\2\\1", "aaaa", 4, {"aa", ""}},
        {"(.)\\1{2}", "xxx", 3, {"x"}},
        {"(.)\\1{2}", "xxy", -1, {}},
        {"((a)\\2)*b", "aaaab", 5, {"aa", "a"}},
        {"(..)*\\1", "ababab", 6, {"ab"}},
        {"([0-9]+)-\\1", "12-123", 5, {"12"}},
        {"((a))\\2", "aa", 2, {"a", "a"}},  // a group around a group shares its registers
        {"\\b(\\w)\\w*\\1\\b", "abca abcb", 4, {"a"}},
    };
    for (const Case& c : cases) {
        CRegExp re;
        ASSERT_EQ(re.nCompile(c.pattern), 0) << c.pattern;
        EXPECT_EQ(re.nMatch(c.subject), c.length) << c.pattern << " / " << c.subject;
        EXPECT_FALSE(re.bLimiteAtteinte());
        if (c.length < 0) continue;
        ASSERT_EQ(re.nGroupes(), static_cast<int>(c.groups.size()) + 1) << c.pattern;
        for (size_t i = 0; i < c.groups.size(); ++i) {
            auto g = re.Groupe(static_cast<int>(i) + 1);
            ASSERT_EQ(g.has_value(), c.groups[i] != nullptr) << c.pattern << " group " << i + 1;
            if (g) {
                EXPECT_EQ(*g, c.groups[i]) << c.pattern << " group " << i + 1;
            }
        }
    }
}

// Where the C library's matcher is wrong about a back-reference, the sound answer (Python's re
// agrees on each): a match it misses, and groups that contradict the text the back-reference
// matched.
TEST(Pattern, BackReferencesWhereTheLibraryErrs) {
    struct Case {
        const char* pattern;
        const char* subject;
        int length;
        std::vector<const char*> groups;
    } cases[] = {
        // The library finds no match at all; "b", then an empty pass, then "\1" empty, does.
        {"(b|){0,2}\\1", "ba", 1, {""}},
        {"((|$?)){0,2}\\1", "", 0, {"", ""}},
        {"(..*){0,2}\\1", "bbabb", 5, {"b"}},  // "bba", "b", then "b" again
        // The library reports group 1 as "x" (so "\1" would need a second "x").
        {"(|.)*\\1", "x", 1, {""}},
        {"(a?)*\\1", "a", 1, {""}},
        // The library reports group 2 as taking no part though it matched the empty text.
        {"(a*)*(x?)\\1", "", 0, {"", ""}},
    };
    for (const Case& c : cases) {
        CRegExp re;
        ASSERT_EQ(re.nCompile(c.pattern), 0) << c.pattern;
        EXPECT_EQ(re.nMatch(c.subject), c.length) << c.pattern << " / " << c.subject;
        for (size_t i = 0; i < c.groups.size(); ++i) {
            auto g = re.Groupe(static_cast<int>(i) + 1);
            ASSERT_TRUE(g.has_value()) << c.pattern << " group " << i + 1;
            EXPECT_EQ(*g, c.groups[i]) << c.pattern << " group " << i + 1;
        }
    }
}

TEST(Pattern, BackReferencesWithOffsetsCaseAndReplacement) {
    CRegExp re;
    ASSERT_EQ(re.nCompile("(a)x\\1"), 0);
    EXPECT_EQ(re.nMatch("xaxa", 1), 3);
    EXPECT_EQ(re.nMatch("xaxa", 1, 3), -1);  // only the first 3 bytes: "xax"
    EXPECT_EQ(re.nMatch("xaxa", 5), -1);
    ASSERT_EQ(re.nCompile("^(a)\\1"), 0);
    EXPECT_EQ(re.nMatch("b\naa", 2), 2);  // "^" also matches after a line feed
    EXPECT_EQ(re.nMatch("baa", 1), -1);
    ASSERT_EQ(re.nCompile("(\xC9t)\\1", false), 0);  // "Ét" in code page 1252
    EXPECT_TRUE(re.bMatch("\xE9T\xC9t"));
    ASSERT_EQ(re.nCompile("([a-z])\\1"), 0);
    EXPECT_EQ(re.Remplace("aabccd", "<%A1>"), "<A>b<C>d");
    EXPECT_FALSE(re.bLimiteAtteinte());
}

// Patterns that crashed the process, froze it, or answered false where the answer is true.
// Each must give its answer, or be refused, or stop at the budget with the limit reported;
// never a wrong answer, never a signal (this table is run on the sanitizer build too).
TEST(Pattern, PathologicalPatternsAnswerOrStop) {
    enum Expect { TRUE_, FALSE_, LIMIT, TOO_DEEP, TOO_BIG };
    auto nest = [](size_t n, const char* inner = "") {
        return std::string(n, '(') + inner + std::string(n, ')');
    };
    auto rep = [](const char* s, size_t n) {
        std::string r;
        for (size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    struct Case {
        std::string pattern;
        std::string subject;
        Expect expect;
    } cases[] = {
        // The C library's matcher recursed until the stack overflowed.
        {"(|)(\\1\\1)*", "", TRUE_},
        {"(|)(\\1\\1)*x", "x", TRUE_},
        {"(x*)(\\1\\1)*", "", TRUE_},
        {"()(\\1\\1)+", "", TRUE_},
        // Its parser recursed once per nested group: 15,000 levels overflowed the stack.
        {nest(15000), "", TOO_DEEP},
        {nest(251, "a"), "a", TOO_DEEP},
        {nest(250, "a"), "a", TRUE_},
        {nest(250, "a") + "\\1", "aa", TRUE_},
        {"\\(" + rep("(", 300) + "a" + rep(")", 300), "(a", TOO_DEEP},
        {"[(((((((((]" + nest(10, "a"), "(a", TRUE_},  // a "(" in a bracket list opens nothing
        // Its time grew as the cube of the subject and its child was killed after 1 s: the
        // answer was false.
        {"(a*)*\\1", std::string(400, 'a'), TRUE_},
        {"(a*)+\\1", std::string(400, 'a'), TRUE_},
        {"((a*)*)*\\2", std::string(300, 'a'), TRUE_},
        {"(a*)*\\1", std::string(400, 'a') + "b", FALSE_},
        // Exponential for a plain backtracker; remembered failures keep them linear.
        {"(a|a)*b\\1", std::string(5000, 'a'), FALSE_},
        {"(a|aa)*(c)\\2", std::string(5000, 'a') + "c", FALSE_},
        {"(x+x+)+y\\1", std::string(40, 'x'), FALSE_},
        // Beyond any budget: the answer is "cannot tell", never "no".
        {"(.*)(.*)(.*)(.*)(.*)\\5\\4\\3\\2\\1", std::string(300, 'a') + "x", LIMIT},
        {"(a*)*\\1b", std::string(2000, 'a'), LIMIT},
        // Runs of elements that may match nothing: the compiler's closures cost their square.
        {rep("()", 4000), "", TOO_BIG},
        {"(){30000}", "", TOO_BIG},
        {"(a?){3000}", "", TOO_BIG},
        {"(^){3000}", "", TOO_BIG},
        // Anchors in such runs: the compiler copies what follows an anchor for each combination
        // of conditions ("(\\b)" 40 times: 1 GB; "(((\\b)*)*)*" 4 times: more than 1 s), and
        // recomputes every closure once per loop through an anchor.
        {rep("(\\b)", 40), "", TOO_BIG},
        {rep("(((\\b)*)*)*", 4), "", TOO_BIG},
        {rep("(\\b)*x", 65), "", TOO_BIG},
        {rep("(\\b)*x", 64), rep("x", 64), TRUE_},
        // Loops that may go round without consuming, copied by nested counts: 1.6 s to compile.
        {"(|)(a*)*(a|)(a*)*(a*)*[ab]b?(a*)*(a*)*(a*)*{1,3}(a*)*(a*)*{1,3}{1,3}{1,3}?a", "",
         TOO_BIG},
        {"^ *[a]* *[b]* *[c]* *[d]* *[e]* *[f]* *[g]* *[h]* *[i]* *[j]* *[k]*$", " aa  k", TRUE_},
        {rep("()", 500), "", TRUE_},
        {"(a?){200}\\1", "aa", TRUE_},
    };
    for (const Case& c : cases) {
        const std::string name = c.pattern.substr(0, 40);
        CRegExp re;
        const int rc = re.nCompile(c.pattern);
        switch (c.expect) {
            case TOO_DEEP:
            case TOO_BIG:
                EXPECT_EQ(rc, -1) << name;
                EXPECT_EQ(re.eGetErreur(), c.expect == TOO_DEEP ? CRegExp::eErreur::IMBRICATION
                                                                : CRegExp::eErreur::TROP_GRAND)
                    << name;
                continue;
            default:
                break;
        }
        ASSERT_EQ(rc, 0) << name << ": " << re.sGetErreurCompilation();
        const bool b = re.bMatch(c.subject);
        EXPECT_EQ(b, c.expect == TRUE_) << name;
        EXPECT_EQ(re.bLimiteAtteinte(), c.expect == LIMIT) << name;
    }
    // The same limit through the longest match, the check and a replacement (which stops at the
    // first match that runs out of budget and copies the rest).
    const std::string cinq = "(.*)(.*)(.*)(.*)(.*)\\5\\4\\3\\2\\1";
    const std::string sujet = std::string(300, 'a') + "x";
    CRegExp re;
    ASSERT_EQ(re.nCompile(cinq), 0);
    EXPECT_EQ(re.nMatch(sujet), CRegExp::kLimite);
    EXPECT_TRUE(re.bLimiteAtteinte());
    EXPECT_EQ(Verifie(sujet, cinq).e, eVerification::LIMITE);
    ASSERT_EQ(re.nCompile(cinq + "x"), 0);
    const std::string texte = "y" + std::string(300, 'a');
    EXPECT_EQ(re.Remplace(texte, "-"), texte);
    EXPECT_TRUE(re.bLimiteAtteinte());
}
