// INI files and saved parameters: the Korvane functions, on ini_core.h and parametres_core.h.
//
// INILit and INIEcrit name any INI file (a name without directory goes to the home directory,
// "\" separators are accepted) or, with an empty name, the user configuration file
// ~/.NRX.conf.  An empty section or key means "every section" / "every key" when reading and
// "the whole section" when writing; an empty value removes the key.
//
// The saved parameters of the process live in one file chosen by InitParametre, by default the
// project's file under the data directory.
//
// When the calling program asks for access-time diagnostics, INILit and INIEcrit on a file of a
// network share report warning 81700 (file, milliseconds the access took), and InitParametre
// choosing a file above 32 KB reports warning 81702.
#include <errno.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "datautil/acces_fichier.h"
#include "datautil/hote_services.h"
#include "datautil/ini_core.h"
#include "datautil/parametres_core.h"
#include "datautil/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"
#include "runtime/locale_c.h"

namespace {

constexpr size_t kMaxLecture = 65534;  // characters handed back by INILit

const wchar_t* Nul(const wchar_t* p) {
    return *p ? p : nullptr;
}

std::string FichierIni(const wchar_t* pszFichier) {
    std::string home = yv::ini::RepertoireHome();
    if (!*pszFichier) return yv::ini::FichierConfiguration(home);
    return yv::ini::NomProfil(pszFichier, home);
}

// Times an access to an INI file for the access-time diagnostics: on a network share, the
// warning 81700 with the elapsed milliseconds when the scope ends.
class ChronoAcces {
  public:
    ChronoAcces(CComposanteStandard& compo, const std::string& fichier)
        : m_compo(compo), m_fichier(fichier), m_bDiag(yv::kit::bDiagnosticsAcces(compo)) {}
    ~ChronoAcces() {
        if (!m_bDiag || !yv::acces::bSurReseau(m_fichier)) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_debut);
        yv::kit::Avertit(m_compo, yv::datautil::erreurs::kAccesReseauLent,
                         yv::ini::DeUtf8(m_fichier).c_str(), static_cast<int32_t>(ms.count()));
    }
    ChronoAcces(const ChronoAcces&) = delete;
    ChronoAcces& operator=(const ChronoAcces&) = delete;

  private:
    CComposanteStandard& m_compo;
    const std::string& m_fichier;
    const bool m_bDiag;
    const std::chrono::steady_clock::time_point m_debut = std::chrono::steady_clock::now();
};

// One parameter file per component: a new component starts from its project's default file.
yv::parametres::Persistance& Persistance(const void* pComposante) {
    static yv::parametres::Persistance p;
    static const void* s_pComposante = nullptr;
    if (s_pComposante != pComposante) {
        p = yv::parametres::Persistance();
        s_pComposante = pComposante;
    }
    return p;
}

// The project that names the parameter file, as the host describes it (the program's name
// when the host does not).
yv::parametres::Projet Projet() {
    std::wstring nom = yv::hote::ProjetElement(0);
    if (nom.empty()) nom = yv::ini::DeUtf8(program_invocation_short_name);
    return {nom, yv::hote::ProjetElement(13), yv::hote::ProjetElement(12)};
}

