/*
 * Reads and writes disk files through POSIX descriptors behind the IXStream interface. In the base
 * class most operations fail or answer -1, and positioned reads and writes seek first. CDiskFile
 * converts wide names to UTF-8 and keeps an absolute path for messages. It can take a whole-file
 * fcntl lock for the share mode and loops over partial reads and writes. It keeps a preview buffer
 * that reads ahead of m_nOffset. Every read, write, seek or size query first calls bResynchronise,
 * which puts the descriptor back at m_nOffset. Failures are recorded in m_clErreur through Echec,
 * at level 3, with a system error and a message number.
 */
#include "files/disk_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/posix_io.h"
#include "runtime/unicode.h"

namespace yv::files {

// ------------------------------------------------------------------------------ CStreamError

void CStreamError::AjouteDebug(const char* pszFormat, ...) {
    // Text longer than the buffer is cut by vsnprintf. Successive debug lines are joined with
    // CRLF.
    char sz[256];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    if (!sDebug.empty()) sDebug += "\r\n";
    sDebug += sz;
}

// ------------------------------------------------------------------------------ IXStream

void IXStream::Echec(uint32_t nSysteme, uint32_t nMessage) {
    // The name comes from the virtual sGetName. The stream's address is added as a debug line.
    m_clErreur.nNiveau = 3;
    m_clErreur.nSysteme = nSysteme;
    m_clErreur.nMessage = nMessage;
    m_clErreur.sNom = sGetName();
    m_clErreur.AjouteDebug("##(IXStream)-Handle=<%p>##", static_cast<void*>(this));
}

// The base class opens nothing. *pbCree is still cleared so the caller never reads a stale value.
bool IXStream::bOpen(const std::wstring&, eACCESS, eSHARE, eCREATE, eFLAG, bool* pbCree) {
    if (pbCree) *pbCree = false;
    return false;
}

bool IXStream::bWrite(int64_t nOffset, const void* p, uint32_t nTaille, uint32_t* pnEcrit) {
    // Seeks only when the position differs from the current offset. A failed seek writes nothing.
    if (nOffset != oGetOffset() && !bSeek(nOffset, SEEK_DEBUT)) return false;
    return bWrite(p, nTaille, pnEcrit);
}

bool IXStream::bRead(int64_t nOffset, void* p, uint32_t nTaille, uint32_t* pnLu) {
    if (nOffset != oGetOffset() && !bSeek(nOffset, SEEK_DEBUT)) return false;
    return bRead(p, nTaille, pnLu);
}

// Base defaults: seeking, resizing and locking fail, the sizes are -1, and flushing succeeds.
bool IXStream::bSeek(int64_t, eSEEK) {
    return false;
}
int64_t IXStream::oGetSize() {
    return -1;
}
int64_t IXStream::oGetSizeFast() {
    return -1;
}
bool IXStream::bFlush() {
    return true;
}
bool IXStream::bSetSize(int64_t, eGROW) {
    return false;
}
bool IXStream::bLockFile(int64_t, int64_t) {
    return false;
}
bool IXStream::bUnlockFile(int64_t, int64_t) {
    return false;
}
bool IXStream::bLockFileEx(bool, bool) {
    return false;
}

// Reads up to 4096 bytes into m_sApercu, then seeks back so the bytes stay unread. For example, at
// offset 100 it reads 4096 bytes and then seeks back to 100. With nothing read, the position has
// not moved, so no seek is made.
bool IXStream::bApercu(const unsigned char** pp, size_t* pn) {
    constexpr uint32_t kBloc = 4096;
    int64_t nDebut = oGetOffset();
    m_sApercu.resize(kBloc);
    uint32_t nLu = 0;
    if (!bRead(m_sApercu.data(), kBloc, &nLu)) return false;
    m_sApercu.resize(nLu);
    if (nLu && !bSeek(nDebut, SEEK_DEBUT)) return false;
    *pp = reinterpret_cast<const unsigned char*>(m_sApercu.data());
    *pn = m_sApercu.size();
    return true;
}

// Drops the preview and moves forward relative to the current position. Zero succeeds without a
// seek.
bool IXStream::bAvance(size_t n) {
    m_sApercu.clear();
    return n == 0 || bSeek(static_cast<int64_t>(n), SEEK_COURANT);
}

// ------------------------------------------------------------------------------ CDiskFile

std::string sNomSysteme(const std::wstring& sNom) {
    // Encodes each wide character as UTF-8 and appends as many bytes as UTF32ToUTF8 reports. The
    // reserve is only a lower bound.
    std::string s;
    s.reserve(sNom.size());
    char octets[4];
    for (wchar_t wc : sNom)
        s.append(octets, size_t(UTF32ToUTF8(static_cast<uint32_t>(wc), octets)));
    return s;
}

// Decodes UTF-8 leniently. A lead byte of F0 or above takes three continuation bytes, E0 or above
// two, and C0 or above one. A non-continuation byte ends the sequence early. Other bytes are taken
// as their own value. For example, C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9.
std::wstring sDepuisSysteme(std::string_view s) {
    std::wstring w;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i++]);
        uint32_t cp = c;
        int n = 0;
        if (c >= 0xF0)
            cp = c & 0x07, n = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, n = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, n = 1;
        while (n-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
        w += static_cast<wchar_t>(cp);
    }
    return w;
}

