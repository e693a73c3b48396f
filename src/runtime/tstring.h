// CTString / CTStringAnsi: the library's private working strings.
//
// One pointer to a malloc'd, null-terminated buffer (wide for CTString, 8-bit for CTStringAnsi),
// null when empty; never shared, never counted, freed by the destructor.  pszGet() never answers
// null.  Positions are characters counted from 0; searches answer -1 when nothing is found or
// the string is empty.  Operations that allocate answer false when memory runs out and leave the
// previous value.  Case-insensitive operations (names ending in I, nUpPos) and the case/accent
// mappings go through the STR_ helpers, hence the host's locale interface.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

template <typename T>
class CTStringT {
    static_assert(std::is_same_v<T, wchar_t> || std::is_same_v<T, char>);

  public:
    CTStringT() noexcept = default;
    CTStringT(const T* psz, int n = -1) { Set(psz, n); }  // NOLINT: implicit on purpose
    CTStringT(const CTStringT& o) { Set(o.m_psz); }
    CTStringT(CTStringT&& o) noexcept : m_psz(o.m_psz) { o.m_psz = nullptr; }
    ~CTStringT() { Vide(); }
    CTStringT& operator=(const CTStringT& o) {
        if (this != &o) Set(o.m_psz);
        return *this;
    }
    CTStringT& operator=(CTStringT&& o) noexcept {
        Transfert(o);
        return *this;
    }
    CTStringT& operator=(const T* psz) {
        Set(psz);
        return *this;
    }
    CTStringT& operator+=(const T* psz) {
        Add(psz);
        return *this;
    }

    // ------------------------------------------------------------------------ buffer
    const T* pszGet() const noexcept { return m_psz ? m_psz : Vide0(); }
    operator const T*() const noexcept { return pszGet(); }  // NOLINT
    T* pszGetBuffer() noexcept { return m_psz; }             // may be null
    int nGetLength() const noexcept;
    bool bEstVide() const noexcept { return m_psz == nullptr || m_psz[0] == 0; }
    void Vide() noexcept;
    // Takes the other's buffer (the other becomes empty).
    void Transfert(CTStringT& o) noexcept;
    // Adopts a malloc'd buffer.
    void SetBuffer(T* p) noexcept;
    // Gives the buffer up to the caller (who frees it).
    T* pszDetache() noexcept {
        T* p = m_psz;
        m_psz = nullptr;
        return p;
    }
    // Makes room for n characters (plus terminator), keeping the text; answers the buffer.
    T* pszReserve(int n);

    // ------------------------------------------------------------------------- set
    bool Set(const T* psz, int n = -1);
    bool SetI4(int32_t n);
    bool SetI8(int64_t n);
    // From 8-bit text in a code page (-1: current) / from wide text.
    bool SetANSIEx(const char* psz, int n = -1, int nCodePage = -1);
    bool SetUNICODE(const wchar_t* psz, int n = -1, int nCodePage = -1);
    // Bytes taken as characters (a trailing partial character is dropped).
    bool SetFromBinary(const void* p, int nOctets);
    // Upper case without accents.
    bool SetStandard(const T* psz);

    // ---------------------------------------------------------------------- append
    bool Add(const T* psz, int n = -1);
    bool Add(T c) { return Add(&c, 1); }
    bool AddI4(int32_t n);
    bool AddI8(int64_t n);
    bool AddPrintf(const T* pszFormat, ...);
    bool Insert(int nPos, const T* psz, int n = -1);

    // ---------------------------------------------------------------------- format
    bool Format(const T* pszFormat, ...);
    bool FormatV(const T* pszFormat, va_list args);
    // Message formatting with numbered inserts: %1..%99 take ppArgs[0..]; "%1!fmt!" keeps the
    // insert (the printf hint is ignored, inserts are text); %% gives %, %n a line feed.
    bool FormatMessageWin(const T* pszFormat, int nArgs, const T* const* ppArgs);
    bool FormatMessageW(const T* pszFormat, int nArgs, const T* const* ppArgs) {
        return FormatMessageWin(pszFormat, nArgs, ppArgs);
    }

