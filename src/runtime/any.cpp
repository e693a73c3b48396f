// CAny and its implementation tables (see any.h), and CJXBIN's construction from variants.
#include "runtime/any.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>

#include "abi/host_api.h"
#include "runtime/any_conversion.h"

using namespace yv::rt;

// ----------------------------------------------------------------------- the empty value
void CAny_Intern::Duplique(CAny*) const {}
// The base class is the empty value's table. Size, address and buffer queries answer
// kErrPasDeValeur, while setters and text queries answer kErrType. Each derived table overrides
// only what its storage supports, so anything it leaves out falls back to these answers.
int CAny_Intern::nGetSize(uint32_t*) const {
    return kErrPasDeValeur;
}
int CAny_Intern::nGetAdr(void**) {
    return kErrPasDeValeur;
}
int CAny_Intern::nFillBuffer(void*) const {
    return kErrPasDeValeur;
}
int CAny_Intern::nGetDataSize(uint32_t*) const {
    return kErrPasDeValeur;
}
int CAny_Intern::nGetDataAdr(void**) {
    return kErrPasDeValeur;
}
int CAny_Intern::nFillDataBuffer(void*) const {
    return kErrPasDeValeur;
}
int CAny_Intern::SetValue(const void*) {
    return kErrType;
}
int CAny_Intern::SetValue(const void*, uint32_t) {
    return kErrType;
}
int CAny_Intern::nGetPCASTR(const char**) const {
    return kErrType;
}
int CAny_Intern::nGetPCWSTR(const wchar_t**) const {
    return kErrType;
}
int CAny_Intern::nGetSTRLEN(uint32_t*) const {
    return kErrType;
}
// The empty value is never positive and never counts or changes.
bool CAny_Intern::bIsPositive() const {
    return false;
}
int CAny_Intern::nGetUtilDataSize(uint32_t*) const {
    return kErrPasDeValeur;
}
int CAny_Intern::nFillUtilDataBuffer(void*) const {
    return kErrPasDeValeur;
}
bool CAny_Intern::nIncremente() {
    return false;
}
bool CAny_Intern::nDecremente() {
    return false;
}
int CAny_Intern::SetValueFromANSI(const void*) {
    return kErrType;
}
int CAny_Intern::SetValueFromANSI(const void*, uint32_t) {
    return kErrType;
}
int CAny_Intern::SetValueFromUNICODE(const void*) {
    return kErrType;
}
int CAny_Intern::SetValueFromUNICODE(const void*, uint32_t) {
    return kErrType;
}
int CAny_Intern::SetValueFromANSI_CP(int, const void*) {
    return kErrType;
}
int CAny_Intern::SetValueFromANSI_CP(int, const void*, uint32_t) {
    return kErrType;
}
int CAny_Intern::SetValueFromUNICODE_CP(int, const void*) {
    return kErrType;
}
int CAny_Intern::SetValueFromUNICODE_CP(int, const void*, uint32_t) {
    return kErrType;
}
// The option word is ignored: the call goes to the two-argument SetValue of whichever table is
// installed.
int CAny_Intern::SetValueOption(const void* p, uint32_t n, uint32_t) {
    return SetValue(p, n);
}

namespace {

// Values held entirely in the storage: numbers, characters, currency, calendar records,
// points and rectangles (N bytes copied as they are).
template <size_t N>
class CAnyBrut : public CAny_Intern {
  public:
    // operator= installs the destination with the same type before calling Duplique, so copying
    // the N raw bytes is the whole copy.
    void Duplique(CAny* pDest) const override {
        std::memcpy(pDest->pImpl()->m_abyValeur, m_abyValeur, N);
    }
    int nGetSize(uint32_t* pn) const override { return Taille(pn); }
    int nGetAdr(void** pp) override { return Adr(pp); }
    int nFillBuffer(void* p) const override { return Remplit(p); }
    int nGetDataSize(uint32_t* pn) const override { return Taille(pn); }
    int nGetDataAdr(void** pp) override { return Adr(pp); }
    int nFillDataBuffer(void* p) const override { return Remplit(p); }
    int nGetUtilDataSize(uint32_t* pn) const override { return Taille(pn); }
    int nFillUtilDataBuffer(void* p) const override { return Remplit(p); }
    // Reads exactly N bytes from p, so the caller must supply at least that many.
    int SetValue(const void* p) override {
        if (p == nullptr) return kErrPasDeValeur;
        std::memcpy(m_abyValeur, p, N);
        return kOk;
    }
    // Zero-fills first, then copies min(n, N) bytes. For currency (N = 10), n = 8 leaves the last
    // two bytes at zero and n = 16 copies only 10.
    int SetValue(const void* p, uint32_t n) override {
        if (p == nullptr) return kErrPasDeValeur;
        std::memset(m_abyValeur, 0, N);
        std::memcpy(m_abyValeur, p, n < N ? n : N);
        return kOk;
    }

  private:
    // The value lives entirely in the storage, so the whole value, its data and its useful data
    // all report the same N bytes.
    static int Taille(uint32_t* pn) {
        if (pn) *pn = N;
        return kOk;
    }
    int Adr(void** pp) {
        if (pp) *pp = m_abyValeur;
        return kOk;
    }
    int Remplit(void* p) const {
        if (p) std::memcpy(p, m_abyValeur, N);
        return kOk;
    }
};

// Numbers: increment/decrement answer true when the value was already at the type's limit
// (it is then left unchanged).
template <typename V>
class CAnyNombre : public CAnyBrut<sizeof(V)> {
  public:
    // Strictly greater than zero: zero is not positive, and for unsigned types any non-zero value
    // is.
    bool bIsPositive() const override { return this->template Lit<V>() > V(0); }
    // Only integer types test the limit. For uint8_t holding 255 the answer is true and the byte
    // stays 255. Floating types skip the test and always write v + 1.
    bool nIncremente() override {
        const V v = this->template Lit<V>();
        if constexpr (std::is_integral_v<V>) {
            if (v == std::numeric_limits<V>::max()) return true;
        }
        this->Ecrit(static_cast<V>(v + 1));
        return false;
    }
    bool nDecremente() override {
        const V v = this->template Lit<V>();
        if constexpr (std::is_integral_v<V>) {
            // lowest() is 0 for unsigned types, so decrementing a uint32_t that holds 0 answers
            // true and leaves it at 0.
            if (v == std::numeric_limits<V>::lowest()) return true;
        }
        this->Ecrit(static_cast<V>(v - 1));
        return false;
    }
};

// Host objects: one pointer, not owned.
class CAnyObjet : public CAnyBrut<sizeof(void*)> {};

// Dynamic strings (T = wchar_t / char) and buffers (T = uint8_t): one counted payload pointer.
template <typename T>
class CAnyDyn : public CAny_Intern {
    using Valeur = std::conditional_t<std::is_same_v<T, uint8_t>, CJXBIN, CXYString<T>>;

