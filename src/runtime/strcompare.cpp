// Locale-delegating comparison and mapping helpers (see strfunc.h), and the fixed Latin-1 table
// of STR_nCmpLogiqueAnsiFast.
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>

#include "abi/host_api.h"
#include "abi/information.h"
#include "runtime/strfunc.h"

namespace loc = yv::host::locale;

namespace {

// ISO-8859-1 upper-case unaccented form: a-z and the accented letters fold to their base
// capital; Æ, Þ, ß, Ð and the symbols keep their own byte (Æ/Þ/Ð are the capitals of æ/þ/ð).
constexpr unsigned char SansAccentMajuscule(unsigned c) {
    // ASCII letters map straight to their capitals. Latin-1 bytes from 0xE0 drop 0x20 to reach
    // their capital, except 0xF7 and 0xFF; for example 0xE9 becomes 0xC9 and then 'E' below.
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF && c != 0xDF) c -= 0x20;  // Latin-1 capitals
    // Capitals are then folded to their base letter by range. Bytes outside these ranges, such as
    // 0xC6, 0xD0 or 0xD7, come back unchanged.
    if (c >= 0xC0 && c <= 0xC5) return 'A';
    if (c == 0xC7) return 'C';
    if (c >= 0xC8 && c <= 0xCB) return 'E';
    if (c >= 0xCC && c <= 0xCF) return 'I';
    if (c == 0xD1) return 'N';
    if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return 'O';
    if (c >= 0xD9 && c <= 0xDC) return 'U';
    // 0xFF kept its value above and maps straight to 'Y' here.
    if (c == 0xDD || c == 0xFF) return 'Y';
    return static_cast<unsigned char>(c);
}

// The table is built at compile time from SansAccentMajuscule. The static_assert checks sample
// entries, including one folded accent and one byte kept as is.
struct TableLatin1 {
    unsigned char t[256];
    constexpr TableLatin1() : t{} {
        for (unsigned i = 0; i < 256; ++i) t[i] = SansAccentMajuscule(i);
    }
};
constexpr TableLatin1 kTableLatin1{};
static_assert(kTableLatin1.t[0xE9] == 'E' && kTableLatin1.t[0x7A] == 'Z' &&
              kTableLatin1.t[0xE6] == 0xC6 && kTableLatin1.t[0xF7] == 0xF7);

