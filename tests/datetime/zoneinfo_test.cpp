// The host's zone database reader (host/lib/zoneinfo.h), behind the calendar component: the
// library's calendar, POSIX TZ strings, TZif files (well-formed and hostile), names kept inside
// the database folder, agreement with the C library's local time for every zone of the system,
// and zones whose rules changed in 2022-2025.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../host/lib/zoneinfo.h"

namespace zi = yvhost::zoneinfo;

namespace {

constexpr int64_t kHour = 3600;

// Seconds since 1970 of a UTC date and time.
int64_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return zi::DaysFromDate(y, mo, d) * 86400 + h * kHour + mi * 60 + s;
}

// "YYYYMMDDHHMMSS" of seconds since 1970.
std::string Text(int64_t t) {
    const int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    const int64_t s = t - days * 86400;
    int64_t y;
    int m, d;
    zi::DateFromDays(days, &y, &m, &d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld%02d%02d%02lld%02lld%02lld", static_cast<long long>(y), m,
                  d, static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return buf;
}

int64_t Parse(const std::string& t) {
    auto n = [&](size_t p, size_t len) { return std::stoi(t.substr(p, len)); };
    return Utc(n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2));
}

// TZ for the C library while it lives.
class TzScope {
  public:
    explicit TzScope(const std::string& tz) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    ~TzScope() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> m_old;
};

// TZDIR while it lives.
class TzdirScope {
  public:
    explicit TzdirScope(const std::string& dir) {
        if (const char* old = std::getenv("TZDIR")) m_old = old;
        setenv("TZDIR", dir.c_str(), 1);
    }
    ~TzdirScope() {
        if (m_old)
            setenv("TZDIR", m_old->c_str(), 1);
        else
            unsetenv("TZDIR");
    }

  private:
    std::optional<std::string> m_old;
};

// The C library's offset at an instant under the TZ in force; nullopt when its time_t cannot
// hold the instant (32-bit systems after January 2038).
std::optional<long> CLibraryOffset(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    if (static_cast<int64_t>(tt) != t) return std::nullopt;
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return std::nullopt;
    return tm.tm_gmtoff;
}

// ------------------------------------------------------------------------ TZif writer
struct Type {
    int32_t offset;
    bool dst;
};

struct TzifSpec {
    char version = '2';
    std::vector<std::pair<int64_t, uint8_t>> transitions;
    std::vector<Type> types = {{0, false}};
    std::string footer;  // without its newlines
    uint32_t leapSeconds = 0;
};

void Put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}

void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v >> 32));
    Put32(s, static_cast<uint32_t>(v));
}

std::string Block(const TzifSpec& z, char version, int timeSize) {
    std::string s = "TZif";
    s.push_back(version);
    s.append(15, '\0');
    const uint32_t counts[6] = {0,
                                0,
                                z.leapSeconds,
                                static_cast<uint32_t>(z.transitions.size()),
                                static_cast<uint32_t>(z.types.size()),
                                4};
    for (uint32_t c : counts) Put32(s, c);
    for (const auto& t : z.transitions)
        timeSize == 8 ? Put64(s, static_cast<uint64_t>(t.first))
                      : Put32(s, static_cast<uint32_t>(t.first));
    for (const auto& t : z.transitions) s.push_back(static_cast<char>(t.second));
    for (const Type& t : z.types) {
        Put32(s, static_cast<uint32_t>(t.offset));
        s.push_back(t.dst ? 1 : 0);
        s.push_back(0);
    }
    s.append("ABC", 4);
    for (uint32_t i = 0; i < z.leapSeconds; ++i) {
        timeSize == 8 ? Put64(s, 78796800 + i) : Put32(s, 78796800 + i);
        Put32(s, i + 1);
    }
    return s;
}

std::string Tzif(const TzifSpec& z) {
    if (z.version == 0) return Block(z, 0, 4);
    return Block(z, z.version, 4) + Block(z, z.version, 8) + "\n" + z.footer + "\n";
}

