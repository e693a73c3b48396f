// CJXBIN: binary buffer value, a shared copy-on-write block of bytes.
//
// The object is one pointer to the payload of a dynamic block (dynblock.h), null for the empty
// buffer; unlike strings no terminator follows the bytes.  Copies share the block (count + 1);
// every modification of a shared block first takes a private copy.  Sizes are bytes, at most
// 0x7FFFFEFF; operations that allocate answer 0, 108 (size out of range or allocation refused),
// 105 (character-set conversion failed) or 115 (an array element is not a byte), and leave the
// buffer valid (empty or unchanged) on failure.
#pragma once

#include <cstdint>

#include "runtime/dynblock.h"

class CAny;

class CJXBIN {
  public:
    static constexpr int32_t kMaxTaille = yv::rt::kMaxUnites;
    static constexpr uint32_t kFlagMarqueur = 1;

    CJXBIN() noexcept = default;
    CJXBIN(const void* p, int nTaille) { nAssignInit(p, nTaille); }
    CJXBIN(const CJXBIN& o) noexcept : m_pby(o.m_pby) { yv::rt::DynAddRef(m_pby); }
    CJXBIN(CJXBIN&& o) noexcept : m_pby(o.m_pby) { o.m_pby = nullptr; }
    ~CJXBIN() { Release(); }
    CJXBIN& operator=(const CJXBIN& o) noexcept {
        Assign(o);
        return *this;
    }
    CJXBIN& operator=(CJXBIN&& o) noexcept {
        if (this != &o) {
            Release();
            m_pby = o.m_pby;
            o.m_pby = nullptr;
        }
        return *this;
    }

    // ---------------------------------------------------------------------------- sharing
    void Release() noexcept { yv::rt::DynRelease(reinterpret_cast<void**>(&m_pby)); }
    void Assign(const CJXBIN& o) noexcept {
        if (o.m_pby != m_pby) {
            yv::rt::DynAddRef(o.m_pby);
            Release();
            m_pby = o.m_pby;
        }
    }
    void _Assign(const CJXBIN& o) noexcept { Assign(o); }
    // Shares a block given by its payload pointer (count + 1).
    void Partage(const void* pPayload) noexcept {
        yv::rt::DynAddRef(pPayload);
        Release();
        m_pby = static_cast<uint8_t*>(const_cast<void*>(pPayload));
    }
    // Releases the own block and adopts the other's, whose reference is handed over: the other
    // becomes empty.
    void Take(CJXBIN& o) noexcept {
        if (&o == this) return;
        Release();
        m_pby = o.m_pby;
        o.m_pby = nullptr;
    }
    // Adopts a payload pointer whose reference the caller hands over.
    void Take(uint8_t* pPayload) noexcept {
        Release();
        m_pby = pPayload;
    }
    uint8_t* pbyDetache() noexcept {
        uint8_t* p = m_pby;
        m_pby = nullptr;
        return p;
    }

    // ---------------------------------------------------------------------------- queries
    const uint8_t* pbyGet() const noexcept { return m_pby; }
    // Writable bytes of a private block (after __nPrepareModification / nSetMemorySize).
    uint8_t* pbyGetBuffer() noexcept { return m_pby; }
    uint8_t** ppbyGetDyn() noexcept { return &m_pby; }
    int nGetSize() const noexcept {
        return m_pby ? static_cast<int>(yv::rt::pDynBloc(m_pby)->nLongueur) : 0;
    }
    int nGetCapacity() const noexcept {
        return m_pby ? static_cast<int>(yv::rt::pDynBloc(m_pby)->nCapacite) : 0;
    }
    int32_t nGetRefCount() const noexcept { return m_pby ? yv::rt::nDynLitCompte(m_pby) : 0; }
    uint32_t dwGetFlags() const noexcept { return m_pby ? yv::rt::pDynBloc(m_pby)->dwFlags : 0; }
    bool bEstVide() const noexcept { return nGetSize() == 0; }
    uint8_t operator[](int i) const noexcept { return m_pby[i]; }

