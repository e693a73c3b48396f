// Colours (RGB packing, HLS conversions, web notations) and sexagesimal angles.
#include "numbers/colours.h"

#include <cmath>
#include <cstdio>

#include "numbers/hex.h"

namespace yv::num {
namespace {

// Names are stored in upper case. HTMLVersRVB compares them with the upper-cased input, so
// matching ignores ASCII case.
struct CouleurNommee {
    const wchar_t* nom;
    const wchar_t* valeur;
};

// CSS Color Module Level 3, extended colour keywords (values as published there).
const CouleurNommee kCouleurs[] = {
    {L"ALICEBLUE", L"#F0F8FF"},
    {L"ANTIQUEWHITE", L"#FAEBD7"},
    {L"AQUA", L"#00FFFF"},
    {L"AQUAMARINE", L"#7FFFD4"},
    {L"AZURE", L"#F0FFFF"},
    {L"BEIGE", L"#F5F5DC"},
    {L"BISQUE", L"#FFE4C4"},
    {L"BLACK", L"#000000"},
    {L"BLANCHEDALMOND", L"#FFEBCD"},
    {L"BLUE", L"#0000FF"},
    {L"BLUEVIOLET", L"#8A2BE2"},
    {L"BROWN", L"#A52A2A"},
    {L"BURLYWOOD", L"#DEB887"},
    {L"CADETBLUE", L"#5F9EA0"},
    {L"CHARTREUSE", L"#7FFF00"},
    {L"CHOCOLATE", L"#D2691E"},
    {L"CORAL", L"#FF7F50"},
    {L"CORNFLOWERBLUE", L"#6495ED"},
    {L"CORNSILK", L"#FFF8DC"},
    {L"CRIMSON", L"#DC143C"},
    {L"CYAN", L"#00FFFF"},
    {L"DARKBLUE", L"#00008B"},
    {L"DARKCYAN", L"#008B8B"},
    {L"DARKGOLDENROD", L"#B8860B"},
    {L"DARKGRAY", L"#A9A9A9"},
    {L"DARKGREY", L"#A9A9A9"},
    {L"DARKGREEN", L"#006400"},
    {L"DARKKHAKI", L"#BDB76B"},
    {L"DARKMAGENTA", L"#8B008B"},
    {L"DARKOLIVEGREEN", L"#556B2F"},
    {L"DARKORANGE", L"#FF8C00"},
    {L"DARKORCHID", L"#9932CC"},
    {L"DARKRED", L"#8B0000"},
    {L"DARKSALMON", L"#E9967A"},
    {L"DARKSEAGREEN", L"#8FBC8F"},
    {L"DARKSLATEBLUE", L"#483D8B"},
    {L"DARKSLATEGRAY", L"#2F4F4F"},
    {L"DARKSLATEGREY", L"#2F4F4F"},
    {L"DARKTURQUOISE", L"#00CED1"},
    {L"DARKVIOLET", L"#9400D3"},
    {L"DEEPPINK", L"#FF1493"},
    {L"DEEPSKYBLUE", L"#00BFFF"},
    {L"DIMGRAY", L"#696969"},
    {L"DIMGREY", L"#696969"},
    {L"DODGERBLUE", L"#1E90FF"},
    {L"FIREBRICK", L"#B22222"},
    {L"FLORALWHITE", L"#FFFAF0"},
    {L"FORESTGREEN", L"#228B22"},
    {L"FUCHSIA", L"#FF00FF"},
    {L"GAINSBORO", L"#DCDCDC"},
    {L"GHOSTWHITE", L"#F8F8FF"},
    {L"GOLD", L"#FFD700"},
    {L"GOLDENROD", L"#DAA520"},
    {L"GRAY", L"#808080"},
    {L"GREY", L"#808080"},
    {L"GREEN", L"#008000"},
    {L"GREENYELLOW", L"#ADFF2F"},
    {L"HONEYDEW", L"#F0FFF0"},
    {L"HOTPINK", L"#FF69B4"},
    {L"INDIANRED", L"#CD5C5C"},
    {L"INDIGO", L"#4B0082"},
    {L"IVORY", L"#FFFFF0"},
    {L"KHAKI", L"#F0E68C"},
    {L"LAVENDER", L"#E6E6FA"},
    {L"LAVENDERBLUSH", L"#FFF0F5"},
    {L"LAWNGREEN", L"#7CFC00"},
    {L"LEMONCHIFFON", L"#FFFACD"},
    {L"LIGHTBLUE", L"#ADD8E6"},
    {L"LIGHTCORAL", L"#F08080"},
    {L"LIGHTCYAN", L"#E0FFFF"},
    {L"LIGHTGOLDENRODYELLOW", L"#FAFAD2"},
    {L"LIGHTGREEN", L"#90EE90"},
    {L"LIGHTGRAY", L"#D3D3D3"},
    {L"LIGHTGREY", L"#D3D3D3"},
    {L"LIGHTPINK", L"#FFB6C1"},
    {L"LIGHTSALMON", L"#FFA07A"},
    {L"LIGHTSEAGREEN", L"#20B2AA"},
    {L"LIGHTSKYBLUE", L"#87CEFA"},
    {L"LIGHTSLATEGRAY", L"#778899"},
    {L"LIGHTSLATEGREY", L"#778899"},
    {L"LIGHTSTEELBLUE", L"#B0C4DE"},
    {L"LIGHTYELLOW", L"#FFFFE0"},
    {L"LIME", L"#00FF00"},
    {L"LIMEGREEN", L"#32CD32"},
    {L"LINEN", L"#FAF0E6"},
    {L"MAGENTA", L"#FF00FF"},
    {L"MAROON", L"#800000"},
    {L"MEDIUMAQUAMARINE", L"#66CDAA"},
    {L"MEDIUMBLUE", L"#0000CD"},
    {L"MEDIUMORCHID", L"#BA55D3"},
    {L"MEDIUMPURPLE", L"#9370DB"},
    {L"MEDIUMSEAGREEN", L"#3CB371"},
    {L"MEDIUMSLATEBLUE", L"#7B68EE"},
    {L"MEDIUMSPRINGGREEN", L"#00FA9A"},
    {L"MEDIUMTURQUOISE", L"#48D1CC"},
    {L"MEDIUMVIOLETRED", L"#C71585"},
    {L"MIDNIGHTBLUE", L"#191970"},
    {L"MINTCREAM", L"#F5FFFA"},
    {L"MISTYROSE", L"#FFE4E1"},
    {L"MOCCASIN", L"#FFE4B5"},
    {L"NAVAJOWHITE", L"#FFDEAD"},
    {L"NAVY", L"#000080"},
    {L"OLDLACE", L"#FDF5E6"},
    {L"OLIVE", L"#808000"},
    {L"OLIVEDRAB", L"#6B8E23"},
    {L"ORANGE", L"#FFA500"},
    {L"ORANGERED", L"#FF4500"},
    {L"ORCHID", L"#DA70D6"},
    {L"PALEGOLDENROD", L"#EEE8AA"},
    {L"PALEGREEN", L"#98FB98"},
    {L"PALETURQUOISE", L"#AFEEEE"},
    {L"PALEVIOLETRED", L"#DB7093"},
    {L"PAPAYAWHIP", L"#FFEFD5"},
    {L"PEACHPUFF", L"#FFDAB9"},
    {L"PERU", L"#CD853F"},
    {L"PINK", L"#FFC0CB"},
    {L"PLUM", L"#DDA0DD"},
    {L"POWDERBLUE", L"#B0E0E6"},
    {L"PURPLE", L"#800080"},
    {L"RED", L"#FF0000"},
    {L"ROSYBROWN", L"#BC8F8F"},
    {L"ROYALBLUE", L"#4169E1"},
    {L"SADDLEBROWN", L"#8B4513"},
    {L"SALMON", L"#FA8072"},
    {L"SANDYBROWN", L"#F4A460"},
    {L"SEAGREEN", L"#2E8B57"},
    {L"SEASHELL", L"#FFF5EE"},
    {L"SIENNA", L"#A0522D"},
    {L"SILVER", L"#C0C0C0"},
    {L"SKYBLUE", L"#87CEEB"},
    {L"SLATEBLUE", L"#6A5ACD"},
    {L"SLATEGRAY", L"#708090"},
    {L"SLATEGREY", L"#708090"},
    {L"SNOW", L"#FFFAFA"},
    {L"SPRINGGREEN", L"#00FF7F"},
    {L"STEELBLUE", L"#4682B4"},
    {L"TAN", L"#D2B48C"},
    {L"TEAL", L"#008080"},
    {L"THISTLE", L"#D8BFD8"},
    {L"TOMATO", L"#FF6347"},
    {L"TURQUOISE", L"#40E0D0"},
    {L"VIOLET", L"#EE82EE"},
    {L"WHEAT", L"#F5DEB3"},
    {L"WHITE", L"#FFFFFF"},
    {L"WHITESMOKE", L"#F5F5F5"},
    {L"YELLOW", L"#FFFF00"},
    {L"YELLOWGREEN", L"#9ACD32"},
};
// Guards the entry count, so a row lost or added by accident while editing the table stops
// compilation.
static_assert(sizeof kCouleurs / sizeof kCouleurs[0] == 147);

// Red goes in the low byte, green in the next and blue in the third: (0x12, 0x34, 0x56) gives
// 0x563412. Components are added, not masked, so each must already be within 0..255 or it carries
// into its neighbour's byte.
int32_t Assemble(uint32_t r, uint32_t v, uint32_t b) {
    return int32_t(r + (v << 8) + (b << 16));
}

// One channel of the HLS-to-RGB conversion, with x as a hue in degrees. A single wrap is enough
// for the h+120 and h-120 that HLSToRGB passes with h in 0..360. The value rises from m1 to m2
// over 0..60, holds m2 until 180 and falls back to m1 by 240; m1 0, m2 1, x 30 gives 0.5.
double Composante(double m1, double m2, double x) {
    if (x < 0) x += 360;
    if (x >= 360) x -= 360;
    if (x < 60) return m1 + (m2 - m1) * x / 60;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

// "#RGB" or "#RRGGBB".
bool LitDiese(std::wstring_view t, int32_t& couleur) {
    // t[0] is not checked here; callers pass text already known to start with '#'. The short form
    // doubles each digit, so '#F0A' becomes 'FF', '00', 'AA'.
    std::wstring r, v, b;
    if (t.size() == 4) {
        r = {t[1], t[1]};
        v = {t[2], t[2]};
        b = {t[3], t[3]};
    } else if (t.size() == 7) {
        r = t.substr(1, 2);
        v = t.substr(3, 2);
        b = t.substr(5, 2);
    } else {
        return false;
    }
    // Every character after '#' must be a hex digit before RVB converts the pairs. Anything else,
    // such as a sign or a space, makes the whole text invalid.
    for (wchar_t c : t.substr(1))
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return false;
    std::wstring fautif;
    return RVB(r, v, b, couleur, fautif) == ErreurNombre::Aucune;
}

// "RGB(" already removed, spaces and tabs removed: "n,n,n)" with n digits or "d[.d]%".
bool LitListe(std::wstring_view t, int32_t& couleur) {
    // Reads three components, each ended by its separator. A component is a plain integer 0..255,
    // or a percentage 0..100 scaled by 255 and truncated. '255,50%,0)' gives 255, 127 (50/100*255
    // = 127.5) and 0, so 0x7FFF.
    uint32_t c[3];
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        double v = 0;
        bool chiffre = false;
        while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
            // Digits past 1e6 stop adding, so a very long number stays above every limit and is
            // refused.
            if (v < 1e6) v = v * 10 + (t[i] - L'0');
            ++i;
            chiffre = true;
        }
        bool fraction = false;
        if (i < t.size() && t[i] == L'.') {
            fraction = true;
            ++i;
            for (double p = 0.1; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, p /= 10) {
                v += (t[i] - L'0') * p;
                chiffre = true;
            }
        }
        // A component with no digit at all, such as an empty one or '.%', is refused.
        if (!chiffre) return false;
        if (i < t.size() && t[i] == L'%') {
            ++i;
            if (v > 100) return false;
            c[k] = uint32_t(v / 100 * 255);
        } else {
            // A fraction is accepted only before '%'; '12.5,' is refused.
            if (fraction || v > 255) return false;
            c[k] = uint32_t(v);
        }
        const wchar_t attendu = k < 2 ? L',' : L')';
        if (i >= t.size() || t[i] != attendu) return false;
        ++i;
    }
    if (i != t.size()) return false;
    couleur = Assemble(c[0], c[1], c[2]);
    return true;
}

}  // namespace

