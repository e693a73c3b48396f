// The Korvane date and time functions: members of CComposanteStandard over the calendar core,
// the masks and the computations of operations.h. Each member converts its arguments, calls
// the core, raises the messages the core returned and hands back the result.
//
// Day and month names, AM/PM texts and the language's masks come from the host's language
// information of the calling program; names the host leaves empty come from this library's
// message resource (28192-28203 January to December, 28204-28209 Monday to Saturday, 28210
// Sunday).
//
// Named time zones are converted by the host's calendar component ("DovuridIvavuvu", from the
// library shop): the component object's calendar interface is obtained on first use, kept in
// the component and released when it stops. A conversion asks the interface, in order, to take
// the source zone, the date-time, the target zone, and to give the result; the local zone is
// named by the system (clock.h, NomFuseauLocal).
//
// Maintenant() hands the host one value read from the clock once, in four readings (a
// multiple-value result, VM slots 273 and 274, given to the result slot with code 140).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "datetime/clock.h"
#include "datetime/masque_relatif.h"
#include "datetime/operations.h"
#include "datetime/masque_duree.h"
#include "datetime/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "frame/lectures.h"
#include "abi/information.h"
#include "frame/module.h"

using namespace yv::dt;
using CDateTime = yv::dt::CDateTime;
using CDuree = yv::dt::CDuree;

