// Failure codes of the number and money cores.
//
// The bindings raise the message of numbers/errors.h that goes with each value (the code is
// given beside it, with the message's parameters).
#pragma once

#include <cstdint>

namespace yv::num {

enum class ErreurNombre : int32_t {
    Aucune = 0,
    FormatInvalide = 80270,       // [format]: numeric format outside the grammar or its limits
    TeinteInvalide = 80202,       // [hue]: hue above 360
    LuminositeInvalide = 80203,   // [lightness]: lightness above 100
    SaturationInvalide = 80204,   // [saturation]: saturation above 100
    TableDevisesAbsente = 80190,  // the currency-rate table cannot be obtained
    DeviseInvalide = 80191,       // [index]: currency index outside the table, or euro rate != 1
    TauxTropGrand = 80192,        // [2147]: rate whose integer part exceeds 2147
    TailleUniteInvalide = 80700,  // [size]: unit size not allowed
    UniteTailleInvalide = 81507,  // [unit]: disk-size unit outside 0-5
    CouleurHTMLInvalide = 81815,  // [text]: text that is not a colour
    HexaInvalide = 81833,         // [piece]: text that is not hexadecimal
    PositionNegative = 81837,     // [offset]: negative offset in a buffer
    PositionHorsBuffer = 81838,   // [offset, size]: offset plus size beyond the buffer
};

}  // namespace yv::num
