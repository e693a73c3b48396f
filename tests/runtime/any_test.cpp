// Variant values: type tables, getters, sharing of dynamic strings, conversions through the
// host service (a fake one here), the binding's version checks.
#include "runtime/any.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cwchar>

#include "runtime/any_conversion.h"
#include "test_allocator.h"

using namespace yv::rt;

namespace {

// Fake conversion service: int32 <-> wide dynamic string, counts its calls.
struct Espion {
    // Number of conversion calls received.
    int nAppels = 0;
    // Number of release calls received.
    int nFins = 0;
    // Code the fake returns. Above 99 it is returned at once, with nothing written, so the cast
    // fails. Up to 99 the conversion still happens, so a small value acts as a warning.
    int nReponse = 0;
} g_espion;

// Handles only three type pairs and returns 105 for any other. Values pass through untyped
// buffers, hence the memcpy calls. The int-to-plain-string branch returns 0 whatever the set
// answer is.
int FausseConversion(const void* pSource, int nTypeSource, void* pDest, int nTypeDest, uint32_t,
                     uint32_t) {
    ++g_espion.nAppels;
    if (g_espion.nReponse > 99) return g_espion.nReponse;
    if (nTypeSource == kAnyI4 && nTypeDest == kAnyDStrW) {
        int32_t v;
        std::memcpy(&v, pSource, 4);
        CXYString<wchar_t> s;
        s.nPrintf(L"%d", v);
        wchar_t* p = s.pszDetache();  // the buffer carries one reference
        std::memcpy(pDest, &p, sizeof p);
        return g_espion.nReponse;
    }
    if (nTypeSource == kAnyDStrW && nTypeDest == kAnyI4) {
        wchar_t* p;
        std::memcpy(&p, pSource, sizeof p);
        // A null dynamic string reads as zero.
        const int32_t v = p ? static_cast<int32_t>(std::wcstol(p, nullptr, 10)) : 0;
        std::memcpy(pDest, &v, 4);
        return g_espion.nReponse;
    }
    if (nTypeSource == kAnyI4 && nTypeDest == kAnyPStrW) {
        // The malloc'd text is freed by FausseFin when released as a plain string.
        wchar_t* p = static_cast<wchar_t*>(std::malloc(16 * sizeof(wchar_t)));
        std::wcscpy(p, L"texte");
        std::memcpy(pDest, &p, sizeof p);
        return 0;
    }
    return 105;
}

// Releases a buffer the fake produced. A dynamic string is handed to a CXYString whose destructor
// drops the reference; a plain string is freed.
void FausseFin(void* pDest, int nType) {
    ++g_espion.nFins;
    void* p;
    std::memcpy(&p, pDest, sizeof p);
    if (nType == kAnyDStrW) {
        CXYString<wchar_t> s;
        s.Take(static_cast<wchar_t*>(p));  // drops the buffer's reference
    } else if (nType == kAnyPStrW) {
        std::free(p);
    }
}

// Points the global conversion service at the fakes for each test and clears the spy. The previous
// service is kept so TearDown can restore it for later tests.
class AnyTest : public CTestAllocFixture {
  protected:
    void SetUp() override {
        CTestAllocFixture::SetUp();
        m_ancien = ConversionVM();
        ConversionVM().pfnConversion = FausseConversion;
        ConversionVM().pfnFin = FausseFin;
        g_espion = {};
    }
    void TearDown() override {
        ConversionVM() = m_ancien;
        CTestAllocFixture::TearDown();
    }
    STConversionVM m_ancien;
};

}  // namespace

