// CXYString<T> operations (see xystring.h).  Both widths are instantiated here.
#include "runtime/xystring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/codepage.h"
#include "runtime/jxbin.h"
#include "runtime/strfunc.h"

using yv::rt::kErrMemoire;
using yv::rt::kErrType;
using yv::rt::kMaxUnites;
using yv::rt::kOk;
using yv::rt::pDynBloc;

namespace {

// Counts units before the terminator and treats a null pointer as empty, so callers may pass null
// text. char goes through strlen and every other width through wcslen; wchar_t is 4 bytes in this
// port.
template <typename T>
size_t Longueur(const T* p) {
    if (p == nullptr) return 0;
    if constexpr (sizeof(T) == 1)
        return std::strlen(p);
    else
        return std::wcslen(p);
}

// Payload bytes for n characters and the 32-bit terminator.
template <typename T>
constexpr uint64_t OctetsPour(int n) {
    // The terminator is always 4 bytes whatever T is. For example, 10 wide characters need 10 * 4
    // + 4 = 44 bytes, and 10 chars need 10 + 4 = 14 bytes.
    return static_cast<uint64_t>(n) * sizeof(T) + sizeof(uint32_t);
}

// Characters a block can hold with its terminator.
template <typename T>
uint32_t CapaciteCaracteres(const void* p) {
    // Takes the byte capacity, removes the 4-byte terminator, and divides by the unit size: a
    // 44-byte wide block holds (44 - 4) / 4 = 10 characters. A capacity below 4 answers 0 instead
    // of wrapping the unsigned subtraction.
    const uint32_t c = pDynBloc(p)->nCapacite;
    return c < sizeof(uint32_t) ? 0 : (c - sizeof(uint32_t)) / sizeof(T);
}

// Exact equality is checked first; the case-insensitive comparison is only consulted when
// bSansCasse is set and the units differ.
template <typename T>
bool bEgalCar(T a, T b, bool bSansCasse) {
    if (a == b) return true;
    return bSansCasse && STR_nCompareCharIgnoreCase(a, b) == 0;
}

}  // namespace

// Allocates OctetsPour(n) bytes and writes a terminator at byte 0, so a new block reads as empty
// until a length is set. *pp is assigned from p even when the allocation fails, and the
// allocator's code is returned.
template <typename T>
int CXYString<T>::__nAllouePour(T** pp, int n, uint32_t dwFlags) {
    void* p = nullptr;
    const int r = yv::rt::nDynAlloue(&p, OctetsPour<T>(n), dwFlags);
    *pp = static_cast<T*>(p);
    if (r == kOk) yv::rt::DynEcritTerminateur(p, 0);
    return r;
}

// Replaces the content with a fresh block with room for n units, holding the first nCopie units of
// pSource. An n outside 0..kMaxUnites fails with kErrMemoire, and n of 0 just empties the string.
// nCopie is clamped to 0..n, so n = 5 with nCopie = 8 copies 5 units; a null source copies none.
template <typename T>
int CXYString<T>::__nNew(int n, const T* pSource, int nCopie, uint32_t dwFlags) {
    if (n < 0 || n > kMaxUnites) return kErrMemoire;
    if (n == 0) {
        ReleaseDynStr();
        return kOk;
    }
    T* p = nullptr;
    if (const int r = __nAllouePour(&p, n, dwFlags); r != kOk) return r;
    nCopie = pSource == nullptr ? 0 : std::clamp(nCopie, 0, n);
    if (nCopie > 0) std::memcpy(p, pSource, static_cast<size_t>(nCopie) * sizeof(T));
    pDynBloc(p)->nLongueur = static_cast<uint32_t>(nCopie) * sizeof(T);
    yv::rt::DynEcritTerminateur(p, pDynBloc(p)->nLongueur);
    ReleaseDynStr();  // after the copy: pSource may point into the old block
    m_psz = p;
    return kOk;
}

