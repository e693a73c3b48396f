// Table export writers: row ranges and titles, RTF escapes and cell boundaries, XML escaping;
// the documents are checked by xmllint and unrtf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datautil/export_core.h"
#include "datautil/ini_core.h"
#include "run_program.h"

namespace {

using namespace yv::exporte;
using yvtest::RunProgram;
using yvtest::ScratchDir;

// An in-memory Source whose column count is the number of titles. Rows and columns are counted
// from 1; bCellule reports false for a row outside 1..nLignes and then leaves t untouched.
class Grille : public Source {
  public:
    Grille(std::vector<std::wstring> titres, std::vector<std::vector<std::wstring>> lignes,
           uint32_t cp = 0)
        : m_titres(std::move(titres)), m_lignes(std::move(lignes)), m_cp(cp) {}
    int32_t nColonnes() const override { return static_cast<int32_t>(m_titres.size()); }
    int32_t nLignes() const override { return static_cast<int32_t>(m_lignes.size()); }
    std::wstring Titre(int32_t c) const override { return m_titres[static_cast<size_t>(c - 1)]; }
    bool bCellule(int32_t l, int32_t c, std::wstring& t) const override {
        if (l < 1 || l > nLignes()) return false;
        t = m_lignes[static_cast<size_t>(l - 1)][static_cast<size_t>(c - 1)];
        return true;
    }
    // Returns the code page given at construction, 0 by default; the RTF test shows 0 giving a
    // bare \rtf1\ansi header and 1251 adding \ansicpg1251 and a font table.
    uint32_t nCodePage() const override { return m_cp; }

