// Win32-style system services: atoms, identifiers, version and language, memory figures, the
// program's file name, environment and working directory, threads, locale, message boxes.
//
// Atom table: a singly linked list of {reference count, 16-bit identifier, next, name}.  Names
// are compared without regard to case; identifiers come from a process-wide counter starting
// at 0xC000 (the Win32 range of string atoms) and are never reused.
//
// UuidCreate builds time-based identifiers in the manner of RFC 4122 version 1:
//   timestamp = 100 ns units since 1582-10-15 = Unix seconds * 10^7 + microseconds * 10
//               + same-microsecond counter + 0x01B21DD213814000
//   bytes 0-3  timestamp bits 0-31, most significant byte first
//   bytes 4-5  bits 32-47;  bytes 6-7  bits 48-59 with the version 1 in the high nibble
//   bytes 8-9  13-bit clock sequence with the variant bit 0x8000
//   bytes 10-15 node: six random bytes, the first with bit 0x80 set (no hardware address)
// The clock sequence is incremented when the clock goes backwards; up to 9 identifiers share
// one microsecond through the counter, beyond that the clock is read again.  The first call
// answers RPC_S_UUID_LOCAL_ONLY (1824): the identifier is not tied to a network address.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "runtime/portability.h"

// ----------------------------------------------------------------------------------------- atoms

namespace CAtom {
// Shared outside any unnamed namespace, and read and advanced only by AddAtom under gAtomMutex
// here. Being a WORD, incrementing past 0xFFFF wraps it to 0, which AddAtom then treats as the end
// of the range, so 0xFFFF is the last identifier handed out.
WORD gnId = 0xC000;
}

namespace {

// One atom. nCount is the number of AddAtom calls for the name minus the DeleteAtom calls, and the
// entry with its malloc'd copy pszName is freed when that count reaches zero.
struct AtomEntry {
    int nCount;
    ATOM nId;
    AtomEntry* pNext;
    wchar_t* pszName;
};

// Head of the atom list. New entries are appended at the tail, so a scan meets atoms in creation
// order; each function that walks the list takes gAtomMutex first.
AtomEntry* gpAtoms = nullptr;
std::mutex gAtomMutex;

// Case-insensitive equality by towlower on each character pair. The loop stops at the first
// terminator, and the final test is true only when both strings end there: "Abc" against "abcd"
// stops with 'd' left over and returns false.
bool bSameName(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    }
    return *a == *b;
}

// Linear search by name; callers must already hold gAtomMutex.
AtomEntry* pFindByName(const wchar_t* pszName) {
    for (AtomEntry* p = gpAtoms; p != nullptr; p = p->pNext)
        if (bSameName(p->pszName, pszName)) return p;
    return nullptr;
}

}  // namespace

// A null name gives 0, the value this table uses for failure.
ATOM AddAtom(const wchar_t* pszName) noexcept {
    if (pszName == nullptr) return 0;
    std::lock_guard lock(gAtomMutex);
    // A name already present, in any letter case, gains a reference and keeps its first identifier
    // and first spelling: AddAtom("Foo") then AddAtom("FOO") return the same identifier, and
    // GetAtomName yields "Foo".
    if (AtomEntry* p = pFindByName(pszName)) {
        ++p->nCount;
        return p->nId;
    }
    if (CAtom::gnId == 0) return 0;  // every identifier has been handed out
    const size_t n = std::wcslen(pszName) + 1;
    auto* pEntry = static_cast<AtomEntry*>(std::malloc(sizeof(AtomEntry)));
    auto* pszCopy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    // On an allocation failure both pointers are freed (free ignores null). No identifier is
    // consumed, because gnId advances only after both allocations succeed.
    if (pEntry == nullptr || pszCopy == nullptr) {
        std::free(pEntry);
        std::free(pszCopy);
        return 0;
    }
    std::wmemcpy(pszCopy, pszName, n);
    *pEntry = AtomEntry{1, CAtom::gnId++, nullptr, pszCopy};
    // Walks to the tail through a pointer to the link, so an empty list and a non-empty one are
    // handled by the same store.
    AtomEntry** pp = &gpAtoms;
    while (*pp != nullptr) pp = &(*pp)->pNext;
    *pp = pEntry;
    return pEntry->nId;
}

// Look-up only: the reference count is left unchanged, and 0 means not found.
ATOM FindAtom(const wchar_t* pszName) noexcept {
    if (pszName == nullptr) return 0;
    std::lock_guard lock(gAtomMutex);
    const AtomEntry* p = pFindByName(pszName);
    return p != nullptr ? p->nId : 0;
}