  public:
    // Pairs with Construit: the storage holds a Valeur built in place, and only this explicit call
    // ends its life. Installe must therefore call Construit right after installing the table.
    ~CAnyDyn() override { Obj().~Valeur(); }
    // std::launder is needed because the Valeur was created by placement new inside a byte array,
    // not declared as a member.
    Valeur& Obj() { return *std::launder(reinterpret_cast<Valeur*>(m_abyValeur)); }
    const Valeur& Obj() const {
        return *std::launder(reinterpret_cast<const Valeur*>(m_abyValeur));
    }
    static void Construit(CAny_Intern* p) { new (p->m_abyValeur) Valeur(); }

    // Assigns through Valeur's own assignment, so sharing or copying follows that class. The
    // destination must already hold the same CAnyDyn<T>, which operator= guarantees.
    void Duplique(CAny* pDest) const override {
        static_cast<CAnyDyn*>(pDest->pImpl())->Obj() = Obj();
    }
    // Seen from outside, the value is the payload pointer at the start of the storage. Size,
    // address and fill work on that pointer, and the Data forms work on the content it points to.
    int nGetSize(uint32_t* pn) const override {
        if (pn) *pn = sizeof(void*);
        return kOk;
    }
    int nGetAdr(void** pp) override {
        if (pp) *pp = m_abyValeur;
        return kOk;
    }
    int nFillBuffer(void* p) const override {
        if (p) std::memcpy(p, m_abyValeur, sizeof(void*));
        return kOk;
    }
    int nGetDataSize(uint32_t* pn) const override {
        if (pn) *pn = Octets();
        return kOk;
    }
    int nGetDataAdr(void** pp) override {
        if (pp) *pp = const_cast<void*>(static_cast<const void*>(Donnees()));
        return kOk;
    }
    int nFillDataBuffer(void* p) const override {
        if (p && Octets()) std::memcpy(p, Donnees(), Octets());
        return kOk;
    }
    int nGetUtilDataSize(uint32_t* pn) const override { return nGetDataSize(pn); }
    int nFillUtilDataBuffer(void* p) const override { return nFillDataBuffer(p); }
    // p points to a payload pointer: the block is shared.
    int SetValue(const void* p) override {
        // p is read with memcpy as a pointer value, so it need not be aligned. Partage then adopts
        // that block instead of copying it.
        if (p == nullptr) return kErrPasDeValeur;
        void* q;
        std::memcpy(&q, p, sizeof q);
        if constexpr (std::is_same_v<T, uint8_t>)
            Obj().Partage(q);
        else
            Obj().Partage(static_cast<const T*>(q));
        return kOk;
    }
    // p points to n bytes of content: copied.
    int SetValue(const void* p, uint32_t n) override {
        // Lengths above kMaxUnites are refused before the int cast. Strings take n / sizeof(T)
        // units and drop any odd trailing bytes: with a 4-byte wchar_t, n = 10 gives 2 characters.
        if (n > static_cast<uint32_t>(kMaxUnites)) return kErrMemoire;
        if constexpr (std::is_same_v<T, uint8_t>)
            return Obj().nAssign(p, static_cast<int>(n));
        else
            return Obj().nAffecte(static_cast<const T*>(p), static_cast<int>(n / sizeof(T)));
    }
    // Only a char string yields a narrow pointer; wide strings and buffers answer kErrType.
    int nGetPCASTR(const char** pp) const override {
        if constexpr (std::is_same_v<T, char>) {
            if (pp) *pp = Obj().pszGet();
            return kOk;
        }
        return kErrType;
    }
    int nGetPCWSTR(const wchar_t** pp) const override {
        if constexpr (std::is_same_v<T, wchar_t>) {
            if (pp) *pp = Obj().pszGet();
            return kOk;
        }
        return kErrType;
    }
    // Buffers have no length in characters, so only the two string kinds answer.
    int nGetSTRLEN(uint32_t* pn) const override {
        if constexpr (std::is_same_v<T, uint8_t>) {
            return kErrType;
        } else {
            if (pn) *pn = static_cast<uint32_t>(Obj().nGetLength());
            return kOk;
        }
    }
    // The unsized forms pass -1 as the length, and the forms without _CP pass -1 as the code page.
    int SetValueFromANSI(const void* p) override { return DepuisAnsi(-1, p, -1); }
    int SetValueFromANSI(const void* p, uint32_t n) override { return DepuisAnsi(-1, p, Long(n)); }
    int SetValueFromANSI_CP(int cp, const void* p) override { return DepuisAnsi(cp, p, -1); }
    int SetValueFromANSI_CP(int cp, const void* p, uint32_t n) override {
        return DepuisAnsi(cp, p, Long(n));
    }
    int SetValueFromUNICODE(const void* p) override { return DepuisLarge(-1, p, -1); }
    int SetValueFromUNICODE(const void* p, uint32_t n) override {
        return DepuisLarge(-1, p, Long(n));
    }
    int SetValueFromUNICODE_CP(int cp, const void* p) override { return DepuisLarge(cp, p, -1); }
    int SetValueFromUNICODE_CP(int cp, const void* p, uint32_t n) override {
        return DepuisLarge(cp, p, Long(n));
    }

