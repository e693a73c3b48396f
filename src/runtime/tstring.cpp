// CTString / CTStringAnsi operations (see tstring.h).  Both widths are instantiated here.
#include "runtime/tstring.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/codepage.h"
#include "runtime/strfunc.h"

namespace {

template <typename T>
size_t Long(const T* p) {
    if (p == nullptr) return 0;
    if constexpr (sizeof(T) == 1)
        return std::strlen(p);
    else
        return std::wcslen(p);
}

// Allocates n units plus a terminator but does not write the terminator; every caller terminates.
// Sizes whose byte count would reach INT_MAX answer null.
template <typename T>
T* Alloue(size_t n) {
    if (n >= static_cast<size_t>(INT_MAX) / sizeof(T)) return nullptr;
    return static_cast<T*>(std::malloc((n + 1) * sizeof(T)));
}

// Exact equality is tested first, so equal units need no locale call.
template <typename T>
bool bEgalI(T a, T b) {
    return a == b || STR_nCompareCharIgnoreCase(a, b) == 0;
}

template <typename T>
T MapChar(uint32_t dwFlags, T c) {
    if constexpr (sizeof(T) == 1)
        return STR_nMapCharExANSI(dwFlags, c);
    else
        return STR_nMapCharEx(dwFlags, c);
}

// Decimal text of a 64-bit integer.
template <typename T>
int EcritEntier(T* p, int64_t n) {
    // 24 units hold the longest 64-bit value, "-9223372036854775808" (20 characters), plus its
    // terminator. The loop copies the terminator too (i <= l), widening each char to T, so p needs
    // l + 1 units.
    char tmp[24];
    const int l = std::snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(n));
    for (int i = 0; i <= l; ++i) p[i] = static_cast<T>(tmp[i]);
    return l;
}

}  // namespace

// Scans the text on every call. A null buffer is the empty string, and the setters store null
// rather than "" when they produce no text.
template <typename T>
int CTStringT<T>::nGetLength() const noexcept {
    return static_cast<int>(Long(m_psz));
}

// The buffer must come from malloc or realloc, because it is released with free.
template <typename T>
void CTStringT<T>::Vide() noexcept {
    std::free(m_psz);
    m_psz = nullptr;
}

// Takes o's buffer without copying it and leaves o empty. The self check keeps Vide from freeing
// the very buffer that is about to be kept.
template <typename T>
void CTStringT<T>::Transfert(CTStringT& o) noexcept {
    if (&o == this) return;
    Vide();
    m_psz = o.m_psz;
    o.m_psz = nullptr;
}

// Takes ownership of p and frees the previous buffer. Passing the current buffer does nothing,
// instead of freeing it and keeping a dangling pointer.
template <typename T>
void CTStringT<T>::SetBuffer(T* p) noexcept {
    if (p == m_psz) return;
    Vide();
    m_psz = p;
}

// Resizes to n units plus a terminator, but never below the current length, so the text is kept.
// Example: "abc" with n 1 still gets 4 units. A fresh buffer gets a terminator; callers that write
// past the old length must terminate the text themselves.
template <typename T>
T* CTStringT<T>::pszReserve(int n) {
    if (n < 0) return nullptr;
    const size_t l = Long(m_psz);
    if (static_cast<size_t>(n) < l) n = static_cast<int>(l);
    if (static_cast<size_t>(n) >= static_cast<size_t>(INT_MAX) / sizeof(T)) return nullptr;
    T* p = static_cast<T*>(std::realloc(m_psz, (static_cast<size_t>(n) + 1) * sizeof(T)));
    if (p == nullptr) return nullptr;
    if (m_psz == nullptr) p[0] = 0;
    m_psz = p;
    return p;
}

// Copies at most n units; a negative n takes the whole text. The copy goes into a new buffer
// before SetBuffer frees the old one, so psz may point into this string, as in Set(pszGet() + 2).
// An empty result stores null. On allocation failure the string is left unchanged.
template <typename T>
bool CTStringT<T>::Set(const T* psz, int n) {
    size_t l = Long(psz);
    if (n >= 0 && static_cast<size_t>(n) < l) l = static_cast<size_t>(n);
    if (l == 0) {
        Vide();
        return true;
    }
    T* p = Alloue<T>(l);
    if (p == nullptr) return false;
    std::memcpy(p, psz, l * sizeof(T));
    p[l] = 0;
    SetBuffer(p);
    return true;
}