// Copies at most nSize - 1 characters plus a terminator and returns the count copied: a name
// "Hello" with nSize 3 yields "He" and returns 2. An unknown atom leaves an empty string and
// returns 0; a null buffer or a non-positive size returns 0 without writing.
UINT GetAtomName(ATOM nAtom, wchar_t* pszBuffer, int nSize) noexcept {
    if (pszBuffer == nullptr || nSize <= 0) return 0;
    std::lock_guard lock(gAtomMutex);
    for (const AtomEntry* p = gpAtoms; p != nullptr; p = p->pNext) {
        if (p->nId != nAtom) continue;
        size_t n = std::wcslen(p->pszName);
        if (n > static_cast<size_t>(nSize - 1)) n = static_cast<size_t>(nSize - 1);
        std::wmemcpy(pszBuffer, p->pszName, n);
        pszBuffer[n] = L'\0';
        return static_cast<UINT>(n);
    }
    pszBuffer[0] = L'\0';
    return 0;
}

// Drops one reference; the entry is unlinked and freed only when its count reaches zero. The
// result is 0 whenever the atom exists, even if references remain, and the atom itself when no
// entry matches.
ATOM DeleteAtom(ATOM nAtom) noexcept {
    std::lock_guard lock(gAtomMutex);
    // pp points at the link holding the current entry, so removing the head and removing a middle
    // entry are the same assignment.
    for (AtomEntry** pp = &gpAtoms; *pp != nullptr; pp = &(*pp)->pNext) {
        AtomEntry* p = *pp;
        if (p->nId != nAtom) continue;
        if (--p->nCount == 0) {
            *pp = p->pNext;
            std::free(p->pszName);
            std::free(p);
        }
        return 0;
    }
    return nAtom;
}

// ----------------------------------------------------------------------------------- UuidCreate

namespace {

// Generator state kept between calls under gUuidMutex: the node bytes, the last clock reading, the
// 13-bit clock sequence, and nAdjustment, the count of earlier identifiers in the same
// microsecond.
struct UuidState {
    bool bInitialised = false;
    uint8_t abyNode[6] = {};
    bool bHaveLast = false;
    int64_t nLastSeconds = 0;
    int64_t nLastMicroseconds = 0;
    uint16_t nClockSequence = 0;
    int nAdjustment = 0;
};

UuidState gUuid;
std::mutex gUuidMutex;

// Random bytes from the kernel; when it cannot answer, from rand() mixed with the clock and
// the process number.
void FillRandom(void* p, size_t n) {
    auto* pb = static_cast<uint8_t*>(p);
    size_t nDone = 0;
    // getrandom may return fewer bytes than asked, so it loops. GRND_NONBLOCK makes it fail rather
    // than wait when the kernel pool is not ready, and any error or zero result leaves only the
    // remaining bytes to the fallback.
    while (nDone < n) {
        const ssize_t r = getrandom(pb + nDone, n - nDone, GRND_NONBLOCK);
        if (r <= 0) break;
        nDone += static_cast<size_t>(r);
    }
    if (nDone == n) return;
    // The fallback is seeded from the clock and the process number; each remaining byte takes bits
    // 16-23 of the evolving value.
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    uint32_t x = static_cast<uint32_t>(tv.tv_usec) ^ static_cast<uint32_t>(tv.tv_sec) ^
                 (static_cast<uint32_t>(getpid()) << 16);
    for (; nDone < n; ++nDone) {
        x = x * 1103515245u + 12345u + static_cast<uint32_t>(rand());
        pb[nDone] = static_cast<uint8_t>(x >> 16);
    }
}

}  // namespace