  private:
    // Clamps instead of refusing, unlike the sized SetValue: any n above kMaxUnites becomes
    // kMaxUnites.
    static int Long(uint32_t n) {
        return n > static_cast<uint32_t>(kMaxUnites) ? kMaxUnites : static_cast<int>(n);
    }
    // Buffers report their size and strings their length in bytes; this feeds nGetDataSize and
    // nFillDataBuffer.
    uint32_t Octets() const {
        if constexpr (std::is_same_v<T, uint8_t>)
            return static_cast<uint32_t>(Obj().nGetSize());
        else
            return Obj().nGetByteLength();
    }
    const void* Donnees() const {
        if constexpr (std::is_same_v<T, uint8_t>)
            return Obj().pbyGet();
        else
            return Obj().pszGetDyn();
    }
    // A wide string converts the narrow text, a char string copies it, and a buffer refuses with
    // kErrType. Here n counts characters, not bytes.
    int DepuisAnsi(int cp, const void* p, int n) {
        const char* psz = static_cast<const char*>(p);
        if constexpr (std::is_same_v<T, wchar_t>)
            return Obj().nAffecteConversion(psz, n, cp);
        else if constexpr (std::is_same_v<T, char>)
            return Obj().nAffecte(psz, n);
        else
            return kErrType;
    }
    int DepuisLarge(int cp, const void* p, int n) {
        const wchar_t* psz = static_cast<const wchar_t*>(p);
        if constexpr (std::is_same_v<T, char>)
            return Obj().nAffecteConversion(psz, n, cp);
        else if constexpr (std::is_same_v<T, wchar_t>)
            return Obj().nAffecte(psz, n);
        else
            return kErrType;
    }
};

// Plain strings owned by the value (malloc'd copy, null when empty).
template <typename T>
class CAnyPStr : public CAny_Intern {
  public:
    // The table owns its text: it is freed when the table is destroyed.
    ~CAnyPStr() override { __DeleteStr(); }
    T* Ptr() const { return Lit<T*>(); }
    virtual int __CreateStr(const T* psz) { return __CreateStr(psz, UINT32_MAX); }
    // Counts characters up to nCar or the terminator. A null or empty source stores a null
    // pointer, and a length of kMaxUnites or more is refused. The new copy is made before the old
    // text is freed, so psz may point into this value's own text, and a failed allocation leaves
    // the old text in place.
    virtual int __CreateStr(const T* psz, uint32_t nCar) {
        size_t n = 0;
        while (psz && n < nCar && psz[n]) ++n;
        T* p = nullptr;
        if (n > 0) {
            if (n >= static_cast<size_t>(kMaxUnites)) return kErrMemoire;
            p = static_cast<T*>(std::malloc((n + 1) * sizeof(T)));
            if (p == nullptr) return kErrMemoire;
            std::memcpy(p, psz, n * sizeof(T));
            p[n] = 0;
        }
        __DeleteStr();
        Ecrit(p);
        return kOk;
    }
    // Nulling after free makes a second call harmless, because free(nullptr) does nothing.
    virtual void __DeleteStr() {
        std::free(Ptr());
        Ecrit<T*>(nullptr);
    }
    // Each copy gets its own malloc'd text through __CreateStr, unlike CAnyDyn, which assigns the
    // Valeur.
    void Duplique(CAny* pDest) const override {
        static_cast<CAnyPStr*>(pDest->pImpl())->__CreateStr(Ptr());
    }
    // nFillBuffer is not overridden, so filling a buffer with the pointer falls back to the base
    // answer kErrPasDeValeur.
    int nGetSize(uint32_t* pn) const override {
        if (pn) *pn = sizeof(void*);
        return kOk;
    }
    int nGetAdr(void** pp) override {
        if (pp) *pp = m_abyValeur;
        return kOk;
    }
    // The terminator is not counted: L"abc" with a 4-byte wchar_t gives 12.
    int nGetDataSize(uint32_t* pn) const override {
        if (pn) *pn = static_cast<uint32_t>(Longueur() * sizeof(T));
        return kOk;
    }
    int nGetDataAdr(void** pp) override {
        if (pp) *pp = Ptr();
        return kOk;
    }
    int nFillDataBuffer(void* p) const override {
        if (p && Ptr()) std::memcpy(p, Ptr(), Longueur() * sizeof(T));
        return kOk;
    }
    int nGetUtilDataSize(uint32_t* pn) const override { return nGetDataSize(pn); }
    int nFillUtilDataBuffer(void* p) const override { return nFillDataBuffer(p); }
    // p is the text itself.
    int SetValue(const void* p) override { return __CreateStr(static_cast<const T*>(p)); }
    // n is a byte count, turned into characters before __CreateStr caps the scan.
    int SetValue(const void* p, uint32_t n) override {
        return __CreateStr(static_cast<const T*>(p), n / sizeof(T));
    }
    int nGetPCASTR(const char** pp) const override {
        if constexpr (std::is_same_v<T, char>) {
            // A null pointer, which is how an empty text is stored, is handed out as "" so callers
            // always get a readable text.
            if (pp) *pp = Ptr() ? Ptr() : "";
            return kOk;
        }
        return kErrType;
    }
    int nGetPCWSTR(const wchar_t** pp) const override {
        if constexpr (std::is_same_v<T, wchar_t>) {
            if (pp) *pp = Ptr() ? Ptr() : L"";
            return kOk;
        }
        return kErrType;
    }
    int nGetSTRLEN(uint32_t* pn) const override {
        if (pn) *pn = static_cast<uint32_t>(Longueur());
        return kOk;
    }
    // Wide values store the text directly; narrow values convert it through CXYString<char> and
    // copy the result. The sized and _CP forms are not overridden and answer kErrType from the
    // base.
    int SetValueFromUNICODE(const void* p) override {
        if constexpr (std::is_same_v<T, wchar_t>) return SetValue(p);
        CXYString<char> s;
        if (const int r = s.nAffecteConversion(static_cast<const wchar_t*>(p)); r != kOk) return r;
        return __CreateStr(reinterpret_cast<const T*>(s.pszGet()));
    }
    int SetValueFromANSI(const void* p) override {
        if constexpr (std::is_same_v<T, char>) return SetValue(p);
        CXYString<wchar_t> s;
        if (const int r = s.nAffecteConversion(static_cast<const char*>(p)); r != kOk) return r;
        return __CreateStr(reinterpret_cast<const T*>(s.pszGet()));
    }

