// Launching programs: command-line splitting, CreateProcess/WaitPid, the process table and its
// SIGCHLD handling, and the launcher with captured output.  Every test runs real children.
// 64-bit offsets on 32-bit builds too (the truncated-scan test makes a 4 GiB file).
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "system/lanceprocessus.h"
#include "system/process_launch.h"

namespace {

using namespace yv::sys;

// A scratch directory removed with everything in it.
struct Dossier {
    std::string chemin;
    Dossier() {
        char modele[] = "/tmp/yv-procshm-XXXXXX";
        chemin = mkdtemp(modele);
    }
    ~Dossier() {
        std::vector<std::string> argv{"/bin/rm", "-rf", chemin};
        CLanceProcessus::sbExecute(argv, nullptr, nullptr);
    }
    std::string operator/(const std::string& nom) const { return chemin + "/" + nom; }
};

std::string Lit(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void EcritScript(const std::string& chemin, const std::string& texte) {
    std::ofstream(chemin) << texte;
    chmod(chemin.c_str(), 0755);
}

// Children of this process left as zombies (/proc/PID/stat: state Z, parent us).
int nZombies() {
    int n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d)) {
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string ligne;
        if (!std::getline(f, ligne)) continue;
        const size_t p = ligne.rfind(')');
        if (p == std::string::npos) continue;
        char cEtat = 0;
        int nParent = 0;
        if (sscanf(ligne.c_str() + p + 1, " %c %d", &cEtat, &nParent) == 2 && cEtat == 'Z' &&
            nParent == getpid())
            ++n;
    }
    closedir(d);
    return n;
}

// Polls `condition` every 10 ms until it holds or `nSecondes` have passed; its last answer.
// Generous deadlines: a loaded or emulated machine may take seconds where ours takes
// milliseconds, and the wait ends as soon as the condition holds.
template <typename F>
bool bAttendQue(F condition, int nSecondes = 30) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(nSecondes);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= fin) return condition();
        usleep(10000);
    }
    return true;
}

class Processus : public ::testing::Test {
  protected:
    void SetUp() override { CLanceProcessus::sInit(); }
    void TearDown() override { CLanceProcessus::sTerm(); }
};

// ------------------------------------------------------------------------- command lines
TEST(LigneCommande, Tokenising) {
    struct Cas {
        const wchar_t* texte;
        std::vector<std::wstring> attendu;
    };
    const Cas cas[] = {
        {L"", {}},
        {L"  \t ", {}},
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"x\"a b\"y z", {L"xa by", L"z"}},      // quotes inside a word
        {L"a\\\"b c", {L"a\\\"b", L"c"}},        // escaped quote kept with its backslash
        {L"\"\" a \"\"", {L"a"}},                // empty arguments are not passed
        {L"\"open ended  ", {L"\"open ended"}},  // one mark: kept, trailing blanks go
        {L"\"a\"\"b\" c", {L"a\"b\"", L"c"}},    // a third mark is an ordinary character
        {L"$(id) ; `x` | y", {L"$(id)", L";", L"`x`", L"|", L"y"}},
        {L"\t\"tab\there\"\t", {L"tab\there"}},
    };
    for (const Cas& c : cas) EXPECT_EQ(TokeniseArguments(c.texte), c.attendu) << c.texte;
}

