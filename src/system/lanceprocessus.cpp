// The process table and the launcher with captured output; see lanceprocessus.h.
#include "system/lanceprocessus.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/portability.h"

// Passed to execve so that a launch without PATH search gives the child the current environment.
extern char** environ;

// Null until sInit and again after sTerm; every static operation and the SIGCHLD handler check it
// before touching the table.
CProcessManager* CProcessManager::m_gpclManager = nullptr;

namespace {

// Only a normal exit gives its status: exit(3) gives 3, while a child ended by a signal (SIGKILL,
// say) reports 0.
int CodeDeSortie(int nStatut) {
    return WIFEXITED(nStatut) ? WEXITSTATUS(nStatut) : 0;
}

// Installed by sInit with SA_SIGINFO; it forwards only while a manager exists.
void lance_processus_child_sigaction(int nSignal, siginfo_t* pInfo, void* pContexte) {
    if (CProcessManager::m_gpclManager) CProcessManager::SigAction(nSignal, pInfo, pContexte);
}

// Blocks SIGCHLD in this thread for the life of the object.
class BloqueSigchld {
  public:
    // Used by Fork so that a child ending before its pid is added cannot be reaped by the handler
    // unseen. The pending SIGCHLD is delivered once the mask comes back, and by then the entry
    // exists.
    BloqueSigchld() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &s, &m_ancien);
    }
    ~BloqueSigchld() { pthread_sigmask(SIG_SETMASK, &m_ancien, nullptr); }
    const sigset_t& ancien() const { return m_ancien; }

  private:
    sigset_t m_ancien;
};

}  // namespace

// ------------------------------------------------------------------------------- the lock
CProcessManager::Verrou::Verrou(CProcessManager* p) : m_p(p) {
    // SIGCHLD is blocked before the lock is taken: the handler takes the same lock, so if it
    // interrupted a thread holding it, that thread would spin forever.
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &s, &m_masque);
    int nLibre = 0;
    // On failure compare_exchange_strong writes the current value into nLibre, so it must be reset
    // to 0 before the next try; each try is 10 ms apart.
    while (!m_p->m_nVerrou.compare_exchange_strong(nLibre, 1)) {
        nLibre = 0;
        usleep(10000);
    }
}

CProcessManager::Verrou::~Verrou() {
    // The lock is freed before the mask is restored, so a SIGCHLD held back meanwhile runs its
    // handler with the lock available.
    m_p->m_nVerrou.exchange(0);
    pthread_sigmask(SIG_SETMASK, &m_masque, nullptr);
}

// ------------------------------------------------------------------------------- the table
STProcessEntry* CProcessManager::pTrouve(pid_t pid) {
    // Linear search; the pointer returned is invalidated by any push_back or erase on the table.
    for (auto& e : m_tabProcessus)
        if (e.nPid == pid) return &e;
    return nullptr;
}

void CProcessManager::Retire(STProcessEntry* p) {
    // p must point into m_tabProcessus; its index is the pointer difference from data().
    m_tabProcessus.erase(m_tabProcessus.begin() + (p - m_tabProcessus.data()));
}

void CProcessManager::Ajoute(pid_t pid) {
    // A pid already in the table belongs to a child that was collected long ago: the kernel
    // only reuses a pid once its previous owner has been waited for.
    if (STProcessEntry* p = pTrouve(pid)) Retire(p);
    m_tabProcessus.push_back({static_cast<int32_t>(pid), 0, kSurveille});
}

