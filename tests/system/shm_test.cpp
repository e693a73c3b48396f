// Shared memory zones, named semaphores and notifications between real processes.  Children
// are forked before this process starts a notification thread of its own; every test checks
// that no segment or semaphore of its zone is left behind.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "system/shared_memory.h"

namespace {

using namespace yv::shm;
using Horloge = std::chrono::steady_clock;

// A zone name on two scratch files (the zone's path and its "_ADM" companion), and a check that
// nothing of it is left in the system when the test ends.
struct Zone {
    std::string dossier;
    std::wstring nom;
    Zone() {
        char modele[] = "/tmp/yv-shm-XXXXXX";
        dossier = mkdtemp(modele);
        std::ofstream(dossier + "/z");
        std::ofstream(dossier + "/z_ADM");
        nom = L"Q" + std::wstring(dossier.begin(), dossier.end()) + L"/z";
    }
    // Whatever a failed test left of the zone goes too (the checks of bPropre come before).
    ~Zone() {
        key_t k, ka;
        if (bClesZone(nom, &k, &ka)) {
            for (key_t c : {k, ka})
                if (const int id = shmget(c, 0, 0); id >= 0) shmctl(id, IPC_RMID, nullptr);
            if (const int id = semget(k, 0, 0); id >= 0) semctl(id, 0, IPC_RMID);
        }
        for (const std::wstring& s : semaphores)
            if (const int id = semget(CYVSemProccess::sCle(s), 0, 0); id >= 0)
                semctl(id, 0, IPC_RMID);
        std::remove((dossier + "/z").c_str());
        std::remove((dossier + "/z_ADM").c_str());
        rmdir(dossier.c_str());
    }
    std::vector<std::wstring> semaphores;  // named semaphores to remove as well
    std::wstring Sem(const wchar_t* pszSuffixe, int pid) const {
        return nom + pszSuffixe + std::to_wstring(pid);
    }
    // Nothing of the zone exists any more (segments, lock, notification semaphores of pids).
    bool bPropre(const std::vector<int>& pids = {}) const {
        key_t k, ka;
        if (!bClesZone(nom, &k, &ka)) return false;
        bool b = shmget(k, 0, 0) < 0 && shmget(ka, 0, 0) < 0 && semget(k, 1, 0) < 0;
        for (int pid : pids)
            b = b && semget(CYVSemProccess::sCle(Sem(L"_SEMN", pid)), 2, 0) < 0 &&
                semget(CYVSemProccess::sCle(Sem(L"_SEMF", pid)), 2, 0) < 0;
        return b;
    }
};

struct Tube {
    int fd[2];
    Tube() { EXPECT_EQ(pipe(fd), 0); }
    ~Tube() {
        close(fd[0]);
        close(fd[1]);
    }
    void Ecrit(const std::string& s) {
        EXPECT_EQ(write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Reads one line ('\n' excluded); what came of it on end of file or when nothing more came
    // within nMs.  With nMs = 0, only what is already in the pipe: each line is written at once,
    // so a line written before some event is whole there after it.
    std::string Ligne(int nMs = 30000) {
        std::string r;
        char c;
        const auto fin = Horloge::now() + std::chrono::milliseconds(nMs);
        for (;;) {
            const auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now());
            struct pollfd p {
                fd[0], POLLIN, 0
            };
            const int n = poll(&p, 1, static_cast<int>(std::max<int64_t>(reste.count(), 0)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || read(fd[0], &c, 1) != 1 || c == '\n') return r;
            r += c;
        }
    }
};

// Runs `corps` in a child process; its exit status is 0 when it returned true.
pid_t Enfant(const std::function<bool()>& corps) {
    const pid_t pid = fork();
    if (pid == 0) _exit(corps() ? 0 : 1);
    return pid;
}

int Attend(pid_t pid) {
    int s = 0;
    if (waitpid(pid, &s, 0) != pid) return -1;
    return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
}

// A child that opens the zone, asks to be notified, tells "pret", reports every notification as
// "notif <place> <first bytes of the zone>" and ends when told (one line on `ordres`).
pid_t Lecteur(const Zone& z, Tube& rapports, Tube& ordres, int nPauseMs = 0) {
    return Enfant([&] {
        CFileSharedMemory m;
        if (!m.bOpenCreateMemory(z.nom, true, 4096, 0)) return false;
        auto proc = [&](const std::wstring& nom, int nPlace) {
            char tampon[5] = {};
            size_t n = 0;
            m.bLitA(0, tampon, 4, &n);
            if (nom != z.nom) nPlace = -1;
            rapports.Ecrit("notif " + std::to_string(nPlace) + " " + tampon + "\n");
            if (nPauseMs) usleep(nPauseMs * 1000);
        };
        if (!m.bSetCallbackNotif(proc)) return false;
        rapports.Ecrit("pret\n");
        ordres.Ligne(120000);
        m.Close();
        CYVSharedMemory::s_TermYVSharedMemory();
        return true;
    });
}

TEST(Zone, TwoProcessesShareBytesAndNotifications) {
    Zone z;
    Tube rapports, ordres;
    const pid_t r = Lecteur(z, rapports, ordres);
    ASSERT_EQ(rapports.Ligne(), "pret");
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 100, 0)) << strerror(m.nErrno());
        EXPECT_FALSE(m.bCree());
        EXPECT_EQ(m.oGetSize(), 4096);  // the size of the existing segment
        EXPECT_EQ(m.Inscrits(), std::vector<int32_t>{r});
        size_t n = 0;
        ASSERT_TRUE(m.bWrite("abcd", 4, &n));
        EXPECT_EQ(n, 4u);
        EXPECT_TRUE(m.bAttendFinNotif(0));  // returns once the reader has handled it
        EXPECT_EQ(rapports.Ligne(0), "notif 1 abcd");
        ASSERT_TRUE(m.bSeek(0, CFileSharedMemory::kDebut));
        ASSERT_TRUE(m.bWrite("wxyz", 4, &n));
        EXPECT_TRUE(m.bAttendFinNotif(30000));
        EXPECT_EQ(rapports.Ligne(0), "notif 1 wxyz");
        ordres.Ecrit("fin\n");
        EXPECT_EQ(Attend(r), 0);
        EXPECT_TRUE(m.Inscrits().empty());
        char t[4];
        ASSERT_TRUE(m.bSeek(0, CFileSharedMemory::kDebut));
        ASSERT_TRUE(m.bRead(t, 4, &n));
        EXPECT_EQ(std::string(t, 4), "wxyz");
        EXPECT_FALSE(z.bPropre());
    }
    EXPECT_TRUE(z.bPropre({r}));
}

