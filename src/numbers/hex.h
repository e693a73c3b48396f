// Conversions between binary buffers, hexadecimal text and numbers, and readable sizes.
//
// BufferVersHexa writes a buffer as hexadecimal units of 1, 2 or 4 bytes ("%02X", "%04X",
// "%08X"), read little-endian (or big-endian on request), separated by spaces, with a line break
// (CR LF) after every `line` bytes (16 by default) and optionally, after each line, a dump of its
// bytes (0x20-0x7F as themselves, others as ".").  A last unit that the buffer cannot fill is
// written byte by byte.  Option bits: 0x100 in the unit asks for the dump, 0x200 in the line
// length for big-endian units.
//
// HexaVersBuffer reads that text back: pieces of up to 2 x unit characters, each ended by the
// end of the text, a space or a line break.  A piece must start with a hexadecimal digit and is
// read as strtoul reads base 16 (an optional "0x", then the digits up to the first character that
// is not one: "1G" is 1), appended little-endian as `unit` bytes (a shorter piece as the bytes
// its characters hold), so the little-endian text without dump reads back to the same bytes.
//
// BufferVersEntier and BufferVersReel read a little-endian unsigned integer of 1, 2, 4 or 8 bytes
// or an IEEE 754 single or double at an offset of a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/erreurs_nombres.h"

namespace yv::num {

inline constexpr int32_t HEXA_DUMP = 0x100;           // in the unit size
inline constexpr int32_t HEXA_GRAND_BOUTIEN = 0x200;  // in the line length

// Unit size not 1, 2 or 4 (after removing the option bit): TailleUniteInvalide.
ErreurNombre BufferVersHexa(std::span<const std::byte> data, int32_t nUnite, int32_t nLigne,
                            std::wstring& resultat);

// sMorceau receives the offending piece of text for HexaInvalide.
ErreurNombre HexaVersBuffer(std::wstring_view texte, int32_t nUnite,
                            std::vector<std::byte>& resultat, std::wstring& sMorceau);

// Offset negative: PositionNegative; size not allowed: TailleUniteInvalide; beyond the buffer:
// PositionHorsBuffer.  The result is 0 on failure.
ErreurNombre BufferVersEntier(std::span<const std::byte> data, int64_t nPosition, int32_t nTaille,
                              uint64_t& resultat);
ErreurNombre BufferVersReel(std::span<const std::byte> data, int64_t nPosition, int32_t nTaille,
                            double& resultat);

// Upper-case hexadecimal of the bit pattern, at least nChiffres digits (no leading zeros
// otherwise; "0" for zero).  A 32-bit integer is given as uint32_t so -1 is "FFFFFFFF".
std::wstring EntierVersHexa(uint64_t valeur, int nChiffres = 0);
// Trims spaces and tabs, accepts "0x"/"0X", then 1 to 16 significant hexadecimal digits; any
// other text fails with HexaInvalide.
ErreurNombre HexaVersEntier(std::wstring_view texte, uint64_t& resultat);

}  // namespace yv::num