namespace {
// For example 12 s and 345678901 ns give 12345 ms. Only clock_gettime is called, so the signal
// handler may use it.
int64_t MillisecondesMonotones() {  // async-signal-safe
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
constexpr int64_t kDureeRecolteRecenteMs = 5000;
}  // namespace

// Ring of recent collections: when full, the oldest slot is overwritten, and the index wraps at
// the size of m_recentes.
void CProcessManager::NoteRecolte(pid_t pid) {
    m_recentes[m_nProchaineRecente] = {pid, MillisecondesMonotones()};
    m_nProchaineRecente = (m_nProchaineRecente + 1) % std::size(m_recentes);
}

// Finds the first slot holding pid and clears it whether or not it is still fresh, so each
// collection accounts for at most one SIGCHLD. The result is true only within
// kDureeRecolteRecenteMs (5000 ms) of the collection.
bool CProcessManager::bRecolteRecente(pid_t pid) {
    const int64_t nMaintenant = MillisecondesMonotones();
    for (STRecolte& r : m_recentes) {
        if (r.nPid != pid || r.nPid == 0) continue;
        const bool bRecente = nMaintenant - r.nMs <= kDureeRecolteRecenteMs;
        r.nPid = 0;  // one signal per child
        return bRecente;
    }
    return false;
}

void CProcessManager::Recolte() {
    // The index advances only when the entry stays; erase shifts the next entry into position i.
    for (size_t i = 0; i < m_tabProcessus.size();) {
        STProcessEntry& e = m_tabProcessus[i];
        if (e.dwFlags & kTermine) {
            ++i;
            continue;
        }
        int nStatut = 0;
        const pid_t r = waitpid(e.nPid, &nStatut, WNOHANG);
        // r == 0 means still running. Errors other than ECHILD leave the entry for a later pass.
        if (r == 0 || (r < 0 && errno != ECHILD)) {
            ++i;
            continue;
        }
        // Ended (or collected by someone else, ECHILD: its code is lost, -1 says so).
        if (r > 0) NoteRecolte(r);
        // Watched entries keep their code until Collecte or FreePid removes them. Entries already
        // released by FreePid are dropped as soon as they end.
        if (e.dwFlags & kSurveille) {
            e.dwFlags |= kTermine;
            e.nCode = r > 0 ? CodeDeSortie(nStatut) : -1;
            ++i;
        } else {
            m_tabProcessus.erase(m_tabProcessus.begin() + i);
        }
    }
}

size_t CProcessManager::nEntrees() {
    CProcessManager* p = m_gpclManager;
    if (!p) return 0;
    Verrou v(p);
    return p->m_tabProcessus.size();
}

// ------------------------------------------------------------------------------- operations
pid_t CProcessManager::Fork() {
    CProcessManager* p = m_gpclManager;
    BloqueSigchld bloque;
    const pid_t pid = fork();
    // The child also returns through the BloqueSigchld destructor, so its signal mask is restored
    // too.
    if (pid == 0) return 0;  // the child: the destructor restores the caller's mask
    if (pid > 0 && p) {
        Verrou v(p);
        p->Ajoute(pid);
    }
    return pid;
}

namespace {
// In the child between fork and exec: only async-signal-safe calls.
void FermeDescripteurs(int nGarde) {
    // Closes every descriptor from 3 up except nGarde, the write end of the error pipe, which must
    // survive until exec. With nGarde 7, close_range clears 3..6, then 8 onwards.
    bool bOk = true;
    if (nGarde > 3) bOk = syscall(SYS_close_range, 3u, static_cast<unsigned>(nGarde - 1), 0u) == 0;
    if (bOk && syscall(SYS_close_range, static_cast<unsigned>(nGarde + 1), ~0u, 0u) == 0) return;
    // Without close_range: one close per possible descriptor (bounded).
    const int nMax = static_cast<int>(std::min<long>(sysconf(_SC_OPEN_MAX), 65536));
    for (int fd = 3; fd < nMax; ++fd)
        if (fd != nGarde) close(fd);
}

// A negative source leaves the target as it is. When source and target are already equal, dup2
// would change nothing and the O_CLOEXEC descriptor would close at exec, so FD_CLOEXEC is cleared
// instead.
void Redirige(int nSource, int nCible) {
    if (nSource < 0) return;
    if (nSource == nCible)
        fcntl(nCible, F_SETFD, 0);
    else
        dup2(nSource, nCible);
}
}  // namespace

// The error pipe is O_CLOEXEC: a successful exec closes the child's write end, and the parent
// reads end of file. A failed exec sends errno through it.
pid_t CProcessManager::Spawn(const char* pszProgramme, char* const* argv, const STFlux* pFlux,
                             bool bRecherche) {
    CProcessManager* p = m_gpclManager;
    int erreur[2];
    if (pipe2(erreur, O_CLOEXEC) != 0) return -1;
    // vfork: the child borrows our memory until it execs, which keeps a launch cheap however
    // large the host is.  Every signal stays blocked across it, and the child puts back the
    // default action of every handled signal before unblocking them: no handler of ours may
    // run in the borrowed memory.
    sigset_t tout, ancien;
    sigfillset(&tout);
    pthread_sigmask(SIG_SETMASK, &tout, &ancien);
    const pid_t pid = vfork();
    if (pid == 0) {
        // SIGKILL and SIGSTOP cannot be changed, and signals that are ignored or at their default
        // are left alone. Only signals with a handler go back to SIG_DFL.
        for (int nSignal = 1; nSignal < NSIG; ++nSignal) {
            struct sigaction sa;
            if (nSignal == SIGKILL || nSignal == SIGSTOP || sigaction(nSignal, nullptr, &sa) != 0 ||
                sa.sa_handler == SIG_IGN || sa.sa_handler == SIG_DFL)
                continue;
            sa.sa_handler = SIG_DFL;
            sa.sa_flags = 0;
            sigemptyset(&sa.sa_mask);
            sigaction(nSignal, &sa, nullptr);
        }
        close(erreur[0]);
        if (pFlux) {
            Redirige(pFlux->nEntree, 0);
            // Standard output and standard error both go to the same descriptor.
            Redirige(pFlux->nSortie, 1);
            Redirige(pFlux->nSortie, 2);
            if (pFlux->bFermeAutres) FermeDescripteurs(erreur[1]);
        }
        // The caller's mask returns only after every handler has been reset, so exec inherits the
        // caller's mask.
        pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
        if (bRecherche)
            execvp(pszProgramme, argv);
        else
            execve(pszProgramme, argv, environ);
        const int nErrno = errno;
        while (write(erreur[1], &nErrno, sizeof nErrno) < 0 && errno == EINTR) {
        }
        // _exit rather than exit, so no atexit handler or stdio flush runs in memory borrowed from
        // the parent.
        _exit(255);
    }
    // Captured before close and the lock can change errno.
    const int nErrnoFork = errno;
    close(erreur[1]);
    // The pid is recorded while every signal is still blocked, so the handler always finds it.
    if (pid > 0 && p) {
        Verrou v(p);
        p->Ajoute(pid);
    }
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    if (pid < 0) {
        close(erreur[0]);
        errno = nErrnoFork;
        return -1;
    }
    // End of file: the exec succeeded; an errno: it failed and the child ends with 255.
    int nErrnoExec = 0;
    ssize_t n;
    while ((n = read(erreur[0], &nErrnoExec, sizeof nErrnoExec)) < 0 && errno == EINTR) {
    }
    close(erreur[0]);
    // A complete int means exec failed. Waiting with 0xFFFFFFFF collects the ending child and
    // removes its entry, so no zombie or stale entry remains.
    if (n == static_cast<ssize_t>(sizeof nErrnoExec)) {
        Attend(pid, 0xFFFFFFFFu, nullptr);  // the child is ending: collect it now
        errno = nErrnoExec;
        return -1;
    }
    return pid;
}

// Runs as the SIGCHLD handler and saves and restores errno around it. A signal counts as ours when
// si_pid is in the table or was collected within the last 5 s. Otherwise the previous handler is
// called.
void CProcessManager::SigAction(int nSignal, siginfo_t* pInfo, void* pContexte) {
    CProcessManager* p = m_gpclManager;
    if (!p) return;
    const int nErrno = errno;
    bool bNotre = false;
    struct sigaction precedente;
    {
        Verrou v(p);
        bNotre = pInfo && (p->pTrouve(pInfo->si_pid) || p->bRecolteRecente(pInfo->si_pid));
        p->Recolte();
        // Recolte has just noted the pid it reaped; consuming that note now keeps a later SIGCHLD
        // for the same pid from also counting as ours.
        if (pInfo) p->bRecolteRecente(pInfo->si_pid);  // this signal was its own
        precedente = p->m_actPrecedente;
    }
    errno = nErrno;
    if (bNotre) return;
    if (precedente.sa_flags & SA_SIGINFO) {
        // Values 0 and 1 (SIG_DFL and SIG_IGN on Linux) are not called through the SA_SIGINFO
        // member.
        if (reinterpret_cast<uintptr_t>(precedente.sa_sigaction) > 1)
            precedente.sa_sigaction(nSignal, pInfo, pContexte);
    } else if (precedente.sa_handler != SIG_DFL && precedente.sa_handler != SIG_IGN) {
        precedente.sa_handler(nSignal);
    }
}

// The caller gives up the code: an entry that has already ended is removed now, and one still
// running is dropped by Recolte when it ends.
void CProcessManager::FreePid(pid_t pid) {
    CProcessManager* p = m_gpclManager;
    if (!p) return;
    Verrou v(p);
    if (STProcessEntry* e = p->pTrouve(pid)) {
        e->dwFlags &= ~kSurveille;
        if (e->dwFlags & kTermine) p->Retire(e);
    }
}

// True only once the child has ended. The code may be -1 when another waiter collected it.
bool CProcessManager::bGetCode(pid_t pid, int* pnCode) {
    CProcessManager* p = m_gpclManager;
    if (!p) return false;
    Verrou v(p);
    STProcessEntry* e = p->pTrouve(pid);
    if (!e || !(e->dwFlags & kTermine)) return false;
    if (pnCode) *pnCode = e->nCode;
    return true;
}

// Returns the pid with its code, 0 while the child is running, or -1 with errno. Without a
// manager, or with pid <= 0 (any child or a group), it falls back to a plain waitpid.
pid_t CProcessManager::Collecte(pid_t pid, int* pnCode) {
    int nStatut = 0;
    CProcessManager* p = m_gpclManager;
    if (!p || pid <= 0) {
        const pid_t r = waitpid(pid, &nStatut, WNOHANG);
        if (r > 0 && pnCode) *pnCode = CodeDeSortie(nStatut);
        return r;
    }
    Verrou v(p);
    STProcessEntry* e = p->pTrouve(pid);
    if (e && (e->dwFlags & kTermine)) {
        const int nCode = e->nCode;
        p->Retire(e);
        // nCode -1 is the mark Recolte leaves when waitpid reported ECHILD.
        if (nCode < 0) {  // collected by someone else: the code is unknown
            errno = ECHILD;
            return -1;
        }
        if (pnCode) *pnCode = nCode;
        return pid;
    }
    const pid_t r = waitpid(pid, &nStatut, WNOHANG);
    const int nErrno = errno;
    if (r == pid) {
        // Noting the collection lets SigAction recognise the SIGCHLD this child sends as ours
        // rather than forward it.
        p->NoteRecolte(pid);
        if (pnCode) *pnCode = CodeDeSortie(nStatut);
        if (e) p->Retire(e);
    } else if (r < 0 && e) {
        p->Retire(e);
    }
    errno = nErrno;
    return r;
}

// Pauses in one-second steps and adds 1000 ms per pause even when SIGCHLD cuts it short. With 2500
// ms it makes at most three pauses and stops after the third without another look. A timeout of 0
// makes a single look.
pid_t CProcessManager::Attend(pid_t pid, uint32_t nTimeOutMs, int* pnCode) {
    // SIGCHLD and SIGALRM stay blocked between a look and the pause that follows it, and the
    // pause lets them in atomically: a child ending in between cannot be missed.
    sigset_t s, ancien;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    sigaddset(&s, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &s, &ancien);
    uint64_t nEcoule = 0;
    pid_t r;
    for (;;) {
        r = Collecte(pid, pnCode);
        if (r != 0 || nTimeOutMs == 0) break;
        const struct timespec seconde { 1, 0 };
        ppoll(nullptr, 0, &seconde, &ancien);
        nEcoule += 1000;
        if (nEcoule >= nTimeOutMs) break;
    }
    const int nErrno = errno;
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    errno = nErrno;
    return r;
}

// ------------------------------------------------------------------------------- launcher
void CLanceProcessus::sInit() {
    // Calling it again does nothing. m_actPrecedente is filled before the manager is published, so
    // a SigAction that sees the manager always has a previous action to chain to.
    if (CProcessManager::m_gpclManager) return;
    auto* p = new CProcessManager;
    struct sigaction act {};
    act.sa_sigaction = lance_processus_child_sigaction;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGCHLD, nullptr, &p->m_actPrecedente);
    CProcessManager::m_gpclManager = p;
    sigaction(SIGCHLD, &act, &p->m_actPrecedente);
}

