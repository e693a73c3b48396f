// Tests of the Win32-style portability layer.  Expected dates come from GNU date
// (`date -u -d @SECONDS`) and the documented Win32 bounds of _FILETIME; rounding of MulDiv from
// the Win32 documentation (nearest, halves away from zero).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/portability.h"

namespace {

// Joins the two 32-bit halves of a _FILETIME into one count of 100-ns units.
uint64_t U64(const _FILETIME& ft) {
    return FileTimeToUInt64(ft);
}

// Sets TZ for the life of the object (only this process's view of local time changes).
class ScopedTimeZone {
  public:
    // Saves any current TZ before overriding it; tzset makes the C library reread the zone at
    // once.
    explicit ScopedTimeZone(const char* pszTZ) {
        const char* p = getenv("TZ");
        m_bHad = p != nullptr;
        if (m_bHad) m_old = p;
        setenv("TZ", pszTZ, 1);
        tzset();
    }
    // Puts back the former TZ, or removes it if there was none, then calls tzset so later tests
    // see the original zone.
    ~ScopedTimeZone() {
        if (m_bHad)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Tells "TZ unset" apart from "TZ set to an empty string", which m_old alone cannot do.
    bool m_bHad;
    std::string m_old;
};

// ---------------------------------------------------------------------------------------- time

TEST(PortabilityTime, UnixEpochAsFileTimeAndBack) {
    _FILETIME ft;
    // Unix time 0 is 11644473600 s after the _FILETIME origin. Times 10^7 this gives
    // 116444736000000000, whose low and high 32-bit words are checked next.
    TimeToFileTime(0, &ft);
    EXPECT_EQ(U64(ft), 116444736000000000ULL);
    EXPECT_EQ(ft.dwLowDateTime, 0xD53E8000u);
    EXPECT_EQ(ft.dwHighDateTime, 0x019DB1DEu);
    _SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 1970);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 4);  // Thursday
    EXPECT_EQ(st.wHour + st.wMinute + st.wSecond + st.wMilliseconds, 0);
}

TEST(PortabilityTime, FileTimeSystemTimeTable) {
    // Each case pairs a 100-ns count with the expected fields in _SYSTEMTIME member order. The
    // second count is Unix seconds plus 11644473600, times 10^7, plus 7890000 for 789 ms.
    struct Case {
        uint64_t n;
        _SYSTEMTIME st;  // year, month, day of week, day, h, m, s, ms
    };
    const Case cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {(951827696ULL + 11644473600ULL) * 10000000 + 7890000, {2000, 2, 2, 29, 12, 34, 56, 789}},
        // One second past the end of a 32-bit time_t: must work on i386 too.
        {(2147483648ULL + 11644473600ULL) * 10000000, {2038, 1, 2, 19, 3, 14, 8, 0}},
        {0x7FFFFFFFFFFFFFFFULL, {30828, 9, 4, 14, 2, 48, 5, 477}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const _FILETIME ft = UInt64ToFileTime(c.n);
        _SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        // memcmp over the whole struct also checks the day of week.
        EXPECT_EQ(0, std::memcmp(&st, &c.st, sizeof st));
        _FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &back));
        EXPECT_EQ(U64(back), c.n / 10000 * 10000);  // below the millisecond is not kept
    }
    // 2^63 is one past the largest count accepted, 0x7FFFFFFFFFFFFFFF, so the conversion fails.
    const _FILETIME tooBig = UInt64ToFileTime(0x8000000000000000ULL);
    _SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
}

TEST(PortabilityTime, SystemTimeFieldsCarryOverAndRangeIsChecked) {
    // Month 13 of 1999 is January 2000; day 0 of March is the last day of February.
    _SYSTEMTIME st{1999, 13, 0, 1, 0, 0, 0, 0};
    _FILETIME ft;
    // An out-of-range month or day is carried into the next or previous unit rather than refused.
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    _SYSTEMTIME out;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(out.wYear, 2000);
    EXPECT_EQ(out.wMonth, 1);
    st = _SYSTEMTIME{2000, 3, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(out.wMonth, 2);
    EXPECT_EQ(out.wDay, 29);
    st = _SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0};  // before 1601
    // A year before 1601 lies before the _FILETIME origin and is refused.
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
}

TEST(PortabilityTime, LocalFileTimeFollowsTheZoneAndItsDaylightSaving) {
    // A POSIX TZ string: one hour east of UTC in winter and two in summer, switching on the last
    // Sundays of months 3 and 10.
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        int64_t t;
        int nOffsetHours;
    };
    const Case cases[] = {{1705320000, 1},   // 2024-01-15 12:00 UTC, winter
                          {1719828000, 2}};  // 2024-07-01 10:00 UTC, summer
    for (const Case& c : cases) {
        _FILETIME utc, local, back;
        TimeToFileTime(c.t, &utc);
        // Adding 1234567 units (0.1234567 s) checks that the sub-second part survives both
        // conversions.
        utc = UInt64ToFileTime(U64(utc) + 1234567);  // keeps the sub-second part
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // Local minus UTC must equal the zone offset in 100-ns units, which is 3600 × 10^7 per
        // hour.
        EXPECT_EQ(U64(local) - U64(utc), c.nOffsetHours * 3600ULL * 10000000ULL);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(U64(back), U64(utc));
    }
}