// For each type code a raw value is stored and read back as int32 and int64. A return of 0 means
// the read succeeded and 105 means the type is refused. Example: an unsigned 32-bit value fits
// int64 but not int32.
TEST_F(AnyTest, IntegerGettersFollowTheTypeTable) {
    struct {
        int nType;
        int64_t nStocke;
        int rInt;
        int32_t nInt;
        int rInt64;
        int64_t nInt64;
    } const cas[] = {
        {kAnyBool, 1, 0, 1, 0, 1},
        {kAnyUI1, 0xFF, 0, 255, 0, 255},
        {kAnyUI2, 0xFFFF, 0, 65535, 0, 65535},
        {kAnyI1, -2, 0, -2, 0, -2},
        {kAnyI2, -300, 0, -300, 0, -300},
        {kAnyI4, -5, 0, -5, 0, -5},
        {kAnyUI4, 0xFFFFFFFF, 105, 0, 0, 0xFFFFFFFF},  // type 4: not an int
        {kAnyUI8, 7, 105, 0, 105, 0},                  // type 5: not even a 64-bit int
        {kAnyI8, INT64_MIN, 105, 0, 0, INT64_MIN},
        {kAnyUIX, 9, 0, 9, 105, 0},
        {15, 3, 0, 3, 0, 3},  // stored as 8
    };
    for (const auto& c : cas) {
        CAny a;
        a.__SetType(c.nType);
        uint32_t n = 0;
        ASSERT_EQ(a.nGetSize(&n), 0) << c.nType;
        // Copies the first n bytes of the int64; on a little-endian host these are its low-order
        // bytes.
        std::memcpy(a.pValeur(), &c.nStocke, n);
        int32_t i = 0;
        int64_t l = 0;
        EXPECT_EQ(a.nGetINT(&i), c.rInt) << c.nType;
        if (c.rInt == 0) {
            EXPECT_EQ(i, c.nInt) << c.nType;
        }
        EXPECT_EQ(a.nGetINT_64(&l), c.rInt64) << c.nType;
        if (c.rInt64 == 0) {
            EXPECT_EQ(l, c.nInt64) << c.nType;
        }
    }
}

TEST_F(AnyTest, RealsAndLimits) {
    CAny a;
    a.__SetType(kAnyR4);
    const float f = 1.25f;
    ASSERT_EQ(a.pImpl()->SetValue(&f), 0);
    double d = 0;
    ASSERT_EQ(a.nGetREAL(&d), 0);
    EXPECT_EQ(d, 1.25);
    a.SetI4(0x7FFFFFFF);
    // At INT32_MAX the increment returns true and leaves the value unchanged, while a normal
    // decrement returns false.
    EXPECT_TRUE(a.nIncremente());  // already at the limit: unchanged
    int32_t n;
    a.nGetINT(&n);
    EXPECT_EQ(n, 0x7FFFFFFF);
    EXPECT_FALSE(a.nDecremente());
    a.nGetINT(&n);
    EXPECT_EQ(n, 0x7FFFFFFE);
    // The real getter refuses an int32 value with 105 rather than converting it.
    EXPECT_EQ(a.nGetREAL(&d), 105);
    uint8_t by;
    a.SetI4(200);
    // The byte getter accepts 0 to 255 only, so 256 is refused.
    EXPECT_EQ(a.nGetBYTE(&by), 0);
    EXPECT_EQ(by, 200);
    a.SetI4(256);
    EXPECT_EQ(a.nGetBYTE(&by), 105);
}

TEST_F(AnyTest, EmptyAndUnknownTypes) {
    CAny a;
    uint32_t n;
    EXPECT_EQ(a.nGetType(), 0);
    // An empty variant reports type 0, size error 102 and refuses string reads with 105.
    EXPECT_EQ(a.nGetSize(&n), 102);
    EXPECT_EQ(a.nGetPCWSTR(nullptr), 105);
    a.__SetType(77);  // unlisted code: the empty value
    EXPECT_EQ(a.nGetType(), 0);
    a.__SetType(200);
    EXPECT_TRUE(a.bEstVide());
    a.__SetType(kAnyCY);
    unsigned char cy[10];
    std::memset(cy, 0xAA, sizeof cy);
    // A fresh currency value fills all ten bytes with zero, overwriting the 0xAA marker.
    ASSERT_EQ(a.pImpl()->nFillBuffer(cy), 0);
    for (unsigned char c : cy) EXPECT_EQ(c, 0);
}

