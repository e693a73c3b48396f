// Currency-rate table and conversions through the euro, on exact CMoney arithmetic.
#include "numbers/currency_rates.h"

#include <cwctype>

namespace yv::num {
namespace {

// The rate is a count of millionths of the currency's unit per euro, so FRF's 6559570 becomes the
// money amount 6.559570.
CMoney TauxEnMonetaire(uint32_t taux) {
    return MonetaireDepuisMillioniemes(int64_t(taux));
}

// Rounds to nDecimales when below 6; false on overflow.
bool Arrondit(CMoney& m, int nDecimales) {
    // At six decimals or more nothing is rounded, because amounts already carry six decimals; the
    // result is then true.
    return nDecimales >= 6 || pstArrMonetaire(m, nDecimales) != nullptr;
}

// Shared tail of the three conversions: convert, round, and the rounding difference obtained by
// converting back with `retour`.
template <typename Aller, typename Retour>
ConversionDevise Convertit(const CMoney& montant, int nDecimales, bool bDifference, Aller aller,
                           Retour retour) {
    // r starts with status Aucune and bValide false, so an overflow returns an invalid result with
    // no error; Resultat then raises nothing and gives 0.
    ConversionDevise r;
    CMoney res;
    if (!aller(montant, res) || !Arrondit(res, nDecimales)) return r;
    // The difference is the starting amount minus the rounded result converted back. For 10 FRF to
    // euros at 2 decimals: 10 / 6.559570 rounds to 1.52, 1.52 × 6.559570 = 9.970546, and 10 −
    // 9.970546 = 0.029454 rounds to 0.03.
    if (bDifference) {
        CMoney retourne, diff = montant;
        if (!retour(res, retourne) || !pstSubMonetaire(diff, retourne) ||
            !Arrondit(diff, nDecimales))
            return r;
        r.stDifference = diff;
    }
    r.stMontant = res;
    r.bValide = true;
    return r;
}

}  // namespace

int32_t CTauxDeChange::nResout(int32_t index, bool bDefautMemoire) const {
    // 65535 is replaced by a stored default before the range test, so a stored default outside the
    // table also gives -1.
    if (index == kDeviseParDefaut) index = bDefautMemoire ? m_wDeviseMem : m_wDeviseAff;
    // The count is capped at 32, so a larger count written by another module cannot index past the
    // arrays.
    return index >= 0 && index < int32_t(wGetNombreDeDevise()) ? index : -1;
}

int64_t CTauxDeChange::dwGetTaux(int32_t index, bool bDefautMemoire) const {
    const int32_t i = nResout(index, bDefautMemoire);
    // Any stored rate widens to a non-negative int64, so -2 cannot be mistaken for a rate; callers
    // test for a value below 0.
    return i < 0 ? -2 : int64_t(m_adwTaux[i]);
}

std::wstring CTauxDeChange::pszGetNom(int32_t index) const {
    const int32_t i = nResout(index);
    if (i < 0) return {};
    // A name is read through nResout, so 65535 gives the display default's name.
    const wchar_t* nom = m_aszNom[i];
    size_t n = 0;
    while (n < 8 && nom[n] != 0) ++n;  // a name written by another module may lack its end
    return std::wstring(nom, n);
}

// 65535 is never matched; sizes are compared first, then each character through towupper.
int32_t CTauxDeChange::wNomVersNumero(std::wstring_view nom) const {
    for (int32_t i = 0; i < int32_t(wGetNombreDeDevise()); ++i) {
        const std::wstring n = pszGetNom(i);
        if (n.size() != nom.size()) continue;
        bool egal = true;
        for (size_t k = 0; k < n.size() && egal; ++k)
            egal = std::towupper(wint_t(n[k])) == std::towupper(wint_t(nom[k]));
        if (egal) return i;
    }
    return -2;
}

bool CTauxDeChange::bChange(int32_t index, uint32_t taux, std::wstring_view nom) {
    // Unlike nResout, 65535 is not resolved here; a rate or euro check belongs to the caller
    // (eInitDevise).
    if (index < 0 || index >= int32_t(wGetNombreDeDevise())) return false;
    m_adwTaux[index] = taux;
    CopieNom(m_aszNom[index], nom);
    return true;
}

bool bVersEuro_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t taux) {
    CMoney r = montant;
    // The euro's rate stands for exactly 1, so the division is skipped.
    if (taux != kTauxEuro && !pstDivMonetaire(r, TauxEnMonetaire(taux))) return false;
    resultat = r;
    return true;
}

bool bVersDevise_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t taux) {
    CMoney r = montant;
    if (taux != kTauxEuro && !pstMulMonetaire(r, TauxEnMonetaire(taux))) return false;
    resultat = r;
    return true;
}

bool bChangeDevise_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t tauxDe,
                             uint32_t tauxVers) {
    // Equal rates, such as BEF and LUF (both 40339900), return the amount untouched instead of
    // making a round trip through the euro.
    if (tauxDe == tauxVers) {
        resultat = montant;
        return true;
    }
    CMoney euros;
    return bVersEuro_MONETAIRE(montant, euros, tauxDe) &&
           bVersDevise_MONETAIRE(euros, resultat, tauxVers);
}