// Reduces any comparison result to -1, 0 or 1, so callers see the same range whether the host or
// the fallback answered.
int Signe(int r) {
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Fallback rules without a locale interface: ASCII and Latin-1 case, Latin-1 accents.
wchar_t MajusculeSimple(wchar_t c) {
    // Latin-1 lower case sits 32 above its capital. 0xF7 is excluded, and 0xFF lies outside the
    // range.
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    return c;
}
wchar_t MinusculeSimple(wchar_t c) {
    // The inverse of MajusculeSimple, excluding 0xD7.
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
}
wchar_t MapSimple(uint32_t dwFlags, wchar_t c) {
    // With bits 0 and 1 both set, the table gives upper case without accents for c below 256 (0xE0
    // gives 'A'); above 255 only the case changes. Bit 0 alone upper-cases and 0x100 alone
    // lower-cases.
    if ((dwFlags & 3) == 3) return (c >= 0 && c < 256) ? kTableLatin1.t[c] : MajusculeSimple(c);
    if (dwFlags & 1) return MajusculeSimple(c);
    if (dwFlags & 0x100) return MinusculeSimple(c);
    return c;
}
wchar_t CleSimple(uint32_t dwFlags, wchar_t c) {
    // Records whether c is a lower-case letter before any folding.
    const bool bMinuscule = MajusculeSimple(c) != c;
    wchar_t k = c;
    if ((dwFlags & 2) && c >= 0 && c < 256)
        k = kTableLatin1.t[c];  // upper case without accent
    else if (dwFlags & 1)
        k = MajusculeSimple(c);
    // Bit 1 without bit 0 removes accents but keeps case: for a lower-case input the table's
    // capital is lowered again. So 0xE9 gives 'E' and then 'e', while 0xC9 stays 'E'.
    if ((dwFlags & 2) && !(dwFlags & 1) && bMinuscule) k = MinusculeSimple(k);
    return k;
}
// Both strings are walked until their keys differ. Each character goes through the unsigned type
// first, so a char above 0x7F keeps its Latin-1 value instead of going negative.
template <typename T>
int CompareSimple(const T* a, const T* b, uint32_t dwFlags) {
    for (;; ++a, ++b) {
        const wchar_t ca =
            CleSimple(dwFlags, static_cast<wchar_t>(static_cast<std::make_unsigned_t<T>>(*a)));
        const wchar_t cb =
            CleSimple(dwFlags, static_cast<wchar_t>(static_cast<std::make_unsigned_t<T>>(*b)));
        if (ca != cb) return ca < cb ? -1 : 1;
        // CleSimple maps 0 to 0 and any other character to a nonzero key. Equal keys at a's
        // terminator therefore mean b ends too, and a shorter string sorts lower.
        if (*a == 0) return 0;
    }
}

int Locale(uint32_t dwFlags, int nDefaut) {
    // The current locale is used only when the flag asks for it and the host reports one
    // (nonzero); otherwise the caller's default applies.
    if (dwFlags & kSTRLocaleCourante) {
        const int n = STR_nGetCurrentLCID();
        return n != 0 ? n : nDefaut;
    }
    return nDefaut;
}

int CompareW(int nLocale, uint32_t dwFlags, const wchar_t* a, int la, const wchar_t* b, int lb) {
    // Null strings compare as empty.
    if (a == nullptr) a = L"";
    if (b == nullptr) b = L"";
    void* pi = STR_piGetInfoLocale();
    if (pi == nullptr) {
        // Without the host interface, whole terminated strings go to CompareSimple. When a length
        // is given, only the first character takes part, or none when the length is 0; this is the
        // form the one-character callers pass.
        if (la < 0 && lb < 0) return CompareSimple(a, b, dwFlags);
        const wchar_t ta[2] = {la ? a[0] : 0, 0}, tb[2] = {lb ? b[0] : 0, 0};
        return CompareSimple(ta, tb, dwFlags);
    }
    // The host's answer is reduced to -1, 0 or 1.
    return Signe(loc::nCompareW(pi, nLocale, dwFlags, a, la, b, lb));
}
int CompareA(int nLocale, uint32_t dwFlags, const char* a, int la, const char* b, int lb) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    void* pi = STR_piGetInfoLocale();
    if (pi == nullptr) {
        if (la < 0 && lb < 0) return CompareSimple(a, b, dwFlags);
        const char ta[2] = {la ? a[0] : '\0', 0}, tb[2] = {lb ? b[0] : '\0', 0};
        return CompareSimple(ta, tb, dwFlags);
    }
    return Signe(loc::nCompareA(pi, nLocale, dwFlags, a, la, b, lb));
}

wchar_t MapCharW(int nLocale, uint32_t dwFlags, wchar_t c, bool* pbEchec = nullptr) {
    void* pi = STR_piGetInfoLocale();
    if (pi == nullptr) return MapSimple(dwFlags, c);
    wchar_t r[4] = {};
    // The host may write up to four characters, and only the first is kept. A count of 0 or less
    // leaves c unchanged and sets *pbEchec when it is given.
    const int n = loc::nMapW(pi, nLocale, dwFlags, &c, 1, r, 4);
    if (n <= 0) {
        if (pbEchec) *pbEchec = true;
        return c;
    }
    return r[0];
}
char MapCharA(int nLocale, uint32_t dwFlags, char c, bool* pbEchec = nullptr) {
    void* pi = STR_piGetInfoLocale();
    if (pi == nullptr)
        return static_cast<char>(MapSimple(dwFlags, static_cast<unsigned char>(c)) & 0xFF);
    char r[4] = {};
    const int n = loc::nMapA(pi, nLocale, dwFlags, &c, 1, r, 4);
    if (n <= 0) {
        if (pbEchec) *pbEchec = true;
        return c;
    }
    return r[0];
}

}  // namespace

