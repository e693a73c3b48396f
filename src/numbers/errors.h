// The errors of the number, money and colour functions, with the types of their messages'
// parameters (texts in messages.txt, message = code - 50000), and the one place where a status
// of the cores (ErreurNombre, erreurs_nombres.h) becomes one of them.
#pragma once

#include "frame/kit.h"
#include "numbers/erreurs_nombres.h"

namespace yv::num::erreurs {

using kit::Message;

inline constexpr Message<> kTableDevisesAbsente{80190};
inline constexpr Message<int32_t> kDeviseInvalide{80191};       // currency index
inline constexpr Message<int32_t> kTauxTropGrand{80192};        // the greatest integer part
inline constexpr Message<uint32_t> kTeinteInvalide{80202};      // hue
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

// The value a failure names in its message: an integer (currency index, size, unit, colour
// component) or a text (format, colour, hexadecimal piece).
struct Fautif {
    int32_t n = 0;
    const wchar_t* psz = L"";
};

// Raises the user error of a core's status with the value at fault; false, and nothing raised,
// for success.  A status without an error here raises an internal error.
inline bool bLeve(CJXLibrary& compo, ErreurNombre e, const Fautif& f = {}) {
    using kit::Leve;
    const wchar_t* psz = f.psz ? f.psz : L"";
    switch (e) {
        case ErreurNombre::Aucune:
            return false;
        case ErreurNombre::FormatInvalide:
            Leve(compo, kFormatInvalide, psz);
            break;
        case ErreurNombre::TeinteInvalide:
            Leve(compo, kTeinteInvalide, uint32_t(f.n));
            break;
        case ErreurNombre::LuminositeInvalide:
            Leve(compo, kLuminositeInvalide, uint32_t(f.n));
            break;
        case ErreurNombre::SaturationInvalide:
            Leve(compo, kSaturationInvalide, uint32_t(f.n));
            break;
        case ErreurNombre::TableDevisesAbsente:
            Leve(compo, kTableDevisesAbsente);
            break;
        case ErreurNombre::DeviseInvalide:
            Leve(compo, kDeviseInvalide, f.n);
            break;
        case ErreurNombre::TauxTropGrand:
            Leve(compo, kTauxTropGrand, kTauxMaxEntier);
            break;
        case ErreurNombre::TailleUniteInvalide:
            Leve(compo, kTailleInvalide, f.n);
            break;
        case ErreurNombre::UniteTailleInvalide:
            Leve(compo, kUniteTailleInvalide, f.n);
            break;
        case ErreurNombre::CouleurHTMLInvalide:
            Leve(compo, kCouleurInvalide, psz);
            break;
        case ErreurNombre::HexaInvalide:
            Leve(compo, kHexaInvalide, psz);
            break;
        case ErreurNombre::PositionNegative:
            Leve(compo, kPositionNegative);
            break;
        case ErreurNombre::PositionHorsBuffer:
            Leve(compo, kPositionHorsBuffer);
            break;
        default:
            kit::LeveInterne(compo, static_cast<uint32_t>(e));
            break;
    }
    return true;
}

}  // namespace yv::num::erreurs