// A null output pointer returns RPC_S_OK and leaves the generator state untouched.
RPC_STATUS UuidCreate(_GUID* pGuid) noexcept {
    if (pGuid == nullptr) return RPC_S_OK;
    // The lock covers the whole call, so comparing against the last reading and updating it cannot
    // interleave between threads.
    std::lock_guard lock(gUuidMutex);
    UuidState& s = gUuid;
    RPC_STATUS nStatus = RPC_S_OK;
    if (!s.bInitialised) {
        // Deliberate behaviour: guid-system-random (docs/deliberate-behaviour.md)
        FillRandom(s.abyNode, sizeof s.abyNode);
        s.abyNode[0] |= 0x80;
        s.bInitialised = true;
        nStatus = RPC_S_UUID_LOCAL_ONLY;
    }
    int64_t nSeconds, nMicroseconds;
    int nSpins = 0;
    for (;;) {
        struct timeval tv {};
        gettimeofday(&tv, nullptr);
        nSeconds = tv.tv_sec;
        nMicroseconds = tv.tv_usec;
        // First identifier of the process: the clock sequence starts from 13 random bits.
        if (!s.bHaveLast) {
            uint16_t n;
            FillRandom(&n, sizeof n);
            s.nClockSequence = n & 0x1FFF;
            s.nAdjustment = 0;
            break;
        }
        // The clock went backwards, for example after the system time was set back. The next clock
        // sequence keeps these identifiers distinct from those issued earlier at the same times;
        // 0x1FFF + 1 masks to 0.
        if (nSeconds < s.nLastSeconds ||
            (nSeconds == s.nLastSeconds && nMicroseconds < s.nLastMicroseconds)) {
            s.nClockSequence = (s.nClockSequence + 1) & 0x1FFF;
            s.nAdjustment = 0;
            break;
        }
        // Same microsecond as the previous call: nAdjustment goes 1, 2, and so on, so each
        // identifier gets its own 100 ns slot within that microsecond.
        if (nSeconds == s.nLastSeconds && nMicroseconds == s.nLastMicroseconds) {
            // Once the slots are used up, the loop rereads the clock, up to a million times, until
            // the microsecond changes.
            if (s.nAdjustment >= 9) {
                // Wait for the next microsecond; a clock that does not move at all gets a new
                // clock sequence instead of a hang.
                if (++nSpins < 1000000) continue;
                // After a million rereads without movement, the clock sequence is advanced and
                // slot 0 is reused, so a repeated timestamp comes with a different clock sequence.
                s.nClockSequence = (s.nClockSequence + 1) & 0x1FFF;
                s.nAdjustment = 0;
                break;
            }
            ++s.nAdjustment;
            break;
        }
        // A later microsecond starts again at slot 0.
        s.nAdjustment = 0;
        break;
    }
    // The reading is recorded even when the clock went backwards, so later comparisons are made
    // against the newest time.
    s.bHaveLast = true;
    s.nLastSeconds = nSeconds;
    s.nLastMicroseconds = nMicroseconds;

    // Microseconds are scaled by 10 into 100 ns units, which leaves the values 0-9 inside each
    // microsecond for nAdjustment. While nAdjustment stays below 10, adding it cannot reach the
    // next microsecond's base.
    const uint64_t t = static_cast<uint64_t>(nSeconds) * 10000000u +
                       static_cast<uint64_t>(nMicroseconds) * 10u +
                       static_cast<uint64_t>(s.nAdjustment) + 0x01B21DD213814000ULL;
    uint8_t b[16];
    b[0] = static_cast<uint8_t>(t >> 24);
    b[1] = static_cast<uint8_t>(t >> 16);
    b[2] = static_cast<uint8_t>(t >> 8);
    b[3] = static_cast<uint8_t>(t);
    b[4] = static_cast<uint8_t>(t >> 40);
    b[5] = static_cast<uint8_t>(t >> 32);
    b[6] = static_cast<uint8_t>(((t >> 56) & 0x0F) | 0x10);
    b[7] = static_cast<uint8_t>(t >> 48);
    const uint16_t nSeq = s.nClockSequence | 0x8000;
    b[8] = static_cast<uint8_t>(nSeq >> 8);
    b[9] = static_cast<uint8_t>(nSeq);
    std::memcpy(b + 10, s.abyNode, 6);
    std::memcpy(pGuid, b, 16);
    return nStatus;
}

// Byte-wise comparison of all 16 bytes, so two identifiers are equal only if every byte matches.
bool IsEqualGUID(const _GUID& a, const _GUID& b) noexcept {
    return std::memcmp(&a, &b, 16) == 0;
}

// ------------------------------------------------------------------------ version and language

BOOL GetVersionEx(_OSVERSIONINFO* pInfo) noexcept {
    // The caller's dwOSVersionInfoSize is saved and restored around the clearing. dwPlatformId is
    // the only other value filled in, and the result is TRUE only if uname succeeds.
    if (pInfo == nullptr) return FALSE;
    const DWORD dwSize = pInfo->dwOSVersionInfoSize;
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->dwOSVersionInfoSize = dwSize;
    pInfo->dwPlatformId = VER_PLATFORM_LINUX;
    struct utsname u {};
    return uname(&u) == 0 ? TRUE : FALSE;
}

// Each of these version tests returns false unconditionally.
bool bWindowsNT() noexcept {
    return false;
}
bool bWindows2000() noexcept {
    return false;
}
bool bWindowsXP() noexcept {
    return false;
}
bool bWindows2003() noexcept {
    return false;
}
bool bWindowsVista() noexcept {
    return false;
}
bool bWindowsSeven() noexcept {
    return false;
}
bool bWindows8() noexcept {
    return false;
}
bool bWindows10() noexcept {
    return false;
}
bool bWindowsSmartphone() noexcept {
    return false;
}
bool bWindowsCE2002() noexcept {
    return false;
}
bool bIsWindows64() noexcept {
    return false;
}

// Both default-language queries return the same neutral system-default identifier.
LANGID GetSystemDefaultLangID() noexcept {
    return LANG_NEUTRAL_SYS_DEFAULT;
}
LANGID GetUserDefaultLangID() noexcept {
    return LANG_NEUTRAL_SYS_DEFAULT;
}

// Maps the primary language to the product-language number: French gives 0, Chinese 2, and any
// other language 1. ELangueProduit_To_LANG maps back with English for 1, so the numbers 0, 1 and 2
// survive a round trip.
int LANG_To_ELangueProduit(int nLang) noexcept {
    switch (nLang & 0x3FF) {  // primary language of a language identifier
        case LANG_FRENCH:
            return 0;
        case LANG_CHINESE:
            return 2;
        default:
            return 1;
    }
}

