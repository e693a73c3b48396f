// fMemOuvre, fMemExiste and fMemAttend through the yv program, beside this process holding the
// same zone through the library's core.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/yv_process.h"
#include "frame/composante.h"
#include "system/shared_memory.h"

namespace {

using yv::shm::CFileSharedMemory;
using yv::shm::CYVSharedMemory;
using yvtest::LanceYv;

struct Fichiers {
    std::string dossier;
    Fichiers() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char modele[] = "/tmp/yv-shmfn-XXXXXX";
        dossier = mkdtemp(modele);
        // Each temporary ofstream creates an empty file and closes it at the end of its statement;
        // both zones get the "_ADM" companion file they need.
        for (const char* f : {"/z", "/z_ADM", "/n", "/n_ADM"}) std::ofstream(dossier + f);
    }
    ~Fichiers() {
        for (const char* f : {"/z", "/z_ADM", "/n", "/n_ADM"}) std::remove((dossier + f).c_str());
        rmdir(dossier.c_str());
    }
    // Zone names are the file path behind a "Q", e.g. "/z" in "/tmp/yv-shmfn-ab12cd" gives
    // "Q/tmp/yv-shmfn-ab12cd/z".
    std::string Nom(const char* f) const { return "Q" + dossier + f; }
    // Each char becomes one wchar_t, which suits the ASCII paths that mkdtemp builds.
    static std::wstring Large(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};

// Text after the last '\n' is dropped: "a\nb\nc" gives p=0,q=1 → "a", then p=2,q=3 → "b", then no
// more '\n', so {"a","b"}.
std::vector<std::string> Lignes(const std::string& s) {
    std::vector<std::string> r;
    for (size_t p = 0, q; (q = s.find('\n', p)) != std::string::npos; p = q + 1)
        r.push_back(s.substr(p, q - p));
    return r;
}

TEST(fMem, OpenExistAndWaitThroughTheHost) {
    Fichiers f;
    const std::string z = f.Nom("/z"), n = f.Nom("/n");
    {
        CFileSharedMemory m;
        // m stays open for the whole block, so z outlives yv and yv finds the 32-byte zone already
        // there.
        ASSERT_TRUE(m.bOpenCreateMemory(Fichiers::Large(z), true, 32, 0));
        const std::string lot = "[\"fMemExiste\", \"" + z +
                                "\"]\n"
                                "[\"fMemExiste\", \"" +
                                z +
                                "x\"]\n"
                                "[\"fMemOuvre\", \"" +
                                z +
                                "\", 0, 0, 2]\n"
                                "[\"fMemAttend\", 2]\n"
                                "[\"fMemAttend\", 2, 100]\n"
                                "[\"fMemAttend\", 99]\n"
                                "[\"fMemOuvre\", \"" +
                                z +
                                "-absent\", 10, 0, 2]\n"
                                "[\"fMemOuvre\", \"" +
                                n +
                                "\", -1, 0, 2]\n"
                                "[\"fMemOuvre\", \"" +
                                n + "\", 16, 0, 2]\n";
        // The nine requests go to yv's standard input; it answers each with one JSON line.
        const auto s = LanceYv({"--json", "--batch", "-"}, lot);
        const auto l = Lignes(s.out);
        ASSERT_EQ(l.size(), 9u) << s.out << s.err;
        EXPECT_EQ(l[0], "{\"result\":true,\"type\":1,\"error\":null}");
        EXPECT_EQ(l[1], "{\"result\":false,\"type\":1,\"error\":null}");
        // fMemOuvre answers 2 here and 3 for the later zone; those are the values the fMemAttend
        // requests pass back.
        EXPECT_EQ(l[2], "{\"result\":2,\"type\":8,\"error\":null}");
        EXPECT_EQ(l[3], "{\"result\":true,\"type\":1,\"error\":null}");
        EXPECT_EQ(l[4], "{\"result\":true,\"type\":1,\"error\":null}");
        // 99 was never returned by fMemOuvre, so waiting on it must fail with code 80022.
        EXPECT_NE(l[5].find("\"code\":80022"), std::string::npos) << l[5];
        // The "-absent" name has no file, so opening it fails with 81508 and carries errno 2.
        EXPECT_NE(l[6].find("\"code\":81508"), std::string::npos) << l[6];
        EXPECT_NE(l[6].find("(2)"), std::string::npos) << l[6];  // ENOENT attached
        // A size of -1 fails the same way, and the valid open on the next request still works on
        // n.
        EXPECT_NE(l[7].find("\"code\":81508"), std::string::npos) << l[7];
        EXPECT_EQ(l[8], "{\"result\":3,\"type\":8,\"error\":null}");
        // yv ended without closing: its zones were closed for it, the one it alone used removed
        EXPECT_TRUE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
        EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(n)));
        char t[1];
        size_t nLus = 0;
        EXPECT_TRUE(m.bRead(t, 1, &nLus));
    }
    // Closing m drops the last user, so z is removed.
    EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
}

