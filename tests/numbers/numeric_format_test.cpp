// NumeriqueVersChaine: the path choice, the format grammar and its limits, printing of each value
// type and the rewriting of the printed text.  Expected texts follow the C library's printf for
// the same value and format, with the separators and the nudge applied by hand.
#include "numbers/numeric_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using namespace yv::num;
using yv::CMoney;

CMoney M(const char* t) {
    CMoney m{};
    yv::pstChaineVersMonetaire(m, std::string_view(t));
    return m;
}

// French separators from the host language, nothing from the C library.
ReglagesNumeriques Francais() {
    ReglagesNumeriques r;
    r.bLangue = true;
    r.cDecimalLangue = L',';
    r.cMillierLangue = 0x00A0;
    return r;
}

struct Cas {
    ValeurNumerique valeur;
    const wchar_t* format;
    const wchar_t* attendu;
};

void Verifie(const std::vector<Cas>& cas, const ReglagesNumeriques& r) {
    for (const auto& c : cas) {
        std::wstring res = L"?";
        EXPECT_EQ(NumeriqueVersChaine(c.valeur, c.format, r, res), ErreurNombre::Aucune)
            << c.format;
        EXPECT_EQ(res, c.attendu) << "format " << testing::PrintToString(std::wstring(c.format))
                                  << " value " << c.valeur.dReel;
    }
}

TEST(NumericFormat, PathChoiceAndPlainFormats) {
    ValeurNumerique finPoint = ValeurNumerique::Reel(3);
    finPoint.sTexte = L"3.";
    Verifie(
        {
            {ValeurNumerique::Entier(42), L"", L"42"},
            {ValeurNumerique::Entier(-42), L"", L"-42"},
            {ValeurNumerique::Booleen(true), L"", L"1"},
            {ValeurNumerique::Reel(1.5), L"", L"1.5"},
            {finPoint, L"", L"3"},
            {ValeurNumerique::Texte(L"abc"), L"%5.2f", L"abc"},  // text is returned unchanged
            {ValeurNumerique::Texte(L"12"), L"%zz", L"12"},      // even with a bad format
            {ValeurNumerique::Reel(3.14159265), L"%", L"3.141593"},
            {ValeurNumerique::Reel(3.14159265), L"%.2f", L"3.14"},
            {ValeurNumerique::Reel(3.14159265), L".3", L"3.142"},  // the "%" is optional
            {ValeurNumerique::Reel(1.5), L"%8", L"1.500000"},      // no type: f, precision 6
            {ValeurNumerique::Reel(1.5), L"%e", L"1.500000e+00"},
            {ValeurNumerique::Reel(12345.678), L"%12.3E", L"   1.235E+04"},
            {ValeurNumerique::Reel(-7.25), L"%+08.2f", L"-0007.25"},
            {ValeurNumerique::Reel(7.25), L"%+.1f", L"+7.3"},
            {ValeurNumerique::Reel(7.25), L"%-7.1f", L"7.3    "},
        },
        ReglagesNumeriques{});
}

