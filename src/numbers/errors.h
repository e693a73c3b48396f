// The errors of the number, money and colour functions, with the types of their messages'
// parameters (texts in messages.txt, message = code - 50000).  The cores return ErreurNombre
// (erreurs_nombres.h); the bindings raise the message that goes with it.
#pragma once

#include "frame/kit.h"

namespace yv::num::erreurs {

using kit::Message;

inline constexpr Message<> kTableDevisesAbsente{80190};
inline constexpr Message<int32_t> kDeviseInvalide{80191};      // currency index
inline constexpr Message<int32_t> kTauxTropGrand{80192};       // the greatest integer part
inline constexpr Message<uint32_t> kTeinteInvalide{80202};     // hue
inline constexpr Message<uint32_t> kLuminositeInvalide{80203};  // lightness
inline constexpr Message<uint32_t> kSaturationInvalide{80204};  // saturation
inline constexpr Message<const wchar_t*> kFormatInvalide{80270};
inline constexpr Message<int32_t> kTailleInvalide{80700};  // unit size of a buffer
inline constexpr Message<int32_t> kUniteTailleInvalide{81507};
inline constexpr Message<const wchar_t*> kCouleurInvalide{81815};
inline constexpr Message<const wchar_t*> kHexaInvalide{81833};
inline constexpr Message<> kPositionNegative{81837};
inline constexpr Message<> kPositionHorsBuffer{81838};

// The greatest integer part of an exchange rate (kTauxTropGrand).
inline constexpr int32_t kTauxMaxEntier = 2147;

}  // namespace yv::num::erreurs
