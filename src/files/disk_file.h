// CDiskFile: IXStream on a POSIX file descriptor.
//
// Opening takes an access (read, write, both), a whole-file lock choice (shared read lock,
// exclusive write lock, none), a creation choice (existing only; create when missing; create
// or truncate) and whether a directory may be opened.  Locks are fcntl record locks, set without
// waiting; a lock held by another process fails with the system error kLockConflict.  Offsets
// are 64-bit on both widths (open64 / lseek64 / ftruncate64 / F_SETLK64).  Names are wide
// strings, handed to the system in UTF-8; a backslash in a name is taken as a "/".
//
// The offset is cached: every read, write and seek keeps it.  The line readers read through a
// 256 KiB read-ahead buffer (bApercu / bAvance); the descriptor's own position then runs ahead of
// the cached offset, and every other operation first puts the descriptor back at the cached
// offset and drops the buffer, so reads, writes and seeks may be mixed freely with line reads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/xstream.h"

namespace yv::files {

class CDiskFile : public IXStream {
  public:
    CDiskFile() = default;
    ~CDiskFile() override;

    bool bOpen(const std::wstring& sNom, eACCESS eAccess, eSHARE eShare, eCREATE eCreate,
               eFLAG eFlag, bool* pbCree) override;
    void Close() override;
    using IXStream::bRead;
    using IXStream::bWrite;
    bool bWrite(const void* p, uint32_t nTaille, uint32_t* pnEcrit) override;
    bool bRead(void* p, uint32_t nTaille, uint32_t* pnLu) override;
    bool bSeek(int64_t nOffset, eSEEK eOrigine) override;
    int64_t oGetSize() override;
    int64_t oGetSizeFast() override;
    bool bFlush() override;
    bool bSetSize(int64_t nTaille, eGROW eGrow) override;
    bool bLockFile(int64_t nOffset, int64_t nLongueur) override;
    bool bUnlockFile(int64_t nOffset, int64_t nLongueur) override;
    bool bLockFileEx(bool bBloque, bool bExclusif) override;
    int64_t oGetOffset() const override { return m_nOffset; }
    bool bIsOpen() const override { return m_nFd >= 0; }
    std::wstring sGetName() const override;
    bool bApercu(const unsigned char** pp, size_t* pn) override;
    bool bAvance(size_t n) override;

    // Range locks without error reporting: a write lock when the file was opened for writing,
    // a read lock otherwise; bLockShare always a read lock.
    bool bLock(int64_t nOffset, int64_t nLongueur);
    bool bUnlock(int64_t nOffset, int64_t nLongueur);
    bool bLockShare(int64_t nOffset, int64_t nLongueur);
    // Writes one byte at nTaille - 1 (nothing for 0).
    bool bExtendFile(int64_t nTaille);
    // Opens with an exclusive lock and tries again while the lock is held elsewhere: with
    // bParNombre false for up to nLimite milliseconds (100 ms between tries), otherwise at most
    // nLimite times (yielding between tries).  Any other failure ends at once.
    bool bOpenExclusifReessais(const std::wstring& sNom, bool bParNombre, uint32_t nLimite,
                               eACCESS eAccess, eCREATE eCreate, eFLAG eFlag, bool* pbCree);

    // Opens an existing regular file read only, without lock and without ever waiting on it (a
    // FIFO or a device is refused at once: *pbPasRegulier set, system error EISDIR or EINVAL,
    // message MSG_OUVERTURE).
    bool bOuvreLectureReguliere(const std::wstring& sNom, bool* pbPasRegulier);
    // Takes an open descriptor (its access mode read from it) as this stream's file, named sNom;
    // the stream closes it.  False, with the descriptor closed, when a lock cannot be set.
    bool bAdopte(int nFd, const std::wstring& sNom, eSHARE eShare);

    // Absolute path of the file (set at open).
    const std::wstring& sGetChemin() const { return m_sChemin; }
    int nGetDescripteur() const { return m_nFd; }
    bool bEcritureAutorisee() const;

    static constexpr size_t kTailleApercu = 0x40004;

  private:
    bool bPoseVerrou(int nType, int64_t nOffset, int64_t nLongueur, bool bAttend);
    // Puts the descriptor back at the cached offset when the read-ahead buffer holds bytes.
    bool bResynchronise();
    void EchecSysteme(int nErrno, uint32_t nMessage);
    // Names the stream for a new open: closes the old file, clears the error, refuses a name
    // with a zero inside (the system would see it cut short).
    bool bPrepareNom(const std::wstring& sNom, uint32_t nMessage);
    bool bPoseVerrouOuverture(int nFd, eSHARE eShare);

    std::wstring m_sChemin;
    std::wstring m_sNomOuverture;
    int m_nFd = -1;
    int64_t m_nOffset = 0;
    int m_nFlags = -1;
    std::unique_ptr<unsigned char[]> m_pApercu;
    size_t m_nDebutApercu = 0;  // first unread byte of the buffer
    size_t m_nFinApercu = 0;    // bytes held
};

// UTF-8 form of a wide file name for the system calls (a code point above 0x10FFFF gives '?').
std::string sNomSysteme(const std::wstring& sNom);
// Wide form of a name the system gives (lenient: a byte that does not fit a sequence is taken
// as it comes).
std::wstring sDepuisSysteme(std::string_view s);

}  // namespace yv::files