  private:
    std::vector<std::wstring> m_titres;
    std::vector<std::vector<std::wstring>> m_lignes;
    uint32_t m_cp;
};

// Cells chosen to meet the escapes: ampersand, angle brackets and quotes, braces and backslash, a
// newline and a tab inside a cell, the control character U+0001, characters outside a single-byte
// code page including one beyond the BMP, and empty cells.
const Grille kPiegee({L"Nom", L"Remarque \"citée\"", L"Montant"},
                     {{L"Émile & fils", L"a < b > c", L"12.50"},
                      {L"", L"{accolades} et \\barre", L"-3"},
                      {L"Zoë", L"ligne\nsuivante\ttab", L"0"},
                      {L"ctl\x01"
                       L"x",
                       L"€ 日本 \U0001F600", L""}});

TEST(ExportTexte, RangesTitlesAndSeparators) {
    Grille g({L"A", L"B"}, {{L"1", L"x"}, {L"2", L"y"}, {L"3", L"z"}});
    struct Cas {
        uint32_t options;
        int32_t premiere, derniere;
        const wchar_t* attendu;
    };
    // -1 leaves an end open, a reversed range is put in order, a last row past nLignes stops there
    // (2..99 gives rows 2 and 3), and a range wholly past the rows still succeeds with the titles
    // alone.
    const Cas cas[] = {
        {0, -1, -1, L"A;B|1;x|2;y|3;z"},
        {kSansTitres, -1, -1, L"1;x|2;y|3;z"},
        {0, 3, 2, L"A;B|2;y|3;z"},  // swapped range
        {kSansTitres, 2, 99, L"2;y|3;z"},
        {kSansTitres, 2, 2, L"2;y"},
        {0, 5, 9, L"A;B"},
    };
    for (const Cas& c : cas) {
        std::wstring t;
        ASSERT_TRUE(bVersTexte(g, c.options, L";", L"|", c.premiere, c.derniere, t));
        EXPECT_EQ(t, c.attendu);
    }
    std::wstring t;
    // A source with no columns makes the export fail.
    EXPECT_FALSE(bVersTexte(Grille({}, {}), 0, L"\t", L"\r\n", -1, -1, t));
}

TEST(ExportRTF, RowHeaderEscapesAndUnrtf) {
    Grille quatre({L"a", L"b", L"c", L"d"}, {});
    std::string rtf;
    ASSERT_TRUE(bVersRTF(quatre, 0, -1, -1, rtf));
    // Four columns with no rows still get a header row; its right boundaries step by 2303 each,
    // from 2233 to 9142.
    for (const char* borne : {"\\cellx2233", "\\cellx4536", "\\cellx6839", "\\cellx9142"}) {
        EXPECT_NE(rtf.find(borne), std::string::npos) << borne;
    }
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi ", 0), 0u);
    ASSERT_TRUE(bVersRTF(Grille({L"x"}, {}, 1251), 0, -1, -1, rtf));
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\froman\\fcharset204", 0), 0u);

    ASSERT_TRUE(bVersRTF(kPiegee, 0, -1, -1, rtf));
    EXPECT_NE(rtf.find("\\{accolades\\} et \\\\barre\\cell "), std::string::npos);
    EXPECT_NE(rtf.find("\\'c9mile & fils\\cell "), std::string::npos);  // code page bytes
    EXPECT_NE(rtf.find("\\u26085?\\u26412?"), std::string::npos);       // outside the code page
    ScratchDir dir;
    std::string f = dir / "t.rtf";
    ASSERT_TRUE(bEcritFichier(f, rtf));
    // unrtf's HTML output keeps every character (as entities, decoded here); its table tags
    // are dropped, since it opens a row after the first character when that one is escaped
    std::string texte = RunProgram(
        {"python3", "-c",
         "import html,re,subprocess,sys\n"
         "r=subprocess.run(['unrtf','--html',sys.argv[1]],capture_output=True,text=True)\n"
         "t=re.sub(r'</?(tr|td|table|br|body)\\b[^>]*>','',r.stdout)\n"
         "print(html.unescape(t))",
         f});
    // Output without the word UnRTF is taken to mean unrtf did not run.
    if (texte.find("UnRTF") == std::string::npos) GTEST_SKIP() << "unrtf is not installed";
    // The emoji and the control-character cell are not among the checked texts.
    for (const char* cellule : {"Nom", "Remarque \"citée\"", "Émile & fils", "a < b > c", "12.50",
                                "{accolades} et \\barre", "Zoë", "日本", "€"}) {
        EXPECT_NE(texte.find(cellule), std::string::npos) << cellule << "\n" << texte;
    }
}

TEST(ExportXML, EscapedWellFormedBothEncodings) {
    ScratchDir dir;
    // One expected text serves both passes, so € and the emoji must come back from the iso
    // document as well.
    for (bool iso : {false, true}) {
        std::string xml;
        ASSERT_TRUE(bVersXML(kPiegee, 0, -1, -1, iso, xml));
        std::string f = dir / (iso ? "iso.xml" : "utf8.xml");
        ASSERT_TRUE(bEcritFichier(f, xml));
        // xmllint re-encodes to UTF-8: every cell comes back exactly, the control as U+FFFD
        std::string sortie = RunProgram(
            {"xmllint", "--encode", "UTF-8", "--xpath",
             "concat(//LIGNE[@numero=1]/COLONNE[1], '|', //LIGNE[1]/COLONNE[2], '|',"
             "//LIGNE[2]/COLONNE[1], '|', //LIGNE[2]/COLONNE[2], '|',"
             "//TITRES/COLONNE[2], '|', //LIGNE[4]/COLONNE[1], '|', //LIGNE[4]/COLONNE[2],"
             "'|', count(//LIGNE), '|', //LIGNE[3]/COLONNE[2])",
             f});
        // The empty first cell of row 2 gives two bars in a row, and the last value keeps its
        // newline and tab, followed by the newline xmllint adds.
        EXPECT_EQ(sortie,
                  "Émile & fils|a < b > c||{accolades} et \\barre|Remarque "
                  "\"citée\"|ctl\xEF\xBF\xBDx|€ 日本 😀|4|"
                  "ligne\nsuivante\ttab\n")
            << (iso ? "iso" : "utf8");
    }
    std::string xml;
    // Rows 2..2 without titles: no TITRES element, and the only LIGNE keeps its source number 2 in
    // numero instead of starting again at 1.
    ASSERT_TRUE(bVersXML(kPiegee, kSansTitres, 2, 2, false, xml));
    EXPECT_EQ(xml.find("<TITRES>"), std::string::npos);
    EXPECT_NE(xml.find("<LIGNE numero=\"2\">"), std::string::npos);
    EXPECT_EQ(xml.find("<LIGNE numero=\"1\">"), std::string::npos);
}

// Reads the whole file as bytes, for exact comparison with a document in memory.
std::string Lit(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A table of many rows: the writers then stream it to the file by blocks.
class Grande : public Source {
  public:
    // Cells are made on demand, each with a non-ASCII letter, so no row data is held.
    explicit Grande(int32_t n) : m_n(n) {}
    int32_t nColonnes() const override { return 3; }
    int32_t nLignes() const override { return m_n; }
    std::wstring Titre(int32_t c) const override { return L"T" + std::to_wstring(c); }
    bool bCellule(int32_t l, int32_t c, std::wstring& t) const override {
        if (l < 1 || l > m_n) return false;
        t = L"cell\u00e9 " + std::to_wstring(l) + L"/" + std::to_wstring(c);
        return true;
    }

  private:
    int32_t m_n;
};

TEST(ExportFichier, StreamedDocumentsEqualTheDocumentsInMemory) {
    ScratchDir dir;
    const Grande g(5000);  // several blocks of 64 KiB in both forms
    std::string rtf, xml;
    ASSERT_TRUE(bVersRTF(g, 0, -1, -1, rtf));
    // The XML keeps to rows 10..4990 in both forms, so a range is streamed too.
    ASSERT_TRUE(bVersXML(g, 0, 10, 4990, false, xml));
    // 4 << 16 is 262144, four 64 KiB blocks, so the streamed RTF crosses block boundaries more
    // than once.
    ASSERT_GT(rtf.size(), size_t{4} << 16);
    const std::string f = dir / "t";
    // The callback form writes through a Sortie; its file must match the in-memory document byte
    // for byte.
    ASSERT_TRUE(bEcritFichier(f, [&](Sortie& o) { return bVersRTF(g, 0, -1, -1, o); }));
    EXPECT_EQ(Lit(f), rtf);
    ASSERT_TRUE(bEcritFichier(f, [&](Sortie& o) { return bVersXML(g, 0, 10, 4990, false, o); }));
    EXPECT_EQ(Lit(f), xml);

    // A document that cannot be made leaves the file as it was, and nothing beside it.
    EXPECT_FALSE(
        bEcritFichier(f, [&](Sortie& o) { return bVersRTF(Grille({}, {}), 0, -1, -1, o); }));
    // The zero-column source fails, so the file still holds the XML from the previous write.
    EXPECT_EQ(Lit(f), xml);
    size_t n = 0;
    // Counts entries of every kind; 1 means t is alone.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++n;
    EXPECT_EQ(n, 1u);
}

}  // namespace
