// Names of the zip archive functions: which member names may be extracted and where, names
// given to added files, list splitting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/zip_noms.h"

namespace {

namespace z = yv::codec::zip;

// Each row gives a member name, whether its folders are kept, the expected return and, when
// accepted, the relative path; "a/../b" is refused even when only the file name is kept, so the
// whole name is checked, not just its last part.
TEST(ZipNoms, ExtractionPathsStayInsideTheDestination) {
    struct {
        const char* membre;
        bool bChemin;
        bool bOk;
        const char* relatif;
    } const cas[] = {
        {"a/b/c.txt", true, true, "a/b/c.txt"},
        {"a/b/c.txt", false, true, "c.txt"},
        {"./a//b.txt", true, true, "a/b.txt"},
        {"a\\b.txt", true, true, "a/b.txt"},
        {"../evil", true, false, ""},
        {"a/../../evil", true, false, ""},
        {"a/../b", false, false, ""},
        {"/etc/passwd", true, false, ""},
        {"C:evil", true, false, ""},
        {"", true, false, ""},
        {"./", true, false, ""},
        {"dir/", true, true, "dir"},
    };
    for (const auto& c : cas) {
        std::string r;
        EXPECT_EQ(z::CheminExtraction(c.membre, c.bChemin, r), c.bOk) << c.membre;
        // The path is compared only on success; what r holds after a refusal is not tested.
        if (c.bOk) {
            EXPECT_EQ(r, c.relatif) << c.membre;
        }
    }
}

TEST(ZipNoms, NamesListsAndAbsolutePaths) {
    EXPECT_EQ(z::NomDansArchive("/w/d/f.txt", "/w", true), "d/f.txt");
    EXPECT_EQ(z::NomDansArchive("/w/d/f.txt", "/w", false), "f.txt");
    // A file outside the base keeps its whole path, minus the leading slash; "/w" matches only up
    // to a separator, so "/wx/f.txt" is not taken as below it.
    EXPECT_EQ(z::NomDansArchive("/x/f.txt", "/w", true), "x/f.txt");
    EXPECT_EQ(z::NomDansArchive("/wx/f.txt", "/w", true), "wx/f.txt");
    // Absolu resolves "." and ".." by text against the base, leaves absolute paths as they are and
    // keeps a trailing slash.
    EXPECT_EQ(z::Absolu("d/../e/./f", "/base"), "/base/e/f");
    EXPECT_EQ(z::Absolu("/abs/x", "/base"), "/abs/x");
    EXPECT_EQ(z::Absolu("sub/", "/base"), "/base/sub/");
    // Items split on CR, LF and ';' and are trimmed of spaces and tabs at both ends but not
    // inside, as in "b c.txt"; empty items are dropped, so a list of only separators gives
    // nothing.
    EXPECT_EQ(z::DecoupeListe(" a.txt\r\nb c.txt;\t\n d "),
              (std::vector<std::string>{"a.txt", "b c.txt", "d"}));
    EXPECT_TRUE(z::DecoupeListe("\r\n ;").empty());
}

// Each folder is walked once, through its own name: links to folders are not followed (those
// above were loops, each repeating the tree at every level; a lattice of folders each holding
// two links to the next multiplied it), links to files are.
TEST(ZipNoms, FolderWalkEntersEachFolderOnceAndFollowsNoFolderLink) {
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "yv-zipnoms-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so modele then holds the created
    // folder's name.
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    const fs::path racine = modele;
    // The destructor removes the whole tree when the test ends, even after an ASSERT returns
    // early.
    struct Nettoie {
        fs::path p;
        ~Nettoie() { fs::remove_all(p); }
    } nettoie{racine};
    fs::create_directories(racine / "arbre" / "s");
    fs::create_directory(racine / "ailleurs");
    const fs::path a = racine / "arbre";
    std::ofstream(a / "f") << "f";
    std::ofstream(a / "s" / "g") << "g";
    std::ofstream(racine / "ailleurs" / "h") << "h";
    // Of the links below, only t (walked as s) and lien_h may add entries; the loops, the folder
    // outside the tree and the dangling link must add nothing.
    fs::create_directory_symlink(".", a / "boucle1");
    fs::create_directory_symlink(".", a / "boucle2");
    fs::create_directory_symlink("..", a / "s" / "haut");
    fs::create_directory_symlink("s", a / "t");            // inside: walked as s
    fs::create_directory_symlink("../ailleurs", a / "u");  // outside: left out
    fs::create_symlink("../ailleurs/h", a / "lien_h");     // a file: followed
    fs::create_symlink("manquant", a / "casse");           // dangling: left out
    std::vector<std::string> fichiers, dossiers;
    ASSERT_TRUE(z::ListeDossier(a.string(), true, fichiers, dossiers));
    // Files are relative to the named folder and expected in this order, with lien_h under the
    // link's own name; folders end in a slash.
    EXPECT_EQ(fichiers, (std::vector<std::string>{"f", "lien_h", "s/g"}));
    EXPECT_EQ(dossiers, (std::vector<std::string>{"s/"}));
    // Without sub-folders.
    fichiers.clear();
    dossiers.clear();
    ASSERT_TRUE(z::ListeDossier(a.string(), false, fichiers, dossiers));
    EXPECT_EQ(fichiers, (std::vector<std::string>{"f", "lien_h"}));
    EXPECT_TRUE(dossiers.empty());
    // The folder named may itself be a link.
    fs::create_directory_symlink(a, racine / "vers_arbre");
    fichiers.clear();
    dossiers.clear();
    ASSERT_TRUE(z::ListeDossier((racine / "vers_arbre").string(), true, fichiers, dossiers));
    EXPECT_EQ(fichiers.size(), 3u);
    // A folder that does not exist makes the call return false.
    EXPECT_FALSE(z::ListeDossier((racine / "missing").string(), true, fichiers, dossiers));

    // Ten folders, each holding a file and two links to the next.
    const fs::path t = racine / "treillis";
    // Following the links, d9 would be reached by 2^9 = 512 paths; the expected 10 files and 10
    // folders demand each real folder once.
    for (int i = 0; i < 10; ++i) {
        const fs::path di = t / ("d" + std::to_string(i));
        fs::create_directories(di);
        std::ofstream(di / "f") << i;
        if (i < 9)
            for (const char* n : {"a", "b"})
                fs::create_directory_symlink("../d" + std::to_string(i + 1), di / n);
    }
    fichiers.clear();
    dossiers.clear();
    ASSERT_TRUE(z::ListeDossier(t.string(), true, fichiers, dossiers));
    EXPECT_EQ(fichiers.size(), 10u);
    EXPECT_EQ(dossiers.size(), 10u);
    fichiers.clear();
    dossiers.clear();
    // From d0, its links lead to ../d1, outside the named folder, so only f is found.
    ASSERT_TRUE(z::ListeDossier((t / "d0").string(), true, fichiers, dossiers));
    EXPECT_EQ(fichiers, (std::vector<std::string>{"f"}));
    EXPECT_TRUE(dossiers.empty());
}

// Splits a name into its parts below base: an absolute name must lie under a non-empty base, ".."
// is refused anywhere even when it resolves inside, and only '/' separates parts.
TEST(ZipNoms, NamesBelowAFolder) {
    struct {
        const char* nom;
        const char* base;
        bool bOk;
        std::vector<std::string> parties;
    } const cas[] = {
        {"a/b.txt", "/w", true, {"a", "b.txt"}},
        {"./a//b.txt", "", true, {"a", "b.txt"}},
        {"/w/a/b.txt", "/w", true, {"a", "b.txt"}},
        {"/w/./a", "/w/", true, {"a"}},
        {"/etc/passwd", "/", true, {"etc", "passwd"}},
        {"/w", "/w", false, {}},
        {"/wx/a", "/w", false, {}},
        {"/w/a", "", false, {}},
        {"/w/../w/a", "/w", false, {}},
        {"a/../b", "/w", false, {}},
        {"..", "/w", false, {}},
        {"a\\..\\b", "/w", true, {"a\\..\\b"}},  // one name on this system
        {"", "/w", false, {}},
        {"./", "/w", false, {}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> p;
        EXPECT_EQ(z::PartiesSous(c.nom, c.base, p), c.bOk) << c.nom << " in " << c.base;
        // On refusal the parts must be left empty.
        EXPECT_EQ(p, c.parties) << c.nom << " in " << c.base;
    }
}

}  // namespace