namespace {

using Texte = CXYString<wchar_t>;

// The loader returns a buffer the caller owns and releases with free. A null return gives the
// empty text.
std::wstring Ressource(uint32_t n) {
    wchar_t* p = DLLRES_pszLoadString(&gstMyModuleInfo8, n);
    std::wstring s = p ? p : L"";
    std::free(p);
    return s;
}

// Resource names are loaded first as defaults, and each non-empty host text then replaces its
// default. Abbreviations, AM/PM texts and masks have no resource default and keep their InfoLangue
// values when the host gives none.
InfoLangue Langue(const yv::host::STJXAppel* pAppel, bool* pbFrancais = nullptr) {
    InfoLangue i;
    for (int m = 0; m < 12; ++m) i.mois[m] = Ressource(28192 + m);
    // Index 0 holds the Sunday resource and indices 1 to 6 Monday to Saturday (28204 to 28209).
    i.jours[0] = Ressource(28210);
    for (int j = 1; j < 7; ++j) i.jours[j] = Ressource(28204 + j - 1);
    const yv::host::STInfoLangue* s = pAppel ? yv::host::vm::pstInfoLangue(pAppel) : nullptr;
    // Set before the null check, so the flag is false whenever the host gives no language
    // information; language code 1 sets it.
    if (pbFrancais) *pbFrancais = s && s->nLangue == 1;
    if (!s) return i;
    auto prend = [](std::wstring& d, const wchar_t* p) {
        if (p && *p) d = p;
    };
    for (int j = 0; j < 7; ++j) prend(i.jours[j], s->pszJour[j]);
    for (int m = 0; m < 12; ++m) prend(i.mois[m], s->pszMois[m]);
    for (int j = 0; j < 7; ++j) prend(i.joursAbreges[j], s->pszJourAbrege[j]);
    for (int m = 0; m < 12; ++m) prend(i.moisAbreges[m], s->pszMoisAbrege[m]);
    prend(i.matin, s->pszMatin);
    prend(i.apresMidi, s->pszApresMidi);
    prend(i.masqueDate, s->pszMasqueDate);
    prend(i.masqueHeure, s->pszMasqueHeure);
    // A code page of 0 from the host keeps the default.
    if (s->nCodePage) i.nPageCode = s->nCodePage;
    i.bDroiteAGauche = s->bDroiteAGauche != 0;
    return i;
}

// Raises the message of a failure status reported by the core.
void Leve(CComposanteStandard& c, const Erreur& e) {
    namespace err = yv::dt::erreurs;
    using yv::kit::Leve;
    // The first parameter carries the value the message quotes. wcstol turns it into the integer
    // some messages take, which is 0 when the parameter is absent or not numeric.
    const std::wstring texte = e.params.empty() ? std::wstring() : e.params[0];
    const auto entier = static_cast<int32_t>(std::wcstol(texte.c_str(), nullptr, 10));
    switch (e.nStatut) {
        case 0:
            return;
        case kStDateLongueur:
            return Leve(c, err::kDateLongueur);
        case kStDateChiffre:
            return Leve(c, err::kDateChiffre);
        case kStDateAnneeZero:
            return Leve(c, err::kDateAnneeZero);
        case kStDateTrou1582:
            return Leve(c, err::kDateTrou1582);
        case kStDateMois:
            return Leve(c, err::kDateMois);
        case kStDateJour:
            return Leve(c, err::kDateJour, entier);
        case kStDate29Fevrier:
            return Leve(c, err::kDate29Fevrier, entier);
        case kStHeureChiffre:
            return Leve(c, err::kHeureChiffre);
        case kStHeureSecondes:
            return Leve(c, err::kHeureSecondes, entier);
        case kStHeureMinutes:
            return Leve(c, err::kHeureMinutes, entier);
        case kStHeureHeures:
            return Leve(c, err::kHeureHeures, entier);
        case kStHeureNegative:
            return Leve(c, err::kHeureNegative);
        case kStNumeroJour:
            return Leve(c, err::kNumeroJour, entier);
        case kStDateArgument:
            return Leve(c, err::kDateArgument, texte.c_str());
        case kStHeureArgument:
            return Leve(c, err::kHeureArgument);
        case kStConversionUTC:
            return Leve(c, err::kConversionUTC);
        case kStOptionSemaine:
            return Leve(c, err::kOptionSemaine);
        case kStValeurTropLongue:
            return Leve(c, err::kValeurTropLongue, texte.c_str());
        case kStFuseauVide:
            return Leve(c, err::kFuseauVide);
        case kStHorlogeRefusee:
            return yv::kit::LeveSysteme(c, err::kHorlogeRefusee, e.nErrno);
        case kStDateHeureInvalide:
            // This status adds a user message with the offending text instead of raising, so
            // execution goes on.
            c.pclGetError()->AddUserMessage(&gstMyModuleInfo8, err::kMessageDateHeureInvalide,
                                            texte.c_str());
            return;
        default:
            // Statuses not listed raise an internal error carrying the status number.
            return yv::kit::LeveInterne(c, static_cast<uint32_t>(e.nStatut));
    }
}

// Raises every error of the result in order, then returns the value whatever it holds, so a failed
// call still hands back the core's value.
template <class T>
T Rend(CComposanteStandard& c, const Resultat<T>& r) {
    for (const Erreur& e : r.erreurs) Leve(c, e);
    return r.valeur;
}

// Same as the template, with the value converted to the host's wide text type.
Texte Rend(CComposanteStandard& c, const Resultat<std::wstring>& r) {
    for (const Erreur& e : r.erreurs) Leve(c, e);
    return Texte(r.valeur.c_str());
}

// Null and empty both become nullopt, letting the core use its default mask or option.
std::optional<std::wstring_view> Option(const wchar_t* p) {
    if (!p || !*p) return std::nullopt;
    return std::wstring_view(p);
}

// Date-time value as its 17 digits; an empty value (no date) is the empty text.
std::wstring Chiffres(const CDateTime& dt) {
    return dt.m_dwDate == 0 ? L"" : dt.VersChaine();
}

// Checked date of a text: its check message is raised on failure.
std::optional<Date> DateVerifiee(CComposanteStandard& c, const wchar_t* psz) {
    // On failure the message is raised here. The nullopt lets callers return an empty result
    // without raising a second message.
    Date d;
    const Verif v = VerifieDate(psz, &d);
    if (!v) {
        Leve(c, Erreur::De(v));
        return std::nullopt;
    }
    return d;
}

}  // namespace

// ---------------------------------------------------------------- clock