template <typename T>
bool CTStringT<T>::SetI4(int32_t n) {
    return SetI8(n);
}

// Goes through Set, so 0 yields "0" and not an empty string.
template <typename T>
bool CTStringT<T>::SetI8(int64_t n) {
    T tmp[24];
    EcritEntier(tmp, n);
    return Set(tmp);
}

// Narrow strings copy the bytes as they are, and the code page is unused. Wide strings convert in
// two passes: the first, with a null destination, gives the character count, and the second fills
// a buffer of that size. A negative code page selects the current one, and a null-terminated
// length is capped at INT_MAX / 8.
template <typename T>
bool CTStringT<T>::SetANSIEx(const char* psz, int n, int nCodePage) {
    if constexpr (sizeof(T) == 1) {
        (void)nCodePage;
        return Set(psz, n);
    } else {
        if (psz == nullptr || n == 0 || (n < 0 && *psz == 0)) {
            Vide();
            return true;
        }
        if (n < 0) n = static_cast<int>(std::min<size_t>(std::strlen(psz), INT_MAX / 8));
        const uint32_t cp =
            static_cast<uint32_t>(nCodePage < 0 ? STR_nGetCurrentCodePage() : nCodePage);
        const int nCar = MultiByteToWideChar(cp, 0, psz, n, nullptr, 0);
        if (nCar <= 0) return false;
        T* p = Alloue<T>(static_cast<size_t>(nCar));
        if (p == nullptr) return false;
        const int r = MultiByteToWideChar(cp, 0, psz, n, p, nCar);
        // If the second pass fails, the string still takes the buffer, which holds an empty text,
        // and the call answers false.
        p[r > 0 ? r : 0] = 0;
        SetBuffer(p);
        return r > 0;
    }
}

// Mirror of SetANSIEx. With a 4-byte unit the wide text is copied directly; otherwise
// WideCharToMultiByte sizes the byte buffer, then fills it.
template <typename T>
bool CTStringT<T>::SetUNICODE(const wchar_t* psz, int n, int nCodePage) {
    if constexpr (sizeof(T) == 4) {
        (void)nCodePage;
        return Set(psz, n);
    } else {
        if (psz == nullptr || n == 0 || (n < 0 && *psz == 0)) {
            Vide();
            return true;
        }
        if (n < 0) n = static_cast<int>(std::min<size_t>(std::wcslen(psz), INT_MAX / 8));
        const uint32_t cp =
            static_cast<uint32_t>(nCodePage < 0 ? STR_nGetCurrentCodePage() : nCodePage);
        const int nOct = WideCharToMultiByte(cp, 0, psz, n, nullptr, 0, nullptr, nullptr);
        if (nOct <= 0) return false;
        T* p = Alloue<T>(static_cast<size_t>(nOct));
        if (p == nullptr) return false;
        const int r = WideCharToMultiByte(cp, 0, psz, n, p, nOct, nullptr, nullptr);
        p[r > 0 ? r : 0] = 0;
        SetBuffer(p);
        return r > 0;
    }
}

// Copies whole units only: 10 bytes with 4-byte units give 2 units, and the last 2 bytes are
// dropped. Fewer bytes than one unit give an empty string. A zero unit inside the data ends the
// text for later length calls.
template <typename T>
bool CTStringT<T>::SetFromBinary(const void* p, int nOctets) {
    if (p == nullptr || nOctets < static_cast<int>(sizeof(T))) {
        Vide();
        return true;
    }
    const size_t n = static_cast<size_t>(nOctets) / sizeof(T);
    T* q = Alloue<T>(n);
    if (q == nullptr) return false;
    std::memcpy(q, p, n * sizeof(T));
    q[n] = 0;
    SetBuffer(q);
    return true;
}

// If the copy fails, the old value stays and nothing is mapped.
template <typename T>
bool CTStringT<T>::SetStandard(const T* psz) {
    if (!Set(psz)) return false;
    SansAccent();
    return true;
}

