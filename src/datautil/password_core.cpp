// Pronounceable passwords (see password_core.h).
#include "datautil/password_core.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace yv::motdepasse {

namespace {
// Each pattern has exactly one "%c", which becomes a vowel, giving three letters.
constexpr const wchar_t* kModeles[12] = {L"sl%c", L"cl%c", L"fl%c", L"qu%c", L"f%cr", L"m%ct",
                                         L"ph%c", L"w%cn", L"d%cv", L"sp%c", L"st%c", L"dr%c"};
}

uint32_t nSysteme(uint32_t n) {
    if (n <= 1) return 0;
    // Rejection keeps every value equally likely.
    const uint32_t limite = UINT32_MAX - UINT32_MAX % n;
    for (;;) {
        uint32_t r = 0;
        // Deliberate behaviour: passwords-system-random (docs/deliberate-behaviour.md)
        ssize_t lu = getrandom(&r, sizeof r, 0);
        // A short read or a failed read is retried.
        if (lu != static_cast<ssize_t>(sizeof r)) {
            if (lu < 0 && errno == EINTR) continue;
            continue;
        }
        if (r < limite) return r % n;
    }
}

std::wstring Genere(int32_t nLongueur, std::wstring_view jeu, const Source& hasard) {
    std::wstring r;
    if (nLongueur <= 0) return r;
    const size_t n = static_cast<size_t>(nLongueur);
    if (!jeu.empty()) {
        // A set of exactly one character gives an empty password.
        if (jeu.size() == 1) return r;
        for (size_t i = 0; i < n; ++i) r += jeu[hasard(static_cast<uint32_t>(jeu.size()))];
        return r;
    }
    auto voyelle = [&] { return kVoyelles[hasard(static_cast<uint32_t>(kVoyelles.size()))]; };
    auto consonne = [&] { return kConsonnes[hasard(static_cast<uint32_t>(kConsonnes.size()))]; };
    if (n == 1) {
        r += hasard(2) ? voyelle() : consonne();
        return r;
    }
    // Digits fill the positions strictly between p and q. The offset is below min(n/2, 5), so
    // there are at most 3 digits. For example, n = 10, p = 3, offset 4 gives q = 7 and digits at
    // positions 4 to 6.
    const size_t p = hasard(static_cast<uint32_t>(n));
    const size_t q = p + hasard(static_cast<uint32_t>(std::min<size_t>(n / 2, 5)));
    size_t i = 0;
    while (i < n) {
        if (p < i && i < q) {
            r += static_cast<wchar_t>(L'2' + hasard(8));
            ++i;
            continue;
        }
        size_t reste = n - i;
        std::wstring syllabe;
        // The three-letter pattern is used only when more than 4 characters remain or exactly 3
        // remain.
        if ((reste > 4 || reste == 3) && hasard(2) == 0) {
            const wchar_t* modele = kModeles[hasard(12)];
            for (const wchar_t* c = modele; *c; ++c) {
                if (c[0] == L'%' && c[1] == L'c') {
                    syllabe += voyelle();
                    ++c;
                } else {
                    syllabe += *c;
                }
            }
        } else {
            syllabe += consonne();
            syllabe += voyelle();
        }
        r += syllabe;
        i += syllabe.size();
    }
    // The last syllable can overshoot the length, for example two letters when one remains, so the
    // result is cut to n.
    r.resize(n);
    return r;
}

}  // namespace yv::motdepasse
