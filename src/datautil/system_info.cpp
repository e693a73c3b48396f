// System information on plain types; see system_info.h.
#include "datautil/system_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "runtime/portability.h"

extern char** environ;

namespace yv::sysinfo {

namespace {

std::wstring Utf8VersW(std::string_view texte) {
    // One wide character per UTF-8 byte is the most the conversion can yield, plus one slot for a
    // terminator.
    std::wstring resultat(texte.size() + 1, L'\0');
    size_t n = rt::nUtf8ToWide(texte, resultat.data(), resultat.size());
    // Keeps the n converted characters, or all but the terminator slot when n reaches the buffer
    // size.
    resultat.resize(n < resultat.size() ? n : resultat.size() - 1);
    return resultat;
}

std::string WVersUtf8(std::wstring_view texte) {
    // Four UTF-8 bytes per wide character is the longest encoding of one code point, plus one byte
    // for a terminator.
    std::string resultat(texte.size() * 4 + 1, '\0');
    size_t n = rt::nWideToUtf8(texte, resultat.data(), resultat.size());
    resultat.resize(n < resultat.size() ? n : resultat.size() - 1);
    return resultat;
}

// The initial block from /proc (it is not updated by setenv); the current environment when
// /proc cannot be read.
std::string LitBlocInitial() {
    std::string bloc;
    // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
    int fd = open("/proc/self/environ", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char tampon[8192];
        ssize_t n;
        // Reads until end of file or an error; whatever arrived before an error is kept.
        while ((n = read(fd, tampon, sizeof tampon)) > 0)
            bloc.append(tampon, static_cast<size_t>(n));
        close(fd);
        // An empty /proc block falls back to the live environ list, rebuilt in the same
        // NUL-separated form.
        if (!bloc.empty()) return bloc;
    }
    for (char** pp = environ; pp && *pp; ++pp) {
        bloc += *pp;
        bloc += '\0';
    }
    return bloc;
}

}  // namespace

// Empty strings between NULs are skipped, so "A=1\0\0B=2" gives "A=1\r\nB=2"; a last string
// without a final NUL is still kept.
std::wstring InitialEnvironment::FromBlock(std::string_view bloc) {
    std::wstring texte;
    size_t debut = 0;
    while (debut < bloc.size()) {
        size_t fin = bloc.find('\0', debut);
        if (fin == std::string_view::npos) fin = bloc.size();
        if (fin > debut) {
            if (!texte.empty()) texte += L"\r\n";
            texte += Utf8VersW(bloc.substr(debut, fin - debut));
        }
        debut = fin + 1;
        // The check comes after appending, so the text can overshoot by one string; the resize
        // below cuts it back to the limit.
        if (texte.size() >= kMaxCaracteres) break;
    }
    if (texte.size() > kMaxCaracteres) texte.resize(kMaxCaracteres);
    return texte;
}

const std::wstring& InitialEnvironment::Text() {
    static std::wstring texte;
    static std::once_flag once;
    // Built once per process even with concurrent callers; every later call returns the same
    // string, so setenv changes never reach it.
    std::call_once(once, [] { texte = FromBlock(LitBlocInitial()); });
    return texte;
}

std::wstring LookupVariable(std::wstring_view nom) {
    if (!nom.empty()) {
        std::string nomUtf8 = WVersUtf8(nom);
        // A name holding NUL cannot be passed to getenv, so it goes straight to the block search.
        if (nomUtf8.find('\0') == std::string::npos) {
            if (const char* valeur = getenv(nomUtf8.c_str())) {
                // The answer keeps the name exactly as the caller passed it, followed by "=" and
                // the current value.
                return std::wstring(nom) + L"=" + Utf8VersW(valeur);
            }
        }
    }
    const std::wstring& texte = InitialEnvironment::Text();
    if (nom.empty()) return texte;
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find(L"\r\n", debut);
        if (fin == std::wstring::npos) fin = texte.size();
        std::wstring_view ligne(texte.data() + debut, fin - debut);
        // Only the start of each line is compared, ignoring case, and no "=" is required after it,
        // so the name "PA" matches a line "PATH=/bin"; the first matching line wins.
        if (ligne.size() >= nom.size()) {
            bool bEgal = true;
            for (size_t i = 0; i < nom.size() && bEgal; ++i) {
                bEgal = towupper(static_cast<wint_t>(ligne[i])) ==
                        towupper(static_cast<wint_t>(nom[i]));
            }
            if (bEgal) return std::wstring(ligne);
        }
        // Steps over the CR LF pair.
        debut = fin + 2;
    }
    return {};
}

bool bChangeVariable(std::wstring_view nom, std::wstring_view valeur, bool bSupprime) {
    std::string nomUtf8 = WVersUtf8(nom);
    // Empty names and names containing "=" or NUL are refused before the system is called.
    if (nomUtf8.empty() || nomUtf8.find_first_of(std::string_view("=\0", 2)) != std::string::npos) {
        return false;
    }
    if (bSupprime) return unsetenv(nomUtf8.c_str()) == 0;
    std::string valeurUtf8 = WVersUtf8(valeur);
    // setenv would silently cut a value at a NUL, so such a value is refused.
    if (valeurUtf8.find('\0') != std::string::npos) return false;
    return setenv(nomUtf8.c_str(), valeurUtf8.c_str(), 1) == 0;
}

bool bLitMemoire(Memoire& memoire) {
    _MEMORYSTATUSEX statut{};
    statut.dwLength = sizeof statut;
    if (!GlobalMemoryStatusEx(&statut)) return false;
    memoire.nTotal = statut.ullTotalPhys;
    memoire.nDisponible = statut.ullAvailPhys;
    return true;
}

int32_t n32(uint64_t n) {
    // 8 GiB (8589934592) gives 2147483647.
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t nNationDeLocale(std::string_view locale) {
    struct Nation {
        const char* prefixe;
        int32_t n;
    };
    static constexpr Nation kNations[] = {{"fr", 1}, {"en", 2}, {"de", 3}, {"es", 4},
                                          {"it", 5}, {"pt", 6}, {"nl", 7}};
    for (const auto& nation : kNations) {
        // Only the first two characters count and case matters: "fr_CA.UTF-8" gives 1, "FR" gives
        // the default 2.
        if (locale.substr(0, 2) == nation.prefixe) return nation.n;
    }
    return 2;
}

int32_t nNationSysteme() {
    // The first variable that is set and non-empty decides, in this order; a locale such as "C"
    // gives the default 2.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* valeur = getenv(var);
        if (valeur && *valeur) return nNationDeLocale(valeur);
    }
    return 2;
}

}  // namespace yv::sysinfo
