// The e... currency functions: conversions between the euro and the former national currencies
// through the rate table of the host's object library.
//
// The table belongs to the object library: on first use the component looks up the exported
// function "OBJ_pclGetTauxDeChange" (signature `CTauxDeChange* (void)`) and keeps the address
// of the table it returns; eInitDevise changes entries of that table in place, so every
// component of the process sees the change.  Without the function or the table every currency
// function raises 80190.
#include <dlfcn.h>

#include "frame/composante.h"
#include "abi/information.h"
#include "frame/kit.h"
#include "numbers/errors.h"
#include "numbers/currency_rates.h"
#include "numbers/numbers_binding.h"

using yv::CMoney;
using yv::num::CTauxDeChange;
using yv::num::ErreurNombre;
namespace err = yv::num::erreurs;

namespace {

using PFNGetTauxDeChange = CTauxDeChange* (*)();

// The table, obtained on first use from the host's object library (the exported function
// "OBJ_pclGetTauxDeChange" of the host module) and kept by the component.
CTauxDeChange* pclTableDevises(CComposanteStandard& compo) {
    if (void* pv = compo.pvGetTauxDeChange()) return static_cast<CTauxDeChange*>(pv);
    void* hHote = CInformationDLL::ms_hModuleHote ? CInformationDLL::ms_hModuleHote : RTLD_DEFAULT;
    auto pfn = reinterpret_cast<PFNGetTauxDeChange>(dlsym(hHote, "OBJ_pclGetTauxDeChange"));
    CTauxDeChange* pclTable = pfn ? pfn() : nullptr;
    if (!pclTable) {
        err::bLeve(compo, ErreurNombre::TableDevisesAbsente);
        return nullptr;
    }
    compo.SetTauxDeChange(pclTable);
    return pclTable;
}

// The result of a conversion; an invalid index raises 80191 and gives 0.  The rounding
// difference is written to *pDifference when asked for.
CMoney Resultat(CComposanteStandard& compo, const yv::num::ConversionDevise& r, int32_t nDevise,
                CMoney* pDifference) {
    err::bLeve(compo, r.eErreur, {.n = nDevise});
    if (!r.bValide) return CMoney{};
    if (pDifference) *pDifference = r.stDifference;
    return r.stMontant;
}

// The difference is an out parameter: the host hands over the address of its variable.
CMoney* Sortie(const CMoney& difference) {
    return const_cast<CMoney*>(&difference);
}

// The index named in an 80191 message: the first one that is not in the table.
int32_t DeviseFautive(const CTauxDeChange& t, int32_t nDe, int32_t nVers) {
    return t.bDeviseEstValide(nDe) ? nVers : nDe;
}

}  // namespace

double CComposanteStandard::eTauxDeChange(int32_t nDevise) {
    CTauxDeChange* t = pclTableDevises(*this);
    double dTaux = -1.0;
    if (t) err::bLeve(*this, yv::num::eTauxDeChange(*t, nDevise, dTaux), {.n = nDevise});
    return dTaux;
}

CXYString<wchar_t> CComposanteStandard::eNomDevise(int32_t nDevise) {
    CTauxDeChange* t = pclTableDevises(*this);
    std::wstring nom;
    if (t) err::bLeve(*this, yv::num::eNomDevise(*t, nDevise, nom), {.n = nDevise});
    return yv::num::Chaine(nom);
}

int32_t CComposanteStandard::eDeviseMemParDefaut(int32_t nDevise) {
    CTauxDeChange* t = pclTableDevises(*this);
    return t ? yv::num::eDeviseMemParDefaut(*t, nDevise) : -1;
}

int32_t CComposanteStandard::eDeviseAffParDefaut(int32_t nDevise) {
    CTauxDeChange* t = pclTableDevises(*this);
    return t ? yv::num::eDeviseAffParDefaut(*t, nDevise) : -1;
}

void CComposanteStandard::eInitDevise(int32_t nDevise, const wchar_t* pszNom, const CMoney& taux) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return;
    err::bLeve(*this, yv::num::eInitDevise(*t, nDevise, pszNom, taux), {.n = nDevise});
}

CMoney CComposanteStandard::eDifferenceArrondi() {
    return CMoney{};
}

CMoney CComposanteStandard::eVersEuro(const CMoney& montant, int32_t nDevise, int32_t nDecimales) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eVersEuro(*t, montant, nDevise, nDecimales, false), nDevise,
                    nullptr);
}

CMoney CComposanteStandard::eVersEuro(const CMoney& montant, int32_t nDevise, int32_t nDecimales,
                                      const CMoney& difference) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eVersEuro(*t, montant, nDevise, nDecimales, true), nDevise,
                    Sortie(difference));
}

CMoney CComposanteStandard::eVersDevise(const CMoney& montant, int32_t nDevise,
                                        int32_t nDecimales) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eVersDevise(*t, montant, nDevise, nDecimales, false), nDevise,
                    nullptr);
}

CMoney CComposanteStandard::eVersDevise(const CMoney& montant, int32_t nDevise, int32_t nDecimales,
                                        const CMoney& difference) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eVersDevise(*t, montant, nDevise, nDecimales, true), nDevise,
                    Sortie(difference));
}

CMoney CComposanteStandard::eChangeDevise(const CMoney& montant, int32_t nDe, int32_t nVers,
                                          int32_t nDecimales) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eChangeDevise(*t, montant, nDe, nVers, nDecimales, false),
                    DeviseFautive(*t, nDe, nVers), nullptr);
}

CMoney CComposanteStandard::eChangeDevise(const CMoney& montant, int32_t nDe, int32_t nVers,
                                          int32_t nDecimales, const CMoney& difference) {
    CTauxDeChange* t = pclTableDevises(*this);
    if (!t) return CMoney{};
    return Resultat(*this, yv::num::eChangeDevise(*t, montant, nDe, nVers, nDecimales, true),
                    DeviseFautive(*t, nDe, nVers), Sortie(difference));
}
