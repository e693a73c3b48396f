// Currency conversion through a table of fixed rates against the euro.
//
// The table holds, per currency, the number of millionths of its unit worth one euro (the euro
// itself, index 0, has 1000000) and a name of at most 7 characters, plus the default display
// and memory currencies.  Index 65535 stands for the default display currency.  Every
// conversion between two other currencies goes through the euro with full six-decimal
// precision; results are then rounded half away from zero to the decimals asked for, and the
// rounding difference (the starting amount minus the result converted back) can be returned.
//
// The built-in table holds the euro and the irrevocable conversion rates of the national
// currencies it replaced (Council Regulations (EC) 2866/98 and later); the binding may replace
// any entry (eInitDevise) or the whole table with the host's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/erreurs_nombres.h"
#include "numbers/money.h"

namespace yv::num {

inline constexpr uint32_t kTauxEuro = 1000000;
inline constexpr uint16_t kDeviseParDefaut = 65535;

class CTauxDeChange {
  public:
    struct Devise {
        uint32_t dwTaux;   // millionths of the currency per euro
        wchar_t szNom[8];  // at most 7 characters and the terminator
    };

    CTauxDeChange() = default;
    static CTauxDeChange TableParDefaut();

    void Ajoute(std::wstring_view nom, uint32_t taux);  // builds a table (name cut to 7)
    uint16_t wGetNombreDeDevise() const { return uint16_t(m_tab.size()); }
    // Resolves 65535 to the default display currency (the default memory currency when
    // bDefautMemoire); -1 when the index is not in the table.
    int32_t nResout(int32_t index, bool bDefautMemoire = false) const;
    bool bDeviseEstValide(int32_t index) const { return nResout(index) >= 0; }
    int64_t dwGetTaux(int32_t index, bool bDefautMemoire = false) const;  // -2: invalid
    std::wstring pszGetNom(int32_t index) const;                          // empty: invalid
    int32_t wNomVersNumero(std::wstring_view nom) const;  // case-insensitive; -2: absent
    bool bChange(int32_t index, uint32_t taux, std::wstring_view nom);

    uint16_t m_wDeviseAff = 0;
    uint16_t m_wDeviseMem = 0;

  private:
    std::vector<Devise> m_tab;
};

// Conversions at given rates (millionths per euro); false on overflow or a zero rate.
bool bVersEuro_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t taux);
bool bVersDevise_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t taux);
bool bChangeDevise_MONETAIRE(const CMoney& montant, CMoney& resultat, uint32_t tauxDe,
                             uint32_t tauxVers);

struct ConversionDevise {
    ErreurNombre eErreur = ErreurNombre::Aucune;  // DeviseInvalide for an index not in the table
    bool bValide = false;                         // false also when the arithmetic overflows
    CMoney stMontant{};
    CMoney stDifference{};  // when asked for
};

// nDecimales below 6 rounds the result (and the difference) to that many decimals.
ConversionDevise eVersEuro(const CTauxDeChange& t, const CMoney& montant, int32_t devise,
                           int nDecimales, bool bDifference);
ConversionDevise eVersDevise(const CTauxDeChange& t, const CMoney& montant, int32_t devise,
                             int nDecimales, bool bDifference);
ConversionDevise eChangeDevise(const CTauxDeChange& t, const CMoney& montant, int32_t de,
                               int32_t vers, int nDecimales, bool bDifference);

// The rate as a real (rate / 1000000); -1.0 and DeviseInvalide for an invalid index.
ErreurNombre eTauxDeChange(const CTauxDeChange& t, int32_t devise, double& taux);
ErreurNombre eNomDevise(const CTauxDeChange& t, int32_t devise, std::wstring& nom);
// Index outside the table, a rate that is not positive, or a euro rate other than 1:
// DeviseInvalide; integer part of the rate above 2147: TauxTropGrand.
ErreurNombre eInitDevise(CTauxDeChange& t, int32_t devise, std::wstring_view nom,
                         const CMoney& taux);
// Return the previous default; an index in the table becomes the new default, anything else
// only reads.  (Telling the object library about a new display currency is the binding's.)
uint16_t eDeviseAffParDefaut(CTauxDeChange& t, int32_t devise);
uint16_t eDeviseMemParDefaut(CTauxDeChange& t, int32_t devise);

}  // namespace yv::num
