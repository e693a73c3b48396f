// Memory tables through the substitute host: value types kept, default and named tables, the
// error of a missing table, walking and modifying.
#include <string>
#include <vector>

#include "../support/host_test.h"
#include "../support/yv_process.h"

namespace {

using yvhost::Value;
using V = std::vector<Value>;

// Tests run through the substitute host; each test starts from no tables because TearDown removes
// them all.
class MemE2E : public yvtest::HostTest {
  protected:
    void TearDown() override {
        // The name "*" stands for every table, so whatever a test created does not reach the next
        // one.
        Call(L"MemSupprimeTout", {Value::FromString(L"*")});
        HostTest::TearDown();
    }
    // R expects an Ok call status and prints the usage text otherwise, but still returns the value
    // so the test can go on.
    Value R(const wchar_t* f, V args) {
        auto r = Call(f, std::move(args));
        EXPECT_EQ(r.status, yvhost::CallResult::Status::Ok) << r.usage;
        return r.value;
    }
};

TEST_F(MemE2E, TypesComeBackAsStored) {
    struct Cas {
        Value valeur;
        Value::Kind kind;
        const char* quoi;
    };
    // The buffer comes back as an 8-bit string with all 3 bytes, so its zero byte does not end it.
    // Every field of each value is compared, including the ones its kind does not use.
    const Cas cas[] = {
        {Value::FromString(L"été €"), Value::Kind::String, "wide string"},
        {Value::FromAnsi("\xE9t\xE9"), Value::Kind::Ansi, "8-bit string"},
        {Value::FromInt(-7), Value::Kind::Int, "integer"},
        {Value::FromInt(int64_t{1} << 40), Value::Kind::Int, "64-bit integer"},
        {Value::FromReal(2.25), Value::Kind::Real, "real"},
        {Value::FromBuffer(std::string("a\0b", 3)), Value::Kind::Ansi, "buffer with a zero byte"},
    };
    int i = 0;
    for (const Cas& c : cas) {
        // Keys k0 to k5 are distinct, so the default table holds i = 6 records after the loop.
        std::wstring cle = L"k" + std::to_wstring(i++);
        ASSERT_TRUE(R(L"MemAjoute", {Value::FromString(cle), c.valeur}).integer) << c.quoi;
        Value v = R(L"MemRecherche", {Value::FromString(cle)});
        EXPECT_EQ(v.kind, c.kind) << c.quoi;
        EXPECT_EQ(v.text, c.valeur.text) << c.quoi;
        EXPECT_EQ(v.bytes, c.valeur.bytes) << c.quoi;
        EXPECT_EQ(v.integer, c.valeur.integer) << c.quoi;
        EXPECT_EQ(v.real, c.valeur.real) << c.quoi;
    }
    EXPECT_EQ(R(L"MemOccurrence", {}).integer, i);
    // a key alone: the value is empty
    ASSERT_TRUE(R(L"MemAjoute", {Value::FromInt(42)}).integer);
    EXPECT_EQ(R(L"MemRecherche", {Value::FromInt(42)}).kind, Value::Kind::Null);
    EXPECT_TRUE(R(L"MemTrouve", {}).integer);
}

TEST_F(MemE2E, NamedTablesErrorsAndWalk) {
    // Before MemCree, adding to the named table raises code 80261 and returns false.
    auto r = Call(L"MemAjoute",
                  {Value::FromString(L"Fruits"), Value::FromString(L"k"), Value::FromString(L"v")});
    EXPECT_EQ(r.code, 80261u);
    EXPECT_FALSE(r.value.integer);
    // Names ignore case: "Fruits", "fruits" and "FRUITS" are one table.
    ASSERT_TRUE(R(L"MemCree", {Value::FromString(L"Fruits")}).integer);
    for (const wchar_t* k : {L"poire", L"abricot", L"pomme", L"abricot"}) {
        ASSERT_TRUE(R(L"MemAjoute",
                      {Value::FromString(L"fruits"), Value::FromString(k), Value::FromString(k)})
                        .integer);
    }
    ASSERT_TRUE(R(L"MemTri", {Value::FromString(L"FRUITS"), Value::FromBool(true)}).integer);
    // Sorting again in the same order returns false.
    EXPECT_FALSE(R(L"MemTri", {Value::FromString(L"FRUITS"), Value::FromBool(true)}).integer);
    EXPECT_EQ(
        R(L"MemRecherche", {Value::FromString(L"fruits"), Value::FromString(L"abricot")}).text,
        L"abricot");
    // After the sort, the search for "abricot" stops on position 1, the first of the two equal
    // keys.
    EXPECT_EQ(R(L"MemEnCours", {Value::FromString(L"fruits")}).integer, 1);
    std::vector<std::wstring> ordre;
    // MemTrouve is checked after each step; the size limit stops a walk that never ends.
    for (Value v = R(L"MemPremier", {Value::FromString(L"fruits")});
         R(L"MemTrouve", {Value::FromString(L"fruits")}).integer;
         v = R(L"MemSuivant", {Value::FromString(L"fruits")})) {
        ordre.push_back(v.text);
        ASSERT_LT(ordre.size(), 10u);
    }
    EXPECT_EQ(ordre, (std::vector<std::wstring>{L"abricot", L"abricot", L"poire", L"pomme"}));
    EXPECT_TRUE(R(L"MemEnDehors", {Value::FromString(L"fruits")}).integer);
    // modify the current record, then remove it
    ASSERT_TRUE(R(L"MemPositionne", {Value::FromString(L"fruits"), Value::FromInt(3)}).integer);
    EXPECT_EQ(R(L"MemValCle", {Value::FromString(L"fruits")}).text, L"poire");
    ASSERT_TRUE(R(L"MemModifie",
                  {Value::FromString(L"fruits"), Value::FromString(L"poire"), Value::FromInt(9)})
                    .integer);
    EXPECT_EQ(R(L"MemRecupere", {Value::FromString(L"fruits"), Value::FromInt(3)}).integer, 9);
    ASSERT_TRUE(R(L"MemSupprime", {Value::FromString(L"fruits")}).integer);
    EXPECT_EQ(R(L"MemOccurrence", {Value::FromString(L"fruits")}).integer, 3);
    // Position 0 is out of range, so nothing is removed.
    EXPECT_FALSE(R(L"MemSupprime", {Value::FromString(L"fruits"), Value::FromInt(0)}).integer);
    // errors of a missing table
    for (const wchar_t* f : {L"MemOccurrence", L"MemEnCours", L"MemPremier", L"MemTrouve"}) {
        // Each of these functions raises 80261 with a message for a table that does not exist.
        auto e = Call(f, {Value::FromString(L"absente")});
        EXPECT_EQ(e.code, 80261u) << f;
        EXPECT_FALSE(e.message.empty()) << f;
    }
    // MemEnCours still completes with an Ok status and returns -1; MemExiste returns false and
    // sets no error code.
    EXPECT_EQ(R(L"MemEnCours", {Value::FromString(L"absente")}).integer, -1);
    EXPECT_FALSE(R(L"MemExiste", {Value::FromString(L"absente")}).integer);
    EXPECT_EQ(Call(L"MemExiste", {Value::FromString(L"absente")}).code, 0u);
    // Given a name, MemSupprimeTout removes only that table.
    ASSERT_TRUE(R(L"MemSupprimeTout", {Value::FromString(L"fruits")}).integer);
    EXPECT_FALSE(R(L"MemExiste", {Value::FromString(L"fruits")}).integer);
}

TEST_F(MemE2E, LongFieldsAndTheLimit) {
    // 65521 / 4 - 1 = 16379 wide characters; with the terminator that is 16380 × 4 = 65520 bytes,
    // for 4-byte wchar_t.
    std::wstring cle(65521 / 4 - 1, L'k');  // with its terminator: 65520 bytes
    std::string valeur(65520, 'v');         // with its terminator: 65521 bytes
    ASSERT_TRUE(R(L"MemAjoute", {Value::FromString(L"") /* last used: none yet, so the default */,
                                 Value::FromString(cle), Value::FromAnsi(valeur)})
                    .integer);
    EXPECT_EQ(R(L"MemRecherche", {Value::FromString(cle)}).bytes, valeur);
    // 65521 bytes plus the terminator make 65522, one over the limit: code 80263, with 65522
    // quoted in the message.
    auto r =
        Call(L"MemAjoute", {Value::FromString(L"k"), Value::FromAnsi(std::string(65521, 'x'))});
    EXPECT_EQ(r.code, 80263u);
    EXPECT_NE(r.message.find(L"65522"), std::wstring::npos)
        << std::string(r.message.begin(), r.message.end());
}

// One batch: a table whose records are mostly in memory and partly in its spill file (100
// values of 60 KB), read once, then sorted both ways, searched, walked and trimmed.  The sort
// used to keep views of the file's old mapping: it crashed or put key070 first.
TEST(MemE2EBatch, SpilledTableSortsSearchesAndWalks) {
    // The batch holds one JSON array per line, the function name and then its arguments; "-" makes
    // the program read the batch from standard input.
    std::string lot = "[\"MemCree\", \"BIG\"]\n";
    const std::string remplissage(15000, 'x');  // 15000 wide characters: 60 KB
    for (int i = 0; i < 100; ++i) {
        char cle[8];
        std::snprintf(cle, sizeof cle, "key%03d", i);
        lot += std::string("[\"MemAjoute\", \"BIG\", \"") + cle + "\", \"v" + cle + remplissage +
               "\"]\n";
    }
    // Position 80 in order of addition is key079. After the descending sort, key075 sits at
    // position 100 - 75 = 25. After its removal 99 records remain, and the first is key099.
    const char* suite[][2] = {
        {R"(["MemRecupere", "BIG", 80])", "vkey079"},
        {R"(["MemTri", "BIG", true])", "true"},
        {R"(["MemPremier", "BIG"])", "vkey000"},
        {R"(["MemValCle", "BIG"])", "key000"},
        {R"(["MemSuivant", "BIG"])", "vkey001"},
        {R"(["MemDernier", "BIG"])", "vkey099"},
        {R"(["MemTri", "BIG", false])", "true"},
        {R"(["MemRecherche", "BIG", "key075"])", "vkey075"},
        {R"(["MemValCle", "BIG"])", "key075"},
        {R"(["MemEnCours", "BIG"])", "25"},
        {R"(["MemSupprime", "BIG"])", "true"},
        {R"(["MemRecherche", "BIG", "key075"])", "null"},
        {R"(["MemTrouve", "BIG"])", "false"},
        {R"(["MemRecherche", "BIG", "key074"])", "vkey074"},
        {R"(["MemOccurrence", "BIG"])", "99"},
        {R"(["MemPremier", "BIG"])", "vkey099"},
    };
    for (const auto& l : suite) lot += std::string(l[0]) + "\n";
    const yvtest::YvSortie s = yvtest::LanceYv({"--json", "--batch", "-"}, lot);
    ASSERT_EQ(s.nStatut, 0) << s.err;
    std::vector<std::string> lignes;
    // Output is split on '\n'; text after the last newline is not kept.
    for (size_t debut = 0, fin; (fin = s.out.find('\n', debut)) != std::string::npos;
         debut = fin + 1)
        lignes.push_back(s.out.substr(debut, fin - debut));
    constexpr size_t kSuite = std::size(suite);
    // The first 101 answers are for MemCree and the 100 additions; only the answers to the later
    // lines are checked.
    ASSERT_EQ(lignes.size(), 101 + kSuite);
    for (size_t i = 0; i < kSuite; ++i) {
        // Each answer starts with its result: the value (whose text begins with "v" and its
        // key), a key, a number or a boolean.
        const std::string& l = lignes[101 + i];
        // Values and keys are JSON strings and so start with a quote, while numbers, booleans and
        // null do not; "null" starts with 'n' and stays unquoted.
        std::string debut = std::string("{\"result\":") + suite[i][1];
        if (suite[i][1][0] == 'v' || suite[i][1][0] == 'k')
            debut = std::string("{\"result\":\"") + suite[i][1];
        // Only the start of each answer is compared, because the values run to 60 KB; a failure
        // shows the first 80 characters.
        EXPECT_EQ(l.compare(0, debut.size(), debut), 0) << suite[i][0] << " -> " << l.substr(0, 80);
    }
}

}  // namespace
