// Win32-style clock and file-time functions.
//
// _FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC; Unix time t seconds is
// t * 10,000,000 + 116444736000000000.  Windows treats values above 2^63 - 1 as invalid, which
// bounds dates to the year 30827.
//
// UTC breakdowns use the proleptic Gregorian day-count algorithms below (days_from_civil and
// civil_from_days, exact for any 64-bit day number), so they need no time_t and behave the same
// on i386, whose time_t ends in 2038.  Local time needs the C library (localtime_r for the
// offset of an instant, mktime for the instant of a local reading).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <limits>

#include "runtime/portability.h"

namespace {

// Seconds between the two epochs; multiplied by 10,000,000 it matches the offset stated above.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr int64_t kSecondsPerDay = 86400;
// File times above INT64_MAX are rejected by the conversions below.
constexpr uint64_t kFileTimeMax = static_cast<uint64_t>(INT64_MAX);

// Rounds toward minus infinity, unlike the / operator; FloorDiv(-1, 86400) is -1, so the instant
// one second before 1970 falls on the day before.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (m 1-12).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March so that February, with its leap day, comes last; January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // doy is the day within the March-based year; for 1970-01-01 it is 306, and the whole function
    // returns 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // yoe is the year within the 400-year era, and the subtractions remove the leap days it
    // contains.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 become January and February.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Breaks Unix seconds down in UTC.
void BreakDownUTC(int64_t t, int nMilliseconds, _SYSTEMTIME* pst) {
    const int64_t days = FloorDiv(t, kSecondsPerDay);
    const int64_t secs = t - days * kSecondsPerDay;
    int64_t y;
    int m, d;
    CivilFromDays(days, y, m, d);
    pst->wYear = static_cast<WORD>(y);
    pst->wMonth = static_cast<WORD>(m);
    pst->wDay = static_cast<WORD>(d);
    // days % 7 can be negative before 1970; adding 11 keeps it positive, so day -1 gives 3, a
    // Wednesday, and day 0 gives 4.
    pst->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    pst->wHour = static_cast<WORD>(secs / 3600);
    pst->wMinute = static_cast<WORD>(secs / 60 % 60);
    pst->wSecond = static_cast<WORD>(secs % 60);
    pst->wMilliseconds = static_cast<WORD>(nMilliseconds);
}

void FromTm(const struct tm& tm, int nMilliseconds, _SYSTEMTIME* pst) {
    pst->wYear = static_cast<WORD>(tm.tm_year + 1900);
    pst->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    pst->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    pst->wDay = static_cast<WORD>(tm.tm_mday);
    pst->wHour = static_cast<WORD>(tm.tm_hour);
    pst->wMinute = static_cast<WORD>(tm.tm_min);
    pst->wSecond = static_cast<WORD>(tm.tm_sec);
    pst->wMilliseconds = static_cast<WORD>(nMilliseconds);
}

bool bFitsTimeT(int64_t t) {
    return t >= static_cast<int64_t>(std::numeric_limits<time_t>::min()) &&
           t <= static_cast<int64_t>(std::numeric_limits<time_t>::max());
}

// mktime on local broken-down fields; false when they cannot be converted (a sentinel in
// tm_wday tells a genuine -1 from the failure).
bool bLocalToUnix(struct tm tm, int64_t& t) {
    tm.tm_isdst = -1;
    tm.tm_wday = -1;
    const time_t r = mktime(&tm);
    if (r == static_cast<time_t>(-1) && tm.tm_wday == -1) return false;
    t = static_cast<int64_t>(r);
    return true;
}

// Unix seconds + sub-second 100 ns units -> file time; false outside the file-time range.
bool bUnixToFileTime(int64_t t, int64_t n100ns, uint64_t& n) {
    if (t < -kSecondsFrom1601To1970 ||
        t > static_cast<int64_t>(kFileTimeMax / kFileTimePerSecond) - kSecondsFrom1601To1970)
        return false;
    n = static_cast<uint64_t>(t + kSecondsFrom1601To1970) * kFileTimePerSecond +
        static_cast<uint64_t>(n100ns);
    return n <= kFileTimeMax;
}

int64_t FileTimeSecondsUnix(uint64_t n) {
    // n is never negative, so unsigned division rounds down; instants before 1970 give negative
    // seconds.
    return static_cast<int64_t>(n / kFileTimePerSecond) - kSecondsFrom1601To1970;
}

struct timespec Now() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

int DefaultSetSystemClock(const struct timespec* pts) {
    return clock_settime(CLOCK_REALTIME, pts);
}

// Shared by every caller of SetLocalTime and replaced through SetSystemClockFunction.
PFN_SETSYSTEMCLOCK gpfnSetSystemClock = &DefaultSetSystemClock;

int FdOf(HANDLE h) {
    // The handle carries a file descriptor as its pointer value; a negative value means an invalid
    // handle.
    return static_cast<int>(reinterpret_cast<intptr_t>(h));
}

bool bTimespecToFileTime(const struct timespec& ts, _FILETIME* pft) {
    uint64_t n;
    if (!bUnixToFileTime(static_cast<int64_t>(ts.tv_sec), ts.tv_nsec / 100, n)) return false;
    *pft = UInt64ToFileTime(n);
    return true;
}

struct timespec FileTimeToTimespec(const _FILETIME& ft) {
    // The top bit is cleared before subtracting the Unix epoch, so the difference fits in int64_t.
    const int64_t n = static_cast<int64_t>(FileTimeToUInt64(ft) & kFileTimeMax) -
                      static_cast<int64_t>(kFileTimeUnixEpoch);
    // Floor division keeps tv_nsec within [0, 999,999,900]; one tick before 1970 gives tv_sec -1
    // and tv_nsec 999,999,900.
    const int64_t sec = FloorDiv(n, static_cast<int64_t>(kFileTimePerSecond));
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>((n - sec * static_cast<int64_t>(kFileTimePerSecond)) * 100);
    return ts;
}

}  // namespace

