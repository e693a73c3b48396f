// System information: environment, memory figures, the system's name and kind, the nation.
// Several functions of the family exist for other platforms and answer fixed values here.
#include <sys/utsname.h>

#include <cstdlib>
#include <cwctype>
#include <string>

#include "datautil/system_info.h"
#include "datautil/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"

using yv::sysinfo::InitialEnvironment;

// Returns the whole initial environment, lines separated by CR LF, as captured once by
// InitialEnvironment::Text; variables changed since by SysChangeEnvironnement do not appear in it.
CXYString<wchar_t> CComposanteStandard::SysEnvironnement() {
    return CXYString<wchar_t>(InitialEnvironment::Text().c_str());
}

CXYString<wchar_t> CComposanteStandard::SysEnvironnement(const wchar_t* pszNom) {
    // An empty name is answered with the whole initial block, like the overload without argument.
    if (!*pszNom) return SysEnvironnement();
    std::wstring resultat = yv::sysinfo::LookupVariable(pszNom);
    return CXYString<wchar_t>(resultat.c_str());
}

// Kind 1 gives available physical memory and kind 2 the total, capped at INT32_MAX by n32; 0 means
// the figures could not be read.
int32_t CComposanteStandard::SysEspace(int32_t nGenre) {
    yv::sysinfo::Memoire memoire;
    switch (nGenre) {
        case 1:
            return yv::sysinfo::bLitMemoire(memoire) ? yv::sysinfo::n32(memoire.nDisponible) : 0;
        case 2:
            return yv::sysinfo::bLitMemoire(memoire) ? yv::sysinfo::n32(memoire.nTotal) : 0;
        default:
            // Any other kind raises kGenreMemoire and answers 0.
            yv::kit::Leve(*this, yv::datautil::erreurs::kGenreMemoire, nGenre);
            return 0;
    }
}

// Kind 0 is the kernel's system name upper-cased ("Linux" gives "LINUX"); kinds 3 and 5 are fixed
// answers; any other kind raises kGenreVersion.
CXYString<wchar_t> CComposanteStandard::SysVersionWindows(int32_t nGenre) {
    switch (nGenre) {
        case 0: {
            struct utsname nom {};
            // A failing uname gives an empty string without raising an error.
            if (uname(&nom) != 0) return {};
            std::wstring texte;
            for (const char* p = nom.sysname; *p; ++p) {
                // Going through unsigned char keeps a byte above 0x7F from being sign-extended
                // before towupper.
                texte += static_cast<wchar_t>(towupper(static_cast<unsigned char>(*p)));
            }
            return CXYString<wchar_t>(texte.c_str());
        }
        case 3:
            return CXYString<wchar_t>(L"UNIX");
        case 5:
            return CXYString<wchar_t>(L"32");
        default:
            yv::kit::Leve(*this, yv::datautil::erreurs::kGenreVersion, nGenre);
            return {};
    }
}

CXYString<wchar_t> CComposanteStandard::VersionWindows() {
    return SysVersionWindows(5);
}

CXYString<wchar_t> CComposanteStandard::fSep() {
    return CXYString<wchar_t>(L"/");
}

int32_t CComposanteStandard::SysNation() {
    return yv::sysinfo::nNationSysteme();
}

CXYString<wchar_t> CComposanteStandard::SysIMEI(const CAny&) {
    return {};
}
CXYString<wchar_t> CComposanteStandard::SysNumSerie() {
    return {};
}
CXYString<wchar_t> CComposanteStandard::SysRepCarteStockage() {
    return {};
}
CXYString<wchar_t> CComposanteStandard::SysVersionIOS() {
    return {};
}
int32_t CComposanteStandard::SysTheme() {
    return -1;
}

bool CComposanteStandard::SysChangeEnvironnement(const wchar_t* pszNom, const CAny& valeur) {
    // With a Null value no text is taken, so bChangeVariable receives an empty text with bSupprime
    // set.
    bool bSupprime = valeur.bEstVide();  // the Null value removes the variable
    CXYString<wchar_t> texte;
    // A value whose filled text measures 100 or more is refused with kEnvironnement before
    // anything changes.
    if (!bSupprime && valeur.__nFillString(texte) >= 100) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kEnvironnement, pszNom);
        return false;
    }
    // A refusal by bChangeVariable (bad name, NUL inside, setenv or unsetenv failure) raises the
    // same error, naming the variable.
    if (!yv::sysinfo::bChangeVariable(pszNom, texte.pszGet(), bSupprime)) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kEnvironnement, pszNom);
        return false;
    }
    return true;
}
