// Variants across the host boundary: records become CAny values and come back unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "../runtime/test_allocator.h"
#include "frame/converters.h"
#include "runtime/any.h"

namespace {

using yv::host::STVariantHote;

// A VM interface whose result slot keeps the record it is given.
struct VMCapture {
    void* const* pVtbl;
    STVariantHote st{};
    int nCode = -1;

    static void Resultat(VMCapture* self, void*, const void* p, int nCode) {
        std::memcpy(&self->st, p, sizeof self->st);
        self->nCode = nCode;
    }
    static std::array<void*, 300> Table() {
        std::array<void*, 300> t{};
        t[yv::host::vm::kSlotResultat] = reinterpret_cast<void*>(&Resultat);
        return t;
    }
};

class Variants : public CTestAllocFixture {
  protected:
    STVariantHote AllerRetour(const STVariantHote& st) {
        static const auto table = VMCapture::Table();
        vm_.pVtbl = table.data();
        yv::host::STJXAppel appel{&vm_, nullptr, 0, 0, nullptr};
        CAny valeur = yv::cat::Conv<31>::Get(const_cast<STVariantHote*>(&st));
        yv::cat::Conv<31>::Put(&appel, valeur, 31);
        EXPECT_EQ(vm_.nCode, 31);
        return vm_.st;
    }
    VMCapture vm_{};
};

TEST_F(Variants, ScalarsRoundTrip) {
    STVariantHote st{};
    st.nType = 8;
    st.v.n = -42;
    EXPECT_EQ(AllerRetour(st).v.n, -42);
    st = {};
    st.nType = 12;
    st.v.d = 2.5;
    STVariantHote r = AllerRetour(st);
    EXPECT_EQ(r.nType, 12);
    EXPECT_EQ(r.v.d, 2.5);
    st = {};
    EXPECT_EQ(AllerRetour(st).nType, 0);  // the Null value
}

TEST_F(Variants, StringsShareTheirBlock) {
    CXYString<wchar_t> texte(L"abc");
    STVariantHote st{};
    st.nType = 16;
    st.v.pDyn = texte.pszGetDyn();
    STVariantHote r = AllerRetour(st);
    ASSERT_EQ(r.nType, 16);
    EXPECT_EQ(r.v.pDyn, texte.pszGetDyn());
    EXPECT_EQ(texte.nGetRefCount(), 2);  // the result's reference, now the host's
    CXYString<wchar_t> rendu;
    rendu.Take(static_cast<wchar_t*>(r.v.pDyn));
    EXPECT_STREQ(rendu.pszGet(), L"abc");
}

TEST_F(Variants, DatesTravelAsText) {
    CXYString<wchar_t> date(L"20240315");
    STVariantHote st{};
    st.nType = 24;
    st.v.pDyn = date.pszGetDyn();
    STVariantHote r = AllerRetour(st);
    ASSERT_EQ(r.nType, 24);
    CXYString<wchar_t> rendu;
    rendu.Take(static_cast<wchar_t*>(r.v.pDyn));
    EXPECT_STREQ(rendu.pszGet(), L"20240315");
}

}  // namespace