void CLanceProcessus::sTerm() {
    CProcessManager* p = CProcessManager::m_gpclManager;
    if (!p) return;
    // The previous SIGCHLD action is restored first. The pointer is then cleared under the lock,
    // so it cannot change while another thread holds the table.
    sigaction(SIGCHLD, &p->m_actPrecedente, nullptr);
    {
        CProcessManager::Verrou v(p);
        CProcessManager::m_gpclManager = nullptr;
    }
    delete p;
}

CLanceProcessus::~CLanceProcessus() {
    bLibere();
}

// m_hEntree becomes the child's standard input and m_hSortie its output. The parent closes the
// child's ends at once, so end of file on the output comes when the child and everything it
// started close theirs. Returns false when already launched.
bool CLanceProcessus::bLance(const char* pszProgramme, char* const* argv, bool bRecherche) {
    if (m_bLance) return false;
    if (pipe2(m_hEntree, O_CLOEXEC) != 0) return false;
    if (pipe2(m_hSortie, O_CLOEXEC) != 0) {
        const int nErrno = errno;
        close(m_hEntree[0]);
        close(m_hEntree[1]);
        m_hEntree[0] = m_hEntree[1] = -1;
        errno = nErrno;
        return false;
    }
    CProcessManager::STFlux flux;
    flux.nEntree = m_hEntree[0];
    flux.nSortie = m_hSortie[1];
    flux.bFermeAutres = true;
    const pid_t pid = CProcessManager::Spawn(pszProgramme, argv, &flux, bRecherche);
    const int nErrno = errno;
    close(m_hEntree[0]);
    close(m_hSortie[1]);
    m_hEntree[0] = m_hSortie[1] = -1;
    if (pid < 0) {
        close(m_hEntree[1]);
        close(m_hSortie[0]);
        m_hEntree[1] = m_hSortie[0] = -1;
        errno = nErrno;
        return false;
    }
    m_nPid = pid;
    m_bLance = 1;
    m_bFinSortie = false;
    m_bTermine = false;
    m_nCode = 0;
    return true;
}

