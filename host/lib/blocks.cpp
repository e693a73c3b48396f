// The host's string allocator and the dynamic-block helpers (see yvhost/blocks.h).
#include "yvhost/blocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "abi/host_api.h"
#include "interfaces.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

// Room kept after the capacity for a 32-bit terminator.
constexpr size_t kTerminatorRoom = 4;

std::mutex g_mutex;
std::unordered_set<void*>& LiveSet() {
    static auto* set = new std::unordered_set<void*>();  // never destroyed: used at exit
    return *set;
}

[[noreturn]] void Fault(const char* what, const void* p) {
    std::fprintf(stderr, "yvhost: string allocator: %s (%p)\n", what, p);
    std::fflush(stderr);
    std::abort();
}

void CheckKnown(void* payload, const char* what) {
    std::lock_guard lock(g_mutex);
    if (!LiveSet().count(payload)) Fault(what, payload);
}

int32_t LoadCount(void* payload) {
    return __atomic_load_n(&HeaderOf(payload)->nCount, __ATOMIC_ACQUIRE);
}

// ---------------------------------------------------------------- allocator interface slots
void SlotFree(void*, void* payload) {
    if (payload) FreeBlock(payload);
}

int SlotAlloc(void*, void** pp, uint32_t size, uint32_t /*flags*/) {
    void* p = AllocBlock(size);
    if (!p) return kAllocFailure;
    *pp = p;
    return 0;
}

int SlotRealloc(void*, void** pp, uint32_t size, uint32_t /*flags*/) {
    void* p = *pp ? ReallocBlock(*pp, size) : AllocBlock(size);
    if (!p) return kAllocFailure;
    *pp = p;
    return 0;
}

struct AllocatorObject {
    detail::Object base;
};

}  // namespace

void* AllocBlock(uint32_t capacity) {
    if (capacity > kMaxBlockCapacity) return nullptr;
    auto* raw = static_cast<char*>(std::malloc(sizeof(BlockHeader) + capacity + kTerminatorRoom));
    if (!raw) return nullptr;
    if (capacity >= (4u << 20)) {
        // Large blocks on huge pages (a hint): fewer page faults while they are first filled.
        constexpr uintptr_t kPage = uintptr_t{2} << 20;
        const uintptr_t a = (reinterpret_cast<uintptr_t>(raw) + kPage - 1) & ~(kPage - 1);
        const uintptr_t b = (reinterpret_cast<uintptr_t>(raw) + capacity) & ~(kPage - 1);
        if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
    }
    auto* h = reinterpret_cast<BlockHeader*>(raw);
    h->nFlags = 0;
    h->nCount = 1;
    h->nCapacity = capacity;
    h->nLength = 0;
    void* payload = raw + sizeof(BlockHeader);
    std::memset(payload, 0, capacity < 4 ? capacity : 4);
    std::memset(static_cast<char*>(payload) + capacity, 0, kTerminatorRoom);
    std::lock_guard lock(g_mutex);
    LiveSet().insert(payload);
    return payload;
}

void* ReallocBlock(void* payload, uint32_t capacity) {
    CheckKnown(payload, "resize of a block it did not allocate");
    if (LoadCount(payload) > 1) Fault("resize of a shared block", payload);
    if (capacity > kMaxBlockCapacity) return nullptr;
    void* fresh = AllocBlock(capacity);
    if (!fresh) return nullptr;
    const BlockHeader* old = HeaderOf(payload);
    BlockHeader* h = HeaderOf(fresh);
    h->nFlags = old->nFlags;
    h->nCount = old->nCount;
    h->nLength = old->nLength < capacity ? old->nLength : capacity;
    const uint32_t keep = old->nCapacity < capacity ? old->nCapacity : capacity;
    std::memcpy(fresh, payload, keep);
    FreeBlock(payload);
    return fresh;
}

void FreeBlock(void* payload) {
    {
        std::lock_guard lock(g_mutex);
        if (!LiveSet().erase(payload)) Fault("free of a block it did not allocate", payload);
    }
    std::free(static_cast<char*>(payload) - sizeof(BlockHeader));
}

void AddRef(void* payload) {
    if (payload) __atomic_fetch_add(&HeaderOf(payload)->nCount, 1, __ATOMIC_ACQ_REL);
}