Texte CComposanteStandard::DateSys() {
    return DateSysTexte().c_str();
}
void CComposanteStandard::DateSys(const wchar_t* pszDate) {
    // The status returned by ChangeDateSys is raised here; status 0 raises nothing.
    Leve(*this, ChangeDateSys(pszDate));
}
Texte CComposanteStandard::HeureSys() {
    return HeureSysTexte().c_str();
}
void CComposanteStandard::HeureSys(const wchar_t* pszHeure) {
    Leve(*this, ChangeHeureSys(pszHeure));
}

CDateTime CComposanteStandard::DateHeureSys() {
    CDateTime r;
    // Only the base part is assigned, so members CDateTime adds to CDateTimeBase keep their
    // default values.
    static_cast<CDateTimeBase&>(r) = MaintenantLocal();
    return r;
}
void CComposanteStandard::DateHeureSys(const CDateTime& dt) {
    Leve(*this, ChangeDateHeureSys(dt));
}
void CComposanteStandard::DateHeureSys(const wchar_t* psz) {
    Leve(*this, ChangeDateHeureSys(psz));
}

int32_t CComposanteStandard::MoisEnCours() {
    // Each call reads the clock separately.
    return MaintenantLocal().nMois();
}
int32_t CComposanteStandard::AnneeEnCours() {
    return MaintenantLocal().nAnnee();
}

// ---------------------------------------------------------------- checks

bool CComposanteStandard::DateValide(const wchar_t* psz) {
    return bDateValide(psz);
}
bool CComposanteStandard::HeureValide(const wchar_t* psz) {
    return bHeureValide(psz);
}
bool CComposanteStandard::DateHeureValide(const wchar_t* psz) {
    return bDateHeureValide(psz);
}

// ---------------------------------------------------------------- day numbers and fields

int32_t CComposanteStandard::DateVersEntier(const wchar_t* psz) {
    return Rend(*this, yv::dt::DateVersEntier(psz));
}
int32_t CComposanteStandard::DateVersEntier(const wchar_t* psz, bool bJourDansAnnee) {
    return Rend(*this, yv::dt::DateVersEntier(psz, bJourDansAnnee));
}
Texte CComposanteStandard::EntierVersDate(int32_t n) {
    return Rend(*this, yv::dt::EntierVersDate(n));
}
Texte CComposanteStandard::EntierVersDate(int32_t n, const wchar_t* pszPartie) {
    // Only the first character of the part text is passed. `pszPartie` must not be null, and an
    // empty text passes L'\0'.
    return Rend(*this, yv::dt::EntierVersDate(n, pszPartie[0]));
}
int32_t CComposanteStandard::EntierVersJour(int32_t n) {
    return yv::dt::EntierVersJour(n);
}
int32_t CComposanteStandard::DateVersJour(const wchar_t* psz) {
    const auto n = yv::dt::DateVersEntier(psz);
    // On success the day is computed from the number directly. On failure Rend raises the messages
    // and returns the failed result's value.
    return n.erreurs.empty() ? yv::dt::EntierVersJour(n.valeur) : Rend(*this, n);
}
int32_t CComposanteStandard::HeureVersEntier(const wchar_t* psz) {
    return Rend(*this, yv::dt::HeureVersEntier(psz));
}
Texte CComposanteStandard::EntierVersHeure(int32_t n) {
    return Rend(*this, yv::dt::EntierVersHeure(n));
}

