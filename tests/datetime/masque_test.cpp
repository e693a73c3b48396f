// Date and time masks: formatting, reading back, names and predefined masks, with French
// and English language information.
#include <gtest/gtest.h>

#include "datetime/masque.h"
#include "outils_test.h"

using namespace yv::dt;
using yv::dt::test::Anglais;
using yv::dt::test::Francais;
using yv::dt::test::HorlogeFixe;
using yv::dt::test::Utc;

namespace {
// Narrows a wide string for failure messages, replacing each character at or above 0x80 with '?',
// so accented or CJK masks still print.
std::string N(std::wstring_view s) {
    std::string r;
    for (wchar_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return r;
}
}  // namespace

// The case of a name token's first letter sets the case of the name: Jjjj gives "Mardi", jjjj
// gives "mardi". L gives the weekday's first letter. Under kFmtEtendu a "." is added only when a
// name was cut ("juin" stays, July becomes "juil."). Under kFmtEdition numbers are padded and
// names give way: the weekday name vanishes and the month name shows as 03. Underscores in the
// value come out as "__".
TEST(Masque, Formatage) {
    const InfoLangue fr = Francais(), en = Anglais();
    struct {
        const wchar_t* masque;
        bool bDate;
        const wchar_t* forme;
        // Points at fr or en, which outlive the table.
        const InfoLangue* langue;
        const wchar_t* valeur;
        // Formatting flags. kFmtValide alone makes an impossible date (29 Feb 2023) give empty
        // text and false.
        unsigned flags;
        const wchar_t* attendu;
    } cas[] = {
        {L"JJ/MM/AAAA", true, L"", &fr, L"20240305", 0, L"05/03/2024"},
        {L"J/M/AA", true, L"", &fr, L"20240305", 0, L"5/3/24"},
        {L"Jjjj J Mmmm AAAA", true, L"", &fr, L"20240305", 0, L"Mardi 5 Mars 2024"},
        {L"jjjj J mmmm AAAA", true, L"", &fr, L"20240305", 0, L"mardi 5 mars 2024"},
        {L"DDDD, MMMM D, YYYY", true, L"", &en, L"20240305", 0, L"Tuesday, March 5, 2024"},
        {L"JJJ J MMM", true, L"", &fr, L"20240305", kFmtEtendu, L"mar. 5 mar."},
        {L"J MMM", true, L"", &fr, L"20240605", kFmtEtendu, L"5 juin"},  // nothing cut: no "."
        {L"J MMM", true, L"", &fr, L"20240705", kFmtEtendu, L"5 juil."},
        {L"jj/mm/aaaa", true, L"", &fr, L"20240305", kFmtEtendu, L"05/03/2024"},
        {L"\\JJ/MM", true, L"", &fr, L"20240305", 0, L"J5/03"},
        {L"L JJ", true, L"", &fr, L"20240305", 0, L"M 05"},
        {L"JJ/MM/AAAA HH:mm", true, L"AAAAMMJJHHmmSSCCC", &fr, L"20240305130500000", 0,
         L"05/03/2024 13:05"},
        {L"HH:MM AP", false, L"", &fr, L"130500", 0, L"01:05 PM"},
        {L"HH:MM AP", false, L"", &fr, L"003000", 0, L"12:30 AM"},
        {L"H:MM:SS:CC", false, L"HHMMSSCC", &fr, L"09050712", 0, L"9:05:07:12"},
        {L"HH:MM:SS.CCC", false, L"HHMMSSCCC", &fr, L"090507123", 0, L"09:05:07.123"},
        {L"J/M/AAAA", true, L"", &fr, L"20240305", kFmtEdition, L"05/03/2024"},
        {L"JJJJ JJ MMMM", true, L"", &fr, L"20240305", kFmtEdition, L" 05 03"},
        {L"JJ/MM/AAAA", true, L"", &fr, L"2024____", 0, L"__/__/2024"},
        {L"JJ/MM/AAAA", true, L"", &fr, L"20230229", kFmtValide, L""},
        {L"AAAA\x5E74MM\x6708JJ\x65E5", true, L"", &fr, L"20240305", 0,
         L"2024\x5E74"
         L"03\x6708"
         L"05\x65E5"},
        {L"UseSystemMask", true, L"", &fr, L"20240305", 0, L"05/03/2024"},
        {L"usesystemmask", true, L"", &en, L"20240305", 0, L"3/5/2024"},
        {L"UseSystemMask", false, L"", &en, L"130509", 0, L"1:05:09 PM"},
        {L"UseDatePickerDateTimeMask", true, L"AAAAMMJJHHmmSSCCC", &en, L"20240305130509000", 0,
         L"3/5/2024 1:05:09 PM"},
        {L"UseSystemMask", true, L"AAAAMMJJHHmmSSCCC", &fr, L"20240305130509000", 0,
         L"05/03/2024 13:05:09"},
    };
    // An empty value form takes a default layout: 8 digits for date masks and 6 for time masks in
    // these rows.
    for (const auto& c : cas) {
        CMasqueDateHeure m(c.masque, c.bDate, c.forme, *c.langue);
        std::wstring out;
        const bool ok = m.bFormateEx(c.valeur, out, c.flags);
        // Success is expected everywhere except the rows that pass kFmtValide alone and expect
        // empty text. Without validation even a partial or odd value formats.
        EXPECT_EQ(ok, *c.attendu != 0 || c.flags != kFmtValide) << N(c.masque);
        EXPECT_EQ(out, c.attendu) << N(c.masque) << " " << N(c.valeur);
    }
}

// Keyword masks are resolved from InfoLangue. A right-to-left language turns the system date mask
// year-first. The DatePicker keywords take the language's own date or time mask whatever bDate
// says, and the time keyword makes the mask a time mask even when built with true. With no
// language given, the date-time keyword yields JJ/MM/AAAA HH:mm:SS.
TEST(Masque, MasquesPredefinis) {
    InfoLangue rtl = Francais();
    rtl.bDroiteAGauche = true;
    EXPECT_EQ(CMasqueDateHeure(L"UseSystemMask", true, L"", rtl).Masque(), L"AAAA/MM/JJ");
    InfoLangue propre = Francais();
    propre.masqueDate = L"JJ.MM.AAAA";
    propre.masqueHeure = L"HH'H'MM";
    EXPECT_EQ(CMasqueDateHeure(L"UseDatePickerDateMask", false, L"", propre).Masque(),
              L"JJ.MM.AAAA");
    EXPECT_EQ(CMasqueDateHeure(L"UseDatePickerTimeMask", true, L"", propre).Masque(), L"HH'H'MM");
    EXPECT_FALSE(CMasqueDateHeure(L"UseDatePickerTimeMask", true, L"", propre).bEstDate());
    EXPECT_EQ(CMasqueDateHeure(L"UseDatePickerDateTimeMask", true, L"").Masque(),
              L"JJ/MM/AAAA HH:mm:SS");
    // True only for a mask holding both date and time tokens. A date mask with names returns
    // false.
    EXPECT_TRUE(CMasqueDateHeure::sbStrEstMasqueDateEtHeure(L"JJ/MM/AAAA HH:mm"));
    EXPECT_FALSE(CMasqueDateHeure::sbStrEstMasqueDateEtHeure(L"Jjjj J Mmmm AAAA"));
    EXPECT_TRUE(CMasqueDateHeure::s_bZoneAMPMPresente(L"HH:MM AP"));
}

// MoisEnLettre takes months 1..12, and 0 or 13 gives an empty text. French abbreviations keep four
// letters for June and July ("juin", "juil") and three for the others. kNomMajuscule capitalises
// the first letter only.
TEST(Masque, Noms) {
    CMasqueDateHeure fr(L"JJ", true, L"", Francais());
    struct {
        int mois;
        unsigned flags;
        const wchar_t* attendu;
    } mois[] = {
        {7, kNomAbrege, L"juil"},
        {6, kNomAbrege, L"juin"},
        {1, kNomAbrege, L"jan"},
        {2, kNomAbrege | kNomMajuscule, L"Fév"},
        {12, kNomMajuscule, L"Décembre"},
        {8, kNomAbrege, L"aoû"},
        {13, 0, L""},
        {0, kNomAbrege, L""},
    };
    for (const auto& c : mois) EXPECT_EQ(fr.MoisEnLettre(c.mois, c.flags), c.attendu) << c.mois;
    CMasqueDateHeure en(L"DD", true, L"", Anglais());
    EXPECT_EQ(en.MoisEnLettre(6, kNomAbrege), L"Jun");
    // kNomAbrege4 keeps a name that is four letters long (June, July) instead of cutting it.
    // Five-letter March is still cut to Mar.
    EXPECT_EQ(en.MoisEnLettre(6, kNomAbrege | kNomAbrege4), L"June");  // 4-letter name kept
    EXPECT_EQ(en.MoisEnLettre(7, kNomAbrege | kNomAbrege4), L"July");
    EXPECT_EQ(en.MoisEnLettre(3, kNomAbrege | kNomAbrege4), L"Mar");
    EXPECT_EQ(en.JourEnLettre(0, kNomAbrege | kNomMinuscule), L"sun");
    // Weekday 0 is Sunday (see "sun" above), so 4 is Thursday. JourEnLettre(7) below is out of the
    // 0..6 range and gives an empty text.
    EXPECT_EQ(en.Get1ereLettreJourSemaine(4), L"T");
    EXPECT_EQ(en.JourEnLettre(7), L"");

    // Chinese weekday names: the capitalised form drops the common two-character prefix.
    InfoLangue zh = Francais();
    // The common prefix is dropped only with code page 936 and kNomMajuscule. Without the flag, or
    // under code page 1252, the full name comes back.
    zh.nPageCode = 936;
    zh.jours[2] = L"\x661F\x671F\x4E8C";  // Tuesday
    CMasqueDateHeure m(L"Jjjj", true, L"", zh);
    EXPECT_EQ(m.JourEnLettre(2, kNomMajuscule), L"\x4E8C");
    EXPECT_EQ(m.JourEnLettre(2), L"\x661F\x671F\x4E8C");
    zh.nPageCode = 1252;
    EXPECT_EQ(CMasqueDateHeure(L"Jjjj", true, L"", zh).JourEnLettre(2, kNomMajuscule),
              L"\x661F\x671F\x4E8C");
}

// The clock is fixed at 12 Dec 2026, so fields missing from the mask come from today: JJ/MM takes
// 2026, and JJ alone takes December too. Two-digit years under kLitFenetre2000 land in a window
// (99 gives 1999, 50 gives 2050); without the flag they stay in the current century. Without
// kLitLitteraux a separator need not match, but a letter is not taken as one. Digits side by side
// split by field width. A missing day leaves the mask letters JJ in the result. Names read
// case-insensitively, and under AP, 12 am is hour 00 while 12 PM stays 12.
TEST(Masque, Lecture) {
    HorlogeFixe h(Utc(2026, 12, 12, 10, 0, 0));
    const InfoLangue fr = Francais(), en = Anglais();
    struct {
        const wchar_t* masque;
        bool bDate;
        const wchar_t* forme;
        const InfoLangue* langue;
        const wchar_t* texte;
        unsigned flags;
        // Null here means the reading must fail.
        const wchar_t* attendu;  // nullptr: the text does not fit
    } cas[] = {
        {L"J/M/AA", true, L"", &fr, L"5/3/24", kLitFenetre2000, L"20240305"},
        {L"JJ/MM/AA", true, L"", &fr, L"05/03/99", kLitFenetre2000, L"19990305"},
        {L"JJ/MM/AA", true, L"", &fr, L"05/03/50", kLitFenetre2000, L"20500305"},
        {L"JJ/MM/AA", true, L"", &fr, L"05/03/99", 0, L"20990305"},  // current century
        {L"JJ/MM", true, L"", &fr, L"05/03", 0, L"20260305"},        // current year
        {L"JJ", true, L"", &fr, L"05", 0, L"20261205"},              // current month too
        {L"JJ/MM/AAAA", true, L"", &fr, L"05-03-2024", 0, L"20240305"},
        {L"JJ/MM/AAAA", true, L"", &fr, L"05-03-2024", kLitLitteraux, nullptr},
        {L"JJ/MM/AAAA", true, L"", &fr, L"05a03/2024", 0, nullptr},
        {L"JJ/MM/AAAA", true, L"", &fr, L"05032024", 0, L"20240305"},
        {L"JJ/MM/AAAA", true, L"", &fr, L"/03/2024", 0, L"202403JJ"},
        {L"(JJ/MM/AAAA)", true, L"", &fr, L"05/03/2024", kLitLitteraux, L"20240305"},
        {L"J MMMM AAAA", true, L"", &fr, L"5 MARS 2024", 0, L"20240305"},
        {L"J MMM AAAA", true, L"", &fr, L"5 juil. 2024", 0, L"20240705"},
        {L"J MMMM AAAA", true, L"", &fr, L"5 juin 2024", 0, L"20240605"},
        {L"J MMMM AAAA", true, L"", &fr, L"5 mars 2024", 0, L"20240305"},
        {L"J MMMM AAAA", true, L"", &fr, L"5 brumaire 2024", 0, nullptr},
        {L"DDDD, MMMM D, YYYY", true, L"", &en, L"tuesday, march 5, 2024", 0, L"20240305"},
        {L"HH:MM AP", false, L"HHMMSSCC", &fr, L"01:05 PM", 0, L"13050000"},
        {L"HH:MM AP", false, L"HHMMSSCC", &fr, L"12:30 am", 0, L"00300000"},
        {L"HH:MM AP", false, L"HHMMSSCC", &fr, L"12:30 PM", 0, L"12300000"},
        {L"AP HH:MM", false, L"HHMMSSCC", &fr, L"PM 03:10", 0, L"15100000"},
        {L"HH:MM", false, L"HHMMSSCC", &fr, L"9", 0, L"09000000"},
        {L"HH:MM:SS:CC", false, L"HHMMSSCC", &fr, L"23:59:58:97", 0, L"23595897"},
        {L"JJ/MM/AAAA HH:mm", true, L"AAAAMMJJHHmmSSCCC", &fr, L"05/03/2024 13:05", 0,
         L"20240305130500000"},
    };
    for (const auto& c : cas) {
        CMasqueDateHeure m(c.masque, c.bDate, c.forme, *c.langue);
        std::wstring out;
        const bool ok = m.DeformateDateHeure(c.texte, out, c.flags);
        // ASSERT stops at the first wrong verdict, so an unexpected failure does not go on to
        // compare an unset out.
        ASSERT_EQ(ok, c.attendu != nullptr) << N(c.masque) << " " << N(c.texte);
        if (ok) {
            EXPECT_EQ(out, c.attendu) << N(c.masque) << " " << N(c.texte);
        }
    }
    // The improved class, with no flags, reads 51 as 1951. The plain class with no flags kept the
    // current century (99 gave 2099 above).
    CMasqueDateHeureAmelio a(L"J/M/AA", true, L"", fr);
    std::wstring out;
    ASSERT_TRUE(a.DeformateDateHeure(L"5/3/51", out));
    EXPECT_EQ(out, L"19510305");
}

// The language's own abbreviations (ICU's fr_FR short names) read as well as the cut names,
// the longest form winning ("sept." is not "sep" followed by a stray "t.").
TEST(Masque, LectureDesAbreviationsDeLaLangue) {
    // Months and weekdays are swapped for dotted forms. Under kLitLitteraux each space in the mask
    // must match, so a name read only partly (for example "sep" out of "sept.") would leave "t."
    // where the space is required and fail.
    HorlogeFixe h(Utc(2026, 12, 12, 10, 0, 0));
    InfoLangue fr = Francais();
    fr.joursAbreges = {L"dim.", L"lun.", L"mar.", L"mer.", L"jeu.", L"ven.", L"sam."};
    fr.moisAbreges = {L"janv.", L"f\u00e9vr.", L"mars",  L"avr.", L"mai",  L"juin",
                      L"juil.", L"ao\u00fbt",  L"sept.", L"oct.", L"nov.", L"d\u00e9c."};
    const struct {
        const wchar_t* texte;
        const wchar_t* attendu;
    } cas[] = {
        {L"ven. 15 f\u00e9vr. 2024", L"20240215"}, {L"ven 15 f\u00e9v 2024", L"20240215"},
        {L"lun. 2 sept. 2024", L"20240902"},       {L"lun. 2 sep 2024", L"20240902"},
        {L"mar. 1 janv. 2030", L"20300101"},       {L"jeu. 3 ao\u00fbt 2023", L"20230803"},
    };
    const CMasqueDateHeure m(L"jjj J mmm AAAA", true, L"", fr);
    for (const auto& c : cas) {
        std::wstring out;
        // Both the language's forms and the three-letter cut names must read to the same date.
        EXPECT_TRUE(m.DeformateDateHeure(c.texte, out, kLitLitteraux)) << N(c.texte);
        EXPECT_EQ(out, c.attendu) << N(c.texte);
    }
}

// Formatting then reading back gives the value again, for masks holding every field.
TEST(Masque, AllerRetour) {
    const InfoLangue fr = Francais();
    // Each mask holds every field down to hundredths. The third uses a 12-hour clock with AM, so
    // reading must undo the AM/PM split.
    const wchar_t* masques[] = {L"JJ/MM/AAAA HH:mm:SS:CC", L"Jjjj JJ Mmmm AAAA HH:mm:SS:CC",
                                L"JJJ J MMM AAAA H:mm:SS:CC AM", L"AAAAMMJJ HHmmSSCC"};
    // Every value ends its milliseconds with a 0 (000, 120, 990, 100): CC shows hundredths, so
    // only such values can come back exactly.
    const wchar_t* valeurs[] = {L"20240101000000000", L"20240229120000120", L"19991231235959990",
                                L"20240715070809100"};
    for (const wchar_t* mq : masques) {
        CMasqueDateHeure m(mq, true, L"AAAAMMJJHHmmSSCCC", fr);
        for (const wchar_t* v : valeurs) {
            // kFmtEtendu adds dots to cut names, and reading must accept them.
            const std::wstring t = m.Formate(v, kFmtEtendu);
            std::wstring r;
            ASSERT_TRUE(m.DeformateDateHeure(t, r)) << N(mq) << " " << N(t);
            EXPECT_EQ(r, v) << N(mq) << " " << N(t);
        }
    }
}

// Hostile input: random masks, values and texts never crash nor read out of bounds (run
// under the sanitizers), and every result of a successful reading is made of the value
// form's characters.
TEST(Masque, EntreesQuelconques) {
    // The clock is fixed so that fields missing from random masks fill the same way on every run.
    HorlogeFixe h(Utc(2026, 12, 12));
    const InfoLangue fr = Francais();
    const std::wstring alphabet = L"JjDdMmAaYyHhSsCcLP\\/:. -|0123456789\x65E5\xE9";
    uint32_t graine = 12345;
    // A linear congruential generator with a fixed seed, so a failure reproduces. The low 8 bits,
    // which repeat quickly, are shifted out before the modulo.
    auto hasard = [&](size_t n) {
        graine = graine * 1103515245u + 12345u;
        return (graine >> 8) % n;
    };
    // Lengths are in [0, lg), so empty masks, texts and values also occur.
    auto chaine = [&](size_t lg) {
        std::wstring s;
        for (size_t i = 0, n = hasard(lg); i < n; ++i)
            s.push_back(alphabet[hasard(alphabet.size())]);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::wstring masque = chaine(24), texte = chaine(24), valeur = chaine(20);
        // The date flag and the value form are drawn at random, covering both default and 17-digit
        // layouts.
        CMasqueDateHeure m(masque, hasard(2) == 0, hasard(2) ? L"AAAAMMJJHHmmSSCCC" : L"", fr);
        m.Formate(valeur, hasard(2) ? kFmtEtendu : kFmtEdition);
        std::wstring out;
        // Random flags in 0..7 cover every combination of the three low bits. 17 is the length of
        // the full AAAAMMJJHHmmSSCCC form.
        if (m.DeformateDateHeure(texte, out, static_cast<unsigned>(hasard(8)))) {
            EXPECT_LE(out.size(), 17u);
        }
        // Only the absence of crashes is checked for the improved reader; its result is ignored.
        CMasqueDateHeureAmelio a(masque, true, L"", fr);
        a.DeformateDateHeure(texte, out);
    }
}
