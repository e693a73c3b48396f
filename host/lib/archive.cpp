// The archive component of the library shop ("RadoDor"): a compressor for Compresse mode -2 and
// the primitive operations on zip archives behind the library's archive functions.
//
// Library shop slot 13 with (3, 42, 2, 1, L"RadoDor", 8, error object) answers the component
// (one object for the process; its release, slot 7, does nothing).  Slot numbers, argument
// lists and status codes are named in src/abi/host_api.h (namespace radodor).
//
// Compressor (component slot 8, released through its slot 2): slots 3 and 4 take (data, size,
// CJXBIN* out, error) and answer 1 on success.  Its format: "RDZ1", the uncompressed size as a
// 64-bit little-endian integer, then a zlib stream (RFC 1950).  Decompression refuses anything
// else, so the library can offer it any buffer and fall back to its own container.
//
// Zip operations (component slots 9 to 20): every call that changes the archive opens it, works,
// and closes it (libzip writes the archive at that moment), so each change is on disk when the
// call returns; a list of members is added in one such call.  Calls that only read keep the last
// archive they opened (one, for the process), so that a sequence of reads (a count, then each
// entry) does not read the central directory again each time.  It is used again only while the file
// is the same: same device, inode, size, modification and change times; and only when those times
// were already more than two seconds old when it was opened, since a change within the same tick of
// the file system's clock would leave the times as they were.  Any change made through this
// component drops it first. Names inside the archive are UTF-8; names of other encodings are read
// as libzip guesses them (CP437 otherwise).  Password-protected members use the traditional PKWARE
// encryption, the one every unzip tool reads; it is weak and serves compatibility, not secrecy.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"

