// Command lines, CreateProcess/WaitPid/TerminateProcess and executable facts; see
// process_launch.h.
#include "system/process_launch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cwctype>

#include "runtime/portability.h"
#include "system/lanceprocessus.h"

namespace yv::sys {

// Splits argument text at white space, where one pair of double quotes lets a token hold spaces
// and the quotes are removed: a "b c" d gives a, b c and d, and x"y z"w gives xy zw.
std::vector<std::wstring> TokeniseArguments(std::wstring_view t) {
    std::vector<std::wstring> resultat;
    const size_t n = t.size();
    size_t i = 0;
    for (;;) {
        while (i < n && std::iswspace(static_cast<wint_t>(t[i]))) ++i;
        if (i >= n) break;
        const size_t nDebut = i;
        int nMarques = 0;
        size_t nOuvre = 0, nFerme = 0;
        for (; i < n; ++i) {
            const wchar_t c = t[i];
            // A quote preceded by a backslash is an ordinary character, and the backslash stays in
            // the token.
            if (c == L'"' && (i == nDebut || t[i - 1] != L'\\')) {
                if (nMarques == 0) nOuvre = i;
                if (nMarques == 1) nFerme = i;
                if (nMarques < 2) ++nMarques;
                continue;
            }
            // Spaces only end the token outside an open quote. After a third quote, nMarques stays
            // at 2, so that quote is kept and a later space ends the token.
            if (nMarques != 1 && std::iswspace(static_cast<wint_t>(c))) break;
        }
        std::wstring jeton(t.substr(nDebut, i - nDebut));
        // The closing quote is erased first, so the opening quote's offset is still valid for the
        // second erase.
        if (nMarques == 2) {
            jeton.erase(nFerme - nDebut, 1);
            jeton.erase(nOuvre - nDebut, 1);
        }
        while (!jeton.empty() && std::iswspace(static_cast<wint_t>(jeton.back()))) jeton.pop_back();
        if (!jeton.empty()) resultat.push_back(std::move(jeton));
    }
    return resultat;
}

// Separates the program from the argument text. The argument text is left unsplit for
// TokeniseArguments. On an error, r still tells the caller what failed: it is empty for an
// overlong line and holds a truncated program for an overlong program.
EDecoupe eDecoupeLigneCommande(std::wstring_view ligne, STLigneCommande& r) {
    r = {};
    if (ligne.size() > kMaxLigneCommande) return EDecoupe::kLigneTropLongue;
    size_t i = 0;
    while (i < ligne.size() && (ligne[i] == L' ' || ligne[i] == L'\t')) ++i;
    ligne.remove_prefix(i);
    std::wstring_view programme;
    // A quoted program ends at the next quote, and its arguments start right after it. They may
    // start with a space, which TokeniseArguments skips. An unterminated quote makes the rest of
    // the line the program, with no arguments.
    if (!ligne.empty() && ligne[0] == L'"') {
        const size_t nFin = ligne.find(L'"', 1);
        if (nFin == std::wstring_view::npos) {
            programme = ligne.substr(1);
        } else {
            programme = ligne.substr(1, nFin - 1);
            r.arguments = ligne.substr(nFin + 1);
        }
    } else {
        // An unquoted program ends at the first space or tab, and that one separator is not part
        // of the arguments.
        const size_t nFin = ligne.find_first_of(L" \t");
        programme = ligne.substr(0, nFin);
        if (nFin != std::wstring_view::npos) r.arguments = ligne.substr(nFin + 1);
    }
    if (programme.size() > kMaxProgramme) {
        r.programme = programme.substr(0, kMaxProgramme);  // enough to tell which one it was
        return EDecoupe::kProgrammeTropLong;
    }
    r.programme = programme;
    return EDecoupe::kOk;
}

// Formats the strerror text followed by the number in parentheses, for example "No such file or
// directory (2)". Text longer than the 512-character buffer is cut there.
std::wstring MessageErreurSysteme(int nErrno) {
    const char* pszTexte = std::strerror(nErrno);
    wchar_t tampon[512];
    yv::rt::nUtf8ToWide(pszTexte ? pszTexte : "", tampon, 512);
    return std::wstring(tampon) + L" (" + std::to_wstring(nErrno) + L")";
}

// Each byte of the description becomes one wide character. A number with no description gives
// "Unknown error".
std::wstring TexteErreurSysteme(int nErrno) {
    const char* psz = strerrordesc_np(nErrno);
    const std::string_view t = psz ? psz : "Unknown error";
    return std::wstring(t.begin(), t.end());
}

// ------------------------------------------------------------------------------ executables
std::wstring NormaliseNomInfo(std::wstring_view nom) {
    // Upper-cases the information name with towupper, and turns 'é' into a plain 'E', so that
    // "Société" gives "SOCIETE" and matches the table below.
    std::wstring r;
    r.reserve(nom.size());
    for (wchar_t c : nom)
        r.push_back(c == L'\u00E9' ? L'E'
                                   : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))));
    return r;
}

