// The host's second-wave forms: variables passed by reference (VM slot 147), procedures of the
// calling program (slot 150), table controls (slot 151), component variables by name, and yv's
// batch answering line by line from a pipe.  The slots are called here exactly as the library
// calls them, through the call record of a live host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "../../host/lib/host_internal.h"
#include "../support/host_test.h"
#include "../support/yv_process.h"
#include "abi/host_api.h"
#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace {

namespace api = ::yv::host;
using yvhost::Value;

// A scratch directory removed with its files at the end of the test.
struct Scratch {
    // Empty when mkdtemp fails, and the destructor then leaves the directory alone.
    std::string dir;
    // mkdtemp replaces the trailing XXXXXX of the buffer in place and creates that directory, so
    // the buffer is copied only after the call.
    Scratch() {
        char t[] = "/tmp/yv-forms-XXXXXX";
        dir = mkdtemp(t) ? t : "";
    }
    // Files go first because rmdir removes only an empty directory; a file not written through
    // Write would keep the directory in place.
    ~Scratch() {
        for (const auto& f : files) std::remove(f.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
    // Binary mode keeps bytes such as CR LF and a UTF-8 byte order mark unchanged. The temporary
    // stream closes at the end of the statement, so the content is on disk before the path is
    // returned.
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }
    // Paths in the order written, each removed by the destructor.
    std::vector<std::string> files;
};

// A call record of the loaded host, as a handler receives it.
class HostForms : public yvtest::HostTest {
  protected:
    // The base SetUp loads the host first, then the record is built the way a handler receives it:
    // state_ points at the live host, vm_ pairs the VM function table with state_, and record_
    // refers to both. The fields are fixture members, so these addresses stay valid for the whole
    // test.
    void SetUp() override {
        HostTest::SetUp();
        state_.host = &m_host.impl();
        vm_ = yvhost::VmObject{yvhost::VmTable(), &state_};
        record_ = api::STJXAppel{&vm_, nullptr, 0, 0, &state_};
    }
    // Shared by vm_ and record_; tests set fields on it, such as references, to shape what the
    // slots see.
    yvhost::CallState state_;
    yvhost::VmObject vm_{};
    api::STJXAppel record_{};
};

// nAppelle takes a count and two parallel arrays, one of value addresses and one of type codes. It
// returns the answer's type code and stores the answer in *answer. Each value is the address of
// the argument, so a text argument is passed as the address of its wchar_t pointer.
int CallProcedure(void* p, std::vector<std::pair<const void*, int>> values, int64_t* answer) {
    std::vector<const void*> v;
    std::vector<int> t;
    for (const auto& [value, type] : values) v.push_back(value), t.push_back(type);
    return api::procedure::nAppelle(p, static_cast<int>(v.size()), v.data(), t.data(), answer);
}

// Traced through the wants table: "after:2:7" answers Bool true on the first two calls and Int 7
// on the third, while "after:0" answers false on its first call.
TEST_F(HostForms, BuiltInProceduresAnswerAndRecord) {
    void* after = api::vm::piProcedure(&record_, L"after:2:7");
    ASSERT_NE(after, nullptr);
    // Asking twice for the same name gives back the same object.
    EXPECT_EQ(api::vm::piProcedure(&record_, L"after:2:7"), after);  // one object per name
    const wchar_t* dir = L"/d/";
    const int32_t change = 2;
    int64_t answer = -1;
    struct Want {
        int type;
        int64_t value;
    } wants[] = {{api::kTypeBool, 1}, {api::kTypeBool, 1}, {api::kTypeInt, 7}};
    for (const Want& w : wants) {
        EXPECT_EQ(
            CallProcedure(after, {{&dir, api::kTypePlainWide}, {&change, api::kTypeInt}}, &answer),
            w.type);
        EXPECT_EQ(answer, w.value);
    }
    void* stop = api::vm::piProcedure(&record_, L"after:0");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(CallProcedure(stop, {}, &answer), api::kTypeBool);
    EXPECT_EQ(answer, 0);  // false once the count is reached

    // Three calls of "after:2:7" plus one of "after:0" make four records. Taking them empties the
    // list, so a second take is empty.
    const auto calls = m_host.TakeProcedureCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].procedure, L"after:2:7");
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0].text, L"/d/");
    EXPECT_EQ(calls[0].args[1].integer, 2);
    // The third call is the one that answered 7.
    EXPECT_EQ(calls[2].answer.integer, 7);
    EXPECT_TRUE(m_host.TakeProcedureCalls().empty());

    // Refused: an empty or unknown name, a missing count, a non-numeric count or value, and a
    // negative count.
    for (const wchar_t* bad : {L"", L"nothing", L"after:", L"after:x", L"after:1:y", L"after:-1"})
        EXPECT_EQ(api::vm::piProcedure(&record_, bad), nullptr) << yvhost::WideToUtf8(bad);
}