namespace yvhost {

namespace api = ::yv::host;
namespace rz = ::yv::host::radodor;

namespace {

// ------------------------------------------------------------------------------- text
std::string Utf8(const wchar_t* w) {
    std::string s;
    if (!w) return s;
    for (; *w; ++w) {
        uint32_t c = static_cast<uint32_t>(*w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | c >> 18);
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

std::wstring Large(const char* s) {
    std::wstring w;
    if (!s) return w;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t c = *p;
        int n = 0;
        if (c >= 0xF0 && c < 0xF8) {
            c &= 0x07;
            n = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            n = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            n = 1;
        } else if (c >= 0x80) {
            c = 0xFFFD;
        }
        ++p;
        for (int i = 0; i < n; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        w += static_cast<wchar_t>(c);
    }
    return w;
}

// Text answered to the library: valid until the next call on the same thread.  This module is
// opened with dlopen: its per-thread data goes in the static TLS block (initial-exec), not in
// dynamically allocated TLS, which the LeakSanitizer of gcc 12 misreads at exit (its thread scan
// faults on the module's entry of the thread vector).
const wchar_t* Garde(std::wstring w) {
    thread_local std::wstring held __attribute__((tls_model("initial-exec")));
    held = std::move(w);
    return held.c_str();
}

// ------------------------------------------------------------------------------- compressor
constexpr char kMagie[4] = {'R', 'D', 'Z', '1'};
constexpr size_t kEnTete = 12;

bool Rend(void* out, const void* p, size_t n) {
    if (!out || n > kMaxBlockCapacity) return false;
    void* bloc = nullptr;
    if (n > 0) {
        bloc = AllocBlock(static_cast<uint32_t>(n));
        if (!bloc) return false;
        std::memcpy(bloc, p, n);
        HeaderOf(bloc)->nLength = static_cast<uint32_t>(n);
    }
    void** slot = static_cast<void**>(out);  // a CJXBIN is its payload pointer
    ReleaseBlock(*slot);
    *slot = bloc;
    return true;
}

int SlotCompresse(void*, const void* data, uint32_t size, void* out, void*) {
    if (!data && size) return 0;
    uLongf n = compressBound(size);
    std::vector<uint8_t> v(kEnTete + n);
    std::memcpy(v.data(), kMagie, 4);
    for (int i = 0; i < 8; ++i) v[4 + i] = static_cast<uint8_t>(uint64_t{size} >> (8 * i));
    if (compress2(v.data() + kEnTete, &n, static_cast<const Bytef*>(data), size, 6) != Z_OK)
        return 0;
    return Rend(out, v.data(), kEnTete + n) ? 1 : 0;
}

int SlotDecompresse(void*, const void* data, uint32_t size, void* out, void*) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < kEnTete || std::memcmp(p, kMagie, 4) != 0) return 0;
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= uint64_t{p[4 + i]} << (8 * i);
    if (n > kMaxBlockCapacity) return 0;
    std::vector<uint8_t> v(static_cast<size_t>(n));
    uLongf nv = static_cast<uLongf>(n);
    if (uncompress(v.data(), &nv, p + kEnTete, size - kEnTete) != Z_OK || nv != n) return 0;
    return Rend(out, v.data(), v.size()) ? 1 : 0;
}

struct Compresseur {
    void* const* table;
};

int SlotReleaseCompresseur(void* self) {
    delete static_cast<Compresseur*>(self);
    return 0;
}

void* SlotCompresseur(void*, void*) {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::ArchiveCompressor, 8>();
        t.Set(rz::compresseur::kSlotRelease, &SlotReleaseCompresseur);
        t.Set(rz::compresseur::kSlotCompresse, &SlotCompresse);
        t.Set(rz::compresseur::kSlotDecompresse, &SlotDecompresse);
        return t;
    }();
    return new Compresseur{table.slots.data()};
}

// ------------------------------------------------------------------------------- zip
class Zip {
  public:
    Zip(const wchar_t* archive, int flags) {
        int err = 0;
        m_za = archive ? zip_open(Utf8(archive).c_str(), flags, &err) : nullptr;
        m_status = m_za                                          ? rz::kOk
                   : (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN) ? rz::kArchiveAbsente
                                                                 : rz::kArchiveIllisible;
    }
    ~Zip() {
        if (m_za) zip_discard(m_za);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    zip_t* get() const { return m_za; }
    int status() const { return m_status; }
    // Writes the changes; the archive is closed either way.
    int Ferme() {
        if (!m_za) return m_status;
        const int r = zip_close(m_za);
        if (r != 0) return rz::kArchiveEcriture;  // the destructor discards
        m_za = nullptr;
        return rz::kOk;
    }
    // Index of a member by name, -1 when absent.
    zip_int64_t Index(const wchar_t* membre) const {
        if (!membre || !*membre) return -1;
        return zip_name_locate(m_za, Utf8(membre).c_str(), ZIP_FL_ENC_GUESS);
    }

  private:
    zip_t* m_za = nullptr;
    int m_status;
};

// The archive kept open for reads, and the lock that serialises every use of it.
struct Gardee {
    std::mutex verrou;
    std::string chemin;
    struct stat64 st {};
    zip_t* za = nullptr;
    void Oublie() {
        if (za) zip_discard(za);
        za = nullptr;
        chemin.clear();
    }
    ~Gardee() { Oublie(); }
};
Gardee& GArchive() {
    static Gardee g;
    return g;
}

bool MemeFichier(const struct stat64& a, const struct stat64& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Times older than two seconds: a later change of the file shows in them.
bool bAncien(const struct stat64& st) {
    struct timespec maintenant;
    clock_gettime(CLOCK_REALTIME, &maintenant);
    const time_t t = st.st_mtim.tv_sec > st.st_ctim.tv_sec ? st.st_mtim.tv_sec : st.st_ctim.tv_sec;
    return t + 2 < maintenant.tv_sec;
}

// A read-only use of an archive: the kept one when it is still the same file, else a fresh
// opening, kept afterwards when the file qualifies.  Holds the lock for its whole life.
class Lecture {
  public:
    explicit Lecture(const wchar_t* archive) : m_g(GArchive()), m_verrou(m_g.verrou) {
        const std::string chemin = archive ? Utf8(archive) : std::string();
        struct stat64 avant;
        if (chemin.empty() || ::stat64(chemin.c_str(), &avant) != 0) {
            if (m_g.chemin == chemin) m_g.Oublie();  // gone: its space is given back now
            m_status = rz::kArchiveAbsente;
            return;
        }
        if (m_g.za && m_g.chemin == chemin && MemeFichier(m_g.st, avant)) {
            m_za = m_g.za;
            m_status = rz::kOk;
            return;
        }
        m_g.Oublie();
        int err = 0;
        m_za = zip_open(chemin.c_str(), ZIP_RDONLY, &err);
        m_status = m_za                                          ? rz::kOk
                   : (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN) ? rz::kArchiveAbsente
                                                                 : rz::kArchiveIllisible;
        struct stat64 apres;
        if (m_za && bAncien(avant) && ::stat64(chemin.c_str(), &apres) == 0 &&
            MemeFichier(avant, apres)) {
            m_g.za = m_za;
            m_g.chemin = chemin;
            m_g.st = avant;
        }
    }
    ~Lecture() {
        if (m_za && m_za != m_g.za) zip_discard(m_za);
    }
    Lecture(const Lecture&) = delete;
    Lecture& operator=(const Lecture&) = delete;
    zip_t* get() const { return m_za; }
    int status() const { return m_status; }
    zip_int64_t Index(const wchar_t* membre) const {
        if (!membre || !*membre) return -1;
        return zip_name_locate(m_za, Utf8(membre).c_str(), ZIP_FL_ENC_GUESS);
    }

  private:
    Gardee& m_g;
    std::lock_guard<std::mutex> m_verrou;
    zip_t* m_za = nullptr;
    int m_status = rz::kArchiveAbsente;
};

// Before a change: the kept archive is let go (its descriptor closed, its state dropped).
void OublieArchive() {
    std::lock_guard<std::mutex> l(GArchive().verrou);
    GArchive().Oublie();
}

// ------------------------------------------------------------------------------- files
// Files this component writes are created beside their final name with O_EXCL and O_NOFOLLOW,
// written through that descriptor and renamed into place through their folder's descriptor;
// nothing is reopened by name.

class Descripteur {
  public:
    explicit Descripteur(int fd = -1) : m_fd(fd) {}
    ~Descripteur() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int get() const { return m_fd; }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

bool EcritTout(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::string NomTemporaire() {
    static const char kChiffres[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t octets[8] = {};
    if (::getrandom(octets, sizeof octets, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof octets)) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ static_cast<uint64_t>(t.tv_sec) << 20 ^
                     static_cast<uint64_t>(::getpid()) << 40;
        for (auto& o : octets) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            o = static_cast<uint8_t>(x >> 56);
        }
    }
    std::string s = ".yvzip";
    for (uint8_t o : octets) s += kChiffres[o % 62];
    return s;
}

// A new file in the folder open as `dossier`, beside the name it will take: a hidden random
// name, created with O_EXCL and O_NOFOLLOW, mode 0666 less the umask (and a default ACL) applied
// by the system.  -1 when it cannot be made.
int CreeTemporaire(int dossier, std::string& temporaire) {
    for (int essai = 0; essai < 100; ++essai) {
        temporaire = NomTemporaire();
        const int fd = ::openat(dossier, temporaire.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The folder of a file the caller names (links followed: the caller chose the name), and the
// file's own name.
enum class Separation { Ok, SansNom, DossierIllisible };
Separation Separe(const std::string& chemin, Descripteur& dossier, std::string& nom) {
    const size_t barre = chemin.find_last_of('/');
    const std::string d = barre == std::string::npos ? std::string(".")
                          : barre == 0               ? std::string("/")
                                                     : chemin.substr(0, barre);
    nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    if (nom.empty() || nom == "." || nom == "..") return Separation::SansNom;
    dossier.reset(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dossier.get() >= 0 ? Separation::Ok : Separation::DossierIllisible;
}

// An empty archive: the end-of-central-directory record alone.
// Replaces the file (as libzip does when it writes an archive): a file already there keeps its
// mode, a link there is replaced, not followed.
int SlotCree(void*, const wchar_t* archive) {
    OublieArchive();
    if (!archive || !*archive) return rz::kArgument;
    static const uint8_t kVide[22] = {'P', 'K', 5, 6};
    Descripteur dossier;
    std::string nom, temporaire;
    const Separation sep = Separe(Utf8(archive), dossier, nom);
    if (sep != Separation::Ok)
        return sep == Separation::SansNom ? rz::kArgument : rz::kArchiveEcriture;
    Descripteur fd(CreeTemporaire(dossier.get(), temporaire));
    if (fd.get() < 0) return rz::kArchiveEcriture;
    struct stat64 st;
    bool ok = EcritTout(fd.get(), reinterpret_cast<const char*>(kVide), sizeof kVide);
    if (ok && ::fstatat64(dossier.get(), nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
        ok = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    ok = ok && ::renameat(dossier.get(), temporaire.c_str(), dossier.get(), nom.c_str()) == 0;
    if (!ok) ::unlinkat(dossier.get(), temporaire.c_str(), 0);
    return ok ? rz::kOk : rz::kArchiveEcriture;
}

int SlotVerifie(void*, const wchar_t* archive) {
    Zip z(archive, ZIP_RDONLY | ZIP_CHECKCONS);
    return z.status();
}

// Adds one member to an open archive (changes written at zip_close): a folder entry for a name
// ending in "/", otherwise the file `fichier`.  Nothing is left of it on failure.
int AjouteMembre(zip_t* za, const wchar_t* fichier, const wchar_t* nom, int32_t niveau,
                 const std::string& mdp) {
    if (!nom || !*nom) return rz::kArgument;
    const std::string n = Utf8(nom);
    if (n.back() == '/') {
        if (zip_name_locate(za, n.c_str(), ZIP_FL_ENC_GUESS) < 0 &&
            zip_dir_add(za, n.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return rz::kArgument;
        return rz::kOk;
    }
    const std::string f = Utf8(fichier);
    struct stat64 st;
    if (f.empty() || ::stat64(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(f.c_str(), R_OK) != 0)
        return rz::kSourceIllisible;
    // The file is read when the archive is written, one file open at a time.
    zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
    if (!src) return rz::kSourceIllisible;
    const zip_int64_t i = zip_file_add(za, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(src);
        return rz::kArgument;
    }
    const auto u = static_cast<zip_uint64_t>(i);
    if (niveau < 0 || niveau > 9) niveau = 6;
    zip_set_file_compression(za, u, niveau == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(niveau));
    if (!mdp.empty() && zip_file_set_encryption(za, u, ZIP_EM_TRAD_PKWARE, mdp.c_str()) != 0) {
        // Back to what the archive held under that name, or to nothing.
        zip_unchange(za, u);
        if (i >= zip_get_num_entries(za, ZIP_FL_UNCHANGED)) zip_delete(za, u);
        return rz::kMotDePasse;
    }
    zip_file_set_mtime(za, u, st.st_mtime, 0);
    return rz::kOk;
}

// Adds members in order and writes the archive once.  At a member that fails, the ones before
// it are still written, as if each had been added by a call of its own.
int AjouteMembres(const wchar_t* archive, int32_t n, const rz::ZipAjout* membres, int32_t niveau,
                  const wchar_t* motDePasse) {
    if (n < 0 || (n > 0 && !membres)) return rz::kArgument;
    // libzip starts a deflate stream of its own for each member: some 270 KB of buffers taken
    // and freed.  With glibc's default thresholds (128 KB, raised only as large blocks come and
    // go) those pages go back to the system after every member, by a trim of the heap or an
    // unmap, and come back zeroed page by page for the next: for small files that costs ten times
    // their compression.  Fixed thresholds keep them: blocks under 1 MB come from the heap, whose
    // top keeps up to 4 MB unused.
    static std::once_flag seuils;
    std::call_once(seuils, [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 4 << 20);
    });
    OublieArchive();
    Zip z(archive, ZIP_CREATE);
    if (!z.get()) return z.status();
    const std::string mdp = Utf8(motDePasse);
    int status = rz::kOk;
    for (int32_t k = 0; k < n && status == rz::kOk; ++k)
        status = AjouteMembre(z.get(), membres[k].pszFichier, membres[k].pszNom, niveau, mdp);
    const int ferme = z.Ferme();
    return status != rz::kOk ? status : ferme;
}

int SlotAjoute(void*, const wchar_t* archive, const wchar_t* fichier, const wchar_t* nom,
               int32_t niveau, const wchar_t* motDePasse) {
    if (!nom || !*nom) return rz::kArgument;
    const rz::ZipAjout m{fichier, nom};
    return AjouteMembres(archive, 1, &m, niveau, motDePasse);
}

int SlotAjouteListe(void*, const wchar_t* archive, int32_t n, const rz::ZipAjout* membres,
                    int32_t niveau, const wchar_t* motDePasse) {
    return AjouteMembres(archive, n, membres, niveau, motDePasse);
}

// ------------------------------------------------------------------------------- extraction
// An extracted member is written below a folder the caller names: the folders of the member's
// path are opened one from the other without following links (a link already in the
// destination never sends a member elsewhere), then the file is written as every file here.

// A member opened for reading, its password checked.
struct Membre {
    zip_file_t* zf = nullptr;
    zip_stat_t st;
    std::string mdp;
    ~Membre() {
        if (zf) zip_fclose(zf);
    }
};

int OuvreMembre(const Lecture& z, const wchar_t* membre, const wchar_t* motDePasse, Membre& m) {
    const zip_int64_t i = z.Index(membre);
    if (i < 0) return rz::kMembreAbsent;
    zip_stat_init(&m.st);
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &m.st) != 0)
        return rz::kArchiveIllisible;
    m.mdp = Utf8(motDePasse);
    m.zf = zip_fopen_index_encrypted(z.get(), static_cast<zip_uint64_t>(i), 0,
                                     m.mdp.empty() ? nullptr : m.mdp.c_str());
    if (!m.zf) {
        const int e = zip_error_code_zip(zip_get_error(z.get()));
        return (e == ZIP_ER_NOPASSWD || e == ZIP_ER_WRONGPASSWD) ? rz::kMotDePasse
                                                                 : rz::kArchiveIllisible;
    }
    return rz::kOk;
}

// Writes the member as `nom` in the folder open as `dossier`.
int EcritMembre(Membre& m, int dossier, const std::string& nom) {
    if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos)
        return rz::kArgument;
    std::string temporaire;
    Descripteur fd(CreeTemporaire(dossier, temporaire));
    if (fd.get() < 0) return rz::kDestinationEcriture;
    int status = rz::kOk;
    char tampon[1 << 15];
    for (;;) {
        const zip_int64_t n = zip_fread(m.zf, tampon, sizeof tampon);
        if (n < 0) {
            // A wrong password passes the one-byte check of the traditional encryption once in
            // 256 tries; the data then fails to inflate or to match its CRC: still a wrong
            // password, not a damaged archive.
            const int e = zip_error_code_zip(zip_file_get_error(m.zf));
            const bool bChiffre =
                (m.st.valid & ZIP_STAT_ENCRYPTION_METHOD) && m.st.encryption_method != ZIP_EM_NONE;
            status = !m.mdp.empty() && (e == ZIP_ER_WRONGPASSWD || e == ZIP_ER_CRC || bChiffre)
                         ? rz::kMotDePasse
                         : rz::kArchiveIllisible;
            break;
        }
        if (n == 0) break;
        if (!EcritTout(fd.get(), tampon, static_cast<size_t>(n))) {
            status = rz::kDestinationEcriture;
            break;
        }
    }
    if (status == rz::kOk && (m.st.valid & ZIP_STAT_MTIME)) {
        const struct timespec t[2] = {{m.st.mtime, 0}, {m.st.mtime, 0}};
        ::futimens(fd.get(), t);
    }
    if (::close(fd.release()) != 0 && status == rz::kOk) status = rz::kDestinationEcriture;
    if (status == rz::kOk && ::renameat(dossier, temporaire.c_str(), dossier, nom.c_str()) != 0)
        status = rz::kDestinationEcriture;
    if (status != rz::kOk) ::unlinkat(dossier, temporaire.c_str(), 0);
    return status;
}

// Extracts to a file the caller names: its folder is the caller's (links followed).
int SlotExtrait(void*, const wchar_t* archive, const wchar_t* membre, const wchar_t* destination,
                const wchar_t* motDePasse) {
    Lecture z(archive);
    if (!z.get()) return z.status();
    if (z.Index(membre) < 0) return rz::kMembreAbsent;
    const std::string dest = Utf8(destination);
    if (dest.empty()) return rz::kArgument;
    Membre m;
    if (int s = OuvreMembre(z, membre, motDePasse, m); s != rz::kOk) return s;
    Descripteur d;
    std::string nom;
    const Separation sep = Separe(dest, d, nom);
    if (sep != Separation::Ok)
        return sep == Separation::SansNom ? rz::kArgument : rz::kDestinationEcriture;
    return EcritMembre(m, d.get(), nom);
}

// Extracts to a path below a folder: the folder is the caller's, the path comes from the archive.
int SlotExtraitSous(void*, const wchar_t* archive, const wchar_t* membre, const wchar_t* dossier,
                    const wchar_t* relatif, const wchar_t* motDePasse) {
    // The path's parts: no "..", empty and "." parts dropped.
    std::vector<std::string> parties;
    const std::string r = Utf8(relatif);
    for (size_t i = 0; i <= r.size();) {
        size_t j = r.find('/', i);
        if (j == std::string::npos) j = r.size();
        const std::string p = r.substr(i, j - i);
        if (p == "..") return rz::kArgument;
        if (!p.empty() && p != ".") parties.push_back(p);
        i = j + 1;
    }
    if (parties.empty() || r.front() == '/') return rz::kArgument;
    Lecture z(archive);
    if (!z.get()) return z.status();
    Membre m;
    if (int s = OuvreMembre(z, membre, motDePasse, m); s != rz::kOk) return s;
    const std::string d = Utf8(dossier);
    if (d.empty()) return rz::kArgument;
    Descripteur courant(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (courant.get() < 0) return rz::kDestinationEcriture;
    for (size_t k = 0; k + 1 < parties.size(); ++k) {
        constexpr int kDrapeaux = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const char* p = parties[k].c_str();
        int suivant = ::openat(courant.get(), p, kDrapeaux);
        if (suivant < 0 && errno == ENOENT &&
            (::mkdirat(courant.get(), p, 0777) == 0 || errno == EEXIST))
            suivant = ::openat(courant.get(), p, kDrapeaux);
        if (suivant < 0) {
            struct stat64 st;
            const bool bLien =
                ::fstatat64(courant.get(), p, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            return bLien ? rz::kArgument : rz::kDestinationEcriture;
        }
        courant.reset(suivant);
    }
    return EcritMembre(m, courant.get(), parties.back());
}

int SlotNbEntrees(void*, const wchar_t* archive, int32_t* n) {
    Lecture z(archive);
    if (!z.get()) return z.status();
    const zip_int64_t k = zip_get_num_entries(z.get(), 0);
    if (n) *n = static_cast<int32_t>(k < 0 ? 0 : k > INT32_MAX ? INT32_MAX : k);
    return rz::kOk;
}

int SlotEntree(void*, const wchar_t* archive, int32_t index, rz::ZipEntree* out) {
    if (!out) return rz::kArgument;
    Lecture z(archive);
    if (!z.get()) return z.status();
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 ||
        zip_stat_index(z.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS, &st) != 0)
        return rz::kMembreAbsent;
    out->pszNom = Garde(Large(st.name));
    out->nTaille = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
    out->nTailleCompressee =
        (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<int64_t>(st.comp_size) : 0;
    out->nDate = (st.valid & ZIP_STAT_MTIME) ? static_cast<int64_t>(st.mtime) : 0;
    out->bChiffre = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    return rz::kOk;
}

int SlotCommentaire(void*, const wchar_t* archive, const wchar_t* membre, const wchar_t** texte) {
    if (!texte) return rz::kArgument;
    Lecture z(archive);
    if (!z.get()) return z.status();
    const char* c = nullptr;
    zip_uint32_t n = 0;
    if (membre && *membre) {
        const zip_int64_t i = z.Index(membre);
        if (i < 0) return rz::kMembreAbsent;
        c = zip_file_get_comment(z.get(), static_cast<zip_uint64_t>(i), &n, ZIP_FL_ENC_GUESS);
    } else {
        int ni = 0;
        c = zip_get_archive_comment(z.get(), &ni, ZIP_FL_ENC_GUESS);
        n = ni < 0 ? 0 : static_cast<zip_uint32_t>(ni);
    }
    *texte = Garde(Large(std::string(c ? c : "", c ? n : 0).c_str()));
    return rz::kOk;
}

int SlotChangeCommentaire(void*, const wchar_t* archive, const wchar_t* membre,
                          const wchar_t* texte) {
    OublieArchive();
    Zip z(archive, 0);
    if (!z.get()) return z.status();
    const std::string t = Utf8(texte);
    if (t.size() > 0xFFFF) return rz::kArgument;
    int r;
    if (membre && *membre) {
        const zip_int64_t i = z.Index(membre);
        if (i < 0) return rz::kMembreAbsent;
        r = zip_file_set_comment(z.get(), static_cast<zip_uint64_t>(i), t.c_str(),
                                 static_cast<zip_uint16_t>(t.size()), ZIP_FL_ENC_UTF_8);
    } else {
        r = zip_set_archive_comment(z.get(), t.c_str(), static_cast<zip_uint16_t>(t.size()));
    }
    if (r != 0) return rz::kArgument;
    return z.Ferme();
}

int SlotRenomme(void*, const wchar_t* archive, const wchar_t* ancien, const wchar_t* nouveau) {
    OublieArchive();
    Zip z(archive, 0);
    if (!z.get()) return z.status();
    const zip_int64_t i = z.Index(ancien);
    if (i < 0) return rz::kMembreAbsent;
    const std::string n = Utf8(nouveau);
    if (n.empty()) return rz::kArgument;
    if (z.Index(nouveau) >= 0) return rz::kNomExiste;
    if (zip_file_rename(z.get(), static_cast<zip_uint64_t>(i), n.c_str(), ZIP_FL_ENC_UTF_8) != 0)
        return rz::kArgument;
    return z.Ferme();
}

int SlotSupprime(void*, const wchar_t* archive, const wchar_t* membre) {
    OublieArchive();
    Zip z(archive, 0);
    if (!z.get()) return z.status();
    const zip_int64_t i = z.Index(membre);
    if (i < 0) return rz::kMembreAbsent;
    if (zip_delete(z.get(), static_cast<zip_uint64_t>(i)) != 0) return rz::kArchiveIllisible;
    // Deleting the last member: libzip would remove the file; keep an empty archive instead.
    if (zip_get_num_entries(z.get(), 0) == 1) return SlotCree(nullptr, archive);
    return z.Ferme();
}

// ------------------------------------------------------------------------------- component
int SlotReleaseComposant(void*) {
    return 0;
}

struct Composant {
    void* const* table;
};

Composant* Component() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::ArchiveComponent, 24>();
        t.Set(rz::kSlotRelease, &SlotReleaseComposant);
        t.Set(rz::kSlotCompresseur, &SlotCompresseur);
        t.Set(rz::kSlotCree, &SlotCree);
        t.Set(rz::kSlotVerifie, &SlotVerifie);
        t.Set(rz::kSlotAjoute, &SlotAjoute);
        t.Set(rz::kSlotExtrait, &SlotExtrait);
        t.Set(rz::kSlotNbEntrees, &SlotNbEntrees);
        t.Set(rz::kSlotEntree, &SlotEntree);
        t.Set(rz::kSlotCommentaire, &SlotCommentaire);
        t.Set(rz::kSlotChangeCommentaire, &SlotChangeCommentaire);
        t.Set(rz::kSlotRenomme, &SlotRenomme);
        t.Set(rz::kSlotSupprime, &SlotSupprime);
        t.Set(rz::kSlotAjouteListe, &SlotAjouteListe);
        t.Set(rz::kSlotExtraitSous, &SlotExtraitSous);
        return t;
    }();
    static Composant object{table.slots.data()};
    return &object;
}

}  // namespace

// Library shop slot 13: the archive component for L"RadoDor", null for any other name.
void* LibShopArchive(void*, intptr_t, intptr_t, intptr_t, intptr_t, const wchar_t* name, intptr_t,
                     void*) {
    if (!name || std::wcscmp(name, rz::kNom) != 0) return nullptr;
    return Component();
}

}  // namespace yvhost