int32_t RVB(int32_t rouge, int32_t vert, int32_t bleu) {
    return Assemble(uint32_t(rouge), uint32_t(vert), uint32_t(bleu));
}

// couleur is left at 0 on failure. Reading stops at the first text HexaVersEntier rejects, and
// only that text goes into sFautif. Values above 255 are not refused here and carry through
// Assemble.
ErreurNombre RVB(std::wstring_view rouge, std::wstring_view vert, std::wstring_view bleu,
                 int32_t& couleur, std::wstring& sFautif) {
    couleur = 0;
    uint64_t c[3];
    const std::wstring_view textes[3] = {rouge, vert, bleu};
    for (int i = 0; i < 3; ++i) {
        if (HexaVersEntier(textes[i], c[i]) != ErreurNombre::Aucune) {
            sFautif = std::wstring(textes[i]);
            return ErreurNombre::HexaInvalide;
        }
    }
    couleur = Assemble(uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2]));
    return ErreurNombre::Aucune;
}

ErreurNombre TSL(int32_t teinte, int32_t saturation, int32_t luminosite, int32_t& couleur) {
    couleur = 0;
    // The unsigned casts make any negative value huge, so one compare checks both ends: -1 becomes
    // 4294967295 and fails. Hue allows 0..360, and 360 gives the same colour as 0. Checks run hue,
    // then saturation, then luminosity, and the first that fails is the one reported.
    if (uint32_t(teinte) > 360) return ErreurNombre::TeinteInvalide;
    if (uint32_t(saturation) > 100) return ErreurNombre::SaturationInvalide;
    if (uint32_t(luminosite) > 100) return ErreurNombre::LuminositeInvalide;
    // HLSToRGB takes luminosity before saturation.
    couleur = HLSToRGB(teinte, luminosite, saturation);
    return ErreurNombre::Aucune;
}

