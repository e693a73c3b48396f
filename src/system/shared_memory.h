// Named memory zones shared between processes, named semaphores and write notifications.
//
// A zone is a System V shared-memory segment named by a Korvane name: its first character
// (in code page 1252) is the project identifier and the rest a path, which must name an
// existing file, handed to ftok.  Three System V objects belong to a zone "Xpath":
//
//   data segment          ftok("path", 'X')        the zone's bytes; size fixed at creation
//   administration block  ftok("path_ADM", 'X')    84 bytes, layout below ("path_ADM" must
//                                                  exist too)
//   zone lock             the data segment's key   one semaphore, taken with SEM_UNDO
//
// A missing file is an error (ENOENT): ftok would answer -1 and every such zone would share
// that one key.
//
// Administration block (little-endian, the same on i386 and x86_64):
//   offset 0  uint8   layout version, 1; a block with a higher version is not used
//   offset 1  uint8   number of registered processes, 0 to 20
//   offset 2  uint16  reserved
//   offset 4  int32[20] identifiers of the registered processes, in registration order
// A process registers when it asks to be notified of writes.
//
// Notifications.  Each registered process P owns two named semaphores, "NAME_SEMN<P>" (posted
// by a writer: the zone changed) and "NAME_SEMF<P>" (posted by P when it has handled a
// notification; 1 while P is idle).  A write first takes one unit of SEMF of every other
// registered process (a process still busy with the previous notification holds the writer
// back; this happens before the zone lock is taken, so a notified process may read the zone
// meanwhile), copies the bytes under the zone lock, then posts SEMN of every other registered
// process.  The notification thread of P takes its SEMN, calls the zone's procedure and posts
// SEMF.  fMemAttend takes (and gives back) SEMF of every other registered process: it returns
// once all have handled the last write.  A registered process that no longer exists is dropped
// from the block whenever a writer or a waiter finds it gone, so it never blocks anyone.
//
// Named semaphores are System V sets of two: number 0 holds the count, number 1 the number of
// users (kept with SEM_UNDO, so a process that dies stops counting); the last user to close a
// set removes it.  The key of a name is the 32-bit FNV-1a hash of its code points written as
// little-endian 32-bit units (0 becomes 1); every process that shares these semaphores derives
// keys this way.
//
// Cleanup: the last process to close a zone (no attachment left) removes its two segments and
// its lock.
//
// Rights.  Segments and semaphores are created like files: 0666 (0444 for a data segment
// created read-only) less the process's umask.  With the usual umask 022 only the creating
// user may write to a zone, take its lock or post its semaphores, so the zone stays among that
// user's processes (and root's); a program that shares zones between users sets its umask, as
// it would for files it shares (002 for a group, 0 for everyone).  An existing object is used
// only when its creator is trusted: the calling user, root, or the owner of the zone's file
// (the one entitled to make the zone); for another registered process's semaphore, that
// process's user too.  Anything else is refused with EPERM: a user who made the object first
// could otherwise read what a service writes, or hold its lock.
//
// Waits.  The zone lock is never waited for more than kDelaiVerrouMs: opening, reading,
// writing or registering then fails with EAGAIN, closing goes on without it (and leaves the
// zone's objects in place).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yv::shm {

struct STAdminBlock {
    uint8_t nVersion;
    uint8_t nInscrits;
    uint16_t nReserve;
    int32_t tabPid[20];
};
static_assert(sizeof(STAdminBlock) == 84);
inline constexpr int kMaxInscrits = 20;

inline constexpr int kDelaiVerrouMs = 5000;

// ------------------------------------------------------------------------ rights
// The rights of a new System V object: nDroits less the process's umask.
int DroitsCreation(int nDroits);
// The users besides the caller and root whose objects are trusted (-1: none).
struct STCreateurs {
    uid_t uid1 = static_cast<uid_t>(-1);
    uid_t uid2 = static_cast<uid_t>(-1);
    bool bAccepte(uid_t nCreateur) const;
};
// The creator of an existing segment or semaphore set is trusted; false (errno EPERM, or the
// error of IPC_STAT) otherwise.
bool bSegmentSur(int nId, const STCreateurs& surs);
bool bSemaphoreSur(int nId, const STCreateurs& surs);

// ------------------------------------------------------------------------ System V layer
int IPC_OpenFileMapping(int nPermissions, key_t nCle);
int IPC_CreateFileMapping(int nPermissions, uint64_t nTaille, key_t nCle);
void* IPC_MapViewOfFile(int nId, int nFlags);  // null on failure
bool IPC_UnmapViewOfFile(const void* p);
bool IPC_DestroyFileMapping(int nId);
// One semaphore: 0 when bPossede (the creator holds it), else 1.  An existing one is opened.
int IPC_CreateMutex(int nPermissions, bool bPossede, key_t nCle, bool* pbCree = nullptr);
enum class EPrise { kPrise, kDelai, kAbandonne, kErreur };
// nDelaiMs < 0: no limit; 0: no wait.
EPrise IPC_PMutex(int nId, int nDelaiMs, bool bUndo);
bool IPC_VMutex(int nId, bool bUndo);

// Keys of a zone name and the owner of its file; false (errno set) when the name or its files
// do not allow one.
bool bClesZone(std::wstring_view nom, key_t* pnCleDonnees, key_t* pnCleAdmin,
               uid_t* puidFichier = nullptr);

// ------------------------------------------------------------------------ named semaphores
class CYVSemProccess {
  public:
    static constexpr int kAucun = 258;  // s_nWaitMultipleAny: none was taken