// Any number other than 0 and 2, including negative ones, gives English.
int ELangueProduit_To_LANG(int nLangue) noexcept {
    switch (nLangue) {
        case 0:
            return LANG_FRENCH;
        case 2:
            return LANG_CHINESE;
        default:
            return LANG_ENGLISH;
    }
}

// ------------------------------------------------------------------------------ memory figures

namespace yv::rt {

// Parses meminfo-style text in either layout. Only a total-memory line sets bFound; without one
// the result is FALSE and *pStatus is left untouched. A later line with the same key overwrites an
// earlier one.
BOOL bParseMemInfo(std::string_view text, _MEMORYSTATUSEX* pStatus) noexcept {
    if (pStatus == nullptr) return FALSE;
    uint64_t nTotal = 0, nFree = 0, nBuffers = 0, nCached = 0, nSwapTotal = 0, nSwapFree = 0;
    bool bFound = false;
    while (!text.empty()) {
        const size_t nEnd = text.find('\n');
        const std::string_view line = text.substr(0, nEnd);
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        char sz[256];
        // Each line is copied and terminated because sscanf needs a C string. Lines longer than
        // 255 bytes are cut, keeping only their start.
        const size_t n = line.size() < sizeof sz - 1 ? line.size() : sizeof sz - 1;
        std::memcpy(sz, line.data(), n);
        sz[n] = '\0';
        // Literal prefixes keep the keys apart: "Mem: %llu" does not match "MemTotal:", and
        // "Cached:" does not match "SwapCached:", because sscanf stops at the first differing
        // literal character.
        unsigned long long a, b, c, d, e, f;
        // Current layout: one figure per line, in kB.
        if (std::sscanf(sz, "MemTotal: %llu", &a) == 1)
            nTotal = a * 1024, bFound = true;
        else if (std::sscanf(sz, "MemFree: %llu", &a) == 1)
            nFree = a * 1024;
        else if (std::sscanf(sz, "Buffers: %llu", &a) == 1)
            nBuffers = a * 1024;
        else if (std::sscanf(sz, "Cached: %llu", &a) == 1)
            nCached = a * 1024;
        else if (std::sscanf(sz, "SwapTotal: %llu", &a) == 1)
            nSwapTotal = a * 1024;
        else if (std::sscanf(sz, "SwapFree: %llu", &a) == 1)
            nSwapFree = a * 1024;
        // Old layout: "Mem: total used free shared buffers cached" and "Swap: total used free",
        // in bytes.
        else if (std::sscanf(sz, "Mem: %llu %llu %llu %llu %llu %llu", &a, &b, &c, &d, &e, &f) == 6)
            nTotal = a, nFree = c, nBuffers = e, nCached = f, bFound = true;
        else if (std::sscanf(sz, "Swap: %llu %llu %llu", &a, &b, &c) == 3)
            nSwapTotal = a, nSwapFree = c;
    }
    if (!bFound) return FALSE;
    // dwLength survives the clearing, as dwOSVersionInfoSize does in GetVersionEx.
    const DWORD dwLength = pStatus->dwLength;
    std::memset(pStatus, 0, sizeof *pStatus);
    pStatus->dwLength = dwLength;
    pStatus->ullTotalPhys = nTotal;
    // Available memory counts free, buffer and cache memory, capped at the total so the load
    // cannot go negative. Total 1000, free 200, buffers 100 and cached 300 give 600 available and
    // a load of (1000 - 600) * 100 / 1000 = 40.
    uint64_t nAvail = nFree + nBuffers + nCached;
    if (nAvail > nTotal) nAvail = nTotal;
    pStatus->ullAvailPhys = nAvail;
    pStatus->ullTotalPageFile = nTotal + nSwapTotal;
    // Free swap is capped at total swap before it is added.
    pStatus->ullAvailPageFile = nAvail + (nSwapFree < nSwapTotal ? nSwapFree : nSwapTotal);
    // A zero total gives a load of 0 instead of a division by zero.
    pStatus->dwMemoryLoad = nTotal != 0 ? static_cast<DWORD>((nTotal - nAvail) * 100 / nTotal) : 0;
    return TRUE;
}

}  // namespace yv::rt