// argv[0] is run as given, without PATH search; an empty vector is refused.
bool CLanceProcessus::bLanceProcessus(const std::vector<std::string>& argv) {
    if (!CProcessManager::m_gpclManager || argv.empty()) return false;
    std::vector<char*> v;
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return bLance(argv[0].c_str(), v.data(), false);
}

bool CLanceProcessus::bLanceProcessus(const wchar_t* pszProgramme, const wchar_t* pszArguments,
                                      CXError*) {
    if (!CProcessManager::m_gpclManager || !pszProgramme) return false;
    char* pszProg = yv::rt::pszWideToUtf8Dup(pszProgramme);
    char* pszArgs = yv::rt::pszWideToUtf8Dup(pszArguments ? pszArguments : L"");
    bool bOk = false;
    // The program must be executable as named before execvp searches PATH.
    if (pszProg && pszArgs && access(pszProg, X_OK) == 0) {
        std::vector<std::string> args{pszProg};
        constexpr size_t kMaxArguments = 49;
        const char* p = pszArgs;
        // Arguments are split on spaces. A double quote keeps everything up to the next quote,
        // with no escapes; an unterminated quote runs to the end. `a "b c" ""` gives a, b c and an
        // empty argument. At most 49 arguments are kept.
        while (*p && args.size() <= kMaxArguments) {
            while (*p == ' ') ++p;
            if (!*p) break;
            const char* pFin;
            if (*p == '"') {
                ++p;
                pFin = std::strchr(p, '"');
                if (!pFin) pFin = p + std::strlen(p);
                args.emplace_back(p, pFin);
                p = *pFin ? pFin + 1 : pFin;
            } else {
                pFin = std::strchr(p, ' ');
                if (!pFin) pFin = p + std::strlen(p);
                args.emplace_back(p, pFin);
                p = pFin;
            }
        }
        std::vector<char*> v;
        for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
        v.push_back(nullptr);
        bOk = bLance(pszProg, v.data(), true);
    }
    std::free(pszProg);
    std::free(pszArgs);
    return bOk;
}