std::shared_ptr<const zi::Zone> FromBytes(const std::string& s) {
    return zi::ParseTzif(std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
}

// A scratch folder removed at the end of the test.
class Scratch {
  public:
    Scratch() {
        char name[] = "/tmp/yv-zoneinfo-XXXXXX";
        if (mkdtemp(name)) m_path = name;
    }
    ~Scratch() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    void Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path p = std::filesystem::path(m_path) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

  private:
    std::string m_path;
};

bool HaveZoneDatabase() {
    struct stat st {};
    return stat("/usr/share/zoneinfo/zone1970.tab", &st) == 0;
}

}  // namespace

TEST(Zoneinfo, CalendarOfTheLibrary) {
    EXPECT_EQ(zi::DaysFromDate(1970, 1, 1), 0);
    EXPECT_EQ(zi::DaysFromDate(2000, 1, 1), 10957);
    EXPECT_EQ(zi::DaysFromDate(1800, 1, 1), -62091);  // the library's day number 1
    // The Gregorian reform: 4 October 1582 (Julian) is the day before 15 October 1582.
    EXPECT_EQ(zi::DaysFromDate(1582, 10, 4) + 1, zi::DaysFromDate(1582, 10, 15));
    // Before it, every fourth year is leap (1500 too); from it, the Gregorian rule.
    EXPECT_EQ(zi::DaysFromDate(1500, 3, 1) - zi::DaysFromDate(1500, 2, 28), 2);
    EXPECT_EQ(zi::DaysFromDate(1700, 3, 1) - zi::DaysFromDate(1700, 2, 28), 1);
    // Every day of years 1 to 9999 reads back, one after the other.
    const int64_t first = zi::DaysFromDate(1, 1, 1), last = zi::DaysFromDate(9999, 12, 31);
    int64_t py = 0;
    int pm = 0, pd = 0;
    for (int64_t n = first; n <= last; ++n) {
        int64_t y;
        int m, d;
        zi::DateFromDays(n, &y, &m, &d);
        ASSERT_EQ(zi::DaysFromDate(y, m, d), n) << y << "-" << m << "-" << d;
        if (n > first) {
            const bool next = (y == py && m == pm && d == pd + 1) ||
                              (y == py && m == pm + 1 && d == 1) ||
                              (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31) ||
                              (y == 1582 && m == 10 && d == 15 && pd == 4);
            ASSERT_TRUE(next) << py << "-" << pm << "-" << pd << " then " << y << "-" << m << "-"
                              << d;
        }
        py = y, pm = m, pd = d;
    }
    EXPECT_EQ(py, 9999);
}