// Assigning a dynamic string adds one reference to its block, and each variant copy adds another.
// nUnshare gives the copy a private buffer: the count drops back and the pointer differs.
TEST_F(AnyTest, DynamicStringsAreSharedOwnedCopiesAreNot) {
    CXYString<wchar_t> s(L"valeur");
    CAny a;
    a.SetDSTRW(s);
    EXPECT_EQ(s.nGetRefCount(), 2);
    {
        CAny b;
        b = a;
        EXPECT_EQ(s.nGetRefCount(), 3);  // one block, counted
        STManipAUB m;
        ASSERT_EQ(b.nGetManipAUB(&m), 0);
        EXPECT_EQ(m.m_pData, s.pszGetDyn());
        EXPECT_EQ(m.m_nType, 16);
        ASSERT_EQ(b.nUnshare(), 0);
        EXPECT_EQ(s.nGetRefCount(), 2);
        const wchar_t* p;
        ASSERT_EQ(b.nGetPCWSTR(&p), 0);
        EXPECT_STREQ(p, L"valeur");
        EXPECT_NE(p, s.pszGetDyn());
    }
    // The host keeps its copy after the variant goes away.
    CXYString<wchar_t> copieHote;
    {
        CAny c(a);
        STManipAUB m;
        c.nGetManipAUB(&m);
        // The host takes its own reference through Partage, so the text survives after both the
        // variant and s release theirs.
        copieHote.Partage(static_cast<const wchar_t*>(m.m_pData));
    }
    a.Vide();
    s.ReleaseDynStr();
    EXPECT_STREQ(copieHote.pszGet(), L"valeur");

    // Plain strings are duplicated on copy, so the two variants hold different pointers.
    CAny p(L"texte");
    EXPECT_EQ(p.nGetType(), kAnyPStrW);
    CAny q(p);
    const wchar_t *p1, *p2;
    p.nGetPCWSTR(&p1);
    q.nGetPCWSTR(&p2);
    EXPECT_STREQ(p2, L"texte");
    EXPECT_NE(p1, p2);
    // Setting a plain string from the variant's own buffer must still leave the same text.
    p.SetPSTRX(p1);  // from its own text
    p.nGetPCWSTR(&p1);
    EXPECT_STREQ(p1, L"texte");
    CAny x;
    x.SetI4(3);
    // Only string types expose their data this way; an int32 is refused.
    EXPECT_EQ(x.nGetManipAUB(nullptr), 105);
}

TEST_F(AnyTest, SettersClearKeptFlags) {
    CAny a;
    a.SetI4(1);
    a.SetFlags(0x500);
    CAny b(a);
    // The int32 type code is 8. Copies keep flags 0x100 and 0x400, and any setter resets the word
    // to the bare type.
    EXPECT_EQ(b.nGetTypeWord(), 0x508);  // copies keep 0x100 and 0x400
    b.SetI4(2);
    EXPECT_EQ(b.nGetTypeWord(), 8);
    // 8 bytes are two 4-byte wchar_t characters, so only "ab" is stored.
    ASSERT_EQ(b.SetDSTRX(L"abcdef", 8), 0);  // length in bytes
    const wchar_t* p;
    b.nGetPCWSTR(&p);
    EXPECT_STREQ(p, L"ab");
}