int32_t HLSToRGB(int h, int l, int s) {
    if (s == 0) {
        // Zero saturation gives a grey computed in truncating integer arithmetic: l 50 gives 127
        // on every channel.
        const uint32_t v = uint32_t(l * 255 / 100);
        return Assemble(v, v, v);
    }
    const double L = l / 100.0, S = s / 100.0;
    // Worked case h 0, l 50, s 100: m2 = 1 and m1 = 0. Red is Composante at 120, which is 1. Green
    // at 0 is 0, and blue at -120, wrapped to 240, is 0. The result is 255 in the low byte, pure
    // red. Channels are truncated, not rounded.
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    const uint32_t r = uint32_t(Composante(m1, m2, h + 120) * 255);
    const uint32_t g = uint32_t(Composante(m1, m2, h) * 255);
    const uint32_t b = uint32_t(Composante(m1, m2, h - 120) * 255);
    return Assemble(r, g, b);
}

// Returns hue, saturation and luminosity in that order. Hue falls in 0..359 and the other two in
// 0..100, each rounded to the nearest unit. A grey, where max equals min, keeps hue and saturation
// at 0.
TSLCouleur RGBToHLS(int32_t couleur) {
    const double r = RVBRouge(couleur) / 255.0, g = RVBVert(couleur) / 255.0,
                 b = RVBBleu(couleur) / 255.0;
    const double max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    const double L = (max + min) / 2;
    double H = 0, S = 0;
    if (max != min) {
        const double d = max - min;
        S = L <= 0.5 ? d / (max + min) : d / (2 - max - min);
        // The 6 keeps the red branch positive: r 1, g 0, b 0 gives 360, and r 1, g 0.5, b 0 gives
        // 390. The final % 360 folds these to 0 and 30.
        if (r == max)
            H = 60 * (6 + (g - b) / d);
        else if (g == max)
            H = 60 * (2 + (b - r) / d);
        else
            H = 60 * (4 + (r - g) / d);
        if (H < 0) H += 360;
    }
    auto pourcent = [](double v) {
        // Rounds half up, then clamps to 0..100 in case rounding passed either end.
        int p = int(std::floor(v * 100 + 0.5));
        return p < 0 ? 0 : p > 100 ? 100 : p;
    };
    // Hue is rounded before the modulo, so 359.6 becomes 360 and then 0.
    return {int(H + 0.5) % 360, pourcent(S), pourcent(L)};
}

