// Relative date masks: a date or date-time shown relative to now ("il y a 3 jours",
// "yesterday at 10:15", "in 2 months") instead of as a calendar date.
//
// One of 24 phrase patterns is chosen from the distance between the value and now:
//   past    0 > 1 year   1 one year   2 months, same year   3 one month   4 weeks, same
//           month   5 one week   6 days   7 previous calendar day   8 < 24 h   9 < 1 h
//           10 < 1 min   11 now
//   future  12 < 1 min   13 < 1 h   14 < 24 h   15 next calendar day   16 days
//           17 one week   18 weeks, same month   19 one month   20 months, same year
//           21 one year   22 > 1 year   23 today (date-only value)
// Count tokens in a pattern are replaced by numbers: RAA/RYY years, RMM months, RWW weeks,
// RJJ/RDD days, RHH hours, Rmm minutes, RSS seconds; "(s)" becomes "s" when the leading
// count is above 1. What remains is an ordinary date mask (so "HH:mm" shows the value's
// time); letters of the words are escaped with "\" so that they are not read as tokens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datetime/masque.h"

namespace yv::dt {

enum class LangueRelative { kFrancais, kAnglais };

// The library's own phrase patterns (the text of message 25888): 24 lines separated by
// "\n", letters escaped.
const std::wstring& PhrasesRelatives(LangueRelative langue);

struct ComptesRelatifs {
    int64_t nAnnees = 0, nMois = 0, nSemaines = 0, nJours = 0, nHeures = 0, nMinutes = 0,
            nSecondes = 0;
};

class CMasqueDateHeureRelatif : public CMasqueDateHeure {
  public:
    // `motCle` is "UseDateRelativeDurationMask" or "UseDateRelativeDurationMask_1sUpper"
    // (first letter of every pattern raised); `phrases` the 24-line pattern text.
    CMasqueDateHeureRelatif(std::wstring_view motCle, std::wstring_view formeValeur,
                            std::wstring_view phrases,
                            std::optional<InfoLangue> info = std::nullopt);

    // Value in the value form -> relative text. On any failure the output is the value
    // unchanged and the result false.
    bool Formate(std::wstring_view valeur, std::wstring& out);

    // Pattern index for a value and the current moment (both valid date-times).
    static int ChoisitPhrase(const CDateTimeBase& valeur, const CDateTimeBase& maintenant);
    // Counts for a pattern, scaled on the largest unit the pattern holds.
    static ComptesRelatifs Comptes(std::wstring_view phrase, const CDateTimeBase& valeur,
                                   const CDateTimeBase& maintenant);
    // Replaces the count tokens and the "(s)" marker of a pattern.
    static std::wstring RemplaceComptes(std::wstring_view phrase, const ComptesRelatifs& c);

    const std::vector<std::wstring>& Phrases() const { return m_tabPhrases; }
    int nDernierePhrase() const { return m_nDernierePhrase; }

  private:
    std::vector<std::wstring> m_tabPhrases;
    int64_t m_nEcoule = 0;     // value - now, milliseconds
    int32_t m_nDiffJours = 0;  // |calendar day difference|
    CDateTimeBase m_valeur;
    CDateTimeBase m_maintenant;
    bool m_bPasse = false;
    ComptesRelatifs m_comptes;
    int m_nDernierePhrase = -1;
};

}  // namespace yv::dt