TEST(Zoneinfo, PosixStrings) {
    struct {
        const char* text;
        bool valid;
    } forms[] = {
        {"UTC0", true},
        {"<+0530>-5:30", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true},  // negative rule times (America/Nuuk)
        {"EST5EDT,0/0,J365/25", true},               // daylight time all year
        {"IST-1GMT0,M10.5.0,M3.5.0/1", true},        // daylight time in winter (Europe/Dublin)
        {"XXX3:30:15YYY2,J60/167,300/-167", true},
        {"", false},
        {"UTC", false},       // no offset
        {"EST5EDT", false},   // daylight time without a rule
        {"AB1", false},       // name of two letters
        {"<AB>1", false},     // same between brackets
        {"<ABC1", false},     // bracket not closed
        {"CET-25", false},    // beyond 24 hours
        {"CET-1:60", false},  // minutes
        {"CET-1CEST,M13.1.0,M10.5.0", false},
        {"CET-1CEST,M3.6.0,M10.5.0", false},
        {"CET-1CEST,M3.5.7,M10.5.0", false},
        {"CET-1CEST,J0,J365", false},
        {"CET-1CEST,366,300", false},
        {"CET-1CEST,M3.5.0", false},
        {"CET-1CEST,M3.5.0,M10.5.0/168", false},
        {"CET-1CEST,M3.5.0,M10.5.0 ", false},
        {"CET-1 ", false},
        {"Europe/Paris", false},
    };
    for (const auto& f : forms) EXPECT_EQ(zi::ParsePosixTz(f.text).has_value(), f.valid) << f.text;

    // Offsets around the changes of a few rules, worked out by hand from the rule.
    struct {
        const char* tz;
        int64_t at;
        int32_t offset;
    } cases[] = {
        // Europe: from the last Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC.
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 3, 31, 0, 59, 59), 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 3, 31, 1), 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 10, 27, 0, 59, 59), 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 10, 27, 1), 3600},
        // Sydney: daylight time from October to April, across the new year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 1, 1), 39600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 4, 6, 15, 59, 59), 39600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 4, 6, 16), 36000},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 10, 5, 16), 39600},
        // Dublin: standard time +1 in summer, "daylight" time +0 in winter.
        {"IST-1GMT0,M10.5.0,M3.5.0/1", Utc(2024, 7, 1), 3600},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", Utc(2024, 1, 15), 0},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", Utc(2024, 3, 31, 1), 3600},
        // Daylight time the whole year, new years included.
        {"EST5EDT,0/0,J365/25", Utc(2023, 12, 31, 23), -4 * 3600},
        {"EST5EDT,0/0,J365/25", Utc(2024, 1, 1, 4, 30), -4 * 3600},
        {"EST5EDT,0/0,J365/25", Utc(2024, 7, 1), -4 * 3600},
        // J60 is 1 March even in a leap year; 59 (counted from 0) is 29 February then.
        {"AAA0BBB,J60/0,J300/0", Utc(2024, 2, 29, 23, 59, 59), 0},
        {"AAA0BBB,J60/0,J300/0", Utc(2024, 3, 1), 3600},
        {"AAA0BBB,59/0,J300/0", Utc(2024, 2, 29), 3600},
        {"AAA0BBB,59/0,J300/0", Utc(2023, 3, 1), 3600},
        // Month-week-day: the fifth week is the last one (February 2024 has five Thursdays).
        {"AAA0BBB,M2.5.4/0,M11.1.0/0", Utc(2024, 2, 28, 23, 59, 59), 0},
        {"AAA0BBB,M2.5.4/0,M11.1.0/0", Utc(2024, 2, 29), 3600},
        {"AAA0BBB,M2.5.4/0,M11.1.0/0", Utc(2023, 2, 22, 23, 59, 59), 0},
        {"AAA0BBB,M2.5.4/0,M11.1.0/0", Utc(2023, 2, 23), 3600},
    };
    for (const auto& c : cases) {
        const auto zone = zi::Find(c.tz);
        ASSERT_TRUE(zone) << c.tz;
        EXPECT_EQ(zone->OffsetAt(c.at), c.offset) << c.tz << " at " << Text(c.at);
    }
}

// The same TZ strings as the C library reads them, over seventy years, every 13 hours: the
// offsets agree, and every local reading goes back to its instant (or, for a repeated reading,
// to its later occurrence).
TEST(Zoneinfo, PosixStringsAsTheCLibraryReadsThem) {
    for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                           "IST-1GMT0,M10.5.0,M3.5.0/1", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
                           "EST5EDT,M3.2.0,M11.1.0", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
                           "NZST-12NZDT,M9.5.0,M4.1.0/3", "<-04>4<-03>,M9.1.6/24,M4.1.6/24"}) {
        const auto zone = zi::Find(tz);
        ASSERT_TRUE(zone) << tz;
        TzScope scope(tz);
        for (int64_t t = Utc(1990, 1, 1); t < Utc(2060, 1, 1); t += 13 * kHour) {
            const int32_t offset = zone->OffsetAt(t);
            if (const auto c = CLibraryOffset(t)) {
                ASSERT_EQ(offset, *c) << tz << " at " << Text(t);
            }
            const int64_t back = zone->LocalToUtc(t + offset);
            ASSERT_TRUE(back == t || (back > t && back + zone->OffsetAt(back) == t + offset))
                << tz << " at " << Text(t);
        }
    }
}