// Leaves m_psz on a block this object alone writes, with room for at least n units, keeping the
// text up to n units. Without a block, it allocates only for n > 0. When this object is the sole
// user, the block is kept if big enough and grown otherwise. When the block is shared, the text is
// copied.
template <typename T>
int CXYString<T>::__nPrepareModification(int n, uint32_t dwFlags) {
    if (n < 0 || n > kMaxUnites) return kErrMemoire;
    if (m_psz == nullptr) {
        if (n == 0) return kOk;
        return __nAllouePour(&m_psz, n, dwFlags);
    }
    // A count below 2 is taken as sole use. nDynRealloue may move the block, which is why m_psz is
    // reloaded from p.
    if (yv::rt::nDynLitCompte(m_psz) < 2) {
        if (static_cast<uint32_t>(n) <= CapaciteCaracteres<T>(m_psz)) return kOk;
        void* p = m_psz;
        if (const int r = yv::rt::nDynRealloue(&p, OctetsPour<T>(n), dwFlags); r != kOk) return r;
        m_psz = static_cast<T*>(p);
        return kOk;
    }
    // Shared: private copy of the first min(length, n) characters with the flags word.
    const int nGarde = std::min(nGetLength(), n);
    // Example: a shared "abcdef" prepared for n = 3 keeps "abc"; prepared for n = 10 it keeps all
    // 6 units with room for 10. The copy carries over the old block's flags word.
    T* p = nullptr;
    if (const int r = __nAllouePour(&p, n, dwFlags); r != kOk) return r;
    std::memcpy(p, m_psz, static_cast<size_t>(nGarde) * sizeof(T));
    pDynBloc(p)->dwFlags = pDynBloc(m_psz)->dwFlags;
    pDynBloc(p)->nLongueur = static_cast<uint32_t>(nGarde) * sizeof(T);
    yv::rt::DynEcritTerminateur(p, pDynBloc(p)->nLongueur);
    // The old block is released only after the copy has read from it.
    ReleaseDynStr();
    m_psz = p;
    return kOk;
}

// Sets the length in units without moving data; n <= 0 releases the block, so an empty string has
// none. The length is capped at capacity / sizeof(T). With a 44-byte wide block, n = 10 gives 40
// bytes and a terminator in the last 4; n = 11 gives 44 bytes and no room for a terminator.
template <typename T>
void CXYString<T>::SetUtilLength(int n) noexcept {
    if (m_psz == nullptr) return;
    if (n <= 0) {
        ReleaseDynStr();
        return;
    }
    // The caller guarantees the room; never write past the block all the same.
    const uint32_t nMax = pDynBloc(m_psz)->nCapacite / sizeof(T);
    const uint32_t nCar = std::min(static_cast<uint32_t>(n), nMax);
    pDynBloc(m_psz)->nLongueur = nCar * sizeof(T);
    if (pDynBloc(m_psz)->nCapacite - nCar * sizeof(T) >= sizeof(uint32_t))
        yv::rt::DynEcritTerminateur(m_psz, nCar * sizeof(T));
}

// A negative length means pSource is measured as null-terminated, and a null or empty source
// empties the string. The text is copied in place only when a block exists, the source lies
// outside it, it is not shared and it is big enough. Otherwise __nNew builds a new block, copying
// before the old one is released.
template <typename T>
int CXYString<T>::nAffecte(const T* pSource, int nLongueur) {
    if (nLongueur < 0) {
        const size_t n = Longueur(pSource);
        if (n > static_cast<size_t>(kMaxUnites)) return kErrMemoire;
        nLongueur = static_cast<int>(n);
    }
    if (nLongueur > kMaxUnites) return kErrMemoire;
    if (nLongueur == 0 || pSource == nullptr) {
        ReleaseDynStr();
        return kOk;
    }
    if (m_psz && !bContient(pSource) && yv::rt::nDynLitCompte(m_psz) < 2 &&
        static_cast<uint32_t>(nLongueur) <= CapaciteCaracteres<T>(m_psz)) {
        std::memcpy(m_psz, pSource, static_cast<size_t>(nLongueur) * sizeof(T));
        // The in-place path clears the flags word, so a marker flag set for earlier content does
        // not carry over to the new text.
        pDynBloc(m_psz)->dwFlags = 0;
        SetUtilLength(nLongueur);
        return kOk;
    }
    return __nNew(nLongueur, pSource, nLongueur);
}

