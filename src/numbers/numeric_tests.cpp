// Parity and the numeric test of a variant (numeric_tests.h).
#include "numbers/numeric_tests.h"

namespace yv::num {

bool EstPair(int32_t n) {
    // -3 % 2 is -1 in C++, so EstImpair tests != 0 and not == 1.
    return n % 2 == 0;
}
bool EstImpair(int32_t n) {
    return n % 2 != 0;
}

// True when at least one digit appears in sign, digits and fraction after leading whitespace. Text
// after the number is not checked: "12abc" and "-.5" pass, "." fails.
bool TexteEstNumerique(std::wstring_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == L' ' || t[i] == L'\t' || t[i] == L'\n' || t[i] == L'\r')) ++i;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) ++i;
    bool chiffre = false;
    while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
        ++i;
        chiffre = true;
    }
    if (i < t.size() && t[i] == L'.') {
        ++i;
        while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
            ++i;
            chiffre = true;
        }
    }
    return chiffre;
}

bool EstNumerique(uint16_t nType, const std::wstring* pTexte) {
    // Types 2-15 are numeric whatever their text.
    if (nType >= 2 && nType <= 15) return true;
    const bool texte = (nType >= 16 && nType <= 23) || nType == 81 || nType == 110 || nType == 134;
    // A text type with no text is not numeric.
    if (!texte || !pTexte) return false;
    return TexteEstNumerique(*pTexte);
}

}  // namespace yv::num
