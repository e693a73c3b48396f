// Names of the zip archive functions: which member names may be extracted and where, names
// given to added files, list splitting.
#include <gtest/gtest.h>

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

}  // namespace