// A negative length measures pSource, and null or empty text changes nothing. The total is checked
// in 64 bits against kMaxUnites before any allocation, so a long string plus a long piece cannot
// overflow int.
template <typename T>
int CXYString<T>::nConcat(const T* pSource, int nLongueur) {
    if (nLongueur < 0) {
        const size_t n = Longueur(pSource);
        if (n > static_cast<size_t>(kMaxUnites)) return kErrMemoire;
        nLongueur = static_cast<int>(n);
    }
    if (nLongueur == 0 || pSource == nullptr) return kOk;
    const int nAvant = nGetLength();
    if (static_cast<int64_t>(nAvant) + nLongueur > kMaxUnites) return kErrMemoire;
    if (bContient(pSource)) {
        // Appending (part of) itself: keep the block alive across the reallocation.
        CXYString garde(*this);
        const T* pSrc = pSource;
        // Preparation may move m_psz to a new block; the copy then reads pSrc from the old block,
        // which garde still holds.
        if (const int r = __nPrepareModification(nAvant + nLongueur); r != kOk) return r;
        std::memcpy(m_psz + nAvant, pSrc, static_cast<size_t>(nLongueur) * sizeof(T));
        // The memcpy wrote past the old length; SetUtilLength records the new length and writes
        // the terminator after it.
        SetUtilLength(nAvant + nLongueur);
        return kOk;
    }
    if (const int r = __nPrepareModification(nAvant + nLongueur); r != kOk) return r;
    std::memcpy(m_psz + nAvant, pSource, static_cast<size_t>(nLongueur) * sizeof(T));
    SetUtilLength(nAvant + nLongueur);
    return kOk;
}

// An empty target simply takes o by assignment. Otherwise o is copied into garde first, so
// appending a string to itself reads from a block that stays alive.
template <typename T>
int CXYString<T>::nConcat(const CXYString& o) {
    if (bEstVide()) {
        *this = o;
        return kOk;
    }
    CXYString garde(o);  // o may be *this
    return nConcat(garde.pszGet(), garde.nGetLength());
}

// The separator goes in only between pieces. Starting from "", appending ("," , "a") gives "a",
// then ("," , "b") gives "a,b", and an empty or null piece changes nothing.
template <typename T>
int CXYString<T>::nConcatSeparateur(const T* pszSep, const T* pszPiece) {
    if (pszPiece == nullptr || *pszPiece == 0) return kOk;
    if (!bEstVide()) {
        if (const int r = nConcat(pszSep); r != kOk) return r;
    }
    return nConcat(pszPiece);
}

// The pieces are joined in an empty string that is moved in only on success, so a failure leaves
// this string unchanged even when the pieces point into it.
template <typename T>
int CXYString<T>::__nAffecteMultiple(int nNombre, const T* const* pp) {
    CXYString res;
    if (const int r = res.__nConcatMultiple(nNombre, pp); r != kOk) return r;
    *this = std::move(res);
    return kOk;
}

// Sums the current length and every piece length in 64 bits; null pieces count 0. A total above
// kMaxUnites fails before any allocation, and a total of 0 changes nothing.
template <typename T>
int CXYString<T>::__nConcatMultiple(int nNombre, const T* const* pp) {
    int64_t nTotal = nGetLength();
    for (int i = 0; i < nNombre; ++i) nTotal += static_cast<int64_t>(Longueur(pp[i]));
    if (nTotal > kMaxUnites) return kErrMemoire;
    if (nTotal == 0) return kOk;
    CXYString res(*this);  // the pieces may point into this string
    if (const int r = res.__nPrepareModification(static_cast<int>(nTotal)); r != kOk) return r;
    // When preparation left res on this string's own block, writing there could alter text a later
    // piece points into. The current text is therefore copied into a fresh block of nTotal units.
    if (res.m_psz == m_psz && m_psz != nullptr) {
        // Not shared and big enough: still build apart so that pieces stay readable.
        CXYString neuf;
        if (const int r = neuf.__nNew(static_cast<int>(nTotal), m_psz, nGetLength()); r != kOk)
            return r;
        res = std::move(neuf);
    }
    // Pieces are written after the current text; their lengths are measured again, and they still
    // read unchanged because only res has been written.
    int nPos = nGetLength();
    for (int i = 0; i < nNombre; ++i) {
        const size_t n = Longueur(pp[i]);
        if (n) std::memcpy(res.m_psz + nPos, pp[i], n * sizeof(T));
        nPos += static_cast<int>(n);
    }
    res.SetUtilLength(nPos);
    *this = std::move(res);
    return kOk;
}