    // ---------------------------------------------------------------------------- editing
    int nAssignInit(const void* p, int nTaille) { return nAssign(p, nTaille, 0); }
    // From nNombre variant values, each converted to one byte (115 when one does not convert).
    int nAssignInit(const CAny* pTab, int nNombre);
    int nAssign(const void* p, int nTaille, uint32_t dwFlags = 0);
    int nSetMemorySize(int nTaille, uint32_t dwFlags = 0);
    int __nPrepareModification(int nTaille, uint32_t dwFlags = 0);
    // Sets the length (bytes, within the capacity).
    void SetUtilSize(int n) noexcept;
    void nSetSize(int n) noexcept { SetUtilSize(n); }

    int nConcat(const void* p, int nTaille);
    int nConcat(const CJXBIN& o);
    static int nConcatInit(CJXBIN& clDest, const CJXBIN& a, const CJXBIN& b);
    // Appends pPiece with pSep at the seam, never doubling the separator; bSauteVide: an empty
    // buffer receives the piece alone.
    int nConcatSeparateur(const void* pSep, int nSep, const void* pPiece, int nPiece,
                          bool bSauteVide);
    int nConcatSeparateur(const CJXBIN& clSep, const CJXBIN* pclPiece, bool bSauteVide) {
        return nConcatSeparateur(clSep.pbyGet(), clSep.nGetSize(),
                                 pclPiece ? pclPiece->pbyGet() : nullptr,
                                 pclPiece ? pclPiece->nGetSize() : 0, bSauteVide);
    }
    int nRepete(const CJXBIN& clSource, int nFois);
    // nTaille bytes from nDebut (-1 or past the end: to the end) into clDest.
    int nMilieu(CJXBIN& clDest, int nDebut, int nTaille) const;
    CJXBIN clMilieu(int nDebut, int nTaille) const {
        CJXBIN r;
        nMilieu(r, nDebut, nTaille);
        return r;
    }
    void Tronque(int n);
    int Remplace(int nPos, int nTaille, const void* p, int nLong);
    int Remplace(int nPos, int nTaille, const CJXBIN& clRemplace) {
        CJXBIN garde(clRemplace);
        return Remplace(nPos, nTaille, garde.pbyGet(), garde.nGetSize());
    }

    int nPos(const void* pMotif, int nMotif, int nDebut = 0) const;
    static bool bContient(const CJXBIN& a, const CJXBIN& b);
    static bool bCommencePar(const CJXBIN& a, const CJXBIN& b);
    static bool bTerminePar(const CJXBIN& a, const CJXBIN& b);
    // Unsigned byte order; on equal common bytes the shorter is smaller.  -1, 0 or 1.
    static int nCompare(const CJXBIN& a, const CJXBIN& b);
    static int nCompare(const CJXBIN& a, const CJXBIN& b, int n);
    bool operator==(const CJXBIN& o) const noexcept { return nCompare(*this, o) == 0; }

    // Character-set conversions: the buffer receives the converted text without terminator.
    int nAffecteToUNICODE(const char* pszAnsi, int nLong, int nCodePage, uint32_t dwFlags = 0);
    int nAffecteToANSI(const wchar_t* pszUnicode, int nLong, int nCodePage, uint32_t dwFlags = 0,
                       const char* pszDefaut = nullptr, int* pbDefautUtilise = nullptr,
                       int nExtra = 0);
    int nAffecteANSIToANSI(const char* pszTexte, int nLong, int nCodePageSource, int nCodePageDest);

  private:
    bool bContientPtr(const void* p) const noexcept {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return m_pby && q >= m_pby && q <= m_pby + nGetSize();
    }

    uint8_t* m_pby = nullptr;
};

static_assert(sizeof(CJXBIN) == sizeof(void*));
