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
// any entry (eInitDevise).
//
// The table travels between modules: the object library of the host owns it and hands its
// address over (exported function "OBJ_pclGetTauxDeChange").  Its layout is therefore fixed and
// made of fixed-width fields only, the same on i386 and x86_64:
//     uint32  rates[32]       millionths of the currency's unit per euro
//     wchar32 names[32][8]    at most 7 characters and the terminator
//     uint16  number of currencies (at most 32)
//     uint16  default display currency
//     uint16  default memory currency
// followed by two bytes of padding (1160 bytes).  Everything is inline or plain data so that a
// host can build the table from this header alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/erreurs_nombres.h"
#include "numbers/money.h"

namespace yv::num {

inline constexpr uint32_t kTauxEuro = 1000000;
inline constexpr uint16_t kDeviseParDefaut = 65535;

// Irrevocable rates: units of the national currency per euro, in millionths.
struct TauxIrrevocable {
    const wchar_t* nom;
    uint32_t taux;
};
inline constexpr TauxIrrevocable kTauxIrrevocables[] = {
    {L"EUR", 1000000},    {L"ATS", 13760300},  {L"BEF", 40339900}, {L"DEM", 1955830},
    {L"ESP", 166386000},  {L"FIM", 5945730},   {L"FRF", 6559570},  {L"IEP", 787564},
    {L"ITL", 1936270000}, {L"LUF", 40339900},  {L"NLG", 2203710},  {L"PTE", 200482000},
    {L"GRD", 340750000},  {L"SIT", 239640000}, {L"CYP", 585274},   {L"MTL", 429300},
    {L"SKK", 30126000},   {L"EEK", 15646600},  {L"LVL", 702804},   {L"LTL", 3452800},
    {L"HRK", 7534500},
};

class CTauxDeChange {
  public:
    static constexpr uint16_t kMaxDevises = 32;

    static CTauxDeChange TableParDefaut() {
        CTauxDeChange t;
        for (const auto& d : kTauxIrrevocables) t.Ajoute(d.nom, d.taux);
        return t;
    }

    // Builds a table: appends one currency (name cut to 7); false when the table is full.
    bool Ajoute(std::wstring_view nom, uint32_t taux) {
        if (m_wNombre >= kMaxDevises) return false;
        m_adwTaux[m_wNombre] = taux;
        CopieNom(m_aszNom[m_wNombre], nom);
        ++m_wNombre;
        return true;
    }
    uint16_t wGetNombreDeDevise() const {
        return m_wNombre <= kMaxDevises ? m_wNombre : kMaxDevises;
    }
    // Resolves 65535 to the default display currency (the default memory currency when
    // bDefautMemoire); -1 when the index is not in the table.
    int32_t nResout(int32_t index, bool bDefautMemoire = false) const;
    bool bDeviseEstValide(int32_t index) const { return nResout(index) >= 0; }
    int64_t dwGetTaux(int32_t index, bool bDefautMemoire = false) const;  // -2: invalid
    std::wstring pszGetNom(int32_t index) const;                          // empty: invalid
    int32_t wNomVersNumero(std::wstring_view nom) const;  // case-insensitive; -2: absent
    bool bChange(int32_t index, uint32_t taux, std::wstring_view nom);

    static void CopieNom(wchar_t (&dest)[8], std::wstring_view nom) {
        size_t i = 0;
        for (; i < nom.size() && i < 7; ++i) dest[i] = nom[i];
        for (; i < 8; ++i) dest[i] = 0;
    }

    uint32_t m_adwTaux[kMaxDevises] = {};
    wchar_t m_aszNom[kMaxDevises][8] = {};
    uint16_t m_wNombre = 0;
    uint16_t m_wDeviseAff = 0;
    uint16_t m_wDeviseMem = 0;
};
static_assert(sizeof(wchar_t) == 4, "names are 32-bit characters");
static_assert(sizeof(CTauxDeChange) == 1160, "the exchanged rate table has a fixed layout");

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
