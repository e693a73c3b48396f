// Small STR_ helpers, heap buffer creation and the exported STRG_ readers (see strfunc.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/strfunc.h"

namespace {

// Counts units up to the first terminator but never past nMax, so a buffer that may lack a
// terminator can be measured safely by passing its size. A null text or a non-positive maximum
// gives 0.
template <typename T>
int LenBorne(const T* p, int nMax) {
    if (p == nullptr || nMax <= 0) return 0;
    int n = 0;
    while (n < nMax && p[n]) ++n;
    return n;
}

template <typename T>
size_t Long(const T* p) {
    if (p == nullptr) return 0;
    if constexpr (sizeof(T) == 1)
        return std::strlen(p);
    else
        return std::wcslen(p);
}

// Allocates n + 1 units and writes a terminator first, so the buffer is already a valid empty
// text. Requests of 2^30 units or more answer null before the byte size is computed.
template <typename T>
T* Cree(size_t n) {
    if (n >= (size_t{1} << 30)) return nullptr;
    T* p = static_cast<T*>(std::malloc((n + 1) * sizeof(T)));
    if (p) p[0] = 0;
    return p;
}

// Allocates exactly na + nb units plus a terminator and copies a, then b. A null part is only read
// when its length is non-zero; the callers get lengths from Long and LenBorne, which give 0 for
// null.
template <typename T>
T* CreeCopie(const T* a, size_t na, const T* b, size_t nb) {
    T* p = Cree<T>(na + nb);
    if (p == nullptr) return nullptr;
    if (na) std::memcpy(p, a, na * sizeof(T));
    if (nb) std::memcpy(p + na, b, nb * sizeof(T));
    p[na + nb] = 0;
    return p;
}

// Measures at most nTaille - 1 units, so a full buffer with no terminator is not read past its
// end. Fills with c up to the last unit and always terminates there. Example: nTaille 6 holding
// "ab" becomes "abccc", with the terminator in unit 5.
template <typename T>
void Complete(T* p, int nTaille, T c) {
    if (p == nullptr || nTaille <= 0) return;
    int n = LenBorne(p, nTaille - 1);
    for (; n < nTaille - 1; ++n) p[n] = c;
    p[nTaille - 1] = 0;
}

template <typename T>
void SupprimeDroite(T* p, T c) {
    size_t n = Long(p);
    while (n > 0 && p[n - 1] == c) p[--n] = 0;
}

// Tries the needle at each start where it still fits inside the first np units. A negative nMax
// means the whole text. The bounded public wrappers pass 0 for a negative n, so then only an empty
// needle matches; an empty needle returns p itself. With bSansCasse, units that differ exactly are
// compared again through the case-insensitive character comparison.
template <typename T>
const T* Cherche(const T* p, const T* q, int nMax, bool bSansCasse) {
    if (p == nullptr || q == nullptr) return nullptr;
    const size_t nq = Long(q);
    const size_t np = nMax < 0 ? Long(p) : static_cast<size_t>(LenBorne(p, nMax));
    if (nq == 0) return p;
    for (size_t i = 0; i + nq <= np; ++i) {
        size_t k = 0;
        while (k < nq && (p[i + k] == q[k] ||
                          (bSansCasse && STR_nCompareCharIgnoreCase(p[i + k], q[k]) == 0)))
            ++k;
        if (k == nq) return p + i;
    }
    return nullptr;
}

// An empty prefix always matches. memcmp runs only after the length check, so it never reads past
// the end of p.
template <typename T>
bool Debut(const T* p, const T* q) {
    const size_t n = Long(q);
    return n <= Long(p) && (n == 0 || std::memcmp(p, q, n * sizeof(T)) == 0);
}

template <typename T>
bool RienDeLisible(const T* p) {
    for (; p && *p; ++p)
        if (*p != T('\t') && *p != T('\n') && *p != T('\r') && *p != T(' ')) return false;
    return true;
}

// *pnTaille counts bytes, not units, and nOctets / sizeof(T) is the unit index. Before each read
// the buffer is grown so that at least 8 bytes remain, enough for the next unit and the
// terminator. Example for char: with 249 bytes stored, 7 remain, so the buffer goes from 256 to
// 512 bytes.
template <typename T>
int LitLigne(T** pp, int* pnTaille, FILE* pf, int (*LitCar)(FILE*)) {
    if (pp == nullptr || pnTaille == nullptr || pf == nullptr) return -1;
    constexpr int kPas = 256;
    if (*pp == nullptr) {
        *pp = static_cast<T*>(std::malloc(kPas));
        if (*pp == nullptr) return -12;
        *pnTaille = kPas;
    }
    int nOctets = 0;    // bytes stored
    int nConsomme = 0;  // bytes read from the stream
    for (;;) {
        if (*pnTaille - nOctets < 8) {
            // The INT32_MAX test keeps *pnTaille + kPas from overflowing int; that case is treated
            // as an allocation failure.
            T* q = *pnTaille > INT32_MAX - kPas
                       ? nullptr
                       : static_cast<T*>(std::realloc(*pp, static_cast<size_t>(*pnTaille) + kPas));
            if (q == nullptr) {
                // On failure the text read so far is still terminated when a terminator fits, so
                // the caller's buffer stays a usable text.
                if (nOctets + static_cast<int>(sizeof(T)) <= *pnTaille)
                    (*pp)[nOctets / sizeof(T)] = 0;
                return -12;
            }
            *pp = q;
            *pnTaille += kPas;
        }
        const int c = LitCar(pf);
        if (c == -1) break;
        // Bytes taken from the stream. These differ from the bytes stored only for the 16-bit
        // reader, which takes 2 bytes per character while storing sizeof(T).
        nConsomme += static_cast<int>(LitCar == STRG_nGetCharW16 ? 2 : sizeof(T));
        (*pp)[nOctets / sizeof(T)] = static_cast<T>(c);
        nOctets += sizeof(T);
        if (c == '\n') break;
    }
    (*pp)[nOctets / sizeof(T)] = 0;
    // A stream that ends before any character gives -1. One that ends after partial text returns
    // that text with its byte count.
    return nConsomme == 0 ? -1 : nConsomme;
}

}  // namespace

