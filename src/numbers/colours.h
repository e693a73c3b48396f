// Colours and angles.
//
// A colour is a 32-bit integer red + 256 x green + 65536 x blue (the top byte 0).  Hue,
// saturation and lightness (TSL) are whole degrees 0-359 (360 accepted as input) and whole
// percents 0-100, converted with the usual HLS model (Foley and van Dam).  Web notations: "#RGB",
// "#RRGGBB", "RGB(r, g, b)" with numbers 0-255 or percentages, and the 147 colour keywords of
// CSS Color Module Level 3 (with both GRAY and GREY spellings).
//
// Angles: DecimalVersSexagesimal writes degrees, minutes and seconds as "[-]DDD°MM'SS''" (the
// degrees reduced modulo 360); SexagesimalVersDecimal reads that text back, and also the usual
// spellings with a degree sign, "d", "º" or ":" after the degrees, "'", "′" or "m" after the
// minutes, "''", '"', "″" or "s" after the seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numbers/erreurs_nombres.h"

namespace yv::num {

int32_t RVB(int32_t rouge, int32_t vert, int32_t bleu);  // not validated
// Each text read as hexadecimal (HexaVersEntier); HexaInvalide with the faulty text.
ErreurNombre RVB(std::wstring_view rouge, std::wstring_view vert, std::wstring_view bleu,
                 int32_t& couleur, std::wstring& sFautif);
inline int32_t RVBRouge(int32_t c) {
    return c & 0xFF;
}
inline int32_t RVBVert(int32_t c) {
    return (c >> 8) & 0xFF;
}
inline int32_t RVBBleu(int32_t c) {
    return (c >> 16) & 0xFF;
}

// Hue above 360: TeinteInvalide; saturation above 100: SaturationInvalide; lightness above
// 100: LuminositeInvalide (checked in that order, as unsigned numbers); colour 0 on error.
ErreurNombre TSL(int32_t teinte, int32_t saturation, int32_t luminosite, int32_t& couleur);
int32_t HLSToRGB(int teinte, int luminosite, int saturation);

struct TSLCouleur {
    int teinte, saturation, luminosite;
};
TSLCouleur RGBToHLS(int32_t couleur);
inline int32_t CouleurTeinte(int32_t c) {
    return RGBToHLS(c).teinte;
}
inline int32_t CouleurSaturation(int32_t c) {
    return RGBToHLS(c).saturation;
}
inline int32_t CouleurLuminosite(int32_t c) {
    return RGBToHLS(c).luminosite;
}

std::wstring RVBVersHTML(int32_t couleur);  // "#rrggbb"
// Failure (CouleurHTMLInvalide) for any text that is not one of the notations.
ErreurNombre HTMLVersRVB(std::wstring_view texte, int32_t& couleur);

// Empty text for infinities and not-a-number.
std::wstring DecimalVersSexagesimal(double angle);
std::optional<double> SexagesimalVersDecimal(std::wstring_view texte);

}  // namespace yv::num