TEST(PortabilityTime, ClockReadingsAgree) {
    _FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const int64_t t = static_cast<int64_t>(time(nullptr));
    // Dividing by 10^7 gives seconds since the _FILETIME origin, and subtracting 11644473600 gives
    // Unix seconds to compare with time(). The 2-second margin covers calls that fall on different
    // seconds.
    const int64_t tFromFileTime = static_cast<int64_t>(U64(ft) / 10000000) - 11644473600LL;
    EXPECT_LE(std::llabs(tFromFileTime - t), 2);

    _SYSTEMTIME st;
    GetSystemTime(&st);
    _FILETIME ft2;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft2));
    // 20000000 units is 2 s between the two readings.
    EXPECT_LE(std::llabs(static_cast<long long>(U64(ft2) - U64(ft))), 20000000LL);

    {
        // Under UTC0, local time equals UTC, so the year should match GetSystemTime's.
        ScopedTimeZone tz("UTC0");
        _SYSTEMTIME local;
        GetLocalTime(&local);
        EXPECT_EQ(local.wYear, st.wYear);
        EXPECT_LE(local.wMilliseconds, 999);
    }
    // Milliseconds since the Unix epoch; GetTickCount is the same count modulo 2^32.
    const uint64_t nTick = GetTickCount64();
    // nTick / 1000 must be within 2 s of time(), which confirms the Unix-epoch origin.
    EXPECT_LE(std::llabs(static_cast<long long>(nTick / 1000) - t), 2);
    // The unsigned 32-bit difference stays right even if the low word wrapped between the two
    // readings; 2000 ms is allowed.
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(nTick)), 2000u);
}

// SetLocalTime goes through a replaceable function: the machine's clock is never touched here.
struct timespec gtsClockSet;
// Counts how often RecordClock is called.
int gnClockCalls;
// When nonzero, RecordClock fails with this errno.
int gnClockErrno;
// Clock setter installed by SetSystemClockFunction. It records the requested time, returns -1 with
// errno set when gnClockErrno is nonzero, and returns 0 otherwise.
int RecordClock(const struct timespec* pts) {
    ++gnClockCalls;
    gtsClockSet = *pts;
    if (gnClockErrno != 0) {
        errno = gnClockErrno;
        return -1;
    }
    return 0;
}

TEST(PortabilityTime, SetLocalTimeConvertsLocalFieldsAndReportsFailure) {
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // The previous setter is returned and put back at the end, so other code gets the default
    // again.
    const PFN_SETSYSTEMCLOCK pfnOld = SetSystemClockFunction(&RecordClock);
    gnClockCalls = 0;
    gnClockErrno = 0;
    // 2024-07-01 12:00:00.250 in Paris is 10:00 UTC.
    const _SYSTEMTIME st{2024, 7, 0, 1, 12, 0, 0, 250};
    // Local 12:00:00.250 at two hours east of UTC becomes Unix 1719828000, with 250 ms as
    // 250000000 ns.
    EXPECT_TRUE(SetLocalTime(&st));
    EXPECT_EQ(gnClockCalls, 1);
    EXPECT_EQ(static_cast<int64_t>(gtsClockSet.tv_sec), 1719828000);
    EXPECT_EQ(gtsClockSet.tv_nsec, 250000000L);

    gnClockErrno = EPERM;
    errno = 0;
    // The setter's errno is left in place for the caller.
    EXPECT_FALSE(SetLocalTime(&st));
    EXPECT_EQ(errno, EPERM);
    // A null time fails before the setter is called, so the count stays at 2.
    EXPECT_FALSE(SetLocalTime(nullptr));
    EXPECT_EQ(gnClockCalls, 2);

    // Restoring returns the setter installed above.
    EXPECT_EQ(SetSystemClockFunction(pfnOld), &RecordClock);
}

TEST(PortabilityTime, FileTimesOfAnOpenFile) {
    char szPath[] = "/tmp/yv_portability_XXXXXX";
    const int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    // The file descriptor is passed through as the HANDLE.
    const HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    _FILETIME ftWrite;
    TimeToFileTime(951827696, &ftWrite);
    // 5000000 units is half a second, so sub-second precision is checked through SetFileTime and
    // GetFileTime.
    ftWrite = UInt64ToFileTime(U64(ftWrite) + 5000000);  // + 0.5 s
    // Null creation and access pointers leave those times alone.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ftWrite));
    _FILETIME c, a, w;
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(U64(w), U64(ftWrite));
    EXPECT_GT(U64(a), 116444736000000000ULL);  // access time untouched (recent)
    close(fd);
    unlink(szPath);
    // After close the descriptor no longer refers to a file, so GetFileTime fails.
    EXPECT_FALSE(GetFileTime(h, &c, &a, &w));  // closed descriptor
}

// ---------------------------------------------------------------------------------- formatting