TEST(LigneCommande, ProgramAndArguments) {
    struct Cas {
        const wchar_t* ligne;
        const wchar_t* programme;
        const wchar_t* arguments;
    };
    const Cas cas[] = {
        {L"  /bin/echo a b", L"/bin/echo", L"a b"},
        {L"/bin/echo\ta", L"/bin/echo", L"a"},
        {L"/bin/true", L"/bin/true", L""},
        {L"\"/opt/my dir/prog\" -x y", L"/opt/my dir/prog", L" -x y"},
        {L"\"/unterminated", L"/unterminated", L""},
    };
    for (const Cas& c : cas) {
        STLigneCommande r;
        ASSERT_EQ(eDecoupeLigneCommande(c.ligne, r), EDecoupe::kOk) << c.ligne;
        EXPECT_EQ(r.programme, c.programme);
        EXPECT_EQ(r.arguments, c.arguments);
    }
    STLigneCommande r;
    EXPECT_EQ(eDecoupeLigneCommande(std::wstring(261, L'a') + L" x", r),
              EDecoupe::kProgrammeTropLong);
    EXPECT_EQ(r.programme, std::wstring(260, L'a'));  // for the error message
    EXPECT_EQ(eDecoupeLigneCommande(std::wstring(260, L'a') + L" x", r), EDecoupe::kOk);
    EXPECT_EQ(eDecoupeLigneCommande(L"/bin/true " + std::wstring(kMaxLigneCommande, L'a'), r),
              EDecoupe::kLigneTropLongue);
}

// ------------------------------------------------------------------------- CreateProcess
TEST_F(Processus, ExitCodesAndStartCheck) {
    struct Cas {
        const wchar_t* programme;
        const wchar_t* arguments;
        bool bLance;
        int nCode;  // -1: not checked
    };
    const Cas cas[] = {
        {L"/bin/sh", L"-c \"exit 7\"", true, 7},
        {L"/bin/false", L"", true, 1},
        {L"/bin/sh", L"-c \"kill -9 $$\"", true, 0},  // killed by a signal: 0
        // Ended during the pause: found running at the first look, and not looked at again.
        // Half a second, so that this thread held up before its first look does not see it
        // already ended.
        {L"/bin/sh", L"-c \"sleep 0.5; exit 255\"", true, 255},
        {L"sh", L"-c true", false, -1},  // found only through PATH: not run
        {L"/nonexistent/prog", L"", false, -1},
        {nullptr, L"/bin/sh -c \"exit 3\"", true, 3},  // program taken from the arguments
        {nullptr, L"", false, -1},
    };
    for (const Cas& c : cas) {
        int nPid = 0, nCode = -1;
        BOOL bEnCours = FALSE;
        const BOOL b = CreateProcess(c.programme, c.arguments, &nPid, TRUE, &bEnCours, &nCode);
        ASSERT_EQ(b != FALSE, c.bLance) << c.arguments;
        if (!b) continue;
        if (bEnCours) {
            ASSERT_EQ(WaitPid(nPid, 0xFFFFFFFF, &nCode), nPid);
        }
        if (c.nCode >= 0) {
            EXPECT_EQ(nCode, c.nCode) << c.arguments;
        }
    }
    EXPECT_EQ(CProcessManager::nEntrees(), 0u);
}

TEST_F(Processus, ArgumentsReachTheProgramLiterally) {
    Dossier d;
    EcritScript(d / "args", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " +
                                (d / "out") + "\n");
    const std::wstring prog(d.chemin.begin(), d.chemin.end());
    const std::wstring args = L"$(touch " + prog + L"/pwned) ; \"a b\" `id` ''";
    int nPid = 0, nCode = -1;
    BOOL bEnCours = FALSE;
    ASSERT_TRUE(
        CreateProcess((prog + L"/args").c_str(), args.c_str(), &nPid, TRUE, &bEnCours, &nCode));
    if (bEnCours) {
        ASSERT_EQ(WaitPid(nPid, 0xFFFFFFFF, &nCode), nPid);
    }
    EXPECT_EQ(Lit(d / "out"), "[$(touch][" + d.chemin + "/pwned)][;][a b][`id`]['']");
    EXPECT_NE(access((d / "pwned").c_str(), F_OK), 0);
}

TEST_F(Processus, UnrunnableFileFailsToStart) {
    Dossier d;
    EcritScript(d / "garbage",
                "\x7f"
                "ELFnot really");
    int nPid = 0;
    EXPECT_FALSE(
        CreateProcess(std::wstring(d.chemin.begin(), d.chemin.end()).append(L"/garbage").c_str(),
                      L"", &nPid, TRUE, nullptr, nullptr));
}