  private:
    // Scans to the terminator on each call; a null pointer gives 0.
    size_t Longueur() const {
        size_t n = 0;
        for (const T* p = Ptr(); p && p[n];) ++n;
        return n;
    }
};

// Dates and times as characters kept in the storage (at most nMax, terminated).
template <typename T, int nMax>
class CAnyTexteFixe : public CAny_Intern {
    // nMax characters plus the terminator must fit in the storage, because Pose always writes that
    // whole area.
    static_assert((nMax + 1) * sizeof(T) <= kAnyTailleValeur);

  public:
    const T* Texte() const { return reinterpret_cast<const T*>(m_abyValeur); }
    // Truncates to nMax, then rewrites the whole area from a zero-filled array, so the terminator
    // and any bytes from a longer earlier text are cleared. With nMax = 8, n = 12 keeps the first
    // 8 characters and a zero after them.
    void Pose(const T* p, size_t n) {
        if (n > static_cast<size_t>(nMax)) n = nMax;
        T t[nMax + 1] = {};
        for (size_t i = 0; i < n; ++i) t[i] = p[i];
        std::memcpy(m_abyValeur, t, sizeof t);
    }
    void Duplique(CAny* pDest) const override {
        std::memcpy(pDest->pImpl()->m_abyValeur, m_abyValeur, (nMax + 1) * sizeof(T));
    }
    // Size covers the whole fixed area, terminator included, while nGetDataSize counts only the
    // characters present.
    int nGetSize(uint32_t* pn) const override {
        if (pn) *pn = (nMax + 1) * sizeof(T);
        return kOk;
    }
    int nGetAdr(void** pp) override {
        if (pp) *pp = m_abyValeur;
        return kOk;
    }
    int nFillBuffer(void* p) const override {
        if (p) std::memcpy(p, m_abyValeur, (nMax + 1) * sizeof(T));
        return kOk;
    }
    int nGetDataSize(uint32_t* pn) const override {
        if (pn) *pn = static_cast<uint32_t>(Longueur() * sizeof(T));
        return kOk;
    }
    int nGetDataAdr(void** pp) override { return nGetAdr(pp); }
    int nFillDataBuffer(void* p) const override {
        if (p) std::memcpy(p, m_abyValeur, Longueur() * sizeof(T));
        return kOk;
    }
    int nGetUtilDataSize(uint32_t* pn) const override { return nGetDataSize(pn); }
    int nFillUtilDataBuffer(void* p) const override { return nFillDataBuffer(p); }
    // Copies up to the terminator or nMax characters, whichever comes first; the rest is ignored.
    int SetValue(const void* p) override {
        if (p == nullptr) return kErrPasDeValeur;
        const T* q = static_cast<const T*>(p);
        size_t n = 0;
        while (n < static_cast<size_t>(nMax) && q[n]) ++n;
        Pose(q, n);
        return kOk;
    }
    // n is in bytes: the scan stops at n / sizeof(T) characters, at nMax or at a terminator,
    // whichever comes first.
    int SetValue(const void* p, uint32_t n) override {
        if (p == nullptr) return kErrPasDeValeur;
        const T* q = static_cast<const T*>(p);
        size_t k = 0;
        while (k < n / sizeof(T) && k < static_cast<size_t>(nMax) && q[k]) ++k;
        Pose(q, k);
        return kOk;
    }
    int nGetPCWSTR(const wchar_t** pp) const override {
        if constexpr (std::is_same_v<T, wchar_t>) {
            if (pp) *pp = Texte();
            return kOk;
        }
        return kErrType;
    }
    int nGetPCASTR(const char** pp) const override {
        if constexpr (std::is_same_v<T, char>) {
            if (pp) *pp = Texte();
            return kOk;
        }
        return kErrType;
    }
    int nGetSTRLEN(uint32_t* pn) const override {
        if (pn) *pn = static_cast<uint32_t>(Longueur());
        return kOk;
    }

