// Clock source, local/UTC conversions and CXTime (see clock.h).
//
// This file asks the C library for 64-bit time_t on 32-bit systems, so that dates after
// January 2038 convert on i386 too (the build gives every source 64-bit file offsets, which
// that needs); no time_t crosses its interface (times are int64_t).
#ifndef _TIME_BITS
#define _TIME_BITS 64
#endif

#include "datetime/clock.h"

#include "datetime/calendar.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace yv::dt {

namespace {

// Reads CLOCK_REALTIME and keeps microseconds by dividing the nanoseconds by 1000, so 123456789 ns
// gives 123456 µs. This is the reader installed in gpfnLire by default.
Instant LireSysteme() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec / 1000)};
}

// Default clock setter. It sets whole seconds only (tv_usec stays 0) and returns 0 or the errno
// left by settimeofday.
int ReglerSysteme(int64_t nSecondes) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(nSecondes);
    // With a 32-bit time_t, a value such as 2^31 does not survive the cast and back. It is refused
    // with EOVERFLOW instead of setting a wrapped time.
    if (static_cast<int64_t>(tv.tv_sec) != nSecondes) return EOVERFLOW;
    return settimeofday(&tv, nullptr) == 0 ? 0 : errno;
}

// The installed reader and setter. SetClockSource swaps them, and LitHorloge and SetLocalTime load
// them on each call; atomics let these run from different threads without a data race.
std::atomic<Instant (*)()> gpfnLire{&LireSysteme};
std::atomic<int (*)(int64_t)> gpfnRegler{&ReglerSysteme};

// Seconds between 1 January 1601 and 1 January 1970.
constexpr int64_t kSecondes1601A1970 = 11644473600LL;

// Builds a struct tm from 1-based fields: the year is stored minus 1900 and the month minus 1, so
// month 3 becomes tm_mon 2. tm_isdst -1 lets mktime choose whether daylight saving applies.
std::tm TmDepuis(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return t;
}

std::tm TmDepuis(const CDateTimeBase& dt) {
    return TmDepuis(dt.nAnnee(), dt.nMois(), dt.nJour(), dt.nHeure(), dt.nMinute(), dt.nSeconde());
}

// Inverse of TmDepuis: adds back 1900 and 1 before Set. Milliseconds come separately since struct
// tm has none.
void PoseDepuisTm(CDateTimeBase& dt, const std::tm& t, int nMilli) {
    dt.Set(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, nMilli);
}

// tm_wday (0 for Sunday) becomes the day of week as is, each field is narrowed to 16 bits, and
// milliseconds come from the caller.
SystemTime SystemDepuisTm(const std::tm& t, int nMilli) {
    SystemTime st{};
    st.wYear = static_cast<uint16_t>(t.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
    st.wDay = static_cast<uint16_t>(t.tm_mday);
    st.wHour = static_cast<uint16_t>(t.tm_hour);
    st.wMinute = static_cast<uint16_t>(t.tm_min);
    st.wSecond = static_cast<uint16_t>(t.tm_sec);
    st.wMilliseconds = static_cast<uint16_t>(nMilli);
    return st;
}

// Formats into a 96-byte stack buffer and widens the result; a negative snprintf return gives the
// empty text.
std::wstring Texte(const char* fmt, auto... args) {
    char buf[96];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return VersLarge(std::string_view(buf, n < 0 ? 0 : static_cast<size_t>(n)));
}

}  // namespace

// ---------------------------------------------------------------- local zone name

namespace {
// Part of a path after its "zoneinfo/" folder and the variant folders "posix/" and "right/";
// empty when the path holds no such folder.
std::string_view ApresZoneinfo(std::string_view chemin) {
    // rfind takes the last "zoneinfo/" in the path, and 9 is that folder name's length. So
    // "/usr/share/zoneinfo/posix/Europe/Paris" leaves "posix/Europe/Paris" before the variant
    // folders are stripped.
    const size_t n = chemin.rfind("zoneinfo/");
    if (n == std::string_view::npos) return {};
    std::string_view nom = chemin.substr(n + 9);
    for (std::string_view variante : {"posix/", "right/"})
        if (nom.substr(0, variante.size()) == variante) nom.remove_prefix(variante.size());
    return nom;
}
}  // namespace

