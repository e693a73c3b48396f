// Duration masks: patterns such as "HH:MM:SS" or "J \j HH\h" that say how a duration is shown,
// and how shown text is read back.
//
// Tokens, read left to right (longest first):
//   J...J, D...D (also j, d)  days, written with at least as many digits as letters
//   HH, H (also hh, h)        hours, 2 digits / no leading zero
//   MM, M (also mm, m)        minutes, 2 digits / no leading zero
//   SS, S (also ss, s)        seconds, 2 digits / no leading zero
//   CCC, LLL (also ccc, lll)  milliseconds, 3 digits
//   CC (also cc)              hundredths of a second, 2 digits
//   \x                        the character x itself; any other character is itself
// A mask holding none of these is shown as its literal text.
//
// Units split the duration from the largest present to the smallest: the largest unit of the
// mask takes everything above it too (26 hours with "HH:MM:SS" is 26:00:00, with "J HH" it is
// 1 02), each smaller unit takes what remains below the next larger unit present, and what
// remains below the smallest unit is dropped (no rounding). A field's digit count is its
// minimum width; the largest unit may need more. Units written side by side, with no literal
// between them, share one run of digits: there each unit below the largest is written with the
// digits of its greatest value (minutes after hours 2, minutes after days 4: "JM" of 1 day
// 5 minutes is 10005), so that the run reads back. A negative duration is written with "-" in
// front of the whole text (unless every field shown is zero).
//
// Reading takes an optional sign ("+", "-", or their full-width forms) after leading spaces,
// then follows the mask: literals must be in the text as written; a unit reads the digits at
// that point (in a run of units side by side, a unit below the largest reads its fixed width
// and the largest unit the rest); nothing but spaces may follow. The value of a unit other
// than the largest must stay below one of the next larger unit present (minutes below 60 when
// hours are shown, ...); a unit shown twice must read the same value twice and counts once.
// Any other text is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yv::dt {

// Duration in milliseconds -> display text.
std::wstring DureeVersTexte(int64_t nMillisecondes, std::wstring_view masque);
// Display text -> duration in milliseconds; nullopt when the text does not fit the mask or the
// value does not fit in 64 bits.
std::optional<int64_t> TexteVersDuree(std::wstring_view texte, std::wstring_view masque);

}  // namespace yv::dt