// Appends at most n units of psz. realloc may move the buffer, so when psz points inside this
// string its offset is saved first and the source is rebased on the new buffer. Example: "abc"
// plus pszGet() + 1 gives "abcbc". On a failed realloc the old block is kept, so the string is
// unchanged.
template <typename T>
bool CTStringT<T>::Add(const T* psz, int n) {
    size_t l = Long(psz);
    if (n >= 0 && static_cast<size_t>(n) < l) l = static_cast<size_t>(n);
    if (l == 0) return true;
    const size_t a = Long(m_psz);
    if (a + l >= static_cast<size_t>(INT_MAX) / sizeof(T)) return false;
    // psz may point into this buffer: copy it aside when the buffer moves.
    const bool bInterne = m_psz && psz >= m_psz && psz <= m_psz + a;
    const size_t nDecal = bInterne ? static_cast<size_t>(psz - m_psz) : 0;
    T* p = static_cast<T*>(std::realloc(m_psz, (a + l + 1) * sizeof(T)));
    if (p == nullptr) return false;
    m_psz = p;
    std::memmove(p + a, bInterne ? p + nDecal : psz, l * sizeof(T));
    p[a + l] = 0;
    return true;
}

template <typename T>
bool CTStringT<T>::AddI4(int32_t n) {
    return AddI8(n);
}

template <typename T>
bool CTStringT<T>::AddI8(int64_t n) {
    T tmp[24];
    EcritEntier(tmp, n);
    return Add(tmp);
}

// Formats into a temporary first, so a format that fails leaves this string untouched.
template <typename T>
bool CTStringT<T>::AddPrintf(const T* pszFormat, ...) {
    va_list a;
    va_start(a, pszFormat);
    CTStringT t;
    const bool b = t.FormatV(pszFormat, a);
    va_end(a);
    return b && Add(t.pszGet());
}

// The position is clamped to 0..length. The result (prefix, new text, rest) is built in a separate
// string and swapped in only on success. Example: "abef" with nPos 2 and "cd" gives "abcdef".
template <typename T>
bool CTStringT<T>::Insert(int nPos, const T* psz, int n) {
    const int l = nGetLength();
    if (nPos < 0) nPos = 0;
    if (nPos > l) nPos = l;
    CTStringT r(m_psz, nPos);
    if (!r.Add(psz, n) || !r.Add(pszGet() + nPos)) return false;
    Transfert(r);
    return true;
}

template <typename T>
bool CTStringT<T>::Format(const T* pszFormat, ...) {
    va_list a;
    va_start(a, pszFormat);
    const bool b = FormatV(pszFormat, a);
    va_end(a);
    return b;
}

template <typename T>
bool CTStringT<T>::FormatV(const T* pszFormat, va_list args) {
    if (pszFormat == nullptr) {
        Vide();
        return true;
    }
    if constexpr (sizeof(T) == 1) {
        va_list a2;
        va_copy(a2, args);
        // A va_list is used up by each pass, so the measuring pass works on a copy and the writing
        // pass uses the original.
        const int n = std::vsnprintf(nullptr, 0, pszFormat, a2);
        va_end(a2);
        if (n < 0) return false;
        T* p = Alloue<T>(static_cast<size_t>(n));
        if (p == nullptr) return false;
        std::vsnprintf(p, static_cast<size_t>(n) + 1, pszFormat, args);
        SetBuffer(p);
        // An empty result is stored as null, like in the other setters.
        if (n == 0) Vide();
        return true;
    } else {
        // vswprintf reports only failure, not the length it needs. So buffers of 256, 1024, 4096
        // and so on (four times larger each try, up to 2^24 units) are tried until the text fits,
        // and each buffer that was too small is freed.
        for (size_t nTaille = 256; nTaille <= (size_t{1} << 24); nTaille *= 4) {
            T* p = Alloue<T>(nTaille);
            if (p == nullptr) return false;
            va_list a2;
            va_copy(a2, args);
            const int n = std::vswprintf(p, nTaille + 1, pszFormat, a2);
            va_end(a2);
            if (n >= 0) {
                SetBuffer(p);
                if (n == 0) Vide();
                return true;
            }
            std::free(p);
        }
        return false;
    }
}