TEST_F(AnyTest, CastThroughHostService) {
    CAny a;
    a.SetI4(42);
    EXPECT_EQ(a.__nCastTo(kAnyI4), 0);
    EXPECT_EQ(g_espion.nAppels, 0);  // same type: nothing called

    a.SetFlags(0x500 | 0x200);
    // Flag 0x200 is dropped by the cast while 0x500 is kept. The fake is called once to convert
    // and once to release.
    ASSERT_EQ(a.__nCastTo(kAnyDStrW), 0);
    EXPECT_EQ(g_espion.nAppels, 1);
    EXPECT_EQ(g_espion.nFins, 1);
    EXPECT_EQ(a.nGetTypeWord(), 0x500 | kAnyDStrW);  // only the kept flags survive
    const wchar_t* p;
    ASSERT_EQ(a.nGetPCWSTR(&p), 0);
    EXPECT_STREQ(p, L"42");

    ASSERT_EQ(a.__nCastTo(kAnyI4), 0);
    int32_t n;
    ASSERT_EQ(a.nGetINT(&n), 0);
    EXPECT_EQ(n, 42);

    // The fake's malloc'd pointer becomes the variant's plain string.
    ASSERT_EQ(a.__nCastTo(kAnyPStrW), 0);  // the buffer holds a pointer, passed on
    a.nGetPCWSTR(&p);
    EXPECT_STREQ(p, L"texte");

    // A warning converts; a failure leaves the value.
    a.SetI4(7);
    g_espion.nReponse = 3;
    EXPECT_EQ(a.__nCastTo(kAnyDStrW), 3);
    EXPECT_EQ(a.nGetType(), kAnyDStrW);
    a.SetI4(7);
    g_espion.nReponse = 109;
    EXPECT_EQ(a.__nCastTo(kAnyDStrW), 109);
    EXPECT_EQ(a.nGetType(), kAnyI4);
    g_espion.nReponse = 0;

    CXYString<wchar_t> s;
    // __nFillString converts into s without changing the variant. __nSetString parses text into
    // the variant's current type, here int32.
    ASSERT_EQ(a.__nFillString(s), 0);
    EXPECT_STREQ(s.pszGet(), L"7");
    EXPECT_EQ(a.nGetType(), kAnyI4);  // unchanged
    ASSERT_EQ(a.__nSetString(L"123"), 0);
    a.nGetINT(&n);
    EXPECT_EQ(n, 123);
    int32_t v = 0;
    ASSERT_EQ(CAny::__s_nCastTo(&v, L"99", kAnyI4), 105);  // fake knows no 110 -> 8
}

TEST_F(AnyTest, BinaryReinterpretationAndBytes) {
    const uint8_t octets[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CAny a;
    a.SetBIN(CJXBIN(octets, 8));
    // The eight bytes are taken over unchanged as a duration. Seven bytes are the wrong size for a
    // date-time, which is refused with 105.
    ASSERT_EQ(a.nCastFrom_BIN_DUREE_To_DUREE(), 0);
    EXPECT_EQ(a.nGetType(), kAnyDuree);
    EXPECT_EQ(std::memcmp(a.pValeur(), octets, 8), 0);
    a.SetBIN(CJXBIN(octets, 7));
    EXPECT_EQ(a.nCastFrom_BIN_DATEHEURE_To_DATEHEURE(), 105);

    CAny tab[3];
    tab[0].SetI4(1);
    tab[1].SetI4(255);
    tab[2].SetI4(0);
    CJXBIN b;
    // Each variant becomes one byte. 300 is out of byte range and returns 115, leaving the earlier
    // three bytes in place.
    ASSERT_EQ(b.nAssignInit(tab, 3), 0);
    EXPECT_EQ(b.nGetSize(), 3);
    EXPECT_EQ(b[1], 255);
    tab[2].SetI4(300);
    EXPECT_EQ(b.nAssignInit(tab, 3), 115);
    EXPECT_EQ(b.nGetSize(), 3);  // unchanged
}

TEST(AnyBinding, VersionChecksAndMissingSymbols) {
    // libc is already mapped in the process, so RTLD_NOLOAD returns its handle without loading
    // anything.
    void* h = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    const STConversionVM avant = ConversionVM();
    // The version pairs (1,2) and (2,3) are refused. (2,2) fails because libc lacks the service's
    // symbols, and a null handle fails too. None of these failures replaces the installed
    // conversion function.
    EXPECT_FALSE(bInitConversionVM(h, 1, 2));
    EXPECT_FALSE(bInitConversionVM(h, 2, 3));
    EXPECT_FALSE(bInitConversionVM(h, 2, 2));  // libc has no conversion service
    EXPECT_FALSE(bInitConversionVM(nullptr, 2, 2));
    EXPECT_EQ(ConversionVM().pfnConversion, avant.pfnConversion);
    dlclose(h);
}
