// Parity and the numeric test of a variant's value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yv::num {

bool EstPair(int32_t n);
bool EstImpair(int32_t n);

// Numeric variants: types 2-15.  Text types (16-23, 81, 110, 134) are numeric when their text
// starts with a decimal number (optional spaces and sign, digits with an optional fraction and
// exponent); pTexte is their text, nullptr when they have none.
bool EstNumerique(uint16_t nType, const std::wstring* pTexte);
bool TexteEstNumerique(std::wstring_view texte);

}  // namespace yv::num
