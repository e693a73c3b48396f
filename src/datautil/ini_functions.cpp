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
// A write that the INI format cannot hold (a line break in a name or value, "]" in a section,
// "=" in a key, a key starting with "[") is refused with 81930-81932 and changes nothing; a
// project name that would place the parameters file elsewhere ("/", "..", a null character)
// is refused with 81933.
//
// When the calling program asks for access-time diagnostics, INILit and INIEcrit on a file of a
// network share report warning 81700 (file, milliseconds the access took), and InitParametre
// choosing a file above 32 KB reports warning 81702.
#include <errno.h>

#include <chrono>
#include <cstdio>
#include <mutex>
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

// The parameter file of this component (its m_pclEtatParametres), made on first use and guarded
// by its own lock; the persistence object of slot 7 works through the functions below.  The
// component releases it through slot 7 when it stops, so a new component starts from its
// project's default file.
struct ObjetPersistance {
    void* const* pVtbl;
    std::mutex verrou;
    yv::parametres::Persistance p;
};
intptr_t LibereObjetPersistance(void* pObjet) {
    delete static_cast<ObjetPersistance*>(pObjet);
    return 0;
}
constexpr unsigned kSlotLibere = 7;
void* const* TablePersistance() {
    static void* const* const table = [] {
        static void* slots[kSlotLibere + 1] = {};
        slots[kSlotLibere] = reinterpret_cast<void*>(&LibereObjetPersistance);
        return slots;
    }();
    return table;
}

// The lock is held for the whole call.
struct PersistanceEnMain {
    std::unique_lock<std::mutex> verrou;
    yv::parametres::Persistance& p;
};
PersistanceEnMain Persistance(void*& pObjet) {
    static std::mutex creation;
    ObjetPersistance* o;
    {
        std::lock_guard l(creation);
        if (!pObjet) pObjet = new ObjetPersistance{TablePersistance(), {}, {}};
        o = static_cast<ObjetPersistance*>(pObjet);
    }
    return {std::unique_lock(o->verrou), o->p};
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

// Chooses the project's parameters file on first use; a refused project name raises 81933.
bool bInitialise(CComposanteStandard& compo, yv::parametres::Persistance& p) {
    std::wstring refuse;
    if (p.bInit(Projet(), &refuse)) return true;
    if (!refuse.empty()) yv::kit::Leve(compo, yv::datautil::erreurs::kProjetRefuse, refuse.c_str());
    return false;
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
    namespace err = yv::datautil::erreurs;
    switch (e) {
        case yv::ini::Statut::Ok:
            return true;
        // Deliberate behaviour: ini-names-and-values (docs/deliberate-behaviour.md)
        case yv::ini::Statut::SectionRefusee:
            yv::kit::Leve(*this, err::kSectionRefusee, pszSection);
            return false;
        case yv::ini::Statut::CleRefusee:
            yv::kit::Leve(*this, err::kCleRefusee, pszCle);
            return false;
        case yv::ini::Statut::ValeurRefusee:
            yv::kit::Leve(*this, err::kValeurRefusee, pszCle);
            return false;
        default:
            yv::kit::Leve(*this, err::kEcritureIni, yv::ini::DeUtf8(fichier).c_str());
            return false;
    }
}

CXYString<wchar_t> CComposanteStandard::InitParametre() {
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    bInitialise(*this, p);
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
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    p.ChoisitFichier(pszFichier);
    constexpr int64_t kTailleConseillee = 32768;
    if (yv::kit::bDiagnosticsAcces(*this) && yv::acces::nTaille(p.Fichier()) > kTailleConseillee)
        yv::kit::Avertit(*this, yv::datautil::erreurs::kParametresVolumineux,
                         yv::ini::DeUtf8(p.Fichier()).c_str(), int32_t{32});
    return precedent;
}

void CComposanteStandard::SauveParametre(const wchar_t* pszChemin, const CAny& clValeur) {
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    if (!bInitialise(*this, p)) return;
    std::wstring section, cle;
    yv::ini::DecoupeParametre(pszChemin, section, cle);
    namespace err = yv::datautil::erreurs;
    switch (p.Sauve(pszChemin, Texte(clValeur))) {
        case yv::ini::Statut::Ok:
            return;
        // Deliberate behaviour: ini-names-and-values (docs/deliberate-behaviour.md)
        case yv::ini::Statut::SectionRefusee:
            yv::kit::Leve(*this, err::kSectionRefusee, yv::ini::NomSection(section).c_str());
            return;
        case yv::ini::Statut::CleRefusee:
            yv::kit::Leve(*this, err::kCleRefusee, cle.c_str());
            return;
        default:
            yv::kit::Leve(*this, err::kEcritureIni, yv::ini::DeUtf8(p.Fichier()).c_str());
            return;
    }
}

CAny CComposanteStandard::ChargeParametre(const wchar_t* pszChemin) {
    CAny r;
    r.SetDSTRX(L"");
    return ChargeParametre(pszChemin, r);
}
CAny CComposanteStandard::ChargeParametre(const wchar_t* pszChemin, const CAny& clDefaut) {
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    CAny r;
    std::wstring v = bInitialise(*this, p) ? p.Charge(pszChemin, Texte(clDefaut)) : Texte(clDefaut);
    r.SetDSTRX(v.c_str(), static_cast<int>(v.size() * sizeof(wchar_t)));
    return r;
}

bool CComposanteStandard::SupprimeParametre() {
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    return bInitialise(*this, p) && p.bSupprimeTout();
}
bool CComposanteStandard::SupprimeParametre(const wchar_t* pszChemin) {
    if (!*pszChemin) {
        yv::kit::Leve(*this, yv::datautil::erreurs::kParametreVide);
        return false;
    }
    auto [verrou, p] = Persistance(m_pclEtatParametres);
    return bInitialise(*this, p) && p.bSupprime(pszChemin);
}
