// CJXBIN operations (see jxbin.h).
#include "runtime/jxbin.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "runtime/codepage.h"

using yv::rt::kErrMemoire;
using yv::rt::kErrType;
using yv::rt::kOk;
using yv::rt::pDynBloc;

// Replaces the content with a copy of nTaille bytes at p. A private block (count below 2) is
// rewritten in place and grown only when its capacity is short; otherwise a new block is filled
// and the old reference is dropped. A size of 0 empties the buffer even when p is null.
int CJXBIN::nAssign(const void* p, int nTaille, uint32_t dwFlags) {
    if (nTaille == 0) {
        Release();
        return kOk;
    }
    if (nTaille < 0 || nTaille > kMaxTaille) return kErrMemoire;
    if (p == nullptr) return kErrType;
    // A count below 2 means no other CJXBIN shares this block, so writing into it changes no other
    // value.
    if (m_pby != nullptr && yv::rt::nDynLitCompte(m_pby) < 2) {
        if (static_cast<uint32_t>(nTaille) > pDynBloc(m_pby)->nCapacite) {
            // A source inside the block is no longer than the block: never reallocated here.
            void* q = m_pby;
            if (const int r = yv::rt::nDynRealloue(&q, static_cast<uint32_t>(nTaille), dwFlags);
                r != kOk)
                return r;
            m_pby = static_cast<uint8_t*>(q);
        }
        // memmove rather than memcpy, because p may point into this same block, for example when a
        // buffer is assigned its own tail.
        std::memmove(m_pby, p, static_cast<size_t>(nTaille));
        pDynBloc(m_pby)->nLongueur = static_cast<uint32_t>(nTaille);
        // The in-place path clears the block's flags, kFlagMarqueur included.
        pDynBloc(m_pby)->dwFlags = 0;
        return kOk;
    }
    // Shared or no block: a new one, filled before the old reference goes.
    void* q = nullptr;
    if (const int r = yv::rt::nDynAlloue(&q, static_cast<uint32_t>(nTaille), dwFlags); r != kOk)
        return r;
    std::memcpy(q, p, static_cast<size_t>(nTaille));
    pDynBloc(q)->nLongueur = static_cast<uint32_t>(nTaille);
    Release();
    m_pby = static_cast<uint8_t*>(q);
    return kOk;
}

// Makes the block private with a capacity of at least nTaille, without touching the length. It
// never shrinks. A null buffer asked for 0 bytes stays null. The limit 0x7FFFFF00 matches the
// header's maximum of 0x7FFFFEFF.
int CJXBIN::nSetMemorySize(int nTaille, uint32_t dwFlags) {
    if (nTaille < 0 || nTaille >= 0x7FFFFF00) return kErrMemoire;
    if (m_pby == nullptr) {
        if (nTaille == 0) return kOk;
        void* q = nullptr;
        if (const int r = yv::rt::nDynAlloue(&q, static_cast<uint32_t>(nTaille), dwFlags); r != kOk)
            return r;
        m_pby = static_cast<uint8_t*>(q);
        return kOk;
    }
    // This and __nPrepareModification call each other, but each hands over only the case the other
    // handles directly (shared here, private there), so the recursion stops after one step.
    if (yv::rt::nDynLitCompte(m_pby) >= 2) return __nPrepareModification(nTaille, dwFlags);
    if (static_cast<uint32_t>(nTaille) <= pDynBloc(m_pby)->nCapacite) return kOk;
    void* q = m_pby;
    if (const int r = yv::rt::nDynRealloue(&q, static_cast<uint32_t>(nTaille), dwFlags); r != kOk)
        return r;
    m_pby = static_cast<uint8_t*>(q);
    return kOk;
}

