// Duration masks (see masque_duree.h).
#include "datetime/masque_duree.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace yv::dt {

namespace {

enum Unite : int { kJours, kHeures, kMinutes, kSecondes, kCentiemes, kMillis, kNbUnites };
constexpr int kLitteral = -1;

// Milliseconds in one of each unit.
constexpr std::array<uint64_t, kNbUnites> kTaille = {86400000, 3600000, 60000, 1000, 10, 1};

struct JetonDuree {
    int nUnite;    // Unite, or kLitteral
    wchar_t c;     // the character of a literal
    int nLargeur;  // minimum number of digits of a unit
};

// Length of the run of m[i] starting at i, counted up to nMax: a token never needs to know
// more, and counting further would rescan a long run from each of its positions.
size_t LongueurSuite(std::wstring_view m, size_t i, size_t nMax) {
    size_t n = 1;
    while (n < nMax && i + n < m.size() && m[i + n] == m[i]) ++n;
    return n;
}

// Days take the whole run of their letter; every other token looks at most 3 letters ahead.
std::vector<JetonDuree> Decoupe(std::wstring_view m) {
    std::vector<JetonDuree> jetons;
    size_t i = 0;
    while (i < m.size()) {
        const wchar_t c = m[i];
        const bool bJours = c == L'J' || c == L'j' || c == L'D' || c == L'd';
        const size_t nSuite = LongueurSuite(m, i, bJours ? m.size() : 3);
        auto unite = [&](int u, size_t nLettres, int nLargeur) {
            jetons.push_back({u, c, nLargeur});
            i += nLettres;
        };
        switch (c) {
            case L'\\':
                jetons.push_back({kLitteral, i + 1 < m.size() ? m[i + 1] : c, 0});
                i += i + 1 < m.size() ? 2 : 1;
                break;
            case L'J':
            case L'j':
            case L'D':
            case L'd':
                unite(kJours, nSuite, static_cast<int>(std::min<size_t>(nSuite, 19)));
                break;
            case L'H':
            case L'h':
                unite(kHeures, std::min<size_t>(nSuite, 2), nSuite >= 2 ? 2 : 1);
                break;
            case L'M':
            case L'm':
                unite(kMinutes, std::min<size_t>(nSuite, 2), nSuite >= 2 ? 2 : 1);
                break;
            case L'S':
            case L's':
                unite(kSecondes, std::min<size_t>(nSuite, 2), nSuite >= 2 ? 2 : 1);
                break;
            case L'C':
            case L'c':
                if (nSuite >= 3)
                    unite(kMillis, 3, 3);
                else if (nSuite == 2)
                    unite(kCentiemes, 2, 2);
                else
                    jetons.push_back({kLitteral, c, 0}), ++i;
                break;
            case L'L':
            case L'l':
                if (nSuite >= 3)
                    unite(kMillis, 3, 3);
                else
                    jetons.push_back({kLitteral, c, 0}), ++i;
                break;
            default:
                jetons.push_back({kLitteral, c, 0});
                ++i;
        }
    }
    return jetons;
}

std::array<bool, kNbUnites> UnitesPresentes(const std::vector<JetonDuree>& jetons) {
    std::array<bool, kNbUnites> p{};
    for (const auto& j : jetons)
        if (j.nUnite != kLitteral) p[j.nUnite] = true;
    return p;
}

// How many of the unit below `u` make one of the next larger unit present (0: none larger).
uint64_t Limite(const std::array<bool, kNbUnites>& presentes, int u) {
    for (int v = u - 1; v >= 0; --v)
        if (presentes[v]) return kTaille[v] / kTaille[u];
    return 0;
}

// Units written side by side (no literal between them) share one run of digits. Each unit of
// such a run that has an upper bound is written with the digits of its largest value (minutes
// after hours always 2, seconds after days 5) and read with exactly that many; the largest
// unit of the mask takes the rest of the run.
bool bDansSuite(const std::vector<JetonDuree>& jetons, size_t i) {
    return (i > 0 && jetons[i - 1].nUnite != kLitteral) ||
           (i + 1 < jetons.size() && jetons[i + 1].nUnite != kLitteral);
}

void ElargitSuites(std::vector<JetonDuree>& jetons, const std::array<bool, kNbUnites>& presentes) {
    for (size_t i = 0; i < jetons.size(); ++i) {
        JetonDuree& j = jetons[i];
        if (j.nUnite == kLitteral || !bDansSuite(jetons, i)) continue;
        const uint64_t nLimite = Limite(presentes, j.nUnite);
        if (nLimite == 0) continue;
        const int nChiffres = static_cast<int>(std::to_string(nLimite - 1).size());
        if (j.nLargeur < nChiffres) j.nLargeur = nChiffres;
    }
}

bool bEspace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == 0x3000;
}
bool bChiffre(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

}  // namespace