int STR_nLenA(const char* psz, int nMax) noexcept {
    return LenBorne(psz, nMax);
}
int STR_nLenW(const wchar_t* psz, int nMax) noexcept {
    return LenBorne(psz, nMax);
}
void STR_Complete(char* p, int n, char c) noexcept {
    Complete(p, n, c);
}
void STR_Complete(wchar_t* p, int n, wchar_t c) noexcept {
    Complete(p, n, c);
}
void STR_SuppressRightCar(char* p, char c) noexcept {
    SupprimeDroite(p, c);
}
void STR_SuppressRightCar(wchar_t* p, wchar_t c) noexcept {
    SupprimeDroite(p, c);
}
// Negative bounds are clamped to 0 so that Cherche does not read them as its whole-text marker.
const wchar_t* STR_pszStrnstr(const wchar_t* p, const wchar_t* q, int n) noexcept {
    return Cherche(p, q, n < 0 ? 0 : n, false);
}
const char* STR_strnstrA(const char* p, const char* q, int n) noexcept {
    return Cherche(p, q, n < 0 ? 0 : n, false);
}
const wchar_t* STR_pszUpStrstr(const wchar_t* p, const wchar_t* q) noexcept {
    return Cherche(p, q, -1, true);
}
const wchar_t* STR_StrIStr(const wchar_t* p, const wchar_t* q) noexcept {
    return Cherche(p, q, -1, true);
}
const char* STR_strnistrA(const char* p, const char* q, int n) noexcept {
    return Cherche(p, q, n < 0 ? 0 : n, true);
}
bool STR_bDebut(const wchar_t* p, const wchar_t* q) noexcept {
    return Debut(p, q);
}
bool STR_bDebut(const char* p, const char* q) noexcept {
    return Debut(p, q);
}
bool STR_bContainSpace(const wchar_t* p) noexcept {
    return p != nullptr && std::wcschr(p, L' ') != nullptr;
}
bool STR_bNeContientRienDeLisibleA(const char* p) noexcept {
    return RienDeLisible(p);
}
bool STR_bNeContientRienDeLisibleW(const wchar_t* p) noexcept {
    return RienDeLisible(p);
}

