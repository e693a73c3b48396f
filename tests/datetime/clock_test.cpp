// CXTime text forms and host digit forms, file times, and local/UTC conversions beyond
// 2038 (which must work on the 32-bit build too).
#include <gtest/gtest.h>

#include "datetime/clock.h"
#include "outils_test.h"

using namespace yv::dt;
using yv::dt::test::HorlogeFixe;
using yv::dt::test::Utc;

TEST(CXTime, FormesTexte) {
    // The month and day arguments count from 1, as the "20240305" forms below show; the
    // milliseconds are set directly on m_nMilli.
    CXTime t(2024, 3, 5, 7, 8, 9, 0);
    t.m_nMilli = 45;
    EXPECT_EQ(t.GetJXDate(), L"20240305");
    EXPECT_EQ(t.GetJXTimeHHMMSS(), L"070809");
    EXPECT_EQ(t.GetJXTimeHHMM(), L"0708");
    EXPECT_EQ(t.GetJXTimeAAAAMMJJ_HHMMSS(), L"20240305 070809");
    // The CCm forms end in three millisecond digits, so 45 ms prints as 045; the SS forms drop the
    // milliseconds.
    EXPECT_EQ(t.GetJXTimeHHMMSSCCm(), L"070809045");
    EXPECT_EQ(t.GetJXTimeAAAAMMJJHHMMSSCCm(), L"20240305070809045");
    EXPECT_EQ(t.GetJXTimeReadable(), L"05/03/2024 07:08:09,045");
    EXPECT_EQ(t.GetJXTimeReadableSS(), L"05/03/2024 07:08:09");
    EXPECT_EQ(t.FormatToOdbcDate(), L"{d '2024-03-05'}");
    EXPECT_EQ(t.FormatToOdbcTime(), L"{t '07:08:09.045'}");
    EXPECT_EQ(t.FormatToOdbcTimeStamp(), L"{ts '2024-03-05 07:08:09.045'}");
    EXPECT_EQ(t.FormatToSQLServerTimeStamp(), L"20240305 07:08:09.045");
    EXPECT_EQ(t.Format("%Y-%m-%d"), "2024-03-05");
    CDateTime dt;
    t.GetJXDateTime(&dt);
    EXPECT_EQ(dt.VersChaine(), L"20240305070809045");

    const CXTime vide;
    // tm_year counts from 1900, so a default CXTime holds year 0, day 1 and weekday -1.
    EXPECT_EQ(vide.m_tm.tm_year, -1900);
    EXPECT_EQ(vide.m_tm.tm_mday, 1);
    EXPECT_EQ(vide.m_tm.tm_wday, -1);
    // Month 0 and day 0 are raised to tm_mon 0 (January, counted from 0) and day 1.
    const CXTime bornes(2024, 0, 0, 0, 0, 0, 0);  // month and day below range
    EXPECT_EQ(bornes.m_tm.tm_mon, 0);
    EXPECT_EQ(bornes.m_tm.tm_mday, 1);
}

TEST(CXTime, FormesDeLHote) {
    struct {
        const wchar_t* s;
        bool ok;
        const wchar_t* attendu;  // GetJXTimeAAAAMMJJHHMMSSCCm
    } cas[] = {
        {L"2024030507080912", true, L"20240305070809120"},   // hundredths
        {L"20240305070809123", true, L"20240305070809123"},  // milliseconds
        {L"20240305 070809123", true, L"20240305070809123"},
        {L"20240305 07080912", true, L"20240305070809120"},
        {L"2024030507080912345", true, L"20240305070809000"},  // other length: no fraction
        {L"202403050708091", false, nullptr},
        {L"2024030507080x12", false, nullptr},
    };
    // Sixteen digits end in hundredths (12 becomes 120 ms) and seventeen in milliseconds, with or
    // without a space after the date. Nineteen digits parse but keep no fraction. Fifteen digits,
    // or a non-digit, fail.
    for (const auto& c : cas) {
        CXTime t;
        // The wide text is narrowed one character per char for the failure message, which holds
        // for these ASCII cases.
        ASSERT_EQ(t.bSetJXDateTime(c.s), c.ok) << std::string(c.s, c.s + wcslen(c.s));
        if (c.ok) {
            EXPECT_EQ(t.GetJXTimeAAAAMMJJHHMMSSCCm(), c.attendu);
        }
    }
    CXTime t;
    ASSERT_TRUE(t.bSetJXTime(L"1230"));
    EXPECT_EQ(t.GetJXTimeHHMMSSCCm(), L"123000000");
    // The Max setters fill the missing parts with their highest values (59 s and 999 ms, or
    // 23:59:59.999 for a date alone); the Min setter fills them with zeros.
    ASSERT_TRUE(t.bSetJXTimeMax(L"1230"));
    EXPECT_EQ(t.GetJXTimeHHMMSSCCm(), L"123059999");
    ASSERT_TRUE(t.bSetJXDateTimeMax(L"20240305"));
    EXPECT_EQ(t.GetJXTimeAAAAMMJJHHMMSSCCm(), L"20240305235959999");
    ASSERT_TRUE(t.bSetJXDateTimeMin(L"20240305"));
    EXPECT_EQ(t.GetJXTimeAAAAMMJJHHMMSSCCm(), L"20240305000000000");
    EXPECT_FALSE(t.bSetJXTime(L"123"));
    // Checked on 5 March 2024, set by bSetJXDateTimeMin above: 2024 is a leap year and March has
    // 31 days.
    EXPECT_TRUE(t.bBissextile() && t.nGetDayInMonth() == 31);
}

