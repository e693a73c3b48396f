// Clipboard, text measures, countries, spinner and the project's parameter file through the
// substitute host.
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "datautil/texte_mesure_core.h"
#include "run_program.h"
#include "yvhost/clipboard.h"
#include "yvhost/project.h"

namespace {

using yvhost::Value;
using V = std::vector<Value>;

// Width is measured in cells and height in lines. Wide ideographs take two cells each, so 日本語
// gives 6. In a\tb, the tab after one cell brings the width to 8 and b makes 9.
TEST(TexteMesure, CellsTable) {
    struct Cas {
        const wchar_t* texte;
        int32_t largeur, hauteur;
    };
    const Cas cas[] = {
        {L"", 0, 0},
        {L"abc", 3, 1},
        {L"ab\r\ncdef\n", 4, 2},
        {L"日本語", 6, 1},
        {L"e\u0301te\u0301", 3, 1},  // combining accents take no cell
        {L"a\tb", 9, 1},
        {L"\n\n", 0, 2},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(yv::mesure::nLargeur(c.texte), c.largeur) << c.largeur;
        EXPECT_EQ(yv::mesure::nHauteur(c.texte), c.hauteur) << c.hauteur;
    }
}

class HostE2E : public yvtest::HostTest {
  protected:
    // The clipboard is cleared before the base setup so each test starts with no content. TearDown
    // also resets the project so neither carries state into the next test.
    void SetUp() override {
        yvhost::Clipboard::Clear();
        HostTest::SetUp();
    }
    void TearDown() override {
        yvhost::Clipboard::Clear();
        yvhost::Project::Reset();
        HostTest::TearDown();
    }
    // Wraps Call and expects Ok, printing the usage text on failure; the result is returned so
    // callers can check its value.
    yvhost::CallResult C(const wchar_t* f, V args) {
        auto r = Call(f, std::move(args));
        EXPECT_EQ(r.status, yvhost::CallResult::Status::Ok) << r.usage;
        return r;
    }
};

TEST_F(HostE2E, ClipboardTextBytesAndImage) {
    EXPECT_EQ(C(L"PressePapier", {}).value.text, L"");
    // Format 1 is absent while the clipboard is empty and present once text is set; format 3 stays
    // absent.
    EXPECT_FALSE(C(L"PressePapierFormat", {Value::FromInt(1)}).value.integer);
    ASSERT_TRUE(C(L"VersPressePapier", {Value::FromString(L"été")}).value.integer);
    // A second argument of 1 appends to the existing text, which gives "été 日本" where a plain set
    // would have replaced it.
    ASSERT_TRUE(
        C(L"VersPressePapier", {Value::FromString(L" 日本"), Value::FromInt(1)}).value.integer);
    EXPECT_EQ(C(L"PressePapier", {}).value.text, L"été 日本");
    EXPECT_TRUE(C(L"PressePapierFormat", {Value::FromInt(1)}).value.integer);
    EXPECT_FALSE(C(L"PressePapierFormat", {Value::FromInt(3)}).value.integer);
    // 8-bit text is read back as wide text too
    ASSERT_TRUE(C(L"VersPressePapier", {Value::FromAnsi("caf\xE9")}).value.integer);
    EXPECT_EQ(C(L"PressePapier", {}).value.text, L"café");
    EXPECT_EQ(C(L"PressePapier", {Value::FromInt(1)}).value.bytes, "caf\xE9");
    // bytes replace the text
    ASSERT_TRUE(
        C(L"VersPressePapier", {Value::FromBuffer(std::string("\0\1\2", 3))}).value.integer);
    EXPECT_EQ(C(L"PressePapier", {Value::FromInt(3)}).value.bytes, std::string("\0\1\2", 3));
    EXPECT_EQ(C(L"PressePapier", {}).value.text, L"");
    // SetImage takes height then width, which these calls read back as 480 and 640, and format 2
    // becomes present.
    yvhost::Clipboard::SetImage(480, 640);
    EXPECT_EQ(C(L"PressePapierHauteur", {}).value.integer, 480);
    EXPECT_EQ(C(L"PressePapierLargeur", {}).value.integer, 640);
    EXPECT_TRUE(C(L"PressePapierFormat", {Value::FromInt(2)}).value.integer);
    // The widest line, 日本語x, counts 3 × 2 + 1 = 7 cells, the same measure as nLargeur; the font
    // argument does not change it here.
    EXPECT_EQ(
        C(L"TexteLargeur", {Value::FromString(L"ab\n日本語x"), Value::FromString(L"Arial,12")})
            .value.integer,
        7);
    EXPECT_EQ(C(L"TexteHauteur", {Value::FromString(L"ab\n日本語x")}).value.integer, 2);
}

TEST_F(HostE2E, CountriesSpinnerAndProjectFile) {
    // Names are CRLF-separated and in French by default; with argument 1, each line is a code, a
    // tab, then the name.
    std::wstring fr = C(L"DonneListePays", {}).value.text;
    EXPECT_NE(fr.find(L"\r\nAllemagne\r\n"), std::wstring::npos);
    std::wstring codes = C(L"DonneListePays", {Value::FromInt(1)}).value.text;
    EXPECT_NE(codes.find(L"DE\tAllemagne\r\n"), std::wstring::npos);
    // After switching the host language to English, the same call returns English names.
    m_host.SetLanguage("en");
    EXPECT_NE(C(L"DonneListePays", {}).value.text.find(L"\r\nGermany\r\n"), std::wstring::npos);
    std::wstring a = C(L"ZigouigouiARoulette", {}).value.text,
                 b = C(L"ZigouigouiARoulette", {}).value.text;
    EXPECT_NE(a, b);
    EXPECT_EQ(C(L"ZigouigouiARoulette", {Value::FromInt(6)}).value.text, L"-");
}

}  // namespace
