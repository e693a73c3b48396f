// The computations behind the Korvane date and time functions, on plain values: each
// returns its result and, on failure, the message(s) the caller raises. Nothing here
// knows the host; the current time comes from the clock source (clock.h).
//
// E-mail dates follow the RFC 822 / 2822 form "Tue, 5 Mar 2024 13:05:09 +0100": English
// weekday and month abbreviations, 2- or 4-digit years, and a zone given as a numeric
// offset, "GMT"/"UTC"/"UT" or one of the North American names (EST, EDT, CST, CDT, MST,
// MDT, PST, PDT); an unknown name counts as UTC.
//
// Spreadsheet serial numbers count days as reals: in the 1900 system 1.0 is 1 January 1900
// and 60.0 the 29 February 1900 that spreadsheets inherited (the year was not leap), so
// serials from 61 on are one above the true day count; in the 1904 system 0.0 is
// 1 January 1904. The fraction is the time of day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datetime/calendar.h"
#include "datetime/masque.h"

namespace yv::dt {

// Replaces every occurrence of `de` in `s`, left to right, in one pass.
void Remplace(std::wstring& s, std::wstring_view de, std::wstring_view par);

// Failure statuses of the date and time functions besides the checks of calendar.h.
enum : int32_t {
    kStHeureNegative = 20,      // EntierVersHeure of a negative integer
    kStNumeroJour = 21,         // [integer] not a valid day number
    kStDateArgument = 22,       // [value] invalid date argument
    kStHeureArgument = 23,      // invalid time argument in HeureDifference
    kStConversionUTC = 24,      // a local/UTC conversion gives no result
    kStOptionSemaine = 25,      // option of NumeroDeSemaine not "<ISO8601>"
    kStValeurTropLongue = 26,   // [value] 18 characters or more
    kStFuseauVide = 27,         // empty zone name
    kStDateHeureInvalide = 28,  // [value] a user message only: invalid date-time
    kStHorlogeRefusee = 29,     // the system refused to set the clock (nErrno)
};

// A failure to report: status, text parameters, and the system error number for a refused
// clock change (kStHorlogeRefusee).
struct Erreur {
    int32_t nStatut = 0;
    std::vector<std::wstring> params;
    int nErrno = 0;
    static Erreur De(const Verif& v);
    static Erreur Avec(int32_t n, std::wstring_view param);
    explicit operator bool() const { return nStatut != 0 || nErrno != 0; }
};

template <class T>
struct Resultat {
    T valeur{};
    std::vector<Erreur> erreurs;  // empty on success
};

std::wstring TexteDate(const Date& d);  // YYYYMMDD

// ---------------------------------------------------------------- clock
std::wstring DateSysTexte();   // YYYYMMDD of the local clock
std::wstring HeureSysTexte();  // HHMMSSCC of the local clock
// Change the local clock keeping the other fields. An invalid date or time gives its check's
// status and changes nothing; a refused setting gives kStHorlogeRefusee with nErrno.
Erreur ChangeDateSys(std::wstring_view date);
Erreur ChangeHeureSys(std::wstring_view heure);
Erreur ChangeDateHeureSys(std::wstring_view dateHeure);
Erreur ChangeDateHeureSys(const CDateTimeBase& dt);

// ---------------------------------------------------------------- day numbers and fields
// Part: 'A','Y','a','y' year, 'D','J','d','j' day, 'M','m' month, other: the whole date.
Resultat<std::wstring> EntierVersDate(int32_t n, wchar_t cPartie = 0);  // 80132 [n]
Resultat<std::wstring> EntierVersHeure(int32_t n);                      // 80120
int EntierVersJour(int32_t n);                                          // 1 = Monday
Resultat<int32_t> DateVersEntier(std::wstring_view date, bool bJourDansAnnee = false);
Resultat<int32_t> HeureVersEntier(std::wstring_view heure);
Resultat<std::wstring> PremierJourDeLaSemaine(std::wstring_view date);
Resultat<std::wstring> DernierJourDeLaSemaine(std::wstring_view date);
Resultat<std::wstring> PremierJourDuMois(int nAnnee, int nMois);
Resultat<std::wstring> DernierJourDuMois(int nAnnee, int nMois);
Resultat<std::wstring> PremierJourDeLAnnee(int nAnnee);
std::wstring PaquesTexte(int nAnnee);              // empty outside 1583-9999
std::wstring PaquesTexte(std::wstring_view date);  // year of the first 4 characters

// ---------------------------------------------------------------- differences and weeks
Resultat<int32_t> DateDifferenceR(std::wstring_view a, std::wstring_view b);   // 80134
Resultat<int32_t> HeureDifferenceR(std::wstring_view a, std::wstring_view b);  // 80135
Resultat<std::wstring> DateHeureDifferenceR(std::wstring_view a, std::wstring_view b);
// Option absent (nullopt) or "<ISO8601>"; -1 with 80700 for another option.
Resultat<int32_t> NumeroDeSemaine(std::wstring_view date,
                                  std::optional<std::wstring_view> option = std::nullopt);
Resultat<int32_t> EntierVersNumeroDeSemaine(int32_t n);
std::wstring SemaineVersDateTexte(int nSemaine, int nAnnee, bool bISO);

// Age as YYYYMMDD (years, months, days) at `reference` (today when empty). An invalid
// birth date gives its check message (raised at level 2); an invalid or earlier
// reference an empty result without message.
Resultat<std::wstring> Age(std::wstring_view naissance, std::wstring_view reference = {});

// ---------------------------------------------------------------- serial numbers
double DateHeureVersReel(std::wstring_view valeur, bool b1904 = false);  // -1.0 when invalid
std::wstring ReelVersDateHeure(double x, bool b1904 = false);            // empty when invalid

// ---------------------------------------------------------------- e-mail dates
// Local date-time -> "Tue, 5 Mar 2024 13:05:09 +0100" (offset of the local zone then).
std::string EcritDateEmail(const CDateTimeBase& local);
// Reads an e-mail date into UTC (or local time with bVersLocal); false when unreadable.
bool LitDateEmail(std::string_view texte, CDateTimeBase& out, bool bVersLocal);

// ---------------------------------------------------------------- display texts
// DateVersChaine: mask absent (nullopt), a mask, or "UseSystemMask", "UseEmailMask",
// "UseDateRelativeDurationMask[_1sUpper]" (with the relative patterns given).
Resultat<std::wstring> DateVersChaine(std::wstring_view valeur,
                                      std::optional<std::wstring_view> masque,
                                      const InfoLangue& info, std::wstring_view phrasesRelatives);
// ChaineVersDate: YYYYMMDD, or 17 digits for a mask holding "H"; default "JJ/MM/AAAA".
std::wstring ChaineVersDate(std::wstring_view texte, std::optional<std::wstring_view> masque,
                            const InfoLangue& info);
// The normalisation of user-typed lower-case letters applied by ChaineVersDate.
std::wstring NormaliseMasqueLecture(std::wstring masque, bool bDateHeure);
Resultat<std::wstring> HeureVersChaine(std::wstring_view heure,
                                       std::optional<std::wstring_view> masque,
                                       const InfoLangue& info);
std::wstring ChaineVersHeure(std::wstring_view texte, std::optional<std::wstring_view> masque,
                             const InfoLangue& info);

// ---------------------------------------------------------------- local time and UTC
Resultat<std::wstring> DateHeureLocaleVersUTC(const CDateTimeBase& dt);  // 80051
Resultat<std::wstring> DateHeureUTCVersLocale(const CDateTimeBase& dt);

}  // namespace yv::dt