// Guarantees a private block of capacity at least nTaille that keeps the first min(size, nTaille)
// bytes and the flags. Example: a shared block of 10 bytes with nTaille 4 gives a new block
// holding 4 bytes, length 4, and the count of the old block drops by one.
int CJXBIN::__nPrepareModification(int nTaille, uint32_t dwFlags) {
    if (nTaille < 0 || nTaille > kMaxTaille) return kErrMemoire;
    if (m_pby == nullptr || yv::rt::nDynLitCompte(m_pby) < 2)
        return nSetMemorySize(nTaille, dwFlags);
    const int nGarde = std::min(nGetSize(), nTaille);
    void* q = nullptr;
    if (const int r = yv::rt::nDynAlloue(&q, static_cast<uint32_t>(nTaille), dwFlags); r != kOk)
        return r;
    std::memcpy(q, m_pby, static_cast<size_t>(nGarde));
    pDynBloc(q)->nLongueur = static_cast<uint32_t>(nGarde);
    pDynBloc(q)->dwFlags = pDynBloc(m_pby)->dwFlags;
    Release();
    m_pby = static_cast<uint8_t*>(q);
    return kOk;
}

// Clamps into 0..capacity. For example, with capacity 16, n = 20 gives 16 and n = -3 gives 0. The
// length lives in the block header, so every CJXBIN sharing the block sees it.
void CJXBIN::SetUtilSize(int n) noexcept {
    if (m_pby == nullptr) return;
    const uint32_t nCap = pDynBloc(m_pby)->nCapacite;
    pDynBloc(m_pby)->nLongueur = n <= 0 ? 0 : std::min(static_cast<uint32_t>(n), nCap);
}

// A null p or a size of 0 appends nothing and succeeds, while a negative size fails. The sum is
// checked in 64 bits so that two large ints cannot wrap.
int CJXBIN::nConcat(const void* p, int nTaille) {
    if (nTaille <= 0 || p == nullptr) return nTaille < 0 ? kErrMemoire : kOk;
    const int nAvant = nGetSize();
    if (static_cast<int64_t>(nAvant) + nTaille > kMaxTaille) return kErrMemoire;
    CJXBIN garde;
    if (bContientPtr(p)) garde = *this;  // keeps the source alive across a reallocation
    // When garde holds a reference, the count is at least 2, so this takes the copy path instead
    // of reallocating, and p still points into the old, live block.
    if (const int r = __nPrepareModification(nAvant + nTaille); r != kOk) return r;
    std::memmove(m_pby + nAvant, p, static_cast<size_t>(nTaille));
    SetUtilSize(nAvant + nTaille);
    return kOk;
}

// An empty buffer just shares o's block. garde makes self-append work: if a holds "ab",
// a.nConcat(a) gives "abab".
int CJXBIN::nConcat(const CJXBIN& o) {
    if (bEstVide()) {
        Assign(o);
        return kOk;
    }
    CJXBIN garde(o);
    return nConcat(garde.pbyGet(), garde.nGetSize());
}

// Built in a local so that clDest may be a or b. clDest changes only on success.
int CJXBIN::nConcatInit(CJXBIN& clDest, const CJXBIN& a, const CJXBIN& b) {
    CJXBIN res(a);
    if (const int r = res.nConcat(b); r != kOk) return r;
    clDest.Take(res);
    return kOk;
}

// Examples with separator "/": "a/" + "b" gives "a/b" (seam already present); "a" + "/b" gives
// "a/b"; "a" + "b" gives "a/b"; an empty piece leaves the buffer unchanged. An empty buffer
// without bSauteVide gives "/b".
int CJXBIN::nConcatSeparateur(const void* pSep, int nSep, const void* pPiece, int nPiece,
                              bool bSauteVide) {
    if (pSep == nullptr || nSep < 0) nSep = 0;
    if (pPiece == nullptr || nPiece < 0) nPiece = 0;
    // The separator or the piece may live in this buffer: keep it alive across a copy.
    CJXBIN garde;
    if (bContientPtr(pSep) || bContientPtr(pPiece)) garde = *this;
    const int n = nGetSize();
    if (n == 0 && bSauteVide) return nConcat(pPiece, nPiece);
    if (nSep > 0 && n >= nSep &&
        std::memcmp(m_pby + n - nSep, pSep, static_cast<size_t>(nSep)) == 0)
        return nConcat(pPiece, nPiece);
    if (nPiece == 0) return kOk;
    if (nSep > 0 && nPiece >= nSep && std::memcmp(pPiece, pSep, static_cast<size_t>(nSep)) == 0)
        return nConcat(pPiece, nPiece);
    if (static_cast<int64_t>(n) + nSep + nPiece > kMaxTaille) return kErrMemoire;
    // If garde was taken, this allocates a fresh block, so the memcpy sources below stay in the
    // old block and cannot overlap the destination.
    if (const int r = __nPrepareModification(n + nSep + nPiece); r != kOk) return r;
    if (nSep) std::memcpy(m_pby + n, pSep, static_cast<size_t>(nSep));
    std::memcpy(m_pby + n + nSep, pPiece, static_cast<size_t>(nPiece));
    SetUtilSize(n + nSep + nPiece);
    return kOk;
}