TEST(Zoneinfo, TzifFiles) {
    // Paris-like: LMT, then CET/CEST transitions, then the rule.
    TzifSpec paris;
    paris.types = {{561, false}, {3600, false}, {7200, true}};
    paris.transitions = {
        {Utc(1911, 3, 11), 1}, {Utc(2023, 3, 26, 1), 2}, {Utc(2023, 10, 29, 1), 1}};
    paris.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
    const auto z = FromBytes(Tzif(paris));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->OffsetAt(Utc(1850, 7, 1)), 561);  // before the first transition
    EXPECT_EQ(z->OffsetAt(Utc(1911, 3, 11) - 1), 561);
    EXPECT_EQ(z->OffsetAt(Utc(1911, 3, 11)), 3600);
    EXPECT_EQ(z->OffsetAt(Utc(2023, 7, 1)), 7200);
    EXPECT_EQ(z->OffsetAt(Utc(2023, 12, 1)), 3600);
    EXPECT_EQ(z->OffsetAt(Utc(2024, 7, 1)), 7200);  // the footer's rule after the last transition
    EXPECT_EQ(z->OffsetAt(Utc(2090, 1, 1)), 3600);
    EXPECT_EQ(z->OffsetAt(Utc(9999, 7, 1)), 7200);
    // Skipped and repeated readings, on both sides of the last transition.
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2023, 3, 26, 2, 30))), "20230326013000");   // skipped
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2023, 10, 29, 2, 30))), "20231029013000");  // later one
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2024, 3, 31, 2, 30))), "20240331013000");
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2024, 10, 27, 2, 30))), "20241027013000");
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2024, 10, 27, 1, 59, 59))), "20241026235959");
    EXPECT_EQ(Text(z->LocalToUtc(Utc(2024, 10, 27, 3))), "20241027020000");

    // Version 1 (32-bit times, no footer): the last type stays.
    TzifSpec v1 = paris;
    v1.version = 0;
    const auto z1 = FromBytes(Tzif(v1));
    ASSERT_TRUE(z1);
    EXPECT_EQ(z1->OffsetAt(Utc(2024, 7, 1)), 3600);
    // Version 2 without footer rule; version 4; a footer-only file.
    TzifSpec bare = paris;
    bare.footer.clear();
    ASSERT_TRUE(FromBytes(Tzif(bare)));
    EXPECT_EQ(FromBytes(Tzif(bare))->OffsetAt(Utc(2024, 7, 1)), 3600);
    TzifSpec v4 = paris;
    v4.version = '4';
    ASSERT_TRUE(FromBytes(Tzif(v4)));
    TzifSpec rule;
    rule.transitions.clear();
    rule.footer = "<+0530>-5:30";
    ASSERT_TRUE(FromBytes(Tzif(rule)));
    EXPECT_EQ(FromBytes(Tzif(rule))->OffsetAt(Utc(1900, 1, 1)), 19800);
    // Before the first transition: the first type of standard time.
    TzifSpec dstFirst = paris;
    dstFirst.types = {{7200, true}, {3600, false}, {7200, true}};
    EXPECT_EQ(FromBytes(Tzif(dstFirst))->OffsetAt(Utc(1850, 1, 1)), 3600);

    // Every truncation is refused, and so is a damaged file.
    const std::string good = Tzif(paris);
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_FALSE(FromBytes(good.substr(0, n))) << "cut at " << n;
    auto damaged = [&](auto change) {
        TzifSpec s = paris;
        change(s);
        return FromBytes(Tzif(s)) == nullptr;
    };
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.leapSeconds = 2; }));  // "right/" zones
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.transitions[1].second = 3; }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.transitions[2].first = s.transitions[1].first; }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.types[1].offset = 93600; }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.types[1].offset = -90000; }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.types.clear(), s.transitions.clear(); }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.footer = "CET-1CEST"; }));
    EXPECT_TRUE(damaged([](TzifSpec& s) { s.version = '5'; }));
    // Layout of `good`: header (44 bytes), 32-bit block (3 times, 3 indices, 3 types, 4
    // characters), second header, 64-bit block, footer.
    const size_t header2 = 44 + 3 * 4 + 3 + 3 * 6 + 4, types2 = header2 + 44 + 3 * 8 + 3;
    std::string bad = good;
    bad[0] = 'X';
    EXPECT_FALSE(FromBytes(bad));
    bad = good;
    ASSERT_EQ(bad[header2 + 4], '2');
    bad[header2 + 4] = '3';  // the second header's version differs
    EXPECT_FALSE(FromBytes(bad));
    bad = good;
    ASSERT_EQ(bad[types2 + 4], 0);
    bad[types2 + 4] = 2;  // isdst of a type neither 0 nor 1
    EXPECT_FALSE(FromBytes(bad));
    bad = good;
    bad.back() = 'x';  // footer not ended
    EXPECT_FALSE(FromBytes(bad));
    // Counts far beyond the file are refused before anything is read.
    bad = good;
    for (int i = 32; i < 36; ++i) bad[i] = '\xFF';  // timecnt of the first block
    EXPECT_FALSE(FromBytes(bad));
}

