// Table export through the substitute host: a table control registered by the test and one
// read from a CSV file, into text, the clipboard, XML (checked by xmllint) and RTF.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "run_program.h"
#include "yvhost/clipboard.h"
#include "yvhost/tables.h"

namespace {

using yvhost::Value;
using V = std::vector<Value>;

Value S(const std::wstring& s) {
    return Value::FromString(s);
}
std::wstring L(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class ExportE2E : public yvtest::HostTest {
  protected:
    void SetUp() override {
        yvhost::Tables::Register(
            L"TABLE_Clients",
            {{L"Nom", L"Ville"},
             {{L"Émile & fils", L"<Paris>"}, {L"", L"Lyon"}, {L"Zoë", L"\"Nîmes\""}},
             0});
        HostTest::SetUp();
    }
    void TearDown() override {
        yvhost::Tables::Clear();
        yvhost::Clipboard::Clear();
        HostTest::TearDown();
    }
    yvhost::CallResult C(const wchar_t* f, V args) {
        auto r = Call(f, std::move(args));
        EXPECT_EQ(r.status, yvhost::CallResult::Status::Ok) << r.usage;
        return r;
    }
    yvtest::ScratchDir m_dir;
};

TEST_F(ExportE2E, TextRangesOptionsAndErrors) {
    struct Cas {
        V args;
        const wchar_t* attendu;
    };
    const Cas cas[] = {
        {{S(L"TABLE_Clients")}, L"Nom\tVille\r\nÉmile & fils\t<Paris>\r\n\tLyon\r\nZoë\t\"Nîmes\""},
        {{S(L"TABLE_Clients"), Value::FromInt(1), S(L";"), S(L"|"), Value::FromInt(3),
          Value::FromInt(2)},
         L";Lyon|Zoë;\"Nîmes\""},
        {{S(L"TABLE_Clients"), Value::FromInt(0x9A), S(L","), S(L"\n"), Value::FromInt(-1),
          Value::FromInt(1)},
         L"Nom,Ville\nÉmile & fils,<Paris>"},
    };
    for (const Cas& c : cas) EXPECT_EQ(C(L"TableVersTexte", c.args).value.text, c.attendu);
    auto r = C(L"TableVersTexte", {S(L"TABLE_Absente")});
    EXPECT_EQ(r.code, 80232u);
    r = C(L"TableVersTexte", {S(L"TABLE_Clients"), Value::FromInt(4)});
    EXPECT_EQ(r.code, 80233u);
    ASSERT_TRUE(
        C(L"TableVersPressePapier", {S(L"TABLE_Clients"), Value::FromInt(1)}).value.integer);
    EXPECT_EQ(C(L"PressePapier", {}).value.text,
              L"Émile & fils\t<Paris>\r\n\tLyon\r\nZoë\t\"Nîmes\"");
}

TEST_F(ExportE2E, CsvFileToXmlAndRtf) {
    std::string csv = m_dir / "ventes.csv";
    std::ofstream(csv, std::ios::binary) << "\xEF\xBB\xBFProduit,Prix,Note\n"
                                            "\"Caf\xC3\xA9, moulu\",4.5,\"dit \"\"bon\"\"\"\n"
                                            "Th\xC3\xA9 & co,,<vert>\n";
    std::string xml = m_dir / "ventes.xml", rtf = m_dir / "ventes.rtf", zone = m_dir / "zone.xml";
    ASSERT_TRUE(C(L"TableVersXML", {S(L(csv)), S(L(xml))}).value.integer);
    ASSERT_TRUE(C(L"ZoneRepeteeVersXML", {S(L(csv)), S(L(zone)), Value::FromInt(1)}).value.integer);
    ASSERT_TRUE(C(L"TableVersWord", {S(L(csv)), S(L(rtf))}).value.integer);
    std::string sortie = yvtest::RunProgram(
        {"xmllint", "--xpath",
         "concat(//TITRES/COLONNE[1], '|', //LIGNE[1]/COLONNE[1], '|', //LIGNE[1]/COLONNE[3], '|',"
         "//LIGNE[2]/COLONNE[1], '|', //LIGNE[2]/COLONNE[3], '|', count(//LIGNE))",
         xml});
    EXPECT_EQ(sortie, "Produit|Café, moulu|dit \"bon\"|Thé & co|<vert>|2\n");
    EXPECT_EQ(yvtest::RunProgram(
                  {"xmllint", "--xpath", "concat(count(//TITRES), '|', count(//LIGNE))", zone}),
              "0|2\n");
    std::ifstream in(rtf, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    EXPECT_NE(o.str().find("Caf\\'e9, moulu\\cell "), std::string::npos);
    EXPECT_NE(o.str().find("\\cellx3000"), std::string::npos);
    // a file that cannot be written
    EXPECT_FALSE(C(L"TableVersXML", {S(L(csv)), S(L"/nonexistent/dir/x.xml")}).value.integer);
}

}  // namespace