void ReleaseBlock(void* payload) {
    if (!payload) return;
    const int32_t before = __atomic_fetch_sub(&HeaderOf(payload)->nCount, 1, __ATOMIC_ACQ_REL);
    if (before == 1) FreeBlock(payload);
    if (before < 1) Fault("release of a block whose count is not positive", payload);
}

void* NewWideBlock(std::wstring_view text) {
    const size_t bytes = text.size() * sizeof(wchar_t);
    if (bytes > kMaxBlockCapacity) return nullptr;
    void* p = AllocBlock(static_cast<uint32_t>(bytes));
    if (!p) return nullptr;
    std::memcpy(p, text.data(), bytes);
    std::memset(static_cast<char*>(p) + bytes, 0, kTerminatorRoom);
    HeaderOf(p)->nLength = static_cast<uint32_t>(bytes);
    return p;
}

void* NewByteBlock(std::string_view bytes) {
    if (bytes.size() > kMaxBlockCapacity) return nullptr;
    void* p = AllocBlock(static_cast<uint32_t>(bytes.size()));
    if (!p) return nullptr;
    std::memcpy(p, bytes.data(), bytes.size());
    std::memset(static_cast<char*>(p) + bytes.size(), 0, kTerminatorRoom);
    HeaderOf(p)->nLength = static_cast<uint32_t>(bytes.size());
    return p;
}