  private:
    size_t Longueur() const {
        size_t n = 0;
        while (n < static_cast<size_t>(nMax) && Texte()[n]) ++n;
        return n;
    }
};

using CAny_JXBOOL = CAnyNombre<int32_t>;
using CAny_JXUI1 = CAnyNombre<uint8_t>;
using CAny_JXUI2 = CAnyNombre<uint16_t>;
using CAny_JXUI4 = CAnyNombre<uint32_t>;
using CAny_JXUI8 = CAnyNombre<uint64_t>;
using CAny_JXI1 = CAnyNombre<int8_t>;
using CAny_JXI2 = CAnyNombre<int16_t>;
using CAny_JXI4 = CAnyNombre<int32_t>;
using CAny_JXI8 = CAnyNombre<int64_t>;
using CAny_JXR4 = CAnyNombre<float>;
using CAny_JXR8 = CAnyNombre<double>;
using CAny_JXUIX = CAnyNombre<uintptr_t>;
using CAny_JXCARA = CAnyBrut<1>;
using CAny_JXCARW = CAnyBrut<sizeof(wchar_t)>;
using CAny_JXCY = CAnyBrut<10>;
using CAny_JXDATETIME = CAnyBrut<8>;
using CAny_JXDUREE = CAnyBrut<8>;
using CAny_JXPOINT = CAnyBrut<8>;
using CAny_JXRECTANGLE = CAnyBrut<16>;
using CAny_JXDSTRW = CAnyDyn<wchar_t>;
using CAny_JXDSTRA = CAnyDyn<char>;
using CAny_JXBIN = CAnyDyn<uint8_t>;
using CAny_JXPSTRW = CAnyPStr<wchar_t>;
using CAny_JXPSTRA = CAnyPStr<char>;
using CAny_JXDATEW = CAnyTexteFixe<wchar_t, 8>;
using CAny_JXDATEA = CAnyTexteFixe<char, 8>;
using CAny_JXTIMEW = CAnyTexteFixe<wchar_t, 9>;
using CAny_JXTIMEA = CAnyTexteFixe<char, 9>;
using CAny_JXOBJET_BASE = CAnyObjet;

// Derived tables add no fields. That keeps each one the size of CAny_Intern, so any of them can be
// built in place in the storage CAny reserves for that base.
static_assert(sizeof(CAny_JXDSTRW) == sizeof(CAny_Intern) &&
              sizeof(CAny_JXPSTRW) == sizeof(CAny_Intern) &&
              sizeof(CAny_JXTIMEW) == sizeof(CAny_Intern) &&
              sizeof(CAny_JXRECTANGLE) == sizeof(CAny_Intern));

// Maps 15 to kAnyI4 and keeps each listed code as it is. Any other code becomes kAnyVide, so an
// unknown type yields the empty value rather than an error.
int TypeNormalise(int nType) {
    switch (nType) {
        case 15:
            return kAnyI4;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 50:
        case 65:
        case 81:
        case 83:
        case 108:
        case 110:
        case 111:
        case 128:
        case 129:
        case 135:
        case 136:
        case 141:
        case 142:
        case 143:
        case 148:
        case 149:
        case 150:
        case 151:
            return nType;
        default:
            return kAnyVide;
    }
}

// Builds the implementation object of a (normalised) type in place.
CAny_Intern* Installe(void* p, int nType) {
    // Several codes share one table: the three wide dynamic codes use CAny_JXDSTRW, and the object
    // and decimal family all keep a raw pointer in CAny_JXOBJET_BASE. The dynamic tables need
    // Construit after placement, and any other code gets the empty table.
    switch (nType) {
        case kAnyBool:
            return new (p) CAny_JXBOOL;
        case kAnyUI1:
            return new (p) CAny_JXUI1;
        case kAnyUI2:
            return new (p) CAny_JXUI2;
        case kAnyUI4:
            return new (p) CAny_JXUI4;
        case kAnyUI8:
            return new (p) CAny_JXUI8;
        case kAnyI1:
            return new (p) CAny_JXI1;
        case kAnyI2:
            return new (p) CAny_JXI2;
        case kAnyI4:
            return new (p) CAny_JXI4;
        case kAnyI8:
            return new (p) CAny_JXI8;
        case kAnyCY:
            return new (p) CAny_JXCY;
        case kAnyR4:
            return new (p) CAny_JXR4;
        case kAnyR8:
            return new (p) CAny_JXR8;
        case kAnyUIX:
            return new (p) CAny_JXUIX;
        case kAnyCarA:
            return new (p) CAny_JXCARA;
        case kAnyCarW:
            return new (p) CAny_JXCARW;
        case kAnyDateTime:
            return new (p) CAny_JXDATETIME;
        case kAnyDuree:
            return new (p) CAny_JXDUREE;
        case kAnyPoint:
            return new (p) CAny_JXPOINT;
        case kAnyRectangle:
            return new (p) CAny_JXRECTANGLE;
        case kAnyDStrW:
        case kAnyDStrW148:
        case kAnyDStrW149: {
            auto* q = new (p) CAny_JXDSTRW;
            CAny_JXDSTRW::Construit(q);
            return q;
        }
        case kAnyDStrA: {
            auto* q = new (p) CAny_JXDSTRA;
            CAny_JXDSTRA::Construit(q);
            return q;
        }
        case kAnyBin: {
            auto* q = new (p) CAny_JXBIN;
            CAny_JXBIN::Construit(q);
            return q;
        }
        case kAnyPStrW:
            return new (p) CAny_JXPSTRW;
        case kAnyPStrA:
            return new (p) CAny_JXPSTRA;
        case kAnyDateW:
            return new (p) CAny_JXDATEW;
        case kAnyDateA:
            return new (p) CAny_JXDATEA;
        case kAnyTimeW:
            return new (p) CAny_JXTIMEW;
        case kAnyTimeA:
            return new (p) CAny_JXTIMEA;
        case kAnyDecimal:
        case kAnyBuffer:
        case kAnyMemoImg:
        case kAnyConvoyeur:
        case kAnyPolice:
        case kAnyTabAny:
        case kAnyObjet:
        case kAnyObjet135:
        case kAnyObjet136:
        case kAnyObjetTraitement:
        case kAnyObjet142:
        case kAnyObjet143:
        case kAnyDino:
            return new (p) CAny_JXOBJET_BASE;
        default:
            return new (p) CAny_Intern;
    }
}

// Initial value of a freshly installed type (the storage is already zero).
void ValeurInitiale(CAny_Intern* p, int nType) {
    // Runs only when __SetType is called with bSansInit at 0; every other type keeps the zeroed
    // storage. The narrow variants copy the ASCII text character by character into a char array.
    switch (nType) {
        case kAnyDateW:
        case kAnyDateA:
        case kAnyTimeW:
        case kAnyTimeA: {
            // A Date starts empty, a Time at midnight (the date-time record's own initial texts).
            const std::wstring_view v =
                (nType == kAnyDateW || nType == kAnyDateA) ? std::wstring_view(L"") : L"0000";
            if (nType == kAnyDateW || nType == kAnyTimeW) {
                // The temporary std::wstring lives until the end of this statement, and SetValue
                // copies the characters into the storage before then.
                p->SetValue(std::wstring(v).c_str());  // at most 8 (9) characters kept
            } else {
                char t[16] = {};
                for (size_t i = 0; i < v.size() && i < 15; ++i) t[i] = static_cast<char>(v[i]);
                p->SetValue(t);
            }
            break;
        }
        case kAnyDecimal: {
            // When a factory is set, an object is requested from its slot 0 with a zero argument;
            // otherwise the decimal holds a null pointer.
            void* piFabrique = ConversionVM().piFabriqueVM;
            void* pObjet =
                piFabrique ? yv::host::CallSlot<void*>(piFabrique, 0, intptr_t{0}) : nullptr;
            p->Ecrit(pObjet);
            break;
        }
        default:
            break;  // numbers 0, currency 10 zero bytes, strings empty
    }
}

}  // namespace

// ------------------------------------------------------------------------------- CAny
CAny::CAny() noexcept {
    // Every CAny starts with the empty table installed, so later __SetType calls always have a
    // valid table to destroy.
    new (m_aby) CAny_Intern;
}