// When TZ is set, the link is never consulted. A zoneinfo path is cut to its zone name, and other
// text is returned as given after dropping a leading ':' (":Europe/Paris" gives "Europe/Paris").
// An empty value or a lone ':' yields "UTC".
std::wstring NomFuseauDepuis(const char* pszTZ, std::string_view lien) {
    if (pszTZ) {
        std::string_view tz(pszTZ);
        if (!tz.empty() && tz[0] == ':') tz.remove_prefix(1);
        if (tz.empty()) return L"UTC";
        const std::string_view nom = ApresZoneinfo(tz);
        return VersLarge(nom.empty() ? tz : nom);
    }
    // Without TZ, a link target outside any zoneinfo folder, or an empty one, yields "UTC".
    const std::string_view nom = ApresZoneinfo(lien);
    return nom.empty() ? std::wstring(L"UTC") : VersLarge(nom);
}

std::wstring NomFuseauLocal() {
    char lien[4096];
    // readlink appends no terminator, so its returned length bounds the view. A failure, or a file
    // that is not a link, returns -1 and gives an empty view.
    const ssize_t n = readlink("/etc/localtime", lien, sizeof lien - 1);
    const std::string_view sLien(lien, n > 0 ? static_cast<size_t>(n) : 0);
    return NomFuseauDepuis(std::getenv("TZ"), sLien);
}

// ---------------------------------------------------------------- clock source

ClockSource SetClockSource(const ClockSource& src) {
    // A null member of `src` installs the matching system function, so {nullptr, nullptr} restores
    // the defaults. The two pointers are exchanged one after the other, not as a single atomic
    // step.
    ClockSource avant{gpfnLire.exchange(src.pfnLire ? src.pfnLire : &LireSysteme),
                      gpfnRegler.exchange(src.pfnRegler ? src.pfnRegler : &ReglerSysteme)};
    return avant;
}

ClockSource ClockSourceSysteme() {
    return {&LireSysteme, &ReglerSysteme};
}

Instant LitHorloge() {
    return gpfnLire.load()();
}

// The cast round trip rejects stamps a 32-bit time_t cannot hold before localtime_r is asked.
// localtime_r can still fail when the year does not fit tm_year.
bool VersLocal(int64_t t, std::tm& out) {
    const time_t tt = static_cast<time_t>(t);
    return static_cast<int64_t>(tt) == t && localtime_r(&tt, &out) != nullptr;
}

bool VersUTC(int64_t t, std::tm& out) {
    const time_t tt = static_cast<time_t>(t);
    return static_cast<int64_t>(tt) == t && gmtime_r(&tt, &out) != nullptr;
}

// Works on a copy because mktime normalises its argument. The caller's tm_isdst is discarded so
// the C library decides daylight saving for the given wall time.
bool DepuisLocal(const std::tm& in, int64_t& t) {
    std::tm c = in;
    c.tm_isdst = -1;
    c.tm_wday = -1;  // mktime returns -1 both for failure and for 23:59:59 31 Dec 1969
    const time_t r = mktime(&c);
    // mktime fills tm_wday on success, so only a -1 result whose tm_wday is still -1 counts as
    // failure.
    if (r == static_cast<time_t>(-1) && c.tm_wday == -1) return false;
    t = static_cast<int64_t>(r);
    return true;
}

// timegm also normalises its argument, hence the copy. Its result, -1 included, is passed on as
// the stamp.
int64_t DepuisUTC(const std::tm& in) {
    std::tm c = in;
    return static_cast<int64_t>(timegm(&c));
}

// One clock reading feeds both the fields and the milliseconds. If the seconds cannot be
// converted, the default-constructed date-time is returned.
CDateTimeBase MaintenantLocal() {
    const Instant i = LitHorloge();
    CDateTimeBase dt;
    std::tm t{};
    if (VersLocal(i.nSecondes, t)) PoseDepuisTm(dt, t, i.nMicrosecondes / 1000);
    return dt;
}

CDateTimeBase MaintenantUTC() {
    const Instant i = LitHorloge();
    CDateTimeBase dt;
    std::tm t{};
    if (VersUTC(i.nSecondes, t)) PoseDepuisTm(dt, t, i.nMicrosecondes / 1000);
    return dt;
}

// Reads the same wall-clock fields once as UTC and once as local time and subtracts the stamps. In
// a zone one hour ahead of UTC, local 12:00 read as UTC is 3600 seconds later than the stamp of
// local 12:00, giving +3600.
bool DecalageLocal(const CDateTimeBase& local, int32_t& nSecondes) {
    const std::tm t = TmDepuis(local);
    int64_t tl;
    if (!DepuisLocal(t, tl)) return false;
    nSecondes = static_cast<int32_t>(DepuisUTC(t) - tl);
    return true;
}

