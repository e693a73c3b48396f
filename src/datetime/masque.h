// Date and time masks: patterns such as "JJ/MM/AAAA" or "HH:MM:SS" that say how a date,
// a time or a date-time is shown, and how shown text is read back.
//
// A mask is read left to right; at each position the first token of the table that
// matches is taken (longest first). French and English letters are both tokens:
//   AAAA YYYY year      AA YY 2-digit year     MMMM Mmmm mmmm month name (as written /
//   first letter raised / lowered)   MMM Mmm mmm abbreviated month   MM month   M month
//   without leading zero   JJJJ DDDD, Jjjj Dddd, jjjj dddd weekday name   JJJ DDD, Jjj Ddd,
//   jjj ddd abbreviated weekday   JJ DD day   J D day without zero   L first letter of
//   the weekday (only alone, or before "|", a space or the end)
//   HH hours   H hours without zero   MM mm minutes (time rows)   SS seconds
//   CCC milliseconds   CC hundredths   AM AP PM marker (12-hour clock)
// A date mask uses the date rows, a time mask the time rows, a date-and-time mask (date
// mask holding time tokens) all rows in that order, so there "MM" is the month and "mm"
// the minutes. "\x" makes x a literal; any other character is a literal. Literals before
// the first zone or after the last are edge literals (optional when reading), except
// U+65E5 (the CJK "day" sign), which always belongs to the date.
//
// Values are given and returned in a "value form", a digit pattern using the same tokens
// ("AAAAMMJJ", "HHMMSS", "YYYYMMDDHHmmSSCCC", "HHMMSSCC" ...). The broken-down value is a
// SystemTime whose fields hold kAbsent (65535) when not given.
//
// Names, AM/PM texts and system formats come from an InfoLangue filled by the caller (the
// host binding fills it from the host's language data); nothing here is locale-bound.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datetime/calendar.h"

namespace yv::dt {

struct InfoLangue {
    std::array<std::wstring, 7> jours;  // weekday names, 0 = Sunday
    std::array<std::wstring, 12> mois;  // month names, 0 = January
    // The language's own abbreviations ("févr.", "sept."; empty: none). Formatting cuts the
    // full names by the rule of MoisEnLettre / JourEnLettre; reading accepts both forms.
    std::array<std::wstring, 7> joursAbreges;
    std::array<std::wstring, 12> moisAbreges;
    std::wstring matin = L"AM";  // morning and afternoon markers
    std::wstring apresMidi = L"PM";
    std::wstring masqueDate;  // the language's own date / time mask (empty: none)
    std::wstring masqueHeure;
    std::wstring formatDateSysteme;   // system short date format (empty: "dd/MM/yyyy")
    std::wstring formatHeureSysteme;  // system time format (empty: "HH:mm:ss")
    int nPageCode = 1252;
    bool bDroiteAGauche = false;
};

inline constexpr uint16_t kAbsent = 65535;
inline constexpr SystemTime kSystemTimeVide = {kAbsent, kAbsent, kAbsent, kAbsent,
                                               kAbsent, kAbsent, kAbsent, kAbsent};

enum Zone : uint8_t {
    kZLitteral = 1,
    kZJour1 = 2,
    kZJour2 = 3,
    kZLettreJour = 4,
    kZJourAbr = 5,
    kZJourAbrMaj = 6,
    kZJourAbrMin = 7,
    kZJourNom = 8,
    kZJourNomMaj = 9,
    kZJourNomMin = 10,
    kZMois1 = 11,
    kZMois2 = 12,
    kZMoisAbr = 13,
    kZMoisAbrMaj = 14,
    kZMoisAbrMin = 15,
    kZMoisNom = 16,
    kZMoisNomMaj = 17,
    kZMoisNomMin = 18,
    kZAnnee2 = 19,
    kZAnnee4 = 20,
    kZHeure2 = 21,
    kZHeure1 = 22,
    kZMinute = 23,
    kZSeconde = 24,
    kZCentieme = 25,
    kZMilli = 26,
    kZAMPM = 27,
    kZBord = 28,
};

struct Jeton {
    Zone eZone;
    wchar_t cLitteral;         // the character of a literal
    uint8_t nLargeur;          // characters read from a value form (0 = variable)
    std::wstring_view sTexte;  // the token as written in the mask
};

enum class Lignes { kDate, kHeure, kTout };
std::vector<Jeton> DecoupeMasque(std::wstring_view masque, Lignes lignes);

// Formatting flags.
inline constexpr unsigned kFmtEdition = 1;  // value being edited: 2-digit fields, no names
inline constexpr unsigned kFmtEtendu = 8;   // normalise lower-case letters; "." after abbreviations
inline constexpr unsigned kFmtValide = 64;  // refuse invalid values
// Reading flags.
inline constexpr unsigned kLitLitteraux = 2;    // literals must match the text
inline constexpr unsigned kLitFenetre2000 = 4;  // 2-digit years: 00-50 -> 20xx, 51-99 -> 19xx
// Name flags.
inline constexpr unsigned kNomAbrege = 1;
inline constexpr unsigned kNomAbrege4 = 2;  // months: keep a 4-letter name whole
inline constexpr unsigned kNomMajuscule = 4;
inline constexpr unsigned kNomMinuscule = 8;

// Case helpers for names (Latin, Greek and Cyrillic letters; others unchanged).
wchar_t Majuscule(wchar_t c);
wchar_t Minuscule(wchar_t c);
bool bEgalSansCasse(std::wstring_view a, std::wstring_view b);
bool bRepresentable1252(wchar_t c);

class CMasqueDateHeure {
  public:
    // `masque` may be a predefined keyword ("UseSystemMask", "UseDatePickerDateMask",
    // "UseDatePickerTimeMask", "UseDatePickerDateTimeMask"), replaced at once.
    CMasqueDateHeure(std::wstring_view masque, bool bDate, std::wstring_view formeValeur = {},
                     std::optional<InfoLangue> info = std::nullopt);
    virtual ~CMasqueDateHeure() = default;