template <typename T>
int CXYString<T>::nPrintf(const T* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int r = nPrintfArgList(pszFormat, args);
    va_end(args);
    return r;
}

// A null format empties the string. For char, a first vsnprintf on a copy of args measures the
// text, and res is prepared for n units. The second call writes n + 1 units, which fit because
// every block has 4 spare bytes. n of 0 leaves res without a block, giving an empty string. The
// result replaces this only on success.
template <typename T>
int CXYString<T>::nPrintfArgList(const T* pszFormat, va_list args) {
    if (pszFormat == nullptr) {
        ReleaseDynStr();
        return kOk;
    }
    if constexpr (sizeof(T) == 1) {
        va_list a2;
        va_copy(a2, args);
        const int n = std::vsnprintf(nullptr, 0, pszFormat, a2);
        va_end(a2);
        if (n < 0) return kErrType;
        CXYString res;
        if (const int r = res.__nPrepareModification(n); r != kOk) return r;
        if (n == 0) {
            *this = std::move(res);
            return kOk;
        }
        std::vsnprintf(res.m_psz, static_cast<size_t>(n) + 1, pszFormat, args);
        res.SetUtilLength(n);
        *this = std::move(res);
        return kOk;
    } else {
        // vswprintf does not tell the size it needs: grow until it fits.
        size_t nTaille = 256;
        // The buffer grows 256, 1024, 4096 and so on up to 16,777,216 units: nine attempts in all,
        // then kErrType. Each attempt needs its own va_copy, since a va_list can only be traversed
        // once.
        for (;;) {
            wchar_t* p = static_cast<wchar_t*>(std::malloc(nTaille * sizeof(wchar_t)));
            if (p == nullptr) return kErrMemoire;
            va_list a2;
            va_copy(a2, args);
            const int n = std::vswprintf(p, nTaille, pszFormat, a2);
            va_end(a2);
            if (n >= 0) {
                const int r = nAffecte(p, n);
                std::free(p);
                return r;
            }
            std::free(p);
            // -1 also means an encoding error: stop once the buffer is far larger than any
            // plausible result.
            if (nTaille >= (size_t{1} << 24)) return kErrType;
            nTaille *= 4;
        }
    }
}

// Finds the first occurrence before preparing, so a string without cAncien is never copied or
// unshared. A failed preparation returns silently with the text unchanged, and replacement resumes
// from the first hit.
template <typename T>
void CXYString<T>::Remplace(T cAncien, T cNouveau) {
    const int n = nGetLength();
    int i = 0;
    while (i < n && m_psz[i] != cAncien) ++i;
    if (i == n) return;
    if (__nPrepareModification(n) != kOk) return;
    for (; i < n; ++i)
        if (m_psz[i] == cAncien) m_psz[i] = cNouveau;
}