namespace {

std::wstring sCheminAbsolu(const std::wstring& sNom) {
    // A name that starts with a slash is kept as given. Otherwise the working directory is put in
    // front, with no handling of "." or "..". If getcwd fails, for example on a path over 4096
    // bytes, the name is returned as given.
    if (!sNom.empty() && sNom[0] == L'/') return sNom;
    char sz[4096];
    if (!getcwd(sz, sizeof sz)) return sNom;
    // The working directory is UTF-8.
    std::wstring s = sDepuisSysteme(sz);
    // The root "/" already ends with a slash, so none is added.
    if (s.empty() || s.back() != L'/') s += L'/';
    return s + sNom;
}

// These are the errors fcntl gives when another process holds a conflicting lock, or when waiting
// would deadlock.
bool bEstVerrouAilleurs(int nErrno) {
    return nErrno == EAGAIN || nErrno == EACCES || nErrno == EDEADLK;
}

}  // namespace

// Closes without recording any error.
CDiskFile::~CDiskFile() {
    if (m_nFd >= 0) ::close(m_nFd);
}

// For messages: the error's own name first, then the name given to open, then the absolute path.
std::wstring CDiskFile::sGetName() const {
    if (!m_sNomErreur.empty()) return m_sNomErreur;
    if (!m_sNomOuverture.empty()) return m_sNomOuverture;
    return m_sChemin;
}

void CDiskFile::EchecSysteme(int nErrno, uint32_t nMessage) {
    Echec(static_cast<uint32_t>(nErrno), nMessage);
}

// Decides between a write lock and a read lock, since fcntl takes a write lock only on a
// descriptor opened for writing.
bool CDiskFile::bEcritureAutorisee() const {
    return m_nFd >= 0 && (m_nFlags & O_ACCMODE) != O_RDONLY;
}

// Each opening starts from a clean state: the previous error is cleared and an open descriptor is
// closed. m_sChemin serves only for messages; the system is given the name as passed.
bool CDiskFile::bPrepareNom(const std::wstring& sNom, uint32_t nMessage) {
    m_clErreur.RAZ();
    if (m_nFd >= 0) Close();
    m_sNomOuverture = sNom;
    // A name with a zero inside would reach the system cut short, naming another file.
    if (sNom.find(L'\0') != std::wstring::npos) {
        // The raw name is kept so the error can name it.
        m_sChemin = sNom;
        EchecSysteme(EINVAL, nMessage);
        return false;
    }
    m_sChemin = sCheminAbsolu(sNom);
    return true;
}

