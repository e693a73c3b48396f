// Text measured in cells (see texte_mesure_core.h).
#include "datautil/texte_mesure_core.h"

#include <algorithm>

namespace yv::mesure {

// Controls, combining diacritics, zero-width marks and variation selectors take no cell, the
// listed wide ranges take two, everything else one; values above 0xFFFF can arrive only where
// wchar_t is 32 bits.
int nCellules(wchar_t w) {
    uint32_t c = static_cast<uint32_t>(w);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F))
        return 0;
    struct Plage {
        uint32_t debut, fin;
    };
    static constexpr Plage kLarges[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (const Plage& p : kLarges) {
        if (c >= p.debut && c <= p.fin) return 2;
    }
    return 1;
}

int32_t nLargeur(std::wstring_view texte) {
    int64_t max = 0, ligne = 0;
    for (wchar_t c : texte) {
        if (c == L'\n') {
            ligne = 0;
            continue;
        }
        if (c == L'\t') {
            // At column 5 a tab goes to 8, at column 8 to 16.
            ligne = (ligne / 8 + 1) * 8;
        } else {
            ligne += nCellules(c);
        }
        // A CR is a control and adds nothing, so CR LF endings measure like LF.
        max = std::max(max, ligne);
    }
    return static_cast<int32_t>(std::min<int64_t>(max, INT32_MAX));
}

int32_t nHauteur(std::wstring_view texte) {
    if (texte.empty()) return 0;
    // "a\nb" gives 2 lines, "a\n" gives 1.
    int64_t n = 1 + std::count(texte.begin(), texte.end(), L'\n');
    if (texte.back() == L'\n') --n;  // a final line break opens no line
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

}  // namespace yv::mesure