// Expands insertion markers. %1 to %99 insert ppArgs[k - 1], and an optional !...! printf hint
// after the number is skipped. %n becomes a line feed, % before any other character keeps that
// character ("%%" gives "%"), and a lone % at the end is dropped. A marker past nArgs, or one
// whose argument is null, inserts nothing. Example: "%1 = %2!d!%n" with {"x", "5"} gives "x = 5"
// and a line feed. The text is swapped in only if every append succeeded.
template <typename T>
bool CTStringT<T>::FormatMessageWin(const T* pszFormat, int nArgs, const T* const* ppArgs) {
    CTStringT r;
    if (pszFormat == nullptr) {
        Vide();
        return true;
    }
    for (const T* p = pszFormat; *p;) {
        if (*p != T('%')) {
            const T* q = p;
            while (*q && *q != T('%')) ++q;
            if (!r.Add(p, static_cast<int>(q - p))) return false;
            p = q;
            continue;
        }
        ++p;
        if (*p >= T('1') && *p <= T('9')) {
            int k = *p++ - T('0');
            if (*p >= T('0') && *p <= T('9')) k = k * 10 + (*p++ - T('0'));
            // A hint with no closing ! is left in place and copied as text.
            if (*p == T('!')) {  // printf hint: skipped
                const T* q = p + 1;
                while (*q && *q != T('!')) ++q;
                if (*q) p = q + 1;
            }
            if (k <= nArgs && ppArgs && ppArgs[k - 1] && !r.Add(ppArgs[k - 1])) return false;
        } else if (*p == T('n')) {
            ++p;
            if (!r.Add(T('\n'))) return false;
        } else if (*p == 0) {
            break;
        } else {
            if (!r.Add(p, 1)) return false;  // "%%" and any other escaped character
            ++p;
        }
    }
    Transfert(r);
    return true;
}

template <typename T>
void CTStringT<T>::Majuscule() {
    if (m_psz) STR_ToUpper(m_psz);
}
template <typename T>
void CTStringT<T>::Minuscule() {
    if (m_psz) STR_ToLower(m_psz);
}
// Maps in place, one unit at a time, with kSTRMapStandard (upper case without accents), so the
// length never changes.
template <typename T>
void CTStringT<T>::SansAccent() {
    for (T* p = m_psz; p && *p; ++p) *p = MapChar<T>(kSTRMapStandard, *p);
}
// Compacts in place and removes only the space character; tabs and other white space stay.
template <typename T>
void CTStringT<T>::SansEspace() {
    if (m_psz == nullptr) return;
    T* d = m_psz;
    for (const T* s = m_psz; *s; ++s)
        if (*s != T(' ')) *d++ = *s;
    *d = 0;
}
template <typename T>
void CTStringT<T>::Insecable() {
    Remplace(T(' '), static_cast<T>(0xA0));
}
// Maps into a buffer of twice the source length. Because an explicit length is passed, the count
// returned leaves out the terminator, which is added here. On failure the string is unchanged.
template <typename T>
bool CTStringT<T>::MapStringEx(uint32_t dwFlags) {
    const int n = nGetLength();
    if (n == 0) return true;
    T* p = Alloue<T>(static_cast<size_t>(n) * 2);
    if (p == nullptr) return false;
    const int r = STR_nMapStringEx(dwFlags, p, n * 2, m_psz, n);
    if (r <= 0) {
        std::free(p);
        return false;
    }
    p[r] = 0;
    SetBuffer(p);
    return true;
}
template <typename T>
void CTStringT<T>::Renverse() {
    if (m_psz) std::reverse(m_psz, m_psz + nGetLength());
}