TEST(Zoneinfo, NamesStayInTheDatabaseFolder) {
    Scratch scratch;
    ASSERT_FALSE(scratch.Path().empty());
    TzifSpec plus3;
    plus3.types = {{3 * 3600, false}};
    plus3.footer = "<+03>-3";
    scratch.Write("db/Test/Plus3", Tzif(plus3));
    scratch.Write("outside", Tzif(plus3));
    scratch.Write("db/zone.tab", "# not a zone\n");
    TzifSpec leap = plus3;
    leap.leapSeconds = 1;
    scratch.Write("db/right/Test/Plus3", Tzif(leap));
    std::filesystem::create_symlink("Plus3", scratch.Path() + "/db/Test/Link");
    const TzdirScope tzdir(scratch.Path() + "/db");

    ASSERT_TRUE(zi::Find("Test/Plus3"));
    EXPECT_EQ(zi::Find("Test/Plus3")->OffsetAt(0), 3 * 3600);
    EXPECT_TRUE(zi::Find("Test/Link"));  // links of the database are followed
    for (const std::string& name : std::vector<std::string>{
             "../outside", "Test/../../outside", "/etc/localtime", scratch.Path() + "/outside",
             "Test/../Test/Plus3", "Test//Plus3", "./Test/Plus3", "Test/Plus3/", "Test", "zone.tab",
             "right/Test/Plus3", "Test/Plus3\n", std::string("Test/Plus3\0x", 12), "Test/Missing",
             std::string(300, 'A')})
        EXPECT_FALSE(zi::Find(name)) << name;
    // A name that is no file of the folder is read as a POSIX TZ string.
    ASSERT_TRUE(zi::Find("ABC-2"));
    EXPECT_EQ(zi::Find("ABC-2")->OffsetAt(0), 2 * 3600);

    // The database is updated under a running process: the new rules are read.
    plus3.types = {{4 * 3600, false}};
    plus3.footer = "<+04>-4";
    const std::string path = scratch.Path() + "/db/Test/Plus3";
    scratch.Write("db/Test/Plus3.new", Tzif(plus3));
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(zi::Find("Test/Plus3")->OffsetAt(0), 4 * 3600);
}