TEST(PortabilityFormat, WinFormatsAreRewrittenDirectiveByDirective) {
    // Each case pairs a format in the Win32 convention with its rewrite for the C library's wide
    // printf, where %s means a narrow string and %ls a wide one.
    const struct {
        const wchar_t* pszWin;
        const wchar_t* pszUnix;
    } cases[] = {
        {L"%s", L"%ls"},
        {L"%S", L"%s"},
        {L"%hs|%hS|%ls|%lS|%ws", L"%s|%s|%ls|%ls|%ls"},
        {L"%2$s %1$S", L"%2$ls %1$s"},
        {L"%-10s|%*.*s|%*2$s|%.3S", L"%-10ls|%*.*ls|%*2$ls|%.3s"},
        {L"%c%C%hc%lc", L"%lc%c%c%lc"},
        {L"%%s 100%% %d%%", L"%%s 100%% %d%%"},
        {L"%d %5.2f %hd %hhx %ld %lld %I64d %I32u %Iu", L"%d %5.2f %hd %hhx %ld %lld %lld %u %zu"},
        {L"trailing %", L"trailing %"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t sz[128];
        const size_t n = ConvertFormatWinToUnix(c.pszWin, sz, 128);
        EXPECT_STREQ(sz, c.pszUnix) << c.pszWin;
        EXPECT_EQ(n, std::wcslen(c.pszUnix));
    }
    // Counting only, and a destination too small: the count stays exact, the text terminated.
    EXPECT_EQ(ConvertFormatWinToUnix(L"%s%s", nullptr, 0), 6u);
    wchar_t szSmall[4];
    // Only 3 characters and the terminator fit in 4.
    EXPECT_EQ(ConvertFormatWinToUnix(L"%s%s", szSmall, 4), 6u);
    EXPECT_STREQ(szSmall, L"%ls");
}

TEST(PortabilityFormat, WideAndNarrowStringArgumentsPrint) {
    wchar_t sz[64];
    // 13 wide characters: 4 for the wide string, 6 for "narrow", 1 for the character and 2 for the
    // bars.
    EXPECT_EQ(swprintfWin(sz, 64, L"%s|%S|%c", L"w\u00efde", "narrow", L'\u00e9'), 13);
    EXPECT_STREQ(sz, L"w\u00efde|narrow|\u00e9");
    // Positional directives keep their positions.
    EXPECT_GT(snwprintfWin(sz, 64, L"%2$s-%1$S-%2$s", "one", L"two"), 0);
    EXPECT_STREQ(sz, L"two-one-two");
    EXPECT_GT(snwprintfWin(sz, 64, L"[%-5s][%5S]", L"ab", "cd"), 0);
    EXPECT_STREQ(sz, L"[ab   ][   cd]");
}

TEST(PortabilityFormat, TruncationAndErrno) {
    wchar_t sz[4];
    errno = 1234;
    // When the output does not fit, the result is negative and errno keeps its value of 1234.
    EXPECT_LT(snwprintfWin(sz, 4, L"%s", L"abcdef"), 0);
    EXPECT_EQ(errno, 1234);
    sz[0] = L'x';
    // This variant also returns a negative value but stores the truncated "abc" with a terminator.
    EXPECT_LT(sznwprintfWin(sz, 4, L"%s", L"abcdef"), 0);
    EXPECT_STREQ(sz, L"abc");
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(sznwprintfWin(sz, 4, L"%d", 12), 2);
    EXPECT_STREQ(sz, L"12");
    char sz8[4];
    // Like snprintf, sznprintf returns the full length 6 while storing only 3 characters.
    EXPECT_EQ(sznprintf(sz8, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(sz8, "abc");
}

// Collects its trailing arguments into a va_list for vaswprintf, which allocates the result into
// *pp.
int Vaswprintf(wchar_t** pp, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int n = vaswprintf(pp, pszFormat, args);
    va_end(args);
    return n;
}

TEST(PortabilityFormat, AllocatingFormatBeyondTheStackBuffer) {
    // A format longer than the 512-character stack buffer takes the heap path.
    std::wstring format(600, L'.');
    format += L"%s";
    wchar_t* p = nullptr;
    const int n = Vaswprintf(&p, format.c_str(), L"end");
    ASSERT_NE(p, nullptr);
    // 600 dots plus "end" make 603 characters.
    EXPECT_EQ(n, 603);
    EXPECT_EQ(std::wstring(p), std::wstring(600, L'.') + L"end");
    std::free(p);
}

// Passes its trailing arguments to FormatMessageW as a va_list, with message id and language 0.
DWORD FormatW(DWORD dwFlags, const void* pSource, wchar_t* pszBuffer, DWORD nSize, ...) {
    va_list args;
    va_start(args, nSize);
    const DWORD n = FormatMessageW(dwFlags, pSource, 0, 0, pszBuffer, nSize, args);
    va_end(args);
    return n;
}

TEST(PortabilityFormat, FormatMessageWAllocatesOrFillsTheBuffer) {
    // The form used for loaded message texts: allocate, template from the argument.
    wchar_t* p = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument is the address of p, which receives
    // an allocated text freed below.
    const DWORD n =
        FormatW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING,
                L"File %s not found (%d)", reinterpret_cast<wchar_t*>(&p), 100, L"a\u00e9.txt", 2);
    ASSERT_NE(p, nullptr);
    // "File " (5) + "aé.txt" (6) + " not found (" (12) + "2" + ")" = 25.
    EXPECT_EQ(n, 25u);
    EXPECT_STREQ(p, L"File a\u00e9.txt not found (2)");
    std::free(p);

    wchar_t sz[8];
    EXPECT_EQ(FormatW(FORMAT_MESSAGE_FROM_STRING, L"%d+%d", sz, 8, 1, 2), 3u);
    EXPECT_STREQ(sz, L"1+2");
    // "much too long" does not fit in 8 characters, so the call returns 0 and leaves an empty
    // string.
    EXPECT_EQ(FormatW(FORMAT_MESSAGE_FROM_STRING, L"%s", sz, 8, L"much too long"), 0u);
    EXPECT_STREQ(sz, L"");

    errno = ENOENT;
    const std::string expected = strerror(ENOENT);
    wchar_t szSystem[256];
    // With FORMAT_MESSAGE_FROM_SYSTEM and no source, the text is that of the current errno,
    // compared with strerror(ENOENT) widened byte by byte.
    ASSERT_GT(FormatW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, szSystem, 256), 0u);
    EXPECT_EQ(std::wstring(szSystem), std::wstring(expected.begin(), expected.end()));
}

// Same as FormatW, but FormatMessageWin takes the address of the va_list.
DWORD FormatWin(DWORD dwFlags, const wchar_t* pszTemplate, wchar_t* pszBuffer, DWORD nSize, ...) {
    va_list args;
    va_start(args, nSize);
    const DWORD n = FormatMessageWin(dwFlags, pszTemplate, 0, 0, pszBuffer, nSize, &args);
    va_end(args);
    return n;
}

TEST(PortabilityFormat, FormatMessageWinInsertsEscapesAndWidths) {
    // The inserts are a wide string, the integer 3, a narrow string, and -7 as a pointer-sized
    // value.
    const DWORD_PTR aArgs[] = {reinterpret_cast<DWORD_PTR>(L"box"), 3,
                               reinterpret_cast<DWORD_PTR>("eight"), static_cast<DWORD_PTR>(-7)};
    // Each case gives extra flags, a template, and the expected text, or null when the call must
    // return 0.
    const struct {
        DWORD dwFlags;
        const wchar_t* pszTemplate;
        const wchar_t* pszExpected;  // null: failure
    } cases[] = {
        {0, L"%1 holds %2!d! items%n", L"box holds 3 items\r\n"},
        {0, L"%2!03u! %4!d! %4!x! %3!S! %3!hs! %1!5s!|", L"003 -7 fffffff9 eight eight   box|"},
        {0, L"[%2!*S!]", L"[eight]"},  // width from insert 2 (3), value from insert 3
        {0, L"a%tb%bc% d%%e%.f%!g%rh", L"a\tb c d%e.f!g\rh"},
        {0, L"kept%0 dropped", L"kept"},
        {0, L"line\r\nnext", L"line\r\nnext"},
        {FORMAT_MESSAGE_MAX_WIDTH_MASK, L"line\r\nnext\nlast%nhard", L"line next last\r\nhard"},
        {10, L"the quick brown fox jumps", L"the quick\r\nbrown fox\r\njumps"},
        {4, L"abcdefghij", L"abcd\r\nefgh\r\nij"},
        {FORMAT_MESSAGE_IGNORE_INSERTS, L"%1!d! and %2 %n", L"%1!d! and %2 \r\n"},
        {0, L"%1!f!", nullptr},  // floating point is not supported
        {0, L"%1!n!", nullptr},  // nor writing through an argument
        {0, L"%1!d", nullptr},   // unterminated format
        {FORMAT_MESSAGE_FROM_HMODULE, L"x", nullptr},
    };
    // %2!03u! pads 3 to "003", %4!x! prints -7 as 32-bit fffffff9, and %1!5s! right-aligns "box"
    // in 5. %n gives CR LF, %t a tab, %b a space, %r a CR, and %0 ends output. With the width
    // mask, line breaks in the template become spaces while %n still breaks. A mask of 10 or 4
    // wraps at that width, cutting a word only when it exceeds the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.pszTemplate, c.pszTemplate + std::wcslen(c.pszTemplate)));
        wchar_t sz[128];
        // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the inserts come from the DWORD_PTR array, passed
        // through the va_list* parameter by a cast.
        const DWORD dwFlags =
            c.dwFlags | FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;
        const DWORD n = FormatMessageWin(dwFlags, c.pszTemplate, 0, 0, sz, 128,
                                         reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(aArgs)));
        if (c.pszExpected == nullptr) {
            EXPECT_EQ(n, 0u);
        } else {
            EXPECT_STREQ(sz, c.pszExpected);
            EXPECT_EQ(n, std::wcslen(c.pszExpected));
        }
    }
}