    CYVSemProccess() = default;
    CYVSemProccess(const CYVSemProccess&) = delete;
    CYVSemProccess& operator=(const CYVSemProccess&) = delete;
    CYVSemProccess(CYVSemProccess&& o) noexcept : m_nId(o.m_nId), m_nMaximum(o.m_nMaximum) {
        o.m_nId = -1;
    }
    ~CYVSemProccess() { Close(); }

    static key_t sCle(std::wstring_view nom);
    // Creates the set (rights 0666 less the umask) or opens it when it exists.  With `pSurs`, an
    // existing set made by someone else than the caller, root or the users it names is refused
    // (EPERM).
    bool bCreate(std::wstring_view nom, int nPartage, int nInitial, int nMaximum,
                 const STCreateurs* pSurs = nullptr);
    bool bOpen(std::wstring_view nom, int nMaximum, const STCreateurs* pSurs = nullptr);
    bool bPost(int n = 1);
    bool bTake();
    bool bTake(int nMs);
    void Close();
    bool bOuvert() const { return m_nId >= 0; }
    int nValeur() const;  // current count, -1 on error

    static bool s_bWaitMultipleAll(int n, CYVSemProccess** tab, int nMs);
    static int s_nWaitMultipleAny(int n, CYVSemProccess** tab, int nMs);

  private:
    bool bUtilise(int nId, int nMaximum, const STCreateurs* pSurs);
    int m_nId = -1;
    int m_nMaximum = 0;
};

// ------------------------------------------------------------------------ zones
class CYVSharedMemory {
  public:
    // The procedure called on the notification thread: zone name and 1-based place of the zone
    // among this process's zones with a procedure.
    using Procedure = std::function<void(const std::wstring& nom, int nPlace)>;

    CYVSharedMemory() = default;
    CYVSharedMemory(const CYVSharedMemory&) = delete;
    CYVSharedMemory& operator=(const CYVSharedMemory&) = delete;
    virtual ~CYVSharedMemory();

    // Opens the zone, creating it with nTaille bytes when it does not exist.
    bool bOpenCreateMemory(std::wstring_view nom, bool bEcriture, uint64_t nTaille, int nPartage);
    // Opens an existing zone.
    bool bOpenMemory(std::wstring_view nom, bool bEcriture);
    static bool s_bExiste(std::wstring_view nom);
    void CloseMemory();

    bool bCree() const { return m_nIdCree >= 0; }  // this process created the data segment
    uint64_t nTaille() const { return m_nTaille; }
    bool bEcriture() const { return m_bEcriture; }
    const std::wstring& nom() const { return m_nom; }
    int nErrno() const { return m_nErrno; }

    bool bAccesExclusif();
    void TermineAccesExclusif();

    // Copies under the zone lock; the count is cut at the end of the zone.
    bool bLitA(uint64_t nPosition, void* p, size_t n, size_t* pnLus);
    // Writes and notifies the other registered processes.
    bool bEcritA(uint64_t nPosition, const void* p, size_t n, size_t* pnEcrits);

    // Registers this process for notifications of this zone, calling `procedure`.
    bool bSetCallbackNotif(Procedure procedure);
    void EnvoiNotif();
    // Waits until every other registered process has handled the last notification (nMs < 1:
    // no limit).
    bool bAttendFinNotif(int nMs);
    void PurgeSemaphoreFinNotif();
    // Registered processes (a copy of the block's list).
    std::vector<int32_t> Inscrits();

    // Process-wide notification machinery.  The hooks run at the start and end of the
    // notification thread (the host is told about library threads).
    static bool s_bInitYVSharedMemory();
    static void s_TermYVSharedMemory();
    static void s_DefinitCrochetsThread(void (*pfnDebut)(), void (*pfnFin)());

  private:
    bool bOuvreSegments(bool bEcriture, bool* pbAbsent);
    bool bAttach();
    void Detache();
    void Ferme(bool bVerrouTenu);
    bool bInscription();
    void Desinscription();
    // Drops registered processes that no longer exist (lock held).
    void RetireMorts();
    // The trusted creators of the semaphores of registered process `pid` (0: this process).
    STCreateurs Surs(int32_t pid) const;
    static void* s_ThreadCallbackNotifYVSharedMemory(void*);
    bool bEchec();

    int m_nId = -1;
    void* m_pAdresse = nullptr;
    uint64_t m_nTaille = 0;
    bool m_bEcriture = false;
    std::wstring m_nom;
    int m_nPartage = 0;
    int m_nIdCree = -1;
    int m_nIdAdmin = -1;
    STAdminBlock* m_pAdmin = nullptr;
    int m_nVerrou = -1;
    bool m_bAdminCree = false;
    bool m_bVerrouCree = false;  // this process made the zone lock when opening
    Procedure m_procedure;
    CYVSemProccess m_semNotif, m_semFinNotif;
    int m_nErrno = 0;
    key_t m_nCle = -1, m_nCleAdmin = -1;
    uid_t m_uidFichier = static_cast<uid_t>(-1);  // owner of the zone's file
};

// The zone as a byte stream with a current position.
class CFileSharedMemory : public CYVSharedMemory {
  public:
    enum EOrigine { kDebut = 0, kCourant = 1, kFin = 2 };
    bool bRead(void* p, size_t n, size_t* pnLus);
    bool bWrite(const void* p, size_t n, size_t* pnEcrits);
    bool bSeek(int64_t nDeplacement, int nOrigine);
    int64_t oGetSize() const { return static_cast<int64_t>(nTaille()); }
    int64_t oGetOffset() const { return m_nPosition; }
    void Close() { CloseMemory(); }

  private:
    int64_t m_nPosition = 0;
};

}  // namespace yv::shm