TEST_F(HostForms, DefinedProceduresAndCallsFromAnotherThread) {
    std::vector<std::wstring> seen;
    // The handler returns the number of calls so far, so the first call answers Int 1.
    m_host.DefineProcedure(L"Compte", [&](std::span<const Value> args) {
        seen.push_back(args.empty() ? L"" : args[0].text);
        return Value::FromInt(static_cast<int64_t>(seen.size()));
    });
    void* p = api::vm::piProcedure(&record_, L"Compte");
    ASSERT_NE(p, nullptr);
    const wchar_t* zone = L"zone";
    int64_t answer = 0;
    EXPECT_EQ(CallProcedure(p, {{&zone, api::kTypePlainWide}}, &answer), api::kTypeInt);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(m_host.TakeProcedureCalls().empty());  // defined procedures are not recorded

    // A notification procedure runs on a library thread after the call that named it.
    void* record = api::vm::piProcedure(&record_, L"record");
    // The thread waits 50 ms before calling, so the take below must wait for the record rather
    // than find it already there. The lambda captures zone and record by reference, which is why
    // the join comes before they go out of scope.
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int64_t a = 0;
        const int32_t n = 1;
        CallProcedure(record, {{&zone, api::kTypePlainWide}, {&n, api::kTypeInt}}, &a);
    });
    // The argument is a wait limit; the take returns as soon as the thread's call is recorded.
    const auto calls = m_host.TakeProcedureCalls(60000);  // returns with the call
    t.join();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procedure, L"record");
    EXPECT_EQ(calls[0].args[0].text, L"zone");
    // The "record" procedure answers a Bool.
    EXPECT_EQ(calls[0].answer.kind, Value::Kind::Bool);
}

// A variable passed by reference gives its value to the call and receives what slot 147 stores.
TEST_F(HostForms, VariablesByReference) {
    // Argument numbers index this list: 1 names "capture", while 0 holds an empty name and so is
    // not a variable (103). Numbers past the end and negative numbers give 102.
    state_.references = {L"", L"capture"};
    const int32_t n = 42;
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, 1, &n, api::kTypeInt), 0);
    EXPECT_EQ(m_host.GetVariable(L"capture").integer, 42);
    // The variable still reads "bc" after the block is released. Releasing it here keeps the block
    // count balanced for the check at TearDown.
    void* block = yvhost::NewWideBlock(L"bc");
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, 1, &block, api::kTypeString), 0);
    yvhost::ReleaseBlock(block);
    EXPECT_EQ(m_host.GetVariable(L"capture").text, L"bc");
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, 0, &n, api::kTypeInt), 103);  // not a variable
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, 2, &n, api::kTypeInt), 102);  // no argument
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, -1, &n, api::kTypeInt), 102);
    // An array type cannot be stored into a plain variable: 105.
    EXPECT_EQ(api::vm::nAffecteArgument(&record_, 1, &n, api::kTypeIntArray), 105);

    // Through a call: the function sees the variable's value, the result lists the variable.
    m_host.SetVariable(L"x", Value::FromInt(12));
    // The function receives x's value, 12, and answers 1; the result then lists x with its value
    // after the call.
    auto r = Call(L"EstNumerique", {Value::Variable(L"x")});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.integer, 1);
    ASSERT_EQ(r.variables.size(), 1u);
    EXPECT_EQ(r.variables[0].first, L"x");
    EXPECT_EQ(r.variables[0].second.integer, 12);
    // An unset variable reaches the function as Null, and EstNumerique answers 0.
    r = Call(L"EstNumerique", {Value::Variable(L"unset")});  // an unset variable is Null
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.integer, 0);
}