// Example: 3 bytes repeated 4 times gives 12 bytes. Building in res lets clSource be *this,
// because its block stays untouched until Take. nFois <= 0 or an empty source empties the buffer.
int CJXBIN::nRepete(const CJXBIN& clSource, int nFois) {
    const int n = clSource.nGetSize();
    if (nFois <= 0 || n == 0) {
        Release();
        return kOk;
    }
    const int64_t nTotal = static_cast<int64_t>(n) * nFois;
    if (nTotal > kMaxTaille) return kErrMemoire;
    CJXBIN res;
    if (const int r = res.__nPrepareModification(static_cast<int>(nTotal)); r != kOk) return r;
    for (int i = 0; i < nFois; ++i)
        std::memcpy(res.m_pby + static_cast<int64_t>(i) * n, clSource.m_pby,
                    static_cast<size_t>(n));
    res.SetUtilSize(static_cast<int>(nTotal));
    Take(res);
    return kOk;
}

// Example: with n = 10, nDebut 7 and nTaille 5, the size is clamped to 3. A start outside 0..n, or
// a size of 0, gives an empty clDest.
int CJXBIN::nMilieu(CJXBIN& clDest, int nDebut, int nTaille) const {
    const int n = nGetSize();
    if (nDebut < 0 || nDebut > n || nTaille == 0) {
        clDest.Release();
        return kOk;
    }
    if (nTaille < 0 || nTaille > n - nDebut) nTaille = n - nDebut;
    // nTaille equals n only when nDebut is 0, so the whole buffer is shared, not copied.
    if (nTaille == n) {
        clDest.Assign(*this);
        return kOk;
    }
    CJXBIN garde(*this);  // clDest may be *this
    // Because garde shares the block, clDest sees a count of at least 2 and copies into a new
    // block before releasing, even when clDest is *this.
    return clDest.nAssign(garde.m_pby + nDebut, nTaille);
}

// An out-of-range n, or a failed copy, leaves the buffer unchanged without reporting it. A shorter
// length also clears kFlagMarqueur.
void CJXBIN::Tronque(int n) {
    const int nTaille = nGetSize();
    if (n < 0 || n > nTaille || m_pby == nullptr) return;
    if (n == 0) {
        Release();
        return;
    }
    if (__nPrepareModification(n) != kOk) return;
    pDynBloc(m_pby)->dwFlags &= ~kFlagMarqueur;
    SetUtilSize(n);
}