TEST(Zone, AKilledReaderDoesNotBlockTheWriter) {
    Zone z;
    Tube rapports, ordres;
    const pid_t r = Lecteur(z, rapports, ordres, 30000);  // handles a notification for 30 s
    ASSERT_EQ(rapports.Ligne(), "pret");
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 0, 0));
        ASSERT_TRUE(m.bWrite("kill", 4, nullptr));
        EXPECT_EQ(rapports.Ligne(), "notif 1 kill");
        EXPECT_FALSE(m.bAttendFinNotif(300));  // still busy
        kill(r, SIGKILL);
        EXPECT_EQ(Attend(r), 128 + SIGKILL);
        const auto t0 = Horloge::now();
        EXPECT_TRUE(m.bAttendFinNotif(0));
        ASSERT_TRUE(m.bWrite("next", 4, nullptr));  // no longer held back either
        EXPECT_LT(Horloge::now() - t0, std::chrono::seconds(3));
        EXPECT_TRUE(m.Inscrits().empty());
    }
    EXPECT_TRUE(z.bPropre({r}));
}

TEST(Zone, TwentyRegisteredProcessesAtMost) {
    Zone z;
    Tube rapports, ordres;
    std::vector<pid_t> lecteurs;
    for (int i = 0; i < kMaxInscrits; ++i) lecteurs.push_back(Lecteur(z, rapports, ordres));
    for (int i = 0; i < kMaxInscrits; ++i) ASSERT_EQ(rapports.Ligne(), "pret");
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 0, 0));
        EXPECT_EQ(m.Inscrits().size(), 20u);
        EXPECT_FALSE(m.bSetCallbackNotif([](const std::wstring&, int) {}));
        EXPECT_EQ(m.nErrno(), EUSERS);
        ASSERT_TRUE(m.bWrite("all!", 4, nullptr));
        EXPECT_TRUE(m.bAttendFinNotif(60000));
        for (int i = 0; i < kMaxInscrits; ++i) EXPECT_EQ(rapports.Ligne(0), "notif 1 all!");
        for (int i = 0; i < kMaxInscrits; ++i) ordres.Ecrit("fin\n");
        for (pid_t p : lecteurs) EXPECT_EQ(Attend(p), 0);
    }
    EXPECT_TRUE(z.bPropre(lecteurs));
}

