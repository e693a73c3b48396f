// Masks of one mebibyte: every kind of mask (date, time, duration, relative) is read in time
// proportional to its length.  A mask is text the calling program may take from its user, so a
// long one must not stall the call.  Each case is a shape that once made a parser rescan the
// rest of the mask from every position (runs of one letter, literals, escapes, tokens written
// side by side, replacements that change the length).  The ceiling is far above what a linear
// pass needs even under the sanitizers or the emulator, and far below what a quadratic one
// takes on such lengths (many minutes).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "datetime/masque.h"
#include "datetime/masque_duree.h"
#include "datetime/masque_relatif.h"
#include "datetime/operations.h"
#include "outils_test.h"

using namespace yv::dt;

namespace {

constexpr size_t kLongueur = 1 << 20;
constexpr auto kPlafond = std::chrono::seconds(60);

// `motif` repeated up to kLongueur characters (the last copy may be cut).
std::wstring Repete(std::wstring_view motif) {
    std::wstring s;
    s.reserve(kLongueur);
    while (s.size() < kLongueur) s.append(motif.substr(0, kLongueur - s.size()));
    return s;
}

template <typename F>
void EnTempsLineaire(const char* quoi, F&& f) {
    const auto debut = std::chrono::steady_clock::now();
    f();
    const auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_LT(duree, kPlafond) << quoi;
}

}  // namespace

// One case per shape that once made a parser rescan the rest of the mask or of the text from
// each position; each is one call on a mebibyte.
TEST(MasquesLongs, Duree) {
    const std::wstring chiffres(kLongueur, L'0');
    EnTempsLineaire("literals",
                    [] { EXPECT_EQ(DureeVersTexte(1000, Repete(L"9")), Repete(L"9")); });
    EnTempsLineaire("unit letters", [] { TexteVersDuree(L"20240315", Repete(L"A")); });
    EnTempsLineaire("units side by side", [&] { TexteVersDuree(chiffres, Repete(L"HM")); });
    EnTempsLineaire("days and escapes", [&] { TexteVersDuree(chiffres, Repete(L"J\\x")); });
    const std::wstring m = Repete(L"HH:");
    const std::wstring texte = DureeVersTexte(3600000, m);
    EnTempsLineaire("read back", [&] { EXPECT_EQ(TexteVersDuree(texte, m), 3600000); });
}

TEST(MasquesLongs, DateEtHeure) {
    const InfoLangue fr = test::Francais();
    EnTempsLineaire("date tokens and names", [&] {
        DateVersChaine(L"20240315130509", Repete(L"JJJJ Mmmm AAAA HH:mm AP"), fr, {});
    });
    EnTempsLineaire("literals", [&] { DateVersChaine(L"20240315", Repete(L"x"), fr, {}); });
    EnTempsLineaire("reading", [&] {
        ChaineVersDate(std::wstring(kLongueur, L'1'), Repete(L"JJ/MM/AAAA "), fr);
    });
    EnTempsLineaire("replacements", [&] { HeureVersChaine(L"13051000", Repete(L"H:"), fr); });
    EnTempsLineaire("time reading", [&] { ChaineVersHeure(L"13:05:10", Repete(L"HM"), fr); });
}

TEST(MasquesLongs, Relatif) {
    test::HorlogeFixe horloge(1710507909);  // 2024-03-15 13:05:09 UTC
    const InfoLangue fr = test::Francais();
    EnTempsLineaire("keyword", [&] {
        DateVersChaine(L"20240310", L"UseDateRelativeDurationMask" + Repete(L"A"), fr,
                       PhrasesRelatives(LangueRelative::kFrancais));
    });
    // Patterns of a mebibyte: counts and plural markers replaced throughout.
    EnTempsLineaire("patterns", [&] {
        const std::wstring phrases = Repete(L"(s)RAA") + L"\n" + Repete(L"(s)RAA");
        CMasqueDateHeureRelatif r(L"UseDateRelativeDurationMask_1sUpper", L"", phrases, fr);
        std::wstring out;
        r.Formate(L"20230310130509", out);
    });
}