// Replaces non-overlapping matches, compared bytewise from left to right, and a null pNouveau
// deletes them. Example: "aaaa" with "aa" -> "b" matches at 0 and 2, giving "bb". The result is
// built in res, so no match or an error midway leaves this string untouched.
template <typename T>
int CXYString<T>::RemplaceBinaire(const T* pAncien, int nLongAncien, const T* pNouveau,
                                  int nLongNouveau) {
    if (pAncien == nullptr || nLongAncien <= 0 || bEstVide()) return kOk;
    if (pNouveau == nullptr) nLongNouveau = 0;
    const int n = nGetLength();
    CXYString res;
    int nDebut = 0;
    int nTrouve = 0;
    for (int i = 0; i + nLongAncien <= n;) {
        if (std::memcmp(m_psz + i, pAncien, static_cast<size_t>(nLongAncien) * sizeof(T)) == 0) {
            if (const int r = res.nConcat(m_psz + nDebut, i - nDebut); r != kOk) return r;
            if (const int r = res.nConcat(pNouveau, nLongNouveau); r != kOk) return r;
            i += nLongAncien;
            nDebut = i;
            ++nTrouve;
        } else {
            ++i;
        }
    }
    if (nTrouve == 0) return kOk;
    if (const int r = res.nConcat(m_psz + nDebut, n - nDebut); r != kOk) return r;
    *this = std::move(res);
    return kOk;
}

// The case-sensitive form delegates to RemplaceBinaire. The case-insensitive scan compares unit by
// unit through bEgalCar and inserts pszNouveau exactly as given: "Abcab" with "ab" -> "x" gives
// "xcx".
template <typename T>
int CXYString<T>::Remplace(const T* pszAncien, const T* pszNouveau, bool bSansCasse) {
    if (!bSansCasse)
        return RemplaceBinaire(pszAncien, static_cast<int>(Longueur(pszAncien)), pszNouveau,
                               static_cast<int>(Longueur(pszNouveau)));
    const int nAncien = static_cast<int>(Longueur(pszAncien));
    const int nNouveau = static_cast<int>(Longueur(pszNouveau));
    if (nAncien == 0 || bEstVide()) return kOk;
    const int n = nGetLength();
    CXYString res;
    int nDebut = 0;
    bool bTrouve = false;
    for (int i = 0; i + nAncien <= n;) {
        int k = 0;
        while (k < nAncien && bEgalCar(m_psz[i + k], pszAncien[k], true)) ++k;
        if (k == nAncien) {
            if (const int r = res.nConcat(m_psz + nDebut, i - nDebut); r != kOk) return r;
            if (const int r = res.nConcat(pszNouveau, nNouveau); r != kOk) return r;
            i += nAncien;
            nDebut = i;
            bTrouve = true;
        } else {
            ++i;
        }
    }
    if (!bTrouve) return kOk;
    if (const int r = res.nConcat(m_psz + nDebut, n - nDebut); r != kOk) return r;
    *this = std::move(res);
    return kOk;
}

// An nPos outside 0..n is ignored. A negative or overlong nLong runs to the end, a negative
// nLongTexte measures the text, and null text deletes. Example: "hello" with nPos 1, nLong 2 and
// "EY" gives a total of 5 - 2 + 2 = 5 and the result "hEYlo".
template <typename T>
int CXYString<T>::Remplace(int nPos, int nLong, const T* pszTexte, int nLongTexte) {
    const int n = nGetLength();
    if (nPos < 0 || nPos > n) return kOk;
    if (nLong < 0 || nLong > n - nPos) nLong = n - nPos;
    if (nLongTexte < 0) nLongTexte = static_cast<int>(Longueur(pszTexte));
    if (pszTexte == nullptr) nLongTexte = 0;
    CXYString res;
    const int64_t nTotal = static_cast<int64_t>(n) - nLong + nLongTexte;
    if (nTotal > kMaxUnites) return kErrMemoire;
    if (const int r = res.__nPrepareModification(static_cast<int>(nTotal)); r != kOk) return r;
    // A total of 0 empties this string; res then has no block to copy into.
    if (nTotal == 0) {
        ReleaseDynStr();
        return kOk;
    }
    T* d = res.m_psz;
    std::memcpy(d, m_psz, static_cast<size_t>(nPos) * sizeof(T));
    if (nLongTexte) std::memcpy(d + nPos, pszTexte, static_cast<size_t>(nLongTexte) * sizeof(T));
    std::memcpy(d + nPos + nLongTexte, m_psz + nPos + nLong,
                static_cast<size_t>(n - nPos - nLong) * sizeof(T));
    res.SetUtilLength(static_cast<int>(nTotal));
    *this = std::move(res);
    return kOk;
}

