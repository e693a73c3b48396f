// Calendar core: leap years, day numbers, weekdays, week numbers, Easter, checking of the
// fixed digit forms, and the date-time and duration value types.
//
// Digit forms exchanged with the host (wide strings of ASCII digits):
//   date       YYYYMMDD (exactly 8 digits)
//   time       HHMMSSmmm; shorter text is padded on the right with "0", longer text is cut
//              to 9 digits, so HHMM, HHMMSS, HHMMSSCC and HHMMSSmmm all read
//   date-time  YYYYMMDDHHMMSSmmm (17 digits; read with a 1-3 digit fraction of a second)
//   duration   [+|-]D...DHHMMSSmmm, or D...DHHMMSSCC in the hundredths form
//
// Day numbers count days with 1 = 1 January 1800 (1 Jan 1970 = 62092, 1 Jan 2000 = 73049,
// 31 Dec 9999 = 2994988). Dates up to 4 October 1582 are Julian-calendar dates, dates from
// 15 October 1582 on Gregorian; the numbering runs on without a gap across the join, so
// 4 Oct 1582 and 15 Oct 1582 are consecutive numbers and 5-14 October 1582 do not exist.
// Leap years follow the Julian rule (every fourth year) before 1583 and the Gregorian rule
// (not centuries, except every fourth century) from 1583 on.
//
// Checking functions return a `Verif`: the number of the message that describes the first
// fault found (0 when the text is accepted) and that message's parameter, if it has one.
// The caller decides whether to raise it. Nothing here throws or touches the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace yv::dt {

// Offset that turns a day number into a count of days since the proleptic Gregorian
// 1 January of year 1 (minus one): 1 Jan 1800 = 1 <=> 657071 days elapsed before it.
inline constexpr int32_t kDecalageJour = 657071;
inline constexpr int32_t kJour01011970 = 62092;
inline constexpr int32_t kJour01012000 = 73049;
inline constexpr int32_t kJourMax = 2994988;  // 31 December 9999
inline constexpr int64_t kMsParJour = 86400000;

// Failure statuses of the date and time checks (0 = accepted), with their parameter; the
// binding raises the message that goes with each (datetime/errors.h).
enum : int32_t {
    kStDateLongueur = 1,   // not exactly 8 characters
    kStDateChiffre = 2,    // a character is not a digit
    kStDateAnneeZero = 3,  // year 0
    kStDateTrou1582 = 4,   // 5 to 14 October 1582
    kStDateMois = 5,       // month outside 1-12
    kStDateJour = 6,       // [greatest day of the month, February counted as 29]
    kStDate29Fevrier = 7,  // [year]
    kStHeureChiffre = 8,   // a character is not a digit
    kStHeureSecondes = 9,  // [seconds]
    kStHeureMinutes = 10,  // [minutes]
    kStHeureHeures = 11,   // [hours]
};

// Internal result codes of the operations whose names begin with n.
enum Code : int {
    kOk = 0,
    kTropLong = 108,
    kDateInvalide = 110,
    kHeureInvalide = 111,
    kDureeInvalide = 112,  // duration text too short or not made of digits
};

// Outcome of a check: status (0 = accepted) and its optional parameter.
struct Verif {
    int32_t nStatut = 0;
    std::optional<int32_t> oParam;
    constexpr explicit operator bool() const { return nStatut == 0; }
};