namespace {
// Ties each information kind to its French and English names and to the key searched in version
// blocks; an empty key means the kind is not read from a version block.
struct STInfo {
    EInfoExe e;
    const wchar_t* pszFr;
    const wchar_t* pszEn;
    const wchar_t* pszCle;
};
constexpr STInfo kInfos[] = {
    {EInfoExe::kNom, L"NOM", L"NAME", L""},
    {EInfoExe::kRepertoire, L"REPERTOIRE", L"DIRECTORY", L""},
    {EInfoExe::kCopyright, L"COPYRIGHT", L"COPYRIGHT", L"LegalCopyright"},
    {EInfoExe::kVersion, L"VERSION", L"VERSION", L"FileVersion"},
    {EInfoExe::kDescription, L"DESCRIPTION", L"DESCRIPTION", L"FileDescription"},
    {EInfoExe::kMode, L"MODE", L"MODE", L""},
    {EInfoExe::kSociete, L"SOCIETE", L"COMPANY", L"CompanyName"},
    {EInfoExe::kVersion4N, L"VERSION4N", L"VERSION4N", L""},
    {EInfoExe::kLancement, L"LANCEMENT", L"LANCEMENT", L""},
    {EInfoExe::kBoot, L"BOOT", L"BOOT", L""},
};

// Reads a little-endian value. The top byte is widened to unsigned before the 24-bit shift, so a
// byte of 0x80 or more cannot overflow a signed int.
uint32_t Lit32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Lit16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads exactly n bytes at nPosition, retrying after EINTR. An error or the end of the file before
// n bytes gives false.
bool bLitTout(int fd, void* p, size_t n, off_t nPosition) {
    auto* q = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = pread(fd, q, n, nPosition);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        q += r;
        n -= static_cast<size_t>(r);
        nPosition += r;
    }
    return true;
}
}  // namespace

// Compares the normalised name with both names of each entry; an unknown name is kAutre, which
// ExeInfo uses as a version key itself.
EInfoExe eInfoExe(std::wstring_view nom) {
    for (const STInfo& i : kInfos)
        if (nom == i.pszFr || nom == i.pszEn) return i.e;
    return EInfoExe::kAutre;
}

// Gives an empty key for kinds that have none and for kinds absent from the table.
std::wstring_view CleVersion(EInfoExe e) {
    for (const STInfo& i : kInfos)
        if (i.e == e) return i.pszCle;
    return L"";
}

// Cuts at the last '/' and drops it, so /usr/bin/ls gives /usr/bin and /ls gives an empty string.
// Without a '/', it keeps everything up to and including the last ':'. Without either, the result
// is empty.
std::wstring RepertoireDe(std::wstring_view chemin) {
    size_t n = chemin.rfind(L'/');
    if (n != std::wstring_view::npos) return std::wstring(chemin.substr(0, n));
    n = chemin.rfind(L':');
    if (n != std::wstring_view::npos) return std::wstring(chemin.substr(0, n + 1));
    return {};
}