// Trimming the right side first leaves fewer units for LTrim's memmove.
template <typename T>
void CTStringT<T>::Trim(T c) {
    RTrim(c);
    LTrim(c);
}
// The c != 0 test keeps the scan from running through the terminator when c is 0.
template <typename T>
void CTStringT<T>::LTrim(T c) {
    int i = 0;
    while (m_psz && m_psz[i] == c && c != 0) ++i;
    if (i) TronqueDebut(i);
}
// When every unit is c, n reaches 0 and Tronque empties the string to null; when nothing is
// trimmed, Tronque does nothing.
template <typename T>
void CTStringT<T>::RTrim(T c) {
    int n = nGetLength();
    while (n > 0 && m_psz[n - 1] == c) --n;
    Tronque(n);
}
// Only shortens: an n outside 0..length - 1 changes nothing. The allocation is kept, and only a
// terminator is written.
template <typename T>
void CTStringT<T>::Tronque(int n) {
    if (n < 0 || n >= nGetLength()) return;
    if (n == 0)
        Vide();
    else
        m_psz[n] = 0;
}
template <typename T>
void CTStringT<T>::TronqueDebut(int n) {
    const int l = nGetLength();
    if (n <= 0) return;
    if (n >= l) {
        Vide();
        return;
    }
    // The move includes the terminator, which is why it moves l - n + 1 units.
    std::memmove(m_psz, m_psz + n, static_cast<size_t>(l - n + 1) * sizeof(T));
}
// Keeps the text before the first c; nothing happens when c is absent.
template <typename T>
void CTStringT<T>::Coupe(T c) {
    const int i = nPos(c);
    if (i >= 0) Tronque(i);
}
// Pads with c up to n units and never shortens: "ab" with n 5 and '0' gives "ab000".
template <typename T>
bool CTStringT<T>::Complete(int n, T c) {
    const int l = nGetLength();
    if (n <= l) return true;
    T* p = pszReserve(n);
    if (p == nullptr) return false;
    for (int i = l; i < n; ++i) p[i] = c;
    p[n] = 0;
    return true;
}
// Shortens the text to nMax units, ellipse included (default "..."). Example with "abcdefghij" and
// nMax 7: garde is 4. A negative position keeps the end ("...ghij"), 0 splits the kept units with
// the odd one at the front ("ab...ij"), and a positive one keeps the start ("abcd..."). A negative
// nMax or a short enough text changes nothing. An nMax no larger than the ellipse leaves only the
// ellipse, cut to nMax.
template <typename T>
bool CTStringT<T>::Ellipse(const T* pszEllipse, int nMax, int nPosition) {
    static constexpr T kTroisPoints[] = {T('.'), T('.'), T('.'), 0};
    if (pszEllipse == nullptr) pszEllipse = kTroisPoints;
    const int l = nGetLength();
    const int e = static_cast<int>(Long(pszEllipse));
    if (l <= nMax || nMax < 0) return true;
    if (nMax <= e) return Set(pszEllipse, nMax);
    const int garde = nMax - e;
    CTStringT r;
    bool b;
    if (nPosition < 0)
        b = r.Set(pszEllipse) && r.Add(m_psz + (l - garde));
    else if (nPosition == 0)
        b = r.Set(m_psz, (garde + 1) / 2) && r.Add(pszEllipse) && r.Add(m_psz + (l - garde / 2));
    else
        b = r.Set(m_psz, garde) && r.Add(pszEllipse);
    if (b) Transfert(r);
    return b;
}

