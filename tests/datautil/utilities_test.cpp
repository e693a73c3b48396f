// Small generators: random numbers, identifiers, passwords, the French phonetic key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <regex>
#include <set>
#include <string>

#include "datautil/guid_core.h"
#include "datautil/hasard_core.h"
#include "datautil/password_core.h"
#include "datautil/phonetique_core.h"

namespace {

// Seeds with 1234, runs 200 rounds that mix every generator call, then reseeds and replays the
// same calls in the same order. The replay matches only if each call takes the same draws both
// times. That is why the second loop repeats every call, even where its result is thrown away.
TEST(Hasard, RangesAndReproducibleSequence) {
    using namespace yv::hasard;
    yv::hasard::Initialise(1234);
    std::vector<int32_t> premiere;
    for (int i = 0; i < 200; ++i) {
        int32_t n = nEntre(-3, 4);
        EXPECT_GE(n, -3);
        EXPECT_LE(n, 4);
        premiere.push_back(n);
        // A range of one value and a draw bound of 1 each have a single possible result, so they
        // are checked every round. They stay in the replay so that any draws they take keep the
        // two loops in step.
        EXPECT_EQ(nEntre(5, 5), 5);
        EXPECT_EQ(nTirage(1), 0);
        double d = dReel();
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 1.0);
        // The result is discarded: the call only has to return, and it stays in the replay so the
        // sequence stays aligned.
        int32_t large = nEntre(INT32_MIN, INT32_MAX);  // the span does not fit 32 bits
        (void)large;
        EXPECT_LT(nTirage(100000), 100000);
    }
    yv::hasard::Initialise(1234);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(nEntre(-3, 4), premiere[static_cast<size_t>(i)]);
        dReel();
        nEntre(5, 5);
        nTirage(1);
        nEntre(INT32_MIN, INT32_MAX);
        nTirage(100000);
    }
    // draw(n) from rand() & 0x7FFF: the formula, both widths
    srand(77);
    int r = rand() & 0x7FFF;
    srand(77);
    EXPECT_EQ(nTirage(1000), r * 1000 / 32768);
    srand(77);
    // Reseeding with 77 before each call makes nTirage see the same first rand() value r as the
    // reference. The wide bound needs 64-bit arithmetic, because r can be as large as 32767 and
    // 32767 * 1000000 exceeds the int32 range; shifting right by 15 is dividing by 32768. For
    // example, r = 16384 expects 500 and 500000.
    EXPECT_EQ(nTirage(1000000), (int64_t{r} * 1000000) >> 15);
    // The object starts with a count of 1: AddRef gives 2, and two Releases bring it to 0. The
    // pointer is not touched after the last Release.
    CHasard* h = pCreeHasard();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->AddRef(), 2);
    EXPECT_EQ(h->nHasard(9, 9), 9);
    EXPECT_EQ(h->Release(), 1);
    EXPECT_EQ(h->Release(), 0);
}

TEST(Guid, FormsAndUniqueness) {
    // The expected strings show the byte order Formate uses. The first four bytes come out
    // reversed and the next two pairs are each swapped. The last eight stay in array order, each
    // byte as two lowercase hex digits. The braced form adds dashes after 8, 4, 4 and 4 digits.
    const uint8_t o[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                           0x89, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0xf0};
    EXPECT_EQ(yv::guid::Formate(o, false),
              L"04030201060508078"
              "90a0b0c0d0e0ff0");
    EXPECT_EQ(yv::guid::Formate(o, true), L"{04030201-0605-0807-890a-0b0c0d0e0ff0}");
    std::set<std::wstring> vus;
    const std::wregex court(L"[0-9a-f]{32}");
    const std::wregex long_(L"\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}");
    for (int i = 0; i < 1000; ++i) {  // many in the same microsecond: all different
        // i & 1 alternates the two forms: each result must match its pattern, and a failed set
        // insert flags a repeat.
        std::wstring g = yv::guid::Nouveau(i & 1);
        EXPECT_TRUE(std::regex_match(g, i & 1 ? long_ : court)) << i;
        EXPECT_TRUE(vus.insert(g).second) << "duplicate " << i;
    }
}