// Fills the physical and paging figures through bParseMemInfo, then the virtual ones. The "e" in
// the mode is the glibc flag for close-on-exec.
BOOL GlobalMemoryStatusEx(_MEMORYSTATUSEX* pStatus) noexcept {
    if (pStatus == nullptr) return FALSE;
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (f == nullptr) return FALSE;
    char szText[16384];
    // Reads up to 16383 bytes, and anything beyond is not seen. The parser takes the byte count,
    // so no terminator is written.
    const size_t n = std::fread(szText, 1, sizeof szText - 1, f);
    std::fclose(f);
    if (!yv::rt::bParseMemInfo(std::string_view(szText, n), pStatus)) return FALSE;
    // Address space left to this process: the user part of the address space less what the
    // process maps (first figure of /proc/self/statm, in pages).
    const uint64_t nUserSpace = sizeof(void*) == 4 ? 0xC0000000ULL : (1ULL << 47);
    pStatus->ullTotalVirtual = nUserSpace;
    pStatus->ullAvailVirtual = nUserSpace;
    if (FILE* s = std::fopen("/proc/self/statm", "re")) {
        unsigned long long nPages;
        if (std::fscanf(s, "%llu", &nPages) == 1) {
            // Example: 25000 pages of 4096 bytes are 102400000 bytes used. When statm cannot be
            // read, ullAvailVirtual stays at the whole user space; a use beyond that space gives
            // 0.
            const uint64_t nUsed = nPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
            pStatus->ullAvailVirtual = nUsed < nUserSpace ? nUserSpace - nUsed : 0;
        }
        std::fclose(s);
    }
    return TRUE;
}

// Clears the caller's structure, keeping dwLength, before asking GlobalMemoryStatusEx, so a
// failure leaves zeros.
void GlobalMemoryStatus(_MEMORYSTATUS* pStatus) noexcept {
    if (pStatus == nullptr) return;
    _MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    const DWORD dwLength = pStatus->dwLength;
    std::memset(pStatus, 0, sizeof *pStatus);
    pStatus->dwLength = dwLength;
    if (!GlobalMemoryStatusEx(&ex)) return;
    // Clamps to SIZE_MAX: where size_t is 32-bit, 8 GiB of memory reports SIZE_MAX instead of a
    // wrapped value.
    const auto clamp = [](uint64_t n) {
        return n > static_cast<uint64_t>(SIZE_MAX) ? SIZE_MAX : static_cast<SIZE_T>(n);
    };
    pStatus->dwMemoryLoad = ex.dwMemoryLoad;
    pStatus->dwTotalPhys = clamp(ex.ullTotalPhys);
    pStatus->dwAvailPhys = clamp(ex.ullAvailPhys);
    pStatus->dwTotalPageFile = clamp(ex.ullTotalPageFile);
    pStatus->dwAvailPageFile = clamp(ex.ullAvailPageFile);
    pStatus->dwTotalVirtual = clamp(ex.ullTotalVirtual);
    pStatus->dwAvailVirtual = clamp(ex.ullAvailVirtual);
}

// ------------------------------------------------------------------------ program file, handles

namespace {

// Target of /proc/self/exe, terminated; length or -1.
ssize_t nReadSelfExe(char* psz, size_t nSize) {
    // readlink does not terminate its result, so one byte is held back for the terminator. A link
    // that fills all nSize - 1 bytes may have been cut and counts as failure: with nSize 4097, a
    // 4096-byte result returns -1.
    const ssize_t n = readlink("/proc/self/exe", psz, nSize - 1);
    if (n < 0 || static_cast<size_t>(n) >= nSize - 1) return -1;
    psz[n] = '\0';
    return n;
}

}  // namespace

// On a read failure the buffer gets an empty string and 0 is returned. A conversion result of
// nSize or more is reported as truncation, with errno ERANGE and nSize returned.
DWORD GetModuleFileNameW(HMODULE /*hModule*/, wchar_t* pszBuffer, DWORD nSize) noexcept {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    char sz[PATH_MAX + 1];
    const ssize_t n = nReadSelfExe(sz, sizeof sz);
    if (n < 0) {
        pszBuffer[0] = L'\0';
        return 0;
    }
    const size_t nChars = yv::rt::nUtf8ToWide(std::string_view(sz, n), pszBuffer, nSize);
    if (nChars >= nSize) {
        errno = ERANGE;
        return nSize;
    }
    return static_cast<DWORD>(nChars);
}

// Truncation example: "/usr/bin/app" with nSize 5 stores "/usr", sets errno to ERANGE and returns
// 5. With nSize 13 or more, the whole path and its terminator are copied and 12 is returned.
DWORD GetModuleFileNameA(HMODULE /*hModule*/, char* pszBuffer, DWORD nSize) noexcept {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    char sz[PATH_MAX + 1];
    const ssize_t n = nReadSelfExe(sz, sizeof sz);
    if (n < 0) {
        pszBuffer[0] = '\0';
        return 0;
    }
    if (static_cast<size_t>(n) >= nSize) {
        std::memcpy(pszBuffer, sz, nSize - 1);
        pszBuffer[nSize - 1] = '\0';
        errno = ERANGE;
        return nSize;
    }
    std::memcpy(pszBuffer, sz, static_cast<size_t>(n) + 1);
    return static_cast<DWORD>(n);
}

// Standard handles are the descriptor numbers carried in the pointer; any other request gets
// INVALID_HANDLE_VALUE.
HANDLE GetStdHandle(DWORD nStdHandle) noexcept {
    switch (nStdHandle) {
        case STD_INPUT_HANDLE:
            return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDIN_FILENO));
        case STD_OUTPUT_HANDLE:
            return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDOUT_FILENO));
        case STD_ERROR_HANDLE:
            return reinterpret_cast<HANDLE>(static_cast<intptr_t>(STDERR_FILENO));
        default:
            return INVALID_HANDLE_VALUE;
    }
}