// Example: "abcdef", nPos 2, nTaille 3, "XY" gives total 6 - 3 + 2 = 5, that is "ab" + "XY" + "f"
// = "abXYf". A position outside the buffer changes nothing and answers kOk.
int CJXBIN::Remplace(int nPos, int nTaille, const void* p, int nLong) {
    const int n = nGetSize();
    if (nPos < 0 || nPos >= n) return kOk;
    if (nTaille < 0 || nTaille > n - nPos) nTaille = n - nPos;
    if (p == nullptr || nLong < 0) nLong = 0;
    const int64_t nTotal = static_cast<int64_t>(n) - nTaille + nLong;
    if (nTotal > kMaxTaille) return kErrMemoire;
    if (nTotal == 0) {
        Release();
        return kOk;
    }
    CJXBIN res;
    if (const int r = res.__nPrepareModification(static_cast<int>(nTotal)); r != kOk) return r;
    std::memcpy(res.m_pby, m_pby, static_cast<size_t>(nPos));
    if (nLong) std::memcpy(res.m_pby + nPos, p, static_cast<size_t>(nLong));
    std::memcpy(res.m_pby + nPos + nLong, m_pby + nPos + nTaille,
                static_cast<size_t>(n - nPos - nTaille));
    res.SetUtilSize(static_cast<int>(nTotal));
    Take(res);
    return kOk;
}

// Answers the byte offset of the first match at or after nDebut, or -1. memchr skips to each
// occurrence of the first byte, then memcmp checks the whole pattern there.
int CJXBIN::nPos(const void* pMotif, int nMotif, int nDebut) const {
    const int n = nGetSize();
    if (pMotif == nullptr || nMotif <= 0 || nDebut < 0 || n == 0 ||
        static_cast<int64_t>(nDebut) + nMotif > n)
        return -1;
    const uint8_t* m = static_cast<const uint8_t*>(pMotif);
    // Example: with n = 5 and nMotif 2, starts 0..3 are tried, so pFin is m_pby + 3.
    const uint8_t* pFin = m_pby + (n - nMotif);  // last possible start
    for (const uint8_t* q = m_pby + nDebut; q <= pFin;) {
        // The + 1 makes pFin itself a candidate start.
        q = static_cast<const uint8_t*>(std::memchr(q, m[0], static_cast<size_t>(pFin - q) + 1));
        if (q == nullptr) return -1;
        if (std::memcmp(q, m, static_cast<size_t>(nMotif)) == 0) return static_cast<int>(q - m_pby);
        ++q;
    }
    return -1;
}

bool CJXBIN::bContient(const CJXBIN& a, const CJXBIN& b) {
    // An empty b counts as contained even in an empty a, where nPos alone would answer -1.
    return b.bEstVide() || a.nPos(b.pbyGet(), b.nGetSize(), 0) >= 0;
}

bool CJXBIN::bCommencePar(const CJXBIN& a, const CJXBIN& b) {
    const int n = b.nGetSize();
    // An empty b gives a prefix compare of 0 bytes, hence true.
    return n <= a.nGetSize() && nCompare(a, b, n) == 0;
}

bool CJXBIN::bTerminePar(const CJXBIN& a, const CJXBIN& b) {
    const int nb = b.nGetSize();
    if (nb == 0) return true;
    const int na = a.nGetSize();
    if (na < nb) return false;
    return std::memcmp(a.m_pby + (na - nb), b.m_pby, static_cast<size_t>(nb)) == 0;
}

