// Masks, attribute words, searches, tree walks and paths, on a small tree built per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "files/listing.h"
#include "files/paths.h"
#include "listing_scratch.h"

using namespace yv::files;
using f2test::Exists;
using f2test::Scratch;

TEST(Mask, Matching) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"a*b?c", "axxbyc", true},
        {"a*b?c", "axxbycd", false},
        {"A*", "abc", false},
        {"*", "x", true},
        {"*", ".profile", true},
        {"*", ".", false},
        {"*", "..", false},
        {"*.txt", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*a*a", "banana", true},
        {"*a*a", "bananas", false},
        {"??", "ab", true},
        {"??", "a", false},
        {"?", "\xc3\xa9", true},
        {"??", "\xc3\xa9", false},
        {"", "", true},
        {"", "a", false},
        {"**", "", true},
        {"a*", "a", true},
        {"*b", "aaab", true},
        {"*ab", "aaab", true},
        {"x?*y", "xy", false},
        {"$(touch X)", "$(touch X)", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bFiltreNom(c.mask, c.name), c.match) << c.mask << " / " << c.name;
    }
}

TEST(Attributes, Word) {
    // A directory maps to 0x4000 and a regular file to 0x8000, with the permission bits kept. In
    // the next case, 06644 loses its set-id bits to give 0644, and the leading dot of ".h" adds
    // 0x80000000.
    EXPECT_EQ(nAttributs(S_IFDIR | 0755, "d"), 0x4000u | 0755u);
    EXPECT_EQ(nAttributs(S_IFREG | 06644, ".h"), 0x80000000u | 0x8000u | 0644u);
    EXPECT_EQ(nAttributs(S_IFREG | 01777, "f"), 0x8000u | 0777u);  // sticky bit masked off
}

namespace {

// a.txt, b.dat, .hidden, d/c.txt, d/e/f.txt, d/.h/g.txt
void Fixture(const Scratch& s) {
    s.write("a.txt", "12345");
    s.write("b.dat", "x");
    s.write(".hidden", "");
    s.write("d/c.txt", "");
    s.write("d/e/f.txt", "");
    s.write("d/.h/g.txt", "");
}

// Paths are recorded relative to the scratch root by dropping its length plus the slash. The
// callback always returns true, so each walk here must end Complet.
std::vector<std::string> Walk(const Scratch& s, const char* mask, OptionsParcours o,
                              bool dirs = false) {
    std::vector<std::string> v;
    auto cb = [&](const Entree& e) {
        v.push_back(e.Complet().substr(s.dir().size() + 1));
        return true;
    };
    const Parcours p =
        dirs ? ParcoursRepertoires(s.dir(), mask, o, cb) : ParcoursFichiers(s.dir(), mask, o, cb);
    EXPECT_EQ(p.eFin, FinParcours::Complet);
    return v;
}

}  // namespace

TEST(TreeWalk, FilesDirectoriesAndOrder) {
    Scratch s;
    Fixture(s);
    // The default options recurse. The order of e and .h between themselves is not fixed, hence
    // the set.
    auto v = Walk(s, "*.txt", {});
    // Each directory's files come before its subdirectories' files.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], "a.txt");
    EXPECT_EQ(v[1], "d/c.txt");
    EXPECT_EQ(std::set<std::string>(v.begin() + 2, v.end()),
              (std::set<std::string>{"d/e/f.txt", "d/.h/g.txt"}));

    // The files of the root only; "*" includes .hidden, and the directory d is not a file.
    OptionsParcours flat;
    flat.bRecursif = false;
    v = Walk(s, "*", flat);
    EXPECT_EQ(std::set<std::string>(v.begin(), v.end()),
              (std::set<std::string>{"a.txt", "b.dat", ".hidden"}));

    // The first option drops dot names. The second keeps the walk out of d/.h, so g.txt is not
    // reached either.
    OptionsParcours noHidden;
    noHidden.bCachesExclus = true;
    noHidden.bSansDescenteCachee = true;
    v = Walk(s, "*", noHidden);
    EXPECT_EQ(std::set<std::string>(v.begin(), v.end()),
              (std::set<std::string>{"a.txt", "b.dat", "d/c.txt", "d/e/f.txt"}));

    // Directory mode lists d/.h too, because hidden names are kept by default.
    v = Walk(s, "*", {}, true);
    EXPECT_EQ(std::set<std::string>(v.begin(), v.end()),
              (std::set<std::string>{"d", "d/e", "d/.h"}));
}

TEST(TreeWalk, StopsAndFailures) {
    Scratch s;
    Fixture(s);
    int n = 0;
    // The first call sets n to 1 and returns true. The second sets n to 2 and returns false, which
    // gives Arrete and no third call.
    const Parcours p = ParcoursFichiers(s.dir(), "*", {}, [&](const Entree&) { return ++n < 2; });
    EXPECT_EQ(p.eFin, FinParcours::Arrete);
    EXPECT_EQ(n, 2);

    const Parcours missing =
        ParcoursFichiers(s / "nothing", "*", {}, [](const Entree&) { return true; });
    EXPECT_EQ(missing.eFin, FinParcours::Echec);
    EXPECT_EQ(missing.nErreur, ENOENT);
}