    // --------------------------------------------------------------- case and form
    void Majuscule();
    void Minuscule();
    void SansAccent();  // upper case without accents (the standard form)
    void SansEspace();  // removes every space
    void Insecable();   // spaces become non-breaking spaces
    bool MapStringEx(uint32_t dwFlags);
    void Renverse();

    // -------------------------------------------------------------------- trimming
    void Trim(T c = T(' '));
    void LTrim(T c = T(' '));
    void RTrim(T c = T(' '));
    void Tronque(int n);                 // keeps the first n characters
    void TronqueDebut(int n);            // removes the first n characters
    void Coupe(T c);                     // cuts at the first occurrence of c
    bool Complete(int n, T c = T(' '));  // pads on the right up to n characters
    // Shortens to at most nMax characters with pszEllipse ("..." when null) at the start
    // (nPosition < 0), middle (0) or end (> 0).
    bool Ellipse(const T* pszEllipse, int nMax, int nPosition = 1);

    // ---------------------------------------------------------------------- search
    int nPos(const T* psz, int nDebut = 0) const;
    int nPos(T c, int nDebut = 0) const;
    int nPosI(const T* psz, int nDebut = 0) const;
    int nUpPos(const T* psz, int nDebut = 0) const { return nPosI(psz, nDebut); }
    int nRPos(const T* psz) const;
    int nRPos(T c) const;
    int nNbOcc(const T* psz) const;
    int nPosParmi(const T* pszEnsemble, int nDebut = 0) const;
    bool bCommencePar(const T* psz) const;
    bool bCommenceParI(const T* psz) const;
    bool bTerminePar(const T* psz) const;
    bool bTermineParI(const T* psz) const;
    bool bEstEgal(const T* psz) const;
    bool bEstEgalI(const T* psz) const;
    bool Remplace(const T* pszAncien, const T* pszNouveau, bool bSansCasse = false);
    void Remplace(T cAncien, T cNouveau);

    // ---------------------------------------------------------------------- pieces
    CTStringT clGauche(int n) const;
    CTStringT clDroite(int n) const;
    CTStringT clMilieu(int nDebut, int n = -1) const;
    CTStringT clExclu(int nDebut, int n) const;                  // the string without the piece
    CTStringT clContientUniquement(const T* pszEnsemble) const;  // keeps only these characters

    // ---------------------------------------------------------------------- fields
    // Field n (from 0) between occurrences of cSep; fails on an empty string or when there are
    // fewer than n separators.
    bool bExtraitChainePos(int n, T cSep, int* pnDebut, int* pnLong) const;
    bool bExtraitChaine(int n, T cSep, CTStringT* pclResultat) const;
    bool bExtraitPosTailleChaine(int n, const T* pszSep, int* pnDebut, int* pnLong) const;
    // Field n with a separator string.
    bool bExtraitChaineTok(int n, const T* pszSep, CTStringT* pclResultat) const;
    // Replaces field n by pszNouveau.
    bool bExtraitEtRemplaceChaine(int n, T cSep, const T* pszNouveau);

  private:
    static const T* Vide0() noexcept {
        static constexpr T s_vide[1] = {0};
        return s_vide;
    }
    int nPosGen(const T* psz, int nDebut, bool bSansCasse) const;

    T* m_psz = nullptr;
};

extern template class CTStringT<wchar_t>;
extern template class CTStringT<char>;

class CTString : public CTStringT<wchar_t> {
  public:
    using CTStringT<wchar_t>::CTStringT;
    using CTStringT<wchar_t>::operator=;
    CTString() noexcept = default;
    CTString(const CTStringT<wchar_t>& o) : CTStringT<wchar_t>(o) {}  // NOLINT
    CTString(CTStringT<wchar_t>&& o) noexcept
        : CTStringT<wchar_t>(static_cast<CTStringT&&>(o)) {}  // NOLINT
};

class CTStringAnsi : public CTStringT<char> {
  public:
    using CTStringT<char>::CTStringT;
    using CTStringT<char>::operator=;
    CTStringAnsi() noexcept = default;
    CTStringAnsi(const CTStringT<char>& o) : CTStringT<char>(o) {}  // NOLINT
    CTStringAnsi(CTStringT<char>&& o) noexcept
        : CTStringT<char>(static_cast<CTStringT&&>(o)) {}  // NOLINT
};