TEST_F(Processus, WaitPidTimesOutOnARunningChild) {
    int nPid = 0;
    ASSERT_TRUE(CreateProcess(L"/bin/sleep", L"300", &nPid, FALSE, nullptr, nullptr));
    EXPECT_EQ(WaitPid(nPid, 0, nullptr), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitPid(nPid, 1000, nullptr), 0);
    // One pause of a second, then back: far less than the child's life, whatever the load.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    EXPECT_TRUE(TerminateProcess(nPid, 0));
    int nCode = -1;
    EXPECT_EQ(WaitPid(nPid, 0xFFFFFFFF, &nCode), nPid);
    EXPECT_EQ(nCode, 0);
    EXPECT_FALSE(TerminateProcess(0, 0));
}

// ------------------------------------------------------------------------- process table
TEST_F(Processus, ManyChildrenEndingAtOnceAreAllReaped) {
    // SIGCHLD is held while the children end, so the kernel merges their signals into one.
    sigset_t s, ancien;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &s, &ancien);
    std::vector<int> surveilles, liberes;
    for (int i = 0; i < 40; ++i) {
        int nPid = 0;
        const std::wstring args = L"-c \"exit " + std::to_wstring(i) + L"\"";
        ASSERT_TRUE(CreateProcess(L"/bin/sh", args.c_str(), &nPid, FALSE, nullptr, nullptr));
        (i % 2 ? liberes : surveilles).push_back(nPid);
    }
    for (int nPid : liberes) CProcessManager::FreePid(nPid);
    // wait until every child has ended (zombies), then let the one signal in
    const bool bTousFinis = bAttendQue([] { return nZombies() >= 40; });
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    ASSERT_TRUE(bTousFinis) << nZombies() << " of 40 children ended";
    EXPECT_TRUE(bAttendQue([] { return nZombies() == 0; })) << nZombies() << " left";
    for (size_t i = 0; i < surveilles.size(); ++i) {
        int nCode = -1;
        EXPECT_TRUE(CProcessManager::bGetCode(surveilles[i], &nCode));
        EXPECT_EQ(WaitPid(surveilles[i], 0, &nCode), surveilles[i]);
        EXPECT_EQ(nCode, static_cast<int>(2 * i));
    }
    EXPECT_EQ(CProcessManager::nEntrees(), 0u);
}

std::atomic<int> gnSignalHote{0};
void SignalHote(int, siginfo_t* pInfo, void*) {
    gnSignalHote = pInfo->si_pid;
}