TEST(TreeWalk, LinkLoopIsNotFollowed) {
    Scratch s;
    s.write("d/f", "");
    // d/loop points back at the root. A count of 1 (only d/f) shows the link is neither entered
    // nor reported as a file.
    ASSERT_EQ(symlink(s.dir().c_str(), (s / "d/loop").c_str()), 0);
    int n = 0;
    const Parcours p = ParcoursFichiers(s.dir(), "*", {}, [&](const Entree&) {
        ++n;
        return true;
    });
    EXPECT_EQ(p.eFin, FinParcours::Complet);
    EXPECT_EQ(n, 1);
}

TEST(Search, FirstNextWithFilters) {
    Scratch s;
    Fixture(s);
    CRecherche r;
    Entree e;
    std::set<std::string> names;
    for (auto st = r.Premier(s / "*", 0, kAttrRepertoire, e); st == EtatRecherche::Ok;
         st = r.Suivant(e)) {
        names.insert(e.nom);
        if (e.nom == "a.txt") {
            EXPECT_EQ(e.nTaille, 5);
            // The directory is stored with its trailing slash.
            EXPECT_EQ(e.repertoire, s.dir() + "/");
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.dat", ".hidden"}));
    EXPECT_EQ(r.Premier(s / "*", kAttrCache, 0, e), EtatRecherche::Ok);
    EXPECT_EQ(e.nom, ".hidden");
    EXPECT_EQ(r.Suivant(e), EtatRecherche::Aucun);
    // A missing directory ends as Aucun, not as an error state.
    EXPECT_EQ(r.Premier(s / "none/*", 0, 0, e), EtatRecherche::Aucun);
}

TEST(Paths, NamesSurviveTheWideRoundTrip) {
    const std::string names[] = {"plain", "caf\xc3\xa9", "bad\xff\xfe", "\xe2\x82",
                                 "$(touch X) 'q'"};
    for (const auto& n : names) {
        // This includes invalid UTF-8 (\xff\xfe, and a truncated \xe2\x82), which must come back
        // byte for byte.
        EXPECT_EQ(NomSysteme(NomAffiche(n)), n);
    }
    EXPECT_EQ(NomSysteme(L"a\\b\\c"), "a/b/c");
    EXPECT_EQ(NomAffiche("caf\xc3\xa9"), L"caf\u00e9");
}

TEST(Paths, Parts) {
    struct Case {
        const wchar_t* path;
        const wchar_t *dir, *name, *ext;
    } cases[] = {
        {L"/a/b.c.d", L"/a/", L"b.c", L".d"}, {L"b", L"", L"b", L""},
        {L"/a/", L"/a/", L"", L""},           {L"c:\\x\\y.z", L"c:\\x\\", L"y", L".z"},
        {L".profile", L"", L"", L".profile"},
    };
    // The extension starts at the last dot, so ".profile" is all extension with an empty name.
    // Backslash also separates, and the directory keeps its separator.
    for (const auto& c : cases) {
        const PartiesChemin p = DecoupeChemin(c.path);
        EXPECT_EQ(p.repertoire, c.dir) << c.path;
        EXPECT_EQ(p.nom, c.name) << c.path;
        EXPECT_EQ(p.extension, c.ext) << c.path;
    }
}

TEST(Paths, Absolute) {
    std::string a;
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a//b/./c/", "/a/b/c/"}, {"/..", "/"}, {"/", "/"},
        {"/a/..", "/"},        {"/x/y/", "/x/y/"},
    };
    // ".." and "." are resolved, doubled slashes are merged, a trailing slash is kept, and ".." at
    // the root stays at "/".
    for (const auto& c : cases) {
        ASSERT_TRUE(bCheminAbsolu(c.in, a));
        EXPECT_EQ(a, c.out) << c.in;
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_TRUE(bCheminAbsolu("rel/x", a));
    // When the working directory is "/", the expected result is "/rel/x", not "//rel/x".
    EXPECT_EQ(a, std::string(cwd == std::string("/") ? "" : cwd) + "/rel/x");
    // A parent keeps its trailing slash, and the root is its own parent.
    EXPECT_EQ(RepertoireParent("/a/b/"), "/a/");
    EXPECT_EQ(RepertoireParent("/a"), "/");
    EXPECT_EQ(RepertoireParent("/"), "/");
}

TEST(Paths, CreateAndRemoveDirectories) {
    Scratch s;
    EXPECT_TRUE(CreeRepertoires(s / "x/y/z/"));
    EXPECT_TRUE(bEstRepertoire(s / "x/y/z"));
    // An existing directory counts as success. A file in the path fails with ENOTDIR.
    EXPECT_TRUE(CreeRepertoires(s / "x/y"));  // exists: fine
    s.write("f", "");
    EXPECT_EQ(CreeRepertoires(s / "f/g").nErreur, ENOTDIR);

    // Removal: refused when not empty without the content flag; links are not followed.
    s.write("keep/precious", "data");
    ASSERT_EQ(symlink((s / "keep").c_str(), (s / "x/y/link").c_str()), 0);
    EXPECT_EQ(SupprimeRepertoire(s / "x", false).nErreur, ENOTEMPTY);
    EXPECT_TRUE(SupprimeRepertoire(s / "x", true));
    EXPECT_FALSE(Exists(s / "x"));
    EXPECT_EQ(f2test::ReadFile(s / "keep/precious"), "data");

    // Empty names, root forms and names ending in a "." or ".." step are refused, while a deeper
    // absolute path is allowed.
    for (const char* p : {"", "/", "//", "a/..", "/x/.", "."}) {
        EXPECT_FALSE(bSuppressionAutorisee(p)) << p;
    }
    EXPECT_TRUE(bSuppressionAutorisee("/tmp/x/"));
}