// The macros expand kTableLatin1 into 256 entries, four groups of 64, so the exported array always
// matches SansAccentMajuscule.
const unsigned char pToNoAccentUpper_Latin1[256] = {
#define L1(i) kTableLatin1.t[i]
#define L1_8(i) L1(i), L1(i + 1), L1(i + 2), L1(i + 3), L1(i + 4), L1(i + 5), L1(i + 6), L1(i + 7)
#define L1_64(i)                                                                                \
    L1_8(i), L1_8(i + 8), L1_8(i + 16), L1_8(i + 24), L1_8(i + 32), L1_8(i + 40), L1_8(i + 48), \
        L1_8(i + 56)
    L1_64(0), L1_64(64), L1_64(128), L1_64(192)
#undef L1_64
#undef L1_8
#undef L1
};

void* STR_piGetInfoLocale() noexcept {
    // Every helper here goes through this pointer. Null means no host locale interface, and each
    // helper then takes its fixed fallback.
    return CInformationDLL::ms_piInfoLocale;
}
int STR_nGetCurrentLCID() noexcept {
    void* pi = STR_piGetInfoLocale();
    // 0 stands for "no current locale": Locale and STR_nGetSafeCurrentLCID both replace it with a
    // default.
    return pi ? loc::nLocaleCourante(pi) : 0;
}
int STR_nGetSafeCurrentLCID() noexcept {
    const int n = STR_nGetCurrentLCID();
    return n != 0 ? n : kSTRLocaleFrancais;
}
int STR_nGetCurrentChangeCharset() noexcept {
    void* pi = STR_piGetInfoLocale();
    return pi ? loc::nChangeCharset(pi) : 0;
}

int STR_nCompareW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    // The current-locale flag only chooses the locale and is cleared before the flags reach the
    // comparison.
    return CompareW(Locale(dwFlags, kSTRLocaleNeutre), dwFlags & ~kSTRLocaleCourante, a, -1, b, -1);
}
int STR_nUpCompareW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    return STR_nCompareW(a, b, dwFlags | kSTRSansCasse);
}
int STR_nUpCompareA(const char* a, const char* b, uint32_t dwFlags) noexcept {
    return CompareA(Locale(dwFlags, kSTRLocaleNeutre), (dwFlags & ~kSTRLocaleCourante) | 1, a, -1,
                    b, -1);
}
int STR_nAcCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    return STR_nCompareW(a, b, dwFlags | kSTRSansAccent);
}
int STR_nNullCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    // Null sorts before any string, even an empty one, and two nulls are equal.
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    return STR_nCompareW(a, b, dwFlags);
}
int STR_nEmptyNullCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    // Null and empty are one value here: two of them are equal, and one against text goes to
    // STR_nCompareW, where null reads as empty.
    const bool va = a == nullptr || *a == 0, vb = b == nullptr || *b == 0;
    if (va && vb) return 0;
    return STR_nCompareW(a, b, dwFlags);
}
int STR_nCompareA(const char* a, const char* b, uint32_t dwFlags) noexcept {
    // Unlike the wide form, the locale is fixed and dwFlags is passed as given, current-locale bit
    // included.
    return CompareA(kSTRLocaleFrancais, dwFlags, a, -1, b, -1);
}
int STR_nCompareStringLexicoW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags) noexcept {
    return CompareW(Locale(dwFlags, kSTRLocaleNeutre), dwFlags | kSTRLexico, a, -1, b, -1);
}
int STR_nCompareCharLexicoW(wchar_t a, wchar_t b, uint32_t dwFlags) noexcept {
    return CompareW(Locale(dwFlags, kSTRLocaleNeutre), dwFlags | kSTRLexico, &a, 1, &b, 1);
}
int STR_nCompareCharLexicoA(char a, char b, uint32_t dwFlags) noexcept {
    return CompareA(Locale(dwFlags, kSTRLocaleNeutre), dwFlags | kSTRLexico, &a, 1, &b, 1);
}
int STR_nCompareCharSoupleW(wchar_t a, wchar_t b) noexcept {
    // Flags 3 set both low bits, the pair that the fallback treats as case and accent folding.
    return CompareW(kSTRLocaleNeutre, 3, &a, 1, &b, 1);
}
int STR_nCompareCharSoupleA(char a, char b) noexcept {
    return CompareA(kSTRLocaleFrancais, 3, &a, 1, &b, 1);
}
int STR_nCompareCharIgnoreCase(wchar_t a, wchar_t b) noexcept {
    // Equal characters answer 0 without calling the host.
    if (a == b) return 0;
    return CompareW(kSTRLocaleNeutre, kSTRSansCasse, &a, 1, &b, 1);
}
int STR_nCompareCharIgnoreCase(char a, char b) noexcept {
    if (a == b) return 0;
    return CompareA(kSTRLocaleFrancais, kSTRSansCasse, &a, 1, &b, 1);
}
int STR_nNullNCompare(const wchar_t* a, const wchar_t* b, int n) noexcept {
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    // Nulls are settled before n, so a null still orders before text when n is 0. The comparison
    // is by code value, with no locale.
    if (n <= 0) return 0;
    return Signe(std::wcsncmp(a, b, static_cast<size_t>(n)));
}

