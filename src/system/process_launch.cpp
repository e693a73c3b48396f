// Command lines, CreateProcess/WaitPid/TerminateProcess and executable facts; see
// process_launch.h.
#include "system/process_launch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "runtime/portability.h"
#include "system/lanceprocessus.h"

namespace yv::sys {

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
            if (c == L'"' && (i == nDebut || t[i - 1] != L'\\')) {
                if (nMarques == 0) nOuvre = i;
                if (nMarques == 1) nFerme = i;
                if (nMarques < 2) ++nMarques;
                continue;
            }
            if (nMarques != 1 && std::iswspace(static_cast<wint_t>(c))) break;
        }
        std::wstring jeton(t.substr(nDebut, i - nDebut));
        if (nMarques == 2) {
            jeton.erase(nFerme - nDebut, 1);
            jeton.erase(nOuvre - nDebut, 1);
        }
        while (!jeton.empty() && std::iswspace(static_cast<wint_t>(jeton.back()))) jeton.pop_back();
        if (!jeton.empty()) resultat.push_back(std::move(jeton));
    }
    return resultat;
}

EDecoupe eDecoupeLigneCommande(std::wstring_view ligne, STLigneCommande& r) {
    r = {};
    if (ligne.size() > kMaxLigneCommande) return EDecoupe::kLigneTropLongue;
    size_t i = 0;
    while (i < ligne.size() && (ligne[i] == L' ' || ligne[i] == L'\t')) ++i;
    ligne.remove_prefix(i);
    std::wstring_view programme;
    if (!ligne.empty() && ligne[0] == L'"') {
        const size_t nFin = ligne.find(L'"', 1);
        if (nFin == std::wstring_view::npos) {
            programme = ligne.substr(1);
        } else {
            programme = ligne.substr(1, nFin - 1);
            r.arguments = ligne.substr(nFin + 1);
        }
    } else {
        const size_t nFin = ligne.find_first_of(L" \t");
        programme = ligne.substr(0, nFin);
        if (nFin != std::wstring_view::npos) r.arguments = ligne.substr(nFin + 1);
    }
    if (programme.size() > kMaxProgramme) return EDecoupe::kProgrammeTropLong;
    r.programme = programme;
    return EDecoupe::kOk;
}

std::wstring MessageErreurSysteme(int nErrno) {
    const char* pszTexte = std::strerror(nErrno);
    wchar_t tampon[512];
    yv::rt::nUtf8ToWide(pszTexte ? pszTexte : "", tampon, 512);
    return std::wstring(tampon) + L" (" + std::to_wstring(nErrno) + L")";
}

// ------------------------------------------------------------------------------ executables
std::wstring NormaliseNomInfo(std::wstring_view nom) {
    std::wstring r;
    r.reserve(nom.size());
    for (wchar_t c : nom)
        r.push_back(c == L'\u00E9' ? L'E'
                                   : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))));
    return r;
}