struct Date {
    int nAnnee = 0, nMois = 0, nJour = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

struct Heure {
    int nHeures = 0, nMinutes = 0, nSecondes = 0, nMillisecondes = 0;
    int nCentiemes() const { return nMillisecondes / 10; }
    int32_t nEnCentiemes() const {
        return nHeures * 360000 + nMinutes * 6000 + nSecondes * 100 + nCentiemes();
    }
    friend bool operator==(const Heure&, const Heure&) = default;
};

// ---------------------------------------------------------------- calendar arithmetic
int nBissextille(int nAnnee);               // 1 if leap, else 0
int nJoursDansMois(int nMois, int nAnnee);  // 0 for a month outside 1-12
// Day number of a date; false for year < 0, month outside 1-12, day outside the month,
// or a day of the 1582 gap.
bool JourGregorien(int nJour, int nMois, int nAnnee, int32_t& nOut);
int32_t NumJourGreg(int nJour, int nMois, int nAnnee);  // day number - 1, 0 on failure
// Date of a day number; false when the year would leave 0-65535.
bool bNumEnDate(int32_t nNumero, Date& out);
int nJourDeLaSemaine(int32_t nNumero);    // 0 = Sunday ... 6 = Saturday
int nJourSemaineLundi1(int32_t nNumero);  // 1 = Monday ... 7 = Sunday
int nJourDansAnnee(const Date& d);        // 1 = 1 January
// Astronomical Julian day number; 5-14 October 1582 count as 15 October 1582.
int32_t nJourJulien(const Date& d);

struct SemaineISO {
    int nAnnee = 0, nSemaine = 0, nJour = 0;  // day 1 = Monday
    friend bool operator==(const SemaineISO&, const SemaineISO&) = default;
};
SemaineISO VersISO8601YWD(const Date& d);
// Week number by the simple first-week rule (week 0 before the first Monday when
// 1 January is a Friday, Saturday or Sunday).
int nSemaineSimple(const Date& d);
// Week number by the ISO 8601 first-week rule (week of the first Thursday).
int nSemaineISO(const Date& d);
// Date of the Monday of a week: ISO rule (week 1 holds 4 January) or simple rule (week 1
// starts on the first Monday of the year). nullopt when out of range.
std::optional<Date> SemaineVersDate(int nSemaine, int nAnnee, bool bISO);
// Easter Sunday (Gregorian computus), years 1583-9999 only.
std::optional<Date> Paques(int nAnnee);

// ---------------------------------------------------------------- checks of digit forms
Verif VerifieDate(int nAnnee, int nMois, int nJour);
Verif VerifieDate(std::wstring_view sDate, Date* pOut = nullptr);
Verif VerifieHeure(std::wstring_view sHeure, Heure* pOut = nullptr);
bool bDateValide(std::wstring_view s);
bool bHeureValide(std::wstring_view s);
// First 8 characters pass the date check and the next 8 the time check.
bool bDateHeureValide(std::wstring_view s);
// Splits a date-time text into its first 8 characters and the next 8 (the time part).
void ExtraitDateHeure(std::wstring_view s, std::wstring_view& sDate, std::wstring_view& sHeure);
bool bNbJour(std::wstring_view sDate, int32_t& nOut);       // day number of a date
bool bNbCentieme(std::wstring_view sHeure, int32_t& nOut);  // hundredths since midnight
bool bJourCentieme(std::wstring_view sDateHeure, int32_t& nJours, int32_t& nCentiemes);
// number(b) - number(a); hundredths(b) - hundredths(a); nullopt when either fails its check.
std::optional<int32_t> DateDifference(std::wstring_view a, std::wstring_view b);
std::optional<int32_t> HeureDifference(std::wstring_view a, std::wstring_view b);
// Signed difference b - a written "+DDDDDDDHHMMSSCC" (sign "-" when b is before a).
std::optional<std::wstring> DateHeureDifference(std::wstring_view a, std::wstring_view b);

// Reads `nCount` characters from `nOffset` as a decimal number. When the text is shorter:
// 0 if it ends at or before the offset or `nEchelle` is 0; otherwise the characters present
// are read and the value is multiplied by 10 per missing character ("5" read as 3 digits is
// 500). Non-digit characters give -1.
int32_t nGetPropDateTime(std::wstring_view s, size_t nOffset, size_t nCount, int nEchelle);

// ---------------------------------------------------------------- value types
// Broken-down clock record (same field order as the platform's SYSTEMTIME).
struct SystemTime {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16);

// Date-time value: a date word (year in the upper 16 bits, month in bits 8-15, day in
// bits 0-7; 0 = no date) and the milliseconds since midnight (0 to 86399999).
class CDateTimeBase {
  public:
    uint32_t m_dwDate = 0;
    uint32_t m_dwMilli = 0;

