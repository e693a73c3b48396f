// Unicode forms, Windows-1252, 7-bit and integer text helpers (see unicode.h).
#include "runtime/unicode.h"

#include "runtime/locale_c.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/codepage.h"
#include "runtime/strfunc.h"

namespace {

// Answers the byte count announced by a lead byte, given the lead byte shifted right by 2.
// Shifting back clears the two low bits, which is harmless because every threshold is a multiple
// of 4. A continuation byte (0x80-0xBF) answers 0. Example: 0xE2 >> 2 = 0x38, and 0x38 << 2 =
// 0xE0, which gives 3.
constexpr uint8_t LongueurPourTete(unsigned i) {  // i = lead byte >> 2
    const unsigned b = i << 2;
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    return 6;
}

// Holds 64 entries, one for each value of (lead byte >> 2). It is filled at compile time, so
// lookups cost a single index.
struct TableUTF8 {
    uint8_t t[64];
    constexpr TableUTF8() : t{} {
        for (unsigned i = 0; i < 64; ++i) t[i] = LongueurPourTete(i);
    }
};
constexpr TableUTF8 kTableUTF8{};

// Decodes one character from [*pp, pFin); pFin null: up to a zero byte.
wchar_t Decode(const unsigned char** pp, const unsigned char* pFin) {
    const unsigned char* p = *pp;
    // n is 0 for a stray continuation byte and 1 for ASCII; both cases consume exactly one byte.
    const unsigned n = kTableUTF8.t[p[0] >> 2];
    if (n <= 1) {
        *pp = p + 1;
        return n == 0 ? L'?' : static_cast<wchar_t>(p[0]);
    }
    // If the sequence is cut short by pFin or a zero byte, only the lead byte is consumed and '?'
    // is answered. The next call then restarts on the following byte, so no byte is read past the
    // end.
    for (unsigned k = 1; k < n; ++k) {
        if ((pFin != nullptr && p + k >= pFin) || p[k] == 0) {
            *pp = p + 1;
            return L'?';
        }
    }
    // The mask 0x7F >> n keeps the payload bits of the lead byte: n=2 gives 0x1F, n=3 gives 0x0F
    // and n=4 gives 0x07. Example: E2 82 AC gives c = 0x2, then 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    uint32_t c = p[0] & (0x7Fu >> n);
    for (unsigned k = 1; k < n; ++k) c = (c << 6) | (p[k] & 0x3Fu);
    *pp = p + n;
    return static_cast<wchar_t>(c);
}

// Writes 1 to 4 bytes into p, which must have room for 4, and answers the count. Values above
// 0x10FFFF become a single '?'. Example: 0xE9 becomes C3 A9.
int Encode(uint32_t c, char* p) {
    if (c < 0x80) {
        p[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        p[0] = static_cast<char>(0xC0 | (c >> 6));
        p[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        p[0] = static_cast<char>(0xE0 | (c >> 12));
        p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF) {
        p[0] = static_cast<char>(0xF0 | (c >> 18));
        p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }
    p[0] = '?';
    return 1;
}

// A negative n means the text is measured up to its terminator; otherwise n is taken as given.
size_t LongA(const char* p, int n) {
    return n < 0 ? std::strlen(p) : static_cast<size_t>(n);
}
size_t LongW(const wchar_t* p, int n) {
    return n < 0 ? std::wcslen(p) : static_cast<size_t>(n);
}
size_t Long16(const char16_t* p, int n) {
    if (n >= 0) return static_cast<size_t>(n);
    size_t k = 0;
    while (p[k]) ++k;
    return k;
}

// Walks UTF-8 text and hands each character to f.
template <typename F>
void PourChaqueUTF8(const char* pSource, int nOctets, F f) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pSource);
    const unsigned char* pFin = p + LongA(pSource, nOctets);
    while (p < pFin) f(Decode(&p, pFin));
}

template <typename T>
T* Alloue(size_t n) {
    // Counts of 2^30 and above are refused before the size computation. One extra element is
    // allocated so callers can always store a terminator; the caller frees the result with free.
    if (n >= (size_t{1} << 30)) return nullptr;
    return static_cast<T*>(std::malloc((n + 1) * sizeof(T)));
}

// Windows-1252 0x80-0x9F; 0 marks the five unassigned bytes (81, 8D, 8F, 90, 9D).
constexpr uint16_t kCp1252_80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Digits are produced least significant first into tmp and then copied back reversed. The do/while
// makes 0 print "0". A base outside 2..36 falls back to 10, and letters are lower case. p must
// hold the digits, an optional '-' and the terminator. Example: 255 in base 16 gives "ff".
template <typename T>
T* EntierVersTexte(uint64_t v, bool bNegatif, T* p, int nBase) {
    if (p == nullptr) return nullptr;
    if (nBase < 2 || nBase > 36) nBase = 10;
    T tmp[66];
    int n = 0;
    do {
        const unsigned d = static_cast<unsigned>(v % static_cast<unsigned>(nBase));
        tmp[n++] = static_cast<T>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(nBase);
    } while (v);
    int k = 0;
    if (bNegatif) p[k++] = T('-');
    while (n) p[k++] = tmp[--n];
    p[k] = 0;
    return p;
}

}  // namespace

