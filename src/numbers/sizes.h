// Readable disk sizes (TailleVersChaine): a byte count in the unit that suits it or a forced
// one, written with the numeric mask "DiskSize" and the language's unit names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/erreurs_nombres.h"
#include "numbers/numeric_format.h"

namespace yv::num {

// The library's unit names (message 25202), French and English.
inline constexpr std::wstring_view kUnitesTailleFR = L"octet(s);Ko;Mo;Go;To;Po";
inline constexpr std::wstring_view kUnitesTailleEN = L"byte(s);KB;MB;GB;TB;PB";

// nUnite 0 chooses the unit, 1-5 force KB..PB; other values: UniteTailleInvalide.
ErreurNombre TailleVersChaine(int64_t nTaille, int32_t nUnite, const ReglagesNumeriques& reglages,
                              std::wstring_view sUnites, std::wstring& resultat);

}  // namespace yv::num