Texte CComposanteStandard::PremierJourDeLaSemaine(const wchar_t* psz) {
    return Rend(*this, yv::dt::PremierJourDeLaSemaine(psz));
}
Texte CComposanteStandard::DernierJourDeLaSemaine(const wchar_t* psz) {
    return Rend(*this, yv::dt::DernierJourDeLaSemaine(psz));
}
Texte CComposanteStandard::PremierJourDuMois(int32_t nAnnee, int32_t nMois) {
    return Rend(*this, yv::dt::PremierJourDuMois(nAnnee, nMois));
}
Texte CComposanteStandard::PremierJourDuMois(const wchar_t* psz) {
    const auto d = DateVerifiee(*this, psz);
    // Goes through the year and month overload so the core's checks and messages apply. A date
    // that fails its own check gives the empty text.
    return d ? PremierJourDuMois(d->nAnnee, d->nMois) : Texte();
}
Texte CComposanteStandard::PremierJourDuMois() {
    // Year and month come from one local clock reading.
    const CDateTimeBase n = MaintenantLocal();
    return PremierJourDuMois(n.nAnnee(), n.nMois());
}
Texte CComposanteStandard::DernierJourDuMois(int32_t nAnnee, int32_t nMois) {
    return Rend(*this, yv::dt::DernierJourDuMois(nAnnee, nMois));
}
Texte CComposanteStandard::DernierJourDuMois(const wchar_t* psz) {
    const auto d = DateVerifiee(*this, psz);
    return d ? DernierJourDuMois(d->nAnnee, d->nMois) : Texte();
}
Texte CComposanteStandard::DernierJourDuMois() {
    const CDateTimeBase n = MaintenantLocal();
    return DernierJourDuMois(n.nAnnee(), n.nMois());
}
Texte CComposanteStandard::PremierJourDeLAnnee(int32_t nAnnee) {
    return Rend(*this, yv::dt::PremierJourDeLAnnee(nAnnee));
}
Texte CComposanteStandard::PremierJourDeLAnnee(const wchar_t* psz) {
    const auto d = DateVerifiee(*this, psz);
    return d ? PremierJourDeLAnnee(d->nAnnee) : Texte();
}
Texte CComposanteStandard::PremierJourDeLAnnee() {
    return PremierJourDeLAnnee(MaintenantLocal().nAnnee());
}
Texte CComposanteStandard::Paques(const wchar_t* psz) {
    return PaquesTexte(std::wstring_view(psz)).c_str();
}
Texte CComposanteStandard::Paques(int32_t nAnnee) {
    return PaquesTexte(nAnnee).c_str();
}

// ---------------------------------------------------------------- differences and weeks

int32_t CComposanteStandard::DateDifference(const wchar_t* a, const wchar_t* b) {
    return Rend(*this, DateDifferenceR(a, b));
}
int32_t CComposanteStandard::HeureDifference(const wchar_t* a, const wchar_t* b) {
    return Rend(*this, HeureDifferenceR(a, b));
}
Texte CComposanteStandard::DateHeureDifference(const wchar_t* a, const wchar_t* b) {
    return Rend(*this, DateHeureDifferenceR(a, b));
}
Texte CComposanteStandard::DateHeureDifference(const CDateTime& a, const CDateTime& b) {
    return Rend(*this, DateHeureDifferenceR(Chiffres(a), Chiffres(b)));
}
int32_t CComposanteStandard::NumeroDeSemaine(const wchar_t* psz) {
    return Rend(*this, yv::dt::NumeroDeSemaine(psz));
}
int32_t CComposanteStandard::NumeroDeSemaine(const wchar_t* psz, const wchar_t* pszOption) {
    return Rend(*this, yv::dt::NumeroDeSemaine(psz, Option(pszOption)));
}
int32_t CComposanteStandard::EntierVersNumeroDeSemaine(int32_t n) {
    return Rend(*this, yv::dt::EntierVersNumeroDeSemaine(n));
}
Texte CComposanteStandard::SemaineVersDate(int32_t nSemaine, int32_t nAnnee) {
    return SemaineVersDateTexte(nSemaine, nAnnee, false).c_str();
}
Texte CComposanteStandard::SemaineVersDate(int32_t nSemaine, int32_t nAnnee,
                                           const wchar_t* pszOption) {
    // `pszOption` must not be null. Only the empty text or exactly "<ISO8601>" is accepted; any
    // other text raises the week option error and gives the empty text.
    const bool bISO = std::wstring_view(pszOption) == L"<ISO8601>";
    if (*pszOption && !bISO) {
        Leve(*this, Erreur{kStOptionSemaine, {}, 0});
        return Texte();
    }
    return SemaineVersDateTexte(nSemaine, nAnnee, bISO).c_str();
}

Texte CComposanteStandard::Age(const wchar_t* pszNaissance) {
    return Rend(*this, yv::dt::Age(pszNaissance));
}
Texte CComposanteStandard::Age(const wchar_t* pszNaissance, const wchar_t* pszReference) {
    return Rend(*this, yv::dt::Age(pszNaissance, pszReference));
}