uint64_t FileTimeToUInt64(const _FILETIME& ft) noexcept {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

_FILETIME UInt64ToFileTime(uint64_t n) noexcept {
    return _FILETIME{static_cast<DWORD>(n), static_cast<DWORD>(n >> 32)};
}

void TimeToFileTime(int64_t t, _FILETIME* pft) noexcept {
    if (pft == nullptr) return;
    // Unsigned arithmetic: an absurd t wraps instead of overflowing.
    *pft = UInt64ToFileTime(static_cast<uint64_t>(t) * kFileTimePerSecond + kFileTimeUnixEpoch);
}

void GetSystemTimeAsFileTime(_FILETIME* pft) noexcept {
    if (pft == nullptr) return;
    const struct timespec ts = Now();
    // The time is cut to whole microseconds, so the last 100-ns digit is always zero.
    const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec)) * kFileTimePerSecond +
                       static_cast<uint64_t>(ts.tv_nsec / 1000) * 10 + kFileTimeUnixEpoch;
    *pft = UInt64ToFileTime(n);
}

BOOL FileTimeToSystemTime(const _FILETIME* pft, _SYSTEMTIME* pst) noexcept {
    if (pft == nullptr || pst == nullptr) return FALSE;
    const uint64_t n = FileTimeToUInt64(*pft);
    if (n > kFileTimeMax) {
        errno = EINVAL;
        return FALSE;
    }
    // n / 10,000 counts milliseconds, and % 1000 keeps the part within the current second.
    BreakDownUTC(FileTimeSecondsUnix(n), static_cast<int>(n / 10000 % 1000), pst);
    return TRUE;
}