TEST(Zone, StreamBoundsAndAccess) {
    Zone z;
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 10, 0));
        EXPECT_TRUE(m.bCree());
        EXPECT_TRUE(CYVSharedMemory::s_bExiste(z.nom));
        size_t n = 0;
        ASSERT_TRUE(m.bSeek(6, CFileSharedMemory::kDebut));
        ASSERT_TRUE(m.bWrite("123456", 6, &n));  // cut at the end of the zone
        EXPECT_EQ(n, 4u);
        EXPECT_EQ(m.oGetOffset(), 10);
        char t[16] = {};
        ASSERT_TRUE(m.bRead(t, 5, &n));
        EXPECT_EQ(n, 0u);
        struct Cas {
            int64_t nDeplacement;
            int nOrigine;
            bool bOk;
            int64_t nPosition;
        };
        const Cas cas[] = {
            {0, CFileSharedMemory::kDebut, true, 0},
            {9, CFileSharedMemory::kDebut, true, 9},
            {10, CFileSharedMemory::kDebut, false, 9},
            {-1, CFileSharedMemory::kDebut, false, 9},
            {-2, CFileSharedMemory::kCourant, true, 7},
            {3, CFileSharedMemory::kCourant, false, 7},
            {0, CFileSharedMemory::kFin, true, 10},
            {-10, CFileSharedMemory::kFin, true, 0},
            {1, CFileSharedMemory::kFin, false, 0},
            {INT64_MAX, CFileSharedMemory::kFin, false, 0},
        };
        for (const Cas& c : cas) {
            EXPECT_EQ(m.bSeek(c.nDeplacement, c.nOrigine), c.bOk) << c.nDeplacement;
            EXPECT_EQ(m.oGetOffset(), c.nPosition);
        }
        ASSERT_TRUE(m.bRead(t, 16, &n));
        EXPECT_EQ(std::string(t, n), std::string(6, '\0') + "1234");

        CFileSharedMemory lecture;  // read-only view of the same zone
        ASSERT_TRUE(lecture.bOpenCreateMemory(z.nom, false, 0, 0));
        EXPECT_FALSE(lecture.bWrite("x", 1, &n));
        ASSERT_TRUE(lecture.bSeek(6, CFileSharedMemory::kDebut));
        ASSERT_TRUE(lecture.bRead(t, 4, &n));
        EXPECT_EQ(std::string(t, n), "1234");
    }
    EXPECT_TRUE(z.bPropre());
    EXPECT_FALSE(CYVSharedMemory::s_bExiste(z.nom));
}

TEST(Zone, NamesThatCannotBeKeyed) {
    Zone z;
    CFileSharedMemory m;
    const std::wstring sansAdm = z.nom + L"2";  // no "_ADM" file
    std::ofstream(z.dossier + "/z2");
    for (const std::wstring& nom :
         {std::wstring(L""), std::wstring(L"Q"), z.nom + L"-absent", sansAdm}) {
        EXPECT_FALSE(m.bOpenCreateMemory(nom, true, 10, 0));
        EXPECT_NE(m.nErrno(), 0);
        EXPECT_FALSE(CYVSharedMemory::s_bExiste(nom));
    }
    std::remove((z.dossier + "/z2").c_str());
    EXPECT_FALSE(m.bOpenMemory(z.nom, true));  // open only: nothing is created
    EXPECT_TRUE(z.bPropre());
}