TEST(NumericFormat, NudgeAndIntegerTypes) {
    const int64_t grand = 12345678901234567;
    Verifie(
        {
            {ValeurNumerique::Reel(2.675), L"%.2f", L"2.68"},
            {ValeurNumerique::Reel(-2.675), L"%.2f", L"-2.68"},
            {ValeurNumerique::Reel(2.5), L"%5d", L"    3"},  // d on a real: f with precision 0
            {ValeurNumerique::Reel(-2.5), L"%5d", L"   -3"},
            {ValeurNumerique::Reel(0.5), L"%.0f", L"1"},
            {ValeurNumerique::Reel(1e-10), L"%.0f", L"0"},  // below 1e-9: left alone
            {ValeurNumerique::Entier64(grand), L"%d", L"12345678901234567"},
            {ValeurNumerique::Entier64(-grand), L"%d", L"-12345678901234567"},
            {ValeurNumerique::NonSigne64(UINT64_MAX), L"%d", L"18446744073709551615"},
            {ValeurNumerique::Entier64(grand), L"%X", L"2BDC545D6B4B87"},
            {ValeurNumerique::Entier64(-5), L"%x", L"fffffffb"},  // small 64-bit: 32 bits
            {ValeurNumerique::Entier(-1), L"%x", L"ffffffff"},
            {ValeurNumerique::Entier(-2), L"%010x", L"fffffffffe"},  // sign fill of the padding
            {ValeurNumerique::Entier(-2), L"%010X", L"FFFFFFFFFE"},
            {ValeurNumerique::Entier(-1), L"%o", L"37777777777"},
            {ValeurNumerique::Entier(-1), L"%013o", L"0037777777777"},  // top digit 3: no fill
            {ValeurNumerique::Entier(255), L"%08x", L"000000ff"},
            {ValeurNumerique::Reel(255.9), L"%X", L"FF"},
            {ValeurNumerique::Monetaire(M("-1")), L"%x", L"ffffffffffffffff"},
            {ValeurNumerique::Monetaire(M("12.345")), L"%.2f", L"12.35"},
            {ValeurNumerique::Entier(-1234567), L"%xA", L"ffed2979"},  // no grouping for x
        },
        ReglagesNumeriques{});
}

TEST(NumericFormat, ThousandsSeparatorsConsumePadding) {
    const auto v = ValeurNumerique::Reel(1234567.891);
    const auto n = ValeurNumerique::Reel(-1234567.891);
    ReglagesNumeriques r;
    r.cDecimalSysteme = L',';
    r.cMillierSysteme = 0;
    Verifie(
        {
            {v, L"%12.2fA", L"1 234 567.89"},  // two padding spaces taken by the separators
            {v, L"%10.2fA", L"1 234 567.89"},  // no padding: the text grows
            {v, L"%14.2fA", L"  1 234 567.89"},
            {v, L"%-14.2fA", L"1 234 567.89  "},
            {v, L"%.2fV", L"1,234,567.89"},
            {v, L"%,,2fP", L"1.234.567,89"},
            {v, L"%,2fS", L"1 234 567,89"},  // C library: no thousands separator gives a space
            {v, L"%.2fR", L"1234567.89"},    // no host language: no separator
            {v, L"%;2fA", L"1 234 567.89"},  // no host language: "."
            {n, L"%12.2fA", L"-1 234 567.89"},
            {n, L"%.0fA", L"-1 234 568"},
            {ValeurNumerique::Reel(123456), L"%+09.0fA", L" +123 456"},  // sign next to separator
            {ValeurNumerique::Reel(123456), L"%08.0fA", L" 123 456"},
            {ValeurNumerique::Reel(1234.5), L"%.2fAxyz", L"1 234.50"},  // after the letter: ignored
            {ValeurNumerique::Reel(1.5e6), L"%.1eA", L"1.5e+06"},
            {ValeurNumerique::Reel(999), L"%.0fA", L"999"},
        },
        r);
    Verifie(
        {
            {v, L"%12.2fA", L"1 234 567.89"},
            {v, L"%12;2fR", L"1 234 567,89"},  // non-breaking spaces come out as spaces
            {v, L"%;2f", L"1234567,89"},
            {v, L"NumSystemMask", L"1 234 567,891"},
        },
        Francais());
}

TEST(NumericFormat, Keywords) {
    ReglagesNumeriques r = Francais();
    r.cMillierLangue = L' ';
    r.nDecimalesNombre = 2;
    r.sSymboleMonetaire = L"€";
    Verifie(
        {
            {ValeurNumerique::Reel(1234567.891), L"NumSystemMask", L"1 234 567,89"},
            {ValeurNumerique::Monetaire(M("-1234.5")), L"MoneySystemMask$", L"-1 234,50 €"},
            {ValeurNumerique::Texte(L"9.995"), L"MoneySystemMask$", L"10,00 €"},
            {ValeurNumerique::Reel(1.5e20), L"NumSystemMask", L"150 000 000 000 000 000 000,00"},
            {ValeurNumerique::Texte(L"abc"), L"NumSystemMask", L""},
        },
        r);
    r.bSymboleAvant = true;
    r.bEspaceSymbole = false;
    Verifie({{ValeurNumerique::Reel(-0.5), L"MoneySystemMask$", L"-€0,50"}}, r);
}

