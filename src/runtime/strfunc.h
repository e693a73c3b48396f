// STR_ helpers: comparison, case mapping and small routines on raw 8-bit and wide text.
//
// Locale-sensitive work (comparison, case and accent mapping, the readable-character test) is
// delegated to the host's locale interface (CInformationDLL::ms_piInfoLocale).  The locale number
// passed is 1024 (neutral) or 1036 (French) as each helper states, or the host's current locale
// when bit 28 (kSTRLocaleCourante) is set in the flags.  Comparison flags: 1 ignore case,
// 2 ignore accents; mapping flags: 1 upper case, 0x100 lower case, 3 upper case without accents,
// 4 readable-character test.  Strings are passed with length -1 (null-terminated); a null
// pointer is passed as "".  Without a locale interface (unit tests, early start) the helpers fall
// back to plain code-point rules so that they never crash.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kSTRLocaleCourante = 0x10000000;  // bit 28: current locale
inline constexpr uint32_t kSTRLexico = 0x20000000;
inline constexpr uint32_t kSTRSansCasse = 1;
inline constexpr uint32_t kSTRSansAccent = 2;
inline constexpr uint32_t kSTRMapMajuscule = 1;
inline constexpr uint32_t kSTRMapMinuscule = 0x100;
inline constexpr uint32_t kSTRMapStandard = 3;
inline constexpr uint32_t kSTRMapLisible = 4;
inline constexpr int kSTRLocaleNeutre = 1024;
inline constexpr int kSTRLocaleFrancais = 1036;

// ------------------------------------------------------------------------ locale interface
void* STR_piGetInfoLocale() noexcept;
int STR_nGetCurrentLCID() noexcept;      // 0 without a locale interface
int STR_nGetSafeCurrentLCID() noexcept;  // never 0: 1036 when unknown
int STR_nGetCurrentChangeCharset() noexcept;