// Writes the text unchanged to stderr with no newline added; a null pointer is ignored.
void OutputDebugStringA(const char* pszText) noexcept {
    if (pszText != nullptr) std::fputs(pszText, stderr);
}

// A null conversion result passes to OutputDebugStringA, which ignores it, and free accepts null.
void OutputDebugString(const wchar_t* pszText) noexcept {
    char* psz = yv::rt::pszWideToUtf8Dup(pszText);
    OutputDebugStringA(psz);
    std::free(psz);
}

// ------------------------------------------------------------------ environment and directories

DWORD GetEnvironmentVariableA(const char* pszName, char* pszBuffer, DWORD nSize) noexcept {
    // Returns the value's length without terminator when it fits; otherwise it returns the size
    // needed including the terminator. For a value "abc", nSize 3 gives 4 and writes nothing,
    // while nSize 4 copies "abc" and gives 3. An unset variable gives 0.
    if (pszName == nullptr) return 0;
    const char* pszValue = getenv(pszName);
    if (pszValue == nullptr) return 0;
    const size_t n = std::strlen(pszValue);
    if (pszBuffer != nullptr && n < nSize) {
        std::memcpy(pszBuffer, pszValue, n + 1);
        return static_cast<DWORD>(n);
    }
    return static_cast<DWORD>(n + 1);
}

// Same contract as the narrow version, counted in the converter's units: the first conversion
// call, with no buffer, supplies the length that is checked against nSize. The converted name can
// be freed right after getenv, because the value points into the environment.
DWORD GetEnvironmentVariableW(const wchar_t* pszName, wchar_t* pszBuffer, DWORD nSize) noexcept {
    char* pszName8 = yv::rt::pszWideToUtf8Dup(pszName);
    if (pszName8 == nullptr) return 0;
    const char* pszValue = getenv(pszName8);
    std::free(pszName8);
    if (pszValue == nullptr) return 0;
    const std::string_view value(pszValue);
    const size_t n = yv::rt::nUtf8ToWide(value, nullptr, 0);
    if (pszBuffer != nullptr && n < nSize) {
        yv::rt::nUtf8ToWide(value, pszBuffer, nSize);
        return static_cast<DWORD>(n);
    }
    return static_cast<DWORD>(n + 1);
}