TEST(ProcessTable, ForeignChildrenGoToTheHostsHandler) {
    struct sigaction hote {
    }, avant;
    hote.sa_sigaction = SignalHote;
    hote.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&hote.sa_mask);
    sigaction(SIGCHLD, &hote, &avant);
    CLanceProcessus::sInit();

    const pid_t pidHote = fork();
    if (pidHote == 0) _exit(3);
    int nStatut = 0;
    ASSERT_EQ(waitpid(pidHote, &nStatut, 0), pidHote);  // the host still waits for its own child
    EXPECT_EQ(WEXITSTATUS(nStatut), 3);
    bAttendQue([] { return gnSignalHote != 0; });
    EXPECT_EQ(gnSignalHote, pidHote);

    gnSignalHote = 0;
    int nPid = 0, nCode = -1;
    ASSERT_TRUE(CreateProcess(L"/bin/true", L"", &nPid, FALSE, nullptr, nullptr));
    EXPECT_EQ(WaitPid(nPid, 0xFFFFFFFF, &nCode), nPid);
    usleep(50000);
    EXPECT_EQ(gnSignalHote, 0);  // our own children stay ours

    // The same when the child is collected before its signal comes in: the late signal is ours.
    sigset_t s, ancien;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &s, &ancien);
    ASSERT_TRUE(CreateProcess(L"/bin/true", L"", &nPid, FALSE, nullptr, nullptr));
    siginfo_t info{};  // until it has ended, leaving it to be collected
    EXPECT_EQ(waitid(P_PID, static_cast<id_t>(nPid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, nPid);
    EXPECT_EQ(WaitPid(nPid, 0xFFFFFFFF, &nCode), nPid);
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    usleep(50000);
    EXPECT_EQ(gnSignalHote, 0);

    CLanceProcessus::sTerm();
    struct sigaction apres;
    sigaction(SIGCHLD, &avant, &apres);
    EXPECT_EQ(apres.sa_sigaction, SignalHote);
}

// ------------------------------------------------------------------------- launcher
TEST_F(Processus, CapturedOutputLargerThanThePipe) {
    std::string sortie;
    int nCode = -1;
    ASSERT_TRUE(CLanceProcessus::sbExecute(
        {"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\000' a; echo err >&2; exit 4"}, &sortie,
        &nCode));
    EXPECT_EQ(nCode, 4);
    EXPECT_EQ(sortie.size(), 300004u);
    EXPECT_EQ(sortie.substr(299998), "aaerr\n");
    ASSERT_TRUE(
        CLanceProcessus::sbExecute({"/bin/sh", "-c", "head -c 300000 /dev/zero"}, nullptr, &nCode));
    EXPECT_EQ(nCode, 0);
    EXPECT_FALSE(CLanceProcessus::sbExecute({"cat"}, nullptr, &nCode));  // no PATH search
    EXPECT_EQ(CProcessManager::nEntrees(), 0u);
}

TEST_F(Processus, InputOutputAndTextArguments) {
    CLanceProcessus p;
    ASSERT_TRUE(p.bLanceProcessus({"/bin/cat"}));
    const std::string texte(200000, 'z');  // more than the pipe holds: read while writing
    // The writing side is a process of its own, not a thread: under qemu-i386 a thread that
    // handles a signal (the child's SIGCHLD) while another thread lives loses track of itself
    // (pthread_join answers EDEADLK), which says nothing of this code.
    const pid_t ecrivain = fork();
    ASSERT_GE(ecrivain, 0);
    if (ecrivain == 0) _exit(p.bEcritEntree(texte.data(), texte.size()) ? 0 : 1);
    p.FermeEntree();
    std::string sortie;
    EXPECT_TRUE(p.bLitSortieEtAttendFinExecution(&sortie, nullptr));
    int nStatut = 0;
    ASSERT_EQ(waitpid(ecrivain, &nStatut, 0), ecrivain);
    EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    EXPECT_EQ(sortie, texte);
    EXPECT_TRUE(p.bLibere());

    // text form: spaces separate, a quoted argument keeps its spaces, 49 arguments at most
    Dossier d;
    EcritScript(d / "args", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    CLanceProcessus q;
    std::wstring args = L"\"a  b\" c";
    for (int i = 0; i < 60; ++i) args += L" " + std::to_wstring(i);
    const std::wstring prog = std::wstring(d.chemin.begin(), d.chemin.end()) + L"/args";
    ASSERT_TRUE(q.bLanceProcessus(prog.c_str(), args.c_str()));
    sortie.clear();
    int nCode = -1;
    ASSERT_TRUE(q.bLitSortieEtAttendFinExecution(&sortie, &nCode));
    EXPECT_EQ(nCode, 0);
    EXPECT_EQ(sortie.rfind("[a  b][c][0][1]", 0), 0u) << sortie;
    EXPECT_NE(sortie.find("[46]"), std::string::npos);
    EXPECT_EQ(sortie.find("[47]"), std::string::npos);
}

TEST_F(Processus, WritingToAChildThatStoppedReadingFails) {
    CLanceProcessus p;
    ASSERT_TRUE(p.bLanceProcessus({"/bin/true"}));
    int nCode = -1;
    ASSERT_TRUE(p.bAttendFinExecution(&nCode));
    const std::string texte(100000, 'x');
    EXPECT_FALSE(p.bEcritEntree(texte.data(), texte.size()));  // EPIPE, and we are still here
    EXPECT_TRUE(p.bProcessusTermine());
    EXPECT_TRUE(p.Kill());
    CLanceProcessus pasLance;
    EXPECT_FALSE(pasLance.bEcritEntree("a", 1));
    EXPECT_FALSE(pasLance.bLitSortieA(nullptr));
    EXPECT_TRUE(pasLance.bProcessusTermine());
}

TEST_F(Processus, KillEndsARunningChild) {
    CLanceProcessus p;
    ASSERT_TRUE(p.bLanceProcessus({"/bin/sleep", "30"}));
    EXPECT_FALSE(p.bProcessusTermine());
    EXPECT_TRUE(p.Kill());
    int nCode = -1;
    EXPECT_TRUE(p.bAttendFinExecution(&nCode));
    EXPECT_EQ(nCode, 0);
    EXPECT_TRUE(p.bProcessusTermine());
}

// ------------------------------------------------------------------------- executables
TEST(Executable, InformationNames) {
    EXPECT_EQ(NormaliseNomInfo(L"répertoire"), L"REPERTOIRE");
    EXPECT_EQ(eInfoExe(NormaliseNomInfo(L"répertoire")), EInfoExe::kRepertoire);
    EXPECT_EQ(eInfoExe(L"DIRECTORY"), EInfoExe::kRepertoire);
    EXPECT_EQ(eInfoExe(L"COMPANY"), EInfoExe::kSociete);
    EXPECT_EQ(eInfoExe(L"PRODUCTNAME"), EInfoExe::kAutre);
    EXPECT_EQ(CleVersion(EInfoExe::kSociete), L"CompanyName");
    EXPECT_EQ(RepertoireDe(L"/usr/bin/ls"), L"/usr/bin");
    EXPECT_EQ(RepertoireDe(L"c:prog"), L"c:");
    EXPECT_EQ(RepertoireDe(L"prog"), L"");
}

TEST(Executable, FormatFromTheHeader) {
    Dossier d;
    auto fichier = [&](const std::string& nom, uint16_t n24, uint32_t nSignature, uint16_t nMagic) {
        std::string s(64 + 248, '\0');
        s[0] = 'M';
        s[1] = 'Z';
        s[24] = static_cast<char>(n24);
        s[25] = static_cast<char>(n24 >> 8);
        s[60] = 64;
        for (int i = 0; i < 4; ++i) s[64 + i] = static_cast<char>(nSignature >> (8 * i));
        s[64 + 24] = static_cast<char>(nMagic);
        s[64 + 25] = static_cast<char>(nMagic >> 8);
        std::ofstream(d / nom, std::ios::binary) << s;
        return d / nom;
    };
    EXPECT_EQ(ModeExecutable(fichier("dos", 0, 0, 0).c_str()), "DOS");
    EXPECT_EQ(ModeExecutable(fichier("pe32", 0x40, 0x4550, 0x10B).c_str()), "32");
    EXPECT_EQ(ModeExecutable(fichier("pe64", 0x40, 0x4550, 0x20B).c_str()), "64");
    EXPECT_EQ(ModeExecutable(fichier("ne", 0x40, 0x454E, 0).c_str()), "16");
    EXPECT_EQ(ModeExecutable(fichier("mz", 0x40, 0x5A4D, 0).c_str()), "DOS");
    EXPECT_EQ(ModeExecutable(fichier("autre", 0x40, 0x1234, 0).c_str()), "");
    EXPECT_EQ(ModeExecutable("/bin/sh"), "");  // ELF
    EXPECT_EQ(ModeExecutable((d / "absent").c_str()), "");
    std::ofstream(d / "court", std::ios::binary) << "MZ";
    EXPECT_EQ(ModeExecutable((d / "court").c_str()), "");
}

TEST(Executable, VersionStrings) {
    using namespace std::string_literals;
    const std::string bloc =
        "junk VersionInfoMarkStart short VersionInfoMarkEnd "
        "VersionInfoMarkStart\0\\StringFileInfo\\000004E4\\CompanyName\0Acme Tools\0"
        "\\stringfileinfo\\000004e4\\fileversion\0001.2.3\0VersionInfoMarkEnd"s;
    EXPECT_EQ(ChaineVersionDansBloc(bloc, "CompanyName"), "Acme Tools");
    EXPECT_EQ(ChaineVersionDansBloc(bloc, "COMPANYNAME"), "Acme Tools");
    EXPECT_EQ(ChaineVersionDansBloc(bloc, "FileVersion"), "1.2.3");
    EXPECT_EQ(ChaineVersionDansBloc(bloc, "Company"), "");
    EXPECT_EQ(ChaineVersionDansBloc("VersionInfoMarkStart\0\\StringFileInfo\\000004E4\\K\0v"s, "K"),
              "");  // no end marker
    Dossier d;
    std::ofstream(d / "exe", std::ios::binary) << bloc;
    EXPECT_EQ(ChaineVersion((d / "exe").c_str(), "FileVersion"), "1.2.3");
    EXPECT_EQ(ChaineVersion((d / "absent").c_str(), "FileVersion"), "");
}

// The search reads the source piece by piece: whatever the size of the pieces, and so wherever
// a marker, the query or the value falls across two of them, the answer is the same.
TEST(Executable, VersionStringsAcrossPieces) {
    using namespace std::string_literals;
    const std::string kQ = "\\StringFileInfo\\000004E4\\"s;
    const std::string kD = "VersionInfoMarkStart", kF = "VersionInfoMarkEnd";
    const std::string longue(300, 'v');
    struct Cas {
        std::string contenu, cle, valeur;
    };
    const Cas cas[] = {
        {"xx" + kD + "\0"s + kQ + "CompanyName\0Acme\0"s + kQ + "Product\0Tool\0"s + kF + "yy",
         "PRODUCT", "Tool"},
        {kD + "\0"s + kQ + "A\0a\0"s + kQ + "B\0b\0"s + kF, "A", "a"},
        // a block shorter than 35 bytes is skipped, the next one read
        {kD + "\0"s + kQ.substr(0, 10) + kF + kD + "\0"s + kQ + "K\0second\0"s + kF, "K", "second"},
        // the value runs to the end marker when it has no NUL, and stops at 196 characters
        {kD + "\0"s + kQ + "K\0"s + "sans fin" + kF, "K", "sans fin"},
        {kD + "\0"s + kQ + "K\0"s + longue + "\0"s + kF, "K", longue.substr(0, 196)},
        // the query must end with a NUL inside the block
        {kD + "\0....................................."s + kQ + "K" + kF + "\0"s, "K", ""},
        // only the first block long enough is searched
        {kD + "\0"s + kQ + "X\0x\0"s + kQ + "Y\0y\0"s + kF + kD + "\0"s + kQ + "K\0k\0"s + kF, "K",
         ""},
        // letters above ASCII compare exactly
        {kD + "\0"s + kQ + "\xC9t\xE9\0e\0"s + kQ + "\xE9T\xE9\0E\0"s + kF, "\xE9T\xE9", "E"},
        {kD + kD + "\0"s + kQ + "K\0v\0......"s + kF, "k", "v"},
        {std::string(5000, '\0') + kD + "\0"s + kQ + "K\0v\0"s + std::string(70, 'z') + kF, "K",
         "v"},
        {kD + "\0"s + kQ + "K\0v\0......"s, "K", ""},  // no end marker
        {"", "K", ""},
    };
    for (const Cas& c : cas) {
        for (size_t nMorceau : {size_t{1}, size_t{2}, size_t{7}, size_t{19}, size_t{20}, size_t{21},
                                size_t{64}, kMorceauLecture}) {
            EXPECT_EQ(ChaineVersionDansBloc(c.contenu, c.cle, nMorceau), c.valeur)
                << c.cle << " in pieces of " << nMorceau;
        }
    }
    // A source that comes out shorter than announced (a file truncated meanwhile) ends there.
    const std::string bloc = kD + "\0"s + kQ + "K\0v\0"s + std::string(40, '.') + kF;
    const LecteurSource court = [&](uint64_t nPosition, char* p, size_t n) {
        const size_t nFin = bloc.size() - 4;
        if (nPosition >= nFin) return size_t{0};
        return bloc.copy(p, std::min<size_t>(n, nFin - nPosition), nPosition);
    };
    EXPECT_EQ(ChaineVersionSource(court, uint64_t{1} << 40, "K", 16), "");
    EXPECT_EQ(ChaineVersionSource(court, bloc.size() - 4, "K", 16), "");
}

// Only regular files are read; what is not one gives an empty answer at once, and says so.
TEST(Executable, OnlyRegularFilesAreRead) {
    Dossier d;
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    mkdir((d / "dossier").c_str(), 0755);
    std::ofstream(d / "fichier", std::ios::binary) << "MZ" << std::string(62, '\0');
    const std::pair<std::string, EFichierExe> cas[] = {
        {d / "fichier", EFichierExe::kOk},
        {d / "fifo", EFichierExe::kPasUnFichier},  // never waits for a writer
        {d / "dossier", EFichierExe::kPasUnFichier},
        {"/dev/null", EFichierExe::kPasUnFichier},
        {d / "absent", EFichierExe::kIllisible},
    };
    for (const auto& [chemin, attendu] : cas) {
        EFichierExe e = EFichierExe::kOk;
        EXPECT_EQ(ModeExecutable(chemin.c_str(), &e), attendu == EFichierExe::kOk ? "DOS" : "");
        EXPECT_EQ(e, attendu) << chemin;
        e = EFichierExe::kOk;
        EXPECT_EQ(ChaineVersion(chemin.c_str(), "K", &e), "");
        EXPECT_EQ(e, attendu) << chemin;
    }
}

// A file truncated while it is scanned: the scan ends with the file, the process lives on.  A
// sparse file of 4 GiB (no disk space) is cut to nothing once 64 MiB of it have been read.
TEST(Executable, AFileTruncatedDuringTheScan) {
    using namespace std::string_literals;
    const auto nLus = [] {
        std::ifstream io("/proc/self/io");
        std::string cle;
        uint64_t n = 0;
        while (io >> cle >> n)
            if (cle == "rchar:") return n;
        return uint64_t{0};
    };
    if (nLus() == 0) GTEST_SKIP() << "no /proc/self/io to follow the scan";
    Dossier d;
    const std::string chemin = d / "gros";
    const int fd = open(chemin.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bloc =
        "VersionInfoMarkStart\0\\StringFileInfo\\000004E4\\K\0fin\0"s
        "................VersionInfoMarkEnd";
    const off_t nTaille = off_t{4} << 30;
    ASSERT_EQ(pwrite(fd, bloc.data(), bloc.size(), nTaille - static_cast<off_t>(bloc.size())),
              static_cast<ssize_t>(bloc.size()));
    std::atomic<bool> bFini{false}, bTronque{false};
    const uint64_t nDepart = nLus();
    std::thread coupe([&] {
        while (!bFini && nLus() - nDepart < (uint64_t{64} << 20)) usleep(500);
        if (!bFini) bTronque = ftruncate(fd, 0) == 0;
    });
    const std::string r = ChaineVersion(chemin.c_str(), "K");
    bFini = true;
    coupe.join();
    close(fd);
    EXPECT_TRUE(bTronque) << "the whole file was read before it could be cut";
    EXPECT_EQ(r, "");
}

}  // namespace