namespace {

// read() (or pread() at `offset` when it is not negative) that retries after a signal; at most
// 1 GiB per call.
ssize_t ReadSome(int fd, void* to, size_t size, int64_t offset = -1) {
    constexpr size_t kMaxChunk = size_t{1} << 30;
    const size_t n = size < kMaxChunk ? size : kMaxChunk;
    for (;;) {
        const ssize_t got = offset < 0 ? ::read(fd, to, n) : ::pread64(fd, to, n, offset);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Regular files of this size or more are read in two halves at once (ReadInTwoHalves).
constexpr uint32_t kTwoHalvesFrom = 16u << 20;

// Maps the whole pages of [p, p + n) before a read fills them.  A read into pages never touched
// takes their faults one by one in the middle of its copy, which some platforms make many times
// slower than mapping the range at once (a virtual machine's memory handed back to its host, a
// sandboxed kernel).  A hint: without MADV_POPULATE_WRITE, or should it fail, the read faults as
// before.
void MapBeforeRead(char* p, size_t n) {
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + n) & ~(kPage - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

// Reads [0, size) of a regular file into `to` in two halves at once, the second by another
// thread: a large read is mostly the kernel copying from the page cache, and two processors
// copy twice as fast.  Answers the bytes read from the start (fewer than `size` when the file
// was cut short meanwhile), or -1 with errno.
int64_t ReadInTwoHalves(int fd, char* to, size_t size) {
    struct Part {
        size_t got = 0;
        int error = 0;
    };
    auto readRange = [fd, to](size_t from, size_t n, Part* out) {
        MapBeforeRead(to + from, n);
        while (out->got < n) {
            const size_t at = from + out->got;
            const ssize_t r = ReadSome(fd, to + at, n - out->got, static_cast<int64_t>(at));
            if (r < 0) out->error = errno;
            if (r <= 0) return;
            out->got += static_cast<size_t>(r);
        }
    };
    const size_t half = size / 2;
    Part first, second;
    std::thread other;
    try {
        other = std::thread(readRange, half, size - half, &second);
    } catch (const std::system_error&) {
    }
    readRange(0, half, &first);
    if (other.joinable())
        other.join();
    else if (first.error == 0 && first.got == half)
        readRange(half, size - half, &second);
    if (first.error != 0 || second.error != 0) {
        errno = first.error != 0 ? first.error : second.error;
        return -1;
    }
    return static_cast<int64_t>(first.got < half ? first.got : half + second.got);
}

}  // namespace

void* NewFileBlock(const std::string& path, std::string* error) {
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? std::string("standard input") : path;
    auto fail = [&](const std::string& why) {
        *error = "cannot read " + shown + ": " + why;
        return nullptr;
    };
    // O_LARGEFILE and stat64: sizes beyond 2 GiB are seen on 32-bit builds too.  A FIFO or a
    // device is opened without waiting for a writer, then refused.
    const int fd =
        standardInput
            ? STDIN_FILENO
            : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_LARGEFILE | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct Closer {
        int fd;
        bool own;
        ~Closer() {
            if (own) ::close(fd);
        }
    } closer{fd, !standardInput};
    struct stat64 st {};
    if (::fstat64(fd, &st) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(std::strerror(EISDIR));
    // Standard input is read as a stream, whatever it is; a named file must be a regular file.
    const bool regular = !standardInput && S_ISREG(st.st_mode);
    if (!standardInput && !regular)
        return fail("not a regular file (a FIFO or a device is not read; @- reads standard input)");
    const uint64_t size = regular && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (size > kMaxFileArgument)
        return fail("the file has " + std::to_string(size) +
                    " bytes, an @file argument takes at most " + std::to_string(kMaxFileArgument));
    uint32_t capacity = regular ? static_cast<uint32_t>(size) : 64 * 1024;
    char* p = static_cast<char*>(AllocBlock(capacity));
    if (!p) return fail("out of memory");
    uint32_t length = 0;
    if (regular && capacity >= kTwoHalvesFrom) {
        const int64_t n = ReadInTwoHalves(fd, p, capacity);
        if (n < 0 || ::lseek64(fd, n, SEEK_SET) < 0) {
            const int err = errno;
            FreeBlock(p);
            return fail(std::strerror(err));
        }
        length = static_cast<uint32_t>(n);
    }
    for (;;) {
        if (length == capacity) {
            // Full: done unless the file grew (or is a stream) and has more.
            char extra;
            const ssize_t n = ReadSome(fd, &extra, 1);
            if (n == 0) break;
            if (n < 0 || capacity >= kMaxFileArgument) {
                const int err = errno;
                FreeBlock(p);
                return fail(n < 0 ? std::strerror(err)
                                  : "more than " + std::to_string(kMaxFileArgument) +
                                        " bytes, the most an @file argument takes");
            }
            const uint32_t grown = capacity < kMaxFileArgument / 2
                                       ? std::max<uint32_t>(capacity * 2, 64 * 1024)
                                       : kMaxFileArgument;
            char* bigger = static_cast<char*>(ReallocBlock(p, grown));
            if (!bigger) {
                FreeBlock(p);
                return fail("out of memory");
            }
            p = bigger;
            capacity = grown;
            p[length++] = extra;
            continue;
        }
        const ssize_t n = ReadSome(fd, p + length, capacity - length);
        if (n < 0) {
            const int err = errno;
            FreeBlock(p);
            return fail(std::strerror(err));
        }
        if (n == 0) break;
        length += static_cast<uint32_t>(n);
    }
    std::memset(p + length, 0, kTerminatorRoom);  // room: capacity + kTerminatorRoom
    HeaderOf(p)->nLength = length;
    return p;
}

std::wstring ReadWideBlock(const void* payload) {
    if (!payload) return {};
    const BlockHeader* h = HeaderOf(payload);
    const uint32_t length = h->nLength <= h->nCapacity ? h->nLength : h->nCapacity;
    if (h->nFlags & ::yv::host::kBlocChaine8)
        return Latin1ToWide(std::string_view(static_cast<const char*>(payload), length));
    return std::wstring(static_cast<const wchar_t*>(payload), length / sizeof(wchar_t));
}

std::string ReadByteBlock(const void* payload) {
    if (!payload) return {};
    const BlockHeader* h = HeaderOf(payload);
    const uint32_t length = h->nLength <= h->nCapacity ? h->nLength : h->nCapacity;
    return std::string(static_cast<const char*>(payload), length);
}

size_t LiveBlocks() {
    std::lock_guard lock(g_mutex);
    return LiveSet().size();
}

bool IsLiveBlock(const void* payload) {
    std::lock_guard lock(g_mutex);
    return LiveSet().count(const_cast<void*>(payload)) != 0;
}

void* StringAllocatorInterface() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::Allocator, 8>();
        t.Set(::yv::host::alloc::kSlotLibere, &SlotFree);
        t.Set(::yv::host::alloc::kSlotAlloue, &SlotAlloc);
        t.Set(::yv::host::alloc::kSlotRealloue, &SlotRealloc);
        return t;
    }();
    static AllocatorObject object{{table.slots.data()}};
    return &object;
}

}  // namespace yvhost
