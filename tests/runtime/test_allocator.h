// Test doubles of the host interfaces used by the runtime types.
//
// CTestAllocateur is a plain string allocator: its first word points to a slot table whose
// slots 3/4/5 free / allocate / resize blocks with malloc/realloc/free, laying out the 16-byte
// header (flags, count, capacity, length) before the payload exactly as the host does.  It counts
// live blocks so that tests can check for leaks, can be told to refuse the next allocations,
// and allocates exactly the bytes asked (so that AddressSanitizer sees any overrun).
//
// CTestAllocFixture installs one into CInformationModule::ms_piStrMemAlloc for each test and
// fails the test when blocks are still alive at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "abi/information.h"

class CTestAllocateur {
  public:
    CTestAllocateur() : m_pVtbl(s_vtbl) {}

  private:
    void* const* m_pVtbl;  // first word: the slot table

  public:
    int nVivants = 0;        // blocks alive
    int nAllocations = 0;    // successful allocations and resizes
    int nRefusSuivants = 0;  // the next n allocations/resizes fail

  private:
    struct Entete {
        uint32_t dwFlags;
        int32_t nCompte;
        uint32_t nCapacite;
        uint32_t nLongueur;
    };
    static void Inutilise(void*) {}
    static void Libere(CTestAllocateur* self, void* p) {
        if (p == nullptr) return;
        --self->nVivants;
        std::free(static_cast<char*>(p) - sizeof(Entete));
    }
    static int Alloue(CTestAllocateur* self, void** pp, uint32_t n, uint32_t /*flags*/) {
        if (self->nRefusSuivants > 0) {
            --self->nRefusSuivants;
            return 8;
        }
        auto* e = static_cast<Entete*>(std::malloc(sizeof(Entete) + (n ? n : 1)));
        if (e == nullptr) return 8;
        *e = {0, 1, n, 0};
        ++self->nVivants;
        ++self->nAllocations;
        *pp = e + 1;
        return 0;
    }
    static int Realloue(CTestAllocateur* self, void** pp, uint32_t n, uint32_t flags) {
        if (*pp == nullptr) return Alloue(self, pp, n, flags);
        if (self->nRefusSuivants > 0) {
            --self->nRefusSuivants;
            return 8;
        }
        auto* e = static_cast<Entete*>(*pp) - 1;
        auto* f = static_cast<Entete*>(std::realloc(e, sizeof(Entete) + (n ? n : 1)));
        if (f == nullptr) return 8;
        f->nCapacite = n;
        if (f->nLongueur > n) f->nLongueur = n;
        ++self->nAllocations;
        *pp = f + 1;
        return 0;
    }
    static inline void* const s_vtbl[6] = {
        reinterpret_cast<void*>(&Inutilise), reinterpret_cast<void*>(&Inutilise),
        reinterpret_cast<void*>(&Inutilise), reinterpret_cast<void*>(&Libere),
        reinterpret_cast<void*>(&Alloue),    reinterpret_cast<void*>(&Realloue)};
};

class CTestAllocFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_pAncien = CInformationModule::ms_piStrMemAlloc;
        CInformationModule::ms_piStrMemAlloc = &m_alloc;
    }
    void TearDown() override {
        EXPECT_EQ(m_alloc.nVivants, 0) << "dynamic blocks leaked";
        CInformationModule::ms_piStrMemAlloc = m_pAncien;
    }
    CTestAllocateur m_alloc;
    void* m_pAncien = nullptr;
};
