// The clock and the conversions between local time and UTC.
//
// The current time comes from a replaceable `ClockSource` (two function pointers: read the
// UTC time, set the system clock), so that tests inject "now" and never touch the
// machine's clock. Local time is the C library's (TZ, localtime_r/mktime/timegm). Times
// are passed as 64-bit seconds since 1970 so that the 32-bit build is not limited to 2038.
//
// CXTime is the calendar time of the operating-system side (file times, time stamps): a
// C `struct tm` (month 0-11, year - 1900) plus milliseconds, with its fixed text forms.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "datetime/calendar.h"

namespace yv::dt {

struct Instant {
    int64_t nSecondes = 0;  // since 1 January 1970 UTC
    int32_t nMicrosecondes = 0;
};

struct ClockSource {
    Instant (*pfnLire)();                 // current UTC time
    int (*pfnRegler)(int64_t nSecondes);  // sets the system clock; 0 or an errno value
};

// Installs a clock source and returns the previous one. The default reads and sets the
// real system clock.
ClockSource SetClockSource(const ClockSource& src);
ClockSource ClockSourceSysteme();
Instant LitHorloge();

// Broken-down local / UTC time of a time stamp; false when the C library cannot represent it.
bool VersLocal(int64_t t, std::tm& out);
bool VersUTC(int64_t t, std::tm& out);
// Time stamp of a local broken-down time (daylight flag left to the C library).
bool DepuisLocal(const std::tm& in, int64_t& t);
int64_t DepuisUTC(const std::tm& in);

// Current moment as a date-time, local or UTC (from the clock source).
CDateTimeBase MaintenantLocal();
CDateTimeBase MaintenantUTC();
// Local time minus UTC, in seconds, at a given local date-time.
bool DecalageLocal(const CDateTimeBase& local, int32_t& nSecondes);
// Current local time as a clock record.
void GetLocalTime(SystemTime& st);
// Sets the system clock from a local clock record; 0 or an errno value (the clock is not
// changed on failure).
int SetLocalTime(const SystemTime& st);
// Local <-> UTC for clock records; false for a year or month of 0 or an unrepresentable time.
bool bLocalVersUTC(const SystemTime& local, SystemTime& utc);
bool bUTCVersLocal(const SystemTime& utc, SystemTime& local);

// Name of the local time zone in the tz database ("Europe/Paris"), for services that convert
// between named zones: the TZ environment variable, else the zone /etc/localtime links to,
// else "UTC".
std::wstring NomFuseauLocal();
// The same rule on given texts: `pszTZ` the value of TZ (null when unset), `lien` the link
// target of /etc/localtime (empty when it is no link). A leading ':' of TZ is dropped, and a
// path under a "zoneinfo" folder gives the part after it (without a "posix/" or "right/"
// variant folder); an empty TZ means UTC, as for the C library.
std::wstring NomFuseauDepuis(const char* pszTZ, std::string_view lien);

// 100-nanosecond intervals since 1 January 1601 UTC, low word first.
struct FileTime {
    uint32_t dwLowDateTime = 0, dwHighDateTime = 0;
};
static_assert(sizeof(FileTime) == 8);

class CXTime {
  public:
    std::tm m_tm{};
    int32_t m_nMilli = 0;

    CXTime();
    CXTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDst);
    virtual ~CXTime() = default;
    CXTime(const CXTime&) = default;
    CXTime& operator=(const CXTime&) = default;