// ---------------------------------------------------------------- serial numbers

double CComposanteStandard::DateHeureVersReel(const wchar_t* psz) {
    // Passes false for the b1904 flag; the two-argument overloads pass the caller's choice
    // through.
    return yv::dt::DateHeureVersReel(psz, false);
}
double CComposanteStandard::DateHeureVersReel(const wchar_t* psz, bool b1904) {
    return yv::dt::DateHeureVersReel(psz, b1904);
}
double CComposanteStandard::DateHeureVersReel(const CDateTime& dt) {
    return yv::dt::DateHeureVersReel(Chiffres(dt), false);
}
double CComposanteStandard::DateHeureVersReel(const CDateTime& dt, bool b1904) {
    return yv::dt::DateHeureVersReel(Chiffres(dt), b1904);
}
Texte CComposanteStandard::ReelVersDateHeure(double x) {
    return yv::dt::ReelVersDateHeure(x, false).c_str();
}
Texte CComposanteStandard::ReelVersDateHeure(double x, bool b1904) {
    return yv::dt::ReelVersDateHeure(x, b1904).c_str();
}

// ---------------------------------------------------------------- names

Texte CComposanteStandard::NumeroDeJourVersLettre(int32_t n) {
    // Day numbers outside 1 to 7 give the empty text without a message.
    if (n < 1 || n > 7) return Texte();
    const CMasqueDateHeure m(L"", true, L"", Langue(pstGetAppel()));
    // The remainder turns 7 into 0 and leaves 1 to 6 unchanged.
    return m.JourEnLettre(n % 7).c_str();
}
Texte CComposanteStandard::EntierVersJourEnLettre(int32_t n) {
    const auto d = yv::dt::EntierVersDate(n);
    // EntierVersDate serves here only to check the day number; on its errors the messages are
    // raised and its text returned.
    if (!d.erreurs.empty()) return Rend(*this, d);
    return NumeroDeJourVersLettre(yv::dt::EntierVersJour(n));
}
Texte CComposanteStandard::DateVersJourEnLettre(const wchar_t* psz) {
    const auto n = yv::dt::DateVersEntier(psz);
    // The comma operator raises the messages first, then returns the empty text.
    if (!n.erreurs.empty()) return Rend(*this, n), Texte();
    return NumeroDeJourVersLettre(yv::dt::EntierVersJour(n.valeur));
}
Texte CComposanteStandard::NumeroDeMoisVersLettre(int32_t n) {
    const CMasqueDateHeure m(L"", true, L"", Langue(pstGetAppel()));
    return m.MoisEnLettre(n).c_str();
}
Texte CComposanteStandard::EntierVersMoisEnLettre(int32_t n) {
    // The 'M' part is the month as digits, which wcstol reads back as a number for the name
    // lookup.
    const auto d = yv::dt::EntierVersDate(n, L'M');
    if (!d.erreurs.empty()) return Rend(*this, d);
    return NumeroDeMoisVersLettre(std::wcstol(d.valeur.c_str(), nullptr, 10));
}
Texte CComposanteStandard::DateVersMoisEnLettre(const wchar_t* psz) {
    const auto d = DateVerifiee(*this, psz);
    return d ? NumeroDeMoisVersLettre(d->nMois) : Texte();
}

// ---------------------------------------------------------------- display texts

