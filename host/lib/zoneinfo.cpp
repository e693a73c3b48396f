// Time zones from the system's zone database (zoneinfo.h).
#include "zoneinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace yvhost::zoneinfo {

namespace {

constexpr int64_t kDay = 86400;
// Offsets a TZif file may give (RFC 9636: -89999 to 93599 seconds).
constexpr int32_t kMinOffset = -89999, kMaxOffset = 93599;
// Largest zone file read (the largest of the database are a few kilobytes).
constexpr size_t kMaxFile = 1 << 20;

// C++ division truncates toward zero; this rounds toward negative infinity instead, so dates and
// instants before 1970 fall into the right era and day. Example: FloorDiv(-1, 400): q is 0, the
// remainder -1 is nonzero and the signs differ, giving -1.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The result takes the sign of b. Example: FloorMod(-3, 7) = -3 - (-1 * 7) = 4, which the weekday
// computation relies on for days before 1970.
constexpr int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// ------------------------------------------------------------------------ calendars
// Days since 1970-01-01 of a proleptic Gregorian date, and back (eras of 400 years).
constexpr int64_t GregorianDays(int64_t y, int m, int d) {
    // Counts January and February as months 11 and 12 of the previous year, so that each leap day
    // falls at the very end of a computed year.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: (153 * month + 2) / 5 yields the month starts 0, 31,
    // 61, 92 and so on, from March onward.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era holds 146097 days; the constant makes 1970-01-01 come out as 0. Traced: y 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 = 719468. Example: 2000-03-01 gives
    // 11017, that is 10957 for 2000-01-01 plus 31 plus 29.
    return era * 146097 + doe - 719468;
}

// The inverse of GregorianDays: z is shifted to count from the year-0 March 1. The yoe expression
// removes the leap days inside the era before dividing by 365, and the year is moved forward again
// for January and February.
void GregorianDate(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// The same for the Julian calendar (eras of 4 years); Julian 1970-01-01 is Gregorian
// 1970-01-14.
int64_t JulianDays(int64_t y, int m, int d) {
    // The same shape with a 4-year era of 1461 days. Traced for Julian 1970-01-01: era 492, yoe 1,
    // doy 306 give 719483, minus 719470 is 13, so 13 days after the Gregorian epoch.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 4);
    const int64_t yoe = y - era * 4;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    return era * 1461 + yoe * 365 + doy - 719470;
}

void JulianDate(int64_t z, int64_t* y, int* m, int* d) {
    z += 719470;
    const int64_t era = FloorDiv(z, 1461);
    const int64_t doe = z - era * 1461;
    // doe / 1460 takes out the leap day that closes each 4-year era. Example: doe 1460 gives (1460
    // - 1) / 365 = 3, still the fourth year.
    const int64_t yoe = (doe - doe / 1460) / 365;
    const int64_t doy = doe - 365 * yoe;
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 4 + (*m <= 2);
}

// First Gregorian day since the epoch; DateFromDays switches calendars here.
constexpr int64_t kReform = GregorianDays(1582, 10, 15);

// Proleptic Gregorian rule only, as the POSIX day rules use. Negative years work as well because
// C++ % yields 0 for every multiple of 4.
bool Leap(int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// m must be 1 to 12; any other value indexes outside kDays.
int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

// ------------------------------------------------------------------------ POSIX TZ strings
class TzReader {
  public:
    // A cursor over a POSIX TZ string. A failed read may leave the cursor partly advanced, so
    // callers abandon the whole parse on any false.
    explicit TzReader(std::string_view s) : m_s(s) {}

    bool End() const { return m_p == m_s.size(); }
    bool Take(char c) {
        if (m_p < m_s.size() && m_s[m_p] == c) return ++m_p, true;
        return false;
    }
    bool Peek(bool (*pred)(char)) const { return m_p < m_s.size() && pred(m_s[m_p]); }

    // A zone abbreviation: three or more letters, or "<" three or more letters, digits and
    // signs ">".
    bool Name() {
        // Quoted form: at least three letters, digits or signs between the brackets, and the
        // closing '>' is required.
        if (Take('<')) {
            const size_t first = m_p;
            while (m_p < m_s.size() &&
                   (Alpha(m_s[m_p]) || Digit(m_s[m_p]) || m_s[m_p] == '+' || m_s[m_p] == '-'))
                ++m_p;
            return m_p - first >= 3 && Take('>');
        }
        const size_t first = m_p;
        while (m_p < m_s.size() && Alpha(m_s[m_p])) ++m_p;
        return m_p - first >= 3;
    }

    // An unsigned number of at most `max`.
    bool Number(int max, int* out) {
        // At least one digit is required. The value is checked against max after every digit, so a
        // long digit run stops early and cannot overflow.
        if (!Peek(Digit)) return false;
        int64_t v = 0;
        while (Peek(Digit)) {
            v = v * 10 + (m_s[m_p++] - '0');
            if (v > max) return false;
        }
        *out = static_cast<int>(v);
        return true;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours at most `maxHours`.
    bool Time(int maxHours, int32_t* out) {
        // The sign is optional. Minutes and seconds are optional too, and each is capped at 59.
        // Example: "-1:00:30" gives -3630 and "5:30" gives 19800.
        const bool negative = Take('-');
        if (!negative) Take('+');
        int h = 0, m = 0, s = 0;
        if (!Number(maxHours, &h)) return false;
        if (Take(':') && (!Number(59, &m) || (Take(':') && !Number(59, &s)))) return false;
        const int32_t v = h * 3600 + m * 60 + s;
        *out = negative ? -v : v;
        return true;
    }

    // Three forms: Jn is 1 to 365 and never counts February 29; a bare n is 0 to 365 and counts
    // it; Mm.w.d is month, week 1 to 5 and weekday 0 to 6.
    bool Day(RuleDay* r) {
        int n = 0;
        if (Take('J')) {
            if (!Number(365, &n) || n < 1) return false;
            r->kind = RuleDay::Kind::Julian1;
            r->day = static_cast<int16_t>(n);
        } else if (Take('M')) {
            int m = 0, w = 0, d = 0;
            if (!Number(12, &m) || m < 1 || !Take('.') || !Number(5, &w) || w < 1 || !Take('.') ||
                !Number(6, &d))
                return false;
            r->kind = RuleDay::Kind::MonthWeekDay;
            r->month = static_cast<uint8_t>(m);
            r->week = static_cast<uint8_t>(w);
            r->day = static_cast<int16_t>(d);
        } else {
            if (!Number(365, &n)) return false;
            r->kind = RuleDay::Kind::Julian0;
            r->day = static_cast<int16_t>(n);
        }
        // Changes happen at 02:00 local unless a "/time" follows.
        r->time = 7200;
        // RFC 9636 widens the time of day to -167..167 hours.
        return !Take('/') || Time(167, &r->time);
    }

    static bool Alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static bool OffsetStart(char c) { return Digit(c) || c == '+' || c == '-'; }

  private:
    std::string_view m_s;
    size_t m_p = 0;
};

// Local seconds (since 1970-01-01 00:00 local) of a rule's day and time in year y.
int64_t RuleLocal(const RuleDay& r, int64_t y) {
    // r.time may be negative or beyond 24 hours, which moves the instant into a neighbouring day.
    int64_t days = GregorianDays(y, 1, 1);
    switch (r.kind) {
        case RuleDay::Kind::Julian1:
            // Jn skips February 29, so in a leap year every day from 60 on is pushed forward by
            // one. Example: J60 in 2024 gives 59 + 1 days after January 1, which is March 1.
            days += r.day - 1 + (Leap(y) && r.day >= 60 ? 1 : 0);
            break;
        case RuleDay::Kind::Julian0:
            days += r.day;
            break;
        case RuleDay::Kind::MonthWeekDay: {
            const int64_t first = GregorianDays(y, r.month, 1);
            const int64_t weekday =
                FloorMod(first + 4, 7);  // 1970-01-01 was a Thursday; 0 = Sunday
            // The first day of the month with weekday r.day, plus r.week - 1 weeks. Example:
            // M3.2.0 in 2024: March 1 has weekday 5, so (0 - 5 + 7) % 7 + 7 = 9, which is March
            // 10.
            int64_t dom = (r.day - weekday + 7) % 7 + 7 * (r.week - 1);
            // Week 5 means the last such weekday. At most 6 + 28 = 34 days can arise, so stepping
            // back one week always lands inside the month.
            if (dom >= DaysInMonth(y, r.month)) dom -= 7;
            days = first + dom;
            break;
        }
    }
    return days * kDay + r.time;
}

int64_t YearOf(int64_t seconds) {
    int64_t y;
    int m, d;
    GregorianDate(FloorDiv(seconds, kDay), &y, &m, &d);
    return y;
}

// Appends a period; one that starts where the last one does replaces it (a period of no
// length), one with the last one's offset continues it.
void Push(std::vector<Period>& out, int64_t start, int32_t offset) {
    // Example: Push at a start not after the last one's start with an offset equal to the one
    // before that pops the last period. Two neighbouring periods therefore never share an offset.
    if (!out.empty() && start <= out.back().start) {
        out.back().offset = offset;
        if (out.size() >= 2 && out[out.size() - 2].offset == offset) out.pop_back();
        return;
    }
    if (!out.empty() && out.back().offset == offset) return;
    out.push_back({start, offset});
}

// Returns periods in start order covering from..to. The first one is the period in force at
// `from`, whose start may lie well before it or be INT64_MIN.
std::vector<Period> RulePeriods(const PosixTz& tz, int64_t from, int64_t to) {
    std::vector<Period> out;
    if (!tz.daylight) {
        out.push_back({INT64_MIN, tz.standard});
        return out;
    }
    // The changes of the years around from..to, in the order they happen; at the same instant,
    // the change of the later year (or, in one year, the end of daylight time) comes last.
    struct Change {
        int64_t at;
        int32_t offset;
    };
    std::vector<Change> changes;
    // The years are read as local standard time and widened by two years before and one after. The
    // change in force at `from` is then among the candidates even when rule times shift changes
    // across a year boundary.
    const int64_t y0 = YearOf(from + tz.standard) - 2, y1 = YearOf(to + tz.standard) + 1;
    for (int64_t y = y0; y <= y1; ++y) {
        // The start rule is given in local standard time and the end rule in local daylight time,
        // so each subtracts its own offset to get UTC.
        changes.push_back({RuleLocal(tz.start, y) - tz.standard, tz.daylightOffset});
        changes.push_back({RuleLocal(tz.end, y) - tz.daylightOffset, tz.standard});
    }
    // stable_sort keeps the push order for equal instants, which is what the order rule above
    // depends on.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.at < b.at; });
    size_t i = 0;
    while (i < changes.size() && changes[i].at <= from) ++i;
    // No change lies at or before `from`. The offset before the first change is taken as the
    // opposite of what that change sets.
    if (i == 0)
        Push(out, INT64_MIN, changes[0].offset == tz.standard ? tz.daylightOffset : tz.standard);
    else
        Push(out, changes[i - 1].at, changes[i - 1].offset);
    // A change exactly at `to` is still included.
    for (; i < changes.size() && changes[i].at <= to; ++i)
        Push(out, changes[i].at, changes[i].offset);
    return out;
}

// ------------------------------------------------------------------------ TZif files
uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int64_t Be64(const unsigned char* p) {
    // The unsigned 64-bit value is reinterpreted as signed, so negative transition times survive.
    return static_cast<int64_t>(uint64_t(Be32(p)) << 32 | Be32(p + 4));
}

struct Header {
    char version;
    uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

bool ReadHeader(std::span<const unsigned char> b, size_t p, Header* h) {
    // Needs 44 header bytes from p, which requires p no greater than b.size(). The version byte is
    // NUL or '2' to '4', and the six counts start 20 bytes in, in this order.
    if (b.size() - p < 44 || std::memcmp(b.data() + p, "TZif", 4) != 0) return false;
    h->version = static_cast<char>(b[p + 4]);
    if (h->version != 0 && (h->version < '2' || h->version > '4')) return false;
    const unsigned char* c = b.data() + p + 20;
    h->isutcnt = Be32(c);
    h->isstdcnt = Be32(c + 4);
    h->leapcnt = Be32(c + 8);
    h->timecnt = Be32(c + 12);
    h->typecnt = Be32(c + 16);
    h->charcnt = Be32(c + 20);
    return true;
}

// Each transition takes timeSize bytes plus one type-index byte, each type 6 bytes, each leap
// record timeSize + 4 bytes, and each indicator one byte. The 64-bit arithmetic keeps 32-bit
// counts from overflowing.
uint64_t BlockSize(const Header& h, int timeSize) {
    return uint64_t(h.timecnt) * uint64_t(timeSize + 1) + uint64_t(h.typecnt) * 6 + h.charcnt +
           uint64_t(h.leapcnt) * uint64_t(timeSize + 4) + h.isstdcnt + h.isutcnt;
}

// Reads the data block at p (after its header); false when it is not well-formed.
bool ReadBlock(std::span<const unsigned char> b, size_t p, const Header& h, int timeSize,
               std::vector<Period>* transitions, int32_t* initial) {
    // Files with leap-second records or without types or abbreviations are refused, and so are
    // indicator counts other than 0 or typecnt.
    if (h.typecnt == 0 || h.charcnt == 0 || h.leapcnt != 0) return false;
    if ((h.isstdcnt != 0 && h.isstdcnt != h.typecnt) || (h.isutcnt != 0 && h.isutcnt != h.typecnt))
        return false;
    // All later reads stay within this checked size.
    if (BlockSize(h, timeSize) > b.size() - p) return false;
    const unsigned char* times = b.data() + p;
    const unsigned char* indices = times + size_t(h.timecnt) * size_t(timeSize);
    const unsigned char* types = indices + h.timecnt;
    std::vector<int32_t> offsets(h.typecnt);
    // Before the first transition: the first type of standard time, else the first type (as the
    // C library and Python read these files; zic writes that type first anyway).
    std::optional<int32_t> before;
    for (uint32_t i = 0; i < h.typecnt; ++i) {
        const unsigned char* t = types + 6 * size_t(i);
        const int32_t offset = static_cast<int32_t>(Be32(t));
        // t[4] is the daylight flag, which must be 0 or 1; t[5] indexes the abbreviation
        // characters.
        if (offset < kMinOffset || offset > kMaxOffset || t[4] > 1 || t[5] >= h.charcnt)
            return false;
        offsets[i] = offset;
        if (!before && t[4] == 0) before = offset;
    }
    transitions->clear();
    transitions->reserve(h.timecnt);
    for (uint32_t i = 0; i < h.timecnt; ++i) {
        const unsigned char* t = times + size_t(i) * size_t(timeSize);
        const int64_t at = timeSize == 8 ? Be64(t) : static_cast<int32_t>(Be32(t));
        // Transitions must strictly increase: Zone::Periods relies on this for its binary search.
        if (!transitions->empty() && at <= transitions->back().start) return false;
        if (indices[i] >= h.typecnt) return false;
        transitions->push_back({at, offsets[indices[i]]});
    }
    *initial = before.value_or(offsets[0]);
    return true;
}

// ------------------------------------------------------------------------ lookup by name
bool PlainPart(std::string_view part) {
    // Empty parts, "." and ".." are refused, so a name can hold neither a leading, trailing or
    // doubled slash nor a step out of the folder.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
        if (!TzReader::Alpha(c) && !TzReader::Digit(c) && c != '.' && c != '_' && c != '+' &&
            c != '-')
            return false;
    return true;
}

bool FileName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    for (size_t p = 0;;) {
        const size_t slash = name.find('/', p);
        // With no further slash, substr with npos takes the rest of the name.
        if (!PlainPart(name.substr(p, slash == std::string_view::npos ? slash : slash - p)))
            return false;
        if (slash == std::string_view::npos) return true;
        p = slash + 1;
    }
}

// TZDIR counts only when it is absolute and shorter than 4096 characters.
std::string Folder() {
    const char* dir = std::getenv("TZDIR");
    if (dir && dir[0] == '/' && std::strlen(dir) < 4096) return dir;
    return "/usr/share/zoneinfo";
}

struct Cached {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    std::shared_ptr<const Zone> zone;
};

// All five must match, so a replaced or rewritten file is read again.
bool Same(const Cached& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
           c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Guards every access to the map returned by Cache().
std::mutex g_cacheMutex;
std::map<std::string, Cached>& Cache() {
    // Allocated once and never freed, so the map is still usable while static objects are
    // destroyed at exit.
    static auto* cache = new std::map<std::string, Cached>;
    return *cache;
}

enum class FileAnswer { Zone, NoFile, Invalid };

// NoFile only when the path does not exist, which lets Find fall back to reading the name as a
// POSIX TZ string. Every other failure is Invalid.
FileAnswer ReadZoneFile(const std::string& path, std::shared_ptr<const Zone>* out) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileAnswer::NoFile : FileAnswer::Invalid;
    {
        std::lock_guard lock(g_cacheMutex);
        // The cache is consulted with the stat of the path before any open.
        auto it = Cache().find(path);
        if (it != Cache().end() && Same(it->second, st)) {
            *out = it->second.zone;
            return FileAnswer::Zone;
        }
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting; the S_ISREG check below refuses it anyway.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FileAnswer::Invalid;
    std::vector<unsigned char> bytes;
    // The stat is refreshed from the open descriptor, so the identity cached below is that of the
    // bytes actually read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxFile;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // Reads are retried on EINTR. A read of 0 bytes, when the file shrank, fails the whole
        // file.
        while (ok && got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) got += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!ok) return FileAnswer::Invalid;
    // Parsing happens outside the lock, so two threads may parse the same file at once; the last
    // one stored wins.
    std::shared_ptr<const Zone> zone = ParseTzif(bytes);
    if (!zone) return FileAnswer::Invalid;
    std::lock_guard lock(g_cacheMutex);
    // The database holds about two thousand names; a cache that grows beyond that was fed
    // names of other folders (TZDIR changed): start again.
    if (Cache().size() >= 4096) Cache().clear();
    Cache()[path] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, zone};
    *out = std::move(zone);
    return FileAnswer::Zone;
}

}  // namespace

// ------------------------------------------------------------------------ Zone
Zone::Zone(std::vector<Period> transitions, int32_t initial, std::optional<PosixTz> rule)
    : m_transitions(std::move(transitions)), m_initial(initial), m_rule(std::move(rule)) {}

// The first period returned is the one in force at `from`; the others start in order up to `to`.
std::vector<Period> Zone::Periods(int64_t from, int64_t to) const {
    if (m_transitions.empty()) {
        if (m_rule) return RulePeriods(*m_rule, from, to);
        return {{INT64_MIN, m_initial}};
    }
    const int64_t last = m_transitions.back().start;
    // Beyond the file's last transition only the footer rule applies.
    if (m_rule && from > last) return RulePeriods(*m_rule, from, to);
    std::vector<Period> out;
    // The first transition after `from`; the one before it, if any, is in force at `from`.
    auto it = std::upper_bound(m_transitions.begin(), m_transitions.end(), from,
                               [](int64_t t, const Period& p) { return t < p.start; });
    if (it == m_transitions.begin())
        out.push_back({INT64_MIN, m_initial});
    else
        out.push_back(*(it - 1));
    for (; it != m_transitions.end() && it->start <= to; ++it) Push(out, it->start, it->offset);
    // Rule periods are clamped to start after the last transition, so the rule's first period
    // never overrides a period from the file. Push merges it when the offset is unchanged.
    if (m_rule && to > last) {
        // The rule takes over after the last transition.
        for (const Period& p : RulePeriods(*m_rule, last + 1, to))
            Push(out, std::max(p.start, last + 1), p.offset);
    }
    return out;
}

int32_t Zone::OffsetAt(int64_t utc) const {
    return Periods(utc, utc).front().offset;
}

int64_t Zone::LocalToUtc(int64_t local) const {
    // Offsets lie within +-26 hours: every period that can hold the reading overlaps this span.
    constexpr int64_t kSpan = 26 * 3600 + 1;
    const std::vector<Period> periods = Periods(local - kSpan, local + kSpan);
    std::optional<int64_t> found;
    const Period* before = nullptr;  // the last period started by the reading's instant
    for (size_t k = 0; k < periods.size(); ++k) {
        // Each period gives a candidate UTC; it counts only when it lies inside that period.
        const int64_t utc = local - periods[k].offset;
        if (periods[k].start > utc) continue;
        before = &periods[k];
        // In a repeated hour two periods match and the later one is kept.
        if (k + 1 == periods.size() || utc < periods[k + 1].start) found = utc;  // the later wins
    }
    if (found) return *found;
    // Skipped: read with the offset in force before the change.
    return local - (before ? before->offset : periods.front().offset);
}

// ------------------------------------------------------------------------ readers
std::optional<PosixTz> ParsePosixTz(std::string_view text) {
    TzReader r(text);
    PosixTz tz;
    int32_t west = 0;
    // POSIX offsets count hours west of UTC, 0 to 24.
    if (!r.Name() || !r.Peek(TzReader::OffsetStart) || !r.Time(24, &west)) return std::nullopt;
    // West-positive POSIX hours are flipped. Example: "EST5EDT,M3.2.0,M11.1.0" gives standard
    // -18000 and daylight -14400, one hour ahead by default.
    tz.standard = -west;
    if (r.End()) return tz;
    if (!r.Name()) return std::nullopt;
    tz.daylight = true;
    tz.daylightOffset = tz.standard + 3600;
    if (r.Peek(TzReader::OffsetStart)) {
        if (!r.Time(24, &west)) return std::nullopt;
        tz.daylightOffset = -west;
    }
    // Without a rule the C library takes one from elsewhere (posixrules); such a zone is not
    // read here.
    if (!r.Take(',') || !r.Day(&tz.start) || !r.Take(',') || !r.Day(&tz.end) || !r.End())
        return std::nullopt;
    return tz;
}

std::shared_ptr<const Zone> ParseTzif(std::span<const unsigned char> b) {
    Header h{};
    if (!ReadHeader(b, 0, &h)) return nullptr;
    std::vector<Period> transitions;
    int32_t initial = 0;
    // A version 0 file has only the 32-bit block and no footer.
    if (h.version == 0) {
        if (!ReadBlock(b, 44, h, 4, &transitions, &initial)) return nullptr;
        return std::make_shared<const Zone>(std::move(transitions), initial, std::nullopt);
    }
    // Version 2 and later: the 32-bit block, then a header and the 64-bit block, then the
    // footer "\n" TZ string "\n".
    const uint64_t first = BlockSize(h, 4);
    // Skips the 32-bit block, checking it fits before the second header is read.
    if (first > b.size() - 44) return nullptr;
    const size_t p = 44 + static_cast<size_t>(first);
    Header h2{};
    if (!ReadHeader(b, p, &h2) || h2.version != h.version) return nullptr;
    if (!ReadBlock(b, p + 44, h2, 8, &transitions, &initial)) return nullptr;
    const size_t footer = p + 44 + static_cast<size_t>(BlockSize(h2, 8));
    if (footer >= b.size() || b[footer] != '\n') return nullptr;
    const auto* text = reinterpret_cast<const char*>(b.data()) + footer + 1;
    // The search for the closing newline is bounded by the bytes left.
    const auto* end = static_cast<const char*>(std::memchr(text, '\n', b.size() - footer - 1));
    if (!end) return nullptr;
    std::optional<PosixTz> rule;
    // An empty footer string means no rule beyond the last transition.
    if (end != text) {
        rule = ParsePosixTz(std::string_view(text, static_cast<size_t>(end - text)));
        if (!rule) return nullptr;
    }
    return std::make_shared<const Zone>(std::move(transitions), initial, std::move(rule));
}

std::shared_ptr<const Zone> Find(std::string_view name) {
    if (name.empty() || name.size() > 255) return nullptr;
    // Names that are not plain paths, such as those with "<" or ",", skip the file lookup. A plain
    // name like "EST5EDT" is tried as a file first.
    if (FileName(name)) {
        std::shared_ptr<const Zone> zone;
        switch (ReadZoneFile(Folder() + "/" + std::string(name), &zone)) {
            case FileAnswer::Zone:
                return zone;
            // A file that exists but does not parse ends the lookup without trying the POSIX
            // reading.
            case FileAnswer::Invalid:
                return nullptr;
            case FileAnswer::NoFile:
                break;
        }
    }
    if (auto tz = ParsePosixTz(name))
        return std::make_shared<const Zone>(std::vector<Period>{}, tz->standard, std::move(tz));
    return nullptr;
}

int64_t DaysFromDate(int64_t year, int month, int day) {
    // Dates before 1582-10-15 are Julian. The ten dates 1582-10-05 to 10-14 are read as Julian, so
    // they fall on the same days as 10-15 to 10-24.
    const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
    return julian ? JulianDays(year, month, day) : GregorianDays(year, month, day);
}

void DateFromDays(int64_t days, int64_t* year, int* month, int* day) {
    // Days from kReform on are shown as Gregorian dates and earlier days as Julian ones.
    if (days >= kReform)
        GregorianDate(days, year, month, day);
    else
        JulianDate(days, year, month, day);
}

}  // namespace yvhost::zoneinfo
