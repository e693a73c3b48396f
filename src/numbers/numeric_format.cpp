// Numeric formatting: the format parser, the printing of each value type and the rewriting of
// the printed text.  See numeric_format.h for the format grammar.
#include "numbers/numeric_format.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace yv::num {
namespace {

// Counted before the leading "%" is removed, so a "%" uses one of the 16 places and anything after
// the 16th character is ignored.
constexpr size_t kLongueurFormatLue = 16;
// Width and precision above 100 make the format invalid. Digit accumulation stops once a value
// passes 100, so "%99999f" stops at 999, fails the final check and cannot overflow.
constexpr int kLimiteLargeur = 100;

bool Chiffre(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Only these codes are returned unchanged by NumeriqueVersChaine. The text set of EstNumerique
// (16-23, 81, 110, 134) is wider.
bool TypeTexte(uint16_t t) {
    return t == 16 || t == 18 || t == 19 || t == 110;
}

std::wstring Elargit(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// printf into a string of the exact size; the C library's decimal point is turned back to ".".
template <typename... A>
std::string Imprime(const char* format, A... args) {
    // The first call only measures the text. The buffer holds n+1 bytes for snprintf's terminating
    // zero, which the resize then drops.
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, args...);
    s.resize(size_t(n));
    // The C library's decimal point may be longer than one byte. Only its first occurrence is
    // replaced, and a printed number has at most one.
    const char* point = std::localeconv()->decimal_point;
    if (point && *point && std::strcmp(point, ".") != 0) {
        size_t p = s.find(point);
        if (p != std::string::npos) s.replace(p, std::strlen(point), ".");
    }
    return s;
}

// Truncates toward zero to a signed 64-bit integer, saturating outside its range.
int64_t TronqueEn64(double d) {
    // NaN gives 0.
    if (std::isnan(d)) return 0;
    // The literal rounds to 2^63, so every double outside the int64 range is caught by one of the
    // two tests. -2^63 itself is exact and maps to INT64_MIN.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(d);
}

// Thousands separator for the record, 0 when none.
wchar_t SeparateurMillier(const stFMTINFO& info, const ReglagesNumeriques& r) {
    // "S": under product 30 the language's separator, or none without language information.
    // Otherwise the C library's separator, or a space when it has none.
    if (info.wFlags & FMT_MILLIER_SYSTEME) {
        if (r.bProduit30) return r.bLangue ? r.cMillierLangue : 0;
        return r.cMillierSysteme ? r.cMillierSysteme : L' ';
    }
    // "R" without language information gives no grouping. With no letter at all, cSepMillier is 0
    // and grouping is skipped.
    if (info.wFlags & FMT_MILLIER_LANGUE) return r.bLangue ? r.cMillierLangue : 0;
    return info.cSepMillier;
}

wchar_t SeparateurDecimal(const stFMTINFO& info, const ReglagesNumeriques& r) {
    wchar_t c = 0;
    if (info.wFlags & FMT_DECIMAL_SYSTEME) {
        c = r.bProduit30 ? (r.bLangue ? r.cDecimalLangue : L'.') : r.cDecimalSysteme;
    } else if (info.wFlags & FMT_DECIMAL_LANGUE) {
        c = r.bLangue ? r.cDecimalLangue : L'.';
    } else {
        c = info.cSepDecimal;
    }
    // The result is never 0: a missing separator falls back to ".".
    return c ? c : L'.';
}

// Inserts the thousands separator in the integer part (see the header of numeric_format.h).
void GroupeMilliers(std::wstring& t, wchar_t sep, size_t fin) {
    while (fin > 0 && t[fin - 1] == L' ') --fin;
    // Only a sign at index 0 is skipped. The walk starts at the last digit before fin, with
    // trailing padding spaces already trimmed.
    const size_t debut = (!t.empty() && (t[0] == L'-' || t[0] == L'+')) ? 1 : 0;
    if (fin <= debut) return;
    size_t i = fin - 1;
    int compte = 0;
    // Walks right to left over the digits of the integer part. After every third digit that has
    // another digit on its left, a separator is inserted. For example, "1234567" becomes
    // "1,234,567".
    while (i >= debut && i < t.size() && Chiffre(t[i])) {
        ++compte;
        if (compte % 3 == 0 && i >= debut + 1 && Chiffre(t[i - 1])) {
            const wchar_t premier = t[debut];
            // The text is padded when it starts with '0' or ' '. One leading character is erased,
            // so the digit at i moves to i-1 and the separator goes in front of it. For example, "
            // 12345" becomes "  12,345" and keeps its 8 characters.
            if (premier == L'0' || premier == L' ') {
                // Padded text: the part on the left moves one place left over a padding
                // character, so the length is kept.
                t.erase(debut, 1);
                t.insert(i - 1, 1, sep);
                // The next digit to examine was at i-1 and is now at i-2. The break keeps the
                // unsigned index from going below debut.
                if (i < debut + 2) break;
                i -= 2;
            } else {
                // An unpadded text gives up a trailing space from left justification, if it has
                // one, before the separator is inserted at i.
                if (t.back() == L' ') t.pop_back();
                t.insert(i, 1, sep);
                if (i == 0) break;
                i -= 1;
            }
            continue;
        }
        if (i == 0) break;
        --i;
    }
}

}  // namespace

// ------------------------------------------------------------------------------ value builders

ValeurNumerique ValeurNumerique::Booleen(bool b) {
    // A boolean reads as the integer 1 or 0 with text "1" or "0", so an empty format prints it
    // directly.
    ValeurNumerique v;
    v.nType = 1;
    // bEntier lets an empty format print the value through to_wstring without parsing a format.
    v.bEntier = true;
    v.nEntier = b ? 1 : 0;
    v.dReel = v.nEntier;
    v.bTexte = true;
    v.sTexte = b ? L"1" : L"0";
    return v;
}

ValeurNumerique ValeurNumerique::Entier(int32_t n) {
    ValeurNumerique v;
    v.nType = 8;
    v.bEntier = true;
    v.nEntier = n;
    v.dReel = n;
    v.bTexte = true;
    v.sTexte = std::to_wstring(n);
    return v;
}

ValeurNumerique ValeurNumerique::Entier64(int64_t n) {
    ValeurNumerique v;
    // bEntier stays false, so with an empty format the value prints from sTexte.
    v.nType = 9;
    v.nEntier64 = n;
    v.dReel = double(n);
    v.bTexte = true;
    v.sTexte = std::to_wstring(n);
    return v;
}

ValeurNumerique ValeurNumerique::NonSigne64(uint64_t n) {
    ValeurNumerique v;
    v.nType = 5;
    // The bit pattern is kept: 2^64-1 is stored as -1, and the "llu" path prints it back as
    // 18446744073709551615.
    v.nEntier64 = int64_t(n);
    v.dReel = double(n);
    v.bTexte = true;
    v.sTexte = std::to_wstring(n);
    return v;
}

ValeurNumerique ValeurNumerique::Reel(double d) {
    ValeurNumerique v;
    v.nType = 12;
    v.dReel = d;
    v.bTexte = true;
    char buf[64];
    // Shortest round-trip text, always with "." whatever the locale. For example, 0.1 gives "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back
    v.sTexte = Elargit(std::string(buf, r.ptr));
    return v;
}

ValeurNumerique ValeurNumerique::Monetaire(const CMoney& m) {
    ValeurNumerique v;
    v.nType = 10;
    v.dReel = dMonetaireVersDouble(m);
    v.bTexte = true;
    v.sTexte = MonetaireVersChaineW(m);
    return v;
}

// Type 16 is a TypeTexte code, so NumeriqueVersChaine returns this text even when a format is
// given. dReel stays 0.
ValeurNumerique ValeurNumerique::Texte(std::wstring s) {
    ValeurNumerique v;
    v.nType = 16;
    v.bTexte = true;
    v.sTexte = std::move(s);
    return v;
}

// ------------------------------------------------------------------------------ parser

bool IsType(wchar_t c) {
    switch (c) {
        case L'E':
        case L'e':
        case L'F':
        case L'f':
        case L'X':
        case L'x':
        case L'D':
        case L'd':
        case L'O':
        case L'o':
            return true;
        default:
            return false;
    }
}

bool CHAINE_bAnalyseFormatSepDecimal(wchar_t c, stFMTINFO& info, int& nEtat) {
    // A separator is accepted only before the precision. "," moves to EAF_VIRGULE, where a second
    // "," turns it into an explicit comma. A digit there starts the precision in AnalyseFormat.
    if (nEtat == EAF_DEBUT || nEtat == EAF_LARGEUR) {
        if (c == L',') {
            info.wFlags |= FMT_DECIMAL_SYSTEME;
            nEtat = EAF_VIRGULE;
            return true;
        }
        if (c == L'.') {
            nEtat = EAF_PRECISION;
            return true;
        }
        if (c == L';') {
            info.wFlags |= FMT_DECIMAL_LANGUE;
            nEtat = EAF_PRECISION;
            return true;
        }
    } else if (nEtat == EAF_VIRGULE && c == L',') {
        info.wFlags &= uint16_t(~FMT_DECIMAL_SYSTEME);
        info.cSepDecimal = L',';
        nEtat = EAF_PRECISION;
        return true;
    }
    // A separator in any other state is consumed as an error, so the caller does not test it
    // further.
    if (c == L',' || c == L'.' || c == L';') {
        nEtat = EAF_ERREUR;
        return true;
    }
    return false;
}

bool CHAINE_bAnalyseFormatSepMillier(wchar_t c, stFMTINFO& info, int& nEtat) {
    // Refused after an error or after a first thousands letter. AnalyseFormat's loop has already
    // stopped in both cases.
    if (nEtat > EAF_TYPE) return false;
    switch (c) {
        case L'A':
        case L'a':
            info.cSepMillier = L' ';
            break;
        case L'P':
        case L'p':
            info.cSepMillier = L'.';
            break;
        case L'V':
        case L'v':
            info.cSepMillier = L',';
            break;
        case L'R':
        case L'r':
            info.wFlags |= FMT_MILLIER_LANGUE;
            break;
        case L'S':
        case L's':
            info.wFlags |= FMT_MILLIER_SYSTEME;
            break;
        default:
            return false;
    }
    // EAF_FIN ends AnalyseFormat's loop, so anything after the letter is ignored. A letter may
    // come at any earlier state: "A" alone parses as type f with spaces between thousands.
    nEtat = EAF_FIN;
    return true;
}

bool AnalyseFormat(std::wstring_view format, stFMTINFO& info) {
    // Resetting gives the defaults: type 'F' (later 'f'), no width, no precision, no separators.
    info = stFMTINFO{};
    format = format.substr(0, kLongueurFormatLue);
    if (!format.empty() && format[0] == L'%') format.remove_prefix(1);
    int etat = EAF_DEBUT;
    bool bPrecision = false;
    // Reached by "%" alone or an empty format.
    if (format.empty()) {  // "%" alone reads as "%.6f"
        info.cType = L'f';
        info.nPrecision = 6;
        return true;
    }
    for (size_t i = 0; i < format.size() && etat <= EAF_TYPE; ++i) {
        const wchar_t c = format[i];
        // The flags count only at the very start. A "-" after the width matches no case and is an
        // error.
        if (etat == EAF_DEBUT && c == L'-') {
            info.wFlags |= FMT_GAUCHE;
        } else if (etat == EAF_DEBUT && c == L'+') {
            info.wFlags |= FMT_SIGNE;
        } else if (etat == EAF_DEBUT && c == L'0') {
            info.wFlags |= FMT_ZERO;
            info.nLargeur = 0;
            etat = EAF_LARGEUR;
        } else if ((etat == EAF_DEBUT || etat == EAF_LARGEUR) && Chiffre(c)) {
            // Anything above the limit is refused later; stop growing to stay in range.
            if (info.nLargeur <= kLimiteLargeur) info.nLargeur = info.nLargeur * 10 + (c - L'0');
            etat = EAF_LARGEUR;
        } else if ((etat == EAF_VIRGULE || etat == EAF_PRECISION) && Chiffre(c)) {
            if (info.nPrecision <= kLimiteLargeur)
                info.nPrecision = info.nPrecision * 10 + (c - L'0');
            bPrecision = true;
        } else if (c == L'L' || c == L'l') {
            info.wFlags |= FMT_LONG;
        } else if (etat <= EAF_PRECISION && IsType(c)) {
            info.cType = c;
            etat = EAF_TYPE;
        } else if (CHAINE_bAnalyseFormatSepMillier(c, info, etat)) {
        } else if (CHAINE_bAnalyseFormatSepDecimal(c, info, etat)) {
        } else {
            etat = EAF_ERREUR;
        }
    }
    // The type is normalized here, so a format without a type letter ends with 'f'.
    if (info.cType == L'F') info.cType = L'f';
    if (info.cType == L'D') info.cType = L'd';
    const wchar_t t = info.cType;
    // Hexadecimal and octal never get a thousands separator, whatever letter was given.
    if (t == L'x' || t == L'X' || t == L'o' || t == L'O') {
        info.wFlags &= uint16_t(~(FMT_MILLIER_SYSTEME | FMT_MILLIER_LANGUE));
        info.cSepMillier = 0;
    }
    // Without precision digits the precision is 6. This also holds when a separator has no digits
    // after it, as in "%.f".
    if ((t == L'e' || t == L'E' || t == L'f') && !bPrecision) info.nPrecision = 6;
    // Left justification overrides zero padding.
    if (info.wFlags & FMT_GAUCHE) info.wFlags &= uint16_t(~FMT_ZERO);
    if (etat == EAF_ERREUR) return false;
    // For example, "%101f" parses but returns false.
    return info.nLargeur <= kLimiteLargeur && info.nPrecision <= kLimiteLargeur;
}

// ------------------------------------------------------------------------------ printing

double CorrigeRepresentation(double v, int precision) {
    // Values printed with more than 13 decimals are left alone, as are zero, infinities, NaN and
    // whole numbers.
    if (precision > 13 || v == 0 || !std::isfinite(v) || std::trunc(v) == v) return v;
    // The nudge is 1e-15 times the power of ten of the value's magnitude. For 2.675, e is 0 and
    // pas is 1e-15, so "%.2f" prints 2.68.
    const double e = std::trunc(std::log10(std::fabs(v)));
    const double pas = std::pow(10.0, e) * 1e-15;
    if (e < 14 && pas < 1) {
        // Values between -1e-9 and 1e-9 are not nudged.
        if (v >= 1e-9)
            v += pas;
        else if (v <= -1e-9)
            v -= pas;
    }
    return v;
}

std::wstring ReecritNombre(std::wstring t, const stFMTINFO& info, bool bNegatif,
                           const ReglagesNumeriques& r) {
    const wchar_t type = info.cType;
    const bool gauche = info.wFlags & FMT_GAUCHE, zero = info.wFlags & FMT_ZERO;
    // A negative width counts as no width.
    const size_t largeur = size_t(info.nLargeur > 0 ? info.nLargeur : 0);

    // 1. Sign fill of negative hexadecimal and octal values: the padding zeros take the value
    //    of the sign bits.
    if (bNegatif && (type == L'x' || type == L'X' || type == L'o' || type == L'O')) {
        // The first character that is not '0' is the highest printed digit. Example: "%012x" of -1
        // gives "0000ffffffff"; its 'f' has bit 8 set, so the zeros become 'f'. With space padding
        // the space is found first and nothing is filled.
        size_t p = t.find_first_not_of(L'0');
        if (p != std::wstring::npos) {
            wchar_t c = t[p];
            int v = Chiffre(c)                 ? c - L'0'
                    : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                    : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                               : 0;
            wchar_t fill = 0;
            if (type == L'X' && (v & 8)) fill = L'F';
            if (type == L'x' && (v & 8)) fill = L'f';
            // An octal digit has 3 bits, so its sign bit is 4.
            if ((type == L'o' || type == L'O') && (v & 4)) fill = L'7';
            if (fill)
                for (size_t i = 0; i < p; ++i) t[i] = fill;
        }
    }

    // 2. Exponents of three digits starting with 0 lose that 0; the width is restored.
    if (type == L'e' || type == L'E') {
        size_t p = t.find(type);
        if (p != std::wstring::npos) {
            size_t q = p + 1;
            if (q < t.size() && (t[q] == L'+' || t[q] == L'-')) ++q;
            if (q + 2 < t.size() && t[q] == L'0' && Chiffre(t[q + 1]) && Chiffre(t[q + 2])) {
                const size_t avant = t.size();
                t.erase(q, 1);
                // The removed character is given back only when the width covered the whole text:
                // a trailing space when left-justified, a leading space when plain, or a '0' after
                // any leading spaces and sign when zero-padded.
                if (largeur >= avant) {
                    if (gauche) {
                        t.push_back(L' ');
                    } else if (!zero) {
                        t.insert(0, 1, L' ');
                    } else {
                        size_t s = 0;
                        while (s < t.size() && (t[s] == L' ' || t[s] == L'-' || t[s] == L'+')) ++s;
                        t.insert(s, 1, L'0');
                    }
                }
            }
        }
    }

    // 3. A zero after the sign that the width did not ask for.
    if (zero && ((info.wFlags & FMT_SIGNE) || (!t.empty() && t[0] == L'-')) && largeur < t.size() &&
        t.size() >= 3 && (t[0] == L'-' || t[0] == L'+') && t[1] == L'0' && Chiffre(t[2]))
        t.erase(1, 1);

    // 4. Decimal separator.
    const wchar_t sepDecimal = SeparateurDecimal(info, r);
    // posDecimal keeps its meaning after the replacement and marks the end of the integer part for
    // grouping.
    size_t posDecimal = t.find(L'.');
    if (posDecimal != std::wstring::npos) t[posDecimal] = sepDecimal;

    // 5-7. Thousands grouping.
    const wchar_t sepMillier = SeparateurMillier(info, r);
    if (sepMillier) {
        // The integer part ends at the decimal separator, else at the exponent letter, else at the
        // end of the text.
        size_t fin = posDecimal;
        if (fin == std::wstring::npos) fin = t.find(L'e');
        if (fin == std::wstring::npos) fin = t.find(L'E');
        if (fin == std::wstring::npos) fin = t.size();
        GroupeMilliers(t, sepMillier, fin);

        // When padded grouping leaves a separator right after the sign, the sign moves onto it and
        // a space takes the sign's place.
        size_t s = t.find_first_not_of(L' ');
        if (s != std::wstring::npos && s + 1 < t.size() && (t[s] == L'-' || t[s] == L'+') &&
            t[s + 1] == sepMillier) {
            t[s + 1] = t[s];
            t[s] = L' ';
        }
        while (largeur < t.size() && !t.empty() && t[0] == L' ') t.erase(0, 1);
    }

    // 8. No non-breaking spaces (U+00A0, or the narrow U+202F of some locales) in the result.
    for (wchar_t& c : t)
        if (c == 0x00A0 || c == 0x202F) c = L' ';
    return t;
}

ErreurNombre NumeriqueVersChaine(const ValeurNumerique& v, std::wstring_view format,
                                 const ReglagesNumeriques& r, std::wstring& resultat) {
    // Cleared first, so every return without output leaves an empty text, including the
    // FormatInvalide return.
    resultat.clear();
    // 1. No format: integers in decimal.
    if (format.empty() && v.bEntier) {
        resultat = std::to_wstring(v.nEntier);
        return ErreurNombre::Aucune;
    }
    // 2. Keywords: the system presentation.
    if (format == L"NumSystemMask" || format == L"MoneySystemMask$") {
        // Keywords go to CMasqueNumerique with these settings. A failed mask gives an empty text
        // but still returns Aucune.
        CMasqueNumerique masque(format);
        masque.vSetReglages(&r);
        if (!v.bTexte || !masque.Formate(v.sTexte, resultat)) resultat.clear();
        return ErreurNombre::Aucune;
    }
    // 3-4. The real and, for large 64-bit integers, the integer itself.
    double reel = v.dReel;
    // 64-bit types print from the integer only above 4294967295 in magnitude. For example,
    // 5000000000 of type 9 does, while 42 of type 9 takes the real or 32-bit paths.
    const bool entier64 = (v.nType == 5 || v.nType == 9) && std::fabs(reel) > 4294967295.0;
    // 5. Text is returned as it is.
    if (TypeTexte(v.nType)) {
        resultat = v.sTexte;
        return ErreurNombre::Aucune;
    }
    // 6. No format for another value: its own text without a final ".".
    if (format.empty()) {
        if (v.bTexte) {
            resultat = v.sTexte;
            // An empty format prints the value's own text with a final "." dropped: "3." becomes
            // "3". A value with no text gives an empty result.
            if (!resultat.empty() && resultat.back() == L'.') resultat.pop_back();
        }
        return ErreurNombre::Aucune;
    }
    // 7. Parse.
    stFMTINFO info;
    if (!AnalyseFormat(format, info)) return ErreurNombre::FormatInvalide;
    if (v.nType == 10) info.wFlags |= FMT_MONETAIRE;
    // "d" is printed as "%.0f" of the real, which rounds. 2.5 is nudged to just above 2.5 and
    // prints "3".
    if (info.cType == L'd' && !entier64) {
        info.cType = L'f';
        info.nPrecision = 0;
    }
    if (entier64) info.wFlags |= FMT_ENTIER64;

    bool negatif = reel < 0;
    std::wstring texte;
    // Type 13 prints through the host's callback. The "S" flag is removed only from its copy, so
    // ReecritNombre still applies the C library's separator.
    if (v.nType == 13 && v.pfnDecimal) {
        stFMTINFO pourDecimal = info;
        pourDecimal.wFlags &= uint16_t(~FMT_MILLIER_SYSTEME);
        texte = v.pfnDecimal(v.pContexteDecimal, pourDecimal);
    } else {
        // The C format: flags, width, precision and length for the printed type.
        std::string cfmt = "%";
        if (info.wFlags & FMT_GAUCHE) cfmt += '-';
        if (info.wFlags & FMT_SIGNE) cfmt += '+';
        if (info.wFlags & FMT_ZERO) cfmt += '0';
        if (info.nLargeur > 0) cfmt += std::to_string(info.nLargeur);
        const char type = char(info.cType);
        if (type == 'e' || type == 'E' || type == 'f') {
            cfmt += '.' + std::to_string(info.nPrecision) + type;
            texte = Elargit(Imprime(cfmt.c_str(), CorrigeRepresentation(reel, info.nPrecision)));
        } else if (info.wFlags & FMT_ENTIER64) {
            // Unsigned 64-bit values print as unsigned in decimal.
            cfmt += (type == 'd' && v.nType == 5) ? "llu" : std::string("ll") + type;
            texte = Elargit(Imprime(cfmt.c_str(), static_cast<long long>(v.nEntier64)));
            // A type 5 value is never negative, so it gets no sign fill.
            negatif = v.nType == 9 && v.nEntier64 < 0;
        } else if (info.wFlags & FMT_MONETAIRE) {
            // "d" was turned into "f" here, so currency values reaching this branch are
            // hexadecimal or octal of the truncated real.
            cfmt += std::string("ll") + type;
            texte = Elargit(Imprime(cfmt.c_str(), static_cast<long long>(TronqueEn64(reel))));
        } else {
            // Other values as a signed 32-bit integer (the low 32 bits of the truncation).
            const int64_t t = (v.nType == 5 || v.nType == 9) ? v.nEntier64 : TronqueEn64(reel);
            cfmt += type;
            texte = Elargit(Imprime(cfmt.c_str(), static_cast<unsigned>(uint32_t(t))));
        }
    }
    // The printed text is then rewritten for sign fill, exponent, padding and separators.
    resultat = ReecritNombre(std::move(texte), info, negatif, r);
    return ErreurNombre::Aucune;
}

}  // namespace yv::num