// Every zone of the system's database against the C library's local time for the same zone,
// from 1900 to 2100 (the transitions of the files, then their rules): the offsets agree, and
// every local reading goes back to its instant (or, for a repeated reading, to its later
// occurrence).
TEST(Zoneinfo, AgreesWithTheCLibraryForEveryZone) {
    if (!HaveZoneDatabase()) GTEST_SKIP() << "no zone database in /usr/share/zoneinfo";
    std::ifstream tab("/usr/share/zoneinfo/zone1970.tab");
    std::vector<std::string> names = {"UTC", "EST5EDT", "Europe/Dublin", "America/Nuuk"};
    for (std::string line; std::getline(tab, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string codes, coordinates, name;
        if (fields >> codes >> coordinates >> name) names.push_back(name);
    }
    ASSERT_GT(names.size(), 300u);
    for (const std::string& name : names) {
        const auto zone = zi::Find(name);
        ASSERT_TRUE(zone) << name;
        TzScope scope(":" + name);
        for (int64_t t = Utc(1900, 1, 1); t < Utc(2100, 1, 1); t += 53 * 24 * kHour + 7 * kHour) {
            const int32_t offset = zone->OffsetAt(t);
            if (const auto c = CLibraryOffset(t)) {
                ASSERT_EQ(offset, *c) << name << " at " << Text(t);
            }
            const int64_t back = zone->LocalToUtc(t + offset);
            ASSERT_TRUE(back == t || (back > t && back + zone->OffsetAt(back) == t + offset))
                << name << " at " << Text(t);
        }
    }
}

// Zones whose rules changed in 2022-2025 (Egypt's daylight time back in 2023, Mexico's gone in
// 2022, Greenland's new standard time in 2023, Paraguay's permanent -03 from October 2024,
// Kazakhstan's single zone in 2024, Vostok in 2023, Fiji without daylight time, Aysen's zone of
// 2025), and readings that a change skips or repeats.
// Expected values from Python's zoneinfo on tzdata 2025b:
//   datetime(..., tzinfo=timezone.utc).astimezone(ZoneInfo(zone)) for the local readings, and
//   datetime(..., tzinfo=ZoneInfo(zone), fold=F).astimezone(timezone.utc) for the instants,
//   fold=1 (the later occurrence) for a repeated reading.
TEST(Zoneinfo, RecentRuleChanges) {
    if (!HaveZoneDatabase()) GTEST_SKIP() << "no zone database in /usr/share/zoneinfo";
    struct {
        const char* zone;
        const char* utc;
        const char* local;
    } cases[] = {
        {"Africa/Cairo", "20240715120000", "20240715150000"},
        {"America/Mexico_City", "20240715120000", "20240715060000"},
        {"America/Nuuk", "20240715120000", "20240715110000"},
        {"America/Asuncion", "20250715120000", "20250715090000"},
        {"Asia/Almaty", "20240715120000", "20240715170000"},
        {"America/Ciudad_Juarez", "20240715120000", "20240715060000"},
        {"Antarctica/Vostok", "20240715120000", "20240715170000"},
        {"Pacific/Fiji", "20240115120000", "20240116000000"},
        {"Europe/Kyiv", "20240715120000", "20240715150000"},
        {"America/Coyhaique", "20250715120000", "20250715090000"},
        {"America/Santiago", "20250715120000", "20250715080000"},
        {"Australia/Lord_Howe", "20240715120000", "20240715223000"},
        {"Europe/Paris", "18500701120000", "18500701120921"},
    };
    for (const auto& c : cases) {
        const auto zone = zi::Find(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        const int64_t utc = Parse(c.utc);
        EXPECT_EQ(Text(utc + zone->OffsetAt(utc)), c.local) << c.zone;
        EXPECT_EQ(Text(zone->LocalToUtc(Parse(c.local))), c.utc) << c.zone;
    }
    struct {
        const char* zone;
        const char* local;
        const char* utc;
    } changes[] = {
        {"Africa/Cairo", "20240426003000", "20240425223000"},      // skipped
        {"Africa/Cairo", "20241031233000", "20241031213000"},      // repeated
        {"Europe/Paris", "20240331023000", "20240331013000"},      // skipped
        {"Europe/Paris", "20241027023000", "20241027013000"},      // repeated
        {"America/New_York", "20241103013000", "20241103063000"},  // repeated
        {"America/New_York", "20240310023000", "20240310073000"},  // skipped
    };
    for (const auto& c : changes)
        EXPECT_EQ(Text(zi::Find(c.zone)->LocalToUtc(Parse(c.local))), c.utc)
            << c.zone << " " << c.local;
}