TEST(PortabilityFormat, FormatMessageWinFromAVaListAndAllocated) {
    wchar_t* p = nullptr;
    const DWORD n =
        FormatWin(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, L"%2!d!/%1 [%3!*d!]",
                  reinterpret_cast<wchar_t*>(&p), 0,
                  static_cast<DWORD_PTR>(reinterpret_cast<uintptr_t>(L"name")),
                  static_cast<DWORD_PTR>(42), static_cast<DWORD_PTR>(4), static_cast<DWORD_PTR>(7));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, L"42/name [   7]");
    EXPECT_EQ(n, 14u);
    std::free(p);

    // Neither a string nor the system as source.
    wchar_t sz[8];
    // With flags 0 there is no template source, so the call returns 0.
    EXPECT_EQ(FormatWin(0, L"x", sz, 8), 0u);
    // The result must fit in the caller's buffer.
    EXPECT_EQ(FormatWin(FORMAT_MESSAGE_FROM_STRING, L"too long", sz, 8), 0u);
}

// ----------------------------------------------------------------------------------------- atoms

TEST(PortabilityAtoms, CaseInsensitiveNamesWithReferenceCounts) {
    // Names compare without regard to case, so the second AddAtom returns the same identifier and
    // raises its count.
    const ATOM a = AddAtom(L"Portability.Atom");
    ASSERT_NE(a, 0);
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(AddAtom(L"PORTABILITY.atom"), a);
    EXPECT_EQ(FindAtom(L"portability.ATOM"), a);
    wchar_t sz[8];
    // A buffer of 8 takes 7 characters and the terminator.
    EXPECT_EQ(GetAtomName(a, sz, 8), 7u);  // truncated to the buffer
    EXPECT_STREQ(sz, L"Portabi");

    EXPECT_EQ(DeleteAtom(a), 0);  // count 2 -> 1: kept
    EXPECT_EQ(FindAtom(L"Portability.Atom"), a);
    EXPECT_EQ(DeleteAtom(a), 0);  // removed
    EXPECT_EQ(FindAtom(L"Portability.Atom"), 0);
    EXPECT_EQ(DeleteAtom(a), a);  // unknown: answered unchanged

    const ATOM b = AddAtom(L"Portability.Atom");
    EXPECT_NE(b, a);  // identifiers are never reused
    EXPECT_EQ(DeleteAtom(b), 0);
    // A null name gives 0 from both AddAtom and FindAtom.
    EXPECT_EQ(AddAtom(nullptr), 0);
    EXPECT_EQ(FindAtom(nullptr), 0);
}

// ---------------------------------------------------------------------------------------- memory

