// Win32-style small helpers: MulDiv, rectangles, integer-to-text, in-place case change and
// filling, bounded lengths, memory search, hexadecimal reading, path building, code page to
// code page conversion, and the letter-or-digit test of Windows-1252.
//
// Rectangles follow Win32: a rectangle holds the points with left <= x < right and
// top <= y < bottom, and is empty when right <= left or bottom <= top.  Coordinates are 32-bit;
// arithmetic on them wraps (as on Windows) instead of overflowing.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "runtime/codepage.h"
#include "runtime/hex_digit.h"
#include "runtime/portability.h"

// ------------------------------------------------------------------------------------- MulDiv

int MulDiv(int a, int b, int c) noexcept {
    // Windows' MulDiv also signals a zero divisor with -1, so a true result of -1 cannot be told
    // apart from a failure.
    if (c == 0) return -1;
    // Both factors fit in 32 bits, so the 64-bit product cannot overflow.
    const int64_t p = static_cast<int64_t>(a) * b;  // |p| < 2^62: no overflow
    const bool bNegative = (p < 0) != (c < 0);
    // Negating in unsigned arithmetic gives the magnitude even where negating the signed value
    // could overflow.
    const uint64_t nAbsP = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
    const uint64_t nAbsC =
        c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    // Adding half the divisor rounds to the nearest result; for example MulDiv(3, 5, 2) gives (15
    // + 1) / 2 = 8, and MulDiv(-3, 5, 2) gives -8.
    const uint64_t q = (nAbsP + nAbsC / 2) / nAbsC;  // rounded half away from zero
    // A negative result may reach 2^31 because INT_MIN has that magnitude; anything larger does
    // not fit in an int and yields -1.
    if (bNegative ? q > 0x80000000ULL : q > 0x7FFFFFFFULL) return -1;
    return bNegative ? static_cast<int>(0 - static_cast<int64_t>(q)) : static_cast<int>(q);
}

// ---------------------------------------------------------------------------------- rectangles