// The array object a variant of type 83 points to: sizes and element stores, with the answers
// for what it refuses.
TEST(HostArrays, ResizeAndStore) {
    // A one-element array behind the array function table; pi is the object pointer that the
    // tabany functions receive.
    yvhost::HostArray a{yvhost::ArrayTable(), {Value::FromInt(1)}};
    void* pi = &a;
    EXPECT_EQ(api::tabany::nNombre(pi), 1);
    EXPECT_FALSE(a.changed);
    // A negative size gives 102 and a huge size gives 108. After both refusals the count is still
    // 1.
    EXPECT_EQ(api::tabany::nRedimensionne(pi, -1), 102);
    EXPECT_EQ(api::tabany::nRedimensionne(pi, 1 << 30), 108);
    EXPECT_EQ(api::tabany::nNombre(pi), 1);
    // Growing to 3 keeps element 0 and fills the new elements with Null.
    EXPECT_EQ(api::tabany::nRedimensionne(pi, 3), 0);
    EXPECT_EQ(api::tabany::nNombre(pi), 3);
    EXPECT_EQ(a.elements[0].integer, 1);  // kept
    EXPECT_EQ(a.elements[2].kind, Value::Kind::Null);
    void* block = yvhost::NewWideBlock(L"x");
    const int32_t n = 7;
    struct Store {
        int index;
        const void* value;
        int type;
        int answer;
    } stores[] = {
        {2, &block, api::kTypeString, 0}, {3, &n, api::kTypeInt, 0},
        {0, &n, api::kTypeInt, 102},      {4, &n, api::kTypeInt, 102},
        {1, &n, api::kTypeIntArray, 105}, {1, nullptr, api::kTypeInt, 105},
    };
    // Indices are 1-based, so index 2 stores into elements[1] and index 3 into elements[2]. Index
    // 0 and index 4, past the size of 3, give 102; an array type or a null value address gives
    // 105.
    for (const Store& s : stores)
        EXPECT_EQ(api::tabany::nAffecte(pi, s.index, s.value, s.type), s.answer) << s.index;
    // The stored text is still read below after the block is released.
    yvhost::ReleaseBlock(block);
    EXPECT_EQ(a.elements[1].text, L"x");
    EXPECT_EQ(a.elements[2].integer, 7);
    // The flag, false on the fresh array, is set by the time these calls are done.
    EXPECT_TRUE(a.changed);
}

