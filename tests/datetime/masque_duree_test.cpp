// Duration masks: display texts, reading back, and the texts that must be refused.
#include <gtest/gtest.h>

#include <limits>

#include "datetime/masque_duree.h"

using namespace yv::dt;

namespace {
constexpr int64_t kS = 1000, kMin = 60 * kS, kH = 60 * kMin, kJ = 24 * kH;
}

TEST(MasqueDuree, Affichage) {
    struct {
        int64_t n;
        const wchar_t* masque;
        const wchar_t* attendu;
    } cas[] = {
        {26 * kH, L"HH:MM:SS", L"26:00:00"},  // the largest unit takes the days
        {26 * kH, L"J HH:MM", L"1 02:00"},
        {26 * kH + 3 * kMin + 4 * kS + 56, L"JJ \\j HH\\h MM\\m SS.CCC", L"01 j 02h 03m 04.056"},
        {3723 * kS, L"MM:SS", L"62:03"},
        {3723 * kS, L"H:SS", L"1:123"},  // no minutes: the seconds take what the hours leave
        {5 * kH + 7 * kMin, L"H\\hMM", L"5h07"},
        {1234, L"SS,CC", L"01,23"},  // below the smallest unit: dropped, not rounded
        {1999, L"S", L"1"},
        {1234, L"SS.CC CCC", L"01.23 004"},
        {1234, L"S.LLL", L"1.234"},
        {100 * kH, L"HH", L"100"},
        {0, L"HH:MM:SS", L"00:00:00"},
        {-(90 * kMin), L"HH:MM", L"-01:30"},
        {-5, L"HH:MM", L"00:00"},  // nothing shown is non-zero: no sign
        {3 * kJ, L"DDD", L"003"},
        {42, L"n/a", L"n/a"},  // no unit: the literal text
        {kJ, L"\\J\\D J", L"JD 1"},
        {kJ + 5 * kMin, L"JM", L"10005"},  // side by side: minutes below a day take 4 digits
    };
    for (const auto& c : cas) EXPECT_EQ(DureeVersTexte(c.n, c.masque), c.attendu) << c.masque;
}

TEST(MasqueDuree, ExtremesSansDebordement) {
    const int64_t nMin = std::numeric_limits<int64_t>::min();
    const int64_t nMax = std::numeric_limits<int64_t>::max();
    const std::wstring sMin = DureeVersTexte(nMin, L"SS.CCC");
    EXPECT_EQ(sMin, L"-9223372036854775.808");
    EXPECT_EQ(TexteVersDuree(sMin, L"SS.CCC"), nMin);
    EXPECT_EQ(TexteVersDuree(DureeVersTexte(nMax, L"J HH:MM:SS.CCC"), L"J HH:MM:SS.CCC"), nMax);
    EXPECT_EQ(TexteVersDuree(L"9223372036854775.808", L"SS.CCC"), std::nullopt);
    EXPECT_EQ(TexteVersDuree(L"99999999999999999999", L"HH"), std::nullopt);
}

TEST(MasqueDuree, Lecture) {
    struct {
        const wchar_t* texte;
        const wchar_t* masque;
        int64_t attendu;
    } cas[] = {
        {L"26:03:04", L"HH:MM:SS", 26 * kH + 3 * kMin + 4 * kS},
        {L"-1 02:03:04.005", L"J HH:MM:SS.CCC", -(kJ + 2 * kH + 3 * kMin + 4 * kS + 5)},
        {L"  +5h07 ", L"H\\hMM", 5 * kH + 7 * kMin},
        {L"\uFF0D1:30", L"H:MM", -(90 * kMin)},
        {L"263000", L"HHMMSS", 26 * kH + 30 * kMin},    // digits side by side
        {L"1003000", L"HHMMSS", 100 * kH + 30 * kMin},  // the first unit takes the extra digits
        {L"7:5", L"H:M", 7 * kH + 5 * kMin},
        {L"01.23", L"SS.CC", 1230},
        {L"62:03", L"MM:SS", 3723 * kS},
        {L"10005", L"JM", kJ + 5 * kMin},
        {L"0005023", L"MJ", 23 * kJ + 5 * kMin},  // the largest unit takes the rest of the run
    };
    for (const auto& c : cas) EXPECT_EQ(TexteVersDuree(c.texte, c.masque), c.attendu) << c.texte;
}

TEST(MasqueDuree, TextesRefuses) {
    struct {
        const wchar_t* texte;
        const wchar_t* masque;
    } cas[] = {
        {L"1:75", L"H:MM"},        // minutes must stay below an hour when hours are shown
        {L"1 24:00", L"J HH:MM"},  // hours below a day when days are shown
        {L"12-30", L"HH:MM"},      // literal not in the text
        {L"12:30x", L"HH:MM"},     // text left over
        {L"12:", L"HH:MM"},        // missing field
        {L"1234", L"HHMMSS"},      // minutes and seconds take 4 digits: none left for hours
        {L"", L"HH"},
        {L"--1", L"H"},
    };
    for (const auto& c : cas) EXPECT_EQ(TexteVersDuree(c.texte, c.masque), std::nullopt) << c.texte;
}

TEST(MasqueDuree, AllerRetour) {
    const wchar_t* masques[] = {L"HH:MM:SS.CCC", L"J HH:MM:SS,LLL", L"MM:SS.CCC", L"DDDD\\d HH\\h"};
    const int64_t valeurs[] = {
        0, 1, 999, 59 * kS + 999, 26 * kH + 59 * kMin, 400 * kJ + 7, -(3 * kJ + 4 * kH)};
    for (const wchar_t* m : masques)
        for (int64_t n : valeurs) {
            // What the mask can show reads back exactly (the hours-only mask drops minutes).
            const std::wstring s = DureeVersTexte(n, m);
            const auto r = TexteVersDuree(s, m);
            ASSERT_TRUE(r.has_value()) << m << " " << s;
            EXPECT_EQ(DureeVersTexte(*r, m), s);
        }
}

// Random masks and texts: no crash or overflow (run under the sanitizers), and whatever reads
// is shown again the same way by the mask.
TEST(MasqueDuree, EntreesQuelconques) {
    const std::wstring alphabet = L"JjDdHhMmSsCcLl\\:. -+0123456789\xFF0D";
    uint32_t graine = 4242;
    auto hasard = [&](size_t n) {
        graine = graine * 1103515245u + 12345u;
        return (graine >> 8) % n;
    };
    auto chaine = [&](size_t lg) {
        std::wstring s;
        for (size_t i = 0, n = hasard(lg); i < n; ++i)
            s.push_back(alphabet[hasard(alphabet.size())]);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::wstring masque = chaine(16), texte = chaine(30);
        const int64_t n =
            static_cast<int64_t>(uint64_t{hasard(1u << 24)} << hasard(40)) * (hasard(2) ? 1 : -1);
        const std::wstring s = DureeVersTexte(n, masque);
        if (const auto r = TexteVersDuree(s, masque)) {
            EXPECT_EQ(DureeVersTexte(*r, masque), s) << masque;
        }
        if (const auto r = TexteVersDuree(texte, masque)) DureeVersTexte(*r, masque);
    }
}