std::wstring RVBVersHTML(int32_t couleur) {
    wchar_t buf[8];
    std::swprintf(buf, 8, L"#%02x%02x%02x", unsigned(RVBRouge(couleur)), unsigned(RVBVert(couleur)),
                  unsigned(RVBBleu(couleur)));
    return buf;
}

ErreurNombre HTMLVersRVB(std::wstring_view texte, int32_t& couleur) {
    couleur = 0;
    // Three notations are tried in order: '#' with hex digits, an 'rgb(' list, then a colour name.
    // Only the rgb list tolerates spaces or tabs, and only after 'rgb('. Any leading space makes
    // every form fail.
    if (texte.empty()) return ErreurNombre::CouleurHTMLInvalide;
    if (texte[0] == L'#')
        return LitDiese(texte, couleur) ? ErreurNombre::Aucune : ErreurNombre::CouleurHTMLInvalide;
    std::wstring majuscules;
    // Upper-cases ASCII letters only, so 'Rgb(' and 'navy' match while other characters are
    // compared unchanged.
    for (wchar_t c : texte) majuscules.push_back(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
    if (majuscules.starts_with(L"RGB(")) {
        std::wstring compact;
        for (wchar_t c : std::wstring_view(majuscules).substr(4))
            if (c != L' ' && c != L'\t') compact.push_back(c);
        return LitListe(compact, couleur) ? ErreurNombre::Aucune
                                          : ErreurNombre::CouleurHTMLInvalide;
    }
    for (const auto& c : kCouleurs)
        if (majuscules == c.nom) {
            // Table values are well-formed '#RRGGBB' text, so the result of LitDiese is ignored.
            LitDiese(c.valeur, couleur);
            return ErreurNombre::Aucune;
        }
    return ErreurNombre::CouleurHTMLInvalide;
}

std::wstring DecimalVersSexagesimal(double x) {
    if (!std::isfinite(x)) return L"";
    const double entier = std::trunc(x);
    // Degrees come from the integer part, folded into 0..359 without its sign. Minutes are
    // truncated, seconds rounded, and a rounded 60 carries upward.
    int degres = int(std::fabs(std::fmod(entier, 360.0)));
    const double f = std::fabs(x - entier);
    int minutes = int(f * 60);
    const double resteMinutes = f * 60 - std::trunc(f * 60);
    int secondes = int(resteMinutes * 60 + 0.5);
    // Carry example: 359.99999 gives 359 degrees, 59 minutes and 59.964 seconds, rounded to 60.
    // The carries make it 60 minutes, then 360 degrees, and the final modulo writes 000°00'00''.
    if (secondes >= 60) {
        secondes -= 60;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++degres;
    }
    degres %= 360;
    // One sign for the whole angle, written only when something is left to carry it.
    const bool negatif = x < 0 && (degres || minutes || secondes);
    wchar_t buf[32];
    // Degrees are padded to three digits and seconds are marked with two apostrophes: 12.5 gives
    // 012°30'00'' and -0.25 gives -000°15'00''.
    std::swprintf(buf, 32, L"%ls%03d\u00B0%02d'%02d''", negatif ? L"-" : L"", degres, minutes,
                  secondes);
    return buf;
}

// Accepts an optional sign, then up to three numbers for degrees, minutes and seconds, each with
// an optional mark; '.' or ',' starts a fraction. '12:30:15' and 12°30'15'' both give 12 + 30/60 +
// 15/3600 = 12.504166... Blank text, a number without digits, an unknown character, a slot out of
// order, or minutes or seconds of 60 or more give nullopt.
std::optional<double> SexagesimalVersDecimal(std::wstring_view t) {
    size_t i = 0;
    auto espaces = [&] {
        while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
    };
    espaces();
    bool negatif = false;
    // The sign is read once, before the first number, and applies to the whole angle.
    if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negatif = t[i++] == L'-';
    double valeurs[3] = {0, 0, 0};
    int suivant = 0;  // next component a number without a mark goes to
    bool un = false;
    while (true) {
        espaces();
        if (i >= t.size()) break;
        double v = 0;
        bool chiffre = false;
        for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, chiffre = true)
            if (v < 1e12) v = v * 10 + (t[i] - L'0');
        if (i < t.size() && (t[i] == L'.' || t[i] == L',')) {
            ++i;
            for (double p = 0.1; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, p /= 10) {
                v += (t[i] - L'0') * p;
                chiffre = true;
            }
        }
        if (!chiffre) return std::nullopt;
        espaces();
        int composante = suivant;
        if (i < t.size()) {
            const wchar_t c = t[i];
            if (c == 0x00B0 || c == 0x00BA || c == L'd' || c == L'D') {
                composante = 0;
                ++i;
            } else if (c == L'\'' && i + 1 < t.size() && t[i + 1] == L'\'') {
                composante = 2;
                i += 2;
            } else if (c == L'"' || c == 0x2033 || c == L's' || c == L'S') {
                composante = 2;
                ++i;
            } else if (c == L'\'' || c == 0x2032 || c == 0x2019 || c == L'm' || c == L'M') {
                composante = 1;
                ++i;
            } else if (c == L':') {
                ++i;
            } else if (!(c >= L'0' && c <= L'9')) {
                return std::nullopt;
            }
        }
        // Slots only move forward. "30' 12°" is refused because degrees come after minutes, and a
        // fourth unmarked number would go past seconds.
        if (composante < suivant || composante > 2) return std::nullopt;
        // Degrees have no upper bound; minutes and seconds must stay under 60.
        if (composante > 0 && v >= 60) return std::nullopt;
        valeurs[composante] = v;
        suivant = composante + 1;
        un = true;
    }
    if (!un) return std::nullopt;
    const double r = valeurs[0] + valeurs[1] / 60 + valeurs[2] / 3600;
    return negatif ? -r : r;
}

}  // namespace yv::num
