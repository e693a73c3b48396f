// CXYString<T>: the reference-counted, copy-on-write dynamic string shared with the host.
//
// T is wchar_t (32-bit code points) or char (8-bit text in a code page, Windows-1252 unless told
// otherwise).  The object is a single pointer to the first character of a dynamic block (see
// dynblock.h), null for the empty string; a block of length 0 also reads as empty.  Copying
// shares the block (one atomic increment); modifying a shared block first copies it.  Lengths
// are in characters at this interface and in bytes in the block header.  Every operation that
// allocates answers 0 or an internal code (108: negative size, more than 0x7FFFFEFF characters,
// or allocation refused) and leaves the string valid (empty or as it was) on failure.
//
// Flag bit 0 of a block says that the last character is the padding marker hValMax
// (0xFFFFFFFF wide, 0xFF 8-bit); conversions between the two widths carry the marker over
// unconverted.
//
// STManipAUB describes a "string or buffer" argument: the payload pointer of a dynamic block and
// its kind (16 wide string, 19 8-bit string, 28 binary buffer).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "runtime/dynblock.h"

class CJXBIN;

template <typename T>
class CXYString {
    static_assert(std::is_same_v<T, wchar_t> || std::is_same_v<T, char>);

  public:
    using TAutre = std::conditional_t<std::is_same_v<T, wchar_t>, char, wchar_t>;
    static constexpr T hValMax = static_cast<T>(-1);  // 0xFFFFFFFF / 0xFF
    static constexpr int32_t kMaxLongueur = yv::rt::kMaxUnites;
    static constexpr uint32_t kFlagMarqueur = 1;

    CXYString() noexcept = default;
    CXYString(const T* psz) { nAffecte(psz); }  // NOLINT: implicit on purpose
    CXYString(const T* psz, int nLongueur) { nAffecte(psz, nLongueur); }
    CXYString(const CXYString& o) noexcept : m_psz(o.m_psz) { yv::rt::DynAddRef(m_psz); }
    CXYString(CXYString&& o) noexcept : m_psz(o.m_psz) { o.m_psz = nullptr; }
    ~CXYString() { ReleaseDynStr(); }

    CXYString& operator=(const CXYString& o) noexcept {
        if (o.m_psz != m_psz) {
            yv::rt::DynAddRef(o.m_psz);
            ReleaseDynStr();
            m_psz = o.m_psz;
        }
        return *this;
    }
    CXYString& operator=(CXYString&& o) noexcept {
        if (this != &o) {
            ReleaseDynStr();
            m_psz = o.m_psz;
            o.m_psz = nullptr;
        }
        return *this;
    }
    CXYString& operator=(const T* psz) {
        nAffecte(psz);
        return *this;
    }

    // ------------------------------------------------------------------ lifetime and sharing
    void ReleaseDynStr() noexcept { yv::rt::DynRelease(reinterpret_cast<void**>(&m_psz)); }
    // Adopts a block pointer without touching its count (the caller hands over its reference).
    void Take(T* pszDyn) noexcept {
        ReleaseDynStr();
        m_psz = pszDyn;
    }
    // Gives up the block without releasing it (the caller takes the reference).
    T* pszDetache() noexcept {
        T* p = m_psz;
        m_psz = nullptr;
        return p;
    }
    // Shares a block given by its character pointer (count + 1).
    void Partage(const T* pszDyn) noexcept {
        yv::rt::DynAddRef(pszDyn);
        ReleaseDynStr();
        m_psz = const_cast<T*>(pszDyn);
    }

