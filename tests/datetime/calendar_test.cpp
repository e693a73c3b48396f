// Calendar core: day numbers, the 1582 join, checks with their message numbers, shifting,
// week numbers, Easter, durations and the date-time value's text and binary forms.
#include <gtest/gtest.h>

#include "datetime/calendar.h"

using namespace yv::dt;

namespace {

// The arguments are passed to JourGregorien as day, month, year, the reverse of this helper's
// order. A refused date fails the test without stopping it and returns 0.
int32_t Numero(int y, int m, int d) {
    int32_t n = 0;
    EXPECT_TRUE(JourGregorien(d, m, y, n)) << y << "-" << m << "-" << d;
    return n;
}

// A parse status other than kOk is recorded as a failure, but the value is still returned.
CDateTimeBase DT(std::wstring_view s) {
    CDateTimeBase dt;
    EXPECT_EQ(dt.nDepuisChaine(s), kOk) << std::string(s.begin(), s.end());
    return dt;
}

}  // namespace

// Expected values: Python's datetime.date.toordinal() - toordinal(1800-01-01) + 1 for
// Gregorian dates; Julian day numbers 2299160/2299161 for 4/15 Oct 1582 and 1721424 for
// 1 Jan 1 (Julian calendar) from the astronomical almanac convention.
TEST(Calendrier, NumerosDeJour) {
    // Day 1 is 1 Jan 1800, so earlier dates are negative. Each row is checked both ways, date to
    // number and number back to date. The last row uses the fixed Julian offset 2451545 - 73049 =
    // 2378496, so 1 Jan 1 is 1721424 - 2378496 = -657072.
    struct {
        int y, m, d;
        int32_t n;
    } cas[] = {{1800, 1, 1, 1},         {1970, 1, 1, 62092},    {2000, 1, 1, 73049},
               {9999, 12, 31, 2994988}, {1582, 10, 15, -79335}, {1582, 10, 4, -79336},
               {1900, 3, 1, 36584},     {1904, 1, 1, 37985},    {1, 1, 1, 1721424 - 2378496}};
    for (const auto& c : cas) {
        EXPECT_EQ(Numero(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        Date d;
        ASSERT_TRUE(bNumEnDate(c.n, d));
        EXPECT_EQ(d, (Date{c.y, c.m, c.d}));
    }
    // Wednesday gives 3 and Saturday 6, so this numbering puts Sunday at 0. nJourSemaineLundi1
    // instead counts Monday as 1 and Sunday as 7.
    EXPECT_EQ(nJourDeLaSemaine(1), 3);        // 1 Jan 1800 was a Wednesday
    EXPECT_EQ(nJourDeLaSemaine(73049), 6);    // 1 Jan 2000 a Saturday
    EXPECT_EQ(nJourSemaineLundi1(73050), 7);  // 2 Jan 2000 a Sunday
    EXPECT_EQ(nJourJulien({1582, 10, 4}), 2299160);
    EXPECT_EQ(nJourJulien({1582, 10, 15}), 2299161);
    EXPECT_EQ(nJourJulien({1582, 10, 10}), 2299161);  // in the gap: taken as 15 October
    EXPECT_EQ(nJourJulien({2000, 1, 1}), 2451545);
    // NumJourGreg gives 0 both for 1 Jan 1800 and for the impossible 30 February 2000.
    EXPECT_EQ(NumJourGreg(1, 1, 1800), 0);
    EXPECT_EQ(NumJourGreg(30, 2, 2000), 0);
}

TEST(Calendrier, JonctionJulienGregorien) {
    int32_t n;
    // 4 October (the last Julian day) and 15 October 1582 are consecutive numbers, and the days
    // between them are refused.
    EXPECT_EQ(Numero(1582, 10, 15) - Numero(1582, 10, 4), 1);
    EXPECT_FALSE(JourGregorien(10, 10, 1582, n));
    Date d;
    ASSERT_TRUE(bNumEnDate(Numero(1582, 10, 4) + 1, d));
    EXPECT_EQ(d, (Date{1582, 10, 15}));
    ASSERT_TRUE(bNumEnDate(Numero(1582, 12, 31), d));
    EXPECT_EQ(d, (Date{1582, 12, 31}));
    EXPECT_EQ(Numero(1583, 1, 1) - Numero(1582, 1, 1), 355);  // 1582 lost ten days
    // Julian leap rule: 1500 has a 29 February, 1700 does not.
    EXPECT_EQ(Numero(1500, 3, 1) - Numero(1500, 2, 28), 2);
    EXPECT_EQ(Numero(1700, 3, 1) - Numero(1700, 2, 28), 1);
}

TEST(Calendrier, Bissextiles) {
    struct {
        int y, leap;
    } cas[] = {{1900, 0}, {2000, 1}, {1500, 1}, {1582, 0}, {1584, 1}, {1600, 1},
               {2023, 0}, {2024, 1}, {2100, 0}, {4, 1},    {0, 1},    {9999, 0}};
    // Through 1582 the Julian rule applies, so 1500 is a leap year. From then on 1900 and 2100 are
    // not leap years while 1600 and 2000 are. Year 0 is counted as a leap year.
    for (const auto& c : cas) EXPECT_EQ(nBissextille(c.y), c.leap) << c.y;
}

// Every day number from 1 Jan 1583 to 31 Dec 9999 converts to a date and back; the dates
// follow each other day by day and the weekdays run in order. The Julian day numbers and
// both week rules agree with the ISO week date on the way.
TEST(Calendrier, TousLesJoursDe1583A9999) {
    // Starting in 1583 keeps the 1582 gap out of the day-by-day walk. prec and wPrec are seeded
    // with the day before the start.
    const int32_t debut = Numero(1583, 1, 1), fin = Numero(9999, 12, 31);
    Date prec{1582, 12, 31};
    int wPrec = nJourDeLaSemaine(debut - 1);
    for (int32_t n = debut; n <= fin; ++n) {
        Date d;
        ASSERT_TRUE(bNumEnDate(n, d)) << n;
        int32_t m = 0;
        ASSERT_TRUE(JourGregorien(d.nJour, d.nMois, d.nAnnee, m)) << n;
        ASSERT_EQ(m, n);
        // Exactly three successions are accepted: the next day in the same month, the 1st after a
        // month's last day, or 1 January after 31 December.
        const bool bSuite =
            (d.nAnnee == prec.nAnnee && d.nMois == prec.nMois && d.nJour == prec.nJour + 1) ||
            (d.nAnnee == prec.nAnnee && d.nMois == prec.nMois + 1 && d.nJour == 1 &&
             prec.nJour == nJoursDansMois(prec.nMois, prec.nAnnee)) ||
            (d.nAnnee == prec.nAnnee + 1 && d.nMois == 1 && d.nJour == 1 && prec.nMois == 12 &&
             prec.nJour == 31);
        ASSERT_TRUE(bSuite) << n;
        const int w = nJourDeLaSemaine(n);
        ASSERT_EQ(w, (wPrec + 1) % 7) << n;
        // The offset matches 2378496 on every day, which makes the Julian day of 1 Jan 1800 equal
        // to 2378497.
        ASSERT_EQ(nJourJulien(d) - n, 2378496) << n;
        if (d.nAnnee > 1583) {
            // The short week function must agree with the week part of the full ISO year-week-day
            // conversion.
            ASSERT_EQ(nSemaineISO(d), VersISO8601YWD(d).nSemaine) << n;
        }
        prec = d;
        wPrec = w;
    }
    Date d;
    EXPECT_TRUE(bNumEnDate(fin + 1, d));  // the plain conversion goes on past 9999
    EXPECT_EQ(d, (Date{10000, 1, 1}));
    CDateTimeBase dt = DT(L"99991231");
    EXPECT_FALSE(dt.bDecaleJour(1));  // the value type stops at 31 Dec 9999
}

// The parameter travels with the message: the year for a 29 February, or the month's day count for
// a bad day. The length is checked before the digits, so "2023-4-1" (eight characters) fails as a
// non-digit, while the seven-character "2023043" fails on length.
TEST(Calendrier, VerificationDesDates) {
    struct {
        const wchar_t* s;
        int32_t msg;
        std::optional<int32_t> param;
    } cas[] = {
        {L"20240229", 0, {}},
        {L"20230229", kStDate29Fevrier, 2023},
        {L"20230431", kStDateJour, 30},
        {L"20230230", kStDateJour, 29},  // February is counted as 29 in this message
        {L"20230100", kStDateJour, 31},
        {L"2023043", kStDateLongueur, {}},
        {L"202304011", kStDateLongueur, {}},
        {L"", kStDateLongueur, {}},
        {L"2023O401", kStDateChiffre, {}},
        {L"2023-4-1", kStDateChiffre, {}},
        {L"00000101", kStDateAnneeZero, {}},
        {L"15821010", kStDateTrou1582, {}},
        {L"15821004", 0, {}},
        {L"15821015", 0, {}},
        {L"20231301", kStDateMois, {}},
        {L"20230001", kStDateMois, {}},
    };
    for (const auto& c : cas) {
        const Verif v = VerifieDate(c.s);
        EXPECT_EQ(v.nStatut, c.msg) << std::string(c.s, c.s + wcslen(c.s));
        EXPECT_EQ(v.oParam, c.param) << std::string(c.s, c.s + wcslen(c.s));
    }
}

// Hundredths are computed as hours × 360000 + minutes × 6000 + seconds × 100 + fraction. For
// example, "23595999" gives 8280000 + 354000 + 5900 + 99 = 8639999.
TEST(Calendrier, VerificationDesHeures) {
    struct {
        const wchar_t* s;
        int32_t msg;
        std::optional<int32_t> param;
        int32_t centiemes;
    } cas[] = {
        {L"", 0, {}, 0},
        {L"12", 0, {}, 12 * 360000},
        {L"1230", 0, {}, 12 * 360000 + 30 * 6000},
        {L"23595999", 0, {}, 8639999},
        {L"235959999", 0, {}, 8639999},
        {L"2359599999", 0, {}, 8639999},  // cut to 9 digits
        {L"2400", kStHeureHeures, 24, 0},
        {L"1260", kStHeureMinutes, 60, 0},
        {L"126099", kStHeureSecondes, 99, 0},
        {L"2460", kStHeureMinutes, 60, 0},  // read from the right: minutes before hours
        {L"12:30", kStHeureChiffre, {}, 0},
    };
    for (const auto& c : cas) {
        const Verif v = VerifieHeure(c.s);
        const std::string nom(c.s, c.s + wcslen(c.s));
        EXPECT_EQ(v.nStatut, c.msg) << nom;
        EXPECT_EQ(v.oParam, c.param) << nom;
        int32_t n = -1;
        if (c.msg == 0) {
            EXPECT_TRUE(bNbCentieme(c.s, n) && n == c.centiemes) << nom;
        }
    }
    // A date alone or a date with a time is valid; an hour of 24 or a bad date is refused.
    EXPECT_TRUE(bDateHeureValide(L"20240229235959999"));
    EXPECT_TRUE(bDateHeureValide(L"20240229"));
    EXPECT_FALSE(bDateHeureValide(L"2024022924"));
    EXPECT_FALSE(bDateHeureValide(L"20240230"));
}

// The results are the second value minus the first. From 1 January to 1 March 2000 is 31 + 29 = 60
// days. The date-time difference is a sign followed by 7 day digits, then HH MM SS and hundredths.
// Between day 1 and day 2994988 that gives 2994987 days plus 23:59:59; the 999 ms become 99.
TEST(Calendrier, Differences) {
    EXPECT_EQ(DateDifference(L"20000101", L"20000301"), 60);
    EXPECT_EQ(DateDifference(L"20000301", L"20000101"), -60);
    EXPECT_EQ(DateDifference(L"20000101", L"2000030"), std::nullopt);
    EXPECT_EQ(HeureDifference(L"1200", L"1130"), -180000);  // 30 minutes in hundredths
    EXPECT_EQ(DateHeureDifference(L"20240101", L"20240101"), L"+000000000000000");
    EXPECT_EQ(DateHeureDifference(L"20240102000000", L"20240101235959"), L"-000000000000100");
    EXPECT_EQ(DateHeureDifference(L"18000101", L"99991231235959999"), L"+299498723595999");
    EXPECT_EQ(DateHeureDifference(L"20240101", L"2024010"), std::nullopt);
}

TEST(Calendrier, DecalageDesMois) {
    struct {
        const wchar_t* debut;
        int32_t n;
        const wchar_t* attendu;  // nullptr: refused
    } cas[] = {
        {L"20230131", 1, L"20230228"},   {L"20240131", 1, L"20240229"},
        {L"20240331", -1, L"20240229"},  {L"20240131", 13, L"20250228"},
        {L"20240115", -1, L"20231215"},  {L"20240115", -12, L"20230115"},
        {L"20240115", -25, L"20211215"}, {L"99991215", 1, nullptr},
        {L"00010115", -1, nullptr},      {L"15820910", 1, nullptr},  // lands in the 1582 gap
    };
    // A month shift clamps the day to the target month's length, so 31 January plus 1 gives 28
    // February 2023 but 29 February 2024. A shift of -25 from January 2024 lands on December 2021.
    // Results past 9999, before year 1 or inside the 1582 gap are refused.
    for (const auto& c : cas) {
        CDateTimeBase dt = DT(c.debut);
        const bool ok = dt.bDecaleMois(c.n);
        const std::string nom(c.debut, c.debut + 8);
        ASSERT_EQ(ok, c.attendu != nullptr) << nom << " " << c.n;
        if (ok) {
            EXPECT_EQ(dt.nVersDate(), c.attendu) << nom << " " << c.n;
        }
    }
    CDateTimeBase dt = DT(L"20240229");
    // Shifting 29 February by one year clamps to 28 February. bModifieMois sets the month instead
    // of shifting it, clamping 31 to 30, and refuses month 13.
    ASSERT_TRUE(dt.bDecaleAnnee(1));
    EXPECT_EQ(dt.nVersDate(), L"20250228");
    dt = DT(L"20240131");
    ASSERT_TRUE(dt.bModifieMois(4));
    EXPECT_EQ(dt.nVersDate(), L"20240430");
    EXPECT_FALSE(dt.bModifieMois(13));
}

TEST(Calendrier, DecalageEnMillisecondes) {
    struct {
        const wchar_t* debut;
        int64_t n;
        const wchar_t* attendu;
    } cas[] = {
        {L"20240101000000000", -1, L"20231231235959999"},
        {L"20231231235959999", 1, L"20240101000000000"},
        {L"20240101120000000", -kMsParJour * 3 - 1, L"20231229115959999"},
        {L"20240101120000000", kMsParJour * 366, L"20250101120000000"},
    };
    // Each shift crosses day and year boundaries. From noon, minus 3 days and 1 ms gives
    // 11:59:59.999 on 29 December; 366 days fits because 2024 is a leap year.
    for (const auto& c : cas) {
        CDateTimeBase dt = DT(c.debut);
        ASSERT_TRUE(dt.bDecaleMilli(c.n));
        EXPECT_EQ(dt.VersChaine(), c.attendu);
    }
    CDateTimeBase dt = DT(L"20240101");
    // The shift by INT64_MAX is refused and leaves the value as it was.
    EXPECT_FALSE(dt.bDecaleMilli(INT64_MAX));
    EXPECT_EQ(dt.VersChaine(), L"20240101000000000");  // unchanged on failure
    int64_t d;
    // nCalculeDuree subtracts the second value from the first, which here is 1 ms.
    EXPECT_EQ(CDateTimeBase::nCalculeDuree(DT(L"20240101"), DT(L"20231231235959999"), d), kOk);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(DT(L"19700102").VersMsDepuis1Janvier1970(), kMsParJour);
}

TEST(Calendrier, Semaines) {
    // ISO weeks: Python's date.isocalendar(). Simple rule: week 0 before the first Monday
    // when 1 January is a Friday to Sunday.
    struct {
        Date d;
        SemaineISO iso;
        int simple;
    } cas[] = {
        {{2021, 1, 1}, {2020, 53, 5}, 0},    {{2021, 1, 4}, {2021, 1, 1}, 1},
        {{2024, 12, 31}, {2025, 1, 2}, 53},  {{2020, 12, 31}, {2020, 53, 4}, 53},
        {{2026, 1, 1}, {2026, 1, 4}, 1},     {{2023, 1, 1}, {2022, 52, 7}, 0},
        {{2015, 12, 31}, {2015, 53, 4}, 53}, {{2016, 1, 3}, {2015, 53, 7}, 0},
        {{2008, 12, 29}, {2009, 1, 1}, 53},
    };
    // With the simple rule, 1 January 2021 (a Friday) is in week 0 and 4 January starts week 1,
    // while 31 December 2024 is simple week 53 but ISO week 1 of 2025.
    for (const auto& c : cas) {
        EXPECT_EQ(VersISO8601YWD(c.d), c.iso) << c.d.nAnnee << "-" << c.d.nMois << "-" << c.d.nJour;
        EXPECT_EQ(nSemaineISO(c.d), c.iso.nSemaine);
        EXPECT_EQ(nSemaineSimple(c.d), c.simple) << c.d.nAnnee << "-" << c.d.nMois;
    }
    // With true, the result is the Monday of the ISO week; with false, it is the Monday of the
    // simple week. Week 2 of 2021 is 11 January because week 1 starts on Monday 4 January. A week
    // number out of range gives no date.
    EXPECT_EQ(SemaineVersDate(53, 2020, true), (Date{2020, 12, 28}));
    EXPECT_EQ(SemaineVersDate(1, 2021, true), (Date{2021, 1, 4}));
    EXPECT_EQ(SemaineVersDate(1, 2024, false), (Date{2024, 1, 1}));
    EXPECT_EQ(SemaineVersDate(2, 2021, false), (Date{2021, 1, 11}));
    EXPECT_EQ(SemaineVersDate(INT32_MAX, 2021, false), std::nullopt);
}

// Expected dates: python-dateutil's easter() (Western method).
TEST(Calendrier, Paques) {
    struct {
        int y;
        Date d;
    } cas[] = {{1583, {1583, 4, 10}}, {1818, {1818, 3, 22}}, {1943, {1943, 4, 25}},
               {2000, {2000, 4, 23}}, {2024, {2024, 3, 31}}, {2025, {2025, 4, 20}},
               {2285, {2285, 3, 22}}, {9999, {9999, 3, 28}}};
    // 1818 and 2285 fall on 22 March and 1943 on 25 April, the earliest and latest possible dates.
    // Years outside 1583 to 9999 give no date.
    for (const auto& c : cas) EXPECT_EQ(Paques(c.y), c.d) << c.y;
    EXPECT_EQ(Paques(1582), std::nullopt);
    EXPECT_EQ(Paques(10000), std::nullopt);
}

TEST(Calendrier, Durees) {
    struct {
        int64_t ms;
        const wchar_t* millieme;
        const wchar_t* centieme;
    } cas[] = {
        {-1, L"-0000000001", L"-000000000"},
        {0, L"0000000000", L"000000000"},
        {kMsParJour + 3723004, L"1010203004", L"101020300"},
        {994, L"0000000994", L"000000099"},
        {995, L"0000000995", L"000000100"},  // rounds up into the next second
        {kMsParJour - 1, L"0235959999", L"100000000"},
        {INT64_MIN, L"-106751991167071255808", nullptr},
    };
    // The millisecond text is an optional minus sign, then days, then HHMMSS and three digits of
    // milliseconds; 1 day and 3723004 ms gives 1|01|02|03|004. The hundredths form rounds to the
    // nearest hundredth: 995 ms becomes one second, one millisecond short of a day becomes a full
    // day, and -1 ms keeps its minus sign over zero. INT64_MIN is not parsed back.
    for (const auto& c : cas) {
        CDuree d(c.ms);
        EXPECT_EQ(d.nVersChaine(), c.millieme);
        if (c.centieme) {
            EXPECT_EQ(d.nVersChaineCentieme(), c.centieme);
        }
        CDuree r;
        if (c.ms != INT64_MIN) {
            ASSERT_EQ(r.nDepuisChaine(c.millieme), kOk);
            EXPECT_EQ(r.nGet(), c.ms);
        }
    }
    CDuree d;
    // With the sign taken away only 9 digits remain, one short of the 10 required; a letter O and
    // an overflowing day count are refused too.
    EXPECT_EQ(d.nDepuisChaine(L"+000000001"), kDureeInvalide);  // 9 digits: too short
    EXPECT_EQ(d.nDepuisChaine(L"0000000O01"), kDureeInvalide);
    EXPECT_EQ(d.nDepuisChaine(L"99999999999999999999000000000"), kDureeInvalide);
    // U+FF0D, the fullwidth hyphen-minus, is accepted as a minus sign.
    ASSERT_EQ(d.nDepuisChaine(L"\xFF0D"
                              L"1000000000"),
              kOk);
    EXPECT_EQ(d.nGet(), -kMsParJour);
    // One negative hundredth is read as -10 ms.
    ASSERT_EQ(d.nDepuisChaineCentieme(L"-000000001"), kOk);
    EXPECT_EQ(d.nGet(), -10);
    const std::vector<std::byte> b = CDuree(-1).nVersBinaire();
    ASSERT_EQ(d.nDepuisBinaire(b), kOk);
    EXPECT_EQ(d.nGet(), -1);
    // The value is held in two 32-bit words, with m_dwBas holding the low half.
    static_assert(sizeof(CDuree) == 8);
    CDuree m(0x0000000100000002LL);
    EXPECT_EQ(m.m_dwBas, 2u);  // low word first
    EXPECT_EQ(m.m_dwHaut, 1u);
}

TEST(Calendrier, FormesDeLaValeurDateHeure) {
    CDateTimeBase dt;
    // A two-digit fraction is read as hundredths, so "12" gives 120 ms.
    EXPECT_EQ(dt.nDepuisChaine(L"202403151230305"), kOk);  // fraction of one digit: tenths
    EXPECT_EQ(dt.VersChaine(), L"20240315123030500");
    EXPECT_EQ(dt.nDepuisChaine(L"2024031512303012"), kOk);
    EXPECT_EQ(dt.nMilli(), 120);
    // The formatted form does not pad the month or the day and puts a comma before the
    // milliseconds.
    EXPECT_EQ(dt.VersChaineFormate(), L"2024-3-15 12:30:30,120");
    // The date word packs year << 16, month << 8 and the day.
    EXPECT_EQ(dt.m_dwDate, (2024u << 16) | (3u << 8) | 15u);
    EXPECT_EQ(dt.nDepuisChaine(L"20240230"), kDateInvalide);
    EXPECT_EQ(dt.nDepuisChaine(L"2024031525"), kHeureInvalide);
    // With the last argument 1, the one-digit fraction at offset 14 gives 500; with 0 the same
    // input gives 0. A string too short to reach offset 14 also gives 0.
    EXPECT_EQ(nGetPropDateTime(L"2024031512303", 14, 3, 1), 0);
    EXPECT_EQ(nGetPropDateTime(L"202403151230305", 14, 3, 1), 500);
    EXPECT_EQ(nGetPropDateTime(L"202403151230305", 14, 3, 0), 0);
    EXPECT_EQ(DT(L"20240101").nCompare(DT(L"20240101000000001")), -1);
    EXPECT_EQ(DT(L"20250101").nCompare(DT(L"20241231235959999")), 1);

    // Binary form: 17 ASCII digits; reading checks date then time.
    const CDateTimeBase v = DT(L"20240315123030120");
    // Reading checks the date before the time. Six bytes ending in month 13 fail as a bad date.
    // Setting the first hour digit (index 8) to 3 makes hour 32 and fails as a bad time.
    const auto bin = v.nVersBinaire();
    CDateTimeBase r;
    EXPECT_EQ(r.nDepuisBinaireValide(bin), kOk);
    EXPECT_EQ(r.nCompare(v), 0);
    const std::byte mauvaise[] = {std::byte{'2'}, std::byte{'0'}, std::byte{'2'},
                                  std::byte{'4'}, std::byte{'1'}, std::byte{'3'}};
    EXPECT_EQ(r.nDepuisBinaireValide(mauvaise), kDateInvalide);
    auto heureFausse = bin;
    heureFausse[8] = std::byte{'3'};
    EXPECT_EQ(r.nDepuisBinaireValide(heureFausse), kHeureInvalide);

    // Stream form: two little-endian words, date first; truncated or corrupt input refused.
    std::vector<std::byte> flux;
    // The first byte is 15, the day, because the date word is written first and little-endian. A
    // second read at position 8 finds nothing left, and a month byte of 13 is refused.
    v.EcritFlux(flux);
    ASSERT_EQ(flux.size(), 8u);
    EXPECT_EQ(flux[0], std::byte{15});
    size_t pos = 0;
    EXPECT_TRUE(r.bLitFlux(flux, pos));
    EXPECT_EQ(pos, 8u);
    EXPECT_FALSE(r.bLitFlux(flux, pos));
    pos = 0;
    flux[1] = std::byte{13};  // month 13
    EXPECT_FALSE(r.bLitFlux(flux, pos));
}
