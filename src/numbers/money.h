// CMoney: the exact currency value of Korvane programs.
//
// A CMoney is a two's-complement signed integer of 80 bits that counts millionths (10^-6) of a
// unit: a fixed-point decimal number with six decimal places.  It is stored as five 16-bit words,
// least significant word first, so the ten bytes are the little-endian image of the integer and
// the sign is the top bit of the fifth word.  1 is 1000000 millionths (words 0x4240, 0x000F, 0,
// 0, 0); -1 is its two's complement.
//
// Range: the largest value is 2^79 - 1 millionths (bytes 0-8 all 0xFF, byte 9 0x7F), about
// 604462909807314587.353087; the smallest pattern is -2^79 (top word 0x8000, the others 0).
// Arithmetic never produces that smallest pattern: a result that would be it counts as an
// overflow, so every result can be negated (and the pattern is free to mark "no value").
//
// The functions follow one convention: the destination comes first and is changed in place; the
// function returns a pointer to it, or nullptr when the operation overflows or its input is
// invalid.  On failure the destination keeps its previous value.
//
// The sortable key form is ten bytes, most significant first, with the sign bit inverted: keys
// compared byte by byte as unsigned numbers order the values.
//
// Everything is exact integer arithmetic on 32-bit limbs with 64-bit intermediates, so results
// are the same on i386 and x86_64 and no real number is involved except in the explicit real
// conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace yv {

struct CMoney {
    uint16_t m_awMot[5];  // least significant word first
};
static_assert(sizeof(CMoney) == 10, "CMoney is ten bytes");

// Constants: one million millionths (1), minus one, and 65536.
inline constexpr CMoney gstMillion{{0x4240, 0x000F, 0, 0, 0}};
inline constexpr CMoney gstMoinsMillion{{0xBDC0, 0xFFF0, 0xFFFF, 0xFFFF, 0xFFFF}};
inline constexpr CMoney gstVersLong{{0, 1, 0, 0, 0}};

// Text.  Reading skips leading spaces, takes one sign ("+", "-", U+FF0B, U+FF0D), digits, and
// at most six decimals after a "."; the first other character ends the reading.  Empty text
// reads as 0.  Fails when the value does not fit.
CMoney* pstChaineVersMonetaire(CMoney& m, std::wstring_view text);
CMoney* pstChaineVersMonetaire(CMoney& m, std::string_view text);
// Shortest decimal text: 1.5, 2, -0.25 (trailing zero decimals and a lone "." removed).
std::string pszMonetaireVersChaineC(const CMoney& m);
std::wstring MonetaireVersChaineW(const CMoney& m);

// Raw 80-bit pattern as upper-case hexadecimal or octal digits without leading zeros ("0" for
// zero).  Reading hexadecimal accepts surrounding spaces and a "0x" prefix; fails on any other
// character or on more than 80 bits.
std::string pszMonetaireVersChaineHexa(const CMoney& m);
std::string pszMonetaireVersChaineOctale(const CMoney& m);
CMoney* pstChaineHexaVersMonetaire(CMoney& m, std::string_view text);

// Integers and reals.
CMoney* pstInt32VersMonetaire(CMoney& m, int32_t i);
CMoney* pstTresLongVersMonetaire(CMoney& m, int64_t i);
CMoney* pstTresLongSansSigneVersMonetaire(CMoney& m, uint64_t u);
CMoney* pstDoubleVersMonetaire(CMoney& m, double d);  // through the text "%.6f"

// Integer part truncated toward zero.  The b... forms return false when it does not fit the
// target type; the l... forms return its low bits (two's complement wrap).
bool bMonetaireVersInt32(const CMoney& m, int32_t& out);
int32_t lMonetaireVersInt32(const CMoney& m);
bool bMonetaireVersTresLong(const CMoney& m, int64_t& out);
int64_t lMonetaireVersTresLong(const CMoney& m);
bool bMonetaireVersTresLongSansSigne(const CMoney& m, uint64_t& out);
uint64_t lMonetaireVersTresLongSansSigne(const CMoney& m);
double dMonetaireVersDouble(const CMoney& m);  // through the decimal text

// Arithmetic; a := a op b.  Multiplication and division keep six decimals, truncated toward
// zero.  Division by zero fails.
CMoney* pstAddMonetaire(CMoney& a, const CMoney& b);
CMoney* pstSubMonetaire(CMoney& a, const CMoney& b);
CMoney* pstMulMonetaire(CMoney& a, const CMoney& b);
CMoney* pstDivMonetaire(CMoney& a, const CMoney& b);
bool bIncrementeMonetaire(CMoney& m);  // + 1 unit
bool bDecrementeMonetaire(CMoney& m);  // - 1 unit
void NegMonetaire(CMoney& m);          // the smallest pattern stays itself
CMoney* pstAbsMonetaire(CMoney& m);    // fails on the smallest pattern

// Comparison: -1, 0 or 1.
int nCmpMonetaire(const CMoney& a, const CMoney& b);
int nCmpMonetaireEtInt32(const CMoney& a, int32_t i);
bool bMonetaireZero(const CMoney& m);
bool bMonetaireNegatif(const CMoney& m);

// Parts and rounding.  n is the number of decimals kept (0 to 5; 6 or more leaves the value
// unchanged, a negative n counts as 0).
CMoney* pstEntMonetaire(CMoney& m);            // integer part rounded toward minus infinity
CMoney* pstDecMonetaire(CMoney& m);            // decimal part of the absolute value
CMoney* pstArrMonetaire(CMoney& m, int n);     // half away from zero
CMoney* pstArrMonetaireInf(CMoney& m, int n);  // toward minus infinity
CMoney* pstArrMonetaireSup(CMoney& m, int n);  // toward plus infinity

void SetMonetaireToMin(CMoney& m);
void SetMonetaireToMax(CMoney& m);

// Sortable key form and back.
std::array<uint8_t, 10> MonetaireVersCle(const CMoney& m);
CMoney CleVersMonetaire(const std::array<uint8_t, 10>& key);

// Convenience for callers that build values from text or integers in one expression.
CMoney MonetaireDepuisMillioniemes(int64_t millionths);

}  // namespace yv
