// Child processes: the process table (CProcessManager) and the internal launcher with captured
// output (CLanceProcessus).
//
// The process table
// -----------------
// One CProcessManager exists while the library is loaded (CLanceProcessus::sInit creates it and
// installs its SIGCHLD action, CLanceProcessus::sTerm restores the previous action and frees
// it).  Every child the library starts is entered in the table before SIGCHLD can announce its
// end, so the signal handler knows which children are ours:
//  - an entry is 12 bytes {pid, exit code, flags}; flag bit 0 = ended, bit 1 = watched;
//  - on SIGCHLD the handler collects, without blocking, every child of the table that has
//    ended (signals of several children ending at once are merged by the kernel, so the
//    sender's pid alone is not enough); a watched entry keeps the exit code for whoever waits
//    for it, an unwatched one is dropped;
//  - a SIGCHLD whose sender is not in the table is passed on to the action that was in force
//    before ours (the host's own handler keeps working);
//  - the table is guarded by a lock word taken with SIGCHLD blocked in the calling thread, so
//    the handler never spins on a lock held by the thread it interrupted.
// Exit codes are bits 8 to 15 of the wait status: a child killed by a signal reports 0.
//
// The launcher
// ------------
// CLanceProcessus runs one program with its standard input on a pipe and its standard output
// and standard error together on another pipe.  Typical use (what the service functions do):
//
//     CLanceProcessus p;
//     std::vector<std::string> argv{"/bin/systemctl", "is-active", "cron.service"};
//     std::string sortie;
//     int nCode = 0;
//     if (p.bLanceProcessus(argv) && p.bLitSortieEtAttendFinExecution(&sortie, &nCode)) ...
//
// or, in one call, CLanceProcessus::sbExecute(argv, &sortie, &nCode) (null output: discarded).
// Programs are always started from an argument vector, never through a shell.  The vector
// form runs argv[0] exactly as given (no PATH search); the text form of bLanceProcessus splits
// its argument text at spaces (a double-quoted argument may hold spaces) and searches PATH for
// a name without '/' once the name has passed the executable check.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CXError;

// One child of the process table.
struct STProcessEntry {
    int32_t nPid;
    int32_t nCode;
    uint32_t dwFlags;  // kTermine | kSurveille
};
static_assert(sizeof(STProcessEntry) == 12);

class CProcessManager {
  public:
    static constexpr uint32_t kTermine = 1;
    static constexpr uint32_t kSurveille = 2;

    // Null before CLanceProcessus::sInit and after CLanceProcessus::sTerm.
    static CProcessManager* m_gpclManager;

    // fork() with the child entered (watched) in the table before SIGCHLD can report it.  In
    // the child, the signal mask of the caller is restored.
    static pid_t Fork();
    // Standard streams of a launched program: descriptors that become its standard input and
    // its standard output and error (-1: inherited), and whether every other descriptor from 3
    // up is closed.
    struct STFlux {
        int nEntree = -1;
        int nSortie = -1;
        bool bFermeAutres = false;
    };
    // Starts a program from an argument vector under the same registration: vfork, then execve
    // (execvp, with its PATH search for a name without '/', when bRecherche) with the caller's
    // signal mask.  An exec failure is reported here (-1, errno from exec), not by the child's
    // exit code: the child tells it through a close-on-exec pipe.
    static pid_t Spawn(const char* pszProgramme, char* const* argv, const STFlux* pFlux = nullptr,
                       bool bRecherche = false);
    // The manager's SIGCHLD action.
    static void SigAction(int nSignal, siginfo_t* pInfo, void* pContexte);
    // Stops watching pid: its entry goes now if the child has ended, else when it ends.
    static void FreePid(pid_t pid);
    // The exit code of a watched child that has ended.
    static bool bGetCode(pid_t pid, int* pnCode);
    // Collects pid without blocking: pid when it has ended (its exit code in *pnCode; the
    // entry is removed), 0 while it runs, -1 when it is not a child (errno ECHILD).
    static pid_t Collecte(pid_t pid, int* pnCode);
    // Waits for pid for up to nTimeOutMs (0xFFFFFFFF: no practical limit), looking once a
    // second and whenever a signal arrives; same result as Collecte.
    static pid_t Attend(pid_t pid, uint32_t nTimeOutMs, int* pnCode);
    // Number of entries (tests).
    static size_t nEntrees();