TEST(PortabilityMemory, HeapBlocksCarryTheirSizeAndZeroOnRequest) {
    const HANDLE hHeap = GetProcessHeap();
    auto* p = static_cast<unsigned char*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    uint32_t nWord;
    // The 32-bit word just before the block holds the requested size, 100, which HeapSize also
    // reports.
    std::memcpy(&nWord, p - 4, 4);
    EXPECT_EQ(nWord, 100u);
    EXPECT_EQ(HeapSize(hHeap, 0, p), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;

    std::memset(p, 0xAB, 100);
    // Growing to 300 keeps the first 100 bytes and zeroes the 200 new ones.
    p = static_cast<unsigned char*>(HeapReAlloc(hHeap, HEAP_ZERO_MEMORY, p, 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(hHeap, 0, p), 300u);
    EXPECT_EQ(p[99], 0xAB);
    for (int i = 100; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    // In place only, growing fails with null, while shrinking keeps the pointer and records 10 as
    // the size.
    EXPECT_EQ(HeapReAlloc(hHeap, HEAP_REALLOC_IN_PLACE_ONLY, p, 400), nullptr);
    EXPECT_EQ(HeapReAlloc(hHeap, HEAP_REALLOC_IN_PLACE_ONLY, p, 10), p);
    EXPECT_EQ(HeapSize(hHeap, 0, p), 10u);
    EXPECT_TRUE(HeapFree(hHeap, 0, p));

    // A size the 32-bit size word cannot hold fails, by exception when asked for.
    EXPECT_EQ(HeapAlloc(hHeap, 0, SIZE_MAX - 1), nullptr);
    // With HEAP_GENERATE_EXCEPTIONS the failure is thrown as a DWORD code instead of returning
    // null.
    try {
        HeapAlloc(hHeap, HEAP_GENERATE_EXCEPTIONS, SIZE_MAX - 1);
        ADD_FAILURE() << "no exception";
    } catch (DWORD dw) {
        EXPECT_EQ(dw, 0xC0000017u);
    }

    // GPTR memory comes zeroed, GlobalLock returns the same pointer, and GlobalFree returns null
    // here.
    auto* g = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GlobalLock(g), g);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(g[i], 0);
    EXPECT_EQ(GlobalFree(g), nullptr);
}

// ------------------------------------------------------------------------------------ arithmetic

TEST(PortabilityArithmetic, MulDivRoundsHalfAwayFromZero) {
    // Each case gives a, b, c and the expected a*b/c, rounded to nearest with halves away from
    // zero, or -1 when c is 0 or the result exceeds int.
    const struct {
        int a, b, c, r;
    } cases[] = {
        {5, 3, 0, -1},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {3, 1, 2, 2},
        {-5, 3, 2, -8},
        {7, 1, -2, -4},
        {-7, -1, -2, -4},
        {100, 2, 3, 67},
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MAX, INT_MAX, 1, -1},
        {1 << 20, 1 << 20, 1 << 10, 1 << 30},
        {-(1 << 20), 1 << 11, 1, INT_MIN},
    };
    // 1/2 rounds to 1 and 3/2 to 2. -15/2 = -7.5 rounds to -8, and 7/-2 to -4. 200/3 ≈ 66.7 gives
    // 67. INT_MAX×2/2 is exact through the wide product, while INT_MAX² overflows to -1. 2^40/2^10
    // = 2^30, and -(2^31) is exactly INT_MIN.
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST(PortabilityRectangles, Win32Semantics) {
    // Fields are left, top, right, bottom, and right and bottom are exclusive, as PtInRect shows
    // below.
    tagRECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    const tagRECT overlap{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&r, &overlap));
    // The union is the bounding box 0,0,15,15.
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.right, 15);
    EXPECT_EQ(r.top, 0);
    const tagRECT far{20, 20, 30, 30};
    // Disjoint rectangles return false and leave r empty.
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&r));
    // The intersection is in place when the destination is one of the sources.
    tagRECT c = a;
    EXPECT_TRUE(IntersectRect(&c, &c, &b));
    EXPECT_EQ(c.left, 5);

    EXPECT_TRUE(PtInRect(&a, tagPOINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, tagPOINT{10, 5}));  // right edge excluded

    // Subtraction leaves a rectangle only when the cut spans a whole side.
    const tagRECT top{0, 0, 10, 4};
    // The cut spans the whole width, so 0,4,10,10 remains.
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.bottom, 10);
    EXPECT_TRUE(SubtractRect(&r, &a, &b));  // corner cut: a unchanged
    EXPECT_TRUE(EqualRect(&r, &a));
    const tagRECT all{-1, -1, 11, 11};
    // A cut covering all of a leaves nothing, so false is returned.
    EXPECT_FALSE(SubtractRect(&r, &a, &all));

    tagRECT d{0, 0, 10, 10};
    // Inflating moves left and right out by 2 and top and bottom in by 1, giving -2,1,12,9. The
    // offset of 2,1 then gives 0,2,14,10.
    InflateRect(&d, 2, -1);
    EXPECT_EQ(d.left, -2);
    EXPECT_EQ(d.right, 12);
    EXPECT_EQ(d.top, 1);
    OffsetRect(&d, 2, 1);
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.bottom, 10);
}

// ------------------------------------------------------------------------------------ text helpers

TEST(PortabilityText, IntegerToText) {
    char sz[72];
    wchar_t wsz[72];
    EXPECT_STREQ(itoa(-255, sz, 10), "-255");
    // In base 16, -1 prints as its 32-bit two's complement, while base 10 keeps the sign.
    EXPECT_STREQ(itoa(-1, sz, 16), "ffffffff");
    EXPECT_STREQ(itoa(INT32_MIN, sz, 10), "-2147483648");
    EXPECT_STREQ(ultoa(255, sz, 2), "11111111");
    EXPECT_STREQ(i64toa(INT64_MIN, sz, 10), "-9223372036854775808");
    EXPECT_STREQ(ui64toa(UINT64_MAX, sz, 36), "3w5e11264sgsf");
    // Base 1 gives an empty string.
    EXPECT_STREQ(itoa(5, sz, 1), "");
    EXPECT_STREQ(i64tow(-1234567890123LL, wsz, 10), L"-1234567890123");
    EXPECT_STREQ(ultow(0, wsz, 16), L"0");
}

