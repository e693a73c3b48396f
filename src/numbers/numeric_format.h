// Numeric formatting: NumeriqueVersChaine and the numeric mask class.
//
// A numeric format is a short printf-like code of this library's own grammar:
//
//     [%] [-] [+] [0] [width] [ "." | ";" | "," | ",," ] [precision] [L|l] [type] [thousands]
//
//   "-" left-justify, "+" always write a sign, "0" pad with zeros, width and precision at most
//   100; the decimal separator is "." (or an explicit "," written ",,"), "," the C library's
//   decimal point, ";" the host language's one; type is one of d D e E f F x X o O ("f" when
//   absent); the thousands letter is A (space), P ("."), V (","), R (host language) or S (C
//   library).  Only the first 16 characters are read and nothing after the thousands letter.
//
// The number is printed with the C library's formatting and the text then rewritten: sign fill
// of negative hexadecimal and octal values, exponent width, zero padding after a sign, the
// decimal separator and thousands grouping (inserted separators consume padding so the width is
// kept where the text was padded).  Before a real is printed with 13 decimals or fewer it is
// nudged away from zero by 10^-15 of its magnitude, so that values such as 2.675 whose binary
// form lies just below the decimal one print as they are written (2.68).
//
// The two keywords "NumSystemMask" and "MoneySystemMask$" select the system's number and money
// presentations, produced by CMasqueNumerique from the value's text and the number settings.
// The same class writes disk sizes for the keyword "DiskSize".
//
// The cores know nothing of the host: the variant arrives as a ValeurNumerique filled by the
// binding, and the C library's and host language's separators arrive as ReglagesNumeriques.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/erreurs_nombres.h"
#include "numbers/money.h"

namespace yv::num {

// ------------------------------------------------------------------------------ settings

// Separators and money presentation.  The system fields are the C library's (localeconv,
// decoded from UTF-8); the language fields are the host's language information, absent when
// bLangue is false.
struct ReglagesNumeriques {
    wchar_t cDecimalSysteme = L'.';
    wchar_t cMillierSysteme = 0;  // 0: the C library has none
    bool bProduit30 = false;      // product code 30: the system choices use the host language
    bool bLangue = false;         // the host gave language information
    wchar_t cDecimalLangue = L'.';
    wchar_t cMillierLangue = 0;
    // Presentation of the keywords (CMasqueNumerique).
    int nDecimalesNombre = -1;  // decimals of "NumSystemMask"; -1 keeps the value's own
    int nDecimalesMonetaires = 2;
    std::wstring sSymboleMonetaire;  // empty: no symbol
    bool bSymboleAvant = false;      // symbol before the amount
    bool bEspaceSymbole = true;      // a space between amount and symbol
    std::wstring sUnitesTaille;      // ";"-separated disk-size unit names; empty: the library's
};

// ------------------------------------------------------------------------------ value

// The variant to print, as the binding reads it.
struct stFMTINFO;
using PfnFormateDecimal = std::wstring (*)(const void* pContexte, const stFMTINFO& info);

struct ValeurNumerique {
    uint16_t nType = 0;     // host type code of the variant
    bool bEntier = false;   // booleans and integers of at most 32 bits (CAny::nGetINT)
    int32_t nEntier = 0;    //   their value
    double dReel = 0;       // the value as a 64-bit real; 0 when it does not convert
    int64_t nEntier64 = 0;  // types 5 and 9: the 64-bit integer (bit pattern for type 5)
    bool bTexte = false;    // the variant has a text form
    std::wstring sTexte;    //   that text (the value itself for text types)
    // Decimal values (type 13) are printed by the host's decimal object.
    PfnFormateDecimal pfnDecimal = nullptr;
    const void* pContexteDecimal = nullptr;

