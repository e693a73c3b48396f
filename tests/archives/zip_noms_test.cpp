// Names of the zip archive functions: which member names may be extracted and where, names
// given to added files, list splitting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "codec/zip_noms.h"

namespace {

namespace z = yv::codec::zip;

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
        if (c.bOk) {
            EXPECT_EQ(r, c.relatif) << c.membre;
        }
    }
}

TEST(ZipNoms, NamesListsAndAbsolutePaths) {
    EXPECT_EQ(z::NomDansArchive("/w/d/f.txt", "/w", true), "d/f.txt");
    EXPECT_EQ(z::NomDansArchive("/w/d/f.txt", "/w", false), "f.txt");
    EXPECT_EQ(z::NomDansArchive("/x/f.txt", "/w", true), "x/f.txt");
    EXPECT_EQ(z::NomDansArchive("/wx/f.txt", "/w", true), "wx/f.txt");
    EXPECT_EQ(z::Absolu("d/../e/./f", "/base"), "/base/e/f");
    EXPECT_EQ(z::Absolu("/abs/x", "/base"), "/abs/x");
    EXPECT_EQ(z::Absolu("sub/", "/base"), "/base/sub/");
    EXPECT_EQ(z::DecoupeListe(" a.txt\r\nb c.txt;\t\n d "),
              (std::vector<std::string>{"a.txt", "b c.txt", "d"}));
    EXPECT_TRUE(z::DecoupeListe("\r\n ;").empty());
}

// Links to a folder above are loops: each would repeat the tree at every level (two of them
// doubled it at every level, which exhausted memory).  A link to a folder beside is followed.
TEST(ZipNoms, FolderWalkFollowsLinksButNotLoops) {
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "yv-zipnoms-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    const fs::path racine = modele;
    struct Nettoie {
        fs::path p;
        ~Nettoie() { fs::remove_all(p); }
    } nettoie{racine};
    fs::create_directory(racine / "s");
    std::ofstream(racine / "f") << "f";
    std::ofstream(racine / "s" / "g") << "g";
    fs::create_directory_symlink(".", racine / "boucle1");
    fs::create_directory_symlink(".", racine / "boucle2");
    fs::create_directory_symlink("..", racine / "s" / "haut");
    fs::create_directory_symlink("s", racine / "t");

    std::vector<std::string> fichiers, dossiers;
    ASSERT_TRUE(z::ListeDossier(racine.string(), true, fichiers, dossiers));
    EXPECT_EQ(fichiers, (std::vector<std::string>{"f", "s/g", "t/g"}));
    EXPECT_EQ(dossiers, (std::vector<std::string>{"s/", "t/"}));
}

}  // namespace