TEST(PortabilityText, SmallStringHelpers) {
    // Hex digits are read up to the first other character; the 4 variant stops after four digits,
    // so "ffff1" gives 0xFFFF.
    EXPECT_EQ(nGetEntierHexa(L"1aF!", 10), 0x1AFu);
    EXPECT_EQ(nGetEntierHexa4("00e9zz"), 0xE9u);
    EXPECT_EQ(nGetEntierHexa4(L"ffff1"), 0xFFFFu);

    const char hay[] = "abcabcabd";
    // "abd" is first found at offset 6. A haystack shorter than the needle gives null, and an
    // empty needle matches at the start.
    EXPECT_EQ(xmemmem(hay, 9, "abd", 3), hay + 6);
    EXPECT_EQ(xmemmem(hay, 9, "abe", 3), nullptr);
    EXPECT_EQ(xmemmem(hay, 2, "abc", 3), nullptr);
    EXPECT_EQ(xmemmem(hay, 9, "", 0), hay);
    // The count stops at the limit 2.
    EXPECT_EQ(xstrnlen("abc", 2), 2u);
    EXPECT_EQ(xwcsnlen(L"abc", 10), 3u);

    wchar_t w[] = L"abc\u00e9";
    // wcsnset overwrites only n = 2 characters, while _strnset with n past the length stops at the
    // terminator.
    wcsnset(w, L'x', 2);
    EXPECT_STREQ(w, L"xxc\u00e9");
    char a[] = "abc";
    EXPECT_STREQ(_strnset(a, 'z', 10), "zzz");
    EXPECT_STREQ(my_struprA(a), "ZZZ");

    wchar_t szPath[kMakePathMax];
    // The drive is ignored. Directory, name and extension are joined so that "/tmp/" gets no
    // second slash and ".tar" no second dot.
    makepath(szPath, L"C", L"/tmp/dir", L"name", L"txt");
    EXPECT_STREQ(szPath, L"/tmp/dir/name.txt");
    makepath(szPath, nullptr, L"/tmp/", L"name", L".tar");
    EXPECT_STREQ(szPath, L"/tmp/name.tar");
    char szPathA[kMakePathMax];
    makepath(szPathA, nullptr, nullptr, "name", nullptr);
    EXPECT_STREQ(szPathA, "name");
    std::string longName(kMakePathMax * 2, 'n');
    // A longer result is cut to kMakePathMax - 1 characters plus the terminator.
    makepath(szPathA, nullptr, "/d", longName.c_str(), "x");
    EXPECT_EQ(std::strlen(szPathA), kMakePathMax - 1);

    EXPECT_TRUE(LinuxIsCharAlphaNumericA('\xE9'));   // é in Windows-1252
    EXPECT_TRUE(LinuxIsCharAlphaNumericA('\x9C'));   // œ
    EXPECT_FALSE(LinuxIsCharAlphaNumericA('\xD7'));  // ×
    EXPECT_FALSE(LinuxIsCharAlphaNumericA('-'));
}

TEST(PortabilityText, CodePageToCodePage) {
    // "é€" in Windows-1252 (E9 80) -> UTF-8 (C3 A9 E2 82 AC), then to ISO-8859-1 where € is '?'.
    const char src[] = "\xE9\x80";
    char out[16];
    // With a null output the call only counts the 5 bytes; the second call writes them.
    ASSERT_EQ(MultiByteToMultiByte(1252, 65001, src, 2, nullptr, 0), 5);
    ASSERT_EQ(MultiByteToMultiByte(1252, 65001, src, 2, out, 16), 5);
    EXPECT_EQ(std::string(out, 5), "\xC3\xA9\xE2\x82\xAC");
    // "€" has no byte in the target code page, so it becomes '?', giving 2 bytes.
    ASSERT_EQ(MultiByteToMultiByte(65001, 28591, out, 5, out + 8, 8), 2);
    EXPECT_EQ(std::string(out + 8, 2), "\xE9?");
}

TEST(PortabilityText, Utf8ConversionsAreSafeOnBrokenInput) {
    wchar_t w[8];
    // A single wchar_t holds code point 0x1F600, with no surrogate pair.
    EXPECT_EQ(yv::rt::nUtf8ToWide("\xF0\x9F\x98\x80", w, 8), 1u);
    EXPECT_EQ(w[0], static_cast<wchar_t>(0x1F600));
    // A cut sequence, a lone continuation byte and a lead byte followed by ASCII.
    EXPECT_EQ(yv::rt::nUtf8ToWide("a\xC3", w, 8), 2u);
    EXPECT_STREQ(w, L"a?");
    EXPECT_EQ(yv::rt::nUtf8ToWide("\x80"
                                  "b\xE2"
                                  "c",
                                  w, 8),
              4u);
    EXPECT_STREQ(w, L"?b?c");
    char sz[8];
    // é takes 2 bytes and U+1F600 takes 4, so 6. The return is that length even with a 5-byte
    // buffer, which stores only the whole first character.
    EXPECT_EQ(yv::rt::nWideToUtf8(L"\u00e9\U0001F600", sz, 8), 6u);
    EXPECT_EQ(yv::rt::nWideToUtf8(L"\u00e9\U0001F600", sz, 5), 6u);
    EXPECT_STREQ(sz, "\xC3\xA9");  // never half a character
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    // A lone surrogate and a value above 0x10FFFF each become '?'.
    EXPECT_EQ(yv::rt::nWideToUtf8(bad, sz, 8), 2u);
    EXPECT_STREQ(sz, "??");
}

// ------------------------------------------------------------------------------------ identifiers

