// Calendar arithmetic and the digit forms of dates, times, date-times and durations.
// See calendar.h for the day numbering and the forms. Every computation that can exceed
// 32 bits (day numbers of far years, durations) is done in 64 bits and range-checked.
#include "datetime/calendar.h"

namespace yv::dt {

namespace {

// Days before the first of each month in a common year; February's extra day is added separately.
constexpr int kCumul[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kAnneeMax = 65535;  // the date word holds a 16-bit year

// True up to 4 Oct 1582, the last Julian date in this numbering.
bool bAvantReforme(int y, int m, int d) {
    return y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d <= 4)));
}
// 5 to 14 Oct 1582 do not exist here and have no day number.
bool bDansTrou(int y, int m, int d) {
    return y == 1582 && m == 10 && d >= 5 && d <= 14;
}

// Day number of a date whose month is 1-12, without further checks. Julian dates get
// -657073 instead of the Gregorian century terms: that makes 4 Oct 1582 (Julian) the day
// just before 15 Oct 1582 (Gregorian).
int64_t NumeroBrut(int y, int m, int d) {
    const int64_t yy = static_cast<int64_t>(y) - 1;
    // Each whole year before y counts 365 days plus one per four years; the century corrections
    // are added only on the Gregorian branch.
    int64_t n = d + kCumul[m - 1] + ((m > 2 && nBissextille(y)) ? 1 : 0) + 365 * yy + yy / 4;
    if (bAvantReforme(y, m, d)) return n - 657073;
    return n - yy / 100 + yy / 400 - kDecalageJour;
}

int64_t Jan1(int y) {
    return NumeroBrut(y, 1, 1);
}

