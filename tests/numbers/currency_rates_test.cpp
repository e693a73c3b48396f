// Currency conversion through the euro.  Rates are the irrevocable euro conversion rates; the
// expected amounts were computed with Python's decimal module (truncating at 6 decimals after
// each multiplication or division, then rounding half away from zero).
#include "numbers/currency_rates.h"

#include <gtest/gtest.h>

namespace {

using namespace yv;
using namespace yv::num;

// A null return from the parser marks text that could not be read. EXPECT_NE records that failure
// in the current test without stopping it.
CMoney M(const char* t) {
    CMoney m{};
    EXPECT_NE(pstChaineVersMonetaire(m, std::string_view(t)), nullptr);
    return m;
}
// Amounts are compared as text, which drops trailing zeros: 100 prints as "100" and 15.240 as
// "15.24".
std::string S(const CMoney& m) {
    return pszMonetaireVersChaineC(m);
}

// Each test works on its own table object built from TableParDefaut, so eInitDevise changes do not
// reach the next test. Names are looked up without regard to case, as "frf" shows.
class CurrencyRates : public testing::Test {
  protected:
    CTauxDeChange table = CTauxDeChange::TableParDefaut();
    int32_t frf = table.wNomVersNumero(L"frf");
    int32_t dem = table.wNomVersNumero(L"DEM");
    int32_t bef = table.wNomVersNumero(L"BEF");
    int32_t luf = table.wNomVersNumero(L"LUF");
};

// Rates are stored as integers scaled by 1,000,000: the euro is 1000000 and 6.55957 is 6559570. An
// unknown name and an index equal to the currency count both give -2. eTauxDeChange returns the
// rate as a double, and -1.0 with DeviseInvalide for a bad index.
TEST_F(CurrencyRates, TableLookups) {
    ASSERT_GT(frf, 0);
    EXPECT_EQ(table.dwGetTaux(0), 1000000);
    EXPECT_EQ(table.dwGetTaux(frf), 6559570);
    EXPECT_EQ(table.dwGetTaux(table.wNomVersNumero(L"ITL")), 1936270000);
    EXPECT_EQ(table.wNomVersNumero(L"XYZ"), -2);
    EXPECT_EQ(table.dwGetTaux(table.wGetNombreDeDevise()), -2);
    EXPECT_EQ(table.dwGetTaux(kDeviseParDefaut), 1000000);  // display default: the euro
    double taux = 0;
    EXPECT_EQ(eTauxDeChange(table, dem, taux), ErreurNombre::Aucune);
    EXPECT_DOUBLE_EQ(taux, 1.95583);
    EXPECT_EQ(eTauxDeChange(table, -3, taux), ErreurNombre::DeviseInvalide);
    EXPECT_EQ(taux, -1.0);
    std::wstring nom;
    EXPECT_EQ(eNomDevise(table, frf, nom), ErreurNombre::Aucune);
    EXPECT_EQ(nom, L"FRF");
}

// Each conversion rounds to the given number of decimals and also returns the original amount
// minus the result converted back. For 100 FRF to 15.24 EUR, back is 99.967846, so the difference
// is 0.032154, rounded to 0.03. For FRF to DEM, 100 - 100.011946 rounds to -0.01.
TEST_F(CurrencyRates, Conversions) {
    struct Cas {
        const char* montant;
        int32_t de, vers;  // -1: the euro side of eVersEuro / eVersDevise
        int decimales;
        const char *resultat, *difference;
    } cas[] = {
        {"100", frf, -1, 2, "15.24", "0.03"},  // back: 15.24 * 6.55957 = 99.967846
        {"100", frf, -1, 6, "15.244901", "0.000005"},
        {"15.24", -1, frf, 2, "99.97", "0"},  // back: 99.97 / 6.55957 = 15.240328 -> 15.24
        {"1", -1, dem, 5, "1.95583", "0"},
        {"-100", frf, -1, 2, "-15.24", "-0.03"},
        {"100", frf, dem, 2, "29.82", "-0.01"},  // back: 29.82 DEM = 100.011946 FRF
        {"1000", bef, luf, 2, "1000", "0"},      // equal rates: copied
    };
    for (const auto& c : cas) {
        ConversionDevise r;
        if (c.vers == -1)
            r = eVersEuro(table, M(c.montant), c.de, c.decimales, true);
        else if (c.de == -1)
            r = eVersDevise(table, M(c.montant), c.vers, c.decimales, true);
        else
            r = eChangeDevise(table, M(c.montant), c.de, c.vers, c.decimales, true);
        ASSERT_TRUE(r.bValide) << c.montant;
        EXPECT_EQ(S(r.stMontant), c.resultat) << c.montant << " " << c.de << " " << c.vers;
        EXPECT_EQ(S(r.stDifference), c.difference) << c.montant << " " << c.de << " " << c.vers;
    }
    // Index 99 is outside the table and gives DeviseInvalide. Converting the largest amount
    // overflows: the result is marked not valid while eErreur stays Aucune.
    ConversionDevise r = eVersEuro(table, M("1"), 99, 2, false);
    EXPECT_EQ(r.eErreur, ErreurNombre::DeviseInvalide);
    EXPECT_FALSE(r.bValide);
    CMoney max;
    SetMonetaireToMax(max);
    r = eVersDevise(table, max, frf, 2, false);  // overflow: no value, no message
    EXPECT_EQ(r.eErreur, ErreurNombre::Aucune);
    EXPECT_FALSE(r.bValide);
}

TEST_F(CurrencyRates, InitAndDefaults) {
    EXPECT_EQ(eInitDevise(table, 0, L"EUR", M("2")), ErreurNombre::DeviseInvalide);
    EXPECT_EQ(eInitDevise(table, 0, L"EURO", M("1")), ErreurNombre::Aucune);
    EXPECT_EQ(eInitDevise(table, 1, L"X", M("3000")), ErreurNombre::TauxTropGrand);
    EXPECT_EQ(eInitDevise(table, 1, L"X", M("2147.999999")), ErreurNombre::Aucune);
    EXPECT_EQ(table.dwGetTaux(1), 2147999999);
    EXPECT_EQ(eInitDevise(table, 1, L"X", M("-2")), ErreurNombre::DeviseInvalide);
    EXPECT_EQ(eInitDevise(table, 1, L"X", M("0")), ErreurNombre::DeviseInvalide);
    EXPECT_EQ(eInitDevise(table, table.wGetNombreDeDevise(), L"X", M("1")),
              ErreurNombre::DeviseInvalide);
    EXPECT_EQ(eInitDevise(table, 2, L"LONGNAME9", M("1.5")), ErreurNombre::Aucune);
    EXPECT_EQ(table.pszGetNom(2), L"LONGNAM");
    EXPECT_EQ(table.dwGetTaux(2), 1500000);

    // Both default setters return the previous default, and -1 only reads. Once DEM is the display
    // default, kDeviseParDefaut reads DEM's rate, and passing true reads the memory default's
    // (FRF) rate. An index outside the table leaves the display default unchanged and returns it.
    EXPECT_EQ(eDeviseMemParDefaut(table, -1), 0);  // only reads
    EXPECT_EQ(eDeviseMemParDefaut(table, frf), 0);
    EXPECT_EQ(eDeviseMemParDefaut(table, -1), frf);
    EXPECT_EQ(eDeviseAffParDefaut(table, dem), 0);
    EXPECT_EQ(table.dwGetTaux(kDeviseParDefaut), 1955830);
    EXPECT_EQ(table.dwGetTaux(kDeviseParDefaut, true), 6559570);
    EXPECT_EQ(eDeviseAffParDefaut(table, 5000), dem);  // outside the table: unchanged
    EXPECT_EQ(eDeviseAffParDefaut(table, -1), dem);
}

}  // namespace
