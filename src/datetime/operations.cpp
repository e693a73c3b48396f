// Computations behind the Korvane date and time functions (see operations.h).
#include "datetime/operations.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "datetime/clock.h"
#include "datetime/masque_relatif.h"

namespace yv::dt {

// Replaces every occurrence of `de`, left to right, in one pass (replacing in place would
// move the rest of the text at each occurrence).
void Remplace(std::wstring& s, std::wstring_view de, std::wstring_view par) {
    // An empty search text would match at every position without the loop moving on, so the text
    // is left as is. Matches are leftmost and non-overlapping, and searching resumes in s after
    // each match, never in the inserted text: "aaa" with "aa" -> "b" gives "ba", and "a" -> "aa"
    // terminates.
    if (de.empty()) return;
    size_t p = s.find(de);
    if (p == std::wstring::npos) return;
    std::wstring r;
    r.reserve(s.size());
    size_t debut = 0;
    for (; p != std::wstring::npos; p = s.find(de, debut)) {
        r.append(s, debut, p - debut);
        r.append(par);
        debut = p + de.size();
    }
    r.append(s, debut);
    s = std::move(r);
}

namespace {

std::wstring Nombre(int64_t v, int nLargeur = 0) {
    std::wstring s;
    AjouteNombre(s, v, nLargeur);
    return s;
}

std::wstring Minuscules(std::wstring_view s) {
    std::wstring r(s);
    for (auto& c : r) c = Minuscule(c);
    return r;
}

bool bContient(std::wstring_view s, std::wstring_view t) {
    return s.find(t) != std::wstring_view::npos;
}

// Builds a result holding the given value and a single error, so a failure still carries a defined
// value such as -1 or an empty text.
template <class T>
Resultat<T> Echec(T valeur, Erreur e) {
    Resultat<T> r;
    r.valeur = std::move(valeur);
    r.erreurs.push_back(std::move(e));
    return r;
}

// Date of a day number when it is a date of years 1-9999.
std::optional<Date> DateDuNumero(int32_t n) {
    Date d;
    // The day number must convert and the resulting date pass VerifieDate as well.
    if (!bNumEnDate(n, d) || !VerifieDate(d.nAnnee, d.nMois, d.nJour)) return std::nullopt;
    return d;
}

constexpr const char* kJoursEmail[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMoisEmail[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char MinAscii(char c) {
    // Only 'A' to 'Z' are lowered, by adding 32; every other byte is returned unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
bool bLettre(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool bChiffre(char c) {
    return c >= '0' && c <= '9';
}

// Equal lengths and equal bytes after ASCII lowering; used for month names and zone names.
bool bEgalAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (MinAscii(a[i]) != MinAscii(b[i])) return false;
    return true;
}

// Only the first three letters are compared, so "jan", "January" and "Janvier" all give 1; words
// shorter than three letters give -1, a match 1 to 12.
int MoisEmail(std::string_view mot) {
    if (mot.size() < 3) return -1;
    for (int i = 0; i < 12; ++i)
        if (bEgalAscii(mot.substr(0, 3), kMoisEmail[i])) return i + 1;
    return -1;
}

}  // namespace

// Keeps the check's status and, when the check names a number, that number as text.
Erreur Erreur::De(const Verif& v) {
    Erreur e;
    e.nStatut = v.nStatut;
    if (v.oParam) e.params.push_back(Nombre(*v.oParam));
    return e;
}

Erreur Erreur::Avec(int32_t n, std::wstring_view param) {
    Erreur e;
    e.nStatut = n;
    e.params.emplace_back(param);
    return e;
}

// Year at width 4, month and day at width 2, side by side in year-month-day order.
std::wstring TexteDate(const Date& d) {
    return Nombre(d.nAnnee, 4) + Nombre(d.nMois, 2) + Nombre(d.nJour, 2);
}

// ---------------------------------------------------------------- clock

std::wstring DateSysTexte() {
    return MaintenantLocal().nVersDate(8);
}

std::wstring HeureSysTexte() {
    const CDateTimeBase n = MaintenantLocal();
    // Hundredths are the milliseconds divided by 10 and truncated: 987 ms gives 98.
    return Nombre(n.nHeure(), 2) + Nombre(n.nMinute(), 2) + Nombre(n.nSeconde(), 2) +
           Nombre(n.nMilli() / 10, 2);
}

namespace {
// The check that refuses a date-time value the clock cannot take.
Erreur ErreurValeur(const CDateTimeBase& dt) {
    // The date check's error comes first, then the time check's; when both pass the value is still
    // refused with kStDateArgument and the date text.
    const std::wstring date = dt.nVersDate(8);
    if (const Verif v = VerifieDate(date); !v) return Erreur::De(v);
    if (const Verif v = VerifieHeure(dt.nVersHeure(9)); !v) return Erreur::De(v);
    return Erreur::Avec(kStDateArgument, date);
}

// An invalid value or one that does not convert to the system form is refused through ErreurValeur
// before the clock is touched. A non-zero result of SetLocalTime is kept as nErrno under
// kStHorlogeRefusee; otherwise the default Erreur is returned.
Erreur Regle(const CDateTimeBase& dt) {
    SystemTime st;
    if (!dt.bEstValide() || dt.nVersSysteme(st) != kOk) return ErreurValeur(dt);
    Erreur e;
    if (const int n = SetLocalTime(st); n != 0) {
        e.nStatut = kStHorlogeRefusee;
        e.nErrno = n;
    }
    return e;
}
}  // namespace

Erreur ChangeDateSys(std::wstring_view date) {
    Date d;
    const Verif v = VerifieDate(date, &d);
    if (!v) return Erreur::De(v);
    CDateTimeBase n = MaintenantLocal();
    // The current milliseconds are saved before SetDate and written back after it, so only the
    // date of now changes.
    const uint32_t ms = n.m_dwMilli;
    n.SetDate(d);
    n.m_dwMilli = ms;
    return Regle(n);
}

Erreur ChangeHeureSys(std::wstring_view heure) {
    Heure h;
    if (const Verif v = VerifieHeure(heure, &h); !v) return Erreur::De(v);
    CDateTimeBase n = MaintenantLocal();
    // The date comes from now and the time from the text, with milliseconds set to 0.
    n.Set(n.nAnnee(), n.nMois(), n.nJour(), h.nHeures, h.nMinutes, h.nSecondes, 0);
    return Regle(n);
}

Erreur ChangeDateHeureSys(std::wstring_view s) {
    Date d;
    // The first 8 characters are the date and the rest the time; a text of 8 or fewer characters
    // passes an empty time to VerifieHeure, which decides whether that is accepted.
    const Verif v = VerifieDate(s.substr(0, 8), &d);
    if (!v) return Erreur::De(v);
    Heure h;
    const Verif vh = VerifieHeure(s.size() > 8 ? s.substr(8) : std::wstring_view{}, &h);
    if (!vh) return Erreur::De(vh);
    CDateTimeBase n;
    n.Set(d.nAnnee, d.nMois, d.nJour, h.nHeures, h.nMinutes, h.nSecondes, h.nMillisecondes);
    return Regle(n);
}

Erreur ChangeDateHeureSys(const CDateTimeBase& dt) {
    return Regle(dt);
}

// ---------------------------------------------------------------- day numbers and fields

Resultat<std::wstring> EntierVersDate(int32_t n, wchar_t cPartie) {
    // An invalid day number is refused with the number itself as the error's parameter.
    const auto d = DateDuNumero(n);
    if (!d) return Echec<std::wstring>({}, Erreur::Avec(kStNumeroJour, Nombre(n)));
    Resultat<std::wstring> r;
    switch (cPartie) {
        case L'A':
        case L'Y':
        case L'a':
        case L'y':
            r.valeur = Nombre(d->nAnnee, 4);
            break;
        case L'D':
        case L'J':
        case L'd':
        case L'j':
            r.valeur = Nombre(d->nJour, 2);
            break;
        case L'M':
        case L'm':
            r.valeur = Nombre(d->nMois, 2);
            break;
        // Any other character gives the whole date as 8 digits.
        default:
            r.valeur = TexteDate(*d);
            break;
    }
    return r;
}

Resultat<std::wstring> EntierVersHeure(int32_t n) {
    // n counts hundredths of a second: 360,000 per hour, 6,000 per minute, 100 per second. 372,345
    // gives hours 1, minutes 2, seconds 3, hundredths 45, "01020345"; hours are not wrapped at 24.
    if (n < 0) return Echec<std::wstring>({}, Erreur{kStHeureNegative, {}, 0});
    Resultat<std::wstring> r;
    r.valeur = Nombre(n / 360000, 2) + Nombre(n % 360000 / 6000, 2) + Nombre(n % 6000 / 100, 2) +
               Nombre(n % 100, 2);
    return r;
}

int EntierVersJour(int32_t n) {
    return nJourSemaineLundi1(n);
}

Resultat<int32_t> DateVersEntier(std::wstring_view date, bool bJourDansAnnee) {
    Date d;
    const Verif v = VerifieDate(date, &d);
    if (!v) return Echec<int32_t>(-1, Erreur::De(v));
    Resultat<int32_t> r;
    // Either the day within its year or the day number from JourGregorien.
    if (bJourDansAnnee)
        r.valeur = nJourDansAnnee(d);
    else
        JourGregorien(d.nJour, d.nMois, d.nAnnee, r.valeur);
    return r;
}

Resultat<int32_t> HeureVersEntier(std::wstring_view heure) {
    Heure h;
    const Verif v = VerifieHeure(heure, &h);
    if (!v) return Echec<int32_t>(-1, Erreur::De(v));
    return {h.nEnCentiemes(), {}};
}

namespace {
// Weekdays run 1 for Monday to 7 for Sunday, so the week's Monday is n - w + 1 and its Sunday n +
// 7 - w; a Wednesday (w = 3) gives n - 2 and n + 4.
Resultat<std::wstring> DecaleSemaine(std::wstring_view date, bool bDernier) {
    int32_t n;
    const Verif v = VerifieDate(date);
    if (!v || !bNbJour(date, n)) return Echec<std::wstring>({}, Erreur::De(v));
    const int w = nJourSemaineLundi1(n);
    return EntierVersDate(bDernier ? n + 7 - w : n - w + 1);
}

Resultat<std::wstring> JourDuMois(int nAnnee, int nMois, bool bDernier) {
    // Year and month are checked with day 1; the last day comes from nJoursDansMois.
    const Verif v = VerifieDate(nAnnee, nMois, 1);
    if (!v) return Echec<std::wstring>({}, Erreur::De(v));
    return {TexteDate({nAnnee, nMois, bDernier ? nJoursDansMois(nMois, nAnnee) : 1}), {}};
}
}  // namespace

Resultat<std::wstring> PremierJourDeLaSemaine(std::wstring_view d) {
    return DecaleSemaine(d, false);
}
Resultat<std::wstring> DernierJourDeLaSemaine(std::wstring_view d) {
    return DecaleSemaine(d, true);
}
Resultat<std::wstring> PremierJourDuMois(int a, int m) {
    return JourDuMois(a, m, false);
}
Resultat<std::wstring> DernierJourDuMois(int a, int m) {
    return JourDuMois(a, m, true);
}

Resultat<std::wstring> PremierJourDeLAnnee(int nAnnee) {
    return JourDuMois(nAnnee, 1, false);
}

std::wstring PaquesTexte(int nAnnee) {
    const auto d = Paques(nAnnee);
    return d ? TexteDate(*d) : std::wstring{};
}

// The year is read from the first four characters, which must all be digits; whatever follows is
// ignored.
std::wstring PaquesTexte(std::wstring_view date) {
    if (date.size() < 4) return {};
    int a = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (date[i] < L'0' || date[i] > L'9') return {};
        a = a * 10 + (date[i] - L'0');
    }
    return PaquesTexte(a);
}

// ---------------------------------------------------------------- differences and weeks

Resultat<int32_t> DateDifferenceR(std::wstring_view a, std::wstring_view b) {
    // Both arguments are checked before DateDifference is called; the error names the first one
    // refused.
    for (auto s : {a, b})
        if (!bDateValide(s)) return Echec<int32_t>(-1, Erreur::Avec(kStDateArgument, s));
    return {*DateDifference(a, b), {}};
}

Resultat<int32_t> HeureDifferenceR(std::wstring_view a, std::wstring_view b) {
    const auto d = HeureDifference(a, b);
    if (!d) return Echec<int32_t>(-1, Erreur{kStHeureArgument, {}, 0});
    return {*d, {}};
}

Resultat<std::wstring> DateHeureDifferenceR(std::wstring_view a, std::wstring_view b) {
    // Each text must split into a day and hundredths through bJourCentieme; the error names the
    // first that does not.
    for (auto s : {a, b}) {
        int32_t j, c;
        if (!bJourCentieme(s, j, c))
            return Echec<std::wstring>({}, Erreur::Avec(kStDateArgument, s));
    }
    return {*DateHeureDifference(a, b), {}};
}

Resultat<int32_t> NumeroDeSemaine(std::wstring_view date, std::optional<std::wstring_view> option) {
    // The option must be exactly "<ISO8601>", case-sensitive; any other option given, the empty
    // one included, is refused before the date is read.
    const bool bISO = option && *option == L"<ISO8601>";
    if (option && !bISO) return Echec<int32_t>(-1, Erreur{kStOptionSemaine, {}, 0});
    Date d;
    const Verif v = VerifieDate(date, &d);
    if (!v) return Echec<int32_t>(-1, Erreur::De(v));
    return {bISO ? nSemaineISO(d) : nSemaineSimple(d), {}};
}

Resultat<int32_t> EntierVersNumeroDeSemaine(int32_t n) {
    const auto d = DateDuNumero(n);
    if (!d) return Echec<int32_t>(-1, Erreur::Avec(kStNumeroJour, Nombre(n)));
    return {nSemaineSimple(*d), {}};
}

std::wstring SemaineVersDateTexte(int nSemaine, int nAnnee, bool bISO) {
    const auto d = SemaineVersDate(nSemaine, nAnnee, bISO);
    return d ? TexteDate(*d) : std::wstring{};
}

// An empty reference means today. An invalid reference, or one before the birth date, gives an
// empty result with no error. The age is written as years (4 digits), months (2) and days (2).
Resultat<std::wstring> Age(std::wstring_view naissance, std::wstring_view reference) {
    Date b, r;
    const Verif v = VerifieDate(naissance, &b);
    if (!v) return Echec<std::wstring>({}, Erreur::De(v));
    if (reference.empty())
        r = MaintenantLocal().GetDate();
    else if (!VerifieDate(reference, &r))
        return {};
    // Dates are compared field by field, year first, so the age is never negative.
    if (std::tie(r.nAnnee, r.nMois, r.nJour) < std::tie(b.nAnnee, b.nMois, b.nJour)) return {};
    int ans = r.nAnnee - b.nAnnee, mois, jours;
    // Birth month 5 day 20 against reference month 3 day 10 ten years on: months borrow, giving 9
    // years 10 months, then days borrow a month.
    if (r.nMois >= b.nMois) {
        mois = r.nMois - b.nMois;
    } else {
        --ans;
        mois = r.nMois + 12 - b.nMois;
    }
    if (r.nJour >= b.nJour) {
        jours = r.nJour - b.nJour;
    } else {
        // Borrow the month before the reference month.
        const int lg = r.nMois == 1 ? 31 : nJoursDansMois(r.nMois - 1, r.nAnnee);
        // When the month before the reference is shorter than the birth day, the days are the
        // reference day minus one: birth day 31, previous month of 28 days, reference day 10 gives
        // 9. Otherwise 28 - 20 + 10 gives 18, and the example above ends as 9 years 9 months 18
        // days.
        jours = lg < b.nJour ? r.nJour - 1 : lg - b.nJour + r.nJour;
        if (mois == 0) {
            --ans;
            mois = 11;
        } else {
            --mois;
        }
    }
    // Results beyond 9999 years, or with 12 or more months or 31 or more days, are refused as
    // empty.
    if (ans > 9999 || mois >= 12 || jours >= 31) return {};
    return {Nombre(ans, 4) + Nombre(mois, 2) + Nombre(jours, 2), {}};
}

// ---------------------------------------------------------------- serial numbers

namespace {
constexpr int32_t kBase1900 = 36524;  // day number of 31 December 1899 (serial 0)
constexpr int32_t kBase1904 = 37985;  // day number of 1 January 1904 (serial 0)

// Milliseconds of the day that the fraction of a serial number x (finite, >= 0) holds: the exact
// product of the fraction by 86,400,000, truncated. Worked out on the bits of the fraction, so
// that neither the rounding of a product of doubles nor the x87's wider registers can carry it
// over a millisecond: fraction = m * 2^(e-53) with m < 2^53 an integer and e <= 0, and
// 86,400,000 = 84,375 * 2^10, so the milliseconds are m * 84,375 shifted right by 43 - e.
int64_t MillisecondesTronquees(double x) {
    const double fraction = x - std::floor(x);  // exact
    if (fraction <= 0.0) return 0;
    int e = 0;
    // frexp gives a mantissa in [0.5, 1), and scaling it by 2^53 makes it an exact integer below
    // 2^53.
    const uint64_t m = static_cast<uint64_t>(std::ldexp(std::frexp(fraction, &e), 53));
    const int decalage = 43 - e;  // 43 or more
    // m * 84375 < 2^70: its high part (from bit 32) is shifted, the low 32 bits drop out.
    const uint64_t haut = (m >> 32) * 84375 + (((m & 0xFFFFFFFFu) * 84375) >> 32);
    // A shift of 64 bits or more cannot be done on a 64-bit value; fractions that small hold no
    // whole millisecond.
    if (decalage - 32 >= 64) return 0;
    const int64_t ms = static_cast<int64_t>(haut >> (decalage - 32));
    // The result is held to at most the last millisecond of the day.
    return ms < kMsParJour ? ms : kMsParJour - 1;
}

// Deliberate behaviour: dates-serial-round-trip (docs/deliberate-behaviour.md)
// The serial number of day `jour` at `ms` milliseconds: the nearest double, moved up by the
// least step needed for MillisecondesTronquees to read `ms` back (a double just below the exact
// value would lose a millisecond to the truncation).
double Serie(int32_t jour, int64_t ms) {
    // At most four steps up are taken; a serial that already reads back ms is returned as
    // computed.
    double s = jour + static_cast<double>(ms) / static_cast<double>(kMsParJour);
    for (int i = 0; i < 4 && MillisecondesTronquees(s) < ms; ++i) s = std::nextafter(s, 1e300);
    return s;
}
}  // namespace

double DateHeureVersReel(std::wstring_view valeur, bool b1904) {
    Heure h;
    // The time is checked only when the text is longer than 8 characters; otherwise h keeps its
    // default.
    if (valeur.size() > 8 && !VerifieHeure(valeur.substr(8), &h)) return -1.0;
    const int64_t ms =
        h.nHeures * 3600000LL + h.nMinutes * 60000LL + h.nSecondes * 1000LL + h.nMillisecondes;
    // In the 1900 system the text "19000229" is its own case with serial 60, though it is not a
    // calendar date.
    if (!b1904 && valeur.substr(0, 8) == L"19000229") return Serie(60, ms);
    Date d;
    int32_t n;
    if (!VerifieDate(valeur.substr(0, 8), &d) || !JourGregorien(d.nJour, d.nMois, d.nAnnee, n))
        return -1.0;
    if (b1904) return n < kBase1904 ? -1.0 : Serie(n - kBase1904, ms);
    const bool bApresFevrier = d.nAnnee > 1900 || (d.nAnnee == 1900 && d.nMois > 2);
    // Serial 1 is 1 January 1900. Days from 1 March 1900 on are raised by one to leave 60 to 29
    // February: 1 March 1900 is 60 days after the base, plus 1, so 61.
    const int32_t jour = n - kBase1900 + (bApresFevrier ? 1 : 0);
    return jour < 1 ? -1.0 : Serie(jour, ms);
}

// The integer part of x counts the days, the fraction the time of day, truncated to the
// millisecond (23:59:59.9999 is still 23:59:59.999 of the same day).
std::wstring ReelVersDateHeure(double x, bool b1904) {
    // NaN fails every comparison; 4e6 days is beyond 9999 in both systems.
    if (!(x >= (b1904 ? 0.0 : 1.0)) || !(x < 4e6)) return {};
    // The integer part is the day, read back the inverse way: 60 is the 29 February text, and days
    // from 61 on are lowered by one, so 61 gives 1 March 1900.
    const int64_t i = static_cast<int64_t>(std::floor(x));
    CDateTimeBase dt;
    dt.m_dwMilli = static_cast<uint32_t>(MillisecondesTronquees(x));
    if (!b1904 && i == 60) return L"19000229" + dt.nVersHeure(9);
    const int64_t n = b1904 ? i + kBase1904 : i + kBase1900 - (i >= 61 ? 1 : 0);
    const auto d = DateDuNumero(static_cast<int32_t>(n));
    if (!d) return {};
    return TexteDate(*d) + dt.nVersHeure(9);
}

// ---------------------------------------------------------------- e-mail dates

std::string EcritDateEmail(const CDateTimeBase& local) {
    int32_t nDecalage = 0;
    DecalageLocal(local, nDecalage);
    // The offset is divided by 60 to give minutes; its sign gives the sign written.
    const int nMinutes = nDecalage / 60;
    const char cSigne = nMinutes < 0 ? '-' : '+';
    int h = std::abs(nMinutes) / 60, m = std::abs(nMinutes) % 60;
    // Historical zones with odd minutes are rounded to the nearest usual value.
    if (m == 29 || m == 31) m = 30;
    if (m == 1) m = 0;
    if (m == 59) m = 0, ++h;
    // A weekday below 0 falls back to the first name and a month outside 1 to 12 to the first
    // month, so the tables are never read out of range.
    const int w = local.nGetJourDeLaSemaine();
    char buf[80];
    // The day is padded with a space to width 2; the offset is written as four digits, -300
    // minutes giving "-0500".
    std::snprintf(buf, sizeof buf, "%s, %2d %s %4d %02d:%02d:%02d %c%02d%02d",
                  kJoursEmail[w < 0 ? 0 : w], local.nJour(),
                  kMoisEmail[local.nMois() >= 1 && local.nMois() <= 12 ? local.nMois() - 1 : 0],
                  local.nAnnee(), local.nHeure(), local.nMinute(), local.nSeconde(), cSigne, h, m);
    return buf;
}

bool LitDateEmail(std::string_view s, CDateTimeBase& out, bool bVersLocal) {
    size_t p = 0;
    const size_t n = s.size();
    auto espaces = [&] {
        while (p < n && (s[p] == ' ' || s[p] == '\t')) ++p;
    };
    auto separateurs = [&] {
        while (p < n && (s[p] == ' ' || s[p] == '\t' || s[p] == '-' || s[p] == ',')) ++p;
    };
    auto mot = [&] {
        const size_t d = p;
        while (p < n && bLettre(s[p])) ++p;
        return s.substr(d, p - d);
    };
    auto nombre = [&](int& v) {
        const size_t d = p;
        v = 0;
        while (p < n && bChiffre(s[p]) && p - d < 6) v = v * 10 + (s[p++] - '0');
        return p - d;
    };

    espaces();
    // A leading word that is not a month name is taken as a weekday and skipped with one comma
    // after it; a month name is put back to be read as the month.
    if (p < n && bLettre(s[p])) {
        const size_t d = p;
        if (MoisEmail(mot()) < 0) {  // a weekday name
            if (p < n && s[p] == ',') ++p;
        } else {
            p = d;
        }
    }
    separateurs();
    int jour = 0, mois = -1;
    // Both "Jan 5" and "5 Jan" are read; the month must be known and the day 1 to 31.
    if (p < n && bLettre(s[p])) {
        mois = MoisEmail(mot());
        separateurs();
        if (!nombre(jour)) return false;
    } else {
        if (!nombre(jour)) return false;
        separateurs();
        mois = MoisEmail(mot());
    }
    if (mois < 0 || jour < 1 || jour > 31) return false;
    separateurs();
    int annee;
    if (!nombre(annee)) return false;
    // Years below 50 are taken as 2000 onwards and 50 to 99 as 1900 onwards; the year must then be
    // 1900 to 2500.
    if (annee < 50)
        annee += 2000;
    else if (annee < 100)
        annee += 1900;
    if (annee < 1900 || annee > 2500) return false;
    espaces();
    int h = 0, mi = 0, se = 0;
    // The time is optional, but when digits follow it must be hours, a colon and minutes, with
    // seconds optional.
    if (p < n && bChiffre(s[p])) {
        nombre(h);
        if (p >= n || s[p] != ':') return false;
        ++p;
        if (!nombre(mi)) return false;
        if (p < n && s[p] == ':') {
            ++p;
            if (!nombre(se)) return false;
        }
        if (h > 23 || mi > 59 || se > 59) return false;
    }
    espaces();
    int nZone = 0;  // minutes east of UTC
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        const int signe = s[p++] == '-' ? -1 : 1;
        int v;
        if (!nombre(v)) return false;
        int zh, zm = 0;
        // A number up to 29 is hours alone, optionally followed by one separator and minutes, as
        // in "+5:30"; above 29 it is hhmm, so "+0530" gives 5 hours 30 minutes, 330 minutes.
        if (v <= 29) {
            zh = v;
            if (p + 1 < n && !bChiffre(s[p]) && s[p] != ' ' && bChiffre(s[p + 1])) {
                ++p;
                nombre(zm);
            }
        } else {
            if (v > 9959) return false;
            zh = v / 100, zm = v % 100;
        }
        if (zm > 59) return false;
        nZone = signe * (zh * 60 + zm);
    } else if (p < n && bLettre(s[p])) {
        const std::string_view z = mot();
        static constexpr struct {
            const char* nom;
            int minutes;
        } kZones[] = {{"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"EST", -300},
                      {"EDT", -240}, {"CST", -360}, {"CDT", -300}, {"MST", -420},
                      {"MDT", -360}, {"PST", -480}, {"PDT", -420}};
        // A zone name not in the table leaves the offset at 0.
        for (const auto& k : kZones)
            if (bEgalAscii(z, k.nom)) nZone = k.minutes;
    }
    // A trailing comment such as "(CET)" is allowed; nothing else.
    espaces();
    if (p < n && s[p] == '(') {
        const size_t f = s.find(')', p);
        if (f == std::string_view::npos) return false;
        p = f + 1;
        espaces();
    }
    if (p != n) return false;

    if (!VerifieDate(annee, mois, jour)) return false;
    CDateTimeBase dt;
    dt.Set(annee, mois, jour, h, mi, se, 0);
    // The offset is taken off to reach UTC: "+0200" gives 120 minutes, so 7,200,000 ms are
    // subtracted.
    if (!dt.bDecaleMilli(-static_cast<int64_t>(nZone) * 60000)) return false;
    if (bVersLocal && !dt.bUTC2Local()) return false;
    out = dt;
    return true;
}

// ---------------------------------------------------------------- display texts

Resultat<std::wstring> DateVersChaine(std::wstring_view valeur,
                                      std::optional<std::wstring_view> masque,
                                      const InfoLangue& info, std::wstring_view phrases) {
    std::wstring v(valeur);
    while (!v.empty() && v.back() == L'_') v.pop_back();
    if (v.empty()) return {};
    if (v.size() < 8) return Echec<std::wstring>({}, Erreur::Avec(kStDateArgument, v));
    if (v.size() >= 18) return Echec<std::wstring>({}, Erreur::Avec(kStValeurTropLongue, v));
    // An empty mask counts as no mask, and keyword masks are compared in lower case.
    if (masque && masque->empty()) masque.reset();
    const std::wstring mk = masque ? Minuscules(*masque) : std::wstring{};
    if (mk == L"usesystemmask") {
        CMasqueDateHeure m(L"UseSystemMask", true, L"AAAAMMJJ", info);
        // The system mask shows only the date part, even for a date-time value.
        return {m.Formate(std::wstring_view(v).substr(0, 8), kFmtEtendu), {}};
    }
    // Check: a date, or a date followed by a time (the e-mail form too).
    // Deliberate behaviour: dates-email-checked (docs/deliberate-behaviour.md)
    const bool bDH = v.size() > 8;
    const Verif vd = VerifieDate(std::wstring_view(v).substr(0, 8));
    const Verif vh = bDH ? VerifieHeure(std::wstring_view(v).substr(8)) : Verif{};
    if (!vd || !vh) {
        Resultat<std::wstring> r;
        r.erreurs.push_back(Erreur::De(!vd ? vd : vh));
        if (bDH) r.erreurs.push_back(Erreur::Avec(kStDateHeureInvalide, v));
        return r;
    }
    CDateTimeBase dt;
    dt.nDepuisChaine(v);
    if (mk == L"useemailmask") return {VersLarge(EcritDateEmail(dt)), {}};
    if (mk.starts_with(L"usedaterelativedurationmask")) {
        // A date-only value equal to today's date gets a form without time fields, which lets
        // Formate choose the today pattern; a date-time value passes its text up to the seconds.
        const bool bAujourdhui = !bDH && v == DateSysTexte();
        const std::wstring_view forme = bAujourdhui ? L"YYYYMMDD" : L"YYYYMMDDHHmmSS";
        CMasqueDateHeureRelatif m(*masque, forme, phrases, info);
        std::wstring out;
        m.Formate(bDH ? dt.VersChaine().substr(0, 14) : v, out);
        return {out, {}};
    }
    if (masque) {
        CMasqueDateHeure m(*masque, true, bDH ? L"YYYYMMDDHHmmSSCCC" : L"AAAAMMJJ", info);
        return {m.Formate(bDH ? dt.VersChaine() : v, kFmtEtendu), {}};
    }
    // With no mask the date is shown day/month/year; a date-time value adds the time and then the
    // hundredths, or the milliseconds when the hundredths are 0: 120 ms gives "12", 5 ms gives
    // "5".
    std::wstring r =
        Nombre(dt.nJour(), 2) + L"/" + Nombre(dt.nMois(), 2) + L"/" + Nombre(dt.nAnnee(), 4);
    if (bDH) {
        const int cc = dt.nMilli() / 10;
        r += L" " + Nombre(dt.nHeure(), 2) + L":" + Nombre(dt.nMinute(), 2) + L":" +
             Nombre(dt.nSeconde(), 2) + L":" + Nombre(cc != 0 ? cc : dt.nMilli());
    }
    return {r, {}};
}

std::wstring NormaliseMasqueLecture(std::wstring m, bool bDateHeure) {
    // Lower-case runs are raised to the upper-case tokens; "jj" stays as written when the mask
    // holds "Jjj", and month letters stay when it holds "Mm".
    if (!bContient(m, L"Jjj")) Remplace(m, L"jj", L"JJ");
    Remplace(m, L"dd", L"DD");
    if (!bContient(m, L"Mm")) {
        // Longest first, so "mmmm" is not taken as two "mm". In a date-time mask a bare "mm" is
        // left alone, being the minutes there.
        Remplace(m, L"mmmm", L"MMMM");
        Remplace(m, L"mmm", L"MMM");
        if (!bDateHeure) Remplace(m, L"mm", L"MM");
    }
    Remplace(m, L"aa", L"AA");
    Remplace(m, L"aaaa", L"AAAA");
    Remplace(m, L"yyyy", L"YYYY");
    Remplace(m, L"yy", L"YY");
    return m;
}

std::wstring ChaineVersDate(std::wstring_view texte, std::optional<std::wstring_view> masque,
                            const InfoLangue& info) {
    if (texte.empty()) return {};
    // The default mask is JJ/MM/AAAA; an upper-case H anywhere in the mask makes the value a
    // date-time.
    std::wstring mq(masque && !masque->empty() ? *masque : L"JJ/MM/AAAA");
    const bool bDH = bContient(mq, L"H");
    if (Minuscules(mq) == L"useemailmask") {
        CDateTimeBase dt;
        // An e-mail date is read and converted to local time.
        if (!LitDateEmail(VersEtroit(texte), dt, true)) return {};
        return dt.VersChaine();
    }
    mq = NormaliseMasqueLecture(std::move(mq), bDH);
    CMasqueDateHeureAmelio m(mq, true, bDH ? L"AAAAMMJJHHmmSSCCC" : L"AAAAMMJJ", info);
    std::wstring out;
    if (!m.DeformateDateHeure(texte, out)) return {};
    // Only a complete, valid value is a result.
    if (bDH ? !bDateHeureValide(out) || out.size() != 17 : !bDateValide(out)) return {};
    return out;
}

Resultat<std::wstring> HeureVersChaine(std::wstring_view heure,
                                       std::optional<std::wstring_view> masque,
                                       const InfoLangue& info) {
    Heure h;
    const Verif v = VerifieHeure(heure, &h);
    if (!v) return Echec<std::wstring>({}, Erreur::De(v));
    if (masque && masque->empty()) masque.reset();
    if (!masque)
        return {Nombre(h.nHeures, 2) + L":" + Nombre(h.nMinutes, 2) + L":" +
                    Nombre(h.nSecondes, 2) + L":" + Nombre(h.nCentiemes(), 2),
                {}};
    if (Minuscules(*masque) == L"usesystemmask") {
        CMasqueDateHeure m(L"UseSystemMask", false, L"HHMMSSCC", info);
        return {m.Formate(Nombre(h.nHeures, 2) + Nombre(h.nMinutes, 2) + Nombre(h.nSecondes, 2) +
                          Nombre(h.nCentiemes(), 2)),
                {}};
    }
    // Each token is looked for as written, then in lower case; every occurrence of the
    // form found is replaced.
    std::wstring m(*masque);
    // Gives the token as written if the mask holds it, else its lower-case form if present, else
    // an empty text, which Remplace leaves alone.
    auto trouve = [&](std::wstring_view t) -> std::wstring {
        if (bContient(m, t)) return std::wstring(t);
        const std::wstring b = Minuscules(t);
        return bContient(m, b) ? b : std::wstring{};
    };
    int hh = h.nHeures;
    // With AP the time is shown on a 12-hour clock: hours above 11 are PM, 0 becomes 12 and 13
    // becomes 1.
    if (const std::wstring ap = trouve(L"AP"); !ap.empty()) {
        Remplace(m, ap, h.nHeures > 11 ? L"PM" : L"AM");
        hh = hh % 12 == 0 ? 12 : hh % 12;
    }
    // HH is replaced first, so "HH:" is not partly taken by "H:"; the single H is written without
    // padding, 9 giving "9:".
    Remplace(m, trouve(L"HH"), Nombre(hh, 2));
    Remplace(m, trouve(L"H:"), Nombre(hh) + L":");
    Remplace(m, trouve(L"MM"), Nombre(h.nMinutes, 2));
    Remplace(m, trouve(L"SS"), Nombre(h.nSecondes, 2));
    Remplace(m, trouve(L"CC"), Nombre(h.nCentiemes(), 2));
    return {m, {}};
}

std::wstring ChaineVersHeure(std::wstring_view texte, std::optional<std::wstring_view> masque,
                             const InfoLangue& info) {
    if (texte.empty()) return {};
    // The default reading mask is HH:MM:SS:CC, and the result must pass bHeureValide.
    CMasqueDateHeureAmelio m(masque && !masque->empty() ? *masque : L"HH:MM:SS:CC", false,
                             L"HHMMSSCC", info);
    std::wstring out;
    if (!m.DeformateDateHeure(texte, out) || !bHeureValide(out)) return {};
    return out;
}

// ---------------------------------------------------------------- local time and UTC

namespace {
// dt is taken by value, so the caller's date-time is not changed; a failed conversion gives
// kStConversionUTC and an empty text.
Resultat<std::wstring> Convertit(CDateTimeBase dt, bool bVersUTC) {
    if (!(bVersUTC ? dt.bLocal2UTC() : dt.bUTC2Local()))
        return Echec<std::wstring>({}, Erreur{kStConversionUTC, {}, 0});
    return {dt.VersChaine(), {}};
}
}  // namespace

Resultat<std::wstring> DateHeureLocaleVersUTC(const CDateTimeBase& dt) {
    return Convertit(dt, true);
}
Resultat<std::wstring> DateHeureUTCVersLocale(const CDateTimeBase& dt) {
    return Convertit(dt, false);
}

}  // namespace yv::dt