// The system error attached to 81508 (and to 80400) is the C library's text alone, as for every
// other error; the message keeps the number after it.
TEST(fMem, TheAttachedSystemTextIsBare) {
    CComposanteStandard compo;
    const struct {
        const char* nom;
        std::function<bool()> appel;
        uint32_t nCode;
    } cas[] = {
        {"fMemOuvre", [&] { return compo.fMemOuvre(L"Q/nonexistent/yv-zone", 16, 0, 2) == -1; },
         81508},
        {"ExeLance", [&] { return compo.ExeLance(L"/nonexistent/yv-prog", 1, 2, L"") == 0; },
         80400},
    };
    // RAZError clears the previous case's error so each check sees only its own call.
    for (const auto& c : cas) {
        compo.RAZError();
        EXPECT_TRUE(c.appel()) << c.nom;
        const CXError* e = compo.pclGetError();
        EXPECT_EQ(e->nGetUserErrorCode(), c.nCode) << c.nom;
        EXPECT_EQ(e->dwGetSystemErrorCode(), uint32_t(ENOENT)) << c.nom;
        EXPECT_STREQ(e->pszGetSystemErrorMessage(), L"No such file or directory") << c.nom;
        // ENOENT is 2 on Linux: the number stays in the user message while the system text stays
        // bare.
        EXPECT_NE(std::wstring(e->pszGetUserMessage()).find(L" (2)"), std::wstring::npos);
    }
}