// On an unconvertible reading the record falls back to the Unix epoch fields, while the
// milliseconds still come from the reading.
void GetLocalTime(SystemTime& st) {
    const Instant i = LitHorloge();
    std::tm t{};
    if (!VersLocal(i.nSecondes, t)) t = TmDepuis(1970, 1, 1, 0, 0, 0);
    st = SystemDepuisTm(t, i.nMicrosecondes / 1000);
}

// Only the date and whole-second fields are used; the record's milliseconds and day of week are
// ignored. A local time mktime cannot convert gives EINVAL without calling the setter.
int SetLocalTime(const SystemTime& st) {
    int64_t t;
    if (!DepuisLocal(TmDepuis(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond), t))
        return EINVAL;
    // The installed setter decides the result, so under a test clock source the machine clock is
    // not touched.
    return gpfnRegler.load()(t);
}

// A zero year or month is refused up front. Otherwise TmDepuis would store month -1, and mktime
// would move it to December of the previous year.
bool bLocalVersUTC(const SystemTime& local, SystemTime& utc) {
    if (local.wYear == 0 || local.wMonth == 0) return false;
    int64_t t;
    std::tm u{};
    if (!DepuisLocal(TmDepuis(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                              local.wSecond),
                     t) ||
        !VersUTC(t, u))
        return false;
    // The milliseconds pass through unchanged, while the day of week comes from the converted UTC
    // fields.
    utc = SystemDepuisTm(u, local.wMilliseconds);
    return true;
}

// Reads the record as UTC through timegm, then converts the stamp to local fields. A zero year or
// month is refused for the same reason as in bLocalVersUTC.
bool bUTCVersLocal(const SystemTime& utc, SystemTime& local) {
    if (utc.wYear == 0 || utc.wMonth == 0) return false;
    std::tm l{};
    if (!VersLocal(DepuisUTC(TmDepuis(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                                      utc.wSecond)),
                   l))
        return false;
    local = SystemDepuisTm(l, utc.wMilliseconds);
    return true;
}

// ---------------------------------------------------------------- CDateTimeBase clock parts

void CDateTimeBase::InitDateCourante() {
    *this = MaintenantLocal();
}
void CDateTimeBase::InitDateCouranteUTC() {
    *this = MaintenantUTC();
}

// Round-trips through a clock record; on any failure the object keeps its previous value.
bool CDateTimeBase::bLocal2UTC() {
    SystemTime l, u;
    if (nVersSysteme(l) != kOk || !bLocalVersUTC(l, u)) return false;
    InitDate(u);
    return true;
}

bool CDateTimeBase::bUTC2Local() {
    SystemTime u, l;
    if (nVersSysteme(u) != kOk || !bUTCVersLocal(u, l)) return false;
    InitDate(l);
    return true;
}

// ---------------------------------------------------------------- CXTime

CXTime::CXTime() {
    // The default is day 1 of January of year 0 (tm_year -1900) at midnight. The -1 in tm_wday and
    // tm_yday marks them as not computed.
    m_tm.tm_mday = 1;
    m_tm.tm_mon = 0;
    m_tm.tm_year = -1900;
    m_tm.tm_wday = -1;
    m_tm.tm_yday = -1;
}

// A month or day below its range is raised to January or 1, while larger values and the time
// fields are stored as given. nDst goes to tm_isdst.
CXTime::CXTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde, int nDst)
    : CXTime() {
    m_tm.tm_year = nAnnee - 1900;
    m_tm.tm_mon = nMois <= 0 ? 0 : nMois - 1;
    m_tm.tm_mday = nJour < 1 ? 1 : nJour;
    m_tm.tm_hour = nHeure;
    m_tm.tm_min = nMinute;
    m_tm.tm_sec = nSeconde;
    m_tm.tm_isdst = nDst;
}

// Rebuilding through the constructor resets tm_wday, tm_yday and tm_isdst to -1. The milliseconds
// are stored without a range check.
void CXTime::SetTime(int nAnnee, int nMois, int nJour, int nHeure, int nMinute, int nSeconde,
                     int nMilli) {
    *this = CXTime(nAnnee, nMois, nJour, nHeure, nMinute, nSeconde, -1);
    m_nMilli = nMilli;
}

void CXTime::SetTime(const SystemTime& st, int nDst) {
    *this = CXTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDst);
    // The record's day of week is copied as is rather than computed from the date.
    m_tm.tm_wday = st.wDayOfWeek;
    m_nMilli = st.wMilliseconds;
}