namespace {
// A regular file opened for reading, or -1 (*pe tells why).
int nOuvreExe(const char* pszChemin, EFichierExe* pe) {
    // Starts as unreadable, which is the answer when open or fstat fails on something that stat
    // does not show to be a non-regular file.
    EFichierExe e = EFichierExe::kIllisible;
    // Deliberate behaviour: exe-info-regular-only (docs/deliberate-behaviour.md)
    // O_NONBLOCK: a FIFO does not wait for a writer (and a regular file reads as usual).
    int fd = open(pszChemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
        e = S_ISREG(st.st_mode) ? EFichierExe::kOk : EFichierExe::kPasUnFichier;
    }
    // A descriptor that is not a regular file, or that fstat could not examine, is closed, so a
    // valid descriptor is always returned together with kOk.
    if (fd >= 0 && e != EFichierExe::kOk) {
        close(fd);
        fd = -1;
    }
    // What cannot even be opened for reading may still be something other than a file (a
    // socket).
    if (fd < 0 && e == EFichierExe::kIllisible && stat(pszChemin, &st) == 0 && !S_ISREG(st.st_mode))
        e = EFichierExe::kPasUnFichier;
    if (pe) *pe = e;
    return fd;
}
}  // namespace

// Gives an empty result for anything without an MZ signature, such as an ELF program, and for a
// file too short to read the 64-byte header.
std::string ModeExecutable(const char* pszChemin, EFichierExe* pe) {
    const int fd = nOuvreExe(pszChemin, pe);
    if (fd < 0) return {};
    std::string r;
    unsigned char entete[64];
    unsigned char nouvel[248];
    if (bLitTout(fd, entete, sizeof entete, 0) && entete[0] == 'M' && entete[1] == 'Z') {
        // Offset 24 of the MZ header must be 0x40 before the position at offset 60 is trusted as
        // the start of a newer header; any other value means plain DOS.
        if (Lit16(entete + 24) != 0x40) {
            r = "DOS";
        } else if (bLitTout(fd, nouvel, sizeof nouvel, static_cast<off_t>(Lit32(entete + 60)))) {
            // The signature is compared as a 32-bit value. When the 248 bytes at the new header's
            // position cannot be read whole, no mode is given.
            switch (Lit32(nouvel)) {
                case 0x454E:  // "NE"
                case 0x3357:  // "W3"
                case 0x454C:  // "LE"
                case 0x584C:  // "LX"
                    r = "16";
                    break;
                case 0x5A4D:  // "MZ"
                    r = "DOS";
                    break;
                // The optional header's magic word sits 24 bytes into the PE headers, and 0x20B
                // marks the 64-bit form.
                case 0x4550:  // "PE\0\0": the optional header's magic tells 32 from 64 bits
                    r = Lit16(nouvel + 24) == 0x20B ? "64" : "32";
                    break;
                default:
                    break;
            }
        }
    }
    close(fd);
    return r;
}

namespace {

// Means "not found", and is returned by both search methods.
constexpr uint64_t kAucune = UINT64_MAX;

// A source read piece by piece: one buffer of about a piece's size, whatever the source's size.
class CParcours {
  public:
    // Holds only a reference to the reader, so the reader must outlive the object. A piece size of
    // 0 is raised to 1.
    CParcours(const LecteurSource& lire, uint64_t nTaille, size_t nMorceau)
        : m_lire(lire), m_nFin(nTaille), m_nMorceau(std::max<size_t>(nMorceau, 1)) {}

    // Up to n bytes at nPosition; fewer at the end.  A source that comes out shorter than it
    // was (a file truncated meanwhile) ends there.
    std::string_view Lit(uint64_t nPosition, size_t n) {
        if (nPosition >= m_nFin) return {};
        n = static_cast<size_t>(std::min<uint64_t>(n, m_nFin - nPosition));
        m_tampon.resize(n);
        const size_t nLus = m_lire(nPosition, m_tampon.data(), n);
        // A short read lowers the end for every later call, so later searches stop where the data
        // really stopped.
        if (nLus < n) m_nFin = nPosition + nLus;
        return {m_tampon.data(), nLus};
    }

    // The first position at or after nDebut where motif starts.
    uint64_t nCherche(uint64_t nDebut, std::string_view motif) {
        // Scans pieces that are motif.size() - 1 bytes longer than a piece and advances by one
        // piece each time. With a piece of 4096 and a 20-byte motif, each read takes 4115 bytes
        // and the next one starts 4096 bytes later.
        for (uint64_t p = nDebut; p < m_nFin;) {
            // Each piece repeats the last bytes of the previous one: a match across the border
            // is found whole.
            const std::string_view v = Lit(p, m_nMorceau + motif.size() - 1);
            if (v.size() < motif.size()) return kAucune;
            if (const void* q = memmem(v.data(), v.size(), motif.data(), motif.size()))
                return p + static_cast<uint64_t>(static_cast<const char*>(q) - v.data());
            p += v.size() - motif.size() + 1;
        }
        return kAucune;
    }