// Compares psz at each start from nDebut; a start beyond the text finds nothing because of the
// loop bound. The case-insensitive mode compares unit by unit through bEgalI.
template <typename T>
int CTStringT<T>::nPosGen(const T* psz, int nDebut, bool bSansCasse) const {
    const int l = nGetLength();
    const int n = static_cast<int>(Long(psz));
    if (l == 0 || n == 0 || nDebut < 0) return -1;
    for (int i = nDebut; i + n <= l; ++i) {
        int k = 0;
        if (bSansCasse)
            while (k < n && bEgalI(m_psz[i + k], psz[k])) ++k;
        else
            while (k < n && m_psz[i + k] == psz[k]) ++k;
        if (k == n) return i;
    }
    return -1;
}
template <typename T>
int CTStringT<T>::nPos(const T* psz, int nDebut) const {
    return nPosGen(psz, nDebut, false);
}
// A zero character could only match the terminator, so it answers -1.
template <typename T>
int CTStringT<T>::nPos(T c, int nDebut) const {
    const T t[2] = {c, 0};
    return c ? nPosGen(t, nDebut, false) : -1;
}
template <typename T>
int CTStringT<T>::nPosI(const T* psz, int nDebut) const {
    return nPosGen(psz, nDebut, true);
}
// Searches backwards from the last start where psz fits. A pattern longer than the text starts the
// loop below 0, so the answer is -1.
template <typename T>
int CTStringT<T>::nRPos(const T* psz) const {
    const int l = nGetLength();
    const int n = static_cast<int>(Long(psz));
    if (l == 0 || n == 0) return -1;
    for (int i = l - n; i >= 0; --i)
        if (std::memcmp(m_psz + i, psz, static_cast<size_t>(n) * sizeof(T)) == 0) return i;
    return -1;
}
template <typename T>
int CTStringT<T>::nRPos(T c) const {
    const T t[2] = {c, 0};
    return c ? nRPos(t) : -1;
}
// Counts non-overlapping occurrences by resuming after each match: "aaaa" holds "aa" twice.
template <typename T>
int CTStringT<T>::nNbOcc(const T* psz) const {
    const int n = static_cast<int>(Long(psz));
    if (n == 0) return 0;
    int k = 0;
    for (int i = nPos(psz); i >= 0; i = nPos(psz, i + n)) ++k;
    return k;
}
template <typename T>
int CTStringT<T>::nPosParmi(const T* pszEnsemble, int nDebut) const {
    const int l = nGetLength();
    if (l == 0 || nDebut < 0 || pszEnsemble == nullptr) return -1;
    for (int i = nDebut; i < l; ++i)
        for (const T* e = pszEnsemble; *e; ++e)
            if (*e == m_psz[i]) return i;
    return -1;
}
template <typename T>
bool CTStringT<T>::bCommencePar(const T* psz) const {
    const size_t n = Long(psz);
    return n <= Long(m_psz) && (n == 0 || std::memcmp(m_psz, psz, n * sizeof(T)) == 0);
}
template <typename T>
bool CTStringT<T>::bCommenceParI(const T* psz) const {
    const size_t n = Long(psz);
    if (n > Long(m_psz)) return false;
    for (size_t i = 0; i < n; ++i)
        if (!bEgalI(m_psz[i], psz[i])) return false;
    return true;
}
template <typename T>
bool CTStringT<T>::bTerminePar(const T* psz) const {
    const size_t n = Long(psz), l = Long(m_psz);
    return n <= l && (n == 0 || std::memcmp(m_psz + l - n, psz, n * sizeof(T)) == 0);
}
template <typename T>
bool CTStringT<T>::bTermineParI(const T* psz) const {
    const size_t n = Long(psz), l = Long(m_psz);
    if (n > l) return false;
    for (size_t i = 0; i < n; ++i)
        if (!bEgalI(m_psz[l - n + i], psz[i])) return false;
    return true;
}
template <typename T>
bool CTStringT<T>::bEstEgal(const T* psz) const {
    const size_t n = Long(psz);
    return n == Long(m_psz) && (n == 0 || std::memcmp(m_psz, psz, n * sizeof(T)) == 0);
}
// Equal lengths plus a case-insensitive prefix test mean that the whole texts match.
template <typename T>
bool CTStringT<T>::bEstEgalI(const T* psz) const {
    return Long(psz) == Long(m_psz) && bCommenceParI(psz);
}
// Replaces non-overlapping matches from left to right. The search goes on in the original text, so
// inserted text is never rescanned: "a.b" with "." to ".." gives "a..b". A null new text deletes
// the matches. The result is swapped in only when every append succeeds.
template <typename T>
bool CTStringT<T>::Remplace(const T* pszAncien, const T* pszNouveau, bool bSansCasse) {
    const int n = static_cast<int>(Long(pszAncien));
    if (n == 0 || bEstVide()) return true;
    int i = nPosGen(pszAncien, 0, bSansCasse);
    if (i < 0) return true;
    CTStringT r;
    int d = 0;
    while (i >= 0) {
        if (!r.Add(m_psz + d, i - d) || !r.Add(pszNouveau)) return false;
        d = i + n;
        i = nPosGen(pszAncien, d, bSansCasse);
    }
    if (!r.Add(m_psz + d)) return false;
    Transfert(r);
    return true;
}
// A zero on either side is ignored: 0 is never found before the terminator, and writing 0 would
// cut the text.
template <typename T>
void CTStringT<T>::Remplace(T cAncien, T cNouveau) {
    if (cAncien == 0 || cNouveau == 0) return;
    for (T* p = m_psz; p && *p; ++p)
        if (*p == cAncien) *p = cNouveau;
}

