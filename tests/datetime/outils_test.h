// Shared test fixtures: French and English language information (the values a host fills
// from its language data) and a fixed clock.
#pragma once

#include <cstdlib>
#include <ctime>

#include "datetime/clock.h"
#include "datetime/masque.h"

namespace yv::dt::test {

inline InfoLangue Francais() {
    InfoLangue i;
    i.jours = {L"dimanche", L"lundi", L"mardi", L"mercredi", L"jeudi", L"vendredi", L"samedi"};
    i.mois = {L"janvier", L"février", L"mars",      L"avril",   L"mai",      L"juin",
              L"juillet", L"août",    L"septembre", L"octobre", L"novembre", L"décembre"};
    i.matin = L"AM";
    i.apresMidi = L"PM";
    return i;
}

inline InfoLangue Anglais() {
    InfoLangue i;
    i.jours = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
    i.mois = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
              L"July",    L"August",   L"September", L"October", L"November", L"December"};
    i.formatDateSysteme = L"M/d/yyyy";
    i.formatHeureSysteme = L"h:mm:ss tt";
    return i;
}

// Replaces the clock source for the lifetime of the object; the time zone is set to a
// fixed rule for the process (never the machine's clock or settings).
class HorlogeFixe {
  public:
    explicit HorlogeFixe(int64_t nSecondesUTC, const char* tz = "UTC0") {
        s_nMaintenant = nSecondesUTC;
        s_nReglages = 0;
        s_nRefus = 0;
        m_avant = SetClockSource({&Lire, &Regler});
        const char* ancien = std::getenv("TZ");
        m_bAvaitTZ = ancien != nullptr;
        if (ancien) m_sTZ = ancien;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~HorlogeFixe() {
        SetClockSource(m_avant);
        if (m_bAvaitTZ)
            setenv("TZ", m_sTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static inline int64_t s_nMaintenant = 0;
    static inline int64_t s_nReglages = 0;  // last value "set" on the clock
    static inline int s_nRefus = 0;         // errno of a refused setting, 0 to accept

  private:
    static Instant Lire() { return {s_nMaintenant, 250000}; }
    static int Regler(int64_t t) {
        if (s_nRefus != 0) return s_nRefus;
        s_nReglages = t;
        return 0;
    }
    ClockSource m_avant;
    bool m_bAvaitTZ = false;
    std::string m_sTZ;
};

// Seconds since 1970 of a UTC date-time.
inline int64_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    int32_t n = 0;
    JourGregorien(d, mo, y, n);
    return (static_cast<int64_t>(n) - kJour01011970) * 86400 + h * 3600 + mi * 60 + s;
}

}  // namespace yv::dt::test