// The first line gives the titles. The cases show that a byte order mark and CR LF are accepted,
// short rows stay short, and a header holding a tab makes tab the separator, so commas become
// text. Quoted fields may hold separators, doubled quotes and newlines. "a,b\n\n" yields one row
// with one empty cell.
TEST(HostTables, CsvAndTsvText) {
    struct Case {
        const char* text;
        std::vector<std::wstring> titles;
        std::vector<std::vector<std::wstring>> rows;
    } cases[] = {
        {"a,b\n1,2\n", {L"a", L"b"}, {{L"1", L"2"}}},
        {"\xEF\xBB\xBF"
         "a,b\r\n1,2\r\n3\r\n",
         {L"a", L"b"},
         {{L"1", L"2"}, {L"3"}}},
        {"a\tb,c\nx,y\tz", {L"a", L"b,c"}, {{L"x,y", L"z"}}},
        {"\"t,1\",\"t\"\"2\"\n\"l\nm\",\"\"\n", {L"t,1", L"t\"2"}, {{L"l\nm", L""}}},
        {"caf\xC3\xA9\n\xC3\xA9t\xC3\xA9", {L"caf\u00e9"}, {{L"\u00e9t\u00e9"}}},
        {"a,b\n\n", {L"a", L"b"}, {{L""}}},
    };
    for (const auto& c : cases) {
        yvhost::TableControl t{};
        std::string error;
        ASSERT_TRUE(yvhost::ParseTable(c.text, &t, &error)) << c.text << ": " << error;
        EXPECT_EQ(t.titles, c.titles) << c.text;
        EXPECT_EQ(t.rows, c.rows) << c.text;
    }
    // Rejected: empty text, a row with more cells than titles, an unclosed quote, and a UTF-8 lead
    // byte with no continuation byte. Each rejection fills error.
    for (const char* bad : {"", "a,b\n1,2,3\n", "a\n\"open", "a\n\xC3"}) {
        yvhost::TableControl t{};
        std::string error;
        EXPECT_FALSE(yvhost::ParseTable(bad, &t, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The table is registered under its path as wide text. Rows and columns count from 1: the short
// row "Bob" answers "" for its missing cell, while row 3, column 0 and title 3 lie outside and
// answer null.
TEST_F(HostForms, TableControlByName) {
    Scratch s;
    const std::string path = s.Write("t.csv", "Nom,Ville\nAnne,Lyon\nBob\n");
    std::wstring name;
    std::string usage;
    ASSERT_TRUE(m_host.OpenTable(path, &name, &usage)) << usage;
    EXPECT_EQ(name, yvhost::Utf8ToWide(path));
    EXPECT_EQ(api::vm::piTableau(&record_, L"other"), nullptr);
    void* t = api::vm::piTableau(&record_, name.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(api::tableau::nNombreColonne(t), 2);
    EXPECT_EQ(api::tableau::nNombreLigne(t), 2);
    EXPECT_STREQ(api::tableau::pszTitreColonne(t, 2), L"Ville");
    EXPECT_STREQ(api::tableau::pszCellule(t, 1, 2), L"Lyon");
    EXPECT_STREQ(api::tableau::pszCellule(t, 2, 2), L"");  // short row
    EXPECT_EQ(api::tableau::pszCellule(t, 3, 1), nullptr);
    EXPECT_EQ(api::tableau::pszCellule(t, 1, 0), nullptr);
    EXPECT_EQ(api::tableau::pszTitreColonne(t, 3), nullptr);
    EXPECT_EQ(api::tableau::nCodePage(t), 0);
    EXPECT_EQ(api::tableau::nEtatColonne(t, 1), api::tableau::kColonneVisible);
    EXPECT_EQ(api::tableau::nEtatLigne(t, 1), 0);
    // A missing file fails, and the usage text says why.
    EXPECT_FALSE(m_host.OpenTable(s.dir + "/missing.csv", &name, &usage));
    EXPECT_NE(usage.find("cannot read"), std::string::npos);
}

// Writing twice replaces the value. The first text block must have been given back, which TearDown
// checks.
TEST_F(HostForms, ComponentVariablesByName) {
    std::string usage;
    ASSERT_TRUE(
        m_host.WriteVariable(L"ServiceDescription", Value::FromText(L"Mon service"), &usage))
        << usage;
    ASSERT_TRUE(m_host.WriteVariable(L"ServiceDescription", Value::FromText(L"Autre"), &usage));
    auto r = m_host.ReadVariable(L"ServiceDescription");
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.type, api::kTypeString);
    EXPECT_EQ(r.value.text, L"Autre");  // the first block was given back (checked at TearDown)
    // Text is converted to the variable's type, so "3" reads back as the integer 3, while "x" is
    // refused below.
    ASSERT_TRUE(m_host.WriteVariable(L"ServiceTypeDemarrage", Value::FromText(L"3"), &usage));
    EXPECT_EQ(m_host.ReadVariable(L"ServiceTypeDemarrage").value.integer, 3);
    ASSERT_TRUE(m_host.WriteVariable(L"ServiceDescription", Value::FromText(L""), &usage));
    EXPECT_EQ(m_host.ReadVariable(L"ServiceDescription").value.text, L"");

    EXPECT_FALSE(m_host.WriteVariable(L"ServiceTypeDemarrage", Value::FromText(L"x"), &usage));
    EXPECT_FALSE(m_host.WriteVariable(L"NoSuchVariable", Value::FromText(L"1"), &usage));
    EXPECT_NE(usage.find("unknown variable"), std::string::npos);
    EXPECT_FALSE(m_host.ReadVariable(L"NoSuchVariable").Ok());
}

// ------------------------------------------------------------------------------ through yv
TEST(YvForms, CommandLine) {
    // "--var" sets a component variable before the call, and "@Name" prints it. "var:v" passes v
    // by reference, so its value after the call is printed on the line after the result. Usage
    // errors exit with status 2.
    auto s = yvtest::LanceYv({"--var", "ServiceDescription=Le service", "@ServiceDescription"});
    EXPECT_EQ(s.nStatut, 0) << s.err;
    EXPECT_EQ(s.out, "Le service\n");
    s = yvtest::LanceYv({"EstNumerique", "var:v"});
    EXPECT_EQ(s.nStatut, 0) << s.err;
    EXPECT_EQ(s.out, "false\nv=\n");  // the result, then the variable after the call
    s = yvtest::LanceYv({"--var", "Inconnue=1", "EstNumerique", "1"});
    EXPECT_EQ(s.nStatut, 2);
    EXPECT_NE(s.err.find("unknown variable"), std::string::npos);
    s = yvtest::LanceYv({"EstNumerique", "table:/nonexistent/t.csv"});
    EXPECT_EQ(s.nStatut, 2);
    EXPECT_NE(s.err.find("cannot read"), std::string::npos);
}

// With "-" the lines come from standard input. A variables line that succeeds prints nothing, so
// eight lines give six answers. A bad value answers an error object with "usage":true, yet the
// exit status stays 0. {"calls":0} answers the recorded procedure calls, none here. Types are 121
// for text and 8 for integers.
TEST(YvForms, BatchLines) {
    Scratch sc;
    const std::string csv = sc.Write("t.csv", "a,b\n1,2\n");
    const auto s = yvtest::LanceYv({"--json", "--batch", "-"},
                                   "{\"variables\": {\"ServiceDescription\": \"D\", "
                                   "\"ServiceTypeDemarrage\": 3}}\n"
                                   "[\"@ServiceDescription\"]\n"
                                   "[\"@ServiceTypeDemarrage\"]\n"
                                   "[\"EstNumerique\", {\"var\": \"v\"}]\n"
                                   "[\"EstNumerique\", {\"table\": \"" +
                                       csv +
                                       "\"}]\n"
                                       "{\"calls\": 0}\n"
                                       "{\"variables\": {\"ServiceTypeDemarrage\": \"x\"}}\n");
    EXPECT_EQ(s.nStatut, 0) << s.err;
    EXPECT_EQ(s.out,
              "{\"result\":\"D\",\"type\":121,\"error\":null}\n"
              "{\"result\":3,\"type\":8,\"error\":null}\n"
              "{\"result\":false,\"type\":1,\"error\":null,\"vars\":{\"v\":null}}\n"
              "{\"result\":false,\"type\":1,\"error\":null}\n"
              "{\"calls\":[]}\n"
              "{\"result\":null,\"type\":0,\"error\":{\"code\":0,\"level\":0,\"message\":"
              "\"ServiceTypeDemarrage: not a 32-bit integer\",\"usage\":true}}\n");
}

// From a pipe, each line is answered before the next one is written.
TEST(YvForms, ArrayVariables) {
    // Regex groups fill the array variable: "a(b)(c)" gives ["b","c"]. With no match, U keeps its
    // given elements. An array with no variable lists no vars. An element that is itself a
    // variable is a usage error.
    const auto s = yvtest::LanceYv(
        {"--json", "--batch", "-"},
        "[\"VerifieExpressionReguliere\", \"abc\", \"a(b)(c)\", {\"var\": \"T\", \"array\": []}]\n"
        "[\"VerifieExpressionReguliere\", \"abc\", \"(a)bc\", {\"var\": \"T\"}]\n"
        "[\"VerifieExpressionReguliere\", \"abc\", \"x\", {\"var\": \"U\", \"array\": [1, "
        "{\"hex\": \"00\"}]}]\n"
        "[\"VerifieExpressionReguliere\", \"abc\", \"(a)bc\", {\"array\": []}]\n"
        "[\"VerifieExpressionReguliere\", \"abc\", \"(a)bc\", {\"var\": \"V\", \"array\": "
        "[{\"var\": \"W\"}]}]\n");
    EXPECT_EQ(s.nStatut, 0) << s.err;
    EXPECT_EQ(s.out,
              "{\"result\":true,\"type\":1,\"error\":null,\"vars\":{\"T\":[\"b\",\"c\"]}}\n"
              "{\"result\":true,\"type\":1,\"error\":null,\"vars\":{\"T\":[\"a\"]}}\n"
              "{\"result\":false,\"type\":1,\"error\":null,\"vars\":{\"U\":[1,{\"hex\":"
              "\"00\"}]}}\n"
              "{\"result\":true,\"type\":1,\"error\":null}\n"
              "{\"result\":null,\"type\":0,\"error\":{\"code\":0,\"level\":0,\"message\":"
              "\"argument 3: an array element is a plain value\",\"usage\":true}}\n");
}

// Two processes are asked in turn; b's single write holds two lines but gets one answer, because
// the variables line answers nothing. Each Ask returns one answer line, and the later question to
// a shows both processes stay live and independent.
TEST(YvForms, BatchFromAPipeAnswersLineByLine) {
    yvtest::YvEnDirect a, b;
    ASSERT_TRUE(a.Lance() && b.Lance());
    EXPECT_EQ(a.Ask("[\"EstNumerique\", \"12\"]"), "{\"result\":true,\"type\":1,\"error\":null}");
    EXPECT_EQ(b.Ask("{\"variables\": {\"ServiceDescription\": \"b\"}}\n[\"@ServiceDescription\"]"),
              "{\"result\":\"b\",\"type\":121,\"error\":null}");
    EXPECT_EQ(a.Ask("[\"EstNumerique\", \"x\"]"), "{\"result\":false,\"type\":1,\"error\":null}");
    EXPECT_EQ(a.Termine(), 0);
    EXPECT_EQ(b.Termine(), 0);
}

}  // namespace