TEST(Zone, ALayoutVersionAboveOneIsNotUsed) {
    Zone z;
    key_t k, ka;
    ASSERT_TRUE(bClesZone(z.nom, &k, &ka));
    const int nAdmin = shmget(ka, 84, 0666 | IPC_CREAT | IPC_EXCL);
    ASSERT_GE(nAdmin, 0);
    auto* p = static_cast<unsigned char*>(shmat(nAdmin, nullptr, 0));
    p[0] = 2;
    shmdt(p);
    {
        CFileSharedMemory m;
        ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 16, 0));
        EXPECT_FALSE(m.bSetCallbackNotif([](const std::wstring&, int) {}));
        EXPECT_TRUE(m.bWrite("ok", 2, nullptr));  // the bytes are still shared
        EXPECT_TRUE(m.bAttendFinNotif(0));
    }
    EXPECT_TRUE(z.bPropre());
}

// The zone lock held by a process that never gives it back: reading gives up with EAGAIN, and
// closing goes on without it, leaving the zone to the others.
TEST(Zone, ALockHeldTooLongIsGivenUp) {
    Zone z;
    key_t k, ka;
    ASSERT_TRUE(bClesZone(z.nom, &k, &ka));
    CFileSharedMemory m;
    ASSERT_TRUE(m.bOpenCreateMemory(z.nom, true, 16, 0));
    struct sembuf prendre {
        0, -1, 0
    };
    ASSERT_EQ(semop(semget(k, 1, 0), &prendre, 1), 0);
    char t[4];
    size_t n = 0;
    EXPECT_FALSE(m.bRead(t, 4, &n));
    EXPECT_EQ(m.nErrno(), EAGAIN);
    m.Close();
    EXPECT_GE(shmget(k, 0, 0), 0);  // still there for whoever holds the lock
}