// Takes every field of `t`, tm_isdst, tm_wday and tm_yday included, with no clamping.
void CXTime::SetTime(const std::tm& t, int nMilli) {
    m_tm = t;
    m_nMilli = nMilli;
}

void CXTime::SetTime(const CDateTimeBase& dt) {
    SetTime(dt.nAnnee(), dt.nMois(), dt.nJour(), dt.nHeure(), dt.nMinute(), dt.nSeconde(),
            dt.nMilli());
}

// `v` counts 100-ns units: v / 10000 gives milliseconds and % 1000 keeps the part below one
// second, so v = 12345678 gives 234 ms.
void CXTime::SetTime(const FileTime& ft) {
    const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    SetTimeT(FileTimeToUnixTime(ft));
    // Must follow SetTimeT, which goes through SetTime(tm, 0) and resets m_nMilli to 0. If the
    // local conversion fails, m_tm keeps its old value but the milliseconds are still replaced.
    m_nMilli = static_cast<int32_t>(v / 10000 % 1000);
}

// Leaves the object, milliseconds included, untouched when the stamp cannot be converted; on
// success the milliseconds become 0.
void CXTime::SetTimeT(int64_t t) {
    std::tm l{};
    if (VersLocal(t, l)) SetTime(l, 0);
}

void CXTime::SetUTCTime(int64_t t) {
    std::tm u{};
    if (VersUTC(t, u)) SetTime(u, 0);
}

// Only the first 8 characters must be digits; later ones are ignored. The current time of day and
// milliseconds are kept, while the constructor raises a month or day of 00 to January or 1 and
// resets the weekday and daylight fields.
bool CXTime::bSetJXDate(std::wstring_view s) {
    if (s.size() < 8 || !bTousChiffres(s.substr(0, 8))) return false;
    const int nH = m_tm.tm_hour, nMi = m_tm.tm_min, nS = m_tm.tm_sec, nMs = m_nMilli;
    *this = CXTime(ValeurChiffres(s, 0, 4), ValeurChiffres(s, 4, 2), ValeurChiffres(s, 6, 2), nH,
                   nMi, nS, -1);
    m_nMilli = nMs;
    return true;
}

namespace {
// Reads HHMM[SS][CC|mmm] into t; `bMax` completes missing seconds and fraction with their
// highest values.
bool LitHeureJX(std::wstring_view s, std::tm& t, int32_t& nMilli, bool bMax) {
    // Every character must be a digit, even those past the ninth, which are otherwise not read.
    // The check precedes any write, so `t` is unchanged on failure, and only the time fields of
    // `t` are ever written.
    if (s.size() < 4 || !bTousChiffres(s)) return false;
    t.tm_hour = ValeurChiffres(s, 0, 2);
    t.tm_min = ValeurChiffres(s, 2, 2);
    t.tm_sec = s.size() >= 6 ? ValeurChiffres(s, 4, 2) : (bMax ? 59 : 0);
    // Eight digits hold hundredths: "12345678" gives 780 ms, or 789 when bMax fills the missing
    // last digit with 9. Nine or more digits hold milliseconds.
    if (s.size() == 8)
        nMilli = ValeurChiffres(s, 6, 2) * 10 + (bMax ? 9 : 0);
    else if (s.size() >= 9)
        nMilli = ValeurChiffres(s, 6, 3);
    else
        nMilli = bMax ? 999 : 0;
    return true;
}
}  // namespace

// Changes only the time fields and milliseconds, keeping the date.
bool CXTime::bSetJXTime(std::wstring_view s) {
    return LitHeureJX(s, m_tm, m_nMilli, false);
}
bool CXTime::bSetJXTimeMax(std::wstring_view s) {
    return LitHeureJX(s, m_tm, m_nMilli, true);
}

bool CXTime::bSetJXDateTime(std::wstring_view s, int nDst) {
    // The space after the date is optional; when present, the time part starts at index 9 instead
    // of 8. The time part must hold at least six digits.
    if (s.size() < 16) return false;
    const bool bEspace = s[8] == L' ';
    const std::wstring_view d = s.substr(0, 8);
    const std::wstring_view h = s.substr(bEspace ? 9 : 8);
    if (!bTousChiffres(d) || h.size() < 6 || !bTousChiffres(h)) return false;
    int nMs = 0;
    // Eight time digits are hundredths (times 10) and nine are milliseconds; any other count gives
    // 0 ms.
    if (h.size() == 8)
        nMs = ValeurChiffres(h, 6, 2) * 10;
    else if (h.size() == 9)
        nMs = ValeurChiffres(h, 6, 3);
    *this = CXTime(ValeurChiffres(d, 0, 4), ValeurChiffres(d, 4, 2), ValeurChiffres(d, 6, 2),
                   ValeurChiffres(h, 0, 2), ValeurChiffres(h, 2, 2), ValeurChiffres(h, 4, 2), nDst);
    m_nMilli = nMs;
    return true;
}

