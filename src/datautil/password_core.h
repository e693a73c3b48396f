// Pronounceable passwords.
//
// Alphabets: 39 consonants (no lower-case l), 10 vowels (no upper-case I or O), digits 2 to 9.
// Syllables: a consonant and a vowel, or one of twelve three-letter patterns around a vowel.
// A run of digits is put at a random place.  With a set of characters, every position takes a
// character of the set instead.
//
// Random choices come from a source given by the caller; the library uses the system's
// cryptographic source (getrandom), never a seeded sequence: passwords must not repeat from one
// process to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace yv::motdepasse {

inline constexpr std::wstring_view kConsonnes = L"bBcCdDfFgGhHjJkKLmMnNpPqQrRsStTvVwWxXzZ";
inline constexpr std::wstring_view kVoyelles = L"aeiouyAEUY";

// A source of random numbers: answers a number from 0 to n - 1 (n > 0).
using Source = std::function<uint32_t(uint32_t n)>;

// The system's cryptographic source.
uint32_t nSysteme(uint32_t n);

// nLongueur > 0.  A set of exactly one character gives an empty password.
std::wstring Genere(int32_t nLongueur, std::wstring_view jeu, const Source& hasard);

}  // namespace yv::motdepasse