TEST(NumericFormat, InvalidFormats) {
    const wchar_t* mauvais[] = {
        L"%.2f;",    // separator after the type
        L"%101d",    // width above 100
        L"%.101f",   // precision above 100
        L"%5.2q",    // unknown letter
        L"%5.2fd",   // a second type
        L"%-5-2f",   // sign flag after the width
        L"%5.2.1f",  // two separators
        L"%%",
    };
    for (const wchar_t* f : mauvais) {
        std::wstring res = L"?";
        EXPECT_EQ(NumeriqueVersChaine(ValeurNumerique::Reel(1), f, {}, res),
                  ErreurNombre::FormatInvalide)
            << testing::PrintToString(std::wstring(f));
        EXPECT_EQ(res, L"");
    }
    std::wstring res;
    EXPECT_EQ(NumeriqueVersChaine(ValeurNumerique::Reel(1), L"%100.100f", {}, res),
              ErreurNombre::Aucune);
    EXPECT_EQ(res.size(), 102u);
    // Only the first 16 characters are read: the precision digits fall outside.
    EXPECT_EQ(NumeriqueVersChaine(ValeurNumerique::Reel(1.5), L"%00000000000008.3f", {}, res),
              ErreurNombre::Aucune);
    EXPECT_EQ(res, L"1.500000");
}

TEST(NumericFormat, ParserRecord) {
    stFMTINFO info;
    ASSERT_TRUE(AnalyseFormat(L"%-+012,,3Lfs", info));
    EXPECT_EQ(info.wFlags, FMT_GAUCHE | FMT_SIGNE | FMT_LONG | FMT_MILLIER_SYSTEME);
    EXPECT_EQ(info.cType, L'f');
    EXPECT_EQ(info.nLargeur, 12);
    EXPECT_EQ(info.nPrecision, 3);
    EXPECT_EQ(info.cSepDecimal, L',');
    ASSERT_TRUE(AnalyseFormat(L"%08XR", info));
    EXPECT_EQ(info.wFlags, FMT_ZERO);  // no thousands for hexadecimal
    EXPECT_EQ(info.nLargeur, 8);
}

// Formats and masks of a mebibyte, as a program may pass its user's text: read in time
// proportional to their length (the parser stops after 16 characters; keywords are compared
// whole), refused or written as short formats are.  The ceiling only catches a rescan of the
// text from each position, which takes minutes at this length.
TEST(NumericFormat, LongFormatsAndMasks) {
    constexpr size_t kLongueur = 1 << 20;
    auto repete = [](std::wstring_view motif) {
        std::wstring s;
        while (s.size() < kLongueur) s.append(motif);
        return s;
    };
    const struct {
        std::wstring format;
        ErreurNombre attendu;
    } cas[] = {
        {L"%" + repete(L"9"), ErreurNombre::FormatInvalide},  // width above 100
        {L"%.2fA" + repete(L"x"), ErreurNombre::Aucune},      // nothing read after the thousands
        {repete(L"-"), ErreurNombre::Aucune},                 // flags only: "%.6f", left-justified
        {L"%" + repete(L"x"), ErreurNombre::FormatInvalide},
        {L"NumSystemMask" + repete(L"$"), ErreurNombre::FormatInvalide},
        {repete(L"%"), ErreurNombre::FormatInvalide},
    };
    for (const auto& c : cas) {
        const auto debut = std::chrono::steady_clock::now();
        std::wstring res;
        EXPECT_EQ(NumeriqueVersChaine(ValeurNumerique::Reel(1234.5), c.format, Francais(), res),
                  c.attendu)
            << testing::PrintToString(c.format.substr(0, 20));
        CMasqueNumerique masque(c.format);
        masque.vSetReglages(nullptr);
        EXPECT_FALSE(masque.Formate(L"1234.5", res));
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30));
    }
}

}  // namespace