template <typename T>
CTStringT<T> CTStringT<T>::clGauche(int n) const {
    return n <= 0 ? CTStringT() : CTStringT(m_psz, n);
}
template <typename T>
CTStringT<T> CTStringT<T>::clDroite(int n) const {
    const int l = nGetLength();
    if (n <= 0) return CTStringT();
    return CTStringT(m_psz + (n >= l ? 0 : l - n));
}
template <typename T>
CTStringT<T> CTStringT<T>::clMilieu(int nDebut, int n) const {
    const int l = nGetLength();
    if (nDebut < 0 || nDebut >= l || n == 0) return CTStringT();
    return CTStringT(m_psz + nDebut, n);
}
// Removes n units from nDebut: "abcdef" with 1, 2 gives "adef". A count that reaches the end keeps
// only the prefix, and invalid arguments return a copy.
template <typename T>
CTStringT<T> CTStringT<T>::clExclu(int nDebut, int n) const {
    const int l = nGetLength();
    if (nDebut < 0 || nDebut >= l || n <= 0) return *this;
    CTStringT r(m_psz, nDebut);
    if (n < l - nDebut) r.Add(m_psz + nDebut + n);
    return r;
}
// Filters a copy in place, keeping only units found in the set. A null set, or no unit kept, gives
// an empty string stored as null.
template <typename T>
CTStringT<T> CTStringT<T>::clContientUniquement(const T* pszEnsemble) const {
    CTStringT r(*this);
    if (r.m_psz == nullptr) return r;
    T* d = r.m_psz;
    for (const T* s = r.m_psz; *s; ++s) {
        bool b = false;
        for (const T* e = pszEnsemble; e && *e && !b; ++e) b = *e == *s;
        if (b) *d++ = *s;
    }
    *d = 0;
    if (r.m_psz[0] == 0) r.Vide();
    return r;
}

template <typename T>
bool CTStringT<T>::bExtraitChainePos(int n, T cSep, int* pnDebut, int* pnLong) const {
    const T t[2] = {cSep, 0};
    return bExtraitPosTailleChaine(n, t, pnDebut, pnLong);
}
// Finds field n (counted from 0) by skipping n separators; the last field runs to the end of the
// text. Example: "a;bb;c" with ";" and n 1 gives start 2, length 2. Too few separators, an empty
// text or an empty separator answers false.
template <typename T>
bool CTStringT<T>::bExtraitPosTailleChaine(int n, const T* pszSep, int* pnDebut,
                                           int* pnLong) const {
    const int l = nGetLength();
    const int s = static_cast<int>(Long(pszSep));
    if (l == 0 || n < 0 || s == 0) return false;
    int d = 0;
    for (int k = 0; k < n; ++k) {
        const int i = nPos(pszSep, d);
        if (i < 0) return false;
        d = i + s;
    }
    const int f = nPos(pszSep, d);
    if (pnDebut) *pnDebut = d;
    if (pnLong) *pnLong = (f < 0 ? l : f) - d;
    return true;
}
// On failure the result is emptied, so it never keeps a stale field.
template <typename T>
bool CTStringT<T>::bExtraitChaine(int n, T cSep, CTStringT* pclResultat) const {
    int d = 0, k = 0;
    if (!bExtraitChainePos(n, cSep, &d, &k)) {
        if (pclResultat) pclResultat->Vide();
        return false;
    }
    if (pclResultat && !pclResultat->Set(m_psz + d, k)) return false;
    return true;
}
template <typename T>
bool CTStringT<T>::bExtraitChaineTok(int n, const T* pszSep, CTStringT* pclResultat) const {
    int d = 0, k = 0;
    if (!bExtraitPosTailleChaine(n, pszSep, &d, &k)) {
        if (pclResultat) pclResultat->Vide();
        return false;
    }
    if (pclResultat && !pclResultat->Set(m_psz + d, k)) return false;
    return true;
}
// Replaces field n and keeps the separators: "a;bb;c" with n 1 and "X" gives "a;X;c".
template <typename T>
bool CTStringT<T>::bExtraitEtRemplaceChaine(int n, T cSep, const T* pszNouveau) {
    int d = 0, k = 0;
    if (!bExtraitChainePos(n, cSep, &d, &k)) return false;
    CTStringT r(m_psz, d);
    if (!r.Add(pszNouveau) || !r.Add(m_psz + d + k)) return false;
    Transfert(r);
    return true;
}

// These explicit instantiations place the member definitions for both widths in this file.
template class CTStringT<wchar_t>;
template class CTStringT<char>;