bool bChiffres(std::wstring_view s) {
    for (wchar_t c : s)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Reads up to n characters from pos, stopping at the end of the text; callers check the digits
// with bChiffres first.
int Lit(std::wstring_view s, size_t pos, size_t n) {
    int v = 0;
    for (size_t i = pos; i < pos + n && i < s.size(); ++i) v = v * 10 + (s[i] - L'0');
    return v;
}

// Lowest and highest day numbers of a CDateTimeBase (years 1 to 9999).
const int64_t kJourMin = NumeroBrut(1, 1, 1);

// Moves dt to day n and keeps its time of day; out of range or unconvertible, dt is left
// unchanged.
bool bDateDepuisNumero64(int64_t n, CDateTimeBase& dt) {
    if (n < kJourMin || n > kJourMax) return false;
    Date d;
    if (!bNumEnDate(static_cast<int32_t>(n), d)) return false;
    const uint32_t ms = dt.m_dwMilli;
    dt.Set(d.nAnnee, d.nMois, d.nJour);
    dt.m_dwMilli = ms;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- text helpers

void AjouteNombre(std::wstring& out, int64_t n, int nLargeur) {
    // The magnitude is formed in unsigned arithmetic so INT64_MIN negates without overflow.
    uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    if (n < 0) out.push_back(L'-');
    wchar_t buf[24];
    int k = 0;
    do {
        buf[k++] = static_cast<wchar_t>(L'0' + u % 10);
        u /= 10;
    } while (u != 0);
    // Pads with zeros to nLargeur digits ("7" at width 2 gives "07"); longer numbers are not cut,
    // and the sign does not count toward the width.
    for (int i = k; i < nLargeur; ++i) out.push_back(L'0');
    while (k > 0) out.push_back(buf[--k]);
}

std::wstring VersLarge(std::string_view ascii) {
    std::wstring r;
    r.reserve(ascii.size());
    // Each byte maps to the code point of the same value.
    for (char c : ascii) r.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return r;
}

std::string VersEtroit(std::wstring_view ascii) {
    std::string r;
    r.reserve(ascii.size());
    // Anything outside ASCII becomes '?'.
    for (wchar_t c : ascii) r.push_back(c >= 0 && c < 0x80 ? static_cast<char>(c) : '?');
    return r;
}

// ---------------------------------------------------------------- calendar arithmetic

int nBissextille(int nAnnee) {
    // Julian rule before 1583, so 1500 is leap; Gregorian rule from 1583, so 1700 is not and 2000
    // is.
    if (nAnnee % 4 != 0) return 0;
    if (nAnnee < 1583) return 1;
    return (nAnnee % 100 != 0 || nAnnee % 400 == 0) ? 1 : 0;
}

int nJoursDansMois(int nMois, int nAnnee) {
    if (nMois < 1 || nMois > 12) return 0;
    return nBissextille(nAnnee) ? CDateTimeBase::ms_pbyNbJoursMoisBissextile[nMois - 1]
                                : CDateTimeBase::ms_pbyNbJoursMois[nMois - 1];
}

bool JourGregorien(int nJour, int nMois, int nAnnee, int32_t& nOut) {
    // Accepts years 0 to 65535, wider than VerifieDate's 1 to 9999; dates in the 1582 gap fail.
    if (nAnnee < 0 || nAnnee > kAnneeMax || nMois < 1 || nMois > 12 || nJour < 1 ||
        nJour > nJoursDansMois(nMois, nAnnee) || bDansTrou(nAnnee, nMois, nJour))
        return false;
    nOut = static_cast<int32_t>(NumeroBrut(nAnnee, nMois, nJour));
    return true;
}

int32_t NumJourGreg(int nJour, int nMois, int nAnnee) {
    int32_t n;
    // Answers the day number minus one; 0 also stands for an invalid date.
    return JourGregorien(nJour, nMois, nAnnee, n) ? n - 1 : 0;
}

bool bNumEnDate(int32_t nNumero, Date& out) {
    const int64_t n = nNumero;
    // First guess of the year from a plain 365-day year, clamped to 0..65535.
    int64_t est = (n + kDecalageJour) / 365;
    int y = static_cast<int>(est < 0 ? 0 : est > kAnneeMax ? kAnneeMax : est);
    // The estimate is within a few years of the answer; walk to it.
    while (y > 0 && n < Jan1(y)) --y;
    while (y < kAnneeMax && n >= Jan1(y + 1)) ++y;
    // A number before 1 January of year 0 has no date.
    if (n < Jan1(y)) return false;
    int64_t doy = n - Jan1(y) + 1;
    // In 1582 the ten days 5-14 October have no number: skip them in the walk.
    if (y == 1582 && n >= NumeroBrut(1582, 10, 15)) doy += 10;
    if (doy > 365 + nBissextille(y)) return false;  // beyond 31 Dec 65535
    int m = 1;
    while (doy > nJoursDansMois(m, y)) doy -= nJoursDansMois(m++, y);
    out = {y, m, static_cast<int>(doy)};
    return true;
}

int nJourDeLaSemaine(int32_t nNumero) {
    // The double modulo keeps the result in 0..6 for negative numbers; 0 is Sunday, as the
    // Monday-based functions below map 0 to 7.
    return static_cast<int>(((static_cast<int64_t>(nNumero) + kDecalageJour) % 7 + 7) % 7);
}

int nJourSemaineLundi1(int32_t nNumero) {
    const int w = nJourDeLaSemaine(nNumero);
    return w == 0 ? 7 : w;
}

int nJourDansAnnee(const Date& d) {
    int n = d.nJour;
    // Adds the lengths of the whole months before the date's month to its day.
    for (int m = 1; m < d.nMois && m <= 12; ++m) n += nJoursDansMois(m, d.nAnnee);
    return n;
}

int32_t nJourJulien(const Date& date) {
    int d = date.nJour, m = date.nMois;
    // A date in the 1582 gap is counted as 15 October.
    if (bDansTrou(date.nAnnee, m, d)) d = 15;
    // Shifts the year to start in March: a is 1 for January and February, so leap days fall at the
    // end of the shifted year.
    const int64_t a = (14 - m) / 12;
    const int64_t y = date.nAnnee + 4800 - a;
    const int64_t mm = m + 12 * a - 3;
    int64_t r = d + (153 * mm + 2) / 5 + 365 * y + y / 4;
    if (bAvantReforme(date.nAnnee, m, d))
        r -= 32083;
    else
        r += -y / 100 + y / 400 - 32045;
    return static_cast<int32_t>(r);
}

namespace {
// Day number of the Monday of ISO week 1: 4 January moved back to its Monday.
int64_t LundiSemaine1(int y) {
    const int64_t n4 = NumeroBrut(y, 1, 4);
    // (w + 6) % 7 is the number of days since Monday: a Sunday 4 January goes back 6 days.
    return n4 - (nJourDeLaSemaine(static_cast<int32_t>(n4)) + 6) % 7;
}
}  // namespace

SemaineISO VersISO8601YWD(const Date& d) {
    const int64_t n = NumeroBrut(d.nAnnee, d.nMois, d.nJour);
    int y = d.nAnnee;
    int64_t lundi = LundiSemaine1(y);
    // Days before the Monday of week 1 belong to the previous ISO year's last week.
    if (n < lundi) lundi = LundiSemaine1(--y);
    int semaine = static_cast<int>((n - lundi) / 7 + 1);
    // Only week 52 or 53 can lie in the next ISO year: 31 Dec 2024 (a Tuesday) is week 1 of 2025.
    if (semaine >= 52) {
        const int64_t suivant = LundiSemaine1(y + 1);
        if (n >= suivant) {
            ++y;
            semaine = static_cast<int>((n - suivant) / 7 + 1);
        }
    }
    // ISO weekday: Monday 1 to Sunday 7.
    return {y, semaine, (nJourDeLaSemaine(static_cast<int32_t>(n)) + 6) % 7 + 1};
}

int nSemaineSimple(const Date& d) {
    const int w = nJourDeLaSemaine(static_cast<int32_t>(Jan1(d.nAnnee)));
    const int j = nJourDansAnnee(d) - 1;
    // When 1 January falls Monday to Thursday its week is week 1; otherwise the days before the
    // first Monday are week 0.
    if (w >= 1 && w <= 4) return (j + w - 1) / 7 + 1;
    const int k = w == 0 ? 1 : 8 - w;  // days until the first Monday
    return j < k ? 0 : (j - k) / 7 + 1;
}

int nSemaineISO(const Date& d) {
    const int64_t jan1 = Jan1(d.nAnnee);
    const int w = nJourDeLaSemaine(static_cast<int32_t>(jan1));
    int64_t lundi;
    // Monday of ISO week 1: 1 January itself when Monday, the next Monday when Friday to Sunday,
    // the Monday before in December when Tuesday to Thursday.
    switch (w) {
        case 1:
            lundi = jan1;
            break;
        case 0:
            lundi = jan1 + 1;
            break;
        case 5:
            lundi = jan1 + 3;
            break;
        case 6:
            lundi = jan1 + 2;
            break;
        default:
            lundi = jan1 + 1 - w;
            break;  // Tuesday-Thursday: Monday is in December
    }
    const int64_t n = NumeroBrut(d.nAnnee, d.nMois, d.nJour);
    // Days before that Monday take the last week of the previous year, found by asking for its 31
    // December.
    if (n < lundi) return nSemaineISO({d.nAnnee - 1, 12, 31});
    int semaine = static_cast<int>((n - lundi) / 7 + 1);
    // Week 53 becomes week 1 when the next 1 January falls Tuesday to Thursday, since those
    // late-December days then open the next year's week 1.
    if (semaine == 53) {
        const int wn = nJourDeLaSemaine(static_cast<int32_t>(Jan1(d.nAnnee + 1)));
        if (wn >= 2 && wn <= 4) semaine = 1;
    }
    return semaine;
}

std::optional<Date> SemaineVersDate(int nSemaine, int nAnnee, bool bISO) {
    if (nAnnee < 1 || nAnnee > 9999) return std::nullopt;
    int64_t lundi;
    if (bISO) {
        const int64_t n4 = NumeroBrut(nAnnee, 1, 4);
        // ISO: the Monday of the week holding 4 January.
        lundi = n4 + 1 - nJourSemaineLundi1(static_cast<int32_t>(n4));
    } else {
        const int64_t n1 = Jan1(nAnnee);
        // Otherwise the first Monday on or after 1 January: (8 - w) % 7 is 0 for a Monday and 1
        // for a Sunday.
        lundi = n1 + (8 - nJourDeLaSemaine(static_cast<int32_t>(n1))) % 7;
    }
    // Week 0 or negative weeks land before that Monday; only the day-number range limits the
    // result.
    const int64_t n = lundi + 7 * (static_cast<int64_t>(nSemaine) - 1);
    Date d;
    if (n < kJourMin || n > kJourMax || !bNumEnDate(static_cast<int32_t>(n), d))
        return std::nullopt;
    return d;
}

std::optional<Date> Paques(int nAnnee) {
    if (nAnnee < 1583 || nAnnee > 9999) return std::nullopt;
    // 5700000 years is a whole Gregorian Easter cycle (and a multiple of 19): adding it
    // keeps every term below positive without changing the result.
    const int n = nAnnee + 5700000;
    // g is the year's place in the 19-year cycle, h and l are the moon and weekday terms; for
    // 2024, g = 10, h = 4, l = 5, m = 0, x = 123, giving month 3 and day 31.
    const int c = n / 100, r = n % 100, g = n % 19;
    const int h = (c + 19 * g + 15 - c / 4 - (c - (c + 8) / 25 + 1) / 3) % 30;
    const int l = (32 + 2 * (c % 4) + 2 * (r / 4) - h - (r % 4)) % 7;
    const int m = (g + 11 * h + 22 * l) / 451;
    const int x = h + l - 7 * m + 114;
    return Date{nAnnee, x / 31, x % 31 + 1};
}

// ---------------------------------------------------------------- checks

Verif VerifieDate(int nAnnee, int nMois, int nJour) {
    // The order of the checks decides which status a bad date gets: year, then the 1582 gap, then
    // month, then day.
    if (nAnnee < 1 || nAnnee > 9999) return {kStDateAnneeZero, std::nullopt};
    if (bDansTrou(nAnnee, nMois, nJour)) return {kStDateTrou1582, std::nullopt};
    if (nMois < 1 || nMois > 12) return {kStDateMois, std::nullopt};
    // The day is checked first against the leap-year length, so 30 February gets kStDateJour with
    // 29, while 29 February of a common year gets kStDate29Fevrier with the year.
    const int nMax = CDateTimeBase::ms_pbyNbJoursMoisBissextile[nMois - 1];
    if (nJour < 1 || nJour > nMax) return {kStDateJour, nMax};
    if (nJour > nJoursDansMois(nMois, nAnnee)) return {kStDate29Fevrier, nAnnee};
    return {};
}

Verif VerifieDate(std::wstring_view s, Date* pOut) {
    if (s.size() != 8) return {kStDateLongueur, std::nullopt};
    if (!bChiffres(s)) return {kStDateChiffre, std::nullopt};
    // Form YYYYMMDD, e.g. "20240229".
    const Date d{Lit(s, 0, 4), Lit(s, 4, 2), Lit(s, 6, 2)};
    Verif v = VerifieDate(d.nAnnee, d.nMois, d.nJour);
    if (v && pOut) *pOut = d;
    return v;
}

Verif VerifieHeure(std::wstring_view s, Heure* pOut) {
    if (!bChiffres(s)) return {kStHeureChiffre, std::nullopt};
    wchar_t buf[9];
    // Missing digits are taken as '0' up to HHMMSSmmm, so "1230" reads 12:30:00.000 and an empty
    // text midnight; digits past the ninth are ignored.
    for (size_t i = 0; i < 9; ++i) buf[i] = i < s.size() ? s[i] : L'0';
    const std::wstring_view t(buf, 9);
    const Heure h{Lit(t, 0, 2), Lit(t, 2, 2), Lit(t, 4, 2), Lit(t, 6, 3)};
    // Seconds are checked before minutes and hours, so "256070" reports seconds 70.
    if (h.nSecondes > 59) return {kStHeureSecondes, h.nSecondes};
    if (h.nMinutes > 59) return {kStHeureMinutes, h.nMinutes};
    if (h.nHeures > 23) return {kStHeureHeures, h.nHeures};
    if (pOut) *pOut = h;
    return {};
}

bool bDateValide(std::wstring_view s) {
    return static_cast<bool>(VerifieDate(s));
}
bool bHeureValide(std::wstring_view s) {
    return static_cast<bool>(VerifieHeure(s));
}

void ExtraitDateHeure(std::wstring_view s, std::wstring_view& sDate, std::wstring_view& sHeure) {
    sDate = s.substr(0, 8);
    // The time is at most 8 characters after the date; without one it is empty, which VerifieHeure
    // reads as midnight.
    sHeure = s.size() > 8 ? s.substr(8, 8) : std::wstring_view{};
}

bool bDateHeureValide(std::wstring_view s) {
    std::wstring_view d, h;
    ExtraitDateHeure(s, d, h);
    return bDateValide(d) && bHeureValide(h);
}

bool bNbJour(std::wstring_view sDate, int32_t& nOut) {
    Date d;
    // Uses JourGregorien's number itself, not NumJourGreg's number minus one.
    return VerifieDate(sDate, &d) && JourGregorien(d.nJour, d.nMois, d.nAnnee, nOut);
}

bool bNbCentieme(std::wstring_view sHeure, int32_t& nOut) {
    Heure h;
    if (!VerifieHeure(sHeure, &h)) return false;
    nOut = h.nEnCentiemes();
    return true;
}

bool bJourCentieme(std::wstring_view s, int32_t& nJours, int32_t& nCentiemes) {
    return bNbJour(s.substr(0, 8), nJours) &&
           bNbCentieme(s.size() > 8 ? s.substr(8) : std::wstring_view{}, nCentiemes);
}

std::optional<int32_t> DateDifference(std::wstring_view a, std::wstring_view b) {
    int32_t na, nb;
    if (!bNbJour(a, na) || !bNbJour(b, nb)) return std::nullopt;
    return nb - na;
}

std::optional<int32_t> HeureDifference(std::wstring_view a, std::wstring_view b) {
    int32_t na, nb;
    if (!bNbCentieme(a, na) || !bNbCentieme(b, nb)) return std::nullopt;
    return nb - na;
}

std::optional<std::wstring> DateHeureDifference(std::wstring_view a, std::wstring_view b) {
    int32_t ja, ca, jb, cb;
    if (!bJourCentieme(a, ja, ca) || !bJourCentieme(b, jb, cb)) return std::nullopt;
    // 8640000 hundredths per day; the day difference goes to 64 bits before multiplying.
    const int64_t diff = (static_cast<int64_t>(jb) - ja) * 8640000 + (cb - ca);
    const int64_t v = diff < 0 ? -diff : diff;
    std::wstring r(diff < 0 ? L"-" : L"+");
    // Sign, 7-digit days, then HHMMSSCC: one day and 90 seconds later gives "+000000100013000".
    AjouteNombre(r, v / 8640000, 7);
    AjouteNombre(r, v % 8640000 / 360000, 2);
    AjouteNombre(r, v % 360000 / 6000, 2);
    AjouteNombre(r, v % 6000 / 100, 2);
    AjouteNombre(r, v % 100, 2);
    return r;
}

// A text ending early gives 0 when nEchelle is 0, else the digits present scaled as if zeros
// followed ("12" for 3 digits gives 120); non-digits or more than 9 digits give -1.
int32_t nGetPropDateTime(std::wstring_view s, size_t nOffset, size_t nCount, int nEchelle) {
    size_t nPresent = nCount;
    if (s.size() < nOffset + nCount) {
        if (s.size() <= nOffset || nEchelle == 0) return 0;
        nPresent = s.size() - nOffset;
    }
    const std::wstring_view t = s.substr(nOffset, nPresent);
    if (!bChiffres(t) || nCount > 9) return -1;
    int32_t v = Lit(t, 0, nPresent);
    for (size_t i = nPresent; i < nCount; ++i) v *= 10;
    return v;
}

// ---------------------------------------------------------------- CDateTimeBase

void CDateTimeBase::Set(int nA, int nM, int nJ, int nH, int nMi, int nS, int nMs) {
    // Year in the high 16 bits, month in bits 8-15, day in the low 8, so comparing m_dwDate as an
    // integer orders dates; the time is milliseconds since midnight.
    m_dwDate = (static_cast<uint32_t>(nA & 0xFFFF) << 16) |
               (static_cast<uint32_t>(nM & 0xFF) << 8) | static_cast<uint32_t>(nJ & 0xFF);
    m_dwMilli = static_cast<uint32_t>(nH * 3600000 + nMi * 60000 + nS * 1000 + nMs);
}

void CDateTimeBase::InitDate(const SystemTime& st) {
    Set(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

bool CDateTimeBase::bEstValide() const {
    // Valid means VerifieDate accepts the date (years 1 to 9999) and the time is under one day.
    return VerifieDate(nAnnee(), nMois(), nJour()) && m_dwMilli < kMsParJour;
}

bool CDateTimeBase::bModifieJour(int nJ) {
    if (nJ < 1 || nJ > 31 || !bEstValide()) return false;
    const int nMax = nJoursDansMois(nMois(), nAnnee());
    const CDateTimeBase avant = *this;
    // The day is cut to the month's length: 31 in April becomes 30.
    Set(nAnnee(), nMois(), nJ > nMax ? nMax : nJ);
    m_dwMilli = avant.m_dwMilli;
    // Restores the saved value and returns false.
    if (!bEstValide()) return *this = avant, false;
    return true;
}

bool CDateTimeBase::bModifieMois(int nM) {
    if (nM < 1 || nM > 12 || !bEstValide()) return false;
    const CDateTimeBase avant = *this;
    const int nMax = nJoursDansMois(nM, nAnnee());
    Set(nAnnee(), nM, nJour() > nMax ? nMax : nJour());
    m_dwMilli = avant.m_dwMilli;
    if (!bEstValide()) return *this = avant, false;
    return true;
}

bool CDateTimeBase::bModifieAnnee(int nA) {
    if (nA < 1 || nA > 9999 || !bEstValide()) return false;
    const CDateTimeBase avant = *this;
    const int nMax = nJoursDansMois(nMois(), nA);
    Set(nA, nMois(), nJour() > nMax ? nMax : nJour());
    m_dwMilli = avant.m_dwMilli;
    if (!bEstValide()) return *this = avant, false;
    return true;
}

bool CDateTimeBase::bModifieHeure(int nH) {
    if (nH < 0 || nH > 23 || m_dwMilli >= kMsParJour) return false;
    // Only the hour part is replaced; minutes, seconds and milliseconds stay.
    m_dwMilli = static_cast<uint32_t>(nH) * 3600000 + m_dwMilli % 3600000;
    return true;
}

bool CDateTimeBase::bModifieMinute(int nMi) {
    if (nMi < 0 || nMi > 59 || m_dwMilli >= kMsParJour) return false;
    m_dwMilli =
        m_dwMilli - (m_dwMilli % 3600000) + static_cast<uint32_t>(nMi) * 60000 + m_dwMilli % 60000;
    return true;
}

bool CDateTimeBase::bModifieSeconde(int nS) {
    if (nS < 0 || nS > 59 || m_dwMilli >= kMsParJour) return false;
    m_dwMilli =
        m_dwMilli - (m_dwMilli % 60000) + static_cast<uint32_t>(nS) * 1000 + m_dwMilli % 1000;
    return true;
}

bool CDateTimeBase::bDecaleJour(int32_t n) {
    int32_t nNum;
    // An invalid date cannot be shifted.
    if (nVersEntier(nNum) != kOk) return false;
    return bDateDepuisNumero64(static_cast<int64_t>(nNum) + n, *this);
}

namespace {
// Sets year and month, cutting the day to the month's length; false outside 1-9999 or
// when the result falls in the 1582 gap.
bool bPoseAnneeMois(CDateTimeBase& dt, int64_t nA, int nM) {
    if (nA < 1 || nA > 9999) return false;
    const int a = static_cast<int>(nA);
    const int nMax = nJoursDansMois(nM, a);
    const uint32_t ms = dt.m_dwMilli;
    CDateTimeBase r;
    r.Set(a, nM, dt.nJour() > nMax ? nMax : dt.nJour());
    r.m_dwMilli = ms;
    if (!r.bEstValide()) return false;
    dt = r;
    return true;
}
}  // namespace

bool CDateTimeBase::bDecaleMois(int32_t n) {
    if (!bEstValide()) return false;
    // Months are counted from year 0 so carrying is plain division: November 2024 plus 3 gives
    // 2024 * 12 + 10 + 3 = 24301, year 2025, month 2.
    const int64_t total = static_cast<int64_t>(nAnnee()) * 12 + (nMois() - 1) + n;
    if (total < 0) return false;
    return bPoseAnneeMois(*this, total / 12, static_cast<int>(total % 12) + 1);
}

bool CDateTimeBase::bDecaleAnnee(int32_t n) {
    if (!bEstValide()) return false;
    return bPoseAnneeMois(*this, static_cast<int64_t>(nAnnee()) + n, nMois());
}

bool CDateTimeBase::bDecaleMilli(int64_t n) {
    int32_t nNum;
    if (nVersEntier(nNum) != kOk || m_dwMilli >= kMsParJour) return false;
    // Only the part below one day is added to the time; 23:00 plus 2 hours carries one day, 00:00
    // minus 1 ms borrows one.
    int64_t ms = static_cast<int64_t>(m_dwMilli) + n % kMsParJour;
    int64_t nReport = 0;
    if (ms < 0) ms += kMsParJour, nReport = -1;
    if (ms >= kMsParJour) ms -= kMsParJour, nReport = 1;
    CDateTimeBase r = *this;
    r.m_dwMilli = static_cast<uint32_t>(ms);
    // n / kMsParJour and n % kMsParJour both keep n's sign, so whole days and the remainder add
    // back up to n.
    if (!bDateDepuisNumero64(static_cast<int64_t>(nNum) + n / kMsParJour + nReport, r))
        return false;
    *this = r;
    return true;
}

int CDateTimeBase::nVersEntier(int32_t& nOut) const {
    if (!VerifieDate(nAnnee(), nMois(), nJour())) return kDateInvalide;
    nOut = static_cast<int32_t>(NumeroBrut(nAnnee(), nMois(), nJour()));
    return kOk;
}

std::optional<int32_t> CDateTimeBase::s_nDateVersEntier(int nJ, int nM, int nA) {
    if (!VerifieDate(nA, nM, nJ)) return std::nullopt;
    return static_cast<int32_t>(NumeroBrut(nA, nM, nJ));
}

int CDateTimeBase::nGetJourDeLaSemaine() const {
    int32_t n;
    return nVersEntier(n) == kOk ? nJourDeLaSemaine(n) : -1;
}

int CDateTimeBase::nGetJourDansAnnee() const {
    return nJourDansAnnee(GetDate());
}

int CDateTimeBase::s_nGetNbJourMois(int nM, int nA) {
    return nJoursDansMois(nM, nA);
}

int32_t CDateTimeBase::nVersJourJulien() const {
    return nJourJulien(GetDate());
}

void CDateTimeBase::VersISO8601YWD(int& nA, int& nS, int& nJ) const {
    const SemaineISO s = dt::VersISO8601YWD(GetDate());
    nA = s.nAnnee, nS = s.nSemaine, nJ = s.nJour;
}

int64_t CDateTimeBase::VersMsDepuis1Janvier1970() const {
    int32_t n = kJour01011970;
    // An invalid date leaves n at 1 January 1970, so the result is then the time of day alone.
    nVersEntier(n);
    return (static_cast<int64_t>(n) - kJour01011970) * kMsParJour + m_dwMilli;
}

int64_t CDateTimeBase::VersTime32() const {
    return VersMsDepuis1Janvier1970() / 1000;
}

int CDateTimeBase::nCalculeDuree(const CDateTimeBase& a, const CDateTimeBase& b, int64_t& nOut) {
    int32_t na, nb;
    if (a.nVersEntier(na) != kOk || b.nVersEntier(nb) != kOk) return kDateInvalide;
    // a minus b in milliseconds.
    nOut = (static_cast<int64_t>(na) * kMsParJour + a.m_dwMilli) -
           (static_cast<int64_t>(nb) * kMsParJour + b.m_dwMilli);
    return kOk;
}

bool CDateTimeBase::bCalculeDiffJour(const CDateTimeBase& a, const CDateTimeBase& b,
                                     int32_t& nOut) {
    int32_t na, nb;
    if (a.nVersEntier(na) != kOk || b.nVersEntier(nb) != kOk) return false;
    nOut = na - nb;
    return true;
}

std::wstring CDateTimeBase::VersChaine() const {
    // Form YYYYMMDDHHMMSSmmm, 17 characters.
    std::wstring r = nVersDate(8);
    r += nVersHeure(9);
    return r;
}

std::wstring CDateTimeBase::nVersDate(size_t n) const {
    std::wstring r;
    AjouteNombre(r, nAnnee(), 4);
    AjouteNombre(r, nMois(), 2);
    AjouteNombre(r, nJour(), 2);
    return r.substr(0, n);
}

std::wstring CDateTimeBase::nVersHeure(size_t n) const {
    std::wstring r;
    AjouteNombre(r, m_dwMilli / 3600000, 2);
    AjouteNombre(r, nMinute(), 2);
    AjouteNombre(r, nSeconde(), 2);
    AjouteNombre(r, nMilli(), 3);
    return r.substr(0, n);
}

std::wstring CDateTimeBase::VersChaineFormate() const {
    std::wstring r;
    const int64_t v[7] = {nAnnee(),  nMois(),    nJour(), m_dwMilli / 3600000,
                          nMinute(), nSeconde(), nMilli()};
    // Separators give "year-month-day hour:minute:second,milliseconds".
    const wchar_t sep[7] = {L'-', L'-', L' ', L':', L':', L',', 0};
    for (int i = 0; i < 7; ++i) {
        AjouteNombre(r, v[i]);
        if (sep[i]) r.push_back(sep[i]);
    }
    return r;
}

int CDateTimeBase::nDepuisChaine(std::wstring_view s) {
    Date d;
    if (!VerifieDate(s.substr(0, 8), &d)) return kDateInvalide;
    Heure h;
    // Text past the date is the time; none means midnight.
    if (!VerifieHeure(s.size() > 8 ? s.substr(8) : std::wstring_view{}, &h)) return kHeureInvalide;
    Set(d.nAnnee, d.nMois, d.nJour, h.nHeures, h.nMinutes, h.nSecondes, h.nMillisecondes);
    return kOk;
}

int CDateTimeBase::nCompare(const CDateTimeBase& o) const {
    // The packed layout lets a plain integer comparison order dates.
    if (m_dwDate != o.m_dwDate) return m_dwDate < o.m_dwDate ? -1 : 1;
    if (m_dwMilli != o.m_dwMilli) return m_dwMilli < o.m_dwMilli ? -1 : 1;
    return 0;
}

int CDateTimeBase::s_nCompareDateSeule(const CDateTimeBase& a, const CDateTimeBase& b) {
    return a.m_dwDate < b.m_dwDate ? -1 : a.m_dwDate > b.m_dwDate ? 1 : 0;
}

int CDateTimeBase::nCompareHeure(const CDateTimeBase& a, const CDateTimeBase& b) {
    return a.m_dwMilli < b.m_dwMilli ? -1 : a.m_dwMilli > b.m_dwMilli ? 1 : 0;
}

int CDateTimeBase::nVersSysteme(SystemTime& st) const {
    if (!bEstValide()) return kDateInvalide;
    st.wYear = static_cast<uint16_t>(nAnnee());
    st.wMonth = static_cast<uint16_t>(nMois());
    st.wDay = static_cast<uint16_t>(nJour());
    // 0 is Sunday; an invalid date was already refused above.
    st.wDayOfWeek = static_cast<uint16_t>(nGetJourDeLaSemaine());
    st.wHour = static_cast<uint16_t>(nHeure());
    st.wMinute = static_cast<uint16_t>(nMinute());
    st.wSecond = static_cast<uint16_t>(nSeconde());
    st.wMilliseconds = static_cast<uint16_t>(nMilli());
    return kOk;
}

std::array<std::byte, 17> CDateTimeBase::nVersBinaire() const {
    const std::wstring s = VersChaine();
    std::array<std::byte, 17> r{};
    // Each digit of the 17-character text becomes one byte.
    for (size_t i = 0; i < r.size() && i < s.size(); ++i) r[i] = static_cast<std::byte>(s[i]);
    return r;
}

int CDateTimeBase::nDepuisBinaireValide(std::span<const std::byte> buf) {
    std::wstring s;
    for (size_t i = 0; i < buf.size() && i < 17; ++i)
        s.push_back(static_cast<wchar_t>(std::to_integer<unsigned char>(buf[i])));
    Date d;
    if (!VerifieDate(std::wstring_view(s).substr(0, 8), &d)) return kDateInvalide;
    Heure h;
    // A buffer shorter than 9 bytes carries no time, and h keeps its default values.
    if (s.size() >= 9 && !VerifieHeure(std::wstring_view(s).substr(8), &h)) return kHeureInvalide;
    Set(d.nAnnee, d.nMois, d.nJour, h.nHeures, h.nMinutes, h.nSecondes, h.nMillisecondes);
    return kOk;
}

void CDateTimeBase::EcritFlux(std::vector<std::byte>& out) const {
    // Little-endian: the date word, then the time word, 8 bytes in all.
    for (uint32_t w : {m_dwDate, m_dwMilli})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(w >> (8 * i)));
}

bool CDateTimeBase::bLitFlux(std::span<const std::byte> in, size_t& nPos) {
    // Written as a subtraction so nPos + 8 cannot overflow.
    if (nPos > in.size() || in.size() - nPos < 8) return false;
    uint32_t w[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
            w[k] |= std::to_integer<uint32_t>(in[nPos + 4 * k + i]) << (8 * i);
    CDateTimeBase r;
    r.m_dwDate = w[0], r.m_dwMilli = w[1];
    // A stored value is either empty or a real date-time; anything else is corrupt input.
    if (r.m_dwMilli >= kMsParJour || (r.m_dwDate != 0 && !r.bEstValide())) return false;
    *this = r;
    nPos += 8;
    return true;
}

// ---------------------------------------------------------------- CDureeBase

namespace {
// Reads [sign] digits ending in H M S and a fraction of `nFrac` digits (3 = ms, 2 = cs).
int LitDuree(std::wstring_view s, size_t nFrac, CDureeBase& d) {
    bool bNeg = false;
    // Accepts ASCII and fullwidth plus and minus signs.
    if (!s.empty() && (s[0] == L'+' || s[0] == L'-' || s[0] == 0xFF0B || s[0] == 0xFF0D)) {
        bNeg = (s[0] == L'-' || s[0] == 0xFF0D);
        s.remove_prefix(1);
    }
    if (s.size() < 7 + nFrac || !bChiffres(s)) return kDureeInvalide;
    // Days take every leading digit not used by HHMMSS and the fraction: "2123456789" with 3
    // fraction digits gives 2 days, 12:34:56.789.
    const size_t nJ = s.size() - 6 - nFrac;
    int64_t jours = 0;
    for (size_t i = 0; i < nJ; ++i) {
        // Overflow of the day count in 64 bits makes the duration invalid.
        if (__builtin_mul_overflow(jours, 10, &jours) ||
            __builtin_add_overflow(jours, s[i] - L'0', &jours))
            return kDureeInvalide;
    }
    int64_t reste =
        Lit(s, nJ, 2) * 3600000LL + Lit(s, nJ + 2, 2) * 60000LL + Lit(s, nJ + 4, 2) * 1000LL;
    const int frac = Lit(s, nJ + 6, nFrac);
    // Hundredths are scaled to milliseconds.
    reste += nFrac == 3 ? frac : frac * 10;
    int64_t total;
    if (__builtin_mul_overflow(jours, kMsParJour, &total) ||
        __builtin_add_overflow(total, reste, &total))
        return kDureeInvalide;
    // total is never negative here, so negating it cannot overflow.
    d.Set(bNeg ? -total : total);
    return kOk;
}

std::wstring EcritDuree(int64_t n, bool bCentiemes) {
    uint64_t v = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::wstring r(n < 0 ? L"-" : L"");
    uint64_t unite = 1000;  // sub-second units per second
    if (bCentiemes) {
        v = (v + 5) / 10;  // nearest hundredth, half up; 995 ms and more carry a second
        unite = 100;
    }
    const uint64_t parJour = 86400 * unite;
    // The day count has no fixed width.
    AjouteNombre(r, static_cast<int64_t>(v / parJour));
    AjouteNombre(r, static_cast<int64_t>(v % parJour / (3600 * unite)), 2);
    AjouteNombre(r, static_cast<int64_t>(v % (3600 * unite) / (60 * unite)), 2);
    AjouteNombre(r, static_cast<int64_t>(v % (60 * unite) / unite), 2);
    // Milliseconds take 3 digits, hundredths 2.
    AjouteNombre(r, static_cast<int64_t>(v % unite), bCentiemes ? 2 : 3);
    return r;
}
}  // namespace

int CDureeBase::nDepuisChaine(std::wstring_view s) {
    return LitDuree(s, 3, *this);
}
int CDureeBase::nDepuisChaineCentieme(std::wstring_view s) {
    return LitDuree(s, 2, *this);
}
std::wstring CDureeBase::nVersChaine() const {
    return EcritDuree(nGet(), false);
}
std::wstring CDureeBase::nVersChaineCentieme() const {
    return EcritDuree(nGet(), true);
}

std::vector<std::byte> CDureeBase::nVersBinaire() const {
    std::vector<std::byte> r;
    // The text is ASCII digits with an optional sign, so each character fits one byte.
    for (wchar_t c : nVersChaine()) r.push_back(static_cast<std::byte>(c));
    return r;
}

int CDureeBase::nDepuisBinaire(std::span<const std::byte> buf) {
    std::wstring s;
    for (std::byte b : buf) s.push_back(static_cast<wchar_t>(std::to_integer<unsigned char>(b)));
    return nDepuisChaine(s);
}

}  // namespace yv::dt
