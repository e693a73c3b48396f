// CAny: a value whose type is known only at run time, tagged with the host's type codes.
//
// Layout: a 32-bit word (0), then the value part: an implementation object (CAny_Intern or one
// of its subclasses, one per type family) built in place, whose table pointer selects the
// behaviour, followed by the type word (low byte the host type code, high byte flags) and the
// value storage (40 bytes: a 10-byte currency, a 64-bit number, a pointer, or a date of 8 wide
// characters and its terminator).  Changing the type destroys the implementation object and
// builds the new type's one in the same place.  Subclasses add no data.
//
// Dynamic strings (16, 148, 149 wide; 19 8-bit) and buffers (28) are held by reference count, so
// copies share the block; plain strings (110 wide, 18 8-bit) are owned copies.  Flag bits 0x100
// and 0x400 of the type word travel with copies and conversions; the setters clear them.
//
// Result codes: 0 success, 102 no value, 105 the type does not allow the operation, 108 memory
// or size limit; from a conversion, 1..99 are warnings (the conversion took place) and above 99
// failures (the value is unchanged).  Conversions between types go through the host's service
// (any_conversion.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "runtime/jxbin.h"
#include "runtime/xystring.h"

class CAny;

namespace yv::rt {
enum : uint8_t {
    kAnyVide = 0,
    kAnyBool = 1,
    kAnyUI1 = 2,
    kAnyUI2 = 3,
    kAnyUI4 = 4,
    kAnyUI8 = 5,
    kAnyI1 = 6,
    kAnyI2 = 7,
    kAnyI4 = 8,
    kAnyI8 = 9,
    kAnyCY = 10,
    kAnyR4 = 11,
    kAnyR8 = 12,
    kAnyDecimal = 13,
    kAnyUIX = 14,
    kAnyI4Alias = 15,  // stored as 8
    kAnyDStrW = 16,
    kAnyCarA = 17,
    kAnyPStrA = 18,
    kAnyDStrA = 19,
    kAnyDateW = 24,
    kAnyTimeW = 25,
    kAnyDateTime = 26,
    kAnyDuree = 27,
    kAnyBin = 28,
    kAnyBuffer = 29,
    kAnyMemoImg = 30,
    kAnyConvoyeur = 50,
    kAnyPolice = 65,
    kAnyCarW = 81,
    kAnyTabAny = 83,
    kAnyObjet = 108,
    kAnyPStrW = 110,
    kAnyDino = 111,
    kAnyDateA = 128,
    kAnyTimeA = 129,
    kAnyObjet135 = 135,
    kAnyObjet136 = 136,
    kAnyObjetTraitement = 141,
    kAnyObjet142 = 142,
    kAnyObjet143 = 143,
    kAnyDStrW148 = 148,
    kAnyDStrW149 = 149,
    kAnyPoint = 150,
    kAnyRectangle = 151,
};
inline constexpr uint16_t kAnyFlagsGardes = 0x100 | 0x400;
inline constexpr int kAnyTailleValeur = 40;
}  // namespace yv::rt

// Default implementation (the empty value): sizes and addresses fail with 102, string and
// arithmetic operations are unavailable (105).
class CAny_Intern {
  public:
    CAny_Intern() noexcept = default;
    CAny_Intern(const CAny_Intern&) = delete;
    CAny_Intern& operator=(const CAny_Intern&) = delete;
    virtual ~CAny_Intern() = default;

    // Copies this value into pDest, whose implementation is already of the same type.
    virtual void Duplique(CAny* pDest) const;
    virtual int nGetSize(uint32_t* pn) const;
    virtual int nGetAdr(void** pp);
    virtual int nFillBuffer(void* p) const;
    virtual int nGetDataSize(uint32_t* pn) const;
    virtual int nGetDataAdr(void** pp);
    virtual int nFillDataBuffer(void* p) const;
    virtual int SetValue(const void* p);
    virtual int SetValue(const void* p, uint32_t n);
    virtual int nGetPCASTR(const char** pp) const;
    virtual int nGetPCWSTR(const wchar_t** pp) const;
    virtual int nGetSTRLEN(uint32_t* pn) const;
    virtual bool bIsPositive() const;
    virtual int nGetUtilDataSize(uint32_t* pn) const;
    virtual int nFillUtilDataBuffer(void* p) const;
    virtual bool nIncremente();
    virtual bool nDecremente();
    virtual int SetValueFromANSI(const void* p);
    virtual int SetValueFromANSI(const void* p, uint32_t n);
    virtual int SetValueFromUNICODE(const void* p);
    virtual int SetValueFromUNICODE(const void* p, uint32_t n);
    virtual int SetValueFromANSI_CP(int nCodePage, const void* p);
    virtual int SetValueFromANSI_CP(int nCodePage, const void* p, uint32_t n);
    virtual int SetValueFromUNICODE_CP(int nCodePage, const void* p);
    virtual int SetValueFromUNICODE_CP(int nCodePage, const void* p, uint32_t n);
    virtual int SetValueOption(const void* p, uint32_t n, uint32_t dwOption);

    uint16_t m_nType = 0;
    alignas(8) unsigned char m_abyValeur[yv::rt::kAnyTailleValeur] = {};