namespace {
// memcmp may answer any magnitude; this reduces it to -1, 0 or 1.
int Signe(int r) {
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
}  // namespace

int CJXBIN::nCompare(const CJXBIN& a, const CJXBIN& b) {
    const int na = a.nGetSize(), nb = b.nGetSize();
    const int m = std::min(na, nb);
    if (m > 0) {
        const int r = std::memcmp(a.m_pby, b.m_pby, static_cast<size_t>(m));
        if (r != 0) return Signe(r);
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// Compares only the first n bytes. When one side is shorter than n, the common bytes decide first,
// then the length. Example: "ab" against "abc" with n = 3 gives -1. With n = 2 it gives 0.
int CJXBIN::nCompare(const CJXBIN& a, const CJXBIN& b, int n) {
    if (n <= 0) return 0;
    const int na = a.nGetSize(), nb = b.nGetSize();
    const int m = std::min(na, nb);
    if (n <= m) return Signe(std::memcmp(a.m_pby, b.m_pby, static_cast<size_t>(n)));
    if (m > 0) {
        const int r = std::memcmp(a.m_pby, b.m_pby, static_cast<size_t>(m));
        if (r != 0) return Signe(r);
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// Two passes through MultiByteToWideChar: the first counts characters, the second converts. Each
// wchar_t takes 4 bytes, so 3 characters store 12 bytes. nLong of -1 measures with strlen, so no
// terminator is stored. A negative code page selects the current one.
int CJXBIN::nAffecteToUNICODE(const char* pszAnsi, int nLong, int nCodePage, uint32_t dwFlags) {
    if (pszAnsi != nullptr && nLong == -1) {
        const size_t n = std::strlen(pszAnsi);
        if (n > static_cast<size_t>(kMaxTaille)) return kErrMemoire;
        nLong = static_cast<int>(n);
    }
    if (pszAnsi == nullptr || nLong < 1) {
        Release();
        return kOk;
    }
    if (nCodePage < 0) nCodePage = STR_nGetCurrentCodePage();
    const uint32_t cp = static_cast<uint32_t>(nCodePage);
    const int nCar = MultiByteToWideChar(cp, dwFlags, pszAnsi, nLong, nullptr, 0);
    if (nCar <= 0) return kErrType;
    if (static_cast<int64_t>(nCar) * 4 > kMaxTaille) return kErrMemoire;
    CJXBIN res;
    if (const int r = res.__nPrepareModification(nCar * 4); r != kOk) return r;
    // The payload of a block is aligned for 32-bit units.
    const int nEcrit = MultiByteToWideChar(cp, dwFlags, pszAnsi, nLong,
                                           reinterpret_cast<wchar_t*>(res.m_pby), nCar);
    if (nEcrit <= 0) return kErrType;
    res.SetUtilSize(nEcrit * 4);
    Take(res);
    return kOk;
}

int CJXBIN::nAffecteToANSI(const wchar_t* pszUnicode, int nLong, int nCodePage, uint32_t dwFlags,
                           const char* pszDefaut, int* pbDefautUtilise, int nExtra) {
    if (pszUnicode != nullptr && nLong == -1) {
        const size_t n = std::wcslen(pszUnicode);
        if (n > static_cast<size_t>(kMaxTaille)) return kErrMemoire;
        nLong = static_cast<int>(n);
    }
    if (pszUnicode == nullptr || nLong < 1) {
        Release();
        return kOk;
    }
    if (nExtra < 0) nExtra = 0;
    if (nCodePage < 0) nCodePage = STR_nGetCurrentCodePage();
    const uint32_t cp = static_cast<uint32_t>(nCodePage);
    // Counting pass. nExtra only adds capacity after the converted bytes; the length set below
    // excludes it.
    const int nOctets =
        WideCharToMultiByte(cp, dwFlags, pszUnicode, nLong, nullptr, 0, pszDefaut, pbDefautUtilise);
    if (nOctets <= 0) return kErrType;
    if (static_cast<int64_t>(nOctets) + nExtra > kMaxTaille) return kErrMemoire;
    CJXBIN res;
    if (const int r = res.__nPrepareModification(nOctets + nExtra); r != kOk) return r;
    const int nEcrit =
        WideCharToMultiByte(cp, dwFlags, pszUnicode, nLong, reinterpret_cast<char*>(res.m_pby),
                            nOctets, pszDefaut, pbDefautUtilise);
    if (nEcrit <= 0) return kErrType;
    res.SetUtilSize(nEcrit);
    Take(res);
    return kOk;
}

// Converts through a wide intermediate; its byte size divided by 4 gives the character count for
// the second step.
int CJXBIN::nAffecteANSIToANSI(const char* pszTexte, int nLong, int nCodePageSource,
                               int nCodePageDest) {
    CJXBIN large;
    if (const int r = large.nAffecteToUNICODE(pszTexte, nLong, nCodePageSource); r != kOk) return r;
    if (large.bEstVide()) {
        Release();
        return kOk;
    }
    return nAffecteToANSI(reinterpret_cast<const wchar_t*>(large.pbyGet()), large.nGetSize() / 4,
                          nCodePageDest);
}