TEST(PortabilityUuid, FirstCallIsLocalOnlyAndIdentifiersDiffer) {
    _GUID g[200];
    // The first call in the process reports RPC_S_UUID_LOCAL_ONLY and later ones RPC_S_OK.
    EXPECT_EQ(UuidCreate(&g[0]), RPC_S_UUID_LOCAL_ONLY);
    for (int i = 1; i < 200; ++i) EXPECT_EQ(UuidCreate(&g[i]), RPC_S_OK);
    // Many fall in the same microsecond: the counter keeps them apart.
    for (int i = 0; i < 200; ++i)
        for (int j = i + 1; j < 200; ++j) ASSERT_FALSE(IsEqualGUID(g[i], g[j])) << i << " " << j;
    // The version is in the high nibble of byte 6, the variant in byte 8, and the node in bytes 10
    // to 15.
    const auto* b = reinterpret_cast<const uint8_t*>(&g[5]);
    const auto* b0 = reinterpret_cast<const uint8_t*>(&g[0]);
    EXPECT_EQ(b[6] >> 4, 1);                        // version 1
    EXPECT_EQ(b[8] & 0xC0, 0x80);                   // RFC 4122 variant
    EXPECT_EQ(b[10] & 0x80, 0x80);                  // random node, not a hardware address
    EXPECT_EQ(0, std::memcmp(b + 10, b0 + 10, 6));  // one node per process
    // The timestamp decodes to now.
    const uint64_t t = (static_cast<uint64_t>(b[6] & 0x0F) << 56) |
                       (static_cast<uint64_t>(b[7]) << 48) | (static_cast<uint64_t>(b[4]) << 40) |
                       (static_cast<uint64_t>(b[5]) << 32) | (static_cast<uint64_t>(b[0]) << 24) |
                       (static_cast<uint64_t>(b[1]) << 16) | (static_cast<uint64_t>(b[2]) << 8) |
                       b[3];
    const int64_t tUnix = static_cast<int64_t>((t - 0x01B21DD213814000ULL) / 10000000);
    EXPECT_LE(std::llabs(tUnix - static_cast<int64_t>(time(nullptr))), 5);
}

// ----------------------------------------------------------------------------- system information

TEST(PortabilitySystem, MemoryFiguresMatchProcMeminfo) {
    // Reads MemTotal, in kB, from /proc/meminfo and skips the rest of each line.
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long nTotalKb = 0;
    while (in >> key) {
        unsigned long long n;
        if (key == "MemTotal:" && in >> n) nTotalKb = n;
        in.ignore(1000, '\n');
    }
    ASSERT_GT(nTotalKb, 0u);
    _MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_EQ(ex.dwLength, sizeof ex);
    // The kilobytes times 1024 must equal the reported total.
    EXPECT_EQ(ex.ullTotalPhys, nTotalKb * 1024);
    EXPECT_GT(ex.ullAvailPhys, 0u);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    EXPECT_LE(ex.dwMemoryLoad, 100u);
    EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
    EXPECT_LE(ex.ullAvailVirtual, ex.ullTotalVirtual);

    _MEMORYSTATUS st{};
    GlobalMemoryStatus(&st);
    // The expected total for the older struct is clamped to SIZE_MAX.
    const uint64_t nExpected = ex.ullTotalPhys > SIZE_MAX ? SIZE_MAX : ex.ullTotalPhys;
    EXPECT_EQ(st.dwTotalPhys, nExpected);
}

TEST(PortabilitySystem, MemInfoLayouts) {
    _MEMORYSTATUSEX ex{};
    ASSERT_TRUE(
        yv::rt::bParseMemInfo("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable: 500 kB\n"
                              "Buffers: 50 kB\nCached: 250 kB\nSwapCached: 7 kB\n"
                              "SwapTotal: 2000 kB\nSwapFree: 1500 kB\n",
                              &ex));
    // 1000 kB × 1024 = 1024000. Available is free + buffers + cached = 100 + 50 + 250 = 400 kB,
    // not MemAvailable's 500. Load is (1000 - 400) / 1000 = 60. Page file total is 1000 + 2000 =
    // 3000 kB, and available is 400 + 1500 = 1900 kB.
    EXPECT_EQ(ex.ullTotalPhys, 1024000u);
    EXPECT_EQ(ex.ullAvailPhys, 400u * 1024);  // free + buffers + cached
    EXPECT_EQ(ex.dwMemoryLoad, 60u);
    EXPECT_EQ(ex.ullTotalPageFile, 3000u * 1024);
    EXPECT_EQ(ex.ullAvailPageFile, 1900u * 1024);
    // Old layout, in bytes.
    ASSERT_TRUE(
        yv::rt::bParseMemInfo("        total:    used:    free:  shared: buffers:  cached:\n"
                              "Mem:  1000 600 400 0 100 100\nSwap: 50 10 40\n",
                              &ex));
    // In the "Mem:" layout, values are bytes: available is free + buffers + cached = 400 + 100 +
    // 100, and the page file is 1000 + 50.
    EXPECT_EQ(ex.ullTotalPhys, 1000u);
    EXPECT_EQ(ex.ullAvailPhys, 600u);
    EXPECT_EQ(ex.ullTotalPageFile, 1050u);
    // Text in neither layout is refused.
    EXPECT_FALSE(yv::rt::bParseMemInfo("garbage\n\x01\x02", &ex));
}

TEST(PortabilitySystem, VersionAndLanguages) {
    _OSVERSIONINFO info;
    // Filling with 0x55 shows that the fields checked below were written by the call.
    std::memset(&info, 0x55, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
    EXPECT_EQ(info.dwPlatformId, 1000u);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_EQ(info.szCSDVersion[0], L'\0');
    // None of the three Windows checks holds on this platform.
    EXPECT_FALSE(bWindowsNT() || bWindows10() || bIsWindows64());

    EXPECT_EQ(GetSystemDefaultLangID(), 2048);
    const struct {
        int nLang, nProduit;
    } cases[] = {{12, 0}, {0x040C, 0}, {4, 2}, {9, 1}, {5, 1}, {11, 1}, {2048, 1}, {0, 1}};
    for (const auto& c : cases) EXPECT_EQ(LANG_To_ELangueProduit(c.nLang), c.nProduit) << c.nLang;
    EXPECT_EQ(ELangueProduit_To_LANG(0), 12);
    EXPECT_EQ(ELangueProduit_To_LANG(1), 9);
    EXPECT_EQ(ELangueProduit_To_LANG(2), 4);
    EXPECT_EQ(ELangueProduit_To_LANG(7), 9);
}

TEST(PortabilitySystem, ModuleFileNameIsTheRunningProgram) {
    char szExe[4096];
    // readlink does not terminate, hence size - 1 and the explicit '\0' on the next line.
    const ssize_t n = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
    ASSERT_GT(n, 0);
    szExe[n] = '\0';
    wchar_t sz[4096];
    const DWORD nChars = GetModuleFileNameW(nullptr, sz, 4096);
    EXPECT_EQ(nChars, static_cast<DWORD>(n));  // ASCII path in the build tree
    char szA[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, szA, 4096), static_cast<DWORD>(n));
    EXPECT_STREQ(szA, szExe);
    wchar_t szSmall[4];
    // A buffer of 4 gets 3 characters and the terminator, and the return is the buffer size.
    EXPECT_EQ(GetModuleFileNameW(nullptr, szSmall, 4), 4u);
    EXPECT_EQ(std::wcslen(szSmall), 3u);
}