// Exposes the compile-time table as a plain array, entry by entry.
const uint8_t TabUTF8len[64] = {
#define U(i) kTableUTF8.t[i]
#define U8(i) U(i), U(i + 1), U(i + 2), U(i + 3), U(i + 4), U(i + 5), U(i + 6), U(i + 7)
    U8(0),  U8(8),  U8(16), U8(24), U8(32),
    U8(40), U8(48), U8(56)
#undef U8
#undef U
};

// Answers 0 for a continuation byte, 1 for ASCII, and otherwise the sequence length the lead byte
// announces.
int STR_nGetNbByteUTF8(unsigned char c) noexcept {
    return kTableUTF8.t[c >> 2];
}

wchar_t UTF8_GetNext(const char** pp) noexcept {
    // Answers 0 without moving *pp at the terminator, so callers can loop until 0.
    if (pp == nullptr || *pp == nullptr || **pp == 0) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*pp);
    const wchar_t c = Decode(&p, nullptr);
    *pp = reinterpret_cast<const char*>(p);
    return c;
}
wchar_t UTF8next(const char** pp, const char* pFin) noexcept {
    // Answers 0 once *pp reaches pFin; a sequence crossing pFin decodes as '?'.
    if (pp == nullptr || *pp == nullptr || *pp >= pFin) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*pp);
    const wchar_t c = Decode(&p, reinterpret_cast<const unsigned char*>(pFin));
    *pp = reinterpret_cast<const char*>(p);
    return c;
}
wchar_t UTF8FirstChar(const char* psz) noexcept {
    return UTF8_GetNext(&psz);
}

int StrLenUTF8(const char* psz) noexcept {
    return psz ? StrNLenUTF8(psz, -1) : 0;
}
// Counts decoded characters: each malformed byte counts as one '?' character, matching what the
// wide conversions produce.
int StrNLenUTF8(const char* p, int nOctets) noexcept {
    if (p == nullptr) return 0;
    int n = 0;
    PourChaqueUTF8(p, nOctets, [&](wchar_t) { ++n; });
    return n;
}
int UTF8ByteLen(wchar_t c) noexcept {
    char tmp[4];
    return Encode(static_cast<uint32_t>(c), tmp);
}
// The total is summed in 64 bits so that a result above INT_MAX is answered as -1 rather than
// wrapping.
int UTF8ByteLenTotal(const wchar_t* psz, int nCar) noexcept {
    if (psz == nullptr) return 0;
    const size_t n = LongW(psz, nCar);
    int64_t t = 0;
    for (size_t i = 0; i < n; ++i) t += UTF8ByteLen(psz[i]);
    return t > INT_MAX ? -1 : static_cast<int>(t);
}
int UTF32ToUTF8(uint32_t c, char* p) noexcept {
    return p ? Encode(c, p) : 0;
}
uint32_t UTF8ToUTF32(const char* p, int nOctets, int* pnLu) noexcept {
    if (p == nullptr || nOctets <= 0) {
        if (pnLu) *pnLu = 0;
        return 0;
    }
    const char* q = p;
    const wchar_t c = UTF8next(&q, p + nOctets);
    // pnLu receives the bytes consumed: 1 for a malformed or truncated sequence.
    if (pnLu) *pnLu = static_cast<int>(q - p);
    return static_cast<uint32_t>(c);
}

