// Relative date masks: choice of the pattern at second, day and week boundaries, counts,
// and the text in French and English, with an injected "now".
#include <gtest/gtest.h>

#include "datetime/masque_relatif.h"
#include "outils_test.h"

using namespace yv::dt;
using yv::dt::test::Anglais;
using yv::dt::test::Francais;
using yv::dt::test::HorlogeFixe;
using yv::dt::test::Utc;

namespace {
// Parses a value into a CDateTimeBase. A parse failure is flagged through EXPECT_EQ, but the
// object is still returned, so a bad row also fails the caller's own comparison instead of
// stopping the test.
CDateTimeBase DT(std::wstring_view s) {
    CDateTimeBase dt;
    EXPECT_EQ(dt.nDepuisChaine(s), kOk);
    return dt;
}
}  // namespace

// The rows walk from far past to far future around "now". Across the table, a later value never
// gets a smaller index: 0 to 10 lie in the past, 11 is the very instant, and 12 to 22 lie ahead.
// For example, the same instant gives 11, 5 s before gives 10, and 30 s after gives 12.
TEST(MasqueRelatif, ChoixDeLaPhrase) {
    // Wednesday 13 March 2024 12:00 is "now" unless a row gives its own.
    struct {
        const wchar_t* valeur;
        const wchar_t* maintenant;
        // Index into the pattern list. PhrasesRelatives yields 24 patterns (checked in the Texte
        // test), so every expected index must stay in 0..23.
        int phrase;
    } cas[] = {
        {L"20240313120000", L"20240313120000", 11},
        {L"20240313115955", L"20240313120000", 10},  // 5 s before
        {L"20240313120030", L"20240313120000", 12},
        {L"20240313113000", L"20240313120000", 9},
        {L"20240313010000", L"20240313120000", 8},
        {L"20240312235000", L"20240313001000", 7},  // 20 minutes, but yesterday
        {L"20240314000500", L"20240313235500", 15},
        {L"20240315000000", L"20240313120000", 16},  // 36 h ahead, same week
        {L"20240316000000", L"20240314120000", 16},
        {L"20240318000000", L"20240316120000", 17},  // 36 h ahead across a Monday
        {L"20240310120000", L"20240313120000", 5},   // last Sunday: previous week
        {L"20240304120000", L"20240313120000", 5},
        {L"20240301120000", L"20240313120000", 4},  // two weeks back, same month
        {L"20240327120000", L"20240313120000", 18},
        {L"20240220120000", L"20240313120000", 3},
        {L"20240105120000", L"20240313120000", 2},
        {L"20240605120000", L"20240313120000", 20},
        {L"20230313120000", L"20240313120000", 1},
        {L"20211231120000", L"20240313120000", 0},
        {L"20250101120000", L"20240313120000", 21},
        {L"20300101120000", L"20240313120000", 22},
    };
    // Only the first 14 characters are streamed on failure, which is every character of each row's
    // value here.
    for (const auto& c : cas) {
        EXPECT_EQ(CMasqueDateHeureRelatif::ChoisitPhrase(DT(c.valeur), DT(c.maintenant)), c.phrase)
            << std::string(c.valeur, c.valeur + 14);
    }
}

// Comptes spreads the distance between the value and now over just the units the pattern names.
// With no hour unit, the minutes take everything: 10:01:30 to 12:00:00 is 1 h 58 min 30 s, so 118
// minutes and 30 seconds.
TEST(MasqueRelatif, Comptes) {
    const CDateTimeBase now = DT(L"20240313120000");
    auto comptes = [&](const wchar_t* p, const wchar_t* v) {
        return CMasqueDateHeureRelatif::Comptes(p, DT(v), now);
    };
    // A value in the past still gives a positive count: 5 s before now counts 5.
    EXPECT_EQ(comptes(L"RSS", L"20240313115955").nSecondes, 5);
    // 13 Mar 12:00 to 15 Mar 00:00 is 36 hours. With days alone the count is 2; with RHH added
    // (next row) 12 hours are left beside the days.
    EXPECT_EQ(comptes(L"RJJ", L"20240315000000").nJours, 2);
    const ComptesRelatifs jh = comptes(L"RJJ RHH", L"20240315000000");
    EXPECT_EQ(jh.nHeures, 12);
    const ComptesRelatifs mn = comptes(L"Rmm RSS", L"20240313100130");
    EXPECT_EQ(mn.nMinutes, 118);
    EXPECT_EQ(mn.nSecondes, 30);
    // Months count whole months only: 5 Jan to 13 Mar is 2. From 14 Jan the second month falls a
    // day short, so the count is 1.
    EXPECT_EQ(comptes(L"RMM", L"20240105120000").nMois, 2);
    EXPECT_EQ(comptes(L"RMM", L"20240114120000").nMois, 1);  // 14 Jan -> 13 Mar: not 2 whole
    // Years are taken first and months from what remains: 31 Dec 2021 to 13 Mar 2024 gives 2 years
    // and then 2 whole months. Days below a month are not asked for.
    const ComptesRelatifs am = comptes(L"RAA RMM", L"20211231120000");
    EXPECT_EQ(am.nAnnees, 2);
    EXPECT_EQ(am.nMois, 2);
    // Counts are given in member order, and the fourth feeds RJJ (and RDD below). A count of 1
    // removes the "(s)" plural marker and leaves escaped letters escaped. A count of 3 keeps the
    // "s", so "day(s)" becomes "days".
    EXPECT_EQ(CMasqueDateHeureRelatif::RemplaceComptes(L"il y a RJJ \\j\\o\\u\\r(s)", {0, 0, 0, 1}),
              L"il y a 1 \\j\\o\\u\\r");
    EXPECT_EQ(CMasqueDateHeureRelatif::RemplaceComptes(L"RDD day(s) ago", {0, 0, 0, 3}),
              L"3 days ago");
}