// A whole-file lock: l_start 0 with l_len 0 covers the file to its end and beyond. SHARE_AUCUN
// takes no lock. On failure the descriptor is already closed, so the caller must not close it
// again. A lock held elsewhere is reported as kLockConflict.
bool CDiskFile::bPoseVerrouOuverture(int nFd, eSHARE eShare) {
    if (eShare == SHARE_AUCUN) return true;
    struct flock64 fl {};
    fl.l_type = static_cast<short>(eShare == SHARE_EXCLUSIF ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    // F_SETLK64 does not wait: a conflict fails at once.
    if (::fcntl(nFd, F_SETLK64, &fl) == 0) return true;
    const int nErrno = errno;
    ::close(nFd);
    errno = bEstVerrouAilleurs(nErrno) ? static_cast<int>(kLockConflict) : nErrno;
    return false;
}

bool CDiskFile::bOpen(const std::wstring& sNomDonne, eACCESS eAccess, eSHARE eShare,
                      eCREATE eCreate, eFLAG eFlag, bool* pbCree) {
    // Backslashes become slashes before the name is used.
    std::wstring sNom = sNomDonne;
    for (wchar_t& c : sNom)
        if (c == L'\\') c = L'/';
    bool bCree = false;
    if (pbCree) *pbCree = false;
    // The message number follows the creation mode.
    uint32_t nMessage = MSG_OUVERTURE;
    if (eCreate == CREATE_SI_ABSENT) nMessage = MSG_OUVERTURE_CREATION;
    if (eCreate == CREATE_TRONQUE) nMessage = MSG_CREATION;
    if (!bPrepareNom(sNom, nMessage)) return false;
    const std::string sSysteme = sNomSysteme(sNom);

    struct stat64 st;
    // A directory is opened only with FLAG_REPERTOIRE and an existing directory. It is then opened
    // read-only with O_DIRECTORY, with no creation and no lock.
    const bool bRepertoire =
        eFlag == FLAG_REPERTOIRE && stat64(sSysteme.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    int nFlags;
    if (bRepertoire) {
        nFlags = O_RDONLY | O_DIRECTORY;
    } else {
        int nAcces = O_RDONLY;
        if (eAccess == ACCESS_ECRITURE) nAcces = O_WRONLY;
        if (eAccess == ACCESS_LECTURE_ECRITURE) nAcces = O_RDWR;
        nFlags = nAcces | O_LARGEFILE | O_NONBLOCK;
    }
    // Descriptors are not handed to programs the process starts.
    nFlags |= O_CLOEXEC;

    int nFd = -1;
    int nErrno = 0;
    // Opening without O_CREAT first tells whether the file existed. Only ENOENT leads to a second
    // try with O_CREAT, and only that try marks the file as created.
    if (eCreate == CREATE_SI_ABSENT && !bRepertoire) {
        nFd = ::open64(sSysteme.c_str(), nFlags, 0666);
        if (nFd < 0 && errno == ENOENT) {
            nFd = ::open64(sSysteme.c_str(), nFlags | O_CREAT, 0666);
            bCree = nFd >= 0;
        }
    } else {
        int nCreation = 0;
        // CREATE_TRONQUE creates or truncates the file. Any successful open counts as created,
        // even when the file already existed.
        if (eCreate == CREATE_TRONQUE) nCreation = O_CREAT | O_TRUNC;
        nFd = ::open64(sSysteme.c_str(), nFlags | (bRepertoire ? 0 : nCreation), 0666);
        bCree = nFd >= 0 && eCreate == CREATE_TRONQUE;
    }
    // errno is saved at once, because the lock step makes further system calls.
    if (nFd < 0) nErrno = errno;
    // If the lock fails, bPoseVerrouOuverture has already closed nFd and set errno.
    if (nFd >= 0 && !bRepertoire && !bPoseVerrouOuverture(nFd, eShare)) {
        nErrno = errno;
        nFd = -1;
    }
    // A failure leaves the object closed: m_nFd and m_nFlags are both -1.
    if (nFd < 0) {
        m_nFd = -1;
        m_nFlags = -1;
        EchecSysteme(nErrno, nMessage);
        return false;
    }
    // A new descriptor starts at offset 0 with an empty preview.
    m_nFd = nFd;
    m_nFlags = nFlags;
    m_nOffset = 0;
    m_nDebutApercu = m_nFinApercu = 0;
    if (pbCree) *pbCree = bCree;
    return true;
}

// Opens read-only, with no share lock, through OpenRegularForReading. A kNotRegular answer sets
// *pbPasRegulier so the caller can tell a file that is not regular from other failures.
bool CDiskFile::bOuvreLectureReguliere(const std::wstring& sNomDonne, bool* pbPasRegulier) {
    std::wstring sNom = sNomDonne;
    for (wchar_t& c : sNom)
        if (c == L'\\') c = L'/';
    if (pbPasRegulier) *pbPasRegulier = false;
    if (!bPrepareNom(sNom, MSG_OUVERTURE)) return false;
    const int nFd = yv::io::OpenRegularForReading(sNomSysteme(sNom).c_str());
    if (nFd < 0) {
        if (pbPasRegulier) *pbPasRegulier = nFd == yv::io::kNotRegular;
        EchecSysteme(errno, MSG_OUVERTURE);
        return false;
    }
    m_nFd = nFd;
    m_nFlags = O_RDONLY | O_LARGEFILE | O_CLOEXEC;
    m_nOffset = 0;
    m_nDebutApercu = m_nFinApercu = 0;
    return true;
}

// Takes ownership of nFd. Each failure path closes it: here after a bad name, after a failed
// F_GETFL, or inside bPoseVerrouOuverture when the lock fails. The access mode is read from the
// descriptor itself.
bool CDiskFile::bAdopte(int nFd, const std::wstring& sNom, eSHARE eShare) {
    if (!bPrepareNom(sNom, MSG_CREATION)) {
        ::close(nFd);
        return false;
    }
    const int nAcces = ::fcntl(nFd, F_GETFL);
    if (nAcces < 0 || !bPoseVerrouOuverture(nFd, eShare)) {
        const int nErrno = errno;
        if (nAcces < 0) ::close(nFd);
        EchecSysteme(nErrno, MSG_CREATION);
        return false;
    }
    m_nFd = nFd;
    m_nFlags = (nAcces & O_ACCMODE) | O_LARGEFILE | O_CLOEXEC;
    m_nOffset = 0;
    m_nDebutApercu = m_nFinApercu = 0;
    return true;
}

// If close fails with an error other than EINTR, the descriptor and all state are kept as they
// were.
void CDiskFile::Close() {
    if (m_nFd < 0) return;
    if (::close(m_nFd) != 0 && errno != EINTR) return;
    m_nFd = -1;
    m_nOffset = 0;
    m_nFlags = -1;
    m_sNomErreur.clear();
    m_nDebutApercu = m_nFinApercu = 0;
}

// After a preview the descriptor sits at the end of the data read, while m_nOffset sits where
// bAvance stopped. For example, after 1000 bytes read at offset 0 and bAvance(300), it seeks back
// to 300. After bAvance(1000) both agree, so no seek is needed.
bool CDiskFile::bResynchronise() {
    if (m_nFinApercu == 0) return true;
    const bool bDecale = m_nDebutApercu != m_nFinApercu;
    m_nDebutApercu = m_nFinApercu = 0;
    if (!bDecale) return true;
    if (::lseek64(m_nFd, m_nOffset, SEEK_SET) < 0) {
        EchecSysteme(errno, MSG_POSITION);
        return false;
    }
    return true;
}

// Writing zero bytes succeeds without checking the descriptor.
bool CDiskFile::bWrite(const void* p, uint32_t nTaille, uint32_t* pnEcrit) {
    if (pnEcrit) *pnEcrit = 0;
    if (nTaille == 0) return true;
    if (m_nFd < 0) {
        EchecSysteme(EBADF, MSG_ECRITURE);
        return false;
    }
    if (!bResynchronise()) return false;
    // A regular file may take a large write in several calls: keep going until every byte is
    // written or the system refuses.
    const auto* pby = static_cast<const unsigned char*>(p);
    uint32_t nFait = 0;
    while (nFait < nTaille) {
        // Loops over partial writes and retries after EINTR. A write of 0 bytes is reported as
        // ENOSPC.
        ssize_t n = ::write(m_nFd, pby + nFait, nTaille - nFait);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int nErrno = n < 0 ? errno : ENOSPC;
            // On failure, the offset and *pnEcrit still count the bytes already written.
            m_nOffset += nFait;
            if (pnEcrit) *pnEcrit = nFait;
            EchecSysteme(nErrno, MSG_ECRITURE);
            m_clErreur.AjouteDebug("##(IXStream)-Access=<%x>##", static_cast<unsigned>(m_nFlags));
            return false;
        }
        nFait += static_cast<uint32_t>(n);
    }
    m_nOffset += nFait;
    if (pnEcrit) *pnEcrit = nFait;
    return true;
}

// With pnLu, reaching the end early is success with the count read. Without pnLu the read must be
// exact, and a short read is an error.
bool CDiskFile::bRead(void* p, uint32_t nTaille, uint32_t* pnLu) {
    if (pnLu) *pnLu = 0;
    if (m_nFd < 0) {
        EchecSysteme(EBADF, MSG_LECTURE);
        return false;
    }
    if (!bResynchronise()) return false;
    auto* pby = static_cast<unsigned char*>(p);
    uint32_t nFait = 0;
    // Reads until the count or the end of the file (a large request may come in pieces).
    while (nFait < nTaille) {
        ssize_t n = ::read(m_nFd, pby + nFait, nTaille - nFait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_nOffset += nFait;
            EchecSysteme(errno, MSG_LECTURE);
            m_clErreur.AjouteDebug("##(IXStream)-bExact=<%d>##", pnLu ? 0 : 1);
            m_clErreur.AjouteDebug("##(IXStream)-A lire=<%u>, lu=<%u>##", nTaille, nFait);
            return false;
        }
        // A read of 0 bytes is the end of the file.
        if (n == 0) break;
        nFait += static_cast<uint32_t>(n);
    }
    m_nOffset += nFait;
    if (pnLu) {
        *pnLu = nFait;
        return true;
    }
    if (nFait < nTaille) {
        // A short exact read has no system error, so 0 is recorded.
        EchecSysteme(0, MSG_LECTURE);
        m_clErreur.AjouteDebug("##(IXStream)-bExact=<1>##");
        m_clErreur.AjouteDebug("##(IXStream)-A lire=<%u>, lu=<%u>##", nTaille, nFait);
        return false;
    }
    return true;
}

// The buffer is allocated on first use. It is refilled only once everything read before has been
// consumed; otherwise the unread rest is returned. At the end of the file it answers true with a
// size of 0. Only bAvance moves m_nOffset.
bool CDiskFile::bApercu(const unsigned char** pp, size_t* pn) {
    if (m_nFd < 0) {
        EchecSysteme(EBADF, MSG_LECTURE);
        return false;
    }
    if (m_nDebutApercu == m_nFinApercu) {
        if (!m_pApercu) {
            m_pApercu.reset(new (std::nothrow) unsigned char[kTailleApercu]);
            if (!m_pApercu) {
                EchecSysteme(ENOMEM, MSG_LECTURE);
                return false;
            }
        }
        // With the preview empty or consumed, the descriptor is at m_nOffset, so the new block
        // starts there.
        m_nDebutApercu = m_nFinApercu = 0;
        ssize_t n;
        do n = ::read(m_nFd, m_pApercu.get(), kTailleApercu);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            EchecSysteme(errno, MSG_LECTURE);
            return false;
        }
        m_nFinApercu = static_cast<size_t>(n);
    }
    *pp = m_pApercu.get() + m_nDebutApercu;
    *pn = m_nFinApercu - m_nDebutApercu;
    return true;
}