// With pDest null, answers the byte count needed, without the terminator. With a buffer, answers
// -1 when the bytes do not fit. The terminator is written only if room remains. Example: L"é€"
// needs 2 + 3 = 5 bytes; nDest 5 leaves it unterminated, while nDest 6 terminates it.
int nWideToUTF8(const wchar_t* pSource, int nCar, char* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    const size_t n = LongW(pSource, nCar);
    int64_t k = 0;
    char tmp[4];
    for (size_t i = 0; i < n; ++i) {
        const int l = Encode(static_cast<uint32_t>(pSource[i]), tmp);
        if (pDest != nullptr) {
            if (k + l > nDest) return -1;
            std::memcpy(pDest + k, tmp, static_cast<size_t>(l));
        }
        k += l;
        if (k > INT_MAX) return -1;
    }
    if (pDest != nullptr && k < nDest) pDest[k] = 0;
    return static_cast<int>(k);
}
char* WideToUTF8(const wchar_t* pSource, int nCar) noexcept {
    if (pSource == nullptr) return nullptr;
    // Measures first, then passes n + 1 so the terminator always fits in the n + 1 bytes Alloue
    // gives.
    const int n = nWideToUTF8(pSource, nCar, nullptr, 0);
    char* p = n < 0 ? nullptr : Alloue<char>(static_cast<size_t>(n));
    if (p == nullptr) return nullptr;
    nWideToUTF8(pSource, nCar, p, n + 1);
    return p;
}

int UTF8ToWideLen(const char* pSource, int nOctets) noexcept {
    return StrNLenUTF8(pSource, nOctets);
}
int nUTF8ToWide(const char* pSource, int nOctets, wchar_t* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    int k = 0;
    bool bTrop = false;
    PourChaqueUTF8(pSource, nOctets, [&](wchar_t c) {
        if (pDest != nullptr) {
            // Once the buffer is full, the remaining characters are skipped and the whole call
            // answers -1.
            if (k >= nDest) {
                bTrop = true;
                return;
            }
            pDest[k] = c;
        }
        ++k;
    });
    if (bTrop) return -1;
    if (pDest != nullptr && k < nDest) pDest[k] = 0;
    return k;
}
wchar_t* UTF8ToWide(const char* pSource, int nOctets) noexcept {
    if (pSource == nullptr) return nullptr;
    // Same measure-then-fill pattern as WideToUTF8; the caller frees the result.
    const int n = UTF8ToWideLen(pSource, nOctets);
    wchar_t* p = Alloue<wchar_t>(static_cast<size_t>(n));
    if (p == nullptr) return nullptr;
    nUTF8ToWide(pSource, nOctets, p, n + 1);
    return p;
}
int UTF8ToUTF16Len(const char* pSource, int nOctets) noexcept {
    if (pSource == nullptr) return 0;
    int k = 0;
    PourChaqueUTF8(pSource, nOctets,
                   [&](wchar_t c) { k += (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1; });
    return k;
}
int UTF8ToUTF16(const char* pSource, int nOctets, char16_t* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    // Converts through a temporary wide copy. -1 means that copy could not be allocated. With
    // pDest null, the call answers the unit count needed.
    wchar_t* w = UTF8ToWide(pSource, nOctets);
    if (w == nullptr) return -1;
    const int r = WideCharToUTF16(w, -1, pDest, nDest);
    std::free(w);
    return r;
}

// Checks strictly. It rejects 5- and 6-byte leads, truncated sequences, bad continuation bytes,
// overlong forms (through vMin), surrogates and values above 0x10FFFF. Null counts as valid.
// Example: C0 AF decodes to 0x2F, which is below vMin 0x80, so the answer is false.
bool UTF8Valide(const char* pSource, int nOctets) noexcept {
    if (pSource == nullptr) return true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pSource);
    const unsigned char* pFin = p + LongA(pSource, nOctets);
    while (p < pFin) {
        const unsigned c = *p;
        unsigned n;
        uint32_t v, vMin;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2, v = c & 0x1F, vMin = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3, v = c & 0x0F, vMin = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4, v = c & 0x07, vMin = 0x10000;
        } else {
            return false;
        }
        if (static_cast<size_t>(pFin - p) < n) return false;
        for (unsigned k = 1; k < n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            v = (v << 6) | (p[k] & 0x3F);
        }
        if (v < vMin || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        p += n;
    }
    return true;
}

