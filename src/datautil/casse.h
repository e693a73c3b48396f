// Upper case of a character for names compared without regard to case (table names, INI
// sections and keys), the same whatever the process locale: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic letters are folded by rule, anything else through towupper.
#pragma once

#include <cwctype>

namespace yv::casse {

inline wchar_t Majuscule(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // pairs: even upper, odd lower, except 0x139-0x148 and 0x179-0x17E where odd is upper
        bool bDecale = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        bool bMinuscule = bDecale ? (c % 2 == 0) : (c % 2 == 1);
        return bMinuscule ? static_cast<wchar_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
    return static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
}

}  // namespace yv::casse