TEST(MotDePasse, AlphabetsPatternsAndSets) {
    using namespace yv::motdepasse;
    // Every generated character must come from this union, so a 0 or 1 digit, or any letter
    // outside the tables, fails the check.
    const std::wstring permis =
        std::wstring(kConsonnes) + std::wstring(kVoyelles) + L"23456789" + L"lqurhtn";
    for (int32_t n : {1, 2, 3, 4, 5, 8, 13, 40}) {
        for (int k = 0; k < 200; ++k) {
            std::wstring p = Genere(n, L"", nSysteme);
            ASSERT_EQ(p.size(), static_cast<size_t>(n));
            EXPECT_EQ(p.find_first_not_of(permis), std::wstring::npos)
                << std::string(p.begin(), p.end());
            // A one-character password must be a single consonant or vowel, never a digit.
            if (n == 1) {
                EXPECT_NE((std::wstring(kConsonnes) + std::wstring(kVoyelles)).find(p[0]),
                          std::wstring::npos);
            }
        }
    }
    // a scripted source walks the syllable rules: p = 1, q = 1 + 2 gives one digit at 2
    std::deque<uint32_t> script = {1,
                                   2,
                                   /*syllable at 0: cons+vowel*/ 1,
                                   0,
                                   0,
                                   /*digit*/ 7,
                                   /*3 left: pattern "qu%c"*/ 0,
                                   3,
                                   4};
    // Each call returns the next scripted value reduced modulo the bound Genere asks for, or 0
    // once the script runs out. The bounds requested by Genere therefore decide how each scripted
    // value is read.
    Source scripte = [&](uint32_t n) {
        uint32_t v = script.empty() ? 0 : script.front();
        if (!script.empty()) script.pop_front();
        return v % n;
    };
    EXPECT_EQ(Genere(6, L"", scripte), L"ba9quu");
    // sets of characters
    EXPECT_EQ(Genere(4, L"x", nSysteme), L"");
    // The length is counted in wide characters, so the non-ASCII member counts as one.
    std::wstring p = Genere(64, L"ab€", nSysteme);
    EXPECT_EQ(p.size(), 64u);
    EXPECT_EQ(p.find_first_not_of(L"ab€"), std::wstring::npos);
    // Two system-source draws of 32 characters are expected to differ.
    EXPECT_NE(Genere(32, L"", nSysteme), Genere(32, L"", nSysteme));
}

TEST(Phonetique, RulesTable) {
    struct Cas {
        const wchar_t* texte;
        const wchar_t* cle;
        const char* regle;
    };
    // Each row is checked on its own, and the rule text is printed on failure. The rows "rose" and
    // "rosier" pin the rule order: the final E goes first. After that, "rose" has no vowel after
    // its S and keeps it, while "rosier" turns it into Z. The last row shows that characters no
    // rule covers pass through unchanged.
    const Cas cas[] = {
        {L"pharmacie", L"FARMASI", "PH, C before I, final E"},
        {L"farmassi", L"FARMASI", "doubled letters"},
        {L"parlent", L"PARLA", "final T after N, then EN at the end"},
        {L"", L"", "empty"},
        {L"   ", L"", "only spaces"},
        {L"  chats  ", L"KA", "spaces, final S, final T, CH"},
        {L"choux", L"KOU", "X of UX, CH"},
        {L"nez", L"N", "Z of EZ, then final E"},
        {L"grand", L"GRA", "D after N, AN"},
        {L"pied", L"PI", "D after E, then final E"},
        {L"nid", L"NI", "D after I"},
        {L"nord", L"NOR", "D after R"},
        {L"boulanger", L"BOULAG", "R of ER, final E, AN"},
        {L"quatre", L"KATR", "QU, final E"},
        {L"lampe", L"LAP", "final E, M before P, AN"},
        {L"ombre", L"OBR", "M before B, then ON"},
        {L"Yves-André", L"IVES ADR", "Y, dash, accents, AN"},
        {L"roi", L"ROA", "I after O"},
        {L"peur", L"PER", "EU"},
        {L"bateau", L"BATO", "EAU"},
        {L"haute", L"OT", "AU, H"},
        {L"rose", L"ROS", "final E first: the S is no longer between vowels"},
        {L"rosier", L"ROZI", "S between vowels, ER"},
        {L"maison", L"MEZO", "AI, S between vowels, ON"},
        {L"ÇÀÉÏÔÙÝ", L"KAEIOUI", "accents of the upper half"},
        {L"x×÷ß", L"X×÷ß", "signs and sharp s unchanged"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(yv::phonetique::Cle(c.texte), c.cle) << c.regle;
    }
}

}  // namespace
