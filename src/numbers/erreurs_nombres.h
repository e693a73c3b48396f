// Status of the number and money cores.
//
// A plain status: the cores know neither error codes nor message numbers.  The bindings raise
// the user error that goes with each failure through the one table of numbers/errors.h.
#pragma once

#include <cstdint>

namespace yv::num {

enum class ErreurNombre : uint8_t {
    Aucune = 0,
    FormatInvalide,       // numeric format outside the grammar or its limits
    TeinteInvalide,       // hue above 360
    LuminositeInvalide,   // lightness above 100
    SaturationInvalide,   // saturation above 100
    TableDevisesAbsente,  // the currency-rate table cannot be obtained
    DeviseInvalide,       // currency index outside the table, or euro rate != 1
    TauxTropGrand,        // rate whose integer part exceeds 2147
    TailleUniteInvalide,  // unit size not allowed
    UniteTailleInvalide,  // disk-size unit outside 0-5
    CouleurHTMLInvalide,  // text that is not a colour
    HexaInvalide,         // text that is not hexadecimal
    PositionNegative,     // negative offset in a buffer
    PositionHorsBuffer,   // offset plus size beyond the buffer
};

}  // namespace yv::num