BOOL SetEnvironmentVariableA(const char* pszName, const char* pszValue) noexcept {
    if (pszName == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    // A null value removes the variable; otherwise setenv with overwrite 1 replaces any existing
    // value.
    const int r = pszValue == nullptr ? unsetenv(pszName) : setenv(pszName, pszValue, 1);
    return r == 0 ? TRUE : FALSE;
}

// A null value stays null through conversion and so removes the variable. A failed name conversion
// sets EINVAL when the name was null and ENOMEM otherwise, and a failed value conversion sets
// ENOMEM. Both copies are freed on every path.
BOOL SetEnvironmentVariableW(const wchar_t* pszName, const wchar_t* pszValue) noexcept {
    char* pszName8 = yv::rt::pszWideToUtf8Dup(pszName);
    char* pszValue8 = yv::rt::pszWideToUtf8Dup(pszValue);
    BOOL b = FALSE;
    if (pszName8 == nullptr || (pszValue != nullptr && pszValue8 == nullptr))
        errno = pszName == nullptr ? EINVAL : ENOMEM;
    else
        b = SetEnvironmentVariableA(pszName8, pszValue8);
    std::free(pszName8);
    std::free(pszValue8);
    return b;
}

// These overloads forward to the wide or narrow version, chosen by argument type.
BOOL SetEnvironmentVariable(const wchar_t* pszName, const wchar_t* pszValue) noexcept {
    return SetEnvironmentVariableW(pszName, pszValue);
}

BOOL SetEnvironmentVariable(const char* pszName, const char* pszValue) noexcept {
    return SetEnvironmentVariableA(pszName, pszValue);
}

BOOL SetCurrentDirectoryA(const char* pszPath) noexcept {
    if (pszPath == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    return chdir(pszPath) == 0 ? TRUE : FALSE;
}

// Same error split as SetEnvironmentVariableW: EINVAL for a null path, ENOMEM for a failed
// conversion.
BOOL SetCurrentDirectoryW(const wchar_t* pszPath) noexcept {
    char* psz = yv::rt::pszWideToUtf8Dup(pszPath);
    if (psz == nullptr) {
        errno = pszPath == nullptr ? EINVAL : ENOMEM;
        return FALSE;
    }
    const BOOL b = SetCurrentDirectoryA(psz);
    std::free(psz);
    return b;
}

// ------------------------------------------------------------------------------------- threads

namespace {

// What the new thread runs: one of the three routine shapes.
struct ThreadStart {
    // Each starter below sets exactly one of the three routine pointers; the trampoline calls the
    // first non-null one in field order.
    void (*pfnVoid)(void*);
    unsigned (*pfnUnsigned)(void*);
    DWORD (*pfnDword)(void*);
    void* pArgument;
};

// The start record is copied to the stack and its heap block freed before the routine runs, so
// nothing is left to free when the routine ends. Any value the routine returns is discarded.
void* ThreadTrampoline(void* p) {
    const ThreadStart start = *static_cast<ThreadStart*>(p);
    std::free(p);
    if (start.pfnVoid != nullptr)
        start.pfnVoid(start.pArgument);
    else if (start.pfnUnsigned != nullptr)
        start.pfnUnsigned(start.pArgument);
    else
        start.pfnDword(start.pArgument);
    return nullptr;
}

// Starts a detached thread; 0 or an error number.
int nStartThread(const ThreadStart& start, size_t nStackSize, pthread_t& thread) {
    // The record goes on the heap because the caller's ThreadStart is a temporary that may be gone
    // before the new thread reads it. Ownership passes to the thread only when pthread_create
    // succeeds; otherwise the record is freed below.
    auto* p = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (p == nullptr) return ENOMEM;
    *p = start;
    pthread_attr_t attr;
    int r = pthread_attr_init(&attr);
    if (r == 0) {
        // Threads are detached, so their resources are released on exit without a join.
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // A zero size keeps the default stack. Otherwise the size is raised to at least
        // PTHREAD_STACK_MIN and rounded up to whole pages: 70000 bytes with 4096-byte pages, when
        // the minimum is lower, gives 18 pages, or 73728 bytes.
        if (nStackSize != 0) {
            const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
            const size_t nMin = static_cast<size_t>(PTHREAD_STACK_MIN);
            size_t n = nStackSize < nMin ? nMin : nStackSize;
            n = (n + nPage - 1) / nPage * nPage;
            r = pthread_attr_setstacksize(&attr, n);
        }
        // pthread_create runs only if each step before it succeeded, and r carries the first error
        // number out.
        if (r == 0) r = pthread_create(&thread, &attr, &ThreadTrampoline, p);
        pthread_attr_destroy(&attr);
    }
    if (r != 0) std::free(p);
    return r;
}

}  // namespace

// Returns the pthread identifier on success. On failure it returns -1, with errno set to EINVAL
// for a null routine or to the error number from thread creation.
uintptr_t _beginthread(void (*pfnRoutine)(void*), unsigned nStackSize, void* pArgument) noexcept {
    if (pfnRoutine == nullptr) {
        errno = EINVAL;
        return static_cast<uintptr_t>(-1);
    }
    pthread_t thread;
    const int r =
        nStartThread(ThreadStart{pfnRoutine, nullptr, nullptr, pArgument}, nStackSize, thread);
    if (r != 0) {
        errno = r;
        return static_cast<uintptr_t>(-1);
    }
    return static_cast<uintptr_t>(thread);
}

uintptr_t _beginthreadex(void* /*pSecurity*/, unsigned nStackSize, unsigned (*pfnRoutine)(void*),
                         void* pArgument, unsigned nInitFlag, unsigned* pnThreadId) noexcept {
    // Threads start running at once, so a request to start suspended is refused with EINVAL.
    if (pfnRoutine == nullptr || (nInitFlag & CREATE_SUSPENDED) != 0) {
        errno = EINVAL;
        return static_cast<uintptr_t>(-1);
    }
    pthread_t thread;
    const int r =
        nStartThread(ThreadStart{nullptr, pfnRoutine, nullptr, pArgument}, nStackSize, thread);
    if (r != 0) {
        errno = r;
        return static_cast<uintptr_t>(-1);
    }
    // The same pthread value, narrowed to unsigned, serves as the thread identifier.
    if (pnThreadId != nullptr) *pnThreadId = static_cast<unsigned>(thread);
    return static_cast<uintptr_t>(thread);
}

HANDLE CreateThread(void* /*pSecurity*/, SIZE_T nStackSize, DWORD (*pfnRoutine)(void*),
                    void* pParameter, DWORD dwCreationFlags, DWORD* pdwThreadId) noexcept {
    // Failure here returns a null handle rather than -1, with errno set as in the other two
    // starters.
    if (pfnRoutine == nullptr || (dwCreationFlags & CREATE_SUSPENDED) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    pthread_t thread;
    const int r =
        nStartThread(ThreadStart{nullptr, nullptr, pfnRoutine, pParameter}, nStackSize, thread);
    if (r != 0) {
        errno = r;
        return nullptr;
    }
    if (pdwThreadId != nullptr) *pdwThreadId = static_cast<DWORD>(thread);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(thread));
}

// -------------------------------------------------------------------------------------- locale

namespace {

// Lowercases the first 255 characters and looks for "utf8" or "utf-8": "fr_FR.UTF-8" becomes
// "fr_fr.utf-8" and matches. A null name, which setlocale returns on failure, gives false.
bool bIsUtf8LocaleName(const char* psz) {
    if (psz == nullptr) return false;
    char sz[256];
    size_t n = 0;
    for (; psz[n] != '\0' && n < sizeof sz - 1; ++n)
        sz[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(psz[n])));
    sz[n] = '\0';
    return std::strstr(sz, "utf8") != nullptr || std::strstr(sz, "utf-8") != nullptr;
}

}  // namespace

// Tries the names in order and returns the first resulting locale whose name shows UTF-8. The
// empty name takes the setting from the environment, so a UTF-8 environment locale is preferred
// over the fixed names.
const char* SetLocaleUTF8() noexcept {
    static const char* const kNames[] = {"",           "fr_FR.UTF-8", "fr_FR.utf8", "en_US.UTF-8",
                                         "en_US.utf8", "C.UTF-8",     "C.utf8"};
    // Remember the current setting so that a failure leaves it as it was.
    const char* pszCurrent = setlocale(LC_CTYPE, nullptr);
    // The current name is copied because a later setlocale call may overwrite the string it
    // returned.
    char szPrevious[256] = "C";
    if (pszCurrent != nullptr) std::snprintf(szPrevious, sizeof szPrevious, "%s", pszCurrent);
    for (const char* pszName : kNames) {
        const char* pszSet = setlocale(LC_CTYPE, pszName);
        if (bIsUtf8LocaleName(pszSet)) return pszSet;
    }
    // Restores the saved name, so a non-UTF-8 locale picked up while trying candidates does not
    // stay in effect.
    setlocale(LC_CTYPE, szPrevious);
    return nullptr;
}

// Resets one category to the "C" locale.
void UnsetLocale(int nCategory) noexcept {
    setlocale(nCategory, "C");
}

// ------------------------------------------------------------------------------- message boxes

namespace {

using PFN_MESSAGEBOX = int (*)(HWND, const wchar_t*, const wchar_t*, UINT);

// The graphical entry point, looked up once.
PFN_MESSAGEBOX pfnGraphicalMessageBox() {
    // Initialised on the first call only, as a function-local static, and a null result is kept
    // too, so a missing library is not looked for again. On success the library stays open so the
    // pointer remains valid; if the symbol is absent, the library is closed.
    static PFN_MESSAGEBOX pfn = [] {
        void* h = dlopen("yv210obj.so", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return static_cast<PFN_MESSAGEBOX>(nullptr);
        auto* p = reinterpret_cast<PFN_MESSAGEBOX>(dlsym(h, "MessageBox_QT_W"));
        if (p == nullptr) dlclose(h);
        return p;
    }();
    return pfn;
}

}  // namespace

int _MessageBox_NO_GUI(const wchar_t* pszText, const wchar_t* pszCaption, UINT uStyle) noexcept {
    char* pszCaption8 = yv::rt::pszWideToUtf8Dup(pszCaption);
    char* pszText8 = yv::rt::pszWideToUtf8Dup(pszText);
    if (pszCaption8 != nullptr && pszCaption8[0] != '\0')
        std::fprintf(stderr, "%s: %s\n", pszCaption8, pszText8 != nullptr ? pszText8 : "");
    else
        std::fprintf(stderr, "%s\n", pszText8 != nullptr ? pszText8 : "");
    std::fflush(stderr);
    std::free(pszCaption8);
    std::free(pszText8);

    // The buttons of each style, in order; the default button is chosen by bits 8-9.
    static const int kButtons[][3] = {{IDOK, 0, 0},
                                      {IDOK, IDCANCEL, 0},
                                      {IDABORT, IDRETRY, IDIGNORE},
                                      {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, 0},
                                      {IDRETRY, IDCANCEL, 0},
                                      {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
    // The row index comes from the style's type bits; a type past the end of the table answers
    // IDOK.
    const UINT nType = uStyle & MB_TYPEMASK;
    if (nType >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const UINT nDefault = (uStyle & MB_DEFMASK) >> 8;
    // Example: row 4, yes/no, with default-button bits equal to 1 gives IDNO. A default index of 3
    // or more, or one naming an empty slot, falls back to the row's first button, so row 0 with
    // index 2 gives IDOK.
    if (nDefault < 3 && kButtons[nType][nDefault] != 0) return kButtons[nType][nDefault];
    return kButtons[nType][0];
}

int MessageBox(HWND hWnd, const wchar_t* pszText, const wchar_t* pszCaption, UINT uStyle) noexcept {
    if (PFN_MESSAGEBOX pfn = pfnGraphicalMessageBox())
        return pfn(hWnd, pszText, pszCaption, uStyle);
    return _MessageBox_NO_GUI(pszText, pszCaption, uStyle);
}

int MessageBoxW(HWND hWnd, const wchar_t* pszText, const wchar_t* pszCaption,
                UINT uStyle) noexcept {
    return MessageBox(hWnd, pszText, pszCaption, uStyle);
}