char* MultiByteToUTF8(int nCodePage, const char* pSource, int nOctets) noexcept {
    if (pSource == nullptr) return nullptr;
    const size_t n = LongA(pSource, nOctets);
    // Empty input gives an allocated empty string rather than null, so null always means failure.
    if (n == 0) return static_cast<char*>(std::calloc(1, 1));
    if (n > INT_MAX / 8) return nullptr;
    const uint32_t cp = static_cast<uint32_t>(nCodePage);
    // The first call only measures the wide length, and the second fills the buffer.
    const int nCar = MultiByteToWideChar(cp, 0, pSource, static_cast<int>(n), nullptr, 0);
    if (nCar <= 0) return nullptr;
    wchar_t* w = Alloue<wchar_t>(static_cast<size_t>(nCar));
    if (w == nullptr) return nullptr;
    const int r = MultiByteToWideChar(cp, 0, pSource, static_cast<int>(n), w, nCar);
    char* p = r > 0 ? WideToUTF8(w, r) : nullptr;
    std::free(w);
    return p;
}
char* UTF8ToMultiByte(int nCodePage, const char* pSource, int nOctets) noexcept {
    if (pSource == nullptr) return nullptr;
    wchar_t* w = UTF8ToWide(pSource, nOctets);
    if (w == nullptr) return nullptr;
    char* p = nullptr;
    const int n = static_cast<int>(std::wcslen(w));
    // An empty result is again answered as an allocated empty string, since measuring zero
    // characters would answer 0.
    if (n == 0) {
        p = static_cast<char*>(std::calloc(1, 1));
    } else {
        const uint32_t cp = static_cast<uint32_t>(nCodePage);
        const int nOct = WideCharToMultiByte(cp, 0, w, n, nullptr, 0, nullptr, nullptr);
        p = nOct > 0 ? Alloue<char>(static_cast<size_t>(nOct)) : nullptr;
        if (p != nullptr) {
            const int r = WideCharToMultiByte(cp, 0, w, n, p, nOct, nullptr, nullptr);
            // Terminates at the converted length, or at 0 when the second conversion fails.
            p[r > 0 ? r : 0] = 0;
        }
    }
    std::free(w);
    return p;
}
char* MultiByteToUTF8_CurrentCharset(const char* pSource, int nOctets) noexcept {
    // Uses the code page STR_nGetCurrentCodePage answers, so the result depends on the host's
    // current setting.
    return MultiByteToUTF8(STR_nGetCurrentCodePage(), pSource, nOctets);
}
char* UTF8ToMultiByte_CurrentCharset(const char* pSource, int nOctets) noexcept {
    return UTF8ToMultiByte(STR_nGetCurrentCodePage(), pSource, nOctets);
}