    void SetTime(const CXTime& o) { *this = o; }
    void SetTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde,
                 int nMilli);
    void SetTime(const SystemTime& st, int nDst);
    void SetTime(const std::tm& t, int nMilli = 0);
    void SetTime(const CDateTimeBase& dt);
    void SetTime(const FileTime& ft);  // to local time
    void SetTimeT(int64_t t);          // local time of a time stamp
    void SetUTCTime(int64_t t);        // UTC time of a time stamp

    // From the host's digit forms. Digits only; false when too short or not digits.
    bool bSetJXDate(std::wstring_view s);                     // YYYYMMDD
    bool bSetJXTime(std::wstring_view s);                     // HHMM[SS[CC|mmm]]
    bool bSetJXDateTime(std::wstring_view s, int nDst = -1);  // YYYYMMDD[ ]HHMMSS[CC|mmm]
    // As bSetJXTime, missing fields taking their lowest (Min) or highest (Max) value.
    bool bSetJXTimeMin(std::wstring_view s) { return bSetJXTime(s); }
    bool bSetJXTimeMax(std::wstring_view s);
    // The date of the first 8 characters and the time of the rest, completed as above.
    bool bSetJXDateTimeMin(std::wstring_view s);
    bool bSetJXDateTimeMax(std::wstring_view s);

    std::wstring GetJXDate() const;  // %Y%m%d
    std::wstring GetJXTime() const { return GetJXTimeHHMMSSCCm(); }
    void GetJXDateTime(CDateTime* p) const;
    std::wstring GetJXTimeHHMMSS() const;             // %H%M%S
    std::wstring GetJXTimeHHMM() const;               // %H%M
    std::wstring GetJXTimeAAAAMMJJ_HHMMSS() const;    // %Y%m%d %H%M%S
    std::wstring GetJXTimeHHMMSSCCm() const;          // %H%M%S + %03d ms
    std::wstring GetJXTimeAAAAMMJJHHMMSSCCm() const;  // %Y%m%d%H%M%S + %03d ms
    std::wstring GetJXTimeReadable() const;           // dd/mm/yyyy hh:mm:ss,mmm
    std::wstring GetJXTimeReadableSS() const;         // dd/mm/yyyy hh:mm:ss
    std::string Format(const char* pszFormat) const;  // strftime
    std::wstring FormatToOdbcDate() const;            // {d 'yyyy-mm-dd'}
    std::wstring FormatToOdbcTime() const;            // {t 'hh:mm:ss.mmm'}
    std::wstring FormatToOdbcTimeStamp() const;       // {ts 'yyyy-mm-dd hh:mm:ss.mmm'}
    std::wstring FormatToSQLServerTimeStamp() const;  // yyyymmdd hh:mm:ss.mmm

    bool bGetAsSystemTime(SystemTime& st) const;
    bool bGetAsFileTime(FileTime& ft) const;  // the value read as local time
    int64_t nGetTime32_t() const;             // local interpretation; -1 when impossible
    int64_t nGetTime32_t_UTC() const;         // UTC interpretation
    std::tm nGetTimeTm() const { return m_tm; }

    static FileTime UnixTimeToFileTime(int64_t t);
    static int64_t FileTimeToUnixTime(const FileTime& ft);
    static int64_t SystemTimeToUnixTime(const SystemTime& st);  // record read as UTC
    static SystemTime UnixTimeToSystemTime(int64_t t);          // UTC record
    static bool Local2UTC(const std::tm& in, std::tm& out);
    static bool UTC2Local(const std::tm& in, std::tm& out);

    bool bBissextile() const { return nBissextille(m_tm.tm_year + 1900) != 0; }
    int nGetDayInMonth() const { return nJoursDansMois(m_tm.tm_mon + 1, m_tm.tm_year + 1900); }

    int nCompare(const CXTime& o) const;
    bool operator==(const CXTime& o) const { return nCompare(o) == 0; }
    bool operator!=(const CXTime& o) const { return nCompare(o) != 0; }
    bool operator<(const CXTime& o) const { return nCompare(o) < 0; }
    bool operator<=(const CXTime& o) const { return nCompare(o) <= 0; }
    bool operator>(const CXTime& o) const { return nCompare(o) > 0; }
    bool operator>=(const CXTime& o) const { return nCompare(o) >= 0; }

    static int64_t nGetCurrentTime() { return LitHorloge().nSecondes; }
    static void GetLocalTime(SystemTime& st) { dt::GetLocalTime(st); }
    // Sets the system clock; false and the errno value in *pnErrno on failure.
    static bool bSetLocalTime(const SystemTime& st, int* pnErrno = nullptr) {
        const int e = dt::SetLocalTime(st);
        if (pnErrno) *pnErrno = e;
        return e == 0;
    }
    bool bInitLocalTime() { return SetFromLocalTime(), true; }
    void SetFromLocalTime();
    void SetFromUTCTime();
};

}  // namespace yv::dt