int STR_nCmpLogiqueAnsiFast(const char* a, const char* b) noexcept {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        // The end of a is checked first, so a proper prefix sorts lower: "AB" before "ABC". Bytes
        // compare through the table, so 0xE9 and 'E' are equal.
        if (*a == 0) return *b == 0 ? 0 : -1;
        if (*b == 0) return 1;
        const unsigned char ca = pToNoAccentUpper_Latin1[static_cast<unsigned char>(*a)];
        const unsigned char cb = pToNoAccentUpper_Latin1[static_cast<unsigned char>(*b)];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
}

int STR_nMapStringEx(uint32_t dwFlags, wchar_t* pDest, int nDest, const wchar_t* pSource,
                     int nSource) noexcept {
    if (pSource == nullptr) return 0;
    const int nLocale = Locale(dwFlags, kSTRLocaleFrancais);
    dwFlags &= ~kSTRLocaleCourante;
    void* pi = STR_piGetInfoLocale();
    if (pi != nullptr) return loc::nMapW(pi, nLocale, dwFlags, pSource, nSource, pDest, nDest);
    // A negative nSource means a terminated string, counted with its terminator. A null pDest or a
    // zero nDest asks only for the size needed; a buffer that is too small answers 0 and receives
    // nothing.
    const int n = nSource < 0 ? static_cast<int>(std::wcslen(pSource)) + 1 : nSource;
    if (pDest == nullptr || nDest == 0) return n;
    if (nDest < n) return 0;
    for (int i = 0; i < n; ++i) pDest[i] = MapSimple(dwFlags, pSource[i]);
    return n;
}
int STR_nMapStringEx(uint32_t dwFlags, char* pDest, int nDest, const char* pSource,
                     int nSource) noexcept {
    if (pSource == nullptr) return 0;
    const int nLocale = Locale(dwFlags, kSTRLocaleFrancais);
    dwFlags &= ~kSTRLocaleCourante;
    void* pi = STR_piGetInfoLocale();
    if (pi != nullptr) return loc::nMapA(pi, nLocale, dwFlags, pSource, nSource, pDest, nDest);
    const int n = nSource < 0 ? static_cast<int>(std::strlen(pSource)) + 1 : nSource;
    if (pDest == nullptr || nDest == 0) return n;
    if (nDest < n) return 0;
    for (int i = 0; i < n; ++i)
        pDest[i] = static_cast<char>(MapSimple(dwFlags, static_cast<unsigned char>(pSource[i])));
    return n;
}
wchar_t STR_nMapCharEx(uint32_t dwFlags, wchar_t c) noexcept {
    // The mapping functions default to kSTRLocaleFrancais, while the comparisons default to the
    // neutral locale.
    return MapCharW(Locale(dwFlags, kSTRLocaleFrancais), dwFlags & ~kSTRLocaleCourante, c);
}
char STR_nMapCharExANSI(uint32_t dwFlags, char c) noexcept {
    return MapCharA(Locale(dwFlags, kSTRLocaleFrancais), dwFlags & ~kSTRLocaleCourante, c);
}
wchar_t STR_nMapCharIgnoreCaseAccent(wchar_t c) noexcept {
    return MapCharW(kSTRLocaleFrancais, kSTRMapStandard, c);
}