Texte CComposanteStandard::DateVersChaine(const wchar_t* psz, const wchar_t* pszMasque) {
    bool bFrancais = false;
    // Langue also reports whether the host language code is 1, which selects the French phrases
    // instead of the English ones.
    const InfoLangue info = Langue(pstGetAppel(), &bFrancais);
    const auto& phrases =
        PhrasesRelatives(bFrancais ? LangueRelative::kFrancais : LangueRelative::kAnglais);
    return Rend(*this, yv::dt::DateVersChaine(psz, Option(pszMasque), info, phrases));
}
Texte CComposanteStandard::DateVersChaine(const CDateTime& dt) {
    return DateVersChaine(Chiffres(dt).c_str(), L"");
}
Texte CComposanteStandard::DateVersChaine(const CDateTime& dt, const wchar_t* pszMasque) {
    return DateVersChaine(Chiffres(dt).c_str(), pszMasque);
}
Texte CComposanteStandard::ChaineVersDate(const wchar_t* psz, const wchar_t* pszMasque) {
    // Unlike the display conversions, this raises no messages; the core's text is returned as is.
    return yv::dt::ChaineVersDate(psz, Option(pszMasque), Langue(pstGetAppel())).c_str();
}
Texte CComposanteStandard::HeureVersChaine(const wchar_t* psz, const wchar_t* pszMasque) {
    return Rend(*this, yv::dt::HeureVersChaine(psz, Option(pszMasque), Langue(pstGetAppel())));
}
Texte CComposanteStandard::ChaineVersHeure(const wchar_t* psz, const wchar_t* pszMasque) {
    return yv::dt::ChaineVersHeure(psz, Option(pszMasque), Langue(pstGetAppel())).c_str();
}

// ---------------------------------------------------------------- durations

Texte CComposanteStandard::DureeVersChaine(const CDuree& d) {
    return d.nVersChaine().c_str();
}
Texte CComposanteStandard::DureeVersChaine(const CDuree& d, bool bCentiemes) {
    return (bCentiemes ? d.nVersChaineCentieme() : d.nVersChaine()).c_str();
}
CDuree CComposanteStandard::ChaineVersDuree(const wchar_t* psz, bool bCentiemes) {
    CDuree d;
    // A text that does not parse gives the zero duration rather than a partial value.
    if ((bCentiemes ? d.nDepuisChaineCentieme(psz) : d.nDepuisChaine(psz)) != kOk) d.Set(0);
    return d;
}
// With a mask (masque_duree.h); an empty mask stands for the milliseconds digit form. Text
// that does not fit gives the zero duration, as the digit forms do.
Texte CComposanteStandard::DureeVersChaine(const CDuree& d, const wchar_t* pszMasque) {
    // `pszMasque` is dereferenced, so it must not be null.
    if (!*pszMasque) return DureeVersChaine(d);
    return DureeVersTexte(d.nGet(), pszMasque).c_str();
}
CDuree CComposanteStandard::ChaineVersDuree(const wchar_t* psz, const wchar_t* pszMasque) {
    if (!*pszMasque) return ChaineVersDuree(psz, false);
    return CDuree(TexteVersDuree(psz, pszMasque).value_or(0));
}

// ---------------------------------------------------------------- local time and UTC

Texte CComposanteStandard::DateHeureLocaleVersUTC(const CDateTime& dt) {
    return Rend(*this, yv::dt::DateHeureLocaleVersUTC(dt));
}
Texte CComposanteStandard::DateHeureUTCVersLocale(const CDateTime& dt) {
    return Rend(*this, yv::dt::DateHeureUTCVersLocale(dt));
}

// ---------------------------------------------------------------- named time zones

namespace {

using yv::host::CallSlot;
namespace cal = yv::host::calendrier;

// The calendar interface of the component, obtained from the library shop on first use and
// kept in `piCalendrier`; null while the host has no calendar component (asked again on the
// next call).
void* InterfaceCalendrier(void*& piCalendrier) {
    // After the first success the interface is cached in the component, so the shop is asked once.
    // A null result is not cached, and the lookup is tried again on the next call.
    if (piCalendrier) return piCalendrier;
    void* piShop = CInformationDLL::ms_piLibShop;
    if (!piShop) return nullptr;
    CXError clErreur(&gstMyModuleInfo8);
    // Errors of this call and the next one go to clErreur, which this function does not inspect.
    void* piCompo = CallSlot<void*>(piShop, yv::host::libshop::kSlotObjet, intptr_t{76},
                                    intptr_t{59}, L"DovuridIvavuvu", &clErreur);
    if (!piCompo) return nullptr;
    // The component's answer becomes the cache, null included.
    piCalendrier = CallSlot<void*>(piCompo, cal::kSlotInterface, &clErreur);
    return piCalendrier;
}

// Converts `dt` from zone `source` to zone `cible`; false when any step fails or the answer
// is not a valid date-time.
bool bConvertitFuseau(void*& piCalendrier, const CDateTime& dt, const std::wstring& source,
                      const std::wstring& cible, CDateTime& out) {
    // An invalid input date-time is refused before the component is contacted.
    if (!dt.bEstValide()) return false;
    void* pi = InterfaceCalendrier(piCalendrier);
    if (!pi) return false;
    // `out` is reset before the calls, and the && chain stops at the first step that returns 0.
    // The answer must also be a valid date-time.
    out = CDateTime{};
    return CallSlot<int>(pi, cal::kSlotZoneSource, source.c_str()) != 0 &&
           CallSlot<int>(pi, cal::kSlotDateHeure, static_cast<const void*>(&dt)) != 0 &&
           CallSlot<int>(pi, cal::kSlotZoneCible, cible.c_str()) != 0 &&
           CallSlot<int>(pi, cal::kSlotResultat, static_cast<void*>(&out)) != 0 && out.bEstValide();
}

}  // namespace

