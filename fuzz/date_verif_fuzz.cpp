// Fuzz target: date and time checks and text forms (calendar.h, clock.h CXTime, and the
// computations of operations.h that take texts). Input: text NUL second text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "datetime/calendar.h"
#include "datetime/clock.h"
#include "datetime/operations.h"
#include "entree_fuzz.h"

// Uses the same fixed zone as the e-mail target, so results do not depend on the host's TZ and
// local conversions cross summer-time changes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace yv::dt;
    // Splits at the first NUL only: a is the text before it and b is everything after, which may
    // itself hold NULs; with no NUL, b is empty.
    const auto parts = yv::fuzz::Parts(data, size, 2);
    const std::wstring a = yv::fuzz::Large(parts[0]);
    const std::wstring b = yv::fuzz::Large(parts[1]);

    Date d;
    Heure h;
    VerifieDate(a, &d);
    VerifieHeure(a, &h);
    // Results are discarded throughout; the comma operator only groups calls that take the same
    // text.
    bDateValide(a), bHeureValide(a), bDateHeureValide(a);
    std::wstring_view sd, sh;
    ExtraitDateHeure(a, sd, sh);
    int32_t n = 0, m = 0;
    // n and m are reused as outputs, and their values after a failed read are never examined.
    bNbJour(a, n), bNbCentieme(a, n), bJourCentieme(a, n, m);
    DateDifference(a, b), HeureDifference(a, b), DateHeureDifference(a, b);
    // The length of b picks the two small parameters: for example, length 25 gives 5 and 4.
    nGetPropDateTime(a, b.size() % 20, b.size() % 7, 1);

    CDateTimeBase dt;
    // Formatting and conversions run only on a value that was read with kOk, so they see only what
    // the reader accepted.
    if (dt.nDepuisChaine(a) == kOk) {
        dt.VersChaine(), dt.VersChaineFormate(), dt.nVersDate(), dt.nVersHeure();
        dt.nGetJourDeLaSemaine(), dt.nGetJourDansAnnee();
        SystemTime st;
        dt.nVersSysteme(st);
    }
    CDureeBase du;
    if (du.nDepuisChaine(a) == kOk) du.nVersChaine(), du.nVersChaineCentieme();
    if (du.nDepuisChaineCentieme(a) == kOk) du.nVersChaine();

    CXTime x;
    if (x.bSetJXDate(a)) x.GetJXDate(), x.GetJXTimeReadable();
    if (x.bSetJXTime(a)) x.GetJXTime(), x.GetJXTimeHHMMSS();
    if (x.bSetJXDateTime(a)) {
        x.GetJXTimeAAAAMMJJHHMMSSCCm(), x.FormatToOdbcTimeStamp(), x.FormatToSQLServerTimeStamp();
        x.GetJXTimeReadableSS(), x.FormatToOdbcDate(), x.FormatToOdbcTime();
        SystemTime st;
        FileTime ft;
        x.bGetAsSystemTime(st), x.bGetAsFileTime(ft), x.nGetTime32_t(), x.nGetTime32_t_UTC();
        CDateTime c;
        x.GetJXDateTime(&c);
    }
    // These setters run even when the earlier ones failed, on whatever state x was left in above.
    x.bSetJXTimeMax(a), x.bSetJXDateTimeMin(a), x.bSetJXDateTimeMax(a);

    DateVersEntier(a, !b.empty());
    HeureVersEntier(a);
    PremierJourDeLaSemaine(a), DernierJourDeLaSemaine(a);
    PaquesTexte(std::wstring_view(a));
    DateDifferenceR(a, b), HeureDifferenceR(a, b), DateHeureDifferenceR(a, b);
    NumeroDeSemaine(a, b);
    if (!b.empty()) Age(a, b);
    // The real computed from a is turned back into a date and time, with the same flag on both
    // sides, set when b is empty.
    ReelVersDateHeure(DateHeureVersReel(a, b.empty()), b.empty());
    return 0;
}
