// The command-line contract of `yv`, checked on the real program: stdout and stderr, exit
// statuses, and the JSON batch mode with state and settings carried from line to line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"

namespace {

// Collects what one run of yv produced; the status stays -1 unless a run fills it in.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Reads the whole file byte for byte, so a trailing newline or its absence is compared exactly; a
// file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class YvCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X characters in place, so the template must be a writable
        // array, and after the call it holds the path of the new directory.
        char tmpl[] = "/tmp/yv-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        // Removes only these names, the ones the tests create; rmdir then succeeds only if the
        // directory is empty.
        for (const char* f : {"/out", "/err", "/in", "/batch", "/result"})
            std::remove((m_dir + f).c_str());
        rmdir(m_dir.c_str());
    }

    // Runs yv with the given arguments (no shell), stdin from `input`.
    static Outcome Yv(const std::vector<std::string>& args, const std::string& input = "") {
        // Runs with no extra environment, then moves the captured streams into the test's own
        // Outcome.
        yvtest::YvSortie s = yvtest::LanceYv(args, input);
        return {s.nStatut, std::move(s.out), std::move(s.err)};
    }
    std::string m_dir;
};

// Each case checks the status and all of stdout, but only the start of stderr, so message wording
// after the prefix may change without breaking the test.
TEST_F(YvCli, OneCall) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string errPrefix;
    } cases[] = {
        {{"EstPair", "4"}, 0, "true\n", ""},
        {{"EstPair", "0x7"}, 0, "false\n", ""},
        {{"SysVersionWindows", "3"}, 0, "UNIX\n", ""},
        // A failed call still prints its result (here the empty string), then the error.
        {{"SysVersionWindows", "7"}, 1, "\n", "error 80144: "},
        {{"Max", "1", "2.5", "-4"}, 0, "2.5\n", ""},
        {{"PasDeTelleFonction"}, 2, "", "yv: unknown function"},
        {{"EstPair", "quatre"}, 2, "", "yv: no syntax"},
        {{"SysXRes"}, 2, "", "yv: SysXRes is not available on this platform"},
        {{"--lang", "de", "EstPair", "4"}, 2, "", "yv: --lang"},
        {{"--bogus"}, 2, "", "yv: unknown option"},
    };
    for (const auto& c : cases) {
        const Outcome r = Yv(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        // When stderr is shorter than the prefix, substr returns all of it and the comparison
        // fails as it should.
        EXPECT_EQ(r.err.substr(0, c.errPrefix.size()), c.errPrefix) << c.args[0];
        // An empty prefix matches any stderr, so this extra check is what requires a successful
        // call to print nothing there.
        if (c.errPrefix.empty()) {
            EXPECT_EQ(r.err, "") << c.args[0];
        }
    }
}

