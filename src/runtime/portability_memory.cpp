// Win32-style memory blocks on the C heap.
//
// GlobalAlloc blocks are plain malloc blocks (a "handle" is the block itself).
//
// HeapAlloc blocks carry their size: the 32-bit word just before the returned address holds the
// size asked for.  The header is a whole max_align_t (the size word in its last 4 bytes) so
// that the block keeps malloc's alignment on both i386 and x86_64:
//
//   malloc block: [ padding ... | size (uint32) ][ caller's bytes ... ]
//                                               ^ returned address
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/portability.h"

namespace {

constexpr size_t kHeapHeader = alignof(std::max_align_t) < 4 ? 4 : alignof(std::max_align_t);

unsigned char* HeaderOf(void* pMem) {
    return static_cast<unsigned char*>(pMem) - kHeapHeader;
}

uint32_t StoredSize(const void* pMem) {
    uint32_t n;
    std::memcpy(&n, static_cast<const unsigned char*>(pMem) - 4, 4);
    return n;
}

void* FinishBlock(unsigned char* pRaw, SIZE_T dwBytes) {
    const auto n = static_cast<uint32_t>(dwBytes);
    std::memcpy(pRaw + kHeapHeader - 4, &n, 4);
    return pRaw + kHeapHeader;
}

void* HeapFailure(DWORD dwFlags) {
    errno = ENOMEM;
    if ((dwFlags & HEAP_GENERATE_EXCEPTIONS) != 0) throw static_cast<DWORD>(STATUS_NO_MEMORY);
    return nullptr;
}

// The size word is 32-bit: larger requests cannot be described.
bool bHeapSizeOk(SIZE_T dwBytes) {
    return dwBytes <= UINT32_MAX - kHeapHeader;
}

// A sentinel handle: the heap functions ignore it.
int gnProcessHeap;

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) noexcept {
    const size_t n = dwBytes == 0 ? 1 : dwBytes;
    return (uFlags & GMEM_ZEROINIT) != 0 ? std::calloc(1, n) : std::malloc(n);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT /*uFlags*/) noexcept {
    return std::realloc(hMem, dwBytes == 0 ? 1 : dwBytes);
}

HGLOBAL GlobalFree(HGLOBAL hMem) noexcept {
    std::free(hMem);
    return nullptr;
}

void* GlobalLock(HGLOBAL hMem) noexcept {
    return hMem;
}

BOOL GlobalUnlock(HGLOBAL /*hMem*/) noexcept {
    return TRUE;
}

HANDLE GetProcessHeap() noexcept {
    return &gnProcessHeap;
}

void* HeapAlloc(HANDLE /*hHeap*/, DWORD dwFlags, SIZE_T dwBytes) {
    if (!bHeapSizeOk(dwBytes)) return HeapFailure(dwFlags);
    void* pRaw = (dwFlags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, kHeapHeader + dwBytes)
                                                   : std::malloc(kHeapHeader + dwBytes);
    if (pRaw == nullptr) return HeapFailure(dwFlags);
    return FinishBlock(static_cast<unsigned char*>(pRaw), dwBytes);
}

void* HeapReAlloc(HANDLE hHeap, DWORD dwFlags, void* pMem, SIZE_T dwBytes) {
    if (pMem == nullptr) return HeapAlloc(hHeap, dwFlags, dwBytes);
    if (!bHeapSizeOk(dwBytes)) return HeapFailure(dwFlags);
    const uint32_t nOld = StoredSize(pMem);
    if ((dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) != 0) {
        // Shrinking keeps the block where it is; growing would move it.
        if (dwBytes > nOld) return HeapFailure(dwFlags);
        return FinishBlock(HeaderOf(pMem), dwBytes);
    }
    void* pRaw = std::realloc(HeaderOf(pMem), kHeapHeader + dwBytes);
    if (pRaw == nullptr) return HeapFailure(dwFlags);
    auto* pNew =
        static_cast<unsigned char*>(FinishBlock(static_cast<unsigned char*>(pRaw), dwBytes));
    if ((dwFlags & HEAP_ZERO_MEMORY) != 0 && dwBytes > nOld)
        std::memset(pNew + nOld, 0, dwBytes - nOld);
    return pNew;
}

BOOL HeapFree(HANDLE /*hHeap*/, DWORD /*dwFlags*/, void* pMem) noexcept {
    if (pMem != nullptr) std::free(HeaderOf(pMem));
    return TRUE;
}

SIZE_T HeapSize(HANDLE /*hHeap*/, DWORD /*dwFlags*/, const void* pMem) noexcept {
    if (pMem == nullptr) return static_cast<SIZE_T>(-1);
    return StoredSize(pMem);
}

void ZeroMemory(void* pDest, size_t nSize) noexcept {
    if (pDest != nullptr && nSize > 0) std::memset(pDest, 0, nSize);
}
