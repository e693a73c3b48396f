// Computations behind the Korvane date functions: results and the messages they raise,
// spreadsheet serials, Age, e-mail dates, display texts, local time and UTC, and the
// clock setting through an injected clock source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <vector>

#include "datetime/masque_relatif.h"
#include "datetime/operations.h"
#include "outils_test.h"

using namespace yv::dt;
using yv::dt::test::Anglais;
using yv::dt::test::Francais;
using yv::dt::test::HorlogeFixe;
using yv::dt::test::Utc;

namespace {
// Narrows a wide string for failure messages, replacing each character at or above 0x80 with '?'.
std::string N(std::wstring_view s) {
    std::string r;
    for (wchar_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return r;
}

// Status of the first error, or 0 when there is none. Later messages are ignored. This works for
// any result type with an erreurs vector.
int32_t MessageDe(const auto& r) {
    return r.erreurs.empty() ? 0 : r.erreurs[0].nStatut;
}

// POSIX zone text: the offset's sign is inverted, so CET-1 is one hour ahead of UTC. Summer time
// runs from the last Sunday of March (M3.5.0, at the default 02:00) to the last Sunday of October
// at 03:00.
constexpr const char* kCET = "CET-1CEST,M3.5.0,M10.5.0/3";
}  // namespace

// DateVersEntier gives 73049 for 1 Jan 2000. With true it counts the day within its year, so 31
// Dec of leap 2000 is 366. An impossible date gives -1 and kStDateJour.
TEST(Operations, NumerosEtChamps) {
    EXPECT_EQ(DateVersEntier(L"20000101").valeur, 73049);
    EXPECT_EQ(DateVersEntier(L"20000101", true).valeur, 1);
    EXPECT_EQ(DateVersEntier(L"20001231", true).valeur, 366);
    const auto bad = DateVersEntier(L"20000230");
    EXPECT_EQ(bad.valeur, -1);
    EXPECT_EQ(MessageDe(bad), kStDateJour);
    // The letter picks a field: M the month, y the year, j the day and x the whole date.
    EXPECT_EQ(EntierVersDate(73049, L'M').valeur, L"01");
    EXPECT_EQ(EntierVersDate(73049, L'y').valeur, L"2000");
    EXPECT_EQ(EntierVersDate(73049, L'j').valeur, L"01");
    EXPECT_EQ(EntierVersDate(73049, L'x').valeur, L"20000101");
    // Past kJourMax the text is empty, and the message carries the refused number as its one
    // parameter.
    const auto hors = EntierVersDate(kJourMax + 1);
    EXPECT_EQ(hors.valeur, L"");
    ASSERT_EQ(MessageDe(hors), kStNumeroJour);
    EXPECT_EQ(hors.erreurs[0].params, std::vector<std::wstring>{L"2994989"});
    // 8640000 converts to 24:00 here, but HeureVersEntier below refuses "2400" with -1.
    EXPECT_EQ(EntierVersHeure(8640000).valeur, L"24000000");
    EXPECT_EQ(MessageDe(EntierVersHeure(-1)), kStHeureNegative);
    // Saturday 1 Jan 2000 is day 6 and Sunday is 7, so weekdays run from 1 for Monday to 7 for
    // Sunday. Weeks start on Monday, as the next rows show.
    EXPECT_EQ(EntierVersJour(73049), 6);
    EXPECT_EQ(EntierVersJour(73050), 7);
    EXPECT_EQ(HeureVersEntier(L"2400").valeur, -1);
    EXPECT_EQ(PremierJourDeLaSemaine(L"20240101").valeur, L"20240101");  // a Monday
    EXPECT_EQ(DernierJourDeLaSemaine(L"20240101").valeur, L"20240107");
    EXPECT_EQ(PremierJourDeLaSemaine(L"20240107").valeur, L"20240101");
    EXPECT_EQ(DernierJourDuMois(2024, 2).valeur, L"20240229");
    // 1900 is not a leap year, so February ends on the 28th.
    EXPECT_EQ(DernierJourDuMois(1900, 2).valeur, L"19000228");
    EXPECT_EQ(MessageDe(DernierJourDuMois(2024, 13)), kStDateMois);
    EXPECT_EQ(PremierJourDeLAnnee(2024).valeur, L"20240101");
    // Easter is taken for the year of the given date. 1582 gives an empty text.
    EXPECT_EQ(PaquesTexte(L"20240601"), L"20240331");
    EXPECT_EQ(PaquesTexte(1582), L"");
    // With true, week 53 of 2020 starts on Monday 28 Dec 2020.
    EXPECT_EQ(SemaineVersDateTexte(53, 2020, true), L"20201228");
}

TEST(Operations, DifferencesEtSemaines) {
    // Leap 2000 makes 1 Jan to 1 Mar 31 + 29 = 60 days.
    EXPECT_EQ(DateDifferenceR(L"20000101", L"20000301").valeur, 60);
    // A 7-character date is refused with kStDateArgument, and the bad text is the message's
    // parameter.
    const auto d = DateDifferenceR(L"20000101", L"2000031");
    ASSERT_EQ(MessageDe(d), kStDateArgument);
    EXPECT_EQ(d.erreurs[0].params, std::vector<std::wstring>{L"2000031"});
    // Minutes 60 make the second time invalid.
    EXPECT_EQ(MessageDe(HeureDifferenceR(L"1200", L"1260")), kStHeureArgument);
    // The date-time difference is a signed fixed-width text.
    EXPECT_EQ(DateHeureDifferenceR(L"20240101", L"20240102").valeur, L"+000000100000000");
    // Friday 1 Jan 2021 falls in ISO week 53 of 2020. The default rule below puts it in week 0.
    EXPECT_EQ(NumeroDeSemaine(L"20210101", L"<ISO8601>").valeur, 53);
    EXPECT_EQ(NumeroDeSemaine(L"20210101").valeur, 0);
    // An unknown option name gives -1 and kStOptionSemaine.
    const auto o = NumeroDeSemaine(L"20210101", L"ISO");
    EXPECT_EQ(o.valeur, -1);
    EXPECT_EQ(MessageDe(o), kStOptionSemaine);
    // Here a 7-character date reports kStDateLongueur, not the kStDateArgument of the difference
    // functions.
    EXPECT_EQ(MessageDe(NumeroDeSemaine(L"2021011")), kStDateLongueur);
    EXPECT_EQ(MessageDe(EntierVersNumeroDeSemaine(-700000)), kStNumeroJour);
}

// An age is 8 digits: years on four, then months and days on two each. "00001130" is 0 years, 11
// months and 30 days. An empty reference means today, 12 Dec 2026, so 1 Jan 2000 gives 26 years,
// 11 months and 11 days. A reference before the birth, or an impossible one, gives empty text with
// no message. Only a birth on 29 Feb in a non-leap year raises kStDate29Fevrier.
TEST(Operations, Age) {
    HorlogeFixe h(Utc(2026, 12, 12, 12));
    struct {
        const wchar_t* naissance;
        const wchar_t* reference;
        const wchar_t* attendu;
    } cas[] = {
        {L"20000229", L"20010228", L"00001130"},  // borrows January's 31 days
        {L"20000229", L"20010301", L"00010000"},  // Feb 2001 is shorter than the 29th
        {L"20000131", L"20000301", L"00000100"},  // February shorter than the birth day
        {L"19800515", L"20240514", L"00431129"},
        {L"19800515", L"20240515", L"00440000"},
        {L"20240515", L"20240515", L"00000000"},
        {L"20240515", L"20240514", L""},  // reference before birth
        {L"20240515", L"20240230", L""},  // invalid reference: no message
        {L"20000101", L"", L"00261111"},  // today (12 Dec 2026)
    };
    for (const auto& c : cas) {
        const auto r = Age(c.naissance, c.reference);
        EXPECT_EQ(r.valeur, c.attendu) << N(c.naissance) << " " << N(c.reference);
        EXPECT_TRUE(r.erreurs.empty());
    }
    EXPECT_EQ(MessageDe(Age(L"20230229", L"20240101")), kStDate29Fevrier);
}

// Expected serials: days since 30 Dec 1899 (1900 system, as spreadsheets count them from
// March 1900) and since 1 Jan 1904, computed with Python's datetime.
TEST(Operations, NumerosDeSerieTableur) {
    // In the 1900 system, 29 Feb 1900 is serial 60 though no such day exists, so later days are
    // shifted by one. Serial 1 is 1 Jan 1900, and earlier or impossible dates give -1. In the 1904
    // system 1 Jan 1904 is 0. The time is the fraction, so noon adds 0.5.
    struct {
        const wchar_t* valeur;
        bool b1904;
        double serie;
    } cas[] = {
        {L"19000101", false, 1.0},     {L"19000228", false, 59.0},
        {L"19000229", false, 60.0},    {L"19000301", false, 61.0},
        {L"20240315", false, 45366.0}, {L"20240315120000", false, 45366.5},
        {L"18991231", false, -1.0},    {L"20240230", false, -1.0},
        {L"19040101", true, 0.0},      {L"20240315", true, 43904.0},
        {L"19031231", true, -1.0},     {L"20240315063000", true, 43904.0 + 6.5 / 24},
    };
    for (const auto& c : cas)
        EXPECT_DOUBLE_EQ(DateHeureVersReel(c.valeur, c.b1904), c.serie) << N(c.valeur);
    // The reverse gives 17-digit texts and maps 60 back to 29 Feb 1900. It gives an empty text
    // below serial 1 (1900 system), for negatives (1904 system), and for NaN or huge numbers.
    EXPECT_EQ(ReelVersDateHeure(60.0), L"19000229000000000");
    EXPECT_EQ(ReelVersDateHeure(61.0), L"19000301000000000");
    EXPECT_EQ(ReelVersDateHeure(59.75), L"19000228180000000");
    EXPECT_EQ(ReelVersDateHeure(1.0), L"19000101000000000");
    EXPECT_EQ(ReelVersDateHeure(0.5), L"");
    EXPECT_EQ(ReelVersDateHeure(0.0, true), L"19040101000000000");
    EXPECT_EQ(ReelVersDateHeure(-0.5, true), L"");
    EXPECT_EQ(ReelVersDateHeure(NAN), L"");
    EXPECT_EQ(ReelVersDateHeure(1e300), L"");
    // Round trip to the millisecond, including values whose fraction is not exact.
    for (const wchar_t* v : {L"20240315123456789", L"19000301000000001", L"99991231235959999"}) {
        for (bool b1904 : {false, true}) {
            // Characters 1 and 2 being "90" mark the 1900 value, which the 1904 system cannot
            // hold.
            if (b1904 && v[1] == L'9' && v[2] == L'0') continue;  // before 1904
            EXPECT_EQ(ReelVersDateHeure(DateHeureVersReel(v, b1904), b1904), v) << N(v);
        }
    }
}

// The fraction of a serial number counts milliseconds truncated, never rounded: a value just
// below a millisecond stays in the millisecond before (and 23:59:59.9999 in its own day).
// Expected texts from Python: int((Decimal(x) - int(x)) * 86400000) milliseconds after the day
// (datetime(1899, 12, 31) + timedelta(days=n), one day less from serial 61 on).
TEST(Operations, NumerosDeSerieTronques) {
    struct {
        double serie;
        const wchar_t* attendu;
    } cas[] = {
        {1.9999999999, L"19000101235959999"},
        {45366.00000001157, L"20240315000000000"},
        {45366.000000011576, L"20240315000000001"},
        {45366.49999999999, L"20240315115959999"},
        {45366.5, L"20240315120000000"},
        {45366.99999998842, L"20240315235959998"},
        {45366.999999988424, L"20240315235959998"},
        {45366.142889791656, L"20240315032545677"},
        {2958465.0000000116, L"99991231000000001"},
        {2958465.4999999995, L"99991231115959999"},
        {2958465.9999999884, L"99991231235959998"},
        {100.99999998842591, L"19000409235959998"},
        {100.99999998842593, L"19000409235959999"},
        {958048.9006121417, L"45230116213652889"},
        {446283.0013345516, L"31211117000155305"},
        {1925767.8557818509, L"71720726203219551"},
    };
    // One millisecond is about 1.1574e-8 of a day. So .00000001157 is just under it and truncates
    // to 000, while .000000011576 passes it and gives 001.
    for (const auto& c : cas) EXPECT_EQ(ReelVersDateHeure(c.serie), c.attendu) << c.serie;
    // In the 1904 system, a fraction just under 1 still stays in 1 Jan 1904.
    EXPECT_EQ(ReelVersDateHeure(0.9999999999, true), L"19040101235959999");

    // Every millisecond written by DateHeureVersReel reads back, though the nearest double of
    // many of them lies just below the exact value; midnight and noon stay exact.
    std::vector<int64_t> lesMs = {1, 43200000, 86399998, 86399999};
    // A stride of 4999 ms samples about 17,284 points across the day, alongside the boundary
    // values listed above.
    for (int64_t ms = 0; ms < 86400000; ms += 4999) lesMs.push_back(ms);
    for (const wchar_t* jour : {L"19000101", L"19040101", L"20240315", L"99991231"}) {
        for (bool b1904 : {false, true}) {
            // 1 Jan 1900 precedes the 1904 system's day 0.
            if (b1904 && std::wstring_view(jour) == L"19000101") continue;
            for (int64_t ms : lesMs) {
                wchar_t heure[16];
                // HHMMSSmmm is 9 digits plus the terminator, which fits the 16-character buffer.
                std::swprintf(heure, 16, L"%02d%02d%02d%03d", int(ms / 3600000),
                              int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
                const std::wstring v = std::wstring(jour) + heure;
                ASSERT_EQ(ReelVersDateHeure(DateHeureVersReel(v, b1904), b1904), v) << N(v);
            }
        }
    }
    // Exact equality holds because noon and midnight are exact in binary.
    EXPECT_EQ(DateHeureVersReel(L"20240315120000000"), 45366.5);
    EXPECT_EQ(DateHeureVersReel(L"20240315"), 45366.0);
}

// Named zones shift the time (EST −5, PDT −7), and an unknown name counts as UTC. Numeric offsets
// in ±hhmm or ±hh:mm are subtracted, and may roll the date: 23:30 −0100 gives 00:30 the next day.
// A closed comment in parentheses may follow the offset, but other trailing text or an unclosed
// parenthesis is refused. A date with no time reads as midnight. Refused: 1850, hour 24, an hour
// with no minutes, and offset minutes of 60.
TEST(Operations, LectureDateEmail) {
    struct {
        const char* texte;
        const wchar_t* utc;  // nullptr: refused
    } cas[] = {
        {"Mon, 4 Mar 24 10:00 EST", L"20240304150000000"},
        {"Mon, 4 Mar 2024 10:00:30 +0130", L"20240304083030000"},
        {"Mar 4 2024 10:00 -05:30", L"20240304153000000"},
        {"Monday, 04-Mar-24 10:00:00 GMT", L"20240304100000000"},
        {"4 mar 1999 10:00 pdt", L"19990304170000000"},
        {"4 Mar 2024 10:00 XYZ", L"20240304100000000"},
        {"4 Mar 2024 10:00 +0100 (CET)", L"20240304090000000"},
        {"  4 Mar 2024", L"20240304000000000"},
        {"31 Dec 2024 23:30 -0100", L"20250101003000000"},
        {"4 Mar 1850", nullptr},
        {"32 Mar 2024", nullptr},
        {"31 Feb 2024", nullptr},
        {"4 Mar 2024 24:00", nullptr},
        {"4 Mar 2024 10", nullptr},
        {"4 Foo 2024", nullptr},
        {"", nullptr},
        {"4 Mar 2024 10:00 +9960", nullptr},
        {"4 Mar 2024 10:00 +0100 trailing", nullptr},
        {"4 Mar 2024 10:00 (unclosed", nullptr},
    };
    for (const auto& c : cas) {
        CDateTimeBase dt;
        // false: the results are compared to UTC texts. The writing test passes true and compares
        // with the local value.
        const bool ok = LitDateEmail(c.texte, dt, false);
        ASSERT_EQ(ok, c.utc != nullptr) << c.texte;
        if (ok) {
            EXPECT_EQ(dt.VersChaine(), c.utc) << c.texte;
        }
    }
}

// Day numbers are padded with a space to two characters. The offset comes from the zone, with
// POSIX's sign inverted: XST3:30 writes −0330.
TEST(Operations, EcritureDateEmail) {
    struct {
        const char* tz;
        const wchar_t* local;
        const char* attendu;
    } cas[] = {
        {kCET, L"20240315123456", "Fri, 15 Mar 2024 12:34:56 +0100"},
        {kCET, L"20240701080000", "Mon,  1 Jul 2024 08:00:00 +0200"},
        {"UTC0", L"20000101000000", "Sat,  1 Jan 2000 00:00:00 +0000"},
        {"XST3:30", L"20240315123456", "Fri, 15 Mar 2024 12:34:56 -0330"},
        {"XST-0:31", L"20240315123456", "Fri, 15 Mar 2024 12:34:56 +0030"},
        {"XST0:30", L"20240315123456", "Fri, 15 Mar 2024 12:34:56 -0030"},
        {"XST-4:59", L"20240315123456", "Fri, 15 Mar 2024 12:34:56 +0500"},
    };
    for (const auto& c : cas) {
        // The clock instant does not matter here; only the zone does.
        HorlogeFixe h(0, c.tz);
        CDateTimeBase dt;
        ASSERT_EQ(dt.nDepuisChaine(c.local), kOk);
        const std::string s = EcritDateEmail(dt);
        EXPECT_EQ(s, c.attendu) << c.tz;
        CDateTimeBase relu;
        ASSERT_TRUE(LitDateEmail(s, relu, true)) << s;
        // −0:31 and −4:59 were written as +0030 and +0500, so reading them back cannot give the
        // same instant.
        if (std::string_view(c.tz).starts_with("XST-")) continue;  // offsets were rounded
        EXPECT_EQ(relu.nCompare(dt), 0) << s;
    }
}

TEST(Operations, TextesDesDates) {
    // 15 Mar is before summer time, so CET is +1.
    HorlogeFixe h(Utc(2024, 3, 15, 11, 0), kCET);  // 12:00 local
    const InfoLangue fr = Francais(), en = Anglais();
    // No relative patterns: none of the rows in this table uses them.
    const std::wstring phrases = L"";
    struct {
        const wchar_t* valeur;
        std::optional<std::wstring_view> masque;
        const InfoLangue* langue;
        const wchar_t* attendu;
        std::vector<int32_t> messages;
    } cas[] = {
        {L"20240315", std::nullopt, &fr, L"15/03/2024", {}},
        {L"20240315__", std::nullopt, &fr, L"15/03/2024", {}},
        {L"20240315123456780", std::nullopt, &fr, L"15/03/2024 12:34:56:78", {}},
        {L"20240315123456005", std::nullopt, &fr, L"15/03/2024 12:34:56:5", {}},
        {L"", std::nullopt, &fr, L"", {}},
        {L"2024", std::nullopt, &fr, L"", {kStDateArgument}},
        {L"202403151234567890", std::nullopt, &fr, L"", {kStValeurTropLongue}},
        {L"20240230", std::nullopt, &fr, L"", {kStDateJour}},
        {L"2024031525", std::nullopt, &fr, L"", {kStHeureHeures, kStDateHeureInvalide}},
        {L"20240315", L"Jjjj J Mmmm AAAA", &fr, L"Vendredi 15 Mars 2024", {}},
        {L"20240315", L"jjj j mmm aa", &fr, L"ven. j mar. 24", {}},
        {L"20240315123456", L"JJ/MM/AAAA HH:mm", &fr, L"15/03/2024 12:34", {}},
        {L"20240315", L"UseSystemMask", &en, L"3/15/2024", {}},
        {L"20240315123456", L"UseEmailMask", &fr, L"Fri, 15 Mar 2024 12:34:56 +0100", {}},
        // The e-mail form checks the value like the others.
        {L"20241345", L"UseEmailMask", &fr, L"", {kStDateMois}},
        {L"20240315240000", L"UseEmailMask", &fr, L"", {kStHeureHeures, kStDateHeureInvalide}},
    };
    // With no mask, a date gives JJ/MM/AAAA and a full value adds hours down to hundredths.
    // Underscores after the eighth character are ignored. An empty value gives empty text with no
    // message. An hour of 25 raises two messages in order: the field check, then the date-time
    // check. A lowercase j standing alone stays literal. The e-mail form checks the value before
    // writing.
    for (const auto& c : cas) {
        const auto r = DateVersChaine(c.valeur, c.masque, *c.langue, phrases);
        EXPECT_EQ(r.valeur, c.attendu) << N(c.valeur);
        std::vector<int32_t> m;
        for (const auto& e : r.erreurs) m.push_back(e.nStatut);
        EXPECT_EQ(m, c.messages) << N(c.valeur);
    }
    // The French pattern set: today's date reads "aujourd'hui", and 30 s before local noon reads
    // "il y a 30 secondes".
    const std::wstring fr24 = PhrasesRelatives(LangueRelative::kFrancais);
    EXPECT_EQ(DateVersChaine(L"20240315", L"UseDateRelativeDurationMask", fr, fr24).valeur,
              L"aujourd'hui");
    EXPECT_EQ(DateVersChaine(L"20240315115930", L"UseDateRelativeDurationMask", fr, fr24).valeur,
              L"il y a 30 secondes");

    // Lowercase or English mask letters read too, and a mask with a time gives 17 digits. 10:00
    // EST is 15:00 UTC, so 16:00 in CET. Impossible dates, words and empty text give empty text.
    struct {
        const wchar_t* texte;
        std::optional<std::wstring_view> masque;
        const wchar_t* attendu;
    } lectures[] = {
        {L"15/03/2024", std::nullopt, L"20240315"},
        {L"15/3/24", L"jj/mm/aa", L"20240315"},
        {L"15 mars 2024", L"jj mmmm aaaa", L"20240315"},
        {L"15/03/2024 12:34", L"dd/MM/yyyy HH:mm", L"20240315123400000"},
        {L"Mon, 4 Mar 24 10:00 EST", L"UseEmailMask", L"20240304160000000"},  // CET
        {L"31/02/2024", std::nullopt, L""},
        {L"hier", std::nullopt, L""},
        {L"", std::nullopt, L""},
    };
    for (const auto& c : lectures)
        EXPECT_EQ(ChaineVersDate(c.texte, c.masque, fr), c.attendu) << N(c.texte);
}

// Times are HHMMSSCC or 6 digits. Under AP, 00:05 shows as 12:05 AM and 12:00 as 12:00 PM. With no
// mask, all four fields show.
TEST(Operations, TextesDesHeures) {
    const InfoLangue fr = Francais(), en = Anglais();
    struct {
        const wchar_t* heure;
        std::optional<std::wstring_view> masque;
        const InfoLangue* langue;
        const wchar_t* attendu;
    } cas[] = {
        {L"13051000", L"HH:MM AP", &fr, L"01:05 PM"},
        {L"00051000", L"hh:mm ap", &fr, L"12:05 AM"},
        {L"12000000", L"H:MM AP", &fr, L"12:00 PM"},
        {L"09051012", L"HHhMM SS.CC", &fr, L"09h05 10.12"},
        {L"13051000", std::nullopt, &fr, L"13:05:10:00"},
        {L"130510", L"UseSystemMask", &en, L"1:05:10 PM"},
        {L"130510", L"UseSystemMask", &fr, L"13:05:10"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(HeureVersChaine(c.heure, c.masque, *c.langue).valeur, c.attendu) << N(c.heure);
    }
    // The check of the hour field reports hour 25.
    EXPECT_EQ(MessageDe(HeureVersChaine(L"2500", std::nullopt, fr)), kStHeureHeures);
    EXPECT_EQ(ChaineVersHeure(L"13:05", L"HH:MM", fr), L"13050000");
    // An AM token in the mask still reads "pm", giving 13:05.
    EXPECT_EQ(ChaineVersHeure(L"1:05 pm", L"H:MM AM", fr), L"13050000");
    EXPECT_EQ(ChaineVersHeure(L"12:34:56:78", std::nullopt, fr), L"12345678");
    EXPECT_EQ(ChaineVersHeure(L"25:00", L"HH:MM", fr), L"");
}

// The clock instant is irrelevant and only the zone matters. July is summer time (+2): 12:00 local
// is 10:00 UTC, UTC 12:00 is 14:00 local, and milliseconds are kept. January is +1, so local
// midnight of the 15th is 23:00 on the 14th.
TEST(Operations, HeureLocaleEtUTC) {
    HorlogeFixe h(0, kCET);
    CDateTimeBase dt;
    ASSERT_EQ(dt.nDepuisChaine(L"20240701120000250"), kOk);
    EXPECT_EQ(DateHeureLocaleVersUTC(dt).valeur, L"20240701100000250");
    EXPECT_EQ(DateHeureUTCVersLocale(dt).valeur, L"20240701140000250");
    ASSERT_EQ(dt.nDepuisChaine(L"20240115000000"), kOk);
    EXPECT_EQ(DateHeureLocaleVersUTC(dt).valeur, L"20240114230000000");
    // A default-built value cannot be converted.
    EXPECT_EQ(MessageDe(DateHeureLocaleVersUTC(CDateTimeBase{})), kStConversionUTC);
}

TEST(Operations, HorlogeInjectee) {
    // 11:30:05 UTC is 12:30:05 in CET.
    HorlogeFixe h(Utc(2024, 3, 15, 11, 30, 5), kCET);
    EXPECT_EQ(DateSysTexte(), L"20240315");
    EXPECT_EQ(HeureSysTexte(), L"12300525");  // 250000 microseconds from the fixed clock
    // The returned Erreur tests false on success. s_nReglages records the UTC instant set: the new
    // date keeps local 12:30:05, which is 11:30:05 UTC on 1 Jan 2025.
    EXPECT_FALSE(ChangeDateSys(L"20250101"));
    EXPECT_EQ(HorlogeFixe::s_nReglages, Utc(2025, 1, 1, 11, 30, 5));
    const Erreur e = ChangeDateSys(L"20250230");
    EXPECT_EQ(e.nStatut, kStDateJour);
    // Cleared, so the checks below can show that a refused value sets nothing.
    HorlogeFixe::s_nReglages = 0;
    // an invalid time changes nothing and gives its check's status
    EXPECT_EQ(ChangeHeureSys(L"2500").nStatut, kStHeureHeures);
    EXPECT_EQ(ChangeHeureSys(L"99:99").nStatut, kStHeureChiffre);
    EXPECT_EQ(ChangeDateHeureSys(L"20240701990000").nStatut, kStHeureHeures);
    EXPECT_EQ(HorlogeFixe::s_nReglages, 0);
    // Setting only the time keeps the date: 08:15 local on 15 Mar is 07:15 UTC.
    EXPECT_FALSE(ChangeHeureSys(L"0815"));
    EXPECT_EQ(HorlogeFixe::s_nReglages, Utc(2024, 3, 15, 7, 15, 0));
    // July is summer time, so 12:00 local is 10:00 UTC.
    EXPECT_FALSE(ChangeDateHeureSys(L"20240701120000"));
    EXPECT_EQ(HorlogeFixe::s_nReglages, Utc(2024, 7, 1, 10, 0, 0));
    EXPECT_EQ(ChangeDateHeureSys(L"2024070").nStatut, kStDateLongueur);

    // A refused setting keeps the system's reason.
    HorlogeFixe::s_nReglages = 0;
    // The fixed clock now refuses every setting. Each setter reports kStHorlogeRefusee with the
    // errno, and no instant is recorded.
    HorlogeFixe::s_nRefus = EPERM;
    for (const Erreur& e : {ChangeDateSys(L"20250101"), ChangeHeureSys(L"0815"),
                            ChangeDateHeureSys(L"20240701120000")}) {
        EXPECT_EQ(e.nStatut, kStHorlogeRefusee);
        EXPECT_EQ(e.nErrno, EPERM);
    }
    EXPECT_EQ(HorlogeFixe::s_nReglages, 0);
}

// Hostile input: random e-mail dates, duration texts and date-time texts are refused or
// read, never crash (run under the sanitizers).
TEST(Operations, EntreesQuelconques) {
    // UTC0 leaves no offset. The alphabet mixes pieces of day names, month names, zones and
    // offsets so that partial e-mail dates come up often.
    HorlogeFixe h(0, "UTC0");
    const std::string alphabet = "MonTueJanFebESTGMT+-:,() 0123456789";
    uint32_t graine = 777;
    auto hasard = [&](size_t n) {
        graine = graine * 1103515245u + 12345u;
        return (graine >> 8) % n;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (size_t k = 0, n = hasard(40); k < n; ++k)
            s.push_back(alphabet[hasard(alphabet.size())]);
        CDateTimeBase dt;
        // Whatever the e-mail reader accepts must be a valid date-time.
        if (LitDateEmail(s, dt, false)) {
            EXPECT_TRUE(dt.bEstValide()) << s;
        }
        // The same text is widened and fed to the duration reader, the date-time reader, the
        // difference, and both text formatters. For the time formatter it serves as its own mask.
        const std::wstring w = VersLarge(s);
        CDuree d;
        d.nDepuisChaine(w);
        dt.nDepuisChaine(w);
        DateHeureDifference(w, w);
        DateVersChaine(w, std::nullopt, Francais(), L"");
        HeureVersChaine(w, w, Francais());
    }
}