TEST_F(YvCli, ResultToFile) {
    const std::string file = m_dir + "/result";
    // With -o the result goes to the file instead of stdout, and it is written without the newline
    // that plain stdout output adds.
    const Outcome r = Yv({"-o", file, "SysVersionWindows", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(file), "UNIX");
}

TEST_F(YvCli, JsonBatch) {
    const std::string batch =
        "# comment line\n"
        "[\"EstPair\", 4]\n"
        "\n"
        "[\"SysVersionWindows\", 7]\n"
        "{\"set\": {\"stringMode\": 1, \"lang\": \"en\"}}\n"
        "[\"Min\", 3, 1.5]\n"
        "[\"Nope\"]\n"
        "[\"EstPair\", \n";
    // Only the start of the first two answers is fixed; the error level and message that follow
    // are left unchecked.
    const std::string expected =
        "{\"result\":true,\"type\":1,\"error\":null}\n"
        "{\"result\":\"\",\"type\":121,\"error\":{\"code\":80144,\"level\":";
    // The same batch is fed once from a file and once from stdin with "-", and both must answer
    // alike.
    for (const bool fromStdin : {false, true}) {
        std::ofstream(m_dir + "/batch", std::ios::binary) << batch;
        const Outcome r = fromStdin ? Yv({"--json", "--batch", "-"}, batch)
                                    : Yv({"--json", "--batch", m_dir + "/batch"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        std::vector<std::string> lines;
        // Splits on newlines and drops any text after the last one; the comment, blank and set
        // lines produce no answer, so eight input lines give five answers.
        for (size_t p = 0, q; (q = r.out.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(r.out.substr(p, q - p));
        ASSERT_EQ(lines.size(), 5u) << r.out;
        // Min of 3 and 1.5 answers 1.5 with type 12, which the language setting from the set line
        // does not change.
        EXPECT_EQ(lines[2].substr(0, 31), "{\"result\":1.5,\"type\":12,\"error\"");
        EXPECT_NE(lines[3].find("\"usage\":true"), std::string::npos);
        // A line that is not complete JSON gets an error answer rather than stopping the batch, so
        // the exit status stays 0.
        EXPECT_NE(lines[4].find("invalid JSON"), std::string::npos);
    }
}

// Objects, multiple-value results and variants in the batch: one process, handles carried from
// line to line; each line answers one JSON line.
TEST_F(YvCli, JsonBatchObjectsAndCompoundValues) {
    const std::string batch =
        "{\"new\": \"Processus\"}\n"
        "[\"Processus.Executable\", {\"object\": 1}, \"\\\"/bin/my tool\\\" -v\"]\n"
        "[\"Processus.Executable\", {\"object\": 1}]\n"
        "[\"Processus.LigneDeCommande\", {\"object\": 1}]\n"
        "[\"Processus.MotDePasseExecution\", {\"object\": 1}]\n"
        "[\"Processus.ExecutionEnCours\", {\"object\": 1}, true]\n"
        "[\"Processus.PID\", {\"object\": 2}]\n"
        "{\"release\": 1}\n"
        "{\"release\": 1}\n"
        "[\"Maintenant\"]\n"
        "[\"NumeriqueVersChaine\", {\"datetime\": \"20240701\"}]\n"
        "[\"Decrypte\", \"CN/P\", \"secret\"]\n";
    const Outcome r = Yv({"--json", "--batch", "-"}, batch);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t p = 0, q; (q = r.out.find('\n', p)) != std::string::npos; p = q + 1)
        lines.push_back(r.out.substr(p, q - p));
    // Every one of the twelve lines answers, including new and release, so the answers line up
    // with the input by index.
    ASSERT_EQ(lines.size(), 12u) << r.out;
    EXPECT_EQ(lines[0], "{\"result\":{\"object\":1},\"type\":111,\"error\":null}");
    EXPECT_EQ(lines[1], "{\"result\":null,\"type\":0,\"error\":null}");
    EXPECT_EQ(lines[2], "{\"result\":\"/bin/my tool\",\"type\":121,\"error\":null}");
    EXPECT_EQ(lines[3], "{\"result\":\"-v\",\"type\":121,\"error\":null}");
    // Reading the write-only password, setting the read-only state, using handle 2 which was never
    // created, and releasing handle 1 a second time all count as usage errors.
    for (int i : {4, 5, 6, 8}) EXPECT_NE(lines[i].find("\"usage\":true"), std::string::npos) << i;
    EXPECT_NE(lines[4].find("write-only"), std::string::npos);
    EXPECT_NE(lines[5].find("read-only"), std::string::npos);
    // The first release of handle 1 succeeds and answers null with type 0.
    EXPECT_EQ(lines[7], "{\"result\":null,\"type\":0,\"error\":null}");
    // {"readings":["HHMMSSCC",{"datetime":...},{"date":...},{"time":...}]}
    EXPECT_EQ(lines[9].substr(0, 24), "{\"result\":{\"readings\":[\"");
    EXPECT_NE(lines[9].find("{\"datetime\":\""), std::string::npos);
    EXPECT_NE(lines[9].find("{\"date\":\""), std::string::npos);
    EXPECT_NE(lines[9].find("{\"time\":\""), std::string::npos);
    EXPECT_NE(lines[9].find("\"type\":140"), std::string::npos);
    // A date given as a datetime variant is turned into a 17-digit string, the missing time part
    // padded with zeros.
    EXPECT_EQ(lines[10], "{\"result\":\"20240701000000000\",\"type\":121,\"error\":null}");
    // A binary result is written as an object holding its bytes in hex.
    EXPECT_EQ(lines[11], "{\"result\":{\"hex\":\"616263\"},\"type\":31,\"error\":null}");

    // Plain mode: a variant prints as its value, a multiple-value result as its first reading.
    Outcome p = Yv({"Decrypte", "CN/P", "secret"});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, "616263\n");
    p = Yv({"Maintenant"});
    EXPECT_EQ(p.status, 0) << p.err;
    // Nine bytes are the eight-character HHMMSSCC reading plus the newline.
    EXPECT_EQ(p.out.size(), 9u) << p.out;
}

// A text that reads as an integer goes to an integer parameter rather than naming a procedure:
// fListeFichier(mask, 16) lists with details (flDetail); a name still picks the procedure.
TEST_F(YvCli, IntegerTextBeforeProcedureName) {
    const std::string file = m_dir + "/result";
    // Creates one file so that the mask matches something to list.
    std::ofstream(file) << "x";
    Outcome r = Yv({"fListeFichier", m_dir + "/*", "16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result"), std::string::npos) << r.out;
    // With "16" no procedure is called; with "record" the output shows the call of the procedure
    // named record.
    EXPECT_EQ(r.out.find("call "), std::string::npos) << r.out;
    r = Yv({"fListeFichier", m_dir + "/*", "record"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("call record"), std::string::npos) << r.out;
}

TEST_F(YvCli, ListingsAndSyntax) {
    Outcome r = Yv({"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("EstPair\t1\n"), std::string::npos);
    EXPECT_NE(r.out.find("SysXRes\t"), std::string::npos);
    EXPECT_NE(r.out.find("\t\xE2\x80\xA0\n"), std::string::npos);  // unavailable functions
    r = Yv({"--syntax", "Max"});
    EXPECT_EQ(r.status, 0);
    // Each syntax of a function gets its own line, numbered from 0.
    EXPECT_EQ(r.out, "Max syntax 0: (real...) -> real\nMax syntax 1: (string...) -> string\n");
    EXPECT_EQ(Yv({"--syntax", "Nope"}).status, 2);
    // An unknown function for --syntax and an extra argument after --list are both usage errors
    // with status 2.
    EXPECT_EQ(Yv({"--list", "things"}).status, 2);
    r = Yv({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: yv"), std::string::npos);
}

}  // namespace