// ------------------------------------------------------------------------ rights
union Semun {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

int nDroitsSegment(key_t k) {
    struct shmid_ds ds;
    return shmctl(shmget(k, 0, 0), IPC_STAT, &ds) == 0 ? ds.shm_perm.mode & 0777 : -1;
}

int nDroitsSemaphore(int nId) {
    struct semid_ds ds;
    Semun u;
    u.buf = &ds;
    return semctl(nId, 0, IPC_STAT, u) == 0 ? ds.sem_perm.mode & 0777 : -1;
}

// The process's umask for the scope of one object, restored even when a check fails.
struct Masque {
    mode_t nAvant;
    explicit Masque(mode_t n) : nAvant(umask(n)) {}
    ~Masque() { umask(nAvant); }
};

// A zone's objects are created with 0666 (0444 for a data segment made read-only) less the
// umask, as files are: with 022 no other user may write (what ipcs shows as the perms).
TEST(Rights, NewObjectsFollowTheUmask) {
    struct Cas {
        mode_t nMasque;
        bool bEcriture;
        int nDonnees, nAutres;  // data segment; administration block, lock and semaphores
    };
    const Cas cas[] = {
        {022, true, 0644, 0644}, {0, true, 0666, 0666},    {077, true, 0600, 0600},
        {002, true, 0664, 0664}, {022, false, 0444, 0644},
    };
    for (const Cas& c : cas) {
        Zone z;
        const std::wstring sem = L"yv-test-rights-" + std::to_wstring(getpid());
        key_t k, ka;
        ASSERT_TRUE(bClesZone(z.nom, &k, &ka));
        {
            Masque masque(c.nMasque);
            CFileSharedMemory m;
            ASSERT_TRUE(m.bOpenCreateMemory(z.nom, c.bEcriture, 16, 0));
            CYVSemProccess s;
            ASSERT_TRUE(s.bCreate(sem, 0, 0, 1));
            EXPECT_EQ(nDroitsSegment(k), c.nDonnees) << std::oct << c.nMasque;
            EXPECT_EQ(nDroitsSegment(ka), c.nAutres) << std::oct << c.nMasque;
            EXPECT_EQ(nDroitsSemaphore(semget(k, 0, 0)), c.nAutres) << std::oct << c.nMasque;
            EXPECT_EQ(nDroitsSemaphore(semget(CYVSemProccess::sCle(sem), 0, 0)), c.nAutres);
        }
        EXPECT_TRUE(z.bPropre());
    }
}

// Runs `corps` in a child process as the user nobody; its exit status is 0 when it returned true.
pid_t EnfantNobody(const std::function<bool()>& corps) {
    return Enfant([&] {
        return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 && corps();
    });
}

// Objects of the zone made first by another user (neither this one nor the owner of the zone's
// file) are not used: the opening fails with EPERM, at once, and leaves nothing of its own.
TEST(Rights, ObjectsMadeFirstByAnotherUserAreRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    enum EObjet { kDonnees, kAdmin, kVerrou };
    for (EObjet o : {kDonnees, kAdmin, kVerrou}) {
        Zone z;
        key_t k, ka;
        ASSERT_TRUE(bClesZone(z.nom, &k, &ka));
        // Readable and writable by all, and the lock left at 0 (taken).
        ASSERT_EQ(Attend(EnfantNobody([&] {
                      switch (o) {
                          case kDonnees:
                              return shmget(k, 4096, 0666 | IPC_CREAT | IPC_EXCL) >= 0;
                          case kAdmin:
                              return shmget(ka, 84, 0666 | IPC_CREAT | IPC_EXCL) >= 0;
                          case kVerrou:
                              return semget(k, 1, 0666 | IPC_CREAT | IPC_EXCL) >= 0;
                      }
                      return false;
                  })),
                  0);
        {
            CFileSharedMemory m;
            EXPECT_FALSE(m.bOpenCreateMemory(z.nom, true, 16, 0)) << o;
            EXPECT_EQ(m.nErrno(), EPERM) << o;
        }
        // Only the other user's object is left.
        if (o == kVerrou)
            semctl(semget(k, 0, 0), 0, IPC_RMID);
        else
            shmctl(shmget(o == kDonnees ? k : ka, 0, 0), IPC_RMID, nullptr);
        EXPECT_TRUE(z.bPropre()) << o;
    }
}

// The same for the notification semaphores of a process that asks to be notified.
TEST(Rights, NotificationSemaphoresMadeByAnotherUserAreRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    for (const wchar_t* pszSuffixe : {L"_SEMN", L"_SEMF"}) {
        Zone z;
        Tube ordres;
        const pid_t r = Enfant([&] {
            if (ordres.Ligne() != "go") return false;
            CFileSharedMemory m;
            if (!m.bOpenCreateMemory(z.nom, true, 16, 0)) return false;
            return !m.bSetCallbackNotif([](const std::wstring&, int) {}) && m.nErrno() == EPERM;
        });
        z.semaphores = {z.Sem(L"_SEMN", r), z.Sem(L"_SEMF", r)};
        const key_t cle = CYVSemProccess::sCle(z.Sem(pszSuffixe, r));
        EXPECT_EQ(Attend(EnfantNobody([&] { return semget(cle, 2, 0666 | IPC_CREAT) >= 0; })), 0);
        ordres.Ecrit("go\n");
        EXPECT_EQ(Attend(r), 0);
        semctl(semget(cle, 0, 0), 0, IPC_RMID);
        EXPECT_TRUE(z.bPropre({r}));
    }
}

// A zone made by the owner of its file is used by another user (here root), rights permitting.
TEST(Rights, TheZoneOfTheFilesOwnerIsUsed) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    Zone z;
    ASSERT_EQ(chmod(z.dossier.c_str(), 0755), 0);
    for (const char* f : {"/z", "/z_ADM"})
        ASSERT_EQ(chown((z.dossier + f).c_str(), 65534, 65534), 0);
    Tube rapports, ordres;
    const pid_t p = EnfantNobody([&] {
        CFileSharedMemory m;
        if (!m.bOpenCreateMemory(z.nom, true, 16, 0) || !m.bWrite("nobody", 6, nullptr))
            return false;
        rapports.Ecrit("pret\n");
        ordres.Ligne();
        return true;
    });
    ASSERT_EQ(rapports.Ligne(), "pret");
    {
        CFileSharedMemory m;
        EXPECT_TRUE(m.bOpenCreateMemory(z.nom, true, 16, 0)) << strerror(m.nErrno());
        char t[6] = {};
        size_t n = 0;
        EXPECT_TRUE(m.bRead(t, 6, &n));
        EXPECT_EQ(std::string(t, n), "nobody");
    }
    ordres.Ecrit("fin\n");
    EXPECT_EQ(Attend(p), 0);
    EXPECT_TRUE(z.bPropre());
}