    // ------------------------------------------------------------------------------- queries
    const T* pszGet() const noexcept { return bEstVide() ? Vide() : m_psz; }
    operator const T*() const noexcept { return pszGet(); }  // NOLINT
    // The block's character pointer, possibly null (what the host receives).
    T* pszGetDyn() const noexcept { return m_psz; }
    T** ppszGetDyn() noexcept { return &m_psz; }
    int nGetLength() const noexcept {
        return m_psz ? static_cast<int>(yv::rt::pDynBloc(m_psz)->nLongueur / sizeof(T)) : 0;
    }
    uint32_t nGetByteLength() const noexcept {
        return m_psz ? yv::rt::pDynBloc(m_psz)->nLongueur : 0;
    }
    uint32_t nGetCapacity() const noexcept {
        return m_psz ? yv::rt::pDynBloc(m_psz)->nCapacite : 0;
    }
    int32_t nGetRefCount() const noexcept { return m_psz ? yv::rt::nDynLitCompte(m_psz) : 0; }
    uint32_t dwGetFlags() const noexcept { return m_psz ? yv::rt::pDynBloc(m_psz)->dwFlags : 0; }
    // Sets the flags word of an unshared block (no effect on an empty string).
    void SetFlags(uint32_t dwFlags) noexcept {
        if (m_psz) yv::rt::pDynBloc(m_psz)->dwFlags = dwFlags;
    }
    bool bEstVide() const noexcept { return nGetByteLength() == 0; }
    bool bPartage() const noexcept { return nGetRefCount() >= 2; }
    T operator[](int i) const noexcept { return m_psz[i]; }

    // ------------------------------------------------------------------ allocation primitives
    // Replaces the value by a new block with room for n characters holding the first nCopie
    // characters of pSource (may overlap the current value).
    int __nNew(int n, const T* pSource = nullptr, int nCopie = 0, uint32_t dwFlags = 0);
    // Makes the block private and able to hold n characters (copy on write), keeping
    // min(length, n) characters and, when a copy is made, the flags word.
    int __nPrepareModification(int n, uint32_t dwFlags = 0);
    // Same, allocating an empty block when the string is null; the length is not changed:
    // write through pszGetBuffer() then call SetUtilLength.
    int nSetLength(int n, uint32_t dwFlags = 0) { return __nPrepareModification(n, dwFlags); }
    // Sets the length (characters, within the capacity) and rewrites the terminator; 0
    // releases the block.
    void SetUtilLength(int n) noexcept;
    // Writable characters of a private block (after __nPrepareModification / nSetLength).
    T* pszGetBuffer() noexcept { return m_psz; }

    // ------------------------------------------------------------------------------- editing
    int nAffecte(const T* pSource, int nLongueur = -1);
    int nAssign(const T* pSource, int nLongueur = -1) { return nAffecte(pSource, nLongueur); }
    int nAffecte(const CXYString& o) noexcept {
        *this = o;
        return 0;
    }
    // Assigns text of the other width, converted through code page nCodePage (-1: the current
    // code page of the locale interface, 1252 without one).  From a CXYString the padding
    // marker is carried over.
    int nAffecteConversion(const TAutre* pSource, int nLongueur = -1, int nCodePage = -1);
    int nAffecteConversion(const CXYString<TAutre>& o, int nCodePage = -1);
    // Wide -> 8-bit with explicit code page, flags and default character (8-bit strings only).
    int nAffecteConversionExplicite(
        const CXYString<wchar_t>& o, int nCodePage, uint32_t dwFlags,
        const char* pszDefaut = nullptr,
        int* pbDefautUtilise = nullptr) requires std::is_same_v<T, char>;
    // Raw conversion: release, then convert nLongueur characters (-1: null-terminated) with
    // nExtra more characters of capacity.
    int __nConversion(const TAutre* pSource, int nLongueur, int nExtra, int nCodePage,
                      uint32_t dwFlags, const char* pszDefaut = nullptr,
                      int* pbDefautUtilise = nullptr);

    int nConcat(const T* pSource, int nLongueur = -1);
    int nConcat(const CXYString& o);
    int nConcat(T c) { return nConcat(&c, 1); }
    // Appends pszPiece with pszSep between, only when both sides are non-empty.
    int nConcatSeparateur(const T* pszSep, const T* pszPiece);
    // Assigns / appends several pieces at once (one allocation).
    int __nAffecteMultiple(int nNombre, const T* const* ppPieces);
    int __nConcatMultiple(int nNombre, const T* const* ppPieces);
    template <typename... P>
    int nAffecteMultiple(const P*... p) {
        const T* t[] = {p...};
        return __nAffecteMultiple(sizeof...(P), t);
    }
    template <typename... P>
    int nConcatMultiple(const P*... p) {
        const T* t[] = {p...};
        return __nConcatMultiple(sizeof...(P), t);
    }

    // printf-style formatting (vswprintf for wide strings).
    int nPrintf(const T* pszFormat, ...);
    int nPrintfArgList(const T* pszFormat, va_list args);