// Deletion is replacement with no text: Supprime(1, -1) on "abc" leaves "a".
template <typename T>
int CXYString<T>::Supprime(int nPos, int nLong) {
    return Remplace(nPos, nLong, nullptr, 0);
}

// Keeps the first n units; a negative n, or one not shorter than the text, does nothing, and n = 0
// releases the block. kFlagMarqueur is cleared because the conversions read it as marking a
// trailing hValMax unit, and truncation changes the last unit.
template <typename T>
int CXYString<T>::Tronque(int n) {
    if (n < 0 || n >= nGetLength()) return kOk;
    if (n == 0) {
        ReleaseDynStr();
        return kOk;
    }
    if (const int r = __nPrepareModification(n); r != kOk) return r;
    pDynBloc(m_psz)->dwFlags &= ~kFlagMarqueur;
    SetUtilLength(n);
    return kOk;
}

// Removes runs of c from both ends. Example: "xxabx" trimmed of 'x' gives d = 2 and f = 4, so the
// result is "ab". Trimming only the end goes through Tronque without a copy; text made only of c
// ends with a length of 0 and is emptied.
template <typename T>
int CXYString<T>::Trim(T c) {
    const int n = nGetLength();
    int d = 0, f = n;
    while (d < f && m_psz[d] == c) ++d;
    while (f > d && m_psz[f - 1] == c) --f;
    if (d == 0 && f == n) return kOk;
    if (d == 0) return Tronque(f);
    return nAffecte(m_psz + d, f - d);  // nAffecte copies apart when the source overlaps
}

// A start outside 0..n-1, or an nLong of 0, gives an empty result; a negative or overlong nLong
// runs to the end, so ("abcdef", 2, 10) gives "cdef". Taking the whole text uses assignment.
template <typename T>
int CXYString<T>::nMilieu(CXYString& clResultat, int nDebut, int nLong) const {
    const int n = nGetLength();
    if (nDebut < 0 || nDebut >= n || nLong == 0) {
        clResultat.ReleaseDynStr();
        return kOk;
    }
    if (nLong < 0 || nLong > n - nDebut) nLong = n - nDebut;
    if (nDebut == 0 && nLong == n) {
        clResultat = *this;
        return kOk;
    }
    return clResultat.nAffecte(m_psz + nDebut, nLong);
}

// A plain left-to-right search that answers the first index at or after nDebut, or -1. A start too
// near the end answers -1 because the loop never runs.
template <typename T>
int CXYString<T>::nPosBinaire(const T* pCherche, int nLongCherche, int nDebut) const {
    const int n = nGetLength();
    if (pCherche == nullptr || nLongCherche <= 0 || nDebut < 0 || n == 0) return -1;
    for (int i = nDebut; i + nLongCherche <= n; ++i)
        if (std::memcmp(m_psz + i, pCherche, static_cast<size_t>(nLongCherche) * sizeof(T)) == 0)
            return i;
    return -1;
}

template <typename T>
int CXYString<T>::nPos(const T* pszCherche, int nDebut) const {
    return nPosBinaire(pszCherche, static_cast<int>(Longueur(pszCherche)), nDebut);
}

template <typename T>
int CXYString<T>::nPos(T c, int nDebut) const {
    return nPosBinaire(&c, 1, nDebut);
}

// An empty or null psz always matches, even on an empty string; memcmp only runs when n > 0.
template <typename T>
bool CXYString<T>::bCommencePar(const T* psz) const {
    const size_t n = Longueur(psz);
    return n <= static_cast<size_t>(nGetLength()) &&
           (n == 0 || std::memcmp(m_psz, psz, n * sizeof(T)) == 0);
}

// Compares the last n units; the n <= l test keeps l - n from wrapping.
template <typename T>
bool CXYString<T>::bTerminePar(const T* psz) const {
    const size_t n = Longueur(psz);
    const size_t l = static_cast<size_t>(nGetLength());
    return n <= l && (n == 0 || std::memcmp(m_psz + (l - n), psz, n * sizeof(T)) == 0);
}