    static constexpr std::wstring_view ms_pcszValeurInitDate = L"";
    static constexpr std::wstring_view ms_pcszValeurInitTime = L"0000";
    static constexpr std::array<uint8_t, 12> ms_pbyNbJoursMois = {31, 28, 31, 30, 31, 30,
                                                                  31, 31, 30, 31, 30, 31};
    static constexpr std::array<uint8_t, 12> ms_pbyNbJoursMoisBissextile = {31, 29, 31, 30, 31, 30,
                                                                            31, 31, 30, 31, 30, 31};

    int nAnnee() const { return static_cast<int>(m_dwDate >> 16); }
    int nMois() const { return static_cast<int>((m_dwDate >> 8) & 0xFF); }
    int nJour() const { return static_cast<int>(m_dwDate & 0xFF); }
    int nHeure() const { return static_cast<int>(m_dwMilli / 3600000); }
    int nMinute() const { return static_cast<int>(m_dwMilli / 60000 % 60); }
    int nSeconde() const { return static_cast<int>(m_dwMilli / 1000 % 60); }
    int nMilli() const { return static_cast<int>(m_dwMilli % 1000); }
    Date GetDate() const { return {nAnnee(), nMois(), nJour()}; }

    // Stores the fields as given (no check; out-of-range fields are truncated to their
    // bit width). Use the b... setters or bDepuisChaine for checked input.
    void Set(int nAnnee, int nMois, int nJour, int nHeure = 0, int nMinute = 0, int nSeconde = 0,
             int nMilli = 0);
    void SetDate(const Date& d) { Set(d.nAnnee, d.nMois, d.nJour, 0, 0, 0, 0), m_dwMilli = 0; }
    void InitDate(const SystemTime& st);
    void InitDateCourante();     // local clock
    void InitDateCouranteUTC();  // UTC clock
    bool bEstValide() const;     // date 1-9999 passes the calendar, ms below one day

    bool bModifieJour(int nJour);    // 1-31, cut to the month
    bool bModifieMois(int nMois);    // 1-12, day cut to the month
    bool bModifieAnnee(int nAnnee);  // 1-9999, day cut to the month
    bool bModifieHeure(int nHeure);  // 0-23
    bool bModifieMinute(int nMinute);
    bool bModifieSeconde(int nSeconde);

    bool bDecaleJour(int32_t n);
    bool bDecaleMois(int32_t n);
    bool bDecaleAnnee(int32_t n);
    bool bDecaleMilli(int64_t n);

    int nVersEntier(int32_t& nOut) const;  // day number; kDateInvalide
    static std::optional<int32_t> s_nDateVersEntier(int nJour, int nMois, int nAnnee);
    int nGetJourDeLaSemaine() const;  // 0 = Sunday ... 6 = Saturday; -1 when invalid
    int nGetJourDansAnnee() const;
    static int s_nGetNbJourMois(int nMois, int nAnnee);
    int32_t nVersJourJulien() const;
    void VersISO8601YWD(int& nAnnee, int& nSemaine, int& nJour) const;
    int64_t VersMsDepuis1Janvier1970() const;
    int64_t VersTime32() const;

    // a - b in milliseconds; kDateInvalide when either date is invalid.
    static int nCalculeDuree(const CDateTimeBase& a, const CDateTimeBase& b, int64_t& nOut);
    static bool bCalculeDiffJour(const CDateTimeBase& a, const CDateTimeBase& b, int32_t& nOut);