CAny::CAny(const wchar_t* psz) {
    new (m_aby) CAny_Intern;
    SetPSTRX(psz);
}

// The empty table is installed first so that operator= can safely destroy whatever is in place.
CAny::CAny(const CAny& o) {
    new (m_aby) CAny_Intern;
    *this = o;
}

// Vide forces a fresh, zeroed table even when both values have the same type, because __SetType
// alone would keep the old content. The type is installed without an initial value, the full type
// word including flags is copied from o, and Duplique then fills in the value.
CAny& CAny::operator=(const CAny& o) {
    if (this == &o) return *this;
    Vide();
    __SetType(o.nGetType(), 1);
    pImpl()->m_nType = o.pImpl()->m_nType;
    o.pImpl()->Duplique(this);
    return *this;
}

CAny::~CAny() {
    pImpl()->~CAny_Intern();
    new (m_aby) CAny_Intern;  // leaves the empty table behind
    pImpl()->~CAny_Intern();
}

void CAny::Vide() noexcept {
    __SetType(0, 1);
}

// Keeps the high-byte flags. If the low byte already equals the new type, nothing happens and the
// value is kept. Otherwise the old table is destroyed and the storage zeroed, so numbers start at
// 0 and pointers at null, before the new table is installed with flags | type.
void CAny::__SetType(int nType, int bSansInit) {
    nType = TypeNormalise(nType);
    const uint16_t wFlags = pImpl()->m_nType & 0xFF00;
    if ((pImpl()->m_nType & 0xFF) == nType) return;
    pImpl()->~CAny_Intern();
    std::memset(m_aby, 0, sizeof m_aby);
    CAny_Intern* p = Installe(m_aby, nType);
    p->m_nType = static_cast<uint16_t>(wFlags | static_cast<uint16_t>(nType));
    if (!bSansInit) ValeurInitiale(p, nType);
}

namespace {
// Each Set... method ends here, so assigning a value always clears the flags that __SetType
// preserved.
void EffaceFlags(CAny* p) {
    p->SetFlags(0);
}
}  // namespace

// If the value is already kAnyI4, __SetType keeps the table and Ecrit simply overwrites the
// number.
void CAny::SetI4(int32_t n) {
    __SetType(kAnyI4, 1);
    pImpl()->Ecrit(n);
    EffaceFlags(this);
}
void CAny::SetI8(int64_t n) {
    __SetType(kAnyI8, 1);
    pImpl()->Ecrit(n);
    EffaceFlags(this);
}
void CAny::SetBOOL(bool b) {
    __SetType(kAnyBool, 1);
    pImpl()->Ecrit(static_cast<int32_t>(b ? 1 : 0));
    EffaceFlags(this);
}
void CAny::SetR8(double d) {
    __SetType(kAnyR8, 1);
    pImpl()->Ecrit(d);
    EffaceFlags(this);
}
void CAny::SetDSTRW(const CXYString<wchar_t>& s) {
    CXYString<wchar_t> garde(s);  // s may live in this value
    // Switching types may destroy the string s refers to, which is why the copy is taken first.
    __SetType(kAnyDStrW);
    static_cast<CAny_JXDSTRW*>(pImpl())->Obj() = garde;
    EffaceFlags(this);
}
void CAny::SetDSTRA(const CXYString<char>& s) {
    CXYString<char> garde(s);
    __SetType(kAnyDStrA);
    static_cast<CAny_JXDSTRA*>(pImpl())->Obj() = garde;
    EffaceFlags(this);
}
void CAny::SetBIN(const CJXBIN& b) {
    CJXBIN garde(b);
    __SetType(kAnyBin);
    static_cast<CAny_JXBIN*>(pImpl())->Obj() = garde;
    EffaceFlags(this);
}
// A null or empty text, and a failed allocation too, leave a null pointer, meaning an empty text.
void CAny::SetPSTRX(const wchar_t* psz) {
    wchar_t* pCopie = nullptr;  // psz may be this value's own text
    if (psz && *psz) {
        const size_t n = std::wcslen(psz);
        pCopie = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
        if (pCopie) std::memcpy(pCopie, psz, (n + 1) * sizeof(wchar_t));
    }
    // Vide forces a reinstall even when the value is already kAnyPStrW. The old text is freed and
    // the storage zeroed before the new pointer is written over it.
    Vide();
    __SetType(kAnyPStrW, 1);
    pImpl()->Ecrit(pCopie);
    EffaceFlags(this);
}
int CAny::SetDSTRX(const wchar_t* psz, int nOctets) {
    CXYString<wchar_t> s;
    // nOctets is a byte count turned into characters; a negative count becomes -1.
    const int r = s.nAffecte(psz, nOctets < 0 ? -1 : nOctets / static_cast<int>(sizeof(wchar_t)));
    if (r != kOk) return r;
    SetDSTRW(s);
    return kOk;
}
// Building into a temporary means a failing SetValue leaves this value untouched. pValeur is read
// the way the target table expects: raw bytes, a payload pointer for dynamic strings, or the text
// for plain strings.
int CAny::SetTypeValeur(int nType, const void* pValeur) {
    nType = TypeNormalise(nType);
    CAny tmp;
    tmp.__SetType(nType, 1);
    if (nType != kAnyVide) {
        const int r = tmp.pImpl()->SetValue(pValeur);
        if (r != kOk) return r;
    }
    *this = tmp;
    EffaceFlags(this);
    return kOk;
}

// Only types that fit an int32_t, plus kAnyUIX, are accepted; kAnyUIX is truncated to its low 32
// bits. UI4, I8, UI8 and the floating types answer kErrType.
int CAny::nGetINT(int32_t* pn) const {
    const CAny_Intern* p = pImpl();
    int32_t v;
    switch (nGetType()) {
        case kAnyBool:
        case kAnyI4:
            v = p->Lit<int32_t>();
            break;
        case kAnyUIX:
            v = static_cast<int32_t>(p->Lit<uintptr_t>());
            break;
        case kAnyUI1:
            v = p->Lit<uint8_t>();
            break;
        case kAnyUI2:
            v = p->Lit<uint16_t>();
            break;
        case kAnyI1:
            v = p->Lit<int8_t>();
            break;
        case kAnyI2:
            v = p->Lit<int16_t>();
            break;
        default:
            return kErrType;
    }
    if (pn) *pn = v;
    return kOk;
}