// ------------------------------------------------------------------------ semaphores
TEST(Semaphore, CountsWaitsAndCleanup) {
    const std::wstring nom = L"yv-test-sem-" + std::to_wstring(getpid());
    {
        CYVSemProccess a, b;
        ASSERT_TRUE(a.bCreate(nom, 0, 1, 2));
        ASSERT_TRUE(b.bOpen(nom, 2));
        EXPECT_TRUE(b.bPost(1));
        EXPECT_FALSE(b.bPost(1));  // above the maximum
        EXPECT_TRUE(a.bTake(0));
        EXPECT_TRUE(a.bTake());
        EXPECT_FALSE(a.bTake(0));
        const auto t0 = Horloge::now();
        EXPECT_FALSE(b.bTake(300));
        EXPECT_GE(Horloge::now() - t0, std::chrono::milliseconds(290));
        CYVSemProccess* tab[] = {&a, &b};
        EXPECT_EQ(CYVSemProccess::s_nWaitMultipleAny(0, tab, 1000), CYVSemProccess::kAucun);
        EXPECT_EQ(CYVSemProccess::s_nWaitMultipleAny(2, tab, 100), CYVSemProccess::kAucun);
        b.bPost(1);
        EXPECT_EQ(CYVSemProccess::s_nWaitMultipleAny(2, tab, 100), 0);
        a.Close();
        EXPECT_GE(semget(CYVSemProccess::sCle(nom), 2, 0), 0);  // b still uses it
    }
    EXPECT_LT(semget(CYVSemProccess::sCle(nom), 2, 0), 0);
    CYVSemProccess c;
    EXPECT_FALSE(c.bOpen(nom, 1));
}

TEST(Semaphore, WaitAllGivesBackWhatItTook) {
    const std::wstring n1 = L"yv-test-all1-" + std::to_wstring(getpid());
    const std::wstring n2 = L"yv-test-all2-" + std::to_wstring(getpid());
    CYVSemProccess a, b;
    ASSERT_TRUE(a.bCreate(n1, 0, 1, 1));
    ASSERT_TRUE(b.bCreate(n2, 0, 0, 1));
    CYVSemProccess* tab[] = {&a, &b};
    EXPECT_FALSE(CYVSemProccess::s_bWaitMultipleAll(2, tab, 100));
    EXPECT_EQ(a.nValeur(), 1);
    b.bPost(1);
    EXPECT_TRUE(CYVSemProccess::s_bWaitMultipleAll(2, tab, 100));
    EXPECT_EQ(a.nValeur() + b.nValeur(), 0);
}

TEST(Semaphore, KeysOfNotificationNamesDiffer) {
    // the names of one zone differ only late in the text, and pids may be anagrams
    const std::wstring z = L"Q/tmp/zone";
    const key_t cles[] = {
        CYVSemProccess::sCle(z + L"_SEMN123"), CYVSemProccess::sCle(z + L"_SEMF123"),
        CYVSemProccess::sCle(z + L"_SEMN132"), CYVSemProccess::sCle(z + L"_SEMN321")};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(cles[i], cles[j]);
    EXPECT_NE(CYVSemProccess::sCle(L""), 0);
    // fixed values: every process (i386 or x86_64) must derive the same keys
    EXPECT_EQ(static_cast<uint32_t>(CYVSemProccess::sCle(L"a")), 0xF5E1D3E4u);
}

}  // namespace