    // Text forms.
    std::wstring VersChaine() const;              // YYYYMMDDHHMMSSmmm
    std::wstring nVersDate(size_t n = 8) const;   // first n characters of YYYYMMDD
    std::wstring nVersHeure(size_t n = 9) const;  // first n characters of HHMMSSmmm
    std::wstring VersChaineFormate() const;       // "%d-%d-%d %d:%d:%d,%d"
    // Reads YYYYMMDD followed by an optional time part (fraction of 1-3 digits);
    // kDateInvalide / kHeureInvalide.
    int nDepuisChaine(std::wstring_view s);

    int nCompare(const CDateTimeBase& o) const;
    static int s_nCompareDateSeule(const CDateTimeBase& a, const CDateTimeBase& b);
    static int nCompareDate(const CDateTimeBase& a, const CDateTimeBase& b) {
        return s_nCompareDateSeule(a, b);
    }
    static int nCompareHeure(const CDateTimeBase& a, const CDateTimeBase& b);

    int nVersSysteme(SystemTime& st) const;  // kDateInvalide when no valid date
    bool bLocal2UTC();
    bool bUTC2Local();

    // Binary form: the 17 characters of VersChaine as single bytes.
    std::array<std::byte, 17> nVersBinaire() const;
    int nDepuisBinaireValide(std::span<const std::byte> buf);
    // Stream form: the two 32-bit words, date word first, little-endian.
    void EcritFlux(std::vector<std::byte>& out) const;
    bool bLitFlux(std::span<const std::byte> in, size_t& nPos);
};

// Date-time record of the host signatures (type 26): same layout as CDateTimeBase.
struct CDateTime : CDateTimeBase {};
static_assert(sizeof(CDateTime) == 8 && alignof(CDateTime) == 4);
static_assert(std::is_standard_layout_v<CDateTime>);

// Duration: signed 64-bit count of milliseconds stored as low word then high word.
class CDureeBase {
  public:
    uint32_t m_dwBas = 0;
    uint32_t m_dwHaut = 0;

    static constexpr const char* ms_pcszFormatAffichageMillieme = "%d%02d%02d%02d%03d";
    static constexpr const char* ms_cpszFormatAffichageCentieme = "%d%02d%02d%02d%02d";

    CDureeBase() = default;
    explicit CDureeBase(int64_t n) { Set(n); }
    int64_t nGet() const {
        return static_cast<int64_t>((static_cast<uint64_t>(m_dwHaut) << 32) | m_dwBas);
    }
    void Set(int64_t n) {
        m_dwBas = static_cast<uint32_t>(static_cast<uint64_t>(n));
        m_dwHaut = static_cast<uint32_t>(static_cast<uint64_t>(n) >> 32);
    }
    int nDepuisChaine(std::wstring_view s);          // milliseconds form; kDureeInvalide
    int nDepuisChaineCentieme(std::wstring_view s);  // hundredths form; kDureeInvalide
    std::wstring nVersChaine() const;                // "-" then "%d%02d%02d%02d%03d"
    std::wstring nVersChaineCentieme() const;        // "-" then "%d%02d%02d%02d%02d"
    std::vector<std::byte> nVersBinaire() const;     // nVersChaine as single bytes
    int nDepuisBinaire(std::span<const std::byte> buf);
    int nCompare(const CDureeBase& o) const {
        return nGet() < o.nGet() ? -1 : nGet() > o.nGet() ? 1 : 0;
    }
};

// Duration record of the host signatures (type 27).
struct CDuree : CDureeBase {
    using CDureeBase::CDureeBase;
};
static_assert(sizeof(CDuree) == 8 && alignof(CDuree) == 4);
static_assert(std::is_standard_layout_v<CDuree>);

// Small text helpers shared by the date files.
void AjouteNombre(std::wstring& out, int64_t n, int nLargeur = 0);  // zero-padded
std::wstring VersLarge(std::string_view ascii);
std::string VersEtroit(std::wstring_view ascii);  // non-ASCII becomes '?'

}  // namespace yv::dt