// Writes every byte, retrying after EINTR and after partial writes. A write to a child that stops
// reading its full pipe blocks.
bool CLanceProcessus::bEcritEntree(const void* pBuffer, size_t nTaille) {
    if (!m_bLance || !pBuffer || m_hEntree[1] < 0) return false;
    // A child that no longer reads would make the write raise SIGPIPE, which ends the host by
    // default: the signal is held back in this thread and the write reports EPIPE instead.
    sigset_t s, ancien, enAttente;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    sigpending(&enAttente);
    const bool bDejaEnAttente = sigismember(&enAttente, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &s, &ancien);
    auto* p = static_cast<const char*>(pBuffer);
    size_t nReste = nTaille;
    bool bOk = true;
    while (nReste > 0) {
        const ssize_t n = write(m_hEntree[1], p, nReste);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bOk = false;
            break;
        }
        p += n;
        nReste -= static_cast<size_t>(n);
    }
    // A SIGPIPE raised by this write is consumed with a zero wait, so unblocking does not deliver
    // it. One already pending beforehand is left for normal delivery.
    if (!bOk && errno == EPIPE && !bDejaEnAttente) {
        const struct timespec zero { 0, 0 };
        while (sigtimedwait(&s, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    return bOk;
}

// Closing gives the child end of file on its input. Calling it again is harmless.
void CLanceProcessus::FermeEntree() {
    if (m_hEntree[1] >= 0) close(m_hEntree[1]);
    m_hEntree[1] = -1;
}

// Waits up to nAttenteMs for the first data, then drains what is ready without waiting, in 64 KiB
// reads. End of file or a read error sets m_bFinSortie. The result is false only when nothing was
// launched.
bool CLanceProcessus::bLitDisponible(std::string* pSortie, int nAttenteMs) {
    if (!m_bLance) return false;
    if (m_bFinSortie || m_hSortie[0] < 0) return true;
    char tampon[65536];
    bool bLu = false;
    for (;;) {
        struct pollfd pf {
            m_hSortie[0], POLLIN, 0
        };
        const int r = poll(&pf, 1, bLu ? 0 : nAttenteMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        const ssize_t n = read(m_hSortie[0], tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_bFinSortie = true;
            break;
        }
        if (pSortie) pSortie->append(tampon, static_cast<size_t>(n));
        bLu = true;
        nAttenteMs = 0;
    }
    return true;
}

bool CLanceProcessus::bLitSortieA(std::string* pSortie) {
    return bLitDisponible(pSortie, 2000);
}

// True also when nothing was launched or no manager exists. The code is -1 when Collecte failed.
bool CLanceProcessus::bProcessusTermine() {
    if (!m_bLance || !CProcessManager::m_gpclManager || m_bTermine) return true;
    int nCode = 0;
    const pid_t r = CProcessManager::Collecte(m_nPid, &nCode);
    if (r == 0) return false;
    m_bTermine = true;
    m_nCode = r > 0 ? nCode : -1;
    return true;
}

// Waits without limit. False when the code is unknown (-1); a child ended by a signal reports 0.
bool CLanceProcessus::bAttendFinExecution(int* pnCode) {
    if (!m_bLance || !CProcessManager::m_gpclManager) return false;
    if (!m_bTermine) {
        int nCode = 0;
        const pid_t r = CProcessManager::Attend(m_nPid, 0xFFFFFFFFu, &nCode);
        if (r == 0) return false;
        m_bTermine = true;
        m_nCode = r > 0 ? nCode : -1;
    }
    if (m_nCode < 0) return false;
    if (pnCode) *pnCode = m_nCode;
    return true;
}

bool CLanceProcessus::bLitSortieEtAttendFinExecution(std::string* pSortie, int* pnCode) {
    if (!m_bLance) return false;
    // Until the end of the output (the child closed it, normally by ending), then what is left.
    while (!m_bFinSortie && !bProcessusTermine()) bLitDisponible(pSortie, 2000);
    bLitDisponible(pSortie, 0);
    return bAttendFinExecution(pnCode);
}

bool CLanceProcessus::Kill() {
    // No signal is sent once the child has been collected, since its pid may already belong to
    // another process.
    if (bProcessusTermine()) return true;
    return kill(m_nPid, SIGKILL) == 0;
}

bool CLanceProcessus::bLibere() {
    if (m_bLance) {
        // An uncollected child is handed to FreePid, so Recolte reaps and drops it when it ends.
        if (!m_bTermine) CProcessManager::FreePid(m_nPid);
        m_nPid = 0;
        m_bLance = 0;
        FermeEntree();
        if (m_hSortie[0] >= 0) close(m_hSortie[0]);
        m_hSortie[0] = -1;
    }
    return true;
}

bool CLanceProcessus::sbExecute(const std::vector<std::string>& argv, std::string* pSortie,
                                int* pnCode) {
    CLanceProcessus p;
    if (!p.bLanceProcessus(argv)) return false;
    // Input is closed at once, so a child reading standard input sees end of file instead of
    // waiting.
    p.FermeEntree();
    return p.bLitSortieEtAttendFinExecution(pSortie, pnCode);
}
