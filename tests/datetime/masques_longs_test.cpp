// Masks of one mebibyte: every kind of mask (date, time, duration, relative) is read in time
// proportional to its length.  A mask is text the calling program may take from its user, so a
// long one must not stall the call.  Each case is a shape that once made a parser rescan the
// rest of the mask from every position (runs of one letter, literals, escapes, tokens written
// side by side, replacements that change the length).  The ceiling is far above what a linear
// pass needs even under the sanitizers or the emulator, and far below what a quadratic one
// takes on such lengths (minutes).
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
constexpr auto kPlafond = std::chrono::seconds(30);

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

// Runs of a literal, of an escape, of one unit letter, units side by side, units between
// literals, names, counts and plural markers of relative patterns.
constexpr const wchar_t* kMotifs[] = {L"A",    L"\\x", L"H",  L"HM",    L"JJJJ",
                                      L"MMMM", L"CCL", L"H:", L"(s)RAA"};

}  // namespace

TEST(MasquesLongs, Duree) {
    for (const wchar_t* motif : kMotifs) {
        const std::wstring m = Repete(motif);
        EnTempsLineaire("DureeVersTexte", [&] { DureeVersTexte(93784056, m); });
        // Text that follows the mask as far as it goes: a run of digits as long as the mask.
        const std::wstring chiffres(kLongueur, L'0');
        EnTempsLineaire("TexteVersDuree (digits)", [&] { TexteVersDuree(chiffres, m); });
    }
    EnTempsLineaire("TexteVersDuree",
                    [&] { EXPECT_EQ(TexteVersDuree(L"20240315", Repete(L"A")), std::nullopt); });
    // A mask read back from its own display text still reads in linear time.
    const std::wstring m = Repete(L"HH:");
    const std::wstring texte = DureeVersTexte(3600000, m);
    EnTempsLineaire("aller-retour", [&] { EXPECT_EQ(TexteVersDuree(texte, m), 3600000); });
}

TEST(MasquesLongs, DateEtHeure) {
    const InfoLangue fr = test::Francais();
    for (const wchar_t* motif : kMotifs) {
        const std::wstring m = Repete(motif);
        EnTempsLineaire("DateVersChaine (date-heure)",
                        [&] { DateVersChaine(L"20240315130509", m, fr, {}); });
        EnTempsLineaire("HeureVersChaine", [&] { HeureVersChaine(L"13051000", m, fr); });
        EnTempsLineaire("ChaineVersHeure", [&] { ChaineVersHeure(L"13:05:10", m, fr); });
        const std::wstring texte(kLongueur, L'1');
        EnTempsLineaire("ChaineVersDate (long text)", [&] { ChaineVersDate(texte, m, fr); });
    }
}

TEST(MasquesLongs, Relatif) {
    test::HorlogeFixe horloge(1710507909);  // 2024-03-15 13:05:09 UTC
    const InfoLangue fr = test::Francais();
    for (const wchar_t* motif : kMotifs) {
        const std::wstring m = L"UseDateRelativeDurationMask" + Repete(motif);
        EnTempsLineaire("DateVersChaine (relative)", [&] {
            DateVersChaine(L"20240310", m, fr, PhrasesRelatives(LangueRelative::kFrancais));
        });
        // Patterns of a mebibyte, counts and plural markers replaced throughout.
        const std::wstring phrases = Repete(motif) + L"\n" + Repete(motif);
        EnTempsLineaire("CMasqueDateHeureRelatif", [&] {
            CMasqueDateHeureRelatif r(L"UseDateRelativeDurationMask_1sUpper", L"", phrases, fr);
            std::wstring out;
            r.Formate(L"20230310130509", out);
        });
    }
}