wchar_t STR_ToUpperChar(wchar_t c) noexcept {
    // Uses the current locale, or kSTRLocaleFrancais when the host reports none.
    return MapCharW(STR_nGetSafeCurrentLCID(), kSTRMapMajuscule, c);
}
wchar_t STR_ToLowerChar(wchar_t c) noexcept {
    return MapCharW(STR_nGetSafeCurrentLCID(), kSTRMapMinuscule, c);
}
void STR_ToUpperBuff(char* p, int n) noexcept {
    // The narrow buffer forms map with the neutral locale, while the wide forms use the current
    // one. A null p does nothing.
    for (int i = 0; p && i < n; ++i) p[i] = MapCharA(kSTRLocaleNeutre, kSTRMapMajuscule, p[i]);
}
void STR_ToUpperBuff(wchar_t* p, int n) noexcept {
    for (int i = 0; p && i < n; ++i) p[i] = STR_ToUpperChar(p[i]);
}
void STR_ToLowerBuff(char* p, int n) noexcept {
    for (int i = 0; p && i < n; ++i) p[i] = MapCharA(kSTRLocaleNeutre, kSTRMapMinuscule, p[i]);
}
void STR_ToLowerBuff(wchar_t* p, int n) noexcept {
    for (int i = 0; p && i < n; ++i) p[i] = STR_ToLowerChar(p[i]);
}
void STR_ToUpper(char* psz) noexcept {
    for (; psz && *psz; ++psz) *psz = MapCharA(kSTRLocaleNeutre, kSTRMapMajuscule, *psz);
}
void STR_ToUpper(wchar_t* psz) noexcept {
    for (; psz && *psz; ++psz) *psz = STR_ToUpperChar(*psz);
}
void STR_ToLower(char* psz) noexcept {
    for (; psz && *psz; ++psz) *psz = MapCharA(kSTRLocaleNeutre, kSTRMapMinuscule, *psz);
}
void STR_ToLower(wchar_t* psz) noexcept {
    for (; psz && *psz; ++psz) *psz = STR_ToLowerChar(*psz);
}

bool STR_bWhiteCharOrPunctW(wchar_t c) noexcept {
    void* pi = STR_piGetInfoLocale();
    // Fallback: any character that iswalnum, under the C library's current locale, does not call
    // alphanumeric counts.
    if (pi == nullptr) return !std::iswalnum(static_cast<wint_t>(c));
    wchar_t r[4] = {};
    // With the host, a character counts when the readable mapping gives no result.
    return loc::nMapW(pi, kSTRLocaleNeutre, kSTRMapLisible, &c, 1, r, 4) <= 0;
}
bool STR_bWhiteCharOrPunctA(char c) noexcept {
    void* pi = STR_piGetInfoLocale();
    const unsigned char u = static_cast<unsigned char>(c);
    // The narrow fallback also takes Latin-1 bytes from 0xC0 as letters, except 0xD7 and 0xF7,
    // whatever iswalnum answers.
    if (pi == nullptr) return !(std::iswalnum(u) || (u >= 0xC0 && u != 0xD7 && u != 0xF7));
    char r[4] = {};
    return loc::nMapA(pi, kSTRLocaleFrancais, kSTRMapLisible, &c, 1, r, 4) <= 0;
}