namespace {

// Adding as uint32_t wraps modulo 2^32 rather than causing signed overflow, matching the 32-bit
// wrapping described above.
LONG Add(LONG a, LONG b) {
    return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
LONG Sub(LONG a, LONG b) {
    return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Width and height are compared directly, not computed, so a rectangle whose right lies below its
// left counts as empty.
bool bEmpty(const tagRECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// Returns FALSE without writing anything when either pointer is null.
BOOL CopyRect(tagRECT* pDest, const tagRECT* pSource) noexcept {
    if (pDest == nullptr || pSource == nullptr) return FALSE;
    *pDest = *pSource;
    return TRUE;
}

// A null pointer counts as an empty rectangle.
BOOL IsRectEmpty(const tagRECT* pRect) noexcept {
    return pRect == nullptr || bEmpty(*pRect);
}

BOOL PtInRect(const tagRECT* pRect, tagPOINT pt) noexcept {
    if (pRect == nullptr) return FALSE;
    // Right and bottom edges are excluded, so (10, 5) lies outside {0, 0, 10, 10}.
    return pt.x >= pRect->left && pt.x < pRect->right && pt.y >= pRect->top && pt.y < pRect->bottom;
}

BOOL SetRectEmpty(tagRECT* pRect) noexcept {
    if (pRect == nullptr) return FALSE;
    *pRect = tagRECT{0, 0, 0, 0};
    return TRUE;
}

BOOL SetRect(tagRECT* pRect, int left, int top, int right, int bottom) noexcept {
    if (pRect == nullptr) return FALSE;
    *pRect = tagRECT{left, top, right, bottom};
    return TRUE;
}

BOOL EqualRect(const tagRECT* a, const tagRECT* b) noexcept {
    if (a == nullptr || b == nullptr) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// A negative dx or dy shrinks the rectangle; the result is not checked for emptiness.
BOOL InflateRect(tagRECT* pRect, int dx, int dy) noexcept {
    if (pRect == nullptr) return FALSE;
    pRect->left = Sub(pRect->left, dx);
    pRect->right = Add(pRect->right, dx);
    pRect->top = Sub(pRect->top, dy);
    pRect->bottom = Add(pRect->bottom, dy);
    return TRUE;
}

BOOL OffsetRect(tagRECT* pRect, int dx, int dy) noexcept {
    if (pRect == nullptr) return FALSE;
    pRect->left = Add(pRect->left, dx);
    pRect->right = Add(pRect->right, dx);
    pRect->top = Add(pRect->top, dy);
    pRect->bottom = Add(pRect->bottom, dy);
    return TRUE;
}

BOOL UnionRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept {
    if (pDest == nullptr || a == nullptr || b == nullptr) return FALSE;
    // The inputs are copied first, so pDest may be the same object as a or b.
    const tagRECT ra = *a, rb = *b;
    // Empty inputs are ignored rather than widening the union; for example {0,0,0,0} united with
    // {5,5,8,8} gives {5,5,8,8}, not {0,0,8,8}.
    if (bEmpty(ra) && bEmpty(rb)) {
        SetRectEmpty(pDest);
        return FALSE;
    }
    if (bEmpty(ra))
        *pDest = rb;
    else if (bEmpty(rb))
        *pDest = ra;
    else
        *pDest = tagRECT{ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
                         ra.right > rb.right ? ra.right : rb.right,
                         ra.bottom > rb.bottom ? ra.bottom : rb.bottom};
    return TRUE;
}

BOOL IntersectRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept {
    if (pDest == nullptr || a == nullptr || b == nullptr) return FALSE;
    // Copies let pDest alias either input, since r is built entirely before anything is written.
    const tagRECT ra = *a, rb = *b;
    // The overlap uses the larger left and top and the smaller right and bottom; {0,0,10,10} with
    // {5,5,20,20} gives {5,5,10,10}.
    const tagRECT r{ra.left > rb.left ? ra.left : rb.left, ra.top > rb.top ? ra.top : rb.top,
                    ra.right < rb.right ? ra.right : rb.right,
                    ra.bottom < rb.bottom ? ra.bottom : rb.bottom};
    // When there is no overlap, pDest is still written, but as an all-zero rectangle.
    if (bEmpty(ra) || bEmpty(rb) || bEmpty(r)) {
        SetRectEmpty(pDest);
        return FALSE;
    }
    *pDest = r;
    return TRUE;
}

BOOL SubtractRect(tagRECT* pDest, const tagRECT* a, const tagRECT* b) noexcept {
    if (pDest == nullptr || a == nullptr || b == nullptr) return FALSE;
    const tagRECT ra = *a;
    if (bEmpty(ra)) {
        SetRectEmpty(pDest);
        return FALSE;
    }
    tagRECT r = ra;
    tagRECT i;
    // The intersection is taken with the local copy ra, so pDest may alias a or b.
    if (IntersectRect(&i, &ra, b)) {
        // Only a cut across the whole width or height leaves a rectangle.
        if (i.left == ra.left && i.right == ra.right) {
            // For example, ra {0,0,10,10} minus b {0,0,10,4} covers the full width from the top,
            // giving {0,4,10,10}; a b lying inside ra leaves ra unchanged.
            if (i.top == ra.top)
                r.top = i.bottom;
            else if (i.bottom == ra.bottom)
                r.bottom = i.top;
        } else if (i.top == ra.top && i.bottom == ra.bottom) {
            if (i.left == ra.left)
                r.left = i.right;
            else if (i.right == ra.right)
                r.right = i.left;
        }
    }
    *pDest = r;
    // A b that covers all of ra moves one edge onto the other, which lands here and returns FALSE.
    if (bEmpty(r)) {
        SetRectEmpty(pDest);
        return FALSE;
    }
    return TRUE;
}

// ------------------------------------------------------------------------------ integer to text

namespace {

template <typename T>
T* IntegerToText(uint64_t nMagnitude, bool bNegative, T* pszBuffer, int nRadix) {
    if (pszBuffer == nullptr) return nullptr;
    if (nRadix < 2 || nRadix > 36) {
        pszBuffer[0] = 0;
        return pszBuffer;
    }
    // 72 slots exceed the 64 digits of a 64-bit value in radix 2, the longest possible output.
    T sz[72];
    size_t n = 0;
    do {
        const int d = static_cast<int>(nMagnitude % static_cast<unsigned>(nRadix));
        // Digits above 9 are lowercase letters, so 255 in radix 16 gives "ff".
        sz[n++] = static_cast<T>(d < 10 ? '0' + d : 'a' + d - 10);
        nMagnitude /= static_cast<unsigned>(nRadix);
    } while (nMagnitude != 0);
    size_t k = 0;
    if (bNegative) pszBuffer[k++] = static_cast<T>('-');
    while (n > 0) pszBuffer[k++] = sz[--n];
    pszBuffer[k] = 0;
    return pszBuffer;
}

// Negating in unsigned arithmetic also gives the magnitude of INT64_MIN, which signed negation
// cannot represent.
uint64_t Magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

char* itoa(int32_t nValue, char* pszBuffer, int nRadix) noexcept {
    // Only radix 10 writes a minus sign; other radices print the bit pattern as unsigned, so
    // itoa(-255, buf, 16) gives "ffffff01" while radix 10 gives "-255".
    if (nRadix == 10) return IntegerToText(Magnitude(nValue), nValue < 0, pszBuffer, nRadix);
    return IntegerToText(static_cast<uint32_t>(nValue), false, pszBuffer, nRadix);
}
char* ultoa(uint32_t nValue, char* pszBuffer, int nRadix) noexcept {
    return IntegerToText(nValue, false, pszBuffer, nRadix);
}
// In radix 2, -1 prints as 64 ones, which is the longest output these functions produce.
char* i64toa(int64_t nValue, char* pszBuffer, int nRadix) noexcept {
    if (nRadix == 10) return IntegerToText(Magnitude(nValue), nValue < 0, pszBuffer, nRadix);
    return IntegerToText(static_cast<uint64_t>(nValue), false, pszBuffer, nRadix);
}
char* ui64toa(uint64_t nValue, char* pszBuffer, int nRadix) noexcept {
    return IntegerToText(nValue, false, pszBuffer, nRadix);
}
wchar_t* itow(int32_t nValue, wchar_t* pszBuffer, int nRadix) noexcept {
    if (nRadix == 10) return IntegerToText(Magnitude(nValue), nValue < 0, pszBuffer, nRadix);
    return IntegerToText(static_cast<uint32_t>(nValue), false, pszBuffer, nRadix);
}
wchar_t* ultow(uint32_t nValue, wchar_t* pszBuffer, int nRadix) noexcept {
    return IntegerToText(nValue, false, pszBuffer, nRadix);
}
wchar_t* i64tow(int64_t nValue, wchar_t* pszBuffer, int nRadix) noexcept {
    if (nRadix == 10) return IntegerToText(Magnitude(nValue), nValue < 0, pszBuffer, nRadix);
    return IntegerToText(static_cast<uint64_t>(nValue), false, pszBuffer, nRadix);
}
wchar_t* ui64tow(uint64_t nValue, wchar_t* pszBuffer, int nRadix) noexcept {
    return IntegerToText(nValue, false, pszBuffer, nRadix);
}

// ------------------------------------------------------------------------ case, fill, lengths

wchar_t* my_struprW(wchar_t* psz) noexcept {
    // A null pointer is returned unchanged; the result of towupper depends on the current C
    // locale.
    for (wchar_t* p = psz; p != nullptr && *p != L'\0'; ++p)
        *p = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
    return psz;
}
wchar_t* my_strlwrW(wchar_t* psz) noexcept {
    for (wchar_t* p = psz; p != nullptr && *p != L'\0'; ++p)
        *p = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p)));
    return psz;
}
char* my_struprA(char* psz) noexcept {
    for (char* p = psz; p != nullptr && *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return psz;
}
char* my_strlwrA(char* psz) noexcept {
    for (char* p = psz; p != nullptr && *p != '\0'; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return psz;
}

wchar_t* wcsset(wchar_t* psz, wchar_t c) noexcept {
    for (wchar_t* p = psz; p != nullptr && *p != L'\0'; ++p) *p = c;
    return psz;
}
wchar_t* wcsnset(wchar_t* psz, wchar_t c, size_t n) noexcept {
    // At most n characters change; filling stops earlier at the terminator, which is never
    // overwritten.
    for (wchar_t* p = psz; p != nullptr && n > 0 && *p != L'\0'; ++p, --n) *p = c;
    return psz;
}
char* _strset(char* psz, int c) noexcept {
    for (char* p = psz; p != nullptr && *p != '\0'; ++p) *p = static_cast<char>(c);
    return psz;
}
char* _strnset(char* psz, int c, size_t n) noexcept {
    for (char* p = psz; p != nullptr && n > 0 && *p != '\0'; ++p, --n) *p = static_cast<char>(c);
    return psz;
}

// Returns nMax when no terminator is found among the first nMax characters, and 0 for a null
// pointer.
size_t xwcsnlen(const wchar_t* psz, size_t nMax) noexcept {
    size_t n = 0;
    if (psz != nullptr)
        while (n < nMax && psz[n] != L'\0') ++n;
    return n;
}
size_t xstrnlen(const char* psz, size_t nMax) noexcept {
    size_t n = 0;
    if (psz != nullptr)
        while (n < nMax && psz[n] != '\0') ++n;
    return n;
}

const void* xmemmem(const void* pHaystack, size_t nHaystack, const void* pNeedle,
                    size_t nNeedle) noexcept {
    // An empty needle matches at the start of the haystack, even a null one.
    if (nNeedle == 0) return pHaystack;
    if (pHaystack == nullptr || pNeedle == nullptr || nNeedle > nHaystack) return nullptr;
    const auto* h = static_cast<const unsigned char*>(pHaystack);
    const auto* n = static_cast<const unsigned char*>(pNeedle);
    // nLast is the last start position where the whole needle still fits.
    const size_t nLast = nHaystack - nNeedle;
    for (size_t i = 0; i <= nLast; ++i) {
        // memchr jumps to the next occurrence of the needle's first byte, and memcmp runs only
        // there; searching "abcabd" for "abd" tests positions 0 and 3.
        const void* p = std::memchr(h + i, n[0], nLast - i + 1);
        if (p == nullptr) return nullptr;
        // i moves to the candidate, and the loop's ++i resumes just past it if memcmp fails.
        i = static_cast<size_t>(static_cast<const unsigned char*>(p) - h);
        if (std::memcmp(h + i, n, nNeedle) == 0) return h + i;
    }
    return nullptr;
}

// ------------------------------------------------------------------------------- hexadecimal

namespace {

template <typename T>
uint32_t HexToInteger(const T* psz, int nLength) {
    uint32_t n = 0;
    for (int i = 0; psz != nullptr && i < nLength; ++i) {
        const int d = nValeurChiffreHexa(psz[i]);
        // Reading stops at the first character for which nValeurChiffreHexa returns a negative
        // value, so "12G4" gives 0x12.
        if (d < 0) break;
        n = (n << 4) | static_cast<uint32_t>(d);
    }
    return n;
}

}  // namespace

uint32_t nGetEntierHexa(const wchar_t* psz, int nLength) noexcept {
    return HexToInteger(psz, nLength);
}
uint32_t nGetEntierHexa(const char* psz, int nLength) noexcept {
    return HexToInteger(psz, nLength);
}
// Reads at most four characters, stopping earlier at the first character that is not a hexadecimal
// digit.
uint32_t nGetEntierHexa4(const wchar_t* psz) noexcept {
    return HexToInteger(psz, 4);
}
uint32_t nGetEntierHexa4(const char* psz) noexcept {
    return HexToInteger(psz, 4);
}

// ------------------------------------------------------------------------------------ makepath

namespace {

template <typename T>
struct PathWriter {
    T* p;
    size_t n = 0;
    void Put(T c) {
        // One slot is always kept for the terminator; characters past kMakePathMax - 1 are dropped
        // without any error.
        if (n + 1 < kMakePathMax) p[n++] = c;
    }
    void Put(const T* s) {
        while (s != nullptr && *s != 0) Put(*s++);
    }
};

template <typename T>
void MakePath(T* pszResult, const T* pszDirectory, const T* pszName, const T* pszExtension) {
    if (pszResult == nullptr) return;
    PathWriter<T> w{pszResult};
    if (pszDirectory != nullptr && pszDirectory[0] != 0) {
        w.Put(pszDirectory);
        const T cLast = w.n > 0 ? pszResult[w.n - 1] : 0;
        // A separator is added only when the directory does not already end in one; "dir" and
        // "file" give "dir/file".
        if (cLast != '/' && cLast != '\\') w.Put(static_cast<T>('/'));
    }
    w.Put(pszName);
    if (pszExtension != nullptr && pszExtension[0] != 0) {
        // A missing dot is supplied, so "txt" and ".txt" both give "name.txt".
        if (pszExtension[0] != '.') w.Put(static_cast<T>('.'));
        w.Put(pszExtension);
    }
    // w.n is below kMakePathMax, so the terminator lands inside the buffer the writer was limited
    // to.
    pszResult[w.n] = 0;
}

}  // namespace

void makepath(wchar_t* pszResult, const wchar_t* /*pszDrive*/, const wchar_t* pszDirectory,
              const wchar_t* pszName, const wchar_t* pszExtension) noexcept {
    MakePath(pszResult, pszDirectory, pszName, pszExtension);
}

void makepath(char* pszResult, const char* /*pszDrive*/, const char* pszDirectory,
              const char* pszName, const char* pszExtension) noexcept {
    MakePath(pszResult, pszDirectory, pszName, pszExtension);
}

// ---------------------------------------------------------------------- code page to code page

int MultiByteToMultiByte(UINT nCodePageSource, UINT nCodePageDest, const char* pSource, int nSource,
                         char* pDest, int nDest) noexcept {
    if (pSource == nullptr) return 0;
    // Through wide text: count, convert, then convert or count again.
    const int nWide = MultiByteToWideChar(nCodePageSource, 0, pSource, nSource, nullptr, 0);
    // A failed or empty first count returns 0 before any allocation.
    if (nWide <= 0) return 0;
    auto* pWide = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(nWide) * sizeof(wchar_t)));
    if (pWide == nullptr) return 0;
    int r = 0;
    // The second call must fill exactly nWide characters; otherwise the function returns 0.
    if (MultiByteToWideChar(nCodePageSource, 0, pSource, nSource, pWide, nWide) == nWide)
        r = WideCharToMultiByte(nCodePageDest, 0, pWide, nWide, nDest > 0 ? pDest : nullptr,
                                nDest > 0 ? nDest : 0, nullptr, nullptr);
    std::free(pWide);
    return r;
}

// ---------------------------------------------------------------- letters and digits of 1252

BOOL LinuxIsCharAlphaNumericA(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return TRUE;
    switch (b) {
        case 0x83:  // ƒ
        case 0x8A:  // Š
        case 0x8C:  // Œ
        case 0x8E:  // Ž
        case 0x9A:  // š
        case 0x9C:  // œ
        case 0x9E:  // ž
        case 0x9F:  // Ÿ
        case 0xAA:  // ª
        case 0xB2:  // ²
        case 0xB3:  // ³
        case 0xB5:  // µ
        case 0xB9:  // ¹
        case 0xBA:  // º
            return TRUE;
        default:
            return b >= 0xC0 && b != 0xD7 && b != 0xF7 ? TRUE : FALSE;  // À-ÿ less × and ÷
    }
}
