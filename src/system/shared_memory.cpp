// Shared memory zones, named semaphores and notifications; see shared_memory.h.
#include "system/shared_memory.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime/portability.h"

namespace yv::shm {

namespace {

// Argument of the semctl commands that take one; programs declare this union themselves.
union semun {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// Monotonic milliseconds, so deadlines built on it ignore changes of the wall clock.
uint64_t MaintenantMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// semop on one semaphore of a set; nMs < 0 waits without limit, 0 not at all.  EINTR restarts
// with what is left of the time.
bool bSemOp(int nId, unsigned short nNumero, short nOp, short nFlags, int nMs) {
    struct sembuf op {
        nNumero, nOp, nFlags
    };
    // The deadline is fixed once, so a wait interrupted by a signal resumes with only what is
    // left: 500 ms interrupted after 300 ms waits 200 ms more.
    const uint64_t nFin = nMs > 0 ? MaintenantMs() + static_cast<uint64_t>(nMs) : 0;
    for (;;) {
        int r;
        if (nMs < 0) {
            r = semop(nId, &op, 1);
        } else if (nMs == 0) {
            op.sem_flg = static_cast<short>(nFlags | IPC_NOWAIT);
            r = semop(nId, &op, 1);
        } else {
            const uint64_t nMaintenant = MaintenantMs();
            const uint64_t nReste = nFin > nMaintenant ? nFin - nMaintenant : 0;
            // With the time used up the operation is still tried once without waiting; a
            // semtimedop timeout and a refused IPC_NOWAIT both leave errno EAGAIN.
            if (nReste == 0) {
                op.sem_flg = static_cast<short>(nFlags | IPC_NOWAIT);
                r = semop(nId, &op, 1);
            } else {
                struct timespec ts {
                    static_cast<time_t>(nReste / 1000), static_cast<long>((nReste % 1000) * 1000000)
                };
                r = semtimedop(nId, &op, 1, &ts);
            }
        }
        if (r == 0) return true;
        // Any error but EINTR ends the call with errno as semop left it, which IPC_PMutex reads.
        if (errno != EINTR) return false;
    }
}

// The process's umask, read without changing it (umask() changes it for every thread for a
// moment); the kernel shows it in /proc since Linux 4.7.
mode_t Umask() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char ligne[256];
        unsigned int nMasque = 0;
        bool bLu = false;
        // Stops at the first line sscanf can read as the mask; other lines fail on the literal
        // prefix.
        while (!bLu && std::fgets(ligne, sizeof ligne, f))
            bLu = std::sscanf(ligne, "Umask: %o", &nMasque) == 1;
        std::fclose(f);
        if (bLu) return static_cast<mode_t>(nMasque);
    }
    const mode_t nMasque = umask(022);
    umask(nMasque);
    return nMasque;
}

// The user of a running process, -1 when it cannot be told.
uid_t UtilisateurDe(int32_t pid) {
    struct stat st;
    const std::string chemin = "/proc/" + std::to_string(pid);
    // The owner of /proc/<pid> is the process's user; a pid of 0 or less is refused before any
    // stat, giving (uid_t)-1.
    return pid > 0 && stat(chemin.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

bool bVivant(int32_t pid) {
    // Signal 0 only tests the process: EPERM means it exists under another user, so it counts as
    // alive; a pid of 0 or less is never alive, since kill would address a group.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Code page 1252 byte of a character ('?' when it has none).
unsigned char Cp1252(wchar_t c) {
    static constexpr char16_t k80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // ASCII and U+00A0 to U+00FF keep their value; anything else is searched in the table, entry i
    // standing for byte 0x80 + i and zero entries for bytes with no character, so U+0080 to U+009F
    // give '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i)
        if (k80[i] && static_cast<wchar_t>(k80[i]) == c)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

std::wstring NomSemaphore(const std::wstring& zone, const wchar_t* pszSuffixe, int32_t pid) {
    // Zone name, suffix and pid in decimal: zone L"Q/tmp/z", suffix L"_SEMN" and pid 42 give
    // L"Q/tmp/z_SEMN42".
    return zone + pszSuffixe + std::to_wstring(pid);
}

// The notification semaphores of a process that has gone, once nobody uses them any more.
void RetireSemaphores(const std::wstring& zone, int32_t pid) {
    for (const wchar_t* pszSuffixe : {L"_SEMN", L"_SEMF"}) {
        // Opens only an existing set of two; semaphore 1 counts the processes using it, each
        // adding 1 with SEM_UNDO, so the kernel takes a dead process's share back and 0 means
        // nobody is left.
        const int nId = semget(CYVSemProccess::sCle(NomSemaphore(zone, pszSuffixe, pid)), 2, 0);
        if (nId >= 0 && semctl(nId, 1, GETVAL) == 0) semctl(nId, 0, IPC_RMID);
    }
}

// Process-wide state, in one object so that its end (library unloaded, process ending) runs
// before any of its parts is destroyed: the notification thread is stopped and joined, then
// every zone still open is closed (the last user removes its System V objects).
struct EtatProcessus {
    std::recursive_mutex section;            // guards zones, the thread flags and ouvertes
    std::vector<CYVSharedMemory*> zones;     // zones with a procedure
    std::vector<CYVSharedMemory*> ouvertes;  // every zone open in this process
    std::atomic<bool> bThreadRunning{false};
    pthread_t thread{};
    // Whether thread holds a thread that still has to be joined.
    bool bThreadLance = false;
    void (*pfnDebutThread)() = nullptr;
    void (*pfnFinThread)() = nullptr;

    ~EtatProcessus() {
        // The thread is stopped first so no procedure runs while zones close; the open list is
        // copied because CloseMemory removes each zone from it through Enregistre.
        CYVSharedMemory::s_TermYVSharedMemory();
        std::vector<CYVSharedMemory*> reste;
        {
            std::lock_guard<std::recursive_mutex> g(section);
            reste = ouvertes;
        }
        for (CYVSharedMemory* z : reste) z->CloseMemory();
    }
};
EtatProcessus gEtat;

std::recursive_mutex& SectionNotif() {
    return gEtat.section;
}
std::vector<CYVSharedMemory*>& gtabZones = gEtat.zones;
std::atomic<bool>& gbThreadRunning = gEtat.bThreadRunning;
pthread_t& gThreadNotif = gEtat.thread;
bool& gbThreadLance = gEtat.bThreadLance;
void (*&gpfnDebutThread)() = gEtat.pfnDebutThread;
void (*&gpfnFinThread)() = gEtat.pfnFinThread;

void Enregistre(CYVSharedMemory* z, bool bOuverte) {
    std::lock_guard<std::recursive_mutex> g(SectionNotif());
    auto& v = gEtat.ouvertes;
    // Removing before adding keeps each zone listed at most once.
    v.erase(std::remove(v.begin(), v.end(), z), v.end());
    if (bOuverte) v.push_back(z);
}

}  // namespace

// ------------------------------------------------------------------------ rights
int DroitsCreation(int nDroits) {
    // Deliberate behaviour: shm-rights-umask (docs/deliberate-behaviour.md)
    return nDroits & ~static_cast<int>(Umask()) & 0777;
}

bool STCreateurs::bAccepte(uid_t nCreateur) const {
    // Own effective user, root and the two users of STCreateurs; Surs fills these with the file's
    // owner and another process's user.
    return nCreateur == geteuid() || nCreateur == 0 || nCreateur == uid1 || nCreateur == uid2;
}

// Deliberate behaviour: shm-foreign-objects (docs/deliberate-behaviour.md)
bool bSegmentSur(int nId, const STCreateurs& surs) {
    struct shmid_ds ds;
    // Judged by the creator's uid, not the current owner; a failed IPC_STAT keeps shmctl's errno,
    // a refused creator sets EPERM for the caller to record.
    if (shmctl(nId, IPC_STAT, &ds) != 0) return false;
    if (surs.bAccepte(ds.shm_perm.cuid)) return true;
    errno = EPERM;
    return false;
}

bool bSemaphoreSur(int nId, const STCreateurs& surs) {
    struct semid_ds ds;
    semun u;
    u.buf = &ds;
    if (semctl(nId, 0, IPC_STAT, u) != 0) return false;
    if (surs.bAccepte(ds.sem_perm.cuid)) return true;
    errno = EPERM;
    return false;
}

// ------------------------------------------------------------------------ System V layer
int IPC_OpenFileMapping(int nPermissions, key_t nCle) {
    // Size 0 and no IPC_CREAT: opens an existing segment only, failing with ENOENT when there is
    // none, which bOuvreSegments reads as absent.
    return shmget(nCle, 0, nPermissions);
}

int IPC_CreateFileMapping(int nPermissions, uint64_t nTaille, key_t nCle) {
    // Size 0 cannot create a segment and a size above SIZE_MAX cannot be passed to shmget; both
    // give EINVAL.
    if (nTaille == 0 || nTaille > SIZE_MAX) {
        errno = EINVAL;
        return -1;
    }
    return shmget(nCle, static_cast<size_t>(nTaille), nPermissions | IPC_CREAT);
}

void* IPC_MapViewOfFile(int nId, int nFlags) {
    void* p = shmat(nId, nullptr, nFlags);
    // shmat reports failure as (void*)-1; callers test for null instead.
    return p == reinterpret_cast<void*>(-1) ? nullptr : p;
}

bool IPC_UnmapViewOfFile(const void* p) {
    return shmdt(p) == 0;
}

bool IPC_DestroyFileMapping(int nId) {
    // IPC_RMID marks the segment for removal; it goes once the last attachment is detached.
    return shmctl(nId, IPC_RMID, nullptr) == 0;
}

int IPC_CreateMutex(int nPermissions, bool bPossede, key_t nCle, bool* pbCree) {
    if (pbCree) *pbCree = false;
    // IPC_EXCL tells whether this call made the set; a new lock starts at 0 when the caller is to
    // own it, otherwise at 1, free.
    int nId = semget(nCle, 1, nPermissions | IPC_CREAT | IPC_EXCL);
    if (nId >= 0) {
        semun u;
        u.val = bPossede ? 0 : 1;
        semctl(nId, 0, SETVAL, u);
        if (pbCree) *pbCree = true;
        return nId;
    }
    if (errno != EEXIST) return -1;
    // An existing set is opened with the caller's rights; if it was removed between the two semget
    // calls this fails with ENOENT, which bOpenCreateMemory retries.
    return semget(nCle, 1, nPermissions);
}

EPrise IPC_PMutex(int nId, int nDelaiMs, bool bUndo) {
    // SEM_UNDO makes the kernel release the lock when its holder dies. EAGAIN is a timeout or a
    // refused no-wait try; EIDRM or EINVAL means the set was removed, which bOpenCreateMemory
    // answers by making the lock again.
    if (bSemOp(nId, 0, -1, bUndo ? SEM_UNDO : 0, nDelaiMs)) return EPrise::kPrise;
    if (errno == EAGAIN) return EPrise::kDelai;
    if (errno == EIDRM || errno == EINVAL) return EPrise::kAbandonne;
    return EPrise::kErreur;
}

bool IPC_VMutex(int nId, bool bUndo) {
    // Adds 1 without waiting; with bUndo it also cancels the undo adjustment of the matching P.
    return bSemOp(nId, 0, 1, bUndo ? SEM_UNDO : 0, 0);
}

bool bClesZone(std::wstring_view nom, key_t* pnCleDonnees, key_t* pnCleAdmin, uid_t* puidFichier) {
    if (nom.size() < 2) {
        errno = EINVAL;
        return false;
    }
    // The first character gives the ftok project byte, the rest the path of a file that must
    // exist: L"Q/tmp/z" uses 'Q' and "/tmp/z". The admin key comes from "/tmp/z_ADM" with the same
    // byte, so that file must exist too; characters outside code page 1252 all become '?'.
    const int nProjet = Cp1252(nom[0]);
    const std::string chemin = yv::rt::sWideToUtf8(nom.substr(1));
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0) return false;
    const key_t nCle = ftok(chemin.c_str(), nProjet);
    if (nCle == -1) return false;
    // The owner is written before the admin key is known, so it is only meaningful when the call
    // returns true.
    if (puidFichier) *puidFichier = st.st_uid;
    const key_t nCleAdmin = ftok((chemin + "_ADM").c_str(), nProjet);
    if (nCleAdmin == -1) return false;
    *pnCleDonnees = nCle;
    *pnCleAdmin = nCleAdmin;
    return true;
}

// ------------------------------------------------------------------------ named semaphores
// Deliberate behaviour: shm-semaphore-keys (docs/deliberate-behaviour.md)
key_t CYVSemProccess::sCle(std::wstring_view nom) {
    // FNV-1a over the four bytes of each character, low byte first, so the key depends only on the
    // name; key 0 is IPC_PRIVATE, which would make a new set on each call, hence 1 instead.
    uint32_t h = 2166136261u;
    for (wchar_t c : nom) {
        const auto u = static_cast<uint32_t>(c);
        for (int k = 0; k < 4; ++k) {
            h ^= (u >> (8 * k)) & 0xFFu;
            h *= 16777619u;
        }
    }
    return static_cast<key_t>(h == 0 ? 1u : h);
}

bool CYVSemProccess::bUtilise(int nId, int nMaximum, const STCreateurs* pSurs) {
    // A set made by this object skips the creator check (nullptr). Semaphore 1 counts users: +1
    // with SEM_UNDO, taken back by Close or by the kernel when the process dies.
    if (pSurs && !bSemaphoreSur(nId, *pSurs)) return false;
    if (!bSemOp(nId, 1, 1, SEM_UNDO, 0)) return false;
    m_nId = nId;
    m_nMaximum = nMaximum;
    return true;
}

bool CYVSemProccess::bCreate(std::wstring_view nom, int, int nInitial, int nMaximum,
                             const STCreateurs* pSurs) {
    Close();
    const key_t nCle = sCle(nom);
    // Made here, or opened as it is; a set removed between the two is made again.
    for (int nEssai = 0; nEssai < 3; ++nEssai) {
        int nId = semget(nCle, 2, DroitsCreation(0666) | IPC_CREAT | IPC_EXCL);
        if (nId >= 0) {
            semun u;
            u.val = nInitial;
            // Only the maker sets the initial value; a set opened as it is keeps the value others
            // left.
            semctl(nId, 0, SETVAL, u);
            return bUtilise(nId, nMaximum, nullptr);
        }
        if (errno != EEXIST) return false;
        nId = semget(nCle, 2, 0666);
        if (nId >= 0) return bUtilise(nId, nMaximum, pSurs);
        if (errno != ENOENT) return false;
    }
    return false;
}

bool CYVSemProccess::bOpen(std::wstring_view nom, int nMaximum, const STCreateurs* pSurs) {
    Close();
    // No IPC_CREAT: finds only a set some process made, as the notification code needs for other
    // processes' semaphores.
    const int nId = semget(sCle(nom), 2, 0666);
    return nId >= 0 && bUtilise(nId, nMaximum, pSurs);
}

int CYVSemProccess::nValeur() const {
    return m_nId < 0 ? -1 : semctl(m_nId, 0, GETVAL);
}

bool CYVSemProccess::bPost(int n) {
    if (m_nId < 0 || n <= 0) return false;
    const int v = nValeur();
    // The maximum is checked against the current value: with maximum 1 and value 1 a post is
    // refused, so notifications not yet taken count once.
    if (v < 0 || v + n > m_nMaximum) return false;
    return bSemOp(m_nId, 0, static_cast<short>(n), 0, 0);
}

bool CYVSemProccess::bTake() {
    return m_nId >= 0 && bSemOp(m_nId, 0, -1, 0, -1);
}

bool CYVSemProccess::bTake(int nMs) {
    // A negative time becomes 0: one try without waiting.
    return m_nId >= 0 && bSemOp(m_nId, 0, -1, 0, std::max(nMs, 0));
}

void CYVSemProccess::Close() {
    if (m_nId < 0) return;
    const int nId = m_nId;
    // The id is cleared first so a second Close does nothing; the user count is dropped without
    // waiting and the set removed when it reaches 0.
    m_nId = -1;
    if (bSemOp(nId, 1, -1, SEM_UNDO, 0) && semctl(nId, 1, GETVAL) == 0) semctl(nId, 0, IPC_RMID);
}

bool CYVSemProccess::s_bWaitMultipleAll(int n, CYVSemProccess** tab, int nMs) {
    if (n <= 0) return true;
    std::vector<bool> pris(static_cast<size_t>(n), false);
    // Three passes: every semaphore tried without waiting, the missing ones given nMs/n ms each
    // (1000 ms over 4 gives 250), then a last no-wait try; anything still missing gives back every
    // one taken.
    for (int i = 0; i < n; ++i) pris[i] = tab[i]->bTake(0);
    for (int i = 0; i < n; ++i)
        if (!pris[i]) pris[i] = tab[i]->bTake(nMs / n);
    for (int i = 0; i < n; ++i)
        if (!pris[i]) pris[i] = tab[i]->bTake(0);
    const bool bTous = std::all_of(pris.begin(), pris.end(), [](bool b) { return b; });
    if (!bTous)
        for (int i = 0; i < n; ++i)
            if (pris[i]) tab[i]->bPost(1);
    return bTous;
}

int CYVSemProccess::s_nWaitMultipleAny(int n, CYVSemProccess** tab, int nMs) {
    if (n <= 0) return kAucun;
    // Same three passes, returning the index of the first semaphore taken; only that one is taken.
    for (int i = 0; i < n; ++i)
        if (tab[i]->bTake(0)) return i;
    for (int i = 0; i < n; ++i)
        if (tab[i]->bTake(nMs / n)) return i;
    for (int i = 0; i < n; ++i)
        if (tab[i]->bTake(0)) return i;
    return kAucun;
}

// ------------------------------------------------------------------------ zones
CYVSharedMemory::~CYVSharedMemory() {
    CloseMemory();
}

bool CYVSharedMemory::bEchec() {
    // Keeps errno in m_nErrno and returns false, so failures read "return bEchec();".
    m_nErrno = errno;
    return false;
}

bool CYVSharedMemory::s_bExiste(std::wstring_view nom) {
    key_t nCle, nCleAdmin;
    // Only tells whether the data segment exists; its creator is not checked.
    return bClesZone(nom, &nCle, &nCleAdmin) && shmget(nCle, 0, 0) >= 0;
}

STCreateurs CYVSharedMemory::Surs(int32_t pid) const {
    STCreateurs surs;
    surs.uid1 = m_uidFichier;
    // The file's owner is always accepted; another process's pid adds that process's user, so its
    // semaphores pass bSemaphoreSur.
    if (pid > 0 && pid != getpid()) surs.uid2 = UtilisateurDe(pid);
    return surs;
}

bool CYVSharedMemory::bOuvreSegments(bool bEcriture, bool* pbAbsent) {
    *pbAbsent = false;
    const STCreateurs surs = Surs(0);
    // Read-only openers ask for 0444 rights; a segment this object has just created skips the
    // creator check.
    m_nId = IPC_OpenFileMapping(bEcriture ? 0666 : 0444, m_nCle);
    if (m_nId < 0) {
        *pbAbsent = errno == ENOENT;
        return bEchec();
    }
    if (m_nId != m_nIdCree && !bSegmentSur(m_nId, surs)) {
        m_nId = -1;
        return bEchec();
    }
    // The admin block has its own key; when absent it is created exclusively and m_bAdminCree
    // tells bAttach to set it up. Openers hold the zone's lock here, so two of them do not both
    // create it.
    m_nIdAdmin = shmget(m_nCleAdmin, sizeof(STAdminBlock), 0666);
    if (m_nIdAdmin >= 0 && !bSegmentSur(m_nIdAdmin, surs)) {
        m_nIdAdmin = -1;
        return bEchec();
    }
    if (m_nIdAdmin < 0 && errno == ENOENT) {
        m_nIdAdmin =
            shmget(m_nCleAdmin, sizeof(STAdminBlock), DroitsCreation(0666) | IPC_CREAT | IPC_EXCL);
        m_bAdminCree = m_nIdAdmin >= 0;
    }
    return m_nIdAdmin >= 0 || bEchec();
}

bool CYVSharedMemory::bAttach() {
    m_pAdresse = IPC_MapViewOfFile(m_nId, m_bEcriture ? 0 : SHM_RDONLY);
    if (!m_pAdresse) return bEchec();
    struct shmid_ds ds;
    if (shmctl(m_nId, IPC_STAT, &ds) != 0) return bEchec();
    // The size comes from the kernel, so an opener that passed no size still learns it.
    m_nTaille = ds.shm_segsz;
    m_pAdmin = static_cast<STAdminBlock*>(IPC_MapViewOfFile(m_nIdAdmin, 0));
    if (!m_pAdmin) return bEchec();
    // A block whose creator died before filling it in has version 0: it is ours to set up.
    if (m_bAdminCree || m_pAdmin->nVersion == 0) {
        std::memset(m_pAdmin, 0, sizeof(STAdminBlock));
        m_pAdmin->nVersion = 1;
    } else if (m_pAdmin->nVersion > 1) {
        // A version above 1 is a layout this code does not read: the block is let go and the zone
        // works without registration or notifications, bInscription then failing with EPROTO.
        IPC_UnmapViewOfFile(m_pAdmin);
        m_pAdmin = nullptr;
    }
    return true;
}

bool CYVSharedMemory::bOpenCreateMemory(std::wstring_view nom, bool bEcriture, uint64_t nTaille,
                                        int nPartage) {
    CloseMemory();
    m_nErrno = 0;
    if (!bClesZone(nom, &m_nCle, &m_nCleAdmin, &m_uidFichier)) return bEchec();
    m_nom = nom;
    m_bEcriture = bEcriture;
    m_nPartage = nPartage;
    // The lock is taken before anything else: opening, creating, attaching and the last close
    // never overlap.  A lock removed under us (the last user closed meanwhile) is made anew.
    for (int nEssai = 0;; ++nEssai) {
        // A new lock starts free. kAbandonne, or ENOENT from a set removed between the two semget
        // calls, goes round again, at most 21 tries before EAGAIN; a timeout or other error ends
        // the opening, removing a lock made here.
        m_nVerrou = IPC_CreateMutex(DroitsCreation(0666), false, m_nCle, &m_bVerrouCree);
        if (m_nVerrou < 0 && errno != ENOENT) return bEchec();
        if (m_nVerrou >= 0) {
            // Deliberate behaviour: shm-lock-bounded (docs/deliberate-behaviour.md)
            const EPrise e = m_bVerrouCree || bSemaphoreSur(m_nVerrou, Surs(0))
                                 ? IPC_PMutex(m_nVerrou, kDelaiVerrouMs, true)
                                 : EPrise::kErreur;
            if (e == EPrise::kPrise) break;
            if (e == EPrise::kDelai) errno = EAGAIN;
            if (e != EPrise::kAbandonne) {
                const int nErrno = errno;
                if (m_bVerrouCree) semctl(m_nVerrou, 0, IPC_RMID);
                m_nVerrou = -1;
                m_bVerrouCree = false;
                errno = nErrno;
                return bEchec();
            }
        }
        m_nVerrou = -1;
        if (nEssai == 20) {
            errno = EAGAIN;
            return bEchec();
        }
    }
    bool bAbsent = false;
    bool bOk = bOuvreSegments(bEcriture, &bAbsent);
    // Created only when absent and a size was given; IPC_EXCL makes a racing creator fail instead
    // of sharing, and a read-only creator gives the segment 0444 rights.
    if (!bOk && bAbsent && nTaille > 0) {
        m_nId = IPC_CreateFileMapping(DroitsCreation(bEcriture ? 0666 : 0444) | IPC_EXCL, nTaille,
                                      m_nCle);
        if (m_nId >= 0) {
            m_nIdCree = m_nId;
            bOk = bOuvreSegments(bEcriture, &bAbsent);
        } else {
            bEchec();
        }
    }
    bOk = bOk && bAttach();
    if (!bOk) {
        const int nErrno = m_nErrno;
        // Ferme(true) cleans up with the lock already held; m_nErrno is saved first since closing
        // can change errno.
        Ferme(true);
        m_nErrno = errno = nErrno;
        return false;
    }
    // The lock is released once attached; only then is the zone listed for closing at the end of
    // the process.
    IPC_VMutex(m_nVerrou, true);
    Enregistre(this, true);
    return true;
}

bool CYVSharedMemory::bOpenMemory(std::wstring_view nom, bool bEcriture) {
    // Size 0: never creates, so an absent zone fails with ENOENT.
    return bOpenCreateMemory(nom, bEcriture, 0, 0);
}

void CYVSharedMemory::Detache() {
    if (m_pAdresse) IPC_UnmapViewOfFile(m_pAdresse);
    if (m_pAdmin) IPC_UnmapViewOfFile(m_pAdmin);
    m_pAdresse = nullptr;
    m_pAdmin = nullptr;
}

void CYVSharedMemory::CloseMemory() {
    Ferme(false);
}

void CYVSharedMemory::Ferme(bool bVerrouTenu) {
    // Taking it off both lists first stops the notification thread from calling its procedure
    // while it closes.
    Enregistre(this, false);
    if (m_procedure) {
        std::lock_guard<std::recursive_mutex> g(SectionNotif());
        gtabZones.erase(std::remove(gtabZones.begin(), gtabZones.end(), this), gtabZones.end());
        m_procedure = nullptr;
    }
    // Without the lock (held elsewhere too long) nothing shared is touched: the zone's objects
    // stay for the processes still using it.
    if (m_nVerrou >= 0 && !bVerrouTenu &&
        IPC_PMutex(m_nVerrou, kDelaiVerrouMs, true) != EPrise::kPrise) {
        Detache();
    } else if (m_nVerrou >= 0) {
        // Unregistered first, so the copied list holds only other processes.
        Desinscription();
        std::vector<int32_t> restants;  // processes still listed: gone if we are the last user
        if (m_pAdmin)
            restants.assign(m_pAdmin->tabPid,
                            m_pAdmin->tabPid + std::min<int>(m_pAdmin->nInscrits, kMaxInscrits));
        Detache();
        // Deliberate behaviour: shm-last-user-removes (docs/deliberate-behaviour.md)
        // The last user removes the segments and the lock (someone waiting for the lock then
        // finds it gone and starts again).
        struct shmid_ds ds;
        bool bDernier;
        // Last user when no attachment is left after detaching; without a data segment, last only
        // when none exists under the key.
        if (m_nId >= 0)
            bDernier = shmctl(m_nId, IPC_STAT, &ds) == 0 && ds.shm_nattch == 0;
        else
            bDernier = shmget(m_nCle, 0, 0) < 0 && errno == ENOENT;
        if (bDernier) {
            // The notification semaphores of the listed processes go with the zone; this process's
            // own are closed below.
            for (int32_t pid : restants) RetireSemaphores(m_nom, pid);
            if (m_nId >= 0) IPC_DestroyFileMapping(m_nId);
            if (m_nIdAdmin >= 0) IPC_DestroyFileMapping(m_nIdAdmin);
            semctl(m_nVerrou, 0, IPC_RMID);
        } else if (m_nId < 0) {
            // An opening that failed beside a data segment it may not use: what it made goes.
            if (m_bAdminCree && m_nIdAdmin >= 0) IPC_DestroyFileMapping(m_nIdAdmin);
            if (m_bVerrouCree)
                semctl(m_nVerrou, 0, IPC_RMID);
            else
                IPC_VMutex(m_nVerrou, true);
        } else {
            IPC_VMutex(m_nVerrou, true);
        }
    } else {
        Detache();
    }
    // Each Close removes its set once no process counts as its user.
    m_semNotif.Close();
    m_semFinNotif.Close();
    m_nId = m_nIdCree = m_nIdAdmin = m_nVerrou = -1;
    m_nTaille = 0;
    m_bAdminCree = m_bVerrouCree = false;
}

bool CYVSharedMemory::bAccesExclusif() {
    if (m_nVerrou < 0) return false;
    // The same lock as opening and closing, taken with SEM_UNDO so a crash frees it; a timeout is
    // reported as EAGAIN.
    const EPrise e = IPC_PMutex(m_nVerrou, kDelaiVerrouMs, true);
    if (e == EPrise::kDelai) errno = EAGAIN;
    return e == EPrise::kPrise;
}

void CYVSharedMemory::TermineAccesExclusif() {
    if (m_nVerrou >= 0) IPC_VMutex(m_nVerrou, true);
}

bool CYVSharedMemory::bLitA(uint64_t nPosition, void* p, size_t n, size_t* pnLus) {
    if (pnLus) *pnLus = 0;
    if (!m_pAdresse) return false;
    if (!bAccesExclusif()) return bEchec();
    size_t nLus = 0;
    // Clipped to the zone: size 100, position 90 and 20 asked give 10 bytes; a position at or past
    // the end reads 0 and still succeeds.
    if (nPosition < m_nTaille) {
        nLus = static_cast<size_t>(std::min<uint64_t>(n, m_nTaille - nPosition));
        std::memcpy(p, static_cast<const char*>(m_pAdresse) + nPosition, nLus);
    }
    TermineAccesExclusif();
    if (pnLus) *pnLus = nLus;
    return true;
}

bool CYVSharedMemory::bEcritA(uint64_t nPosition, const void* p, size_t n, size_t* pnEcrits) {
    if (pnEcrits) *pnEcrits = 0;
    if (!m_pAdresse) return false;
    if (!m_bEcriture) {
        m_nErrno = errno = EACCES;
        return false;
    }
    // Waits for every other registered process to have handled the previous notification, then
    // writes under the lock and notifies after releasing it.
    PurgeSemaphoreFinNotif();
    if (!bAccesExclusif()) return bEchec();
    size_t nEcrits = 0;
    if (nPosition < m_nTaille) {
        nEcrits = static_cast<size_t>(std::min<uint64_t>(n, m_nTaille - nPosition));
        std::memcpy(static_cast<char*>(m_pAdresse) + nPosition, p, nEcrits);
    }
    TermineAccesExclusif();
    EnvoiNotif();
    if (pnEcrits) *pnEcrits = nEcrits;
    return true;
}

// ------------------------------------------------------------------------ registration
void CYVSharedMemory::RetireMorts() {
    if (!m_pAdmin) return;
    // Run under the lock by its callers. Living pids are compacted in order and the rest zeroed:
    // [10, 11, 12] with 11 gone becomes [10, 12], count 2, and 11's semaphores are removed; the
    // count read is clamped to kMaxInscrits.
    int n = std::min<int>(m_pAdmin->nInscrits, kMaxInscrits);
    int j = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t pid = m_pAdmin->tabPid[i];
        if (bVivant(pid)) {
            m_pAdmin->tabPid[j++] = pid;
            continue;
        }
        RetireSemaphores(m_nom, pid);
    }
    for (int i = j; i < kMaxInscrits; ++i) m_pAdmin->tabPid[i] = 0;
    m_pAdmin->nInscrits = static_cast<uint8_t>(j);
}

std::vector<int32_t> CYVSharedMemory::Inscrits() {
    std::vector<int32_t> r;
    // Empty when there is no admin block or the lock could not be had.
    if (!m_pAdmin || !bAccesExclusif()) return r;
    RetireMorts();
    r.assign(m_pAdmin->tabPid, m_pAdmin->tabPid + m_pAdmin->nInscrits);
    TermineAccesExclusif();
    return r;
}

bool CYVSharedMemory::bInscription() {
    if (!m_pAdmin) {
        errno = EPROTO;
        return false;
    }
    const int32_t nMoi = getpid();
    // Called with the lock held; dead pids are cleared first so their places can be reused.
    // Already listed gives true, a full table EUSERS.
    RetireMorts();
    const int n = m_pAdmin->nInscrits;
    for (int i = 0; i < n; ++i)
        if (m_pAdmin->tabPid[i] == nMoi) return true;
    if (n >= kMaxInscrits) {
        errno = EUSERS;
        return false;
    }
    m_pAdmin->tabPid[n] = nMoi;
    m_pAdmin->nInscrits = static_cast<uint8_t>(n + 1);
    return true;
}

void CYVSharedMemory::Desinscription() {
    if (!m_pAdmin) return;
    const int32_t nMoi = getpid();
    // Removes the first entry equal to this pid, shifting the rest left; called from Ferme under
    // the lock.
    const int n = std::min<int>(m_pAdmin->nInscrits, kMaxInscrits);
    for (int i = 0; i < n; ++i) {
        if (m_pAdmin->tabPid[i] != nMoi) continue;
        std::memmove(m_pAdmin->tabPid + i, m_pAdmin->tabPid + i + 1, (n - i - 1) * sizeof(int32_t));
        m_pAdmin->tabPid[n - 1] = 0;
        m_pAdmin->nInscrits = static_cast<uint8_t>(n - 1);
        return;
    }
}

// ------------------------------------------------------------------------ notifications
void CYVSharedMemory::EnvoiNotif() {
    const int32_t nMoi = getpid();
    // Each other registered process gets a post on its _SEMN set, if that exists and its creator
    // is accepted; with maximum 1, several writes before its thread wakes give one call. The
    // writer's own process is skipped.
    for (int32_t pid : Inscrits()) {
        if (pid == nMoi) continue;
        CYVSemProccess s;
        const STCreateurs surs = Surs(pid);
        if (s.bOpen(NomSemaphore(m_nom, L"_SEMN", pid), 1, &surs)) s.bPost(1);
    }
}

void CYVSharedMemory::PurgeSemaphoreFinNotif() {
    const int32_t nMoi = getpid();
    for (int32_t pid : Inscrits()) {
        if (pid == nMoi) continue;
        CYVSemProccess s;
        const STCreateurs surs = Surs(pid);
        // The _SEMF token starts at 1 and is posted back by that process's thread after its
        // procedure runs; taking it without giving it back makes the next write wait until the
        // notification of this one has been handled.
        if (!s.bOpen(NomSemaphore(m_nom, L"_SEMF", pid), 1, &surs)) continue;
        // Waits as long as the process is busy, but not for one that has gone.
        while (!s.bTake(200) && bVivant(pid)) {
        }
    }
}

bool CYVSharedMemory::bAttendFinNotif(int nMs) {
    const int32_t nMoi = getpid();
    // nMs below 1 waits without limit.
    const uint64_t nFin = nMs >= 1 ? MaintenantMs() + static_cast<uint64_t>(nMs) : UINT64_MAX;
    // Sized for the most processes the list can hold, so pointers pushed into pris stay valid.
    std::vector<CYVSemProccess> sems(kMaxInscrits);
    std::vector<CYVSemProccess*> pris;
    bool bOk = true;
    size_t i = 0;
    for (int32_t pid : Inscrits()) {
        if (pid == nMoi) continue;
        CYVSemProccess& s = sems[i++];
        const STCreateurs surs = Surs(pid);
        if (!s.bOpen(NomSemaphore(m_nom, L"_SEMF", pid), 1, &surs)) continue;  // gone meanwhile
        bool bPris = false;
        for (;;) {
            const uint64_t nMaintenant = MaintenantMs();
            if (nMaintenant >= nFin) break;
            // Slices of at most 200 ms let a process that dies holding its token be noticed.
            bPris = s.bTake(static_cast<int>(std::min<uint64_t>(200, nFin - nMaintenant)));
            if (bPris || !bVivant(pid)) break;
        }
        if (bPris) {
            pris.push_back(&s);
        } else if (bVivant(pid)) {
            bOk = false;
            break;
        }
    }
    // Tokens taken are given back, so this only waits; false means a living process kept its token
    // past the time.
    for (CYVSemProccess* s : pris) s->bPost(1);
    return bOk;
}

bool CYVSharedMemory::bSetCallbackNotif(Procedure procedure) {
    if (!m_pAdresse || !procedure) {
        errno = EINVAL;
        return false;
    }
    const int32_t nMoi = getpid();
    const STCreateurs surs = Surs(0);
    // Own _SEMN starts empty and _SEMF with its token, both with maximum 1; a failure closes what
    // was made.
    if (!m_semNotif.bCreate(NomSemaphore(m_nom, L"_SEMN", nMoi), m_nPartage, 0, 1, &surs) ||
        !m_semFinNotif.bCreate(NomSemaphore(m_nom, L"_SEMF", nMoi), m_nPartage, 1, 1, &surs)) {
        const int nErrno = errno;
        m_semNotif.Close();
        m_nErrno = errno = nErrno;
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(SectionNotif());
    // The process-wide section is held from here to the end, so the thread never sees the zone
    // before it is registered.
    if (!bAccesExclusif()) return bEchec();
    const bool bInscrit = bInscription();
    const int nErrno = errno;
    TermineAccesExclusif();
    if (!bInscrit) {
        m_semNotif.Close();
        m_semFinNotif.Close();
        m_nErrno = errno = nErrno;
        return false;
    }
    m_procedure = std::move(procedure);
    const bool bPresent = std::any_of(gtabZones.begin(), gtabZones.end(),
                                      [&](CYVSharedMemory* z) { return z->m_nom == m_nom; });
    // One entry per zone name: a second object on the same name is not listed.
    if (!bPresent) gtabZones.push_back(this);
    if (!gbThreadRunning) {
        // A thread that has stopped is joined before a new one is made; if pthread_create fails
        // the flag drops back so a later call tries again.
        if (gbThreadLance) pthread_join(gThreadNotif, nullptr);
        gbThreadRunning = true;
        gbThreadLance = pthread_create(&gThreadNotif, nullptr, s_ThreadCallbackNotifYVSharedMemory,
                                       nullptr) == 0;
        if (!gbThreadLance) gbThreadRunning = false;
    }
    return true;
}

void* CYVSharedMemory::s_ThreadCallbackNotifYVSharedMemory(void*) {
    // Signals meant for the host's threads (children ending, alarms, broken pipes) are not
    // taken here: a thread waiting for a child must be the one woken.
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    sigaddset(&s, SIGALRM);
    sigaddset(&s, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    if (gpfnDebutThread) gpfnDebutThread();
    while (gbThreadRunning) {
        std::vector<std::wstring> noms;
        std::vector<CYVSemProccess> sems;
        {
            std::lock_guard<std::recursive_mutex> g(SectionNotif());
            sems.resize(gtabZones.size());
            for (size_t i = 0; i < gtabZones.size(); ++i) {
                noms.push_back(gtabZones[i]->m_nom);
                const STCreateurs surs = gtabZones[i]->Surs(0);
                // Each round opens this process's _SEMN of every listed zone under the section; a
                // set not found leaves its slot closed.
                sems[i].bOpen(NomSemaphore(gtabZones[i]->m_nom, L"_SEMN", getpid()), 1, &surs);
            }
        }
        std::vector<CYVSemProccess*> ouverts;
        std::vector<size_t> places;
        for (size_t i = 0; i < sems.size(); ++i)
            if (sems[i].bOuvert()) {
                ouverts.push_back(&sems[i]);
                places.push_back(i);
            }
        // No zone to watch: sleeps 100 ms and looks again, which also notices a stop within that
        // time.
        if (ouverts.empty()) {
            const struct timespec ts { 0, 100000000 };
            nanosleep(&ts, nullptr);
            continue;
        }
        // 1000 ms shared among the sets; a stop is noticed at the next round.
        const int n = CYVSemProccess::s_nWaitMultipleAny(static_cast<int>(ouverts.size()),
                                                         ouverts.data(), 1000);
        if (n == CYVSemProccess::kAucun) continue;
        const std::wstring& nom = noms[places[n]];
        std::lock_guard<std::recursive_mutex> g(SectionNotif());
        for (size_t i = 0; i < gtabZones.size(); ++i) {
            CYVSharedMemory* z = gtabZones[i];
            if (z->m_nom != nom) continue;
            // Copied so that closing the zone inside the procedure does not destroy what is
            // running; it gets the zone's name and its 1-based place in gtabZones. The section is
            // recursive, so the procedure may close zones from this thread.
            Procedure procedure = z->m_procedure;
            if (procedure) procedure(nom, static_cast<int>(i) + 1);
            // The procedure may have closed the zone: look for it again before signalling.
            if (std::find(gtabZones.begin(), gtabZones.end(), z) != gtabZones.end())
                z->m_semFinNotif.bPost(1);
            break;
        }
    }
    if (gpfnFinThread) gpfnFinThread();
    return nullptr;
}

bool CYVSharedMemory::s_bInitYVSharedMemory() {
    return true;
}

void CYVSharedMemory::s_TermYVSharedMemory() {
    {
        std::lock_guard<std::recursive_mutex> g(SectionNotif());
        // The flag is cleared under the section but the join happens outside it, since the thread
        // may be waiting for the section to run a procedure.
        gbThreadRunning = false;
    }
    if (gbThreadLance) pthread_join(gThreadNotif, nullptr);
    gbThreadLance = false;
}

void CYVSharedMemory::s_DefinitCrochetsThread(void (*pfnDebut)(), void (*pfnFin)()) {
    // Read by the thread only when it starts and ends, so hooks set later apply to the next
    // thread.
    gpfnDebutThread = pfnDebut;
    gpfnFinThread = pfnFin;
}

// ------------------------------------------------------------------------ stream
bool CFileSharedMemory::bRead(void* p, size_t n, size_t* pnLus) {
    size_t nLus = 0;
    // The position moves by what was actually copied, which is less than asked near the end.
    if (!bLitA(static_cast<uint64_t>(m_nPosition), p, n, &nLus)) return false;
    m_nPosition += static_cast<int64_t>(nLus);
    if (pnLus) *pnLus = nLus;
    return true;
}

bool CFileSharedMemory::bWrite(const void* p, size_t n, size_t* pnEcrits) {
    size_t nEcrits = 0;
    if (!bEcritA(static_cast<uint64_t>(m_nPosition), p, n, &nEcrits)) return false;
    m_nPosition += static_cast<int64_t>(nEcrits);
    if (pnEcrits) *pnEcrits = nEcrits;
    return true;
}

bool CFileSharedMemory::bSeek(int64_t nDeplacement, int nOrigine) {
    const auto nTaille = static_cast<int64_t>(this->nTaille());
    int64_t nBase = 0;
    if (nOrigine == kCourant) nBase = m_nPosition;
    if (nOrigine == kFin) nBase = nTaille;
    // Refuses a move that would overflow. The result must lie in [0, size), except from kFin,
    // which also allows the end: with size 100, (0, kFin) gives 100 while (100, start) is refused.
    if ((nDeplacement > 0 && nBase > INT64_MAX - nDeplacement)) return false;
    const int64_t nNouvelle = nBase + nDeplacement;
    if (nNouvelle < 0) return false;
    if (nOrigine == kFin ? nNouvelle > nTaille : nNouvelle >= nTaille) return false;
    m_nPosition = nNouvelle;
    return true;
}

}  // namespace yv::shm