// Text of a variant (numbers in decimal, booleans as 1 or 0).
std::wstring Texte(const CAny& v) {
    CAny copie(v);
    const wchar_t* p = nullptr;
    if (copie.__nCastToString(&p) == 0 && p) return p;
    int64_t n = 0;
    double d = 0;
    if (v.nGetType() == yv::rt::kAnyBool && v.nGetINT_64(&n) == 0) return n ? L"1" : L"0";
    if (v.nGetINT_64(&n) == 0) return std::to_wstring(n);
    if (v.nGetREAL(&d) == 0) {
        wchar_t t[40];
        const yv::rt::CLocaleC c;  // "." whatever the user's locale: the file is read anywhere
        swprintf(t, 40, L"%.15g", d);
        return t;
    }
    return L"";
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::INILit(const wchar_t* pszSection, const wchar_t* pszCle,
                                               const wchar_t* pszDefaut,
                                               const wchar_t* pszFichier) {
    const std::string fichier = FichierIni(pszFichier);
    std::wstring v;
    {
        ChronoAcces chrono(*this, fichier);
        v = yv::ini::LitValeur(fichier, Nul(pszSection), Nul(pszCle), pszDefaut);
    }
    if (v.size() > kMaxLecture) v.resize(kMaxLecture);
    return CXYString<wchar_t>(v.c_str(), static_cast<int>(v.size()));
}

bool CComposanteStandard::INIEcrit(const wchar_t* pszSection, const wchar_t* pszCle,
                                   const wchar_t* pszValeur, const wchar_t* pszFichier) {
    const std::string fichier = FichierIni(pszFichier);
    yv::ini::Statut e;
    {
        ChronoAcces chrono(*this, fichier);
        e = yv::ini::Ecrit(fichier, Nul(pszSection), Nul(pszCle), Nul(pszValeur));
    }
    if (e == yv::ini::Statut::Ok) return true;
    yv::kit::Leve(*this, yv::datautil::erreurs::kEcritureIni, yv::ini::DeUtf8(fichier).c_str());
    return false;
}

CXYString<wchar_t> CComposanteStandard::InitParametre() {
    yv::parametres::Persistance& p = Persistance(this);
    p.bInit(Projet());
    wchar_t t[16];
    swprintf(t, 16, L"%d\t", 3);
    return CXYString<wchar_t>((t + yv::ini::DeUtf8(p.Fichier())).c_str());
}
CXYString<wchar_t> CComposanteStandard::InitParametre(int32_t nMode, const wchar_t* pszFichier) {
    CXYString<wchar_t> precedent = InitParametre();
    if (nMode != 3) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kModeParametre, nMode);
        return precedent;
    }
    yv::parametres::Persistance& p = Persistance(this);
    p.ChoisitFichier(pszFichier);
    constexpr int64_t kTailleConseillee = 32768;
    if (yv::kit::bDiagnosticsAcces(*this) && yv::acces::nTaille(p.Fichier()) > kTailleConseillee)
        yv::kit::Avertit(*this, yv::datautil::erreurs::kParametresVolumineux,
                         yv::ini::DeUtf8(p.Fichier()).c_str(), int32_t{32});
    return precedent;
}

void CComposanteStandard::SauveParametre(const wchar_t* pszChemin, const CAny& clValeur) {
    yv::parametres::Persistance& p = Persistance(this);
    if (!p.bInit(Projet())) return;
    if (!p.bSauve(pszChemin, Texte(clValeur)))
        yv::kit::Leve(*this, yv::datautil::erreurs::kEcritureIni,
                      yv::ini::DeUtf8(p.Fichier()).c_str());
}

CAny CComposanteStandard::ChargeParametre(const wchar_t* pszChemin) {
    CAny r;
    r.SetDSTRX(L"");
    return ChargeParametre(pszChemin, r);
}
CAny CComposanteStandard::ChargeParametre(const wchar_t* pszChemin, const CAny& clDefaut) {
    yv::parametres::Persistance& p = Persistance(this);
    CAny r;
    std::wstring v = p.bInit(Projet()) ? p.Charge(pszChemin, Texte(clDefaut)) : Texte(clDefaut);
    r.SetDSTRX(v.c_str(), static_cast<int>(v.size() * sizeof(wchar_t)));
    return r;
}

bool CComposanteStandard::SupprimeParametre() {
    yv::parametres::Persistance& p = Persistance(this);
    return p.bInit(Projet()) && p.bSupprimeTout();
}
bool CComposanteStandard::SupprimeParametre(const wchar_t* pszChemin) {
    if (!*pszChemin) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kParametreVide);
        return false;
    }
    yv::parametres::Persistance& p = Persistance(this);
    return p.bInit(Projet()) && p.bSupprime(pszChemin);
}
