// Dynamic blocks shared with the host: the memory scheme behind CXYString and CJXBIN.
//
// A dynamic value is one pointer to its payload (characters or bytes), or null when empty.  The
// host's string allocator places a 16-byte header immediately before the payload:
//
//     offset -16  uint32  flags     bit 0: the last unit is the padding marker; other bits are
//                                   carried along unchanged
//     offset -12  int32   count     reference count, > 0 while the block is alive; changed only
//                                   by atomic adds (a plain read is an atomic add of 0)
//     offset  -8  uint32  capacity  bytes available for the payload
//     offset  -4  uint32  length    bytes in use
//     offset   0  payload
//
// Strings keep a 32-bit zero after their last character (also 8-bit strings), so this library
// always asks for 4 bytes more than the characters need; binary buffers have no terminator.
// Blocks come from, are resized by and go back to the allocator only (slots 3/4/5 of
// CInformationModule::ms_piStrMemAlloc).  A block whose count is 2 or more is shared and is
// never written: every modification first takes a private copy (copy on write).
#pragma once

#include <cstdint>
#include <cstring>

#include "abi/host_api.h"
#include "abi/information.h"

namespace yv::rt {

// Internal result codes shared by the runtime types.
enum : int {
    kOk = 0,
    kErrPasDeValeur = 102,  // no value
    kErrType = 105,         // the operation does not apply / conversion failed
    kErrMemoire = 108,      // size limit or allocation refused
    kErrElement = 115,      // an array element does not convert to a byte
};

// Largest length accepted, in units (characters or bytes).
inline constexpr int32_t kMaxUnites = 0x7FFFFEFF;

struct STDynBloc {
    uint32_t dwFlags;
    int32_t nCompte;
    uint32_t nCapacite;
    uint32_t nLongueur;
};
static_assert(sizeof(STDynBloc) == 16);

inline STDynBloc* pDynBloc(const void* pPayload) noexcept {
    return reinterpret_cast<STDynBloc*>(
        const_cast<unsigned char*>(static_cast<const unsigned char*>(pPayload)) -
        sizeof(STDynBloc));
}

inline int32_t nDynLitCompte(const void* p) noexcept {
    return __atomic_load_n(&pDynBloc(p)->nCompte, __ATOMIC_ACQUIRE);  // a read, no locked add
}
inline void DynAddRef(const void* p) noexcept {
    if (p != nullptr) __atomic_fetch_add(&pDynBloc(p)->nCompte, 1, __ATOMIC_RELAXED);
}

// Allocates a block of `nOctets` payload bytes; *pp receives the payload (count 1, flags 0,
// length 0).  Sizes beyond 32 bits, a missing allocator or a refusal give kErrMemoire.
inline int nDynAlloue(void** pp, uint64_t nOctets, uint32_t dwFlags) noexcept {
    *pp = nullptr;
    void* piAlloc = CInformationModule::ms_piStrMemAlloc;
    if (piAlloc == nullptr || nOctets > 0xFFFFFFF0u) return kErrMemoire;
    void* p = nullptr;
    if (host::alloc::nAlloue(piAlloc, &p, static_cast<uint32_t>(nOctets), dwFlags) != 0 ||
        p == nullptr)
        return kErrMemoire;
    STDynBloc* b = pDynBloc(p);
    b->nLongueur = 0;
    b->dwFlags = 0;
    *pp = p;
    return kOk;
}

// Resizes an unshared block keeping its content; *pp is updated only on success.
inline int nDynRealloue(void** pp, uint64_t nOctets, uint32_t dwFlags) noexcept {
    void* piAlloc = CInformationModule::ms_piStrMemAlloc;
    if (piAlloc == nullptr || nOctets > 0xFFFFFFF0u) return kErrMemoire;
    void* p = *pp;
    if (host::alloc::nRealloue(piAlloc, &p, static_cast<uint32_t>(nOctets), dwFlags) != 0 ||
        p == nullptr)
        return kErrMemoire;
    *pp = p;
    return kOk;
}

// Drops one reference; the block is freed when the count goes from 1 to 0.  *pp becomes null.
inline void DynRelease(void** pp) noexcept {
    void* p = *pp;
    if (p == nullptr) return;
    *pp = nullptr;
    if (__atomic_sub_fetch(&pDynBloc(p)->nCompte, 1, __ATOMIC_ACQ_REL) == 0) {
        host::alloc::Libere(CInformationModule::ms_piStrMemAlloc, p);
    }
}

inline void DynEcritTerminateur(void* pPayload, uint32_t nOctets) noexcept {
    const uint32_t zero = 0;
    std::memcpy(static_cast<unsigned char*>(pPayload) + nOctets, &zero, sizeof zero);
}

}  // namespace yv::rt