TEST(PortabilitySystem, EnvironmentAndDirectory) {
    ASSERT_TRUE(SetEnvironmentVariable(L"YV_PORTABILITY_TEST", L"\u00e9t\u00e9"));
    // The wide value is stored in the environment as UTF-8.
    EXPECT_STREQ(getenv("YV_PORTABILITY_TEST"), "\xC3\xA9t\xC3\xA9");
    wchar_t sz[8];
    // "été" is 3 wide characters. A buffer of 3 is too small, so the next call returns the size
    // needed with the terminator, 4.
    EXPECT_EQ(GetEnvironmentVariableW(L"YV_PORTABILITY_TEST", sz, 4), 3u);  // fits with terminator
    EXPECT_STREQ(sz, L"\u00e9t\u00e9");
    EXPECT_EQ(GetEnvironmentVariableW(L"YV_PORTABILITY_TEST", sz, 3), 4u);  // length + 1
    EXPECT_EQ(GetEnvironmentVariableW(L"YV_PORTABILITY_TEST", nullptr, 0), 4u);
    char sz8[8];
    // The narrow form returns the UTF-8 byte count: 2 + 1 + 2 = 5.
    EXPECT_EQ(GetEnvironmentVariableA("YV_PORTABILITY_TEST", sz8, 8), 5u);
    // A null value removes the variable.
    ASSERT_TRUE(SetEnvironmentVariable(L"YV_PORTABILITY_TEST", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(L"YV_PORTABILITY_TEST", sz, 8), 0u);
    EXPECT_EQ(getenv("YV_PORTABILITY_TEST"), nullptr);

    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof szOld), nullptr);
    char szDir[] = "/tmp/yv_portability_dir_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    // The subdirectory's name is the UTF-8 bytes C3 A9. Converted to wide, it checks that
    // SetCurrentDirectoryW turns it back into the same bytes.
    const std::string sub = std::string(szDir) + "/\xC3\xA9";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    wchar_t* pwsz = yv::rt::pszUtf8ToWideDup(sub.c_str());
    EXPECT_TRUE(SetCurrentDirectoryW(pwsz));
    char szNow[4096];
    ASSERT_NE(getcwd(szNow, sizeof szNow), nullptr);
    EXPECT_EQ(std::string(szNow), sub);
    // Goes back to the former directory before the two created ones are removed.
    EXPECT_TRUE(SetCurrentDirectoryA(szOld));
    std::free(pwsz);
    rmdir(sub.c_str());
    rmdir(szDir);
    EXPECT_FALSE(SetCurrentDirectoryW(L"/nonexistent/yv"));
}

// Sums what each thread adds: 1 + 10 = 11 once both have run.
std::atomic<int> gnThreadRuns{0};
void VoidRoutine(void* p) {
    gnThreadRuns += *static_cast<int*>(p);
}
unsigned UnsignedRoutine(void* p) {
    gnThreadRuns += *static_cast<int*>(p);
    return 0;
}

TEST(PortabilitySystem, ThreadsRunDetached) {
    static int one = 1, ten = 10;  // outlive the test if a thread were late
    gnThreadRuns = 0;
    ASSERT_NE(_beginthread(&VoidRoutine, 1, &one),
              static_cast<uintptr_t>(-1));  // tiny stack raised
    unsigned nId = 0;
    ASSERT_NE(_beginthreadex(nullptr, 0, &UnsignedRoutine, &ten, 0, &nId),
              static_cast<uintptr_t>(-1));
    // The threads are detached, so the test polls for up to 30 s instead of joining them.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gnThreadRuns != 11 && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(gnThreadRuns, 11);
    errno = 0;
    // CREATE_SUSPENDED is refused, with errno set to EINVAL.
    EXPECT_EQ(_beginthreadex(nullptr, 0, &UnsignedRoutine, &ten, CREATE_SUSPENDED, nullptr),
              static_cast<uintptr_t>(-1));
    EXPECT_EQ(errno, EINVAL);
}

TEST(PortabilitySystem, MessageBoxFallsBackToTheConsole) {
    // Each style's answer is its default button, or the first button when the default number is
    // past the buttons. The text goes to stderr as "caption: message" in UTF-8.
    const struct {
        UINT uStyle;
        int nAnswer;
    } cases[] = {{MB_OK, IDOK},
                 {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
                 {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int n = MessageBoxW(nullptr, L"Disque plein \u00e9", L"Caption", c.uStyle);
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(n, c.nAnswer) << c.uStyle;
        EXPECT_EQ(text, "Caption: Disque plein \xC3\xA9\n");
    }
}

TEST(PortabilitySystem, Utf8Locale) {
    // Keeps the current LC_CTYPE name so it can be restored at the end.
    const char* pszBefore = setlocale(LC_CTYPE, nullptr);
    const std::string before = pszBefore != nullptr ? pszBefore : "C";
    const char* psz = SetLocaleUTF8();
    ASSERT_NE(psz, nullptr);  // C.UTF-8 is built into the C library
    const std::string name = psz;
    EXPECT_TRUE(name.find("UTF-8") != std::string::npos || name.find("utf8") != std::string::npos);
    // UnsetLocale returns LC_CTYPE to "C".
    UnsetLocale(LC_CTYPE);
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
    setlocale(LC_CTYPE, before.c_str());
}

}  // namespace