    template <typename V>
    V Lit() const noexcept {
        V v;
        std::memcpy(&v, m_abyValeur, sizeof v);
        return v;
    }
    template <typename V>
    void Ecrit(const V& v) noexcept {
        std::memcpy(m_abyValeur, &v, sizeof v);
    }
};

class CAny {
  public:
    CAny() noexcept;
    explicit CAny(const wchar_t* psz);  // type 110, an owned copy
    CAny(const CAny& o);
    CAny& operator=(const CAny& o);
    ~CAny();

    // Type code (low byte of the type word) and the whole word.
    uint8_t nGetType() const noexcept { return static_cast<uint8_t>(pImpl()->m_nType & 0xFF); }
    uint16_t nGetTypeWord() const noexcept { return pImpl()->m_nType; }
    void SetFlags(uint16_t wFlags) noexcept {
        pImpl()->m_nType = static_cast<uint16_t>((pImpl()->m_nType & 0xFF) | (wFlags & 0xFF00));
    }
    bool bEstVide() const noexcept { return nGetType() == 0; }
    // The implementation object (its table selects the behaviour).
    CAny_Intern* pImpl() noexcept { return std::launder(reinterpret_cast<CAny_Intern*>(m_aby)); }
    const CAny_Intern* pImpl() const noexcept {
        return std::launder(reinterpret_cast<const CAny_Intern*>(m_aby));
    }
    void* pValeur() noexcept { return pImpl()->m_abyValeur; }
    const void* pValeur() const noexcept { return pImpl()->m_abyValeur; }

    // Changes the type; the storage receives the type's initial value unless bSansInit.  An
    // unknown code gives the empty value.  Flag bits are kept.
    void __SetType(int nType, int bSansInit = 0);
    void Vide() noexcept;

    // ------------------------------------------------------------------------- setters
    // Each clears flag bits 0x100 and 0x400.
    void SetI4(int32_t n);
    void SetI8(int64_t n);
    void SetBOOL(bool b);
    void SetR8(double d);
    void SetDSTRW(const CXYString<wchar_t>& s);  // shares the block
    void SetDSTRA(const CXYString<char>& s);
    void SetPSTRX(const wchar_t* psz);  // type 110
    // Type 16: a new dynamic string holding a copy of nOctets bytes (-1: null-terminated).
    int SetDSTRX(const wchar_t* psz, int nOctets = -1);
    void SetBIN(const CJXBIN& b);  // shares the block
    // Any type from its value representation (see any_conversion.h).
    int SetTypeValeur(int nType, const void* pValeur);

    // ------------------------------------------------------------------------- getters
    int nGetINT(int32_t* pn) const;
    int nGetINT_64(int64_t* pn) const;
    int nGetREAL(double* pd) const;
    // Integer types whose value lies in 0..255.
    int nGetBYTE(uint8_t* pby) const;
    // Integer types as their raw (zero-extended) bits.
    int nGetBitField_64(uint64_t* pn) const;
    int nGetManipAUB(STManipAUB* pManip) const;
    // Text of the string types (16, 19, 110, 18, 148, 149), 105 otherwise.
    int nGetPCWSTR(const wchar_t** pp) const { return pImpl()->nGetPCWSTR(pp); }
    int nGetPCASTR(const char** pp) const { return pImpl()->nGetPCASTR(pp); }
    int nGetSTRLEN(uint32_t* pn) const { return pImpl()->nGetSTRLEN(pn); }
    int nGetSize(uint32_t* pn) const { return pImpl()->nGetSize(pn); }
    int nGetDataSize(uint32_t* pn) const { return pImpl()->nGetDataSize(pn); }
    int nFillDataBuffer(void* p) const { return pImpl()->nFillDataBuffer(p); }
    bool bIsPositive() const { return pImpl()->bIsPositive(); }
    bool nIncremente() { return pImpl()->nIncremente(); }
    bool nDecremente() { return pImpl()->nDecremente(); }
    // For type 141, the object's routine (its slot 49); null otherwise.
    void* piGetTraitement() const;

    // For a dynamic string held by other owners, a private copy.
    int nUnshare();

    // -------------------------------------------------------------------- conversions
    int __nCastTo(int nType, uint32_t dwOptions = 0, uint32_t dwFlags = 0);
    int __nCastToString(const wchar_t** pp);
    int __nCastToString(const char** pp);
    // Sets the value from text, converted to the current type (a string when empty).
    int __nSetString(const wchar_t* psz, int nLongueur = -1, uint32_t dwOptions = 0);
    // The value as text (the value itself is unchanged).
    int __nFillString(CXYString<wchar_t>& s, uint32_t dwOptions = 0) const;
    int __nFillString(CXYString<char>& s, uint32_t dwOptions = 0) const;
    // Converts text to a value of nType written to pDest (scalar types: their size; string
    // and object types are refused with 105).
    static int __s_nCastTo(void* pDest, const wchar_t* psz, int nType, uint32_t dwOptions = 0);
    // A binary value of exactly 8 bytes becomes a duration / date-time.
    int nCastFrom_BIN_DUREE_To_DUREE();
    int nCastFrom_BIN_DATEHEURE_To_DATEHEURE();

  private:
    uint32_t m_dwReserve = 0;
    alignas(8) unsigned char m_aby[sizeof(CAny_Intern)];
};