// ------------------------------------------------------------------------------ comparison
// All answer -1, 0 or 1.
int STR_nCompareW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
int STR_nUpCompareW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
int STR_nUpCompareA(const char* a, const char* b, uint32_t dwFlags = 0) noexcept;
int STR_nAcCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
// Null sorts first: both null 0, only a null -1, only b null 1.
int STR_nNullCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
// Null and "" are equal.
int STR_nEmptyNullCompare(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
int STR_nCompareA(const char* a, const char* b, uint32_t dwFlags = 0) noexcept;
int STR_nCompareStringLexicoW(const wchar_t* a, const wchar_t* b, uint32_t dwFlags = 0) noexcept;
int STR_nCompareCharLexicoW(wchar_t a, wchar_t b, uint32_t dwFlags = 0) noexcept;
int STR_nCompareCharLexicoA(char a, char b, uint32_t dwFlags = 0) noexcept;
// Two characters ignoring case and accents.
int STR_nCompareCharSoupleW(wchar_t a, wchar_t b) noexcept;
int STR_nCompareCharSoupleA(char a, char b) noexcept;
// Two characters ignoring case (used by case-insensitive searches).
int STR_nCompareCharIgnoreCase(wchar_t a, wchar_t b) noexcept;
int STR_nCompareCharIgnoreCase(char a, char b) noexcept;
// Null sorts first, then at most n characters.
int STR_nNullNCompare(const wchar_t* a, const wchar_t* b, int n) noexcept;
// Fixed Latin-1 comparison through the upper-case unaccented table (no locale interface).
int STR_nCmpLogiqueAnsiFast(const char* a, const char* b) noexcept;
// ISO-8859-1 byte -> its upper-case unaccented byte.
extern const unsigned char pToNoAccentUpper_Latin1[256];

// -------------------------------------------------------------------------------- mapping
// Maps nSource characters (-1: null-terminated) into pDest of nDest units: characters written
// (terminator included when the source length is -1), 0 on failure.
int STR_nMapStringEx(uint32_t dwFlags, wchar_t* pDest, int nDest, const wchar_t* pSource,
                     int nSource) noexcept;
int STR_nMapStringEx(uint32_t dwFlags, char* pDest, int nDest, const char* pSource,
                     int nSource) noexcept;
wchar_t STR_nMapCharEx(uint32_t dwFlags, wchar_t c) noexcept;
char STR_nMapCharExANSI(uint32_t dwFlags, char c) noexcept;
wchar_t STR_nMapCharIgnoreCaseAccent(wchar_t c) noexcept;
// In-place case mapping, one character per call to the locale interface.
void STR_ToUpperBuff(char* p, int n) noexcept;
void STR_ToUpperBuff(wchar_t* p, int n) noexcept;
void STR_ToLowerBuff(char* p, int n) noexcept;
void STR_ToLowerBuff(wchar_t* p, int n) noexcept;
void STR_ToUpper(char* psz) noexcept;
void STR_ToUpper(wchar_t* psz) noexcept;
void STR_ToLower(char* psz) noexcept;
void STR_ToLower(wchar_t* psz) noexcept;
wchar_t STR_ToUpperChar(wchar_t c) noexcept;
wchar_t STR_ToLowerChar(wchar_t c) noexcept;
// True for white space and punctuation: the readable-character mapping fails or yields nothing.
bool STR_bWhiteCharOrPunctW(wchar_t c) noexcept;
bool STR_bWhiteCharOrPunctA(char c) noexcept;

// ------------------------------------------------------------------------ small helpers
// Length bounded by nMax (0 for a non-positive maximum or a null text).
int STR_nLenA(const char* psz, int nMax) noexcept;
int STR_nLenW(const wchar_t* psz, int nMax) noexcept;
inline int STR_nLen(const char* psz, int nMax) noexcept {
    return STR_nLenA(psz, nMax);
}
inline int STR_nLen(const wchar_t* psz, int nMax) noexcept {
    return STR_nLenW(psz, nMax);
}
// Pads the text held in a buffer of nTaille units with c up to nTaille - 1 characters.
void STR_Complete(char* pBuffer, int nTaille, char c) noexcept;
void STR_Complete(wchar_t* pBuffer, int nTaille, wchar_t c) noexcept;
// Removes trailing occurrences of c.
void STR_SuppressRightCar(char* psz, char c) noexcept;
void STR_SuppressRightCar(wchar_t* psz, wchar_t c) noexcept;
// First occurrence of pszCherche inside the first n characters of psz (null when absent).
const wchar_t* STR_pszStrnstr(const wchar_t* psz, const wchar_t* pszCherche, int n) noexcept;
const char* STR_strnstrA(const char* psz, const char* pszCherche, int n) noexcept;
// Case-insensitive searches (locale interface).
const wchar_t* STR_pszUpStrstr(const wchar_t* psz, const wchar_t* pszCherche) noexcept;
const wchar_t* STR_StrIStr(const wchar_t* psz, const wchar_t* pszCherche) noexcept;
const char* STR_strnistrA(const char* psz, const char* pszCherche, int n) noexcept;
// Prefix test.
bool STR_bDebut(const wchar_t* psz, const wchar_t* pszDebut) noexcept;
bool STR_bDebut(const char* psz, const char* pszDebut) noexcept;
bool STR_bContainSpace(const wchar_t* psz) noexcept;
// True when the text is empty or holds only tab, line feed, carriage return and space.
bool STR_bNeContientRienDeLisibleA(const char* psz) noexcept;
bool STR_bNeContientRienDeLisibleW(const wchar_t* psz) noexcept;

// ------------------------------------------------------------------- raw heap buffers
// malloc'd, null-terminated; null on failure.  STR_pszCreateA(n): n + 1 bytes;
// STR_pszCreateW(n): n + 1 wide characters.
char* STR_pszCreateA(int n) noexcept;
char* STR_pszCreateA(const char* psz) noexcept;
char* STR_pszCreateA(const char* psz, int n) noexcept;        // first n characters, terminated
char* STR_pszCreateA(const char* a, const char* b) noexcept;  // a followed by b
wchar_t* STR_pszCreateW(int n) noexcept;
wchar_t* STR_pszCreateW(const wchar_t* psz) noexcept;
wchar_t* STR_pszCreateW(const wchar_t* psz, int n) noexcept;
wchar_t* STR_pszCreateW(const wchar_t* a, const wchar_t* b) noexcept;
// Upper case without accents.
wchar_t* STR_pszCreateStandard(const wchar_t* psz) noexcept;

// ---------------------------------------------------------- exported readers (C linkage)
// Kept out of the C++ name space so that the host can find them by name.
#include <cstdio>
extern "C" {
// n + 1 wide characters from malloc.
__attribute__((visibility("default"))) wchar_t* STRG_pszCreate(int n);
// One character stored as a 32-bit, 16-bit (little-endian) or 8-bit unit; -1 at the end.
__attribute__((visibility("default"))) int STRG_nGetCharW(FILE* pf);
__attribute__((visibility("default"))) int STRG_nGetCharW16(FILE* pf);
__attribute__((visibility("default"))) int STRG_nGetCharA(FILE* pf);
// One line (newline kept, text terminated) into *ppBuffer of *pnTaille bytes, created with 256
// bytes when null and grown by 256 whenever fewer than 8 bytes remain.  Answers the bytes
// consumed from the stream, -1 when the stream ends before any character, -12 when the buffer
// cannot be allocated or grown (the buffer keeps what was read).  Wide lines are read as
// 32-bit units.
__attribute__((visibility("default"))) int STRG_nGetLineW(wchar_t** ppBuffer, int* pnTaille,
                                                          FILE* pf);
__attribute__((visibility("default"))) int STRG_nGetLineA(char** ppBuffer, int* pnTaille, FILE* pf);
}

// The same readers under the names a host looks up with C++ linkage: the template
// instantiations STRG_pszCreate<wchar_t>, STRG_nGetLine<wchar_t> and <char>, and
// STRG_nGetChar<wchar_t, wchar_t> (32-bit units), <wchar_t, unsigned short> (16-bit units) and
// <char, char> (bytes).  Each is the C reader above.
template <class T>
__attribute__((visibility("default"))) T* STRG_pszCreate(int n);
template <class T>
__attribute__((visibility("default"))) int STRG_nGetLine(T** ppBuffer, int* pnTaille, FILE* pf);
template <class T, class Unite>
__attribute__((visibility("default"))) int STRG_nGetChar(FILE* pf);

template <>
wchar_t* STRG_pszCreate<wchar_t>(int);
template <>
int STRG_nGetLine<wchar_t>(wchar_t**, int*, FILE*);
template <>
int STRG_nGetLine<char>(char**, int*, FILE*);
template <>
int STRG_nGetChar<wchar_t, wchar_t>(FILE*);
template <>
int STRG_nGetChar<wchar_t, unsigned short>(FILE*);
template <>
int STRG_nGetChar<char, char>(FILE*);
