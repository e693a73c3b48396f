// IXStream: the byte stream behind every Korvane file handle.
//
// A stream is reference-counted (AddRef / dwRelease, atomic) and keeps the details of its last
// failure in a CStreamError: a level (1 nothing to report, 3 failed), the system error (an errno
// value, or kLockConflict when another process holds a lock), the number of the message that
// describes the failure and the name shown in it, plus debug lines.  Nothing here knows the host:
// the binding turns a CStreamError into the component's error object.
//
// Offsets and sizes are 64-bit on every platform.  The base class supplies the positioned read
// and write (seek when the position differs, then the plain form) and answers failure for the
// operations a stream kind may not have (open, size, locks).  CDiskFile (disk_file.h) is the disk
// implementation; shared-memory zones provide their own subclass and sit in the same table of
// handles (handle_table.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace yv::files {

// System error value stored instead of errno when a lock is held by another process.
inline constexpr uint32_t kLockConflict = 0x80000000u;

// Messages that describe a stream failure (with the file name as parameter; 28145 also takes
// the offset and the length of the range).
enum eMessageFichier : uint32_t {
    MSG_FLUSH = 28001,
    MSG_OUVERTURE_CREATION = 28002,
    MSG_LECTURE = 28003,
    MSG_TAILLE = 28004,
    MSG_POSITION = 28005,
    MSG_ECRITURE = 28008,
    MSG_OUVERTURE = 28139,
    MSG_CREATION = 28140,
    MSG_BLOCAGE = 28145,
};

struct CStreamError {
    int32_t nNiveau = 1;    // 1 nothing to report, 3 failed
    uint32_t nSysteme = 0;  // errno, or kLockConflict
    uint32_t nMessage = 0;  // eMessageFichier, 0 for none
    std::wstring sNom;      // the file name shown in the message
    int64_t nOffset = 0;    // range of a failed lock (message 28145)
    int64_t nLongueur = 0;
    std::string sDebug;  // debug lines, "\r\n"-separated

    void RAZ() { *this = CStreamError{}; }
    bool bEchec() const { return nNiveau > 1; }
    bool bConflitVerrou() const { return nSysteme == kLockConflict; }
    void AjouteDebug(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
};

class IXStream {
  public:
    enum eACCESS : int32_t {
        ACCESS_DEFAUT = -1,
        ACCESS_LECTURE = 0,
        ACCESS_ECRITURE = 1,
        ACCESS_LECTURE_ECRITURE = 2
    };
    enum eSHARE : int32_t { SHARE_LECTURE = 0, SHARE_EXCLUSIF = 1, SHARE_AUCUN = 2 };
    enum eCREATE : int32_t { CREATE_EXISTANT = 0, CREATE_SI_ABSENT = 0x40, CREATE_TRONQUE = 0x240 };
    enum eFLAG : int32_t { FLAG_AUCUN = 0, FLAG_REPERTOIRE = 0x10000 };
    enum eSEEK : int32_t { SEEK_DEBUT = 0, SEEK_COURANT = 1, SEEK_FIN = 2 };
    enum eGROW : int32_t { GROW_ABSOLU = 0, GROW_RELATIF = 1 };

    IXStream() = default;
    IXStream(const IXStream&) = delete;
    IXStream& operator=(const IXStream&) = delete;
    virtual ~IXStream() = default;

    uint32_t dwAddRef() { return ++m_nRef; }
    // Drops one reference; the object is destroyed at zero.
    uint32_t dwRelease() {
        uint32_t n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }

    virtual bool bOpen(const std::wstring& sNom, eACCESS eAccess, eSHARE eShare, eCREATE eCreate,
                       eFLAG eFlag, bool* pbCree);
    virtual void Close() = 0;
    // Unpositioned transfers at the current offset.  bRead with a null count is an exact read
    // (fewer bytes than asked fail); with a count a short read succeeds.
    virtual bool bWrite(const void* p, uint32_t nTaille, uint32_t* pnEcrit) = 0;
    virtual bool bRead(void* p, uint32_t nTaille, uint32_t* pnLu) = 0;
    // Positioned transfers: seek first when the offset differs from the current one.
    bool bWrite(int64_t nOffset, const void* p, uint32_t nTaille, uint32_t* pnEcrit);
    bool bRead(int64_t nOffset, void* p, uint32_t nTaille, uint32_t* pnLu);
    virtual bool bSeek(int64_t nOffset, eSEEK eOrigine);
    virtual int64_t oGetSize();      // -1 on failure; the offset is kept
    virtual int64_t oGetSizeFast();  // -1 on failure; leaves the offset at the end
    virtual bool bFlush();
    virtual bool bSetSize(int64_t nTaille, eGROW eGrow);
    virtual bool bLockFile(int64_t nOffset, int64_t nLongueur);
    virtual bool bUnlockFile(int64_t nOffset, int64_t nLongueur);
    virtual bool bLockFileEx(bool bBloque, bool bExclusif);
    virtual int64_t oGetOffset() const = 0;
    // Read-ahead for the line readers (line_reader.h).  bApercu answers the bytes that follow the
    // current offset without moving it (an empty view at the end of the data; false on a read
    // failure); Avance moves the offset over n of those bytes.  The base form reads a block and
    // seeks back; a disk file keeps a buffer that every other operation discards first.
    virtual bool bApercu(const unsigned char** pp, size_t* pn);
    virtual bool bAvance(size_t n);
    virtual bool bIsOpen() const = 0;
    // The name used in messages: the one given by vbSetNameForError, else the name at open.
    virtual std::wstring sGetName() const { return m_sNomErreur; }
    void vbSetNameForError(const std::wstring& sNom) { m_sNomErreur = sNom; }

    CStreamError& Erreur() { return m_clErreur; }
    const CStreamError& Erreur() const { return m_clErreur; }

  protected:
    // Records a failure: level 3, the system error and the message with the stream's name.
    void Echec(uint32_t nSysteme, uint32_t nMessage);

    CStreamError m_clErreur;
    std::wstring m_sNomErreur;

  private:
    std::atomic<uint32_t> m_nRef{1};
    std::string m_sApercu;  // base read-ahead: one block read then sought back
};

}  // namespace yv::files