// Every accepted type widens without loss. UI8 and UIX are refused here, which is why nGetBYTE
// tests them separately.
int CAny::nGetINT_64(int64_t* pn) const {
    const CAny_Intern* p = pImpl();
    int64_t v;
    switch (nGetType()) {
        case kAnyBool:
        case kAnyI4:
            v = p->Lit<int32_t>();
            break;
        case kAnyI1:
            v = p->Lit<int8_t>();
            break;
        case kAnyI2:
            v = p->Lit<int16_t>();
            break;
        case kAnyUI1:
            v = p->Lit<uint8_t>();
            break;
        case kAnyUI2:
            v = p->Lit<uint16_t>();
            break;
        case kAnyUI4:
            v = p->Lit<uint32_t>();
            break;
        case kAnyI8:
            v = p->Lit<int64_t>();
            break;
        default:
            return kErrType;
    }
    if (pn) *pn = v;
    return kOk;
}

// Only floating types are accepted; integers are not converted.
int CAny::nGetREAL(double* pd) const {
    double v;
    switch (nGetType()) {
        case kAnyR4:
            v = pImpl()->Lit<float>();
            break;
        case kAnyR8:
            v = pImpl()->Lit<double>();
            break;
        default:
            return kErrType;
    }
    if (pd) *pd = v;
    return kOk;
}

// Signed types are read through their unsigned type of the same width and zero-extended, so a
// kAnyI1 holding -1 gives 255.
int CAny::nGetBitField_64(uint64_t* pn) const {
    uint64_t v;
    switch (nGetType()) {
        case kAnyBool:
        case kAnyI4:
        case kAnyUI4:
            v = pImpl()->Lit<uint32_t>();
            break;
        case kAnyI1:
        case kAnyUI1:
            v = pImpl()->Lit<uint8_t>();
            break;
        case kAnyI2:
        case kAnyUI2:
            v = pImpl()->Lit<uint16_t>();
            break;
        case kAnyI8:
        case kAnyUI8:
            v = pImpl()->Lit<uint64_t>();
            break;
        case kAnyUIX:
            v = pImpl()->Lit<uintptr_t>();
            break;
        default:
            return kErrType;
    }
    if (pn) *pn = v;
    return kOk;
}

// UI8 and UIX are range-checked directly, because nGetINT_64 refuses them. Other integers go
// through nGetINT_64 and must fall in 0..255: an I4 of 200 gives 200, while -1 or 300 give
// kErrType.
int CAny::nGetBYTE(uint8_t* pby) const {
    int64_t v = 0;
    if (nGetType() == kAnyUI8) {
        const uint64_t u = pImpl()->Lit<uint64_t>();
        if (u > 255) return kErrType;
        v = static_cast<int64_t>(u);
    } else if (nGetType() == kAnyUIX) {
        const uintptr_t u = pImpl()->Lit<uintptr_t>();
        if (u > 255) return kErrType;
        v = static_cast<int64_t>(u);
    } else if (nGetINT_64(&v) != kOk) {
        return kErrType;
    }
    if (v < 0 || v > 255) return kErrType;
    if (pby) *pby = static_cast<uint8_t>(v);
    return kOk;
}

// No copy is made: m_pData is the payload pointer stored at the start of the storage.
int CAny::nGetManipAUB(STManipAUB* pManip) const {
    switch (nGetType()) {
        case kAnyDStrW:
        case kAnyDStrA:
        case kAnyBin:
        case kAnyDStrW148:
        case kAnyDStrW149:
            break;
        default:
            return kErrType;
    }
    if (pManip) {
        pManip->m_pData = pImpl()->Lit<void*>();
        pManip->m_nType = nGetType();
    }
    return kOk;
}

// The object's slot 49 is called only for kAnyObjetTraitement holding a non-null pointer; anything
// else gives null.
void* CAny::piGetTraitement() const {
    if (nGetType() != kAnyObjetTraitement) return nullptr;
    void* pObjet = pImpl()->Lit<void*>();
    return pObjet ? yv::host::CallSlot<void*>(pObjet, 49) : nullptr;
}

// Wide and narrow dynamic strings get __nPrepareModification at their current length; buffers and
// every other type return kOk untouched.
int CAny::nUnshare() {
    switch (nGetType()) {
        case kAnyDStrW:
        case kAnyDStrW148:
        case kAnyDStrW149: {
            auto& s = static_cast<CAny_JXDSTRW*>(pImpl())->Obj();
            return s.__nPrepareModification(s.nGetLength());
        }
        case kAnyDStrA: {
            auto& s = static_cast<CAny_JXDSTRA*>(pImpl())->Obj();
            return s.__nPrepareModification(s.nGetLength());
        }
        default:
            return kOk;
    }
}

// ------------------------------------------------------------------------ conversions
int CAny::__nCastTo(int nType, uint32_t dwOptions, uint32_t dwFlags) {
    // Codes up to 99 count as success and are passed back, while anything above 99 returns before
    // __SetType, leaving this value as it was. The converter writes into tampon. For plain strings
    // and decimals it leaves a pointer there, which is taken as the source; a null plain-string
    // pointer stays empty.
    nType = TypeNormalise(nType);
    if (nGetType() == nType) return kOk;
    const STConversionVM& c = ConversionVM();
    if (c.pfnConversion == nullptr) return kErrType;
    alignas(8) unsigned char tampon[kTailleTamponConversion] = {};
    const uint16_t wAvant = nGetTypeWord();
    const int r = c.pfnConversion(pValeur(), nGetType(), tampon, nType, dwFlags, dwOptions);
    if (r > 99) return r;
    __SetType(nType, 1);
    const void* pSource = tampon;
    if (nType == kAnyPStrA || nType == kAnyPStrW || nType == kAnyDecimal) {
        void* q;
        std::memcpy(&q, tampon, sizeof q);
        pSource = q;
    }
    int rSet = kOk;
    if (nType == kAnyDecimal)
        pImpl()->Ecrit(pSource);  // the object itself
    else if (nType != kAnyVide &&
             !(pSource == nullptr && (nType == kAnyPStrA || nType == kAnyPStrW)))
        rSet = pImpl()->SetValue(pSource);
    // Only the kAnyFlagsGardes bits of the old type word survive the cast.
    pImpl()->m_nType = static_cast<uint16_t>(nType | (wAvant & kAnyFlagsGardes));
    // pfnFin runs after SetValue has made the value's own copy. A SetValue error takes priority
    // over the converter's code.
    if (c.pfnFin) c.pfnFin(tampon, nType);
    return rSet != kOk ? rSet : r;
}