    void vSetInfoLangueMasque(std::optional<InfoLangue> info);
    void vSetMinMax(int nMin, int nMax) { m_nAnneeMin = nMin, m_nAnneeMax = nMax; }
    const std::wstring& Masque() const { return m_sMasque; }
    const std::wstring& FormeValeur() const { return m_sForme; }
    bool bEstDate() const { return m_bDate; }
    bool bEstMasqueDateEtHeure() const;

    // Value in the value form -> display text. False (and empty text) only with kFmtValide.
    bool bFormateEx(std::wstring_view valeur, std::wstring& out, unsigned flags = 0) const;
    std::wstring Formate(std::wstring_view valeur, unsigned flags = 0) const;
    std::wstring FormateDate(const SystemTime& st, unsigned flags = 0) const;

    // Display text -> value form (the mask's own when `forme` is empty). Fields not read
    // keep their token letters in the output. False when the text does not fit the mask.
    virtual bool DeformateDateHeure(std::wstring_view texte, std::wstring& out, unsigned flags = 0,
                                    std::wstring_view forme = {}) const;
    bool bTexteVersDateHeure(std::wstring_view texte, SystemTime& st, unsigned flags) const;

    std::wstring JourEnLettre(int nJourSemaine, unsigned flags = 0) const;  // 0 = Sunday
    std::wstring MoisEnLettre(int nMois, unsigned flags = 0) const;         // 1 = January
    std::wstring Get1ereLettreJourSemaine(int nJourSemaine) const;
    const std::wstring& TexteMatin() const;
    const std::wstring& TexteApresMidi() const;

    static bool s_bZoneHeurePresente(std::wstring_view masque);
    static bool s_bZoneAMPMPresente(std::wstring_view masque);
    static bool sbStrEstMasqueDateEtHeure(std::wstring_view masque);
    static bool bZonePresent(std::wstring_view masque, Zone premiere, Zone derniere,
                             Lignes lignes = Lignes::kTout);

    // Value-form helpers: read a digit form into a broken-down value, and write one back
    // (fields not given keep their token letters).
    static SystemTime LitForme(std::wstring_view valeur, std::wstring_view forme, Lignes l);
    static std::wstring EcritForme(const SystemTime& st, std::wstring_view forme, Lignes l);
    // The mask a predefined keyword stands for, or nullopt for an ordinary mask.
    static std::optional<std::wstring> MasquePredefini(std::wstring_view motCle, bool bDate,
                                                       bool bDateEtHeure, const InfoLangue* info);

  protected:
    Lignes LignesMasque() const;
    Lignes LignesForme() const { return m_bDate ? Lignes::kTout : Lignes::kHeure; }
    void CalculeMasque();

    std::optional<InfoLangue> m_info;
    std::wstring m_sMasque;
    bool m_bDate;
    int m_nAnneeMin = 1900;
    int m_nAnneeMax = 2999;
    std::wstring m_sForme;
    std::wstring m_sMasqueOrigine;
};

// The mask used to read a user's text (ChaineVersDate, ChaineVersHeure): 2-digit years
// always take the 1951-2050 window.
class CMasqueDateHeureAmelio : public CMasqueDateHeure {
  public:
    using CMasqueDateHeure::CMasqueDateHeure;
    bool DeformateDateHeure(std::wstring_view texte, std::wstring& out, unsigned flags = 0,
                            std::wstring_view forme = {}) const override;
};

}  // namespace yv::dt
