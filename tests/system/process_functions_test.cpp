// ExeLance, LanceAppli, ExeDonnePID and ExeInfo through the yv program (a separate process, so
// the library's SIGCHLD handling never meets this test's own children).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/yv_process.h"

namespace {

using yvtest::LanceYv;

struct Dossier {
    std::string chemin;
    Dossier() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array rather
        // than a string literal.
        char modele[] = "/tmp/yv-procfn-XXXXXX";
        chemin = mkdtemp(modele);
    }
    // The path is wrapped in single quotes so that rm receives it as one argument even if it
    // contains spaces.
    ~Dossier() { std::system(("rm -rf '" + chemin + "'").c_str()); }
    // Writes texte as a shell script at nom inside the directory and returns its full path; nom
    // may name a subdirectory, such as "my dir/count", which must already exist because ofstream
    // creates no directories.
    std::string Script(const std::string& nom, const std::string& texte) const {
        const std::string f = chemin + "/" + nom;
        std::ofstream(f) << "#!/bin/sh\n" << texte << "\n";
        // The execute bits let ExeLance run the script directly by its path.
        chmod(f.c_str(), 0755);
        return f;
    }
};

TEST(ExeLance, ModesAndResults) {
    Dossier d;
    // The space in "my dir" checks two things: a quoted program path stays whole, and an unquoted
    // one is cut at the space, leaving ".../my", which does not exist.
    mkdir((d.chemin + "/my dir").c_str(), 0755);
    const std::string nbArgs = d.Script("my dir/count", "exit $#");
    struct Cas {
        std::vector<std::string> args;
        std::string sortie;  // stdout, the launched program's output first
        int nStatut;
    };
    // Taken together, the cases show that with "2" the program's exit status is printed (echo 0,
    // false 1, sh 9). With "1" or no mode, a successful launch prints 1. A failed launch prints 0,
    // exits with status 1 and reports error 80400. The count script prints 3 because "b c" stays
    // one argument, and the trailing "ignored" is dropped.
    const Cas cas[] = {
        {{"ExeLance", "/bin/echo hello", "1", "2"}, "hello\n0\n", 0},
        {{"ExeLance", "/bin/false", "1", "2"}, "1\n", 0},
        {{"ExeLance", "/bin/true", "1", "1"}, "1\n", 0},
        {{"ExeLance", "/bin/true"}, "1\n", 0},
        {{"DDELance", "  /bin/sh -c \"exit 9\"", "1", "2"}, "9\n", 0},
        {{"ExeLance", "\"" + nbArgs + "\" a \"b c\" d", "1", "2", "ignored"}, "3\n", 0},
        {{"ExeLance", nbArgs.substr(0, nbArgs.find(' ')), "1", "2"}, "0\n", 1},  // "…/my"
        {{"ExeLance", "echo hello", "1", "2"}, "0\n", 1},                        // no PATH search
        {{"ExeLance", "/nonexistent/prog", "1", "1"}, "0\n", 1},
        {{"LanceAppli", "/bin/true", "1"}, "true\n", 0},
        {{"LanceAppli", "true"}, "false\n", 1},
    };
    for (const Cas& c : cas) {
        const auto s = LanceYv(c.args);
        EXPECT_EQ(s.out, c.sortie) << c.args[1] << "\n" << s.err;
        EXPECT_EQ(s.nStatut, c.nStatut) << c.args[1];
        // A failure must also put the error code at the very start of stderr.
        if (c.nStatut == 1) {
            EXPECT_EQ(s.err.rfind("error 80400: ", 0), 0u) << s.err;
        }
    }
    // With English messages, the error names the program in angle brackets and gives the errno.
    // Here it is 2 because "echo" is not searched for in PATH.
    const auto s = LanceYv({"--lang", "en", "ExeLance", "echo x", "1", "2"});
    EXPECT_NE(s.err.find("<echo>"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("(2)"), std::string::npos) << s.err;  // ENOENT
    // A program name over 260 characters is named in the message, cut to 260.
    const std::string nom = "/" + std::string(300, 'p');
    const auto t = LanceYv({"--lang", "en", "ExeLance", nom + " x", "1", "2"});
    EXPECT_EQ(t.nStatut, 1);
    EXPECT_NE(t.err.find("<" + nom.substr(0, 260) + ">"), std::string::npos) << t.err;
}

TEST(ExeLance, ShellTextReachesTheProgramLiterally) {
    Dossier d;
    // The script prints each argument it receives in brackets, which shows exactly how the command
    // line was split.
    const std::string args = d.Script("args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    const auto s =
        LanceYv({"ExeLance", args + " $(touch " + d.chemin + "/pwned) ; `id` && x", "1", "2"});
    // The script prints no newline, so yv's result 0 from mode 2 follows the last bracket
    // directly.
    EXPECT_EQ(s.out, "[$(touch][" + d.chemin + "/pwned)][;][`id`][&&][x]0\n");
    // The file must not exist, which proves $(...) was never run by a shell.
    EXPECT_NE(access((d.chemin + "/pwned").c_str(), F_OK), 0);
}

TEST(ExeLance, ChildrenAreReapedAndTheIdentifierModeAnswersAtOnce) {
    Dossier d;
    // counts the zombie children of its parent (yv) and exits with that number
    const std::string zombies =
        d.Script("zombies",
                 "sleep 1; n=0; for f in /proc/[0-9]*/status; do "
                 "grep -q \"^PPid:[[:space:]]*$PPID\\$\" $f 2>/dev/null && "
                 "grep -q '^State:[[:space:]]*Z' $f && n=$((n+1)); done; exit $n");
    // The batch holds 30 /bin/true runs in mode 0, a sleep in mode 3, and then the zombie-counting
    // script in mode 2. A final result of 0 means yv had reaped every earlier child.
    std::string lot;
    for (int i = 0; i < 30; ++i) lot += "[\"ExeLance\", \"/bin/true\", 1, 0]\n";
    lot += "[\"ExeLance\", \"/bin/sleep 30\", 1, 3]\n";
    lot += "[\"ExeLance\", \"" + zombies + "\", 1, 2]\n";
    const auto s = LanceYv({"--json", "--batch", "-"}, lot);
    ASSERT_EQ(s.nStatut, 0) << s.err;
    std::vector<std::string> lignes;
    for (size_t p = 0, q; (q = s.out.find('\n', p)) != std::string::npos; p = q + 1)
        lignes.push_back(s.out.substr(p, q - p));
    ASSERT_EQ(lignes.size(), 32u) << s.out;
    EXPECT_EQ(lignes[0], "{\"result\":1,\"type\":8,\"error\":null}");
    // In mode 3 the result is the child's PID, read from just after {"result":.
    const int nPid = std::atoi(lignes[30].c_str() + std::string("{\"result\":").size());
    EXPECT_GT(nPid, 0);
    // The 30-second sleeper is killed here so that it does not outlive the test.
    kill(nPid, SIGKILL);
    EXPECT_EQ(lignes[31], "{\"result\":0,\"type\":8,\"error\":null}");
}

TEST(ExeDonnePID, Kinds) {
    auto s = LanceYv({"--json", "--batch", "-"},
                     "[\"ExeDonnePID\"]\n[\"ExeDonnePID\", 3]\n[\"ExeDonnePID\", 6]\n"
                     "[\"ExeDonnePID\", 7]\n[\"ExeDonnePID\", 5]\n");
    std::vector<std::string> lignes;
    for (size_t p = 0, q; (q = s.out.find('\n', p)) != std::string::npos; p = q + 1)
        lignes.push_back(s.out.substr(p, q - p));
    ASSERT_EQ(lignes.size(), 5u) << s.out << s.err;
    // No argument and argument 3 give the same answer, of type 31. Argument 6 gives this test
    // process's PID, which is yv's parent. Argument 5 is refused with error 80110.
    EXPECT_EQ(lignes[0], lignes[1]);
    EXPECT_NE(lignes[0].find("\"type\":31"), std::string::npos) << lignes[0];
    EXPECT_NE(lignes[2].find("{\"result\":" + std::to_string(getpid()) + ","), std::string::npos)
        << lignes[2];
    EXPECT_NE(lignes[4].find("\"code\":80110"), std::string::npos) << lignes[4];
}

TEST(ExeInfo, Kinds) {
    Dossier d;
    // A 64-byte file that starts with "MZ" is reported by the mode query as DOS.
    std::string mz(64, '\0');
    mz[0] = 'M';
    mz[1] = 'Z';
    std::ofstream(d.chemin + "/dos.exe", std::ios::binary) << mz;
    static const char kBloc[] =
        "VersionInfoMarkStart\0\\StringFileInfo\\000004E4\\CompanyName\0Acme\0"
        "\\StringFileInfo\\000004E4\\ProductName\0Tool\0VersionInfoMarkEnd";
    // Using sizeof - 1 keeps the embedded null bytes and drops only the final terminator.
    // Inserting the plain char array would stop at the first null.
    std::ofstream(d.chemin + "/ver", std::ios::binary) << std::string(kBloc, sizeof kBloc - 1);
    struct Cas {
        std::vector<std::string> args;
        std::string sortie;
    };
    // Info names match in either case, in French or English, and with or without accents. Queries
    // that find nothing (MODE on ls, the versions on the block, any query on an absent file) print
    // an empty line and still exit with 0.
    const Cas cas[] = {
        {{"ExeInfo", "répertoire", "/usr/bin/ls"}, "/usr/bin\n"},
        {{"ExeInfo", "Directory", "/usr/bin/ls"}, "/usr/bin\n"},
        {{"ExeInfo", "NOM", "/usr/bin/ls"}, "/usr/bin/ls\n"},
        {{"ExeInfo", "MODE", "/usr/bin/ls"}, "\n"},
        {{"ExeInfo", "mode", d.chemin + "/dos.exe"}, "DOS\n"},
        {{"ExeInfo", "Société", d.chemin + "/ver"}, "Acme\n"},
        {{"ExeInfo", "COMPANY", d.chemin + "/ver"}, "Acme\n"},
        {{"ExeInfo", "productname", d.chemin + "/ver"}, "Tool\n"},
        {{"ExeInfo", "VERSION", d.chemin + "/ver"}, "\n"},
        {{"ExeInfo", "VERSION4N", d.chemin + "/ver"}, "\n"},
        {{"ExeInfo", "VERSION", d.chemin + "/absent"}, "\n"},
    };
    for (const Cas& c : cas) {
        const auto s = LanceYv(c.args);
        EXPECT_EQ(s.out, c.sortie) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(s.nStatut, 0) << s.err;
    }
    // With no file given, NAME reports yv's own program path.
    const auto s = LanceYv({"ExeInfo", "NAME"});
    EXPECT_NE(s.out.find("yv"), std::string::npos) << s.out;
}

// What is not a regular file is not read (a FIFO would wait for a writer for ever): an empty
// result and error 80067 naming it.  Names and directories need no reading.
TEST(ExeInfo, OnlyRegularFilesAreRead) {
    Dossier d;
    const std::string fifo = d.chemin + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The list is a FIFO, a directory and a character device. Each query that reads the file must
    // be refused for each of them.
    for (const std::string& fichier : {fifo, d.chemin, std::string("/dev/null")}) {
        for (const char* pszInfo : {"VERSION", "MODE", "CompanyName"}) {
            const auto s = LanceYv({"--lang", "en", "ExeInfo", pszInfo, fichier});
            EXPECT_EQ(s.out, "\n") << pszInfo << " " << fichier;
            EXPECT_EQ(s.nStatut, 1) << pszInfo << " " << fichier;
            EXPECT_EQ(s.err.rfind("error 80067: ", 0), 0u) << s.err;
            EXPECT_NE(s.err.find("<" + fichier + ">"), std::string::npos) << s.err;
        }
    }
    // NOM and REPERTOIRE are derived from the path alone, so they still answer for the FIFO.
    EXPECT_EQ(LanceYv({"ExeInfo", "NOM", fifo}).out, fifo + "\n");
    EXPECT_EQ(LanceYv({"ExeInfo", "REPERTOIRE", fifo}).out, d.chemin + "\n");
}

}  // namespace