// A negative size answers null; 0 gives a one-unit buffer holding an empty text.
char* STR_pszCreateA(int n) noexcept {
    return n < 0 ? nullptr : Cree<char>(static_cast<size_t>(n));
}
char* STR_pszCreateA(const char* p) noexcept {
    return CreeCopie<char>(p, Long(p), nullptr, 0);
}
// Copies at most n characters and stops earlier at the source's terminator. A null source yields
// an allocated empty text, not null.
char* STR_pszCreateA(const char* p, int n) noexcept {
    return CreeCopie<char>(p, static_cast<size_t>(LenBorne(p, n)), nullptr, 0);
}
char* STR_pszCreateA(const char* a, const char* b) noexcept {
    return CreeCopie<char>(a, Long(a), b, Long(b));
}
wchar_t* STR_pszCreateW(int n) noexcept {
    return n < 0 ? nullptr : Cree<wchar_t>(static_cast<size_t>(n));
}
wchar_t* STR_pszCreateW(const wchar_t* p) noexcept {
    return CreeCopie<wchar_t>(p, Long(p), nullptr, 0);
}
wchar_t* STR_pszCreateW(const wchar_t* p, int n) noexcept {
    return CreeCopie<wchar_t>(p, static_cast<size_t>(LenBorne(p, n)), nullptr, 0);
}
wchar_t* STR_pszCreateW(const wchar_t* a, const wchar_t* b) noexcept {
    return CreeCopie<wchar_t>(a, Long(a), b, Long(b));
}
// Copies first, then maps each character in place. A failed copy returns null, and the loop skips
// it.
wchar_t* STR_pszCreateStandard(const wchar_t* p) noexcept {
    wchar_t* r = STR_pszCreateW(p);
    for (wchar_t* q = r; q && *q; ++q) *q = STR_nMapCharIgnoreCaseAccent(*q);
    return r;
}

extern "C" {
wchar_t* STRG_pszCreate(int n) {
    return STR_pszCreateW(n);
}

// Assembles the four bytes in little-endian order whatever the host byte order. A partial unit at
// the end of the stream reads as the end.
int STRG_nGetCharW(FILE* pf) {
    uint8_t b[4];
    if (pf == nullptr || std::fread(b, 1, 4, pf) != 4) return -1;
    return static_cast<int>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
int STRG_nGetCharW16(FILE* pf) {
    uint8_t b[2];
    if (pf == nullptr || std::fread(b, 1, 2, pf) != 2) return -1;
    return b[0] | b[1] << 8;
}
int STRG_nGetCharA(FILE* pf) {
    if (pf == nullptr) return -1;
    const int c = std::fgetc(pf);
    return c == EOF ? -1 : c;  // 0..255: byte 0xFF must not read as the end
}
int STRG_nGetLineW(wchar_t** pp, int* pnTaille, FILE* pf) {
    return LitLigne(pp, pnTaille, pf, STRG_nGetCharW);
}
int STRG_nGetLineA(char** pp, int* pnTaille, FILE* pf) {
    return LitLigne(pp, pnTaille, pf, STRG_nGetCharA);
}
}

// Each specialization forwards to the C reader, so lookups by either name reach the same code.
template <>
wchar_t* STRG_pszCreate<wchar_t>(int n) {
    return STRG_pszCreate(n);
}
template <>
int STRG_nGetLine<wchar_t>(wchar_t** pp, int* pnTaille, FILE* pf) {
    return STRG_nGetLineW(pp, pnTaille, pf);
}
template <>
int STRG_nGetLine<char>(char** pp, int* pnTaille, FILE* pf) {
    return STRG_nGetLineA(pp, pnTaille, pf);
}
template <>
int STRG_nGetChar<wchar_t, wchar_t>(FILE* pf) {
    return STRG_nGetCharW(pf);
}
template <>
int STRG_nGetChar<wchar_t, unsigned short>(FILE* pf) {
    return STRG_nGetCharW16(pf);
}
template <>
int STRG_nGetChar<char, char>(FILE* pf) {
    return STRG_nGetCharA(pf);
}