// Finds the 0-based field n between separators. In "a;bc;;d" with ';', n = 1 gives start 2 and
// length 2 ("bc"), n = 2 gives start 5 and length 0, and n = 4 answers false. An empty string
// always answers false.
template <typename T>
bool CXYString<T>::bExtraitChainePos(int n, T cSep, int* pnDebut, int* pnLong) const {
    const int l = nGetLength();
    if (l == 0 || n < 0) return false;
    int d = 0;
    for (int k = 0; k < n; ++k) {
        while (d < l && m_psz[d] != cSep) ++d;
        if (d == l) return false;  // fewer than n separators
        ++d;
    }
    int f = d;
    while (f < l && m_psz[f] != cSep) ++f;
    if (pnDebut) *pnDebut = d;
    if (pnLong) *pnLong = f - d;
    return true;
}

// A missing field empties the result and answers false. An empty field also empties the result,
// since nMilieu empties for a length of 0, but answers true.
template <typename T>
bool CXYString<T>::bExtraitChaine(int n, T cSep, CXYString& clResultat) const {
    int d = 0, l = 0;
    if (!bExtraitChainePos(n, cSep, &d, &l)) {
        clResultat.ReleaseDynStr();
        return false;
    }
    return nMilieu(clResultat, d, l) == kOk;
}

// Dividing the byte size by the unit size drops any partial final unit: 10 bytes read into a wide
// string give 2 units, which is 8 bytes.
template <typename T>
int CXYString<T>::nRecupereBinaire(const CJXBIN& clBin) {
    return nAffecte(reinterpret_cast<const T*>(clBin.pbyGet()),
                    static_cast<int>(clBin.nGetSize() / sizeof(T)));
}

// Compares byte lengths, then bytes; flags are ignored, and two empty strings are equal whether or
// not they have a block.
template <typename T>
bool CXYString<T>::operator==(const CXYString& o) const noexcept {
    const uint32_t n = nGetByteLength();
    return n == o.nGetByteLength() && (n == 0 || std::memcmp(m_psz, o.m_psz, n) == 0);
}

// ------------------------------------------------------------------------------ conversions

template <typename T>
int CXYString<T>::__nConversion(const TAutre* pSource, int nLongueur, int nExtra, int nCodePage,
                                uint32_t dwFlags, const char* pszDefaut, int* pbDefautUtilise) {
    // Empties this string first, so every failure below leaves it empty; the callers convert into
    // a separate res.
    ReleaseDynStr();
    if (pSource == nullptr) return kOk;
    if (nLongueur < 0) {
        const size_t n = Longueur(pSource);
        if (n > static_cast<size_t>(kMaxUnites)) return kErrMemoire;
        nLongueur = static_cast<int>(n);
    }
    if (nLongueur == 0) return kOk;
    if (nExtra < 0) nExtra = 0;
    if (nCodePage < 0) nCodePage = STR_nGetCurrentCodePage();
    const uint32_t cp = static_cast<uint32_t>(nCodePage);
    // A first pass with no destination measures the output; a result of 0 or less, including a
    // conversion error, gives kErrType.
    int nBesoin;
    if constexpr (sizeof(T) == 1)
        nBesoin = WideCharToMultiByte(cp, dwFlags, pSource, nLongueur, nullptr, 0, pszDefaut,
                                      pbDefautUtilise);
    else
        nBesoin = MultiByteToWideChar(cp, dwFlags, pSource, nLongueur, nullptr, 0);
    if (nBesoin <= 0) return kErrType;
    if (static_cast<int64_t>(nBesoin) + nExtra + 1 > kMaxUnites) return kErrMemoire;
    T* p = nullptr;
    // Reserves nBesoin + nExtra + 1 units, for example 12 + 1 + 1 = 14. The extra room is for a
    // unit that callers append afterwards.
    if (const int r = __nAllouePour(&p, nBesoin + nExtra + 1, 0); r != kOk) return r;
    int nEcrit;
    if constexpr (sizeof(T) == 1)
        nEcrit = WideCharToMultiByte(cp, dwFlags, pSource, nLongueur, p, nBesoin, pszDefaut,
                                     pbDefautUtilise);
    else
        nEcrit = MultiByteToWideChar(cp, dwFlags, pSource, nLongueur, p, nBesoin);
    // m_psz takes the block before the check, so that ReleaseDynStr frees it if the conversion
    // fails.
    m_psz = p;
    if (nEcrit <= 0) {
        ReleaseDynStr();
        return kErrType;
    }
    SetUtilLength(nEcrit);
    return kOk;
}