    // The lock: SIGCHLD blocked in this thread, then the lock word.
    class Verrou {
      public:
        explicit Verrou(CProcessManager* p);
        ~Verrou();
        Verrou(const Verrou&) = delete;
        Verrou& operator=(const Verrou&) = delete;

      private:
        CProcessManager* m_p;
        sigset_t m_masque;
    };

  private:
    friend class CLanceProcessus;
    void Ajoute(pid_t pid);
    STProcessEntry* pTrouve(pid_t pid);
    void Retire(STProcessEntry* p);
    // Collects every child of the table that has ended (lock held).
    void Recolte();
    // Children we collected ourselves, whose SIGCHLD may still be pending: that late signal
    // is ours too and must not reach the previous action.  Only the last few seconds count,
    // so that a reused pid cannot hide a foreign child's signal.
    void NoteRecolte(pid_t pid);
    bool bRecolteRecente(pid_t pid);

    struct STRecolte {
        pid_t nPid;
        int64_t nMs;
    };
    STRecolte m_recentes[32]{};
    unsigned m_nProchaineRecente = 0;

    std::atomic<int> m_nVerrou{0};
    std::vector<STProcessEntry> m_tabProcessus;
    struct sigaction m_actPrecedente {};
};

class CLanceProcessus {
  public:
    CLanceProcessus() = default;
    CLanceProcessus(const CLanceProcessus&) = delete;
    CLanceProcessus& operator=(const CLanceProcessus&) = delete;
    virtual ~CLanceProcessus();

    // Library start and end: the process table and its SIGCHLD action.
    static void sInit();
    static void sTerm();

    // Starts `argv` (argv[0] is the program, run as given) with its standard streams on pipes.
    bool bLanceProcessus(const std::vector<std::string>& argv);
    // Text form: program and argument text, split at spaces; at most 49 arguments are passed.
    // The error object is not used (kept for callers written against the original signature).
    bool bLanceProcessus(const wchar_t* pszProgramme, const wchar_t* pszArguments,
                         CXError* pclErreur = nullptr);
    // Writes all nTaille bytes to the child's standard input (false when it stopped reading).
    bool bEcritEntree(const void* pBuffer, size_t nTaille);
    // Closes the child's standard input (the child then reads end of file).
    void FermeEntree();
    // Appends what the child has printed so far (null: read and dropped).  When nothing was
    // there, waits up to 2 seconds for output before answering.  False when not launched.
    bool bLitSortieA(std::string* pSortie);
    bool bProcessusTermine();
    bool bAttendFinExecution(int* pnCode);
    // Reads the output until the child ends, then collects its exit code.
    bool bLitSortieEtAttendFinExecution(std::string* pSortie, int* pnCode);
    bool Kill();
    bool bLibere();

    pid_t nPid() const { return m_nPid; }

    // Runs argv to its end: output captured into *pSortie (null: discarded), exit code in
    // *pnCode.  False when the program could not be started.
    static bool sbExecute(const std::vector<std::string>& argv, std::string* pSortie, int* pnCode);

  private:
    bool bLance(const char* pszProgramme, char* const* argv, bool bRecherche);
    // Reads what is there; when nothing is, waits up to nAttenteMs for output.
    bool bLitDisponible(std::string* pSortie, int nAttenteMs);

    pid_t m_nPid = 0;
    int m_hEntree[2] = {-1, -1};
    int m_hSortie[2] = {-1, -1};
    int m_bLance = 0;
    bool m_bFinSortie = false;
    bool m_bTermine = false;
    int m_nCode = 0;
};