// A zone lock made first with the value 0 and never released: fMemOuvre gives up with 81508
// and the system's EAGAIN instead of waiting for ever; nothing of the zone is created.
TEST(fMem, ALockNeverReleasedGivesAnError) {
    Fichiers f;
    const std::string z = f.Nom("/z");
    key_t k, ka;
    // bClesZone derives k (data segment and lock) and ka (administration block) from the zone's
    // files.
    ASSERT_TRUE(yv::shm::bClesZone(Fichiers::Large(z), &k, &ka));
    // IPC_EXCL makes sure this test, not something left over, made the lock; a new System V
    // semaphore starts at 0, i.e. taken.
    const int nVerrou = semget(k, 1, 0600 | IPC_CREAT | IPC_EXCL);
    ASSERT_GE(nVerrou, 0);
    // Retire removes the lock when the scope ends, even when a failed ASSERT returns early.
    struct Retire {
        int nId;
        ~Retire() { semctl(nId, 0, IPC_RMID); }
    } retire{nVerrou};
    const auto t0 = std::chrono::steady_clock::now();
    const auto s =
        LanceYv({"--json", "--batch", "-"}, "[\"fMemOuvre\", \"" + z + "\", 16, 0, 2]\n");
    // Finishing within 15 s shows yv gave up rather than waiting for the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // rfind(…, 0) == 0 is a prefix test: the answer must begin with a result of -1.
    EXPECT_EQ(s.out.rfind("{\"result\":-1,", 0), 0u) << s.out << s.err;
    EXPECT_NE(s.out.find("\"code\":81508"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("(" + std::to_string(EAGAIN) + ")"), std::string::npos) << s.out;
    // Only our lock exists afterwards; yv created no segment.
    EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
}

// yv --json --batch - kept running: lines written to its input, its answers read line by line.
class YvEnDirect {
  public:
    // Pipe e feeds yv's standard input and pipe s carries its standard output; if a pipe fails,
    // both descriptors and m_pid stay -1.
    YvEnDirect() {
        int e[2], s[2];
        if (pipe(e) != 0 || pipe(s) != 0) return;
        std::vector<std::string> args{YV_YV_PATH, "--json", "--batch", "-"};
        // YV_EMULATOR is split on whitespace and put before the program, e.g. "runner -x" gives
        // argv runner, -x, YV_YV_PATH, ….
        if (const char* p = std::getenv("YV_EMULATOR"); p && *p) {
            std::istringstream mots(p);
            std::vector<std::string> em{std::istream_iterator<std::string>(mots), {}};
            args.insert(args.begin(), em.begin(), em.end());
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Closing the unused ends in the child means yv sees end of file once this process closes
        // e[1].
        posix_spawn_file_actions_adddup2(&fa, e[0], 0);
        posix_spawn_file_actions_adddup2(&fa, s[1], 1);
        posix_spawn_file_actions_addclose(&fa, e[1]);
        posix_spawn_file_actions_addclose(&fa, s[0]);
        if (posix_spawnp(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent must drop s[1] too, or Ligne would never see end of file after yv exits.
        close(e[0]);
        close(s[1]);
        m_entree = e[1];
        m_sortie = s[0];
    }
    ~YvEnDirect() { Fin(); }
    void Envoie(const std::string& ligne) {
        const std::string l = ligne + "\n";
        EXPECT_EQ(write(m_entree, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    // The timeout applies to each byte, not to the whole line; a timeout, end of file or error
    // returns whatever was read so far.
    std::string Ligne(int nMs = 30000) {
        std::string r;
        char c;
        for (;;) {
            struct pollfd p {
                m_sortie, POLLIN, 0
            };
            if (poll(&p, 1, nMs) != 1 || read(m_sortie, &c, 1) != 1 || c == '\n') return r;
            r += c;
        }
    }
    // Input is closed first so yv reads end of file and exits; waiting before that would hang. The
    // fields are reset, so the destructor's second call does nothing.
    int Fin() {
        if (m_entree >= 0) close(m_entree);
        m_entree = -1;
        int nStatut = -1;
        if (m_pid > 0) waitpid(m_pid, &nStatut, 0);
        m_pid = -1;
        if (m_sortie >= 0) close(m_sortie);
        m_sortie = -1;
        return nStatut;
    }

  private:
    pid_t m_pid = -1;
    int m_entree = -1, m_sortie = -1;
};

TEST(fMem, ANotifiedYvRecordsEachWrite) {
    Fichiers f;
    const std::string z = f.Nom("/z");
    YvEnDirect lecteur;
    // yv opens the zone and names "record" as the procedure to run on each notification.
    lecteur.Envoie("[\"fMemOuvre\", \"" + z + "\", 64, 0, 2, \"record\"]");
    ASSERT_EQ(lecteur.Ligne(), "{\"result\":2,\"type\":8,\"error\":null}");
    {
        CFileSharedMemory m;
        // A size of 0 opens the existing 64-byte zone; Inscrits lists the registered pids, here
        // yv's alone.
        ASSERT_TRUE(m.bOpenCreateMemory(Fichiers::Large(z), true, 0, 0));
        EXPECT_EQ(m.Inscrits().size(), 1u);
        for (const char* texte : {"un", "deux"}) {
            ASSERT_TRUE(m.bWrite(texte, std::strlen(texte), nullptr));
            EXPECT_TRUE(m.bAttendFinNotif(20000));  // once the reader's procedure has run
            // yv is asked for the calls it has recorded; each write must show exactly one call of
            // "record" with the zone and 1.
            lecteur.Envoie("{\"calls\": 100}");
            EXPECT_EQ(lecteur.Ligne(), "{\"calls\":[{\"procedure\":\"record\",\"args\":[\"" + z +
                                           "\",1],\"answer\":true}]}");
        }
        // Naming an unknown procedure must fail with 81510.
        lecteur.Envoie("[\"fMemOuvre\", \"" + z +
                       "\", 64, 0, 2, \"inconnue\"]");  // no such procedure
        EXPECT_NE(lecteur.Ligne().find("\"code\":81510"), std::string::npos);
        // yv ends without fFerme: the end of the file module closes the zone for it, and
        // nothing is left for a leak checker to report
        const int nStatut = lecteur.Fin();
        // yv must exit with status 0, and ending unregisters it, so Inscrits is empty.
        EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
        EXPECT_TRUE(m.Inscrits().empty());
    }
    // Once m closes, no process holds z and it is removed.
    EXPECT_FALSE(CYVSharedMemory::s_bExiste(Fichiers::Large(z)));
}

}  // namespace