template <typename T>
int CXYString<T>::nAffecteConversion(const TAutre* pSource, int nLongueur, int nCodePage) {
    CXYString res;
    if (const int r = res.__nConversion(pSource, nLongueur, 0, nCodePage, 0); r != kOk) return r;
    *this = std::move(res);
    return kOk;
}

// Example: an 8-bit "ab" followed by a trailing hValMax with the marker flag, outside UTF-8, gives
// n = 3. Only 2 bytes are converted, with 1 extra unit reserved, and the wide hValMax is then
// appended with the flag set again. In UTF-8 that last byte goes through the conversion like any
// other.
template <typename T>
int CXYString<T>::nAffecteConversion(const CXYString<TAutre>& o, int nCodePage) {
    if constexpr (sizeof(T) == 1) {
        return nAffecteConversionExplicite(o, nCodePage, 0);
    } else {
        // 8-bit -> wide: a trailing 0xFF marker becomes 0xFFFFFFFF.
        if (nCodePage < 0) nCodePage = STR_nGetCurrentCodePage();
        const int n = o.nGetLength();
        const bool bMarqueur = (o.dwGetFlags() & kFlagMarqueur) && n > 0 &&
                               o.pszGet()[n - 1] == CXYString<char>::hValMax &&
                               nCodePage != yv::rt::kCodePageUTF8;
        CXYString res;
        if (const int r = res.__nConversion(o.pszGet(), bMarqueur ? n - 1 : n, 1, nCodePage, 0);
            r != kOk)
            return r;
        if (bMarqueur) {
            if (const int r = res.nConcat(hValMax); r != kOk) return r;
            res.SetFlags(res.dwGetFlags() | kFlagMarqueur);
        }
        *this = std::move(res);
        return kOk;
    }
}

// Applies the same marker handling from wide to 8-bit text. dwFlags, pszDefaut and pbDefautUtilise
// go to WideCharToMultiByte for characters the code page cannot hold.
template <typename T>
int CXYString<T>::nAffecteConversionExplicite(
    const CXYString<wchar_t>& o, int nCodePage, uint32_t dwFlags, const char* pszDefaut,
    int* pbDefautUtilise) requires std::is_same_v<T, char> {
    if (nCodePage < 0) nCodePage = STR_nGetCurrentCodePage();
    const int n = o.nGetLength();
    const bool bMarqueur = (o.dwGetFlags() & kFlagMarqueur) && n > 0 &&
                           o.pszGet()[n - 1] == CXYString<wchar_t>::hValMax &&
                           nCodePage != yv::rt::kCodePageUTF8;
    CXYString res;
    // The cast is the identity (TAutre is wchar_t here); clang 14 also instantiates this member
    // for wide strings despite its constraint, where the cast keeps the unused body well-formed.
    if (const int r = res.__nConversion(reinterpret_cast<const TAutre*>(o.pszGet()),
                                        bMarqueur ? n - 1 : n, 1, nCodePage, dwFlags, pszDefaut,
                                        pbDefautUtilise);
        r != kOk)
        return r;
    if (bMarqueur) {
        // The marker is appended after the conversion, so it never passes through the code page.
        if (const int r = res.nConcat(hValMax); r != kOk) return r;
        res.SetFlags(res.dwGetFlags() | kFlagMarqueur);
    }
    *this = std::move(res);
    return kOk;
}

// The member definitions live in this file only, so these instantiations make both widths
// available to other files.
template class CXYString<wchar_t>;
template class CXYString<char>;
