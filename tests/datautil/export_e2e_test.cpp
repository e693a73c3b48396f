// Table export through the substitute host: a table control registered by the test and one
// read from a CSV file, into text, the clipboard, XML (checked by xmllint) and RTF.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "run_program.h"
#include "yvhost/clipboard.h"

namespace {

using yvhost::Value;
using V = std::vector<Value>;

// Wraps a wide string as a host string Value so the argument lists below stay short.
Value S(const std::wstring& s) {
    return Value::FromString(s);
}
// Widens byte by byte, each char becoming one wchar_t, so only ASCII text keeps its meaning; it is
// used here for file paths.
std::wstring L(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class ExportE2E : public yvtest::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string csv = m_dir / "clients.csv";
        // Binary mode keeps the \n line ends as written. The rows hold a quoted field with an
        // ampersand, a field in angle brackets, an empty first field and doubled quotes inside a
        // quoted field; the expected texts below show the CSV quoting undone.
        std::ofstream(csv, std::ios::binary)
            << "Nom,Ville\n\"\xC3\x89mile & fils\",<Paris>\n,Lyon\n"
               "Zo\xC3\xAB,\"\"\"N\xC3\xAEmes\"\"\"\n";
        std::string usage;
        // m_clients receives the name under which the host knows the table, and every export call
        // passes it as the first argument. An ASSERT here stops the test before its body runs.
        ASSERT_TRUE(m_host.OpenTable(csv, &m_clients, &usage)) << usage;
    }
    void TearDown() override {
        // Emptied so that a clipboard export in one test cannot be read by the next.
        yvhost::Clipboard::Clear();
        HostTest::TearDown();
    }
    // Flags any status other than Ok but still returns the result, so a caller can check the code
    // of an error reported by the called function itself.
    yvhost::CallResult C(const wchar_t* f, V args) {
        auto r = Call(f, std::move(args));
        EXPECT_EQ(r.status, yvhost::CallResult::Status::Ok) << r.usage;
        return r;
    }
    yvtest::ScratchDir m_dir;
    std::wstring m_clients;
};

TEST_F(ExportE2E, TextRangesOptionsAndErrors) {
    struct Cas {
        V args;
        const wchar_t* attendu;
    };
    // Arguments after the table are options, column separator, line separator, first row and last
    // row, and -1 as first row starts at the top. In the second case option 1 drops the titles and
    // rows 3..2 are taken as 2..3, giving the Lyon and Zoë rows. The line separator goes only
    // between rows, never after the last.
    const Cas cas[] = {
        {{S(m_clients)}, L"Nom\tVille\r\nÉmile & fils\t<Paris>\r\n\tLyon\r\nZoë\t\"Nîmes\""},
        {{S(m_clients), Value::FromInt(1), S(L";"), S(L"|"), Value::FromInt(3), Value::FromInt(2)},
         L";Lyon|Zoë;\"Nîmes\""},
        {{S(m_clients), Value::FromInt(0x9A), S(L","), S(L"\n"), Value::FromInt(-1),
          Value::FromInt(1)},
         L"Nom,Ville"},  // 0x02: selected rows only, and none is
        {{S(m_clients), Value::FromInt(0x98), S(L","), S(L"\n"), Value::FromInt(-1),
          Value::FromInt(1)},
         L"Nom,Ville\nÉmile & fils,<Paris>"},
    };
    for (const Cas& c : cas) EXPECT_EQ(C(L"TableVersTexte", c.args).value.text, c.attendu);
    // Errors come back as a code on an Ok call: 80232 for a table name the host does not know,
    // 80233 for option 4.
    auto r = C(L"TableVersTexte", {S(L"TABLE_Absente")});
    EXPECT_EQ(r.code, 80232u);
    r = C(L"TableVersTexte", {S(m_clients), Value::FromInt(4)});
    EXPECT_EQ(r.code, 80233u);
    // With only the options given, the clipboard text uses tab and CRLF as in the first case, and
    // option 1 again leaves the title row out.
    ASSERT_TRUE(C(L"TableVersPressePapier", {S(m_clients), Value::FromInt(1)}).value.integer);
    EXPECT_EQ(C(L"PressePapier", {}).value.text,
              L"Émile & fils\t<Paris>\r\n\tLyon\r\nZoë\t\"Nîmes\"");
}

TEST_F(ExportE2E, CsvFileToXmlAndRtf) {
    std::string csv = m_dir / "ventes.csv";
    // The bytes before Produit must not reach the first title, which the XPath check expects to be
    // exactly Produit. The second row has an empty Prix cell.
    std::ofstream(csv, std::ios::binary) << "\xEF\xBB\xBFProduit,Prix,Note\n"
                                            "\"Caf\xC3\xA9, moulu\",4.5,\"dit \"\"bon\"\"\"\n"
                                            "Th\xC3\xA9 & co,,<vert>\n";
    std::string xml = m_dir / "ventes.xml", rtf = m_dir / "ventes.rtf", zone = m_dir / "zone.xml";
    std::wstring ventes;
    std::string usage;
    ASSERT_TRUE(m_host.OpenTable(csv, &ventes, &usage)) << usage;
    ASSERT_TRUE(C(L"TableVersXML", {S(ventes), S(L(xml))}).value.integer);
    // With 1 as third argument, the check below expects no TITRES element and both data rows.
    ASSERT_TRUE(C(L"ZoneRepeteeVersXML", {S(ventes), S(L(zone)), Value::FromInt(1)}).value.integer);
    ASSERT_TRUE(C(L"TableVersWord", {S(ventes), S(L(rtf))}).value.integer);
    // One xmllint call joins six values with |: the comma and doubled quotes inside quoted CSV
    // fields, and the ampersand and angle brackets that XML must escape, come back as they were,
    // and a count of 2 shows the title row is not counted among the LIGNE elements.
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
    // The accented letter goes out as an RTF hex escape of its code page byte, each cell ends with
    // \cell and a space, and \cellx gives a column's right boundary.
    EXPECT_NE(o.str().find("Caf\\'e9, moulu\\cell "), std::string::npos);
    EXPECT_NE(o.str().find("\\cellx3000"), std::string::npos);
    // a file that cannot be written
    EXPECT_FALSE(C(L"TableVersXML", {S(ventes), S(L"/nonexistent/dir/x.xml")}).value.integer);
}

}  // namespace