bool CDiskFile::bAvance(size_t n) {
    // Cannot move past what the preview holds. The descriptor stays ahead until bResynchronise.
    if (n > m_nFinApercu - m_nDebutApercu) return false;
    m_nDebutApercu += n;
    m_nOffset += static_cast<int64_t>(n);
    return true;
}

// The origin is passed to lseek64 as its whence. Resynchronising first makes a relative seek count
// from m_nOffset, not from the read-ahead position.
bool CDiskFile::bSeek(int64_t nOffset, eSEEK eOrigine) {
    if (m_nFd < 0) {
        EchecSysteme(EBADF, MSG_POSITION);
        return false;
    }
    if (eOrigine < SEEK_DEBUT || eOrigine > SEEK_FIN) {
        EchecSysteme(EINVAL, MSG_POSITION);
        return false;
    }
    if (!bResynchronise()) return false;
    off64_t n = ::lseek64(m_nFd, nOffset, eOrigine);
    if (n < 0) {
        EchecSysteme(errno, MSG_POSITION);
        return false;
    }
    m_nOffset = n;
    return true;
}

// A regular file's size comes from fstat. Anything else is measured by seeking to its end, then
// back to the previous offset, so m_nOffset does not change.
int64_t CDiskFile::oGetSize() {
    if (m_nFd < 0) return -1;
    if (!bResynchronise()) return -1;
    struct stat64 st;
    if (::fstat64(m_nFd, &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
    int64_t nAvant = m_nOffset;
    off64_t n = ::lseek64(m_nFd, 0, SEEK_END);
    if (n < 0) {
        EchecSysteme(errno, MSG_POSITION);
        return -1;
    }
    ::lseek64(m_nFd, nAvant, SEEK_SET);
    return n;
}

// Leaves the position at the end of the file: m_nOffset becomes the size.
int64_t CDiskFile::oGetSizeFast() {
    if (!bSeek(0, SEEK_FIN)) return -1;
    return m_nOffset;
}

bool CDiskFile::bFlush() {
    if (m_nFd < 0 || ::fsync(m_nFd) != 0) {
        EchecSysteme(m_nFd < 0 ? EBADF : errno, MSG_FLUSH);
        return false;
    }
    return true;
}

// GROW_ABSOLU sets the size to nTaille. GROW_RELATIF sets it relative to the current end: a
// 1000-byte file with -200 becomes 800 bytes. The position is left at the new size.
bool CDiskFile::bSetSize(int64_t nTaille, eGROW eGrow) {
    if (eGrow != GROW_ABSOLU && eGrow != GROW_RELATIF) {
        EchecSysteme(EINVAL, MSG_TAILLE);
        return false;
    }
    if (!bSeek(nTaille, eGrow == GROW_ABSOLU ? SEEK_DEBUT : SEEK_FIN)) return false;
    if (::ftruncate64(m_nFd, m_nOffset) != 0) {
        EchecSysteme(errno, MSG_TAILLE);
        return false;
    }
    return true;
}

// Writes one zero byte at nTaille-1 through the positioned bWrite. For example, 4096 writes at
// 4095. A longer file keeps its size, with that byte set to zero. A size of zero or less does
// nothing.
bool CDiskFile::bExtendFile(int64_t nTaille) {
    if (nTaille <= 0) return true;
    const unsigned char c = 0;
    return bWrite(nTaille - 1, &c, 1, nullptr);
}

// Locks nLongueur bytes from nOffset, where 0 means to the end of the file and beyond. bAttend
// waits for the lock. No error is recorded: errno is left for the caller.
bool CDiskFile::bPoseVerrou(int nType, int64_t nOffset, int64_t nLongueur, bool bAttend) {
    if (m_nFd < 0) {
        errno = EBADF;
        return false;
    }
    struct flock64 fl {};
    fl.l_type = static_cast<short>(nType);
    fl.l_whence = SEEK_SET;
    fl.l_start = nOffset;
    fl.l_len = nLongueur;
    return ::fcntl(m_nFd, bAttend ? F_SETLKW64 : F_SETLK64, &fl) == 0;
}

// Takes a write lock when the file was opened with write access, otherwise a read lock.
bool CDiskFile::bLock(int64_t nOffset, int64_t nLongueur) {
    return bPoseVerrou(bEcritureAutorisee() ? F_WRLCK : F_RDLCK, nOffset, nLongueur, false);
}

bool CDiskFile::bUnlock(int64_t nOffset, int64_t nLongueur) {
    return bPoseVerrou(F_UNLCK, nOffset, nLongueur, false);
}

bool CDiskFile::bLockShare(int64_t nOffset, int64_t nLongueur) {
    return bPoseVerrou(F_RDLCK, nOffset, nLongueur, false);
}

// A failed lock records the range asked for. A lock held elsewhere is reported as kLockConflict.
bool CDiskFile::bLockFile(int64_t nOffset, int64_t nLongueur) {
    if (bLock(nOffset, nLongueur)) return true;
    int nErrno = errno;
    EchecSysteme(bEstVerrouAilleurs(nErrno) ? static_cast<int>(kLockConflict) : nErrno,
                 MSG_BLOCAGE);
    m_clErreur.nOffset = nOffset;
    m_clErreur.nLongueur = nLongueur;
    return false;
}

bool CDiskFile::bUnlockFile(int64_t nOffset, int64_t nLongueur) {
    if (bUnlock(nOffset, nLongueur)) return true;
    EchecSysteme(errno, MSG_BLOCAGE);
    m_clErreur.nOffset = nOffset;
    m_clErreur.nLongueur = nLongueur;
    return false;
}

// Unlocking the whole file ignores failure. Locking waits until the whole-file lock is granted.
bool CDiskFile::bLockFileEx(bool bBloque, bool bExclusif) {
    if (!bBloque) {
        bPoseVerrou(F_UNLCK, 0, 0, false);
        return true;
    }
    if (bPoseVerrou(bExclusif ? F_WRLCK : F_RDLCK, 0, 0, true)) return true;
    EchecSysteme(errno, MSG_BLOCAGE);
    return false;
}

bool CDiskFile::bOpenExclusifReessais(const std::wstring& sNom, bool bParNombre, uint32_t nLimite,
                                      eACCESS eAccess, eCREATE eCreate, eFLAG eFlag, bool* pbCree) {
    // Read access is raised to read-write, because SHARE_EXCLUSIF takes a write lock, which fcntl
    // grants only on a writable descriptor.
    if (eAccess == ACCESS_LECTURE) eAccess = ACCESS_LECTURE_ECRITURE;
    struct timespec tDebut;
    clock_gettime(CLOCK_MONOTONIC, &tDebut);
    for (uint32_t nEssai = 1;; ++nEssai) {
        if (bOpen(sNom, eAccess, SHARE_EXCLUSIF, eCreate, eFlag, pbCree)) return true;
        // Only a failure that m_clErreur reports as a lock conflict is retried.
        if (!m_clErreur.bConflitVerrou()) return false;
        // By count, nLimite is the number of tries, with a yield between them. A limit of 0 or 1
        // makes a single try.
        if (bParNombre) {
            if (nEssai >= nLimite) return false;
            sched_yield();
        } else {
            struct timespec t;
            clock_gettime(CLOCK_MONOTONIC, &t);
            // By time, nLimite is in milliseconds and tries come every 100 ms. With 250, tries
            // fall at about 0, 100, 200 and 300 ms, and it stops after the fourth.
            int64_t nEcoule =
                (t.tv_sec - tDebut.tv_sec) * 1000 + (t.tv_nsec - tDebut.tv_nsec) / 1000000;
            if (nEcoule >= nLimite) return false;
            struct timespec tAttente {
                0, 100 * 1000 * 1000
            };
            nanosleep(&tAttente, nullptr);
        }
    }
}

}  // namespace yv::files