bool CXTime::bSetJXDateTimeMin(std::wstring_view s) {
    // Building in a copy leaves *this unchanged when either the date or the time part fails.
    CXTime r;
    if (!r.bSetJXDate(s)) return false;
    r.m_tm.tm_hour = r.m_tm.tm_min = r.m_tm.tm_sec = 0;
    r.m_nMilli = 0;
    // The time digits must follow the date directly: a separating space is not a digit and makes
    // the parse fail, as do one to three trailing characters.
    if (s.size() > 8 && !LitHeureJX(s.substr(8), r.m_tm, r.m_nMilli, false)) return false;
    *this = r;
    return true;
}

bool CXTime::bSetJXDateTimeMax(std::wstring_view s) {
    CXTime r;
    if (!r.bSetJXDate(s)) return false;
    // With no time text the result is the last millisecond of the day, 23:59:59.999. With "1230"
    // after the date it is 12:30:59.999.
    r.m_tm.tm_hour = 23, r.m_tm.tm_min = 59, r.m_tm.tm_sec = 59;
    r.m_nMilli = 999;
    if (s.size() > 8 && !LitHeureJX(s.substr(8), r.m_tm, r.m_nMilli, true)) return false;
    *this = r;
    return true;
}

std::wstring CXTime::GetJXDate() const {
    return Texte("%04d%02d%02d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
}

// `p` is dereferenced, so it must not be null; the fields are passed back 1-based.
void CXTime::GetJXDateTime(CDateTime* p) const {
    p->Set(m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday, m_tm.tm_hour, m_tm.tm_min,
           m_tm.tm_sec, m_nMilli);
}

std::wstring CXTime::GetJXTimeHHMMSS() const {
    return Texte("%02d%02d%02d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
}

std::wstring CXTime::GetJXTimeHHMM() const {
    return Texte("%02d%02d", m_tm.tm_hour, m_tm.tm_min);
}

std::wstring CXTime::GetJXTimeAAAAMMJJ_HHMMSS() const {
    return GetJXDate() + L" " + GetJXTimeHHMMSS();
}

// Appends the milliseconds as three digits to HHMMSS, giving nine digits in all.
std::wstring CXTime::GetJXTimeHHMMSSCCm() const {
    return GetJXTimeHHMMSS() + Texte("%03d", m_nMilli);
}

std::wstring CXTime::GetJXTimeAAAAMMJJHHMMSSCCm() const {
    return GetJXDate() + GetJXTimeHHMMSSCCm();
}

std::wstring CXTime::GetJXTimeReadable() const {
    return Texte("%02d/%02d/%04d %02d:%02d:%02d,%03d", m_tm.tm_mday, m_tm.tm_mon + 1,
                 m_tm.tm_year + 1900, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

std::wstring CXTime::GetJXTimeReadableSS() const {
    return Texte("%02d/%02d/%04d %02d:%02d:%02d", m_tm.tm_mday, m_tm.tm_mon + 1,
                 m_tm.tm_year + 1900, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
}

// strftime returns 0 when the result plus its terminator does not fit in 512 bytes. So an overlong
// result, like a null format, gives the empty string.
std::string CXTime::Format(const char* pszFormat) const {
    char buf[512];
    const size_t n = pszFormat ? strftime(buf, sizeof buf, pszFormat, &m_tm) : 0;
    return std::string(buf, n);
}

std::wstring CXTime::FormatToOdbcDate() const {
    return Texte("{d '%04d-%02d-%02d'}", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
}

std::wstring CXTime::FormatToOdbcTime() const {
    return Texte("{t '%02d:%02d:%02d.%03d'}", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

std::wstring CXTime::FormatToOdbcTimeStamp() const {
    return Texte("{ts '%04d-%02d-%02d %02d:%02d:%02d.%03d'}", m_tm.tm_year + 1900, m_tm.tm_mon + 1,
                 m_tm.tm_mday, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

std::wstring CXTime::FormatToSQLServerTimeStamp() const {
    return Texte("%04d%02d%02d %02d:%02d:%02d.%03d", m_tm.tm_year + 1900, m_tm.tm_mon + 1,
                 m_tm.tm_mday, m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilli);
}

// Years 1 to 65535 are accepted because the record stores the year in 16 unsigned bits. The day of
// week is recomputed from the calendar, keeping tm_wday only when JourGregorien fails.
bool CXTime::bGetAsSystemTime(SystemTime& st) const {
    const int y = m_tm.tm_year + 1900;
    if (y < 1 || y > 65535) return false;
    st = SystemDepuisTm(m_tm, m_nMilli);
    int32_t n;
    if (JourGregorien(m_tm.tm_mday, m_tm.tm_mon + 1, y, n))
        st.wDayOfWeek = static_cast<uint16_t>(nJourDeLaSemaine(n));
    return true;
}

bool CXTime::bGetAsFileTime(FileTime& ft) const {
    int64_t t;
    // The fields are read as local time through mktime. Stamps before 1601 cannot be expressed as
    // an unsigned count and are refused.
    if (!DepuisLocal(m_tm, t) || t < -kSecondes1601A1970) return false;
    // Stamp 0 with 250 ms gives 11644473600 × 10^7 + 250 × 10^4 = 116444736002500000 units.
    const uint64_t v = static_cast<uint64_t>(t + kSecondes1601A1970) * 10000000ULL +
                       static_cast<uint64_t>(m_nMilli) * 10000ULL;
    ft.dwLowDateTime = static_cast<uint32_t>(v);
    ft.dwHighDateTime = static_cast<uint32_t>(v >> 32);
    return true;
}

int64_t CXTime::nGetTime32_t() const {
    int64_t t;
    return DepuisLocal(m_tm, t) ? t : -1;
}

int64_t CXTime::nGetTime32_t_UTC() const {
    return DepuisUTC(m_tm);
}

FileTime CXTime::UnixTimeToFileTime(int64_t t) {
    // Whole seconds only: stamp 0 gives 116444736000000000, split into its low and high 32-bit
    // words.
    const uint64_t v = static_cast<uint64_t>(t + kSecondes1601A1970) * 10000000ULL;
    return {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
}

int64_t CXTime::FileTimeToUnixTime(const FileTime& ft) {
    const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // The unsigned division truncates to whole seconds before the 1601 offset is removed.
    return static_cast<int64_t>(v / 10000000ULL) - kSecondes1601A1970;
}

int64_t CXTime::SystemTimeToUnixTime(const SystemTime& st) {
    // The fields are read as UTC; the record's milliseconds and day of week are ignored.
    return DepuisUTC(TmDepuis(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond));
}

SystemTime CXTime::UnixTimeToSystemTime(int64_t t) {
    std::tm u{};
    // An unconvertible stamp gives the epoch fields; the milliseconds are always 0.
    if (!VersUTC(t, u)) u = TmDepuis(1970, 1, 1, 0, 0, 0);
    return SystemDepuisTm(u, 0);
}

bool CXTime::Local2UTC(const std::tm& in, std::tm& out) {
    int64_t t;
    return DepuisLocal(in, t) && VersUTC(t, out);
}

bool CXTime::UTC2Local(const std::tm& in, std::tm& out) {
    return VersLocal(DepuisUTC(in), out);
}

// Compares the stored fields from year down to milliseconds, and the first difference decides.
// tm_isdst and the weekday are not compared, and fields are not normalised.
int CXTime::nCompare(const CXTime& o) const {
    const int a[7] = {m_tm.tm_year, m_tm.tm_mon, m_tm.tm_mday, m_tm.tm_hour,
                      m_tm.tm_min,  m_tm.tm_sec, m_nMilli};
    const int b[7] = {o.m_tm.tm_year, o.m_tm.tm_mon, o.m_tm.tm_mday, o.m_tm.tm_hour,
                      o.m_tm.tm_min,  o.m_tm.tm_sec, o.m_nMilli};
    for (int i = 0; i < 7; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Milliseconds are set after SetTimeT, which resets them to 0; both come from the same clock
// reading.
void CXTime::SetFromLocalTime() {
    const Instant i = LitHorloge();
    SetTimeT(i.nSecondes);
    m_nMilli = i.nMicrosecondes / 1000;
}

void CXTime::SetFromUTCTime() {
    const Instant i = LitHorloge();
    SetUTCTime(i.nSecondes);
    m_nMilli = i.nMicrosecondes / 1000;
}

}  // namespace yv::dt