int utf16len(const char16_t* p) noexcept {
    return p ? static_cast<int>(Long16(p, -1)) : 0;
}
// Stops at nMax units or at the terminator, whichever comes first; null answers 0.
int utf16nlen(const char16_t* p, int nMax) noexcept {
    int n = 0;
    while (p && n < nMax && p[n]) ++n;
    return n;
}
// Pads with zeros up to n like strncpy. If s has n or more units, d is left unterminated.
char16_t* utf16ncpy(char16_t* d, const char16_t* s, int n) noexcept {
    int i = 0;
    for (; s && i < n && s[i]; ++i) d[i] = s[i];
    for (; i < n; ++i) d[i] = 0;
    return d;
}
// Equal units skip the locale comparison. Comparison stops at the first unit that differs ignoring
// case, or at a terminator both strings share.
int utf16nicmp(const char16_t* a, const char16_t* b, int n) noexcept {
    for (int i = 0; i < n; ++i) {
        const wchar_t ca = a[i], cb = b[i];
        if (ca != cb) {
            const int r = STR_nCompareCharIgnoreCase(ca, cb);
            if (r != 0) return r;
        }
        if (ca == 0) return 0;
    }
    return 0;
}
// Tries every start position within the first n units of p. An empty q matches at p itself.
const char16_t* utf16niutf16(const char16_t* p, const char16_t* q, int n) noexcept {
    if (p == nullptr || q == nullptr) return nullptr;
    const int nq = utf16len(q);
    const int np = utf16nlen(p, n);
    for (int i = 0; i + nq <= np; ++i)
        if (utf16nicmp(p + i, q, nq) == 0) return p + i;
    return nullptr;
}
// Joins a high surrogate and a following low surrogate into one character; lone surrogates are
// copied unchanged. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
int UTF16ToWideChar(const char16_t* pSource, int nUnites, wchar_t* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    const size_t n = Long16(pSource, nUnites);
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = pSource[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && pSource[i + 1] >= 0xDC00 &&
            pSource[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (pSource[i + 1] - 0xDC00u);
            ++i;
        }
        if (pDest != nullptr) {
            if (k >= nDest) return -1;
            pDest[k] = static_cast<wchar_t>(c);
        }
        ++k;
    }
    if (pDest != nullptr && k < nDest) pDest[k] = 0;
    return k;
}
// Splits characters at or above 0x10000 into a pair. Example: 0x1F600 - 0x10000 = 0xF600, which
// gives D800 + 0x3D = D83D and DC00 + 0x200 = DE00. Values above 0x10FFFF become '?'.
int WideCharToUTF16(const wchar_t* pSource, int nCar, char16_t* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    const size_t n = LongW(pSource, nCar);
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(pSource[i]);
        char16_t u[2];
        int l = 1;
        if (c > 0x10FFFF) {
            u[0] = u'?';
        } else if (c >= 0x10000) {
            u[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            u[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            l = 2;
        } else {
            u[0] = static_cast<char16_t>(c);
        }
        if (pDest != nullptr) {
            if (k + l > nDest) return -1;
            for (int j = 0; j < l; ++j) pDest[k + j] = u[j];
        }
        k += l;
    }
    if (pDest != nullptr && k < nDest) pDest[k] = 0;
    return k;
}
namespace {
// Measures, then fills with nCar + 1 so the terminator fits; the caller frees the result.
wchar_t* UTF16VersLarge(const char16_t* p, int n) {
    const int nCar = UTF16ToWideChar(p, n, nullptr, 0);
    wchar_t* w = Alloue<wchar_t>(static_cast<size_t>(nCar));
    if (w != nullptr) UTF16ToWideChar(p, n, w, nCar + 1);
    return w;
}
}  // namespace
char* UTF16ToUtf8(const char16_t* pSource, int nUnites) noexcept {
    if (pSource == nullptr) return nullptr;
    wchar_t* w = UTF16VersLarge(pSource, nUnites);
    char* p = w ? WideToUTF8(w) : nullptr;
    std::free(w);
    return p;
}
char* UTF16ToMultiByte(int nCodePage, const char16_t* pSource, int nUnites) noexcept {
    // Goes through UTF-8 and wide text; each intermediate buffer is freed here.
    char* u = UTF16ToUtf8(pSource, nUnites);
    char* p = u ? UTF8ToMultiByte(nCodePage, u) : nullptr;
    std::free(u);
    return p;
}
char16_t* MultiByteToUTF16(int nCodePage, const char* pSource, int nOctets) noexcept {
    char* u = MultiByteToUTF8(nCodePage, pSource, nOctets);
    if (u == nullptr) return nullptr;
    const int n = UTF8ToUTF16Len(u);
    char16_t* p = Alloue<char16_t>(static_cast<size_t>(n));
    // Passes n + 1 so the UTF-16 terminator fits in the Alloue buffer.
    if (p != nullptr) UTF8ToUTF16(u, -1, p, n + 1);
    std::free(u);
    return p;
}

int UTF32ToWideChar(const uint32_t* s, int n, wchar_t* d) noexcept {
    if (s == nullptr || d == nullptr || n <= 0) return 0;
    // Copies n four-byte units unchanged, so the result is only meaningful where wchar_t is 32
    // bits wide.
    std::memcpy(d, s, static_cast<size_t>(n) * 4);
    return n;
}
int WideCharToUTF32(const wchar_t* s, int n, uint32_t* d) noexcept {
    if (s == nullptr || d == nullptr || n <= 0) return 0;
    std::memcpy(d, s, static_cast<size_t>(n) * 4);
    return n;
}

bool STR_bIsCp1252(wchar_t c, unsigned char* pbyOut) noexcept {
    // 0x00-0x7F and 0xA0-0xFF are the same byte in Windows-1252; only the 32 characters from 0x80
    // to 0x9F need the table. Example: U+20AC gives 0x80.
    if ((c >= 0 && c < 0x80) || (c >= 0xA0 && c <= 0xFF)) {
        if (pbyOut) *pbyOut = static_cast<unsigned char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kCp1252_80[i] != 0 && kCp1252_80[i] == c) {
            if (pbyOut) *pbyOut = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}
bool STR_bIsCp1252(const wchar_t* psz) noexcept {
    for (; psz && *psz; ++psz)
        if (!STR_bIsCp1252(*psz)) return false;
    return true;
}
unsigned char STR_ToCP1252(wchar_t c, unsigned char byDefaut, bool* pbEchec) noexcept {
    unsigned char b;
    if (STR_bIsCp1252(c, &b)) return b;
    // pbEchec is only ever set to true, so the caller clears it once and can collect failures
    // across many calls.
    if (pbEchec) *pbEchec = true;
    return byDefaut;
}
wchar_t STR_FromCP1252(unsigned char by) noexcept {
    // Unassigned bytes such as 0x81 come back as their own value.
    if (by >= 0x80 && by < 0xA0 && kCp1252_80[by - 0x80] != 0) return kCp1252_80[by - 0x80];
    return by;
}
int STR_CP1252ToWideChar(const char* pSource, int nOctets, wchar_t* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    const size_t n = LongA(pSource, nOctets);
    if (n > INT_MAX) return -1;
    // Each byte gives one wide character, so the needed length equals the byte count.
    if (pDest == nullptr) return static_cast<int>(n);
    if (n > static_cast<size_t>(nDest)) return -1;
    for (size_t i = 0; i < n; ++i)
        pDest[i] = STR_FromCP1252(static_cast<unsigned char>(pSource[i]));
    if (n < static_cast<size_t>(nDest)) pDest[n] = 0;
    return static_cast<int>(n);
}

bool STR_bIsANSI7(const wchar_t* psz) noexcept {
    for (; psz && *psz; ++psz)
        if (*psz < 0 || *psz >= 128) return false;
    return true;
}
char STR_ToAnsi7(wchar_t c, char cDefaut) noexcept {
    return (c >= 0 && c < 128) ? static_cast<char>(c) : cDefaut;
}
wchar_t STR_FromAnsi7(char c) noexcept {
    // Bytes of 128 and above become '?'.
    return static_cast<unsigned char>(c) < 128 ? static_cast<wchar_t>(c) : L'?';
}

wchar_t* _i64towNrx(int64_t n, wchar_t* p, int nBase) noexcept {
    // A sign is printed only for base 10 (or an invalid base, which becomes 10). Other bases print
    // the two's-complement bits, so -1 in base 16 gives "ffffffffffffffff". Taking 0 minus the
    // unsigned value also handles INT64_MIN.
    const bool bNeg = n < 0 && (nBase == 10 || nBase < 2 || nBase > 36);
    const uint64_t v = bNeg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    return EntierVersTexte(v, bNeg, p, nBase);
}
wchar_t* _ui64towNrx(uint64_t n, wchar_t* p, int nBase) noexcept {
    return EntierVersTexte(n, false, p, nBase);
}
char* _i64toaNrx(int64_t n, char* p, int nBase) noexcept {
    const bool bNeg = n < 0 && (nBase == 10 || nBase < 2 || nBase > 36);
    const uint64_t v = bNeg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    return EntierVersTexte(v, bNeg, p, nBase);
}
char* _ui64toaNrx(uint64_t n, char* p, int nBase) noexcept {
    return EntierVersTexte(n, false, p, nBase);
}
int64_t _wtoi64Nrx(const wchar_t* p) noexcept {
    if (p == nullptr) return 0;
    while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r') ++p;
    bool bNeg = false;
    if (*p == L'-' || *p == L'+') bNeg = *p++ == L'-';
    uint64_t v = 0;
    // Negative input may reach 2^63, so INT64_MIN's magnitude fits; 0 - v then wraps back to
    // INT64_MIN.
    const uint64_t nMax = bNeg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - L'0');
        if (v > nMax) {
            v = nMax;
            while (*p >= L'0' && *p <= L'9') ++p;
            break;
        }
    }
    return bNeg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}
double wtof(const wchar_t* p) noexcept {
    const yv::rt::CLocaleC c;
    // Null answers 0.0. Text after the number is ignored because the end pointer is discarded.
    return p ? std::wcstod(p, nullptr) : 0.0;
}
wchar_t* _wgcvt(double d, int nChiffres, wchar_t* p) noexcept {
    if (p == nullptr) return nullptr;
    // The digit count is clamped to 1..17; 17 significant digits are enough to print any double
    // exactly. p must hold 32 wide characters, since swprintf writes at most that many.
    if (nChiffres < 1) nChiffres = 1;
    if (nChiffres > 17) nChiffres = 17;
    const yv::rt::CLocaleC c;
    std::swprintf(p, 32, L"%.*g", nChiffres, d);
    return p;
}