    // Replaces every occurrence of a character.
    void Remplace(T cAncien, T cNouveau);
    // Replaces every occurrence of a substring; bSansCasse ignores case (locale interface).
    int Remplace(const T* pszAncien, const T* pszNouveau, bool bSansCasse = false);
    int RemplaceBinaire(const T* pAncien, int nLongAncien, const T* pNouveau, int nLongNouveau);
    // Replaces nLong characters at nPos (clipped at the end) by pszTexte.
    int Remplace(int nPos, int nLong, const T* pszTexte, int nLongTexte = -1);
    int Supprime(int nPos, int nLong);
    int Tronque(int n);
    // Removes the character c at both ends.
    int Trim(T c = T(' '));
    // Piece of nLong characters from nDebut (-1: to the end) into clResultat.
    int nMilieu(CXYString& clResultat, int nDebut, int nLong = -1) const;
    // Search from nDebut; -1 when absent.
    int nPos(const T* pszCherche, int nDebut = 0) const;
    int nPos(T c, int nDebut = 0) const;
    int nPosBinaire(const T* pCherche, int nLongCherche, int nDebut = 0) const;
    bool bCommencePar(const T* psz) const;
    bool bTerminePar(const T* psz) const;
    // Field n (from 0) separated by cSep: start and length in characters.
    bool bExtraitChainePos(int n, T cSep, int* pnDebut, int* pnLong) const;
    bool bExtraitChaine(int n, T cSep, CXYString& clResultat) const;
    // Takes the bytes of a binary buffer as characters (length = bytes / sizeof(T)).
    int nRecupereBinaire(const CJXBIN& clBin);

    bool operator==(const CXYString& o) const noexcept;

  private:
    static const T* Vide() noexcept {
        static constexpr T s_vide[1] = {0};
        return s_vide;
    }
    bool bContient(const T* p) const noexcept {
        return m_psz && p >= m_psz && p <= m_psz + nGetLength();
    }
    int __nAllouePour(T** pp, int n, uint32_t dwFlags);

    T* m_psz = nullptr;
};

extern template class CXYString<wchar_t>;
extern template class CXYString<char>;

static_assert(sizeof(CXYString<wchar_t>) == sizeof(void*));

// Descriptor of a "string or buffer" argument (host type code 80).
struct STManipAUB {
    enum : uint16_t { kChaineW = 16, kChaineA = 19, kBuffer = 28 };

    const void* m_pData = nullptr;  // payload of a dynamic block, may be null
    uint16_t m_nType = 0;

    const char* pszGetStringA() const noexcept {
        return m_pData ? static_cast<const char*>(m_pData) : "";
    }
    const wchar_t* pszGetStringW() const noexcept {
        return m_pData ? static_cast<const wchar_t*>(m_pData) : L"";
    }
    bool bEstUnicode() const noexcept { return m_nType == kChaineW; }
    bool bEstBuffer() const noexcept { return m_nType == kBuffer; }
    // Length in characters (bytes for kinds 19 and 28); 0 for other kinds or null.
    int nGetLongueur() const noexcept {
        if (m_pData == nullptr) return 0;
        const uint32_t n = yv::rt::pDynBloc(m_pData)->nLongueur;
        switch (m_nType) {
            case kChaineW:
                return static_cast<int>(n / sizeof(wchar_t));
            case kChaineA:
            case kBuffer:
                return static_cast<int>(n);
            default:
                return 0;
        }
    }
    // Bytes without terminator.
    uint32_t nGetTailleUtile() const noexcept {
        if (m_pData == nullptr) return 0;
        switch (m_nType) {
            case kChaineW:
            case kChaineA:
            case kBuffer:
                return yv::rt::pDynBloc(m_pData)->nLongueur;
            default:
                return 0;
        }
    }
    const uint8_t* pbyGetContenuUtile() const noexcept {
        return static_cast<const uint8_t*>(m_pData);
    }
    // Pointer and byte size including the terminator (4 for wide, 1 for 8-bit, none for
    // buffers).
    const uint8_t* pbyGetContenu(uint32_t* pnTaille) const noexcept {
        uint32_t n = nGetTailleUtile();
        if (m_pData != nullptr) {
            if (m_nType == kChaineW) n += 4;
            if (m_nType == kChaineA) n += 1;
        }
        if (pnTaille) *pnTaille = n;
        return static_cast<const uint8_t*>(m_pData);
    }
};