int CAny::__nCastToString(const wchar_t** pp) {
    // The two extra wide dynamic codes and plain wide strings are read as they are. A kAnyDStrW
    // value returns at once from __nCastTo because the types already match.
    if (nGetType() != kAnyDStrW148 && nGetType() != kAnyDStrW149 && nGetType() != kAnyPStrW) {
        const int r = __nCastTo(kAnyDStrW);
        if (r > 99) return r;
    }
    return nGetPCWSTR(pp);
}

int CAny::__nCastToString(const char** pp) {
    if (nGetType() != kAnyPStrA) {
        const int r = __nCastTo(kAnyDStrA);
        if (r > 99) return r;
    }
    return nGetPCASTR(pp);
}

// The text becomes a wide dynamic string, then is converted to this value's current type unless
// that type is empty or already kAnyDStrW. A conversion failure returns before the assignment, so
// this value is unchanged.
int CAny::__nSetString(const wchar_t* psz, int nLongueur, uint32_t dwOptions) {
    const int nType = nGetType();
    CAny tmp;
    if (const int r = tmp.SetDSTRX(psz, nLongueur < 0 ? -1 : nLongueur * 4); r != kOk) return r;
    if (nType != kAnyVide && nType != kAnyDStrW) {
        const int r = tmp.__nCastTo(nType, dwOptions);
        if (r > 99) return r;
        *this = tmp;
        return r;
    }
    *this = tmp;
    return kOk;
}

int CAny::__nFillString(CXYString<wchar_t>& s, uint32_t dwOptions) const {
    // Works on a copy, so this const value keeps its type, and the string comes from the converted
    // copy.
    CAny tmp(*this);
    const int r = tmp.__nCastTo(kAnyDStrW, dwOptions);
    if (r > 99) return r;
    const wchar_t* p = nullptr;
    if (tmp.nGetPCWSTR(&p) != kOk) return kErrType;
    s = static_cast<CAny_JXDSTRW*>(tmp.pImpl())->Obj();
    return r;
}

int CAny::__nFillString(CXYString<char>& s, uint32_t dwOptions) const {
    CAny tmp(*this);
    const int r = tmp.__nCastTo(kAnyDStrA, dwOptions);
    if (r > 99) return r;
    if (tmp.nGetType() != kAnyDStrA) return kErrType;
    s = static_cast<CAny_JXDSTRA*>(tmp.pImpl())->Obj();
    return r;
}

// Converts a text to a type kept in fixed storage and copies its raw bytes to pDest. String,
// buffer and empty results are refused, so pDest must hold at least nGetSize bytes of the target
// type.
int CAny::__s_nCastTo(void* pDest, const wchar_t* psz, int nType, uint32_t dwOptions) {
    CAny tmp;
    tmp.SetPSTRX(psz);
    const int r = tmp.__nCastTo(nType, dwOptions);
    if (r > 99) return r;
    uint32_t n = 0;
    switch (tmp.nGetType()) {
        case kAnyDStrW:
        case kAnyDStrA:
        case kAnyBin:
        case kAnyPStrW:
        case kAnyPStrA:
        case kAnyDStrW148:
        case kAnyDStrW149:
        case kAnyVide:
            return kErrType;
        default:
            break;
    }
    if (tmp.nGetSize(&n) != kOk) return kErrType;
    if (pDest) tmp.pImpl()->nFillBuffer(pDest);
    return r;
}

namespace {
// Only a buffer of exactly 8 bytes is accepted. It is copied before __SetType because switching
// the type destroys the buffer, and its 8 bytes then become the new value, with the kept flags
// restored.
int BinVers(CAny* p, int nType) {
    if (p->nGetType() != kAnyBin) return kErrType;
    const CJXBIN b = static_cast<CAny_JXBIN*>(p->pImpl())->Obj();
    if (b.nGetSize() != 8) return kErrType;
    const uint16_t wFlags = p->nGetTypeWord() & kAnyFlagsGardes;
    p->__SetType(nType, 1);
    p->pImpl()->SetValue(b.pbyGet());
    p->pImpl()->m_nType = static_cast<uint16_t>(nType | wFlags);
    return kOk;
}
}  // namespace

int CAny::nCastFrom_BIN_DUREE_To_DUREE() {
    return BinVers(this, kAnyDuree);
}
int CAny::nCastFrom_BIN_DATEHEURE_To_DATEHEURE() {
    return BinVers(this, kAnyDateTime);
}

// ------------------------------------------------------------ CJXBIN from variant values
int CJXBIN::nAssignInit(const CAny* pTab, int nNombre) {
    // A null table or a count below 1 empties the buffer and returns kOk. Building in res means a
    // failing element, reported as kErrElement, leaves this buffer unchanged. Each element must
    // pass nGetBYTE: a UI1 of 7 gives 7, while an I4 of 300 fails.
    if (pTab == nullptr || nNombre < 1) {
        Release();
        return kOk;
    }
    if (nNombre > kMaxTaille) return kErrMemoire;
    CJXBIN res;
    if (const int r = res.__nPrepareModification(nNombre); r != kOk) return r;
    for (int i = 0; i < nNombre; ++i) {
        uint8_t by = 0;
        if (pTab[i].nGetBYTE(&by) != kOk) return kErrElement;
        res.pbyGetBuffer()[i] = by;
    }
    res.SetUtilSize(nNombre);
    Take(res);
    return kOk;
}