    // The first position z in [nDebut + size of the query, nFinZone) holding a NUL right after
    // bytes equal to the query (ASCII letters in any case).
    uint64_t nChercheCle(uint64_t nDebut, uint64_t nFinZone, std::string_view requete) {
        const size_t n = requete.size();
        // Each window starts n bytes before p, so the n bytes before every NUL are inside the
        // window. The next window starts n bytes before the end of this one, so each NUL is
        // examined once.
        for (uint64_t p = nDebut + n; p < nFinZone;) {
            const uint64_t nDepuis = p - n;
            const std::string_view v =
                Lit(nDepuis,
                    static_cast<size_t>(std::min<uint64_t>(m_nMorceau + n, nFinZone - nDepuis)));
            if (v.size() <= n) return kAucune;
            // Every NUL at or after offset n in the window is tried in turn. The returned position
            // is that of the NUL itself, so the value starts one byte after it.
            for (size_t z = n; z < v.size(); ++z) {
                const void* q = std::memchr(v.data() + z, '\0', v.size() - z);
                if (!q) break;
                z = static_cast<size_t>(static_cast<const char*>(q) - v.data());
                if (bEgalSansCasse(v.substr(z - n, n), requete)) return nDepuis + z;
            }
            p = nDepuis + v.size();
        }
        return kAucune;
    }

  private:
    // Only ASCII letters ignore case; bytes of 128 and above must match exactly. The caller always
    // passes two views of the same length.
    static bool bEgalSansCasse(std::string_view a, std::string_view b) {
        for (size_t k = 0; k < a.size(); ++k) {
            const auto x = static_cast<unsigned char>(a[k]);
            const auto y = static_cast<unsigned char>(b[k]);
            if (x < 128 && y < 128 ? std::tolower(x) != std::tolower(y) : x != y) return false;
        }
        return true;
    }

    const LecteurSource& m_lire;
    uint64_t m_nFin;
    size_t m_nMorceau;
    std::string m_tampon;
};

}  // namespace

std::string ChaineVersionSource(const LecteurSource& lire, uint64_t nTaille, std::string_view cle,
                                size_t nMorceau) {
    // Finds the first start mark, then the end mark after it. A block shorter than 35 bytes is
    // skipped, and the search goes on after its end mark. The first block that is long enough
    // decides the result: if the key is not found in it, the result is empty and no later block is
    // tried.
    constexpr std::string_view kDebut = "VersionInfoMarkStart", kFin = "VersionInfoMarkEnd";
    constexpr uint64_t kMinBloc = 35, kMaxResultat = 196;
    // The key is appended to a fixed prefix, so LegalCopyright is looked for as
    // \StringFileInfo\000004E4\LegalCopyright, followed by a NUL.
    const std::string requete = "\\StringFileInfo\\000004E4\\" + std::string(cle);
    CParcours source(lire, nTaille, nMorceau);
    for (uint64_t nPos = 0;;) {
        const uint64_t d = source.nCherche(nPos, kDebut);
        if (d == kAucune) return {};
        const uint64_t nDebutBloc = d + kDebut.size();
        const uint64_t f = source.nCherche(nDebutBloc, kFin);
        if (f == kAucune) return {};
        nPos = f + kFin.size();
        if (f - nDebutBloc < kMinBloc) continue;
        const uint64_t z = source.nChercheCle(nDebutBloc, f, requete);
        if (z == kAucune) return {};
        // The value is at most 196 bytes, never runs past the end mark, and ends at its first NUL.
        std::string_view v =
            source.Lit(z + 1, static_cast<size_t>(std::min<uint64_t>(kMaxResultat, f - z - 1)));
        return std::string(v.substr(0, v.find('\0')));
    }
}

