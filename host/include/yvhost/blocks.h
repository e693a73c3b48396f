// Dynamic blocks: the memory shared between the host and the library for strings and buffers.
//
// A block is four 32-bit words followed by the payload:
//     flags | reference count | capacity in bytes | length in bytes | payload ... | 32-bit zero
// and the library holds a pointer to the payload.  The host allocates every block with room for
// a 32-bit terminator after the capacity, so a wide string of `capacity` bytes can always be
// terminated.  Reference counts change only by atomic add.
//
// The allocator keeps the set of blocks it handed out: freeing or resizing an unknown pointer,
// or resizing a block that is still shared, is a fault of the caller and aborts loudly.
// `LiveBlocks()` counts the blocks not yet freed (leak checks in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yvhost {

struct BlockHeader {
    uint32_t nFlags;
    int32_t nCount;
    uint32_t nCapacity;
    uint32_t nLength;
};
static_assert(sizeof(BlockHeader) == 16);

// Largest capacity the allocator grants (bytes).
inline constexpr uint32_t kMaxBlockCapacity = 0x7FFFFFF0u;
// Largest file an "@path" argument reads (NewFileBlock): 1 GiB.
inline constexpr uint32_t kMaxFileArgument = 1u << 30;
// Failure code answered by the allocator slots (memory or size limit).
inline constexpr int kAllocFailure = 108;

inline BlockHeader* HeaderOf(void* pPayload) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(pPayload) - sizeof(BlockHeader));
}
inline const BlockHeader* HeaderOf(const void* pPayload) {
    return reinterpret_cast<const BlockHeader*>(static_cast<const char*>(pPayload) -
                                                sizeof(BlockHeader));
}

// New block of `capacity` bytes: count 1, flags 0, length 0, payload start and terminator zeroed.
// Null when the size is refused or memory is exhausted.
void* AllocBlock(uint32_t capacity);
// New capacity, content kept (length clipped to the capacity).  `payload` must be unshared.
void* ReallocBlock(void* payload, uint32_t capacity);
void FreeBlock(void* payload);

void AddRef(void* payload);
// Atomic decrement; frees the block when the count drops to zero.  Null is ignored.
void ReleaseBlock(void* payload);

// Blocks holding a copy of the given content, count 1, terminated with a 32-bit zero.
void* NewWideBlock(std::wstring_view text);
void* NewByteBlock(std::string_view bytes);
// A block holding the bytes of the file at `path` (length set, terminated), at most
// kMaxFileArgument bytes.  A regular file is read with one allocation of its size, a larger one
// is refused before any reading; "-" is standard input, read as a stream that grows the block.
// Any other file (FIFO, device, socket) is refused without being waited on.  Null with a reason
// in `error` when the file cannot be opened or read, or is refused.
void* NewFileBlock(const std::string& path, std::string* error);

// Content of a block (null reads as empty).  Wide lengths are bytes / 4, except in a block
// flagged kBlocChaine8 (abi/host_api.h): one byte per character.
std::wstring ReadWideBlock(const void* payload);
std::string ReadByteBlock(const void* payload);

size_t LiveBlocks();
// Whether `payload` is a block this allocator handed out and has not freed yet.
bool IsLiveBlock(const void* payload);

// The string allocator interface handed to the library (query item 13).
void* StringAllocatorInterface();

}  // namespace yvhost
