// fDate, fHeure, fDateHeure: the dates of a file, in local time.
//
// Reading: the kind is fdCreation "C", fdModification "M" (the default) or fdAcces "A".  The
// creation date is the file system's birth time where it keeps one, else the modification date.
// fDate answers "YYYYMMDD", fHeure "HHMMSSCC" (hundredths), fDateHeure a date-time.
//
// Setting: fDate(name, creation, modification, access) with "YYYYMMDD" texts keeps each date's
// time of day, fHeure(name, creation, modification, access) with "HHMMSS[CC]" texts keeps its
// day; an empty text leaves that date alone.  fDateHeure(name, modification[, access
// [, creation]]) sets whole date-times; an empty date-time leaves that date alone.  This system
// does not let a program change a creation date: a creation date given is not applied.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cwctype>

#include "datetime/calendar.h"
#include "files/dir_binding.h"
#include "files/paths.h"
#include "frame/composante.h"

using namespace yv::files;
using yv::dt::CDateTime;

namespace {

enum class Genre { Creation, Modification, Acces };

Genre GenreDe(const wchar_t* psz) {
    switch (std::towupper(static_cast<wint_t>(*psz))) {
        case L'C':
            return Genre::Creation;
        case L'A':
            return Genre::Acces;
        default:
            return Genre::Modification;
    }
}

bool bLitDate(const std::string& nom, Genre g, timespec& t) {
    struct statx sx {};
    if (statx(AT_FDCWD, nom.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    statx_timestamp s = sx.stx_mtime;
    if (g == Genre::Acces) s = sx.stx_atime;
    if (g == Genre::Creation && (sx.stx_mask & STATX_BTIME)) s = sx.stx_btime;
    t.tv_sec = static_cast<time_t>(s.tv_sec);
    t.tv_nsec = static_cast<long>(s.tv_nsec);
    return true;
}

struct tm Local(const timespec& t) {
    struct tm r {};
    localtime_r(&t.tv_sec, &r);
    return r;
}

CXYString<wchar_t> Lit(CComposanteStandard& c, const wchar_t* pszNom, const wchar_t* pszGenre,
                       bool bDate) {
    timespec t{};
    if (!bLitDate(NomArgument(pszNom), GenreDe(pszGenre), t)) {
        MessageNiveau2(c, kMsgAttributs, errno, pszNom);
        return {};
    }
    const struct tm l = Local(t);
    wchar_t tampon[16];
    if (bDate)
        swprintf(tampon, 16, L"%04d%02d%02d", l.tm_year + 1900, l.tm_mon + 1, l.tm_mday);
    else
        swprintf(tampon, 16, L"%02d%02d%02d%02d", l.tm_hour, l.tm_min, l.tm_sec,
                 static_cast<int>(t.tv_nsec / 10000000));
    return CXYString<wchar_t>(tampon);
}

// Applies the new modification and access times (UTIME_OMIT where unchanged).
bool bApplique(CComposanteStandard& c, const wchar_t* pszNom, const timespec& modif,
               const timespec& acces) {
    const timespec t[2] = {acces, modif};
    if (utimensat(AT_FDCWD, NomArgument(pszNom).c_str(), t, 0) != 0) {
        MessageNiveau2(c, kMsgModification, errno, pszNom);
        return false;
    }
    return true;
}

// A date or a time text applied to one of the file's dates; false when the text is not valid.
bool bRemplace(const std::string& nom, Genre g, const wchar_t* psz, bool bDate, timespec& t) {
    t = {0, UTIME_OMIT};
    if (!*psz) return true;
    timespec actuel{};
    if (!bLitDate(nom, g, actuel)) return false;
    struct tm l = Local(actuel);
    long nNano = actuel.tv_nsec;
    if (bDate) {
        yv::dt::Date d;
        if (!yv::dt::VerifieDate(psz, &d)) return false;
        l.tm_year = d.nAnnee - 1900, l.tm_mon = d.nMois - 1, l.tm_mday = d.nJour;
    } else {
        yv::dt::Heure h;
        if (!yv::dt::VerifieHeure(psz, &h)) return false;
        l.tm_hour = h.nHeures, l.tm_min = h.nMinutes, l.tm_sec = h.nSecondes;
        nNano = static_cast<long>(h.nMillisecondes) * 1000000;
    }
    l.tm_isdst = -1;
    t.tv_sec = mktime(&l);
    t.tv_nsec = nNano;
    return true;
}

bool bModifie(CComposanteStandard& c, const wchar_t* pszNom, const wchar_t* pszModif,
              const wchar_t* pszAcces, bool bDate) {
    const std::string nom = NomArgument(pszNom);
    timespec modif{}, acces{};
    if (!bRemplace(nom, Genre::Modification, pszModif, bDate, modif) ||
        !bRemplace(nom, Genre::Acces, pszAcces, bDate, acces)) {
        MessageNiveau2(c, kMsgModification, errno ? errno : EINVAL, pszNom);
        return false;
    }
    return bApplique(c, pszNom, modif, acces);
}

timespec DepuisDateHeure(const CDateTime& dt) {
    if (dt.m_dwDate == 0 || !dt.bEstValide()) return {0, UTIME_OMIT};
    struct tm l {};
    l.tm_year = dt.nAnnee() - 1900, l.tm_mon = dt.nMois() - 1, l.tm_mday = dt.nJour();
    l.tm_hour = dt.nHeure(), l.tm_min = dt.nMinute(), l.tm_sec = dt.nSeconde();
    l.tm_isdst = -1;
    return {mktime(&l), static_cast<long>(dt.nMilli()) * 1000000};
}

}  // namespace

CXYString<wchar_t> CComposanteStandard::fDate(const wchar_t* pszNom, const wchar_t* pszGenre) {
    return Lit(*this, pszNom, pszGenre, true);
}
bool CComposanteStandard::fDate(const wchar_t* pszNom, const wchar_t*, const wchar_t* pszModif,
                                const wchar_t* pszAcces) {
    return bModifie(*this, pszNom, pszModif, pszAcces, true);
}

CXYString<wchar_t> CComposanteStandard::fHeure(const wchar_t* pszNom, const wchar_t* pszGenre) {
    return Lit(*this, pszNom, pszGenre, false);
}
bool CComposanteStandard::fHeure(const wchar_t* pszNom, const wchar_t*, const wchar_t* pszModif,
                                 const wchar_t* pszAcces) {
    return bModifie(*this, pszNom, pszModif, pszAcces, false);
}

CDateTime CComposanteStandard::fDateHeure(const wchar_t* pszNom, const wchar_t* pszGenre) {
    CDateTime dt;
    timespec t{};
    if (!bLitDate(NomArgument(pszNom), GenreDe(pszGenre), t)) {
        MessageNiveau2(*this, kMsgAttributs, errno, pszNom);
        return dt;
    }
    const struct tm l = Local(t);
    dt.Set(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec,
           static_cast<int>(t.tv_nsec / 1000000));
    return dt;
}

bool CComposanteStandard::fDateHeure(const wchar_t* pszNom, const CDateTime& modif) {
    return bApplique(*this, pszNom, DepuisDateHeure(modif), {0, UTIME_OMIT});
}

bool CComposanteStandard::fDateHeure(const wchar_t* pszNom, const CDateTime& modif,
                                     const CDateTime& acces) {
    return bApplique(*this, pszNom, DepuisDateHeure(modif), DepuisDateHeure(acces));
}

bool CComposanteStandard::fDateHeure(const wchar_t* pszNom, const CDateTime& modif,
                                     const CDateTime& acces, const CDateTime&) {
    return bApplique(*this, pszNom, DepuisDateHeure(modif), DepuisDateHeure(acces));
}