BOOL SystemTimeToFileTime(const _SYSTEMTIME* pst, _FILETIME* pft) noexcept {
    if (pst == nullptr || pft == nullptr) return FALSE;
    // Month and year first (month 0 is December of the year before, month 13 January after).
    const int64_t nMonths = static_cast<int64_t>(pst->wMonth) - 1;
    // With wYear 2000 and wMonth 13, nMonths is 12, giving January 2001; wMonth 0 gives December
    // 1999.
    const int64_t y = pst->wYear + FloorDiv(nMonths, 12);
    const int m = static_cast<int>(nMonths - FloorDiv(nMonths, 12) * 12) + 1;
    // wDay, and the time fields below, are added rather than validated, so day 32 of January
    // becomes February 1; wDayOfWeek is ignored.
    const int64_t days = DaysFromCivil(y, m, 1) + pst->wDay - 1;
    const int64_t t =
        days * kSecondsPerDay + pst->wHour * 3600LL + pst->wMinute * 60LL + pst->wSecond;
    uint64_t n;
    // Milliseconds are added separately so this check can reject an overflow before the sum is
    // formed.
    if (!bUnixToFileTime(t, 0, n) || kFileTimeMax - n < pst->wMilliseconds * 10000ULL) {
        errno = EINVAL;
        return FALSE;
    }
    *pft = UInt64ToFileTime(n + pst->wMilliseconds * 10000ULL);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const _FILETIME* pftUTC, _FILETIME* pftLocal) noexcept {
    if (pftUTC == nullptr || pftLocal == nullptr) return FALSE;
    const uint64_t n = FileTimeToUInt64(*pftUTC);
    const int64_t t = FileTimeSecondsUnix(n);
    struct tm tm {};
    const time_t tt = static_cast<time_t>(t);
    // localtime_r needs a time_t, which on platforms with a 32-bit time_t cannot reach instants
    // past 2038.
    if (n > kFileTimeMax || !bFitsTimeT(t) || localtime_r(&tt, &tm) == nullptr) {
        errno = EOVERFLOW;
        return FALSE;
    }
    // timegm(localtime(t)) - t is the offset of local time at that instant.
    uint64_t nLocal;
    // Adding tm_gmtoff turns UTC into local wall-clock time; the sub-second part n % 10,000,000 is
    // carried across unchanged.
    if (!bUnixToFileTime(t + tm.tm_gmtoff, static_cast<int64_t>(n % kFileTimePerSecond), nLocal)) {
        errno = EOVERFLOW;
        return FALSE;
    }
    *pftLocal = UInt64ToFileTime(nLocal);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const _FILETIME* pftLocal, _FILETIME* pftUTC) noexcept {
    if (pftLocal == nullptr || pftUTC == nullptr) return FALSE;
    const uint64_t n = FileTimeToUInt64(*pftLocal);
    if (n > kFileTimeMax) return FALSE;
    _SYSTEMTIME st;
    // The local file time is broken down as if it were UTC, and mktime then reads those fields as
    // a local reading.
    BreakDownUTC(FileTimeSecondsUnix(n), 0, &st);
    struct tm tm {};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    int64_t t;
    uint64_t nUTC;
    // bLocalToUnix lets mktime pick the DST state, which decides how a reading that repeats or is
    // skipped at a DST change is resolved.
    if (!bLocalToUnix(tm, t) ||
        !bUnixToFileTime(t, static_cast<int64_t>(n % kFileTimePerSecond), nUTC)) {
        errno = EOVERFLOW;
        return FALSE;
    }
    *pftUTC = UInt64ToFileTime(nUTC);
    return TRUE;
}

void GetLocalTime(_SYSTEMTIME* pst) noexcept {
    if (pst == nullptr) return;
    const struct timespec ts = Now();
    struct tm tm {};
    // If the local conversion fails, UTC fields are returned instead, with no error reported.
    if (localtime_r(&ts.tv_sec, &tm) == nullptr) {
        BreakDownUTC(static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000), pst);
        return;
    }
    FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000), pst);
}