Texte CComposanteStandard::DateHeureLocaleVersFuseau(const CDateTime& dt, const wchar_t* pszZone) {
    // The comma expression raises the empty-zone message, then returns the empty text.
    if (!*pszZone) return yv::kit::Leve(*this, yv::dt::erreurs::kFuseauVide), Texte();
    CDateTime r;
    // The local zone name is recomputed on each call from TZ or /etc/localtime, so a change to
    // either is seen at once. Any conversion failure raises the UTC conversion message.
    if (!bConvertitFuseau(m_piCalendrier, dt, NomFuseauLocal(), pszZone, r))
        return yv::kit::Leve(*this, yv::dt::erreurs::kConversionUTC), Texte();
    return r.VersChaine().c_str();
}

Texte CComposanteStandard::DateHeureFuseauVersLocale(const CDateTime& dt, const wchar_t* pszZone) {
    if (!*pszZone) return yv::kit::Leve(*this, yv::dt::erreurs::kFuseauVide), Texte();
    CDateTime r;
    // Same steps as DateHeureLocaleVersFuseau with the roles swapped: the named zone is the source
    // and the local zone the target.
    if (!bConvertitFuseau(m_piCalendrier, dt, pszZone, NomFuseauLocal(), r))
        return yv::kit::Leve(*this, yv::dt::erreurs::kConversionUTC), Texte();
    return r.VersChaine().c_str();
}

// ---------------------------------------------------------------- Maintenant

// Maintenant(): one reading of the local clock handed over as a multiple-value result:
// reading 0 the time HHMMSSCC (string), 1 the date-time record, 2 the date YYYYMMDD (Date),
// 3 the time HHMMSSmmm (Time).
CLectures CComposanteStandard::Maintenant() {
    CDateTime dt;
    // One clock reading feeds all four readings, so they describe the same moment.
    static_cast<CDateTimeBase&>(dt) = MaintenantLocal();
    std::wstring sHeure8;
    AjouteNombre(sHeure8, dt.nHeure(), 2);
    AjouteNombre(sHeure8, dt.nMinute(), 2);
    AjouteNombre(sHeure8, dt.nSeconde(), 2);
    // Hundredths come from integer division of the milliseconds, so 457 ms gives 45.
    AjouteNombre(sHeure8, dt.nMilli() / 10, 2);
    const Texte sTexte(sHeure8.c_str());
    const Texte sDate(dt.nVersDate(8).c_str());
    const Texte sHeure(dt.nVersHeure(9).c_str());
    // An empty text is treated as an allocation failure and reported as bad_alloc.
    if (sTexte.bEstVide() || sDate.bEstVide() || sHeure.bEstVide()) throw std::bad_alloc();
    CLectures l;
    // The order of the Ajoute calls sets the reading indices 0 to 3.
    l.Ajoute(sTexte, yv::host::kTypeString);
    l.Ajoute(dt);
    l.Ajoute(sDate, yv::host::kTypeDate);
    l.Ajoute(sHeure, yv::host::kTypeTime);
    return l;
}
