// Variants across the host boundary: a CAny pointer each way.  The host's objects are read by
// their layout alone (their implementation table is never called), and a result is the
// member's own CAny, readable by the same layout.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "../runtime/test_allocator.h"
#include "frame/converters.h"
#include "runtime/any.h"

namespace {

using yv::host::STAnyHote;

// A host-built value: a table whose every slot is null, so any call through it would crash.
const std::array<void*, 40> kTableHote{};

STAnyHote ValeurHote(uint16_t nType, const void* p, size_t n) {
    STAnyHote st{};
    st.pVtbl = const_cast<void**>(kTableHote.data());
    st.nType = nType;
    if (p) std::memcpy(st.abyValeur, p, n);
    return st;
}

// A VM interface whose result slot copies the CAny it is given, as the host does.
struct VMCapture {
    void* const* pVtbl;
    STAnyHote st{};
    const void* pRecu = nullptr;
    int nCode = -1;
    int nCompte = 0;  // count of a string result's block while the slot runs

    static void Resultat(VMCapture* self, void*, const void* p, int nCode) {
        std::memcpy(&self->st, p, sizeof self->st);
        self->pRecu = p;
        self->nCode = nCode;
        void* pBloc;
        std::memcpy(&pBloc, self->st.abyValeur, sizeof pBloc);
        if ((self->st.nType & 0xFF) == 16 && pBloc)
            self->nCompte = static_cast<const int32_t*>(pBloc)[-3];
    }
    static std::array<void*, 300> Table() {
        std::array<void*, 300> t{};
        t[yv::host::vm::kSlotResultat] = reinterpret_cast<void*>(&Resultat);
        return t;
    }
};

class Variants : public CTestAllocFixture {
  protected:
    STAnyHote AllerRetour(const STAnyHote& st) {
        static const auto table = VMCapture::Table();
        vm_.pVtbl = table.data();
        yv::host::STJXAppel appel{&vm_, nullptr, 0, 0, nullptr};
        CAny valeur = yv::cat::Conv<31>::Get(const_cast<STAnyHote*>(&st));
        yv::cat::Conv<31>::Put(&appel, valeur, 31);
        EXPECT_EQ(vm_.nCode, 31);
        EXPECT_EQ(vm_.pRecu, static_cast<const void*>(&valeur));  // the member's own CAny
        EXPECT_NE(vm_.st.pVtbl, st.pVtbl);                        // the library's own table
        return vm_.st;
    }
    template <typename T>
    static T Lit(const STAnyHote& st) {
        T v;
        std::memcpy(&v, st.abyValeur, sizeof v);
        return v;
    }
    VMCapture vm_{};
};

TEST_F(Variants, ScalarsRoundTrip) {
    const int32_t n = -42;
    STAnyHote r = AllerRetour(ValeurHote(8, &n, sizeof n));
    EXPECT_EQ(r.nType, 8);
    EXPECT_EQ(Lit<int32_t>(r), -42);
    const double d = 2.5;
    r = AllerRetour(ValeurHote(12, &d, sizeof d));
    EXPECT_EQ(r.nType, 12);
    EXPECT_EQ(Lit<double>(r), 2.5);
    const int64_t l = -1;
    r = AllerRetour(ValeurHote(5, &l, sizeof l));  // unsigned 64 bits kept as its type
    EXPECT_EQ(r.nType, 5);
    EXPECT_EQ(Lit<uint64_t>(r), ~uint64_t{0});
    EXPECT_EQ(AllerRetour(ValeurHote(0, nullptr, 0)).nType, 0);      // the Null value
    EXPECT_EQ(AllerRetour(ValeurHote(200, &n, sizeof n)).nType, 0);  // unknown: empty
}

TEST_F(Variants, KeptFlagsTravel) {
    const int32_t n = 7;
    STAnyHote r = AllerRetour(ValeurHote(8 | 0x100 | 0x200, &n, sizeof n));
    EXPECT_EQ(r.nType, 8 | 0x100);  // only the kept flags
}

TEST_F(Variants, StringsShareTheirBlock) {
    CXYString<wchar_t> texte(L"abc");
    const void* pDyn = texte.pszGetDyn();
    STAnyHote r = AllerRetour(ValeurHote(16, &pDyn, sizeof pDyn));
    ASSERT_EQ(r.nType, 16);
    EXPECT_EQ(Lit<const void*>(r), pDyn);
    EXPECT_EQ(vm_.nCompte, 2);           // the host's and the member's while the slot ran
    EXPECT_EQ(texte.nGetRefCount(), 1);  // the member's copy is gone after the call
    const void* pNul = nullptr;
    EXPECT_EQ(AllerRetour(ValeurHote(28, &pNul, sizeof pNul)).nType, 28);  // empty buffer
}

TEST_F(Variants, DatesAndOwnedTextsAreCopied) {
    const wchar_t date[9] = L"20240315";
    STAnyHote r = AllerRetour(ValeurHote(24, date, sizeof date));
    ASSERT_EQ(r.nType, 24);
    EXPECT_EQ(std::wmemcmp(reinterpret_cast<const wchar_t*>(r.abyValeur), date, 9), 0);
    const wchar_t* psz = L"texte";
    r = AllerRetour(ValeurHote(110, &psz, sizeof psz));
    ASSERT_EQ(r.nType, 110);
    EXPECT_NE(Lit<const wchar_t*>(r), psz);  // the library's own copy (released since)
}

}  // namespace