    static ValeurNumerique Booleen(bool b);
    static ValeurNumerique Entier(int32_t n);         // type 8
    static ValeurNumerique Entier64(int64_t n);       // type 9
    static ValeurNumerique NonSigne64(uint64_t n);    // type 5
    static ValeurNumerique Reel(double d);            // type 12
    static ValeurNumerique Monetaire(const CMoney&);  // type 10
    static ValeurNumerique Texte(std::wstring s);     // type 16
};

// ------------------------------------------------------------------------------ format record

enum : uint16_t {
    FMT_GAUCHE = 0x0001,           // "-": left-justify
    FMT_ZERO = 0x0002,             // "0": zero padding
    FMT_LONG = 0x0004,             // "L"/"l" seen (no effect)
    FMT_SIGNE = 0x0008,            // "+": always a sign
    FMT_MILLIER_SYSTEME = 0x0010,  // "S": C library's thousands separator
    FMT_DECIMAL_SYSTEME = 0x0020,  // ",": C library's decimal point
    FMT_MONETAIRE = 0x0040,        // the value is a currency value
    FMT_ENTIER64 = 0x0080,         // printed from the 64-bit integer
    FMT_DECIMAL_LANGUE = 0x0100,   // ";": host language's decimal separator
    FMT_MILLIER_LANGUE = 0x0200,   // "R": host language's thousands separator
};

struct stFMTINFO {
    uint16_t wFlags = 0;
    wchar_t cType = L'F';
    int32_t nLargeur = 0;
    int32_t nPrecision = 0;
    wchar_t cSepDecimal = 0;  // explicit decimal separator, 0 when none
    wchar_t cSepMillier = 0;  // explicit thousands separator, 0 when none
};

// Parser states.
enum eETAT_ANALYSE_FORMAT : int {
    EAF_DEBUT = 0,
    EAF_LARGEUR = 1,
    EAF_VIRGULE = 2,    // after a "," that opened the precision
    EAF_PRECISION = 3,  // after ".", ";" or ",,"
    EAF_TYPE = 4,
    EAF_ERREUR = 5,
    EAF_FIN = 6,  // after the thousands letter
};

bool IsType(wchar_t c);
bool CHAINE_bAnalyseFormatSepDecimal(wchar_t c, stFMTINFO& info, int& nEtat);
bool CHAINE_bAnalyseFormatSepMillier(wchar_t c, stFMTINFO& info, int& nEtat);

// Parses a format (not a keyword) into the record, applying the value-independent fixes (type
// case, defaults, limits).  False when the format is invalid.
bool AnalyseFormat(std::wstring_view format, stFMTINFO& info);

// The whole function.  On an invalid format: FormatInvalide and an empty text.
ErreurNombre NumeriqueVersChaine(const ValeurNumerique& valeur, std::wstring_view format,
                                 const ReglagesNumeriques& reglages, std::wstring& resultat);

// Rewriting of a printed number (sign fill, exponent width, padding, separators); exposed for
// text printed elsewhere, such as by the host's decimal object.
std::wstring ReecritNombre(std::wstring texte, const stFMTINFO& info, bool bNegatif,
                           const ReglagesNumeriques& reglages);

// The representation-error nudge applied before printing a real with `precision` decimals.
double CorrigeRepresentation(double valeur, int precision);

// ------------------------------------------------------------------------------ mask

// The library's numeric mask.  Masks are keywords:
//   "NumSystemMask"     the number with the language's (else the C library's) separators
//   "MoneySystemMask$"  the same with the money decimals and the currency symbol
//   "DiskSize"          a size in bytes with a readable unit (FormateTaille)
class CMasqueNumerique {
  public:
    explicit CMasqueNumerique(std::wstring_view masque) : m_sMasque(masque) {}
    void vSetReglages(const ReglagesNumeriques* p) { m_pReglages = p; }
    bool bMasqueConnu() const;

    // Writes a value given as decimal text ("-1234.5", "1.5E+20"); false when the text is not
    // a number or the mask is unknown.
    bool Formate(std::wstring_view valeur, std::wstring& resultat) const;

    // Disk size: nUnite 0 chooses the unit, 1-5 force KB..PB (1024-based).  sUnitesDefaut is
    // the library's own list of six names ("bytes;KB;MB;GB;TB;PB", message 25202), replaced by
    // the language's list when the settings carry one.  nUnite outside 0-5: false.
    bool FormateTaille(int64_t nTaille, int nUnite, std::wstring_view sUnitesDefaut,
                       std::wstring& resultat) const;

  private:
    std::wstring m_sMasque;
    const ReglagesNumeriques* m_pReglages = nullptr;
};

}  // namespace yv::num