ConversionDevise eVersEuro(const CTauxDeChange& t, const CMoney& montant, int32_t devise,
                           int nDecimales, bool bDifference) {
    const int64_t taux = t.dwGetTaux(devise);
    if (taux < 0) return {ErreurNombre::DeviseInvalide};
    // taux is a stored uint32 rate here, so narrowing it back loses nothing.
    const uint32_t tx = uint32_t(taux);
    return Convertit(
        montant, nDecimales, bDifference,
        [tx](const CMoney& a, CMoney& r) { return bVersEuro_MONETAIRE(a, r, tx); },
        [tx](const CMoney& a, CMoney& r) { return bVersDevise_MONETAIRE(a, r, tx); });
}

ConversionDevise eVersDevise(const CTauxDeChange& t, const CMoney& montant, int32_t devise,
                             int nDecimales, bool bDifference) {
    const int64_t taux = t.dwGetTaux(devise);
    if (taux < 0) return {ErreurNombre::DeviseInvalide};
    const uint32_t tx = uint32_t(taux);
    // The return trip runs in the opposite direction, currency back to euros.
    return Convertit(
        montant, nDecimales, bDifference,
        [tx](const CMoney& a, CMoney& r) { return bVersDevise_MONETAIRE(a, r, tx); },
        [tx](const CMoney& a, CMoney& r) { return bVersEuro_MONETAIRE(a, r, tx); });
}

ConversionDevise eChangeDevise(const CTauxDeChange& t, const CMoney& montant, int32_t de,
                               int32_t vers, int nDecimales, bool bDifference) {
    const int64_t tauxDe = t.dwGetTaux(de), tauxVers = t.dwGetTaux(vers);
    if (tauxDe < 0 || tauxVers < 0) return {ErreurNombre::DeviseInvalide};
    const uint32_t a = uint32_t(tauxDe), b = uint32_t(tauxVers);
    // The difference converts back by swapping the two rates.
    return Convertit(
        montant, nDecimales, bDifference,
        [a, b](const CMoney& m, CMoney& r) { return bChangeDevise_MONETAIRE(m, r, a, b); },
        [a, b](const CMoney& m, CMoney& r) { return bChangeDevise_MONETAIRE(m, r, b, a); });
}

ErreurNombre eTauxDeChange(const CTauxDeChange& t, int32_t devise, double& taux) {
    const int64_t tx = t.dwGetTaux(devise);
    if (tx < 0) {
        taux = -1.0;
        return ErreurNombre::DeviseInvalide;
    }
    // For example, 6559570 gives 6.55957.
    taux = double(tx) / 1e6;
    return ErreurNombre::Aucune;
}

ErreurNombre eNomDevise(const CTauxDeChange& t, int32_t devise, std::wstring& nom) {
    // The name is cleared first so that a failure leaves it empty.
    nom.clear();
    if (!t.bDeviseEstValide(devise)) return ErreurNombre::DeviseInvalide;
    nom = t.pszGetNom(devise);
    return ErreurNombre::Aucune;
}

ErreurNombre eInitDevise(CTauxDeChange& t, int32_t devise, std::wstring_view nom,
                         const CMoney& taux) {
    // 65535 is rejected here: the defaults cannot be redefined through this function.
    if (devise < 0 || devise >= int32_t(t.wGetNombreDeDevise()))
        return ErreurNombre::DeviseInvalide;
    int64_t entier = 0;
    bMonetaireVersTresLong(taux, entier);
    // The size test comes before the sign and zero test, so an oversized rate reports
    // TauxTropGrand.
    if (entier > 2147) return ErreurNombre::TauxTropGrand;
    if (bMonetaireNegatif(taux) || bMonetaireZero(taux)) return ErreurNombre::DeviseInvalide;
    // The rate in millionths is the raw value of the currency number: below 2148 * 10^6.
    const uint32_t millioniemes = uint32_t(taux.m_awMot[0]) | uint32_t(taux.m_awMot[1]) << 16;
    // Index 0 is the euro, and its raw value must stay 1000000, i.e. a rate of 1.
    if (devise == 0 && millioniemes != kTauxEuro) return ErreurNombre::DeviseInvalide;
    // The result of bChange is not needed, since the range is already checked above.
    t.bChange(devise, millioniemes, nom);
    return ErreurNombre::Aucune;
}

uint16_t eDeviseAffParDefaut(CTauxDeChange& t, int32_t devise) {
    // The previous default is returned even when nothing changes, e.g. an index of 65535 only
    // reads the current display default.
    const uint16_t avant = t.m_wDeviseAff;
    if (devise >= 0 && devise < int32_t(t.wGetNombreDeDevise())) t.m_wDeviseAff = uint16_t(devise);
    return avant;
}

uint16_t eDeviseMemParDefaut(CTauxDeChange& t, int32_t devise) {
    const uint16_t avant = t.m_wDeviseMem;
    // Same rule for the memory default: an index outside the table only reads.
    if (devise >= 0 && devise < int32_t(t.wGetNombreDeDevise())) t.m_wDeviseMem = uint16_t(devise);
    return avant;
}

}  // namespace yv::num