TEST(CXTime, TempsFichierEtUTC) {
    // Pins the clock at 11:30:05 UTC under a POSIX rule. CET is UTC+1, and summer time is UTC+2
    // from the last Sunday of March to the last Sunday of October.
    HorlogeFixe h(Utc(2024, 3, 15, 11, 30, 5), "CET-1CEST,M3.5.0,M10.5.0/3");
    const FileTime ft = CXTime::UnixTimeToFileTime(0);
    EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ULL);
    EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), 0);
    const int64_t t2100 = Utc(2100, 6, 1, 12, 0, 0);  // beyond 2038
    const SystemTime st = CXTime::UnixTimeToSystemTime(t2100);
    EXPECT_EQ(st.wYear, 2100);
    EXPECT_EQ(CXTime::SystemTimeToUnixTime(st), t2100);
    CXTime x;
    x.SetTimeT(t2100);
    // 12:00 UTC on 1 June 2100 falls in summer time, so the local reading is 14:00.
    EXPECT_EQ(x.GetJXTimeAAAAMMJJ_HHMMSS(), L"21000601 140000");
    EXPECT_EQ(x.nGetTime32_t(), t2100);
    FileTime f;
    ASSERT_TRUE(x.bGetAsFileTime(f));
    EXPECT_EQ(CXTime::FileTimeToUnixTime(f), t2100);

    CDateTimeBase dt;
    ASSERT_EQ(dt.nDepuisChaine(L"21000601140000"), kOk);
    // Local 14:00 in June is UTC+2, so going to UTC subtracts two hours and going back adds them
    // again.
    ASSERT_TRUE(dt.bLocal2UTC());
    EXPECT_EQ(dt.VersChaine(), L"21000601120000000");
    ASSERT_TRUE(dt.bUTC2Local());
    EXPECT_EQ(dt.VersChaine(), L"21000601140000000");

    CXTime n;
    n.SetFromLocalTime();
    // 11:30:05 UTC on 15 March is before the summer change, so it reads 12:30:05 at UTC+1, with
    // the 250 ms the pinned clock reports.
    EXPECT_EQ(n.GetJXTimeAAAAMMJJHHMMSSCCm(), L"20240315123005250");
    n.SetFromUTCTime();
    EXPECT_EQ(n.GetJXTimeAAAAMMJJ_HHMMSS(), L"20240315 113005");
    std::tm u{}, l{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 1 July 2024 10:00 UTC, which is 12:00
    // local in summer time.
    u.tm_year = 124, u.tm_mon = 6, u.tm_mday = 1, u.tm_hour = 10;
    ASSERT_TRUE(CXTime::UTC2Local(u, l));
    EXPECT_EQ(l.tm_hour, 12);
    EXPECT_TRUE(CXTime(2024, 3, 5, 0, 0, 0, 0) < CXTime(2024, 3, 5, 0, 0, 1, 0));
}

TEST(FuseauLocal, NomDuSysteme) {
    struct {
        const char* tz;  // null: TZ unset
        const char* lien;
        const wchar_t* attendu;
    } cas[] = {
        {"Europe/Paris", "/usr/share/zoneinfo/Asia/Tokyo", L"Europe/Paris"},  // TZ first
        {":America/New_York", "", L"America/New_York"},
        {"/usr/share/zoneinfo/posix/Europe/Berlin", "", L"Europe/Berlin"},
        {"", "/usr/share/zoneinfo/Asia/Tokyo", L"UTC"},  // empty TZ is UTC for the C library
        {nullptr, "/usr/share/zoneinfo/Asia/Tokyo", L"Asia/Tokyo"},
        {nullptr, "../usr/share/zoneinfo/right/America/Sao_Paulo", L"America/Sao_Paulo"},
        {nullptr, "/etc/some-file", L"UTC"},
        {nullptr, "", L"UTC"},
    };
    // TZ wins over the link whenever it is set. A leading colon, and the zoneinfo directory with
    // its posix or right subdirectory, are stripped. An empty TZ, a link outside zoneinfo or no
    // link give UTC.
    for (const auto& c : cas)
        EXPECT_EQ(NomFuseauDepuis(c.tz, c.lien), c.attendu) << (c.tz ? c.tz : "-") << c.lien;
    HorlogeFixe h(0, "Pacific/Auckland");
    EXPECT_EQ(NomFuseauLocal(), L"Pacific/Auckland");
}