// The fixed clock is 00:10 UTC under POSIX zone CET-1, so local now is 01:10 on 13 Mar and values
// are read as local times. A date-only value counts as midnight, which is why 12 Mar gives
// "yesterday at 00:00". The _1sUpper keyword capitalises the first letter of the result.
TEST(MasqueRelatif, Texte) {
    HorlogeFixe h(Utc(2024, 3, 13, 0, 10, 0), "CET-1");  // 01:10 local time
    struct {
        LangueRelative langue;
        const wchar_t* mot;
        // Layout of the value text, e.g. YYYYMMDD for a date alone.
        const wchar_t* forme;
        const wchar_t* valeur;
        const wchar_t* attendu;
    } cas[] = {
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240312235000", L"hier à 23:50"},
        {LangueRelative::kAnglais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240312235000", L"yesterday at 23:50"},
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240313010955", L"il y a 5 secondes"},
        {LangueRelative::kAnglais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240313011130", L"in 1 minute"},
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240315120000", L"dans 2 jours"},
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask_1sUpper", L"YYYYMMDDHHmmSS",
         L"20240315120000", L"Dans 2 jours"},
        {LangueRelative::kAnglais, L"UseDateRelativeDurationMask", L"YYYYMMDD", L"20240313",
         L"today"},
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDD", L"20240313",
         L"aujourd'hui"},
        {LangueRelative::kAnglais, L"UseDateRelativeDurationMask", L"YYYYMMDD", L"20240312",
         L"yesterday at 00:00"},
        {LangueRelative::kAnglais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20200101120000", L"4 years ago"},
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS",
         L"20240230120000", L"20240230120000"},  // not a date: returned unchanged
        {LangueRelative::kFrancais, L"UseDateRelativeDurationMask", L"YYYYMMDDHHmmSS", L"demain",
         L"demain"},
    };
    for (const auto& c : cas) {
        CMasqueDateHeureRelatif m(c.mot, c.forme, PhrasesRelatives(c.langue),
                                  c.langue == LangueRelative::kFrancais ? Francais() : Anglais());
        // Each language's pattern set must hold exactly 24 patterns, one for each index
        // ChoisitPhrase can return.
        ASSERT_EQ(m.Phrases().size(), 24u);
        std::wstring out;
        // A value that does not parse, such as 30 Feb or a plain word, is copied to out unchanged.
        m.Formate(c.valeur, out);
        EXPECT_EQ(out, c.attendu) << std::string(c.valeur, c.valeur + wcslen(c.valeur));
    }
}

// Every pattern, once its counts are replaced, formats to words only: no letter of the
// text may be taken for a mask token.
TEST(MasqueRelatif, LesMotsNeSontPasDesJetons) {
    for (auto langue : {LangueRelative::kFrancais, LangueRelative::kAnglais}) {
        // No language information is passed, so the default one formats the two tokens.
        CMasqueDateHeureRelatif m(L"UseDateRelativeDurationMask", L"", PhrasesRelatives(langue));
        for (const std::wstring& p : m.Phrases()) {
            // Every count is set to 2, so each plural marker takes its plural form and no pattern
            // keeps an R token.
            std::wstring masque =
                CMasqueDateHeureRelatif::RemplaceComptes(p, {2, 2, 2, 2, 2, 2, 2});
            std::wstring attendu;
            // Removing escapes: a backslash is dropped and the character after it kept as is. A
            // trailing lone backslash yields nothing.
            for (size_t i = 0; i < masque.size(); ++i) {
                if (masque[i] == L'\\') ++i;
                if (i < masque.size()) attendu.push_back(masque[i]);
            }
            // Only HH and mm are meant as tokens; replace them in the expectation.
            for (size_t pos; (pos = attendu.find(L"HH:mm")) != std::wstring::npos;)
                attendu.replace(pos, 5, L"09:07");
            // Every pattern is treated as a date mask over a 14-digit value. The value at 09:07:00
            // makes HH:mm show 09:07, and any other letter taken as a token would change the text.
            CMasqueDateHeure f(masque, true, L"YYYYMMDDHHmmSS");
            EXPECT_EQ(f.Formate(L"20240313090700"), attendu);
        }
    }
}