std::string ChaineVersionDansBloc(std::string_view contenu, std::string_view cle, size_t nMorceau) {
    // Serves an in-memory block through the same reader interface. Reads past its end give 0
    // bytes, and copy clips a read that runs over the end.
    const LecteurSource lire = [contenu](uint64_t nPosition, char* p, size_t n) {
        if (nPosition >= contenu.size()) return size_t{0};
        return contenu.copy(p, n, static_cast<size_t>(nPosition));
    };
    return ChaineVersionSource(lire, contenu.size(), cle, nMorceau);
}

std::string ChaineVersion(const char* pszChemin, std::string_view cle, EFichierExe* pe) {
    const int fd = nOuvreExe(pszChemin, pe);
    if (fd < 0) return {};
    std::string r;
    struct stat st;
    // An empty file, or one whose size cannot be read, gives an empty result; the descriptor is
    // still closed below.
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Read, never mapped: a file truncated meanwhile simply ends sooner.
        const LecteurSource lire = [fd](uint64_t nPosition, char* p, size_t n) {
            size_t nLus = 0;
            while (nLus < n) {
                const ssize_t k =
                    pread(fd, p + nLus, n - nLus, static_cast<off_t>(nPosition + nLus));
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) break;
                nLus += static_cast<size_t>(k);
            }
            return nLus;
        };
        r = ChaineVersionSource(lire, static_cast<uint64_t>(st.st_size), cle, kMorceauLecture);
    }
    close(fd);
    return r;
}

}  // namespace yv::sys

// ------------------------------------------------------------------------ portability layer
BOOL CreateProcess(const wchar_t* pszProgramme, const wchar_t* pszArguments, int* pnPid,
                   BOOL bVerifieDemarrage, BOOL* pbEnCours, int* pnCodeSortie) {
    // Both outputs are reset first, so every FALSE return leaves a pid of 0 and "not running".
    if (pnPid) *pnPid = 0;
    if (pbEnCours) *pbEnCours = FALSE;
    std::vector<std::string> args;
    if (pszProgramme) {
        args.push_back(yv::rt::sWideToUtf8(pszProgramme));
        // The program must exist and be executable before anything is started; otherwise FALSE is
        // returned with errno set by access. With no program, the first argument token becomes the
        // program.
        if (access(args[0].c_str(), X_OK) != 0) return FALSE;
    }
    for (const std::wstring& a : yv::sys::TokeniseArguments(pszArguments ? pszArguments : L""))
        args.push_back(yv::rt::sWideToUtf8(a));
    // Empty input still gives argv one empty entry, so args[0] exists when it is passed to Spawn.
    if (args.empty()) args.emplace_back();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child is started with inherited streams and without a PATH search, and is registered as
    // watched. A caller that gets TRUE with the child still running must wait for the pid or free
    // it.
    const pid_t pid = CProcessManager::Spawn(args[0].c_str(), argv.data());
    if (pid < 0) return FALSE;
    if (pnPid) *pnPid = pid;
    if (!bVerifieDemarrage) return TRUE;

    int nCode = 0;
    // Waits up to one second. A child still running then is reported through *pbEnCours, and its
    // entry stays watched.
    const int r = WaitPid(pid, 1000, &nCode);
    if (r == 0) {
        if (pbEnCours) *pbEnCours = TRUE;
        return TRUE;
    }
    if (pnCodeSortie) *pnCodeSortie = nCode;
    // A child that ended within the second with exit code 255 is reported as a failed start with
    // ENOEXEC. Any other result returns TRUE with *pbEnCours left FALSE, so the caller neither
    // waits for the pid nor frees it.
    if (r > 0 && nCode == 255) {
        errno = ENOEXEC;
        return FALSE;
    }
    return TRUE;
}

// Returns pid when the child has ended, 0 on timeout and -1 on error, just as
// CProcessManager::Attend does.
int WaitPid(int nPid, uint32_t nTimeOutMs, int* pnCodeSortie) {
    return CProcessManager::Attend(nPid, nTimeOutMs, pnCodeSortie);
}

BOOL TerminateProcess(int nPid, int) {
    // A pid of 0 is refused, because kill(0, ...) would signal the caller's whole process group.
    // The second parameter is not used, and the call does not wait for the process to end.
    if (nPid == 0) return FALSE;
    return kill(nPid, SIGTERM) == 0;
}