namespace {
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

uint32_t Lit32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Lit16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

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

EInfoExe eInfoExe(std::wstring_view nom) {
    for (const STInfo& i : kInfos)
        if (nom == i.pszFr || nom == i.pszEn) return i.e;
    return EInfoExe::kAutre;
}

std::wstring_view CleVersion(EInfoExe e) {
    for (const STInfo& i : kInfos)
        if (i.e == e) return i.pszCle;
    return L"";
}

std::wstring RepertoireDe(std::wstring_view chemin) {
    size_t n = chemin.rfind(L'/');
    if (n != std::wstring_view::npos) return std::wstring(chemin.substr(0, n));
    n = chemin.rfind(L':');
    if (n != std::wstring_view::npos) return std::wstring(chemin.substr(0, n + 1));
    return {};
}

std::string ModeExecutable(const char* pszChemin) {
    const int fd = open(pszChemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string r;
    unsigned char entete[64];
    unsigned char nouvel[248];
    if (bLitTout(fd, entete, sizeof entete, 0) && entete[0] == 'M' && entete[1] == 'Z') {
        if (Lit16(entete + 24) != 0x40) {
            r = "DOS";
        } else if (bLitTout(fd, nouvel, sizeof nouvel, static_cast<off_t>(Lit32(entete + 60)))) {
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

std::string ChaineVersionDansBloc(std::string_view contenu, std::string_view cle) {
    constexpr std::string_view kDebut = "VersionInfoMarkStart", kFin = "VersionInfoMarkEnd";
    constexpr size_t kMinBloc = 35, kMaxResultat = 196;
    const std::string requete = "\\StringFileInfo\\000004E4\\" + std::string(cle);
    size_t nPos = 0;
    for (;;) {
        const size_t d = contenu.find(kDebut, nPos);
        if (d == std::string_view::npos) return {};
        const size_t nDebutBloc = d + kDebut.size();
        const size_t f = contenu.find(kFin, nDebutBloc);
        if (f == std::string_view::npos) return {};
        nPos = f + kFin.size();
        const std::string_view bloc = contenu.substr(nDebutBloc, f - nDebutBloc);
        if (bloc.size() < kMinBloc) continue;
        for (size_t i = 0; i + requete.size() < bloc.size(); ++i) {
            if (bloc[i + requete.size()] != '\0') continue;
            bool bEgal = true;
            for (size_t k = 0; k < requete.size() && bEgal; ++k) {
                const auto a = static_cast<unsigned char>(bloc[i + k]);
                const auto b = static_cast<unsigned char>(requete[k]);
                bEgal = (a < 128 && b < 128) ? std::tolower(a) == std::tolower(b) : a == b;
            }
            if (!bEgal) continue;
            const std::string_view reste = bloc.substr(i + requete.size() + 1);
            const size_t nLong = std::min({reste.find('\0'), reste.size(), kMaxResultat});
            return std::string(reste.substr(0, nLong));
        }
        return {};
    }
}

std::string ChaineVersion(const char* pszChemin, std::string_view cle) {
    const int fd = open(pszChemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st;
    std::string r;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= SIZE_MAX) {
        const auto nTaille = static_cast<size_t>(st.st_size);
        void* p = mmap(nullptr, nTaille, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            r = ChaineVersionDansBloc(std::string_view(static_cast<const char*>(p), nTaille), cle);
            munmap(p, nTaille);
        }
    }
    close(fd);
    return r;
}

}  // namespace yv::sys

// ------------------------------------------------------------------------ portability layer
BOOL CreateProcess(const wchar_t* pszProgramme, const wchar_t* pszArguments, int* pnPid,
                   BOOL bVerifieDemarrage, BOOL* pbEnCours, int* pnCodeSortie) {
    if (pnPid) *pnPid = 0;
    if (pbEnCours) *pbEnCours = FALSE;
    std::vector<std::string> args;
    if (pszProgramme) {
        args.push_back(yv::rt::sWideToUtf8(pszProgramme));
        if (access(args[0].c_str(), X_OK) != 0) return FALSE;
    }
    for (const std::wstring& a : yv::sys::TokeniseArguments(pszArguments ? pszArguments : L""))
        args.push_back(yv::rt::sWideToUtf8(a));
    if (args.empty()) args.emplace_back();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = CProcessManager::Spawn(args[0].c_str(), argv.data());
    if (pid < 0) return FALSE;
    if (pnPid) *pnPid = pid;
    if (!bVerifieDemarrage) return TRUE;

    int nCode = 0;
    const int r = WaitPid(pid, 1000, &nCode);
    if (r == 0) {
        if (pbEnCours) *pbEnCours = TRUE;
        return TRUE;
    }
    if (pnCodeSortie) *pnCodeSortie = nCode;
    if (r > 0 && nCode == 255) {
        errno = ENOEXEC;
        return FALSE;
    }
    return TRUE;
}

int WaitPid(int nPid, uint32_t nTimeOutMs, int* pnCodeSortie) {
    return CProcessManager::Attend(nPid, nTimeOutMs, pnCodeSortie);
}

BOOL TerminateProcess(int nPid, int) {
    if (nPid == 0) return FALSE;
    return kill(nPid, SIGTERM) == 0;
}
