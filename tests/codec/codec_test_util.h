// Helpers shared by the codec tests: byte literals and generated inputs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/octets.h"

namespace yv::codec::test {

inline Octets Hex(std::string_view h) {
    Octets o;
    int n = -1;
    for (char c : h) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (n < 0) {
            n = v;
        } else {
            o.push_back(std::byte(n * 16 + v));
            n = -1;
        }
    }
    return o;
}

inline Octets Texte(std::string_view s) {
    return Octets(reinterpret_cast<const std::byte*>(s.data()),
                  reinterpret_cast<const std::byte*>(s.data()) + s.size());
}

inline std::string Chaine(const Octets& o) {
    return std::string(reinterpret_cast<const char*>(o.data()), o.size());
}

// Generated inputs of several shapes: random bytes, small alphabets, long runs, text-like data.
inline Octets Genere(int forme, size_t n, uint32_t graine) {
    std::mt19937 rng(graine);
    Octets o(n);
    switch (forme) {
        case 0:  // random bytes: fills the dictionaries, forces resets
            for (auto& b : o) b = std::byte(rng());
            break;
        case 1:  // 4-symbol alphabet: long matches
            for (auto& b : o) b = std::byte("ACGT"[rng() % 4]);
            break;
        case 2:  // one byte repeated: the longest strings
            for (auto& b : o) b = std::byte{'z'};
            break;
        case 3: {  // words with punctuation, accents and a few control bytes
            static const char* mots[] = {"le ",    "Chat ",    "dort, ",     "sur ",
                                         "la ",    "TABLE. ",  "\xE9t\xE9 ", "#42 ",
                                         "{x|y} ", "\x01\x02", "\r\n",       "prix: 12,50 \x80 "};
            size_t i = 0;
            while (i < n) {
                const char* m = mots[rng() % 12];
                for (; *m && i < n; ++m) o[i++] = std::byte(*m);
            }
            break;
        }
        default:  // mostly zeros with random spikes
            for (auto& b : o) b = std::byte(rng() % 16 == 0 ? rng() : 0);
            break;
    }
    return o;
}

}  // namespace yv::codec::test