std::wstring DureeVersTexte(int64_t nMillisecondes, std::wstring_view masque) {
    auto jetons = Decoupe(masque);
    const auto presentes = UnitesPresentes(jetons);
    ElargitSuites(jetons, presentes);
    const bool bNegatif = nMillisecondes < 0;
    // Magnitude without overflow for the most negative value.
    uint64_t nReste = bNegatif ? 0 - static_cast<uint64_t>(nMillisecondes)
                               : static_cast<uint64_t>(nMillisecondes);
    std::array<uint64_t, kNbUnites> valeurs{};
    bool bNonNul = false;
    for (int u = 0; u < kNbUnites; ++u) {
        if (!presentes[u]) continue;
        valeurs[u] = nReste / kTaille[u];
        nReste %= kTaille[u];
        bNonNul = bNonNul || valeurs[u] != 0;
    }
    std::wstring out;
    if (bNegatif && bNonNul) out.push_back(L'-');
    for (const auto& j : jetons) {
        if (j.nUnite == kLitteral) {
            out.push_back(j.c);
            continue;
        }
        const std::wstring s = std::to_wstring(valeurs[j.nUnite]);
        if (s.size() < static_cast<size_t>(j.nLargeur)) out.append(j.nLargeur - s.size(), L'0');
        out += s;
    }
    return out;
}

std::optional<int64_t> TexteVersDuree(std::wstring_view texte, std::wstring_view masque) {
    auto jetons = Decoupe(masque);
    const auto presentes = UnitesPresentes(jetons);
    ElargitSuites(jetons, presentes);
    size_t p = 0;
    while (p < texte.size() && bEspace(texte[p])) ++p;
    bool bNegatif = false;
    if (p < texte.size()) {
        const wchar_t s = texte[p];
        if (s == L'-' || s == 0xFF0D || s == L'+' || s == 0xFF0B) {
            bNegatif = s == L'-' || s == 0xFF0D;
            ++p;
        }
    }
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    const uint64_t nPlafond = bNegatif ? kMax + 1 : kMax;
    // Digits kept by the units written after each one in the same run, summed from the end
    // once (summing them at each unit would rescan a long run from each of its units).
    std::vector<size_t> reserves(jetons.size() + 1, 0);
    for (size_t k = jetons.size(); k-- > 0;) {
        if (k + 1 < jetons.size() && jetons[k + 1].nUnite != kLitteral)
            reserves[k] = reserves[k + 1] + static_cast<size_t>(jetons[k + 1].nLargeur);
    }
    // End of the run of digits the text holds from p on; p only moves forward, so each run is
    // measured once.
    size_t nFinChiffres = 0;
    uint64_t nTotal = 0;
    std::array<std::optional<uint64_t>, kNbUnites> lus;
    for (size_t i = 0; i < jetons.size(); ++i) {
        const JetonDuree& j = jetons[i];
        if (j.nUnite == kLitteral) {
            if (p >= texte.size() || texte[p] != j.c) return std::nullopt;
            ++p;
            continue;
        }
        if (nFinChiffres < p) nFinChiffres = p;
        if (nFinChiffres == p)
            while (nFinChiffres < texte.size() && bChiffre(texte[nFinChiffres])) ++nFinChiffres;
        const size_t nSuite = nFinChiffres - p;
        const uint64_t nLimite = Limite(presentes, j.nUnite);
        size_t nLire;
        if (nLimite != 0 && bDansSuite(jetons, i)) {
            nLire = static_cast<size_t>(j.nLargeur);
            if (nSuite < nLire) return std::nullopt;
        } else {
            // The units written after this one in the same run keep their digits.
            const size_t nReserve = reserves[i];
            if (nSuite <= nReserve) return std::nullopt;
            nLire = nSuite - nReserve;
        }
        uint64_t v = 0;
        for (size_t k = 0; k < nLire; ++k) {
            const uint64_t d = static_cast<uint64_t>(texte[p + k] - L'0');
            if (v > (nPlafond - d) / 10) return std::nullopt;
            v = v * 10 + d;
        }
        p += nLire;
        if (nLimite != 0 && v >= nLimite) return std::nullopt;
        // A unit shown twice counts once; its two readings must agree.
        if (lus[j.nUnite]) {
            if (*lus[j.nUnite] != v) return std::nullopt;
            continue;
        }
        lus[j.nUnite] = v;
        if (v > (nPlafond - nTotal) / kTaille[j.nUnite]) return std::nullopt;
        nTotal += v * kTaille[j.nUnite];
    }
    while (p < texte.size() && bEspace(texte[p])) ++p;
    if (p != texte.size()) return std::nullopt;
    if (!bNegatif) return static_cast<int64_t>(nTotal);
    return nTotal == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(nTotal);
}

}  // namespace yv::dt