void GetSystemTime(_SYSTEMTIME* pst) noexcept {
    if (pst == nullptr) return;
    const struct timespec ts = Now();
    BreakDownUTC(static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000), pst);
}

BOOL SetLocalTime(const _SYSTEMTIME* pst) noexcept {
    if (pst == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    struct tm tm {};
    tm.tm_year = pst->wYear - 1900;
    tm.tm_mon = pst->wMonth - 1;
    tm.tm_mday = pst->wDay;
    tm.tm_hour = pst->wHour;
    tm.tm_min = pst->wMinute;
    // Whole seconds in wMilliseconds roll into tm_sec, so 1500 ms adds one second and leaves
    // 500,000,000 ns.
    tm.tm_sec = pst->wSecond + pst->wMilliseconds / 1000;
    int64_t t;
    if (!bLocalToUnix(tm, t)) {
        errno = EINVAL;
        return FALSE;
    }
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(t);
    ts.tv_nsec = static_cast<long>(pst->wMilliseconds % 1000) * 1000000L;
    // Succeeds only when the installed clock function returns 0.
    return gpfnSetSystemClock(&ts) == 0 ? TRUE : FALSE;
}

PFN_SETSYSTEMCLOCK SetSystemClockFunction(PFN_SETSYSTEMCLOCK pfn) noexcept {
    const PFN_SETSYSTEMCLOCK pfnOld = gpfnSetSystemClock;
    // Passing null restores the clock_settime default; the previous function is returned so a
    // caller can restore it later.
    gpfnSetSystemClock = pfn != nullptr ? pfn : &DefaultSetSystemClock;
    return pfnOld;
}

BOOL GetFileTime(HANDLE hFile, _FILETIME* pftCreation, _FILETIME* pftAccess,
                 _FILETIME* pftWrite) noexcept {
    const int fd = FdOf(hFile);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return FALSE;
    // st_ctim records the last status change and is used only when no birth time is available.
    struct timespec tsCreation = st.st_ctim;
#ifdef STATX_BTIME
    struct statx stx {};
    // Birth time is used only when statx succeeds and sets STATX_BTIME in its mask.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME) != 0) {
        tsCreation.tv_sec = static_cast<time_t>(stx.stx_btime.tv_sec);
        tsCreation.tv_nsec = stx.stx_btime.tv_nsec;
    }
#endif
    // Times are written in order, so a later failure returns FALSE after earlier outputs were
    // already filled in.
    if (pftCreation != nullptr && !bTimespecToFileTime(tsCreation, pftCreation)) return FALSE;
    if (pftAccess != nullptr && !bTimespecToFileTime(st.st_atim, pftAccess)) return FALSE;
    if (pftWrite != nullptr && !bTimespecToFileTime(st.st_mtim, pftWrite)) return FALSE;
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const _FILETIME* /*pftCreation*/, const _FILETIME* pftAccess,
                 const _FILETIME* pftWrite) noexcept {
    const int fd = FdOf(hFile);
    if (fd < 0) {
        errno = EBADF;
        return FALSE;
    }
    struct timespec ts[2]{};
    // UTIME_OMIT makes futimens leave a time untouched, so a null argument keeps its current
    // value; the creation time is never changed.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_nsec = UTIME_OMIT;
    if (pftAccess != nullptr) ts[0] = FileTimeToTimespec(*pftAccess);
    if (pftWrite != nullptr) ts[1] = FileTimeToTimespec(*pftWrite);
    return futimens(fd, ts) == 0 ? TRUE : FALSE;
}

uint64_t GetTickCount64() noexcept {
    const struct timespec ts = Now();
    // Now reads CLOCK_REALTIME, so this counts wall-clock milliseconds since 1970 and changes when
    // the system clock is set.
    return static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec)) * 1000 +
           static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

DWORD GetTickCount() noexcept {
    // Keeps the low 32 bits, so the value wraps back to zero about every 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}
