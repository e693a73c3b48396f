// Table export: a table's titles and cells as delimited text, as an RTF document (a word
// processor's table) or as an XML document.
//
// The table is read through Source (column count, row count, titles, cell texts), so the
// writers know nothing of where the table lives.  Rows are numbered from 1; a first row of -1
// means row 1, a last row of -1 the last row; a first row above the last exports the swapped
// range; the last row is capped at the row count.  Option 0x01 leaves out the titles; the
// options 0x02, 0x08, 0x10 and 0x80 belong to the source (which rows and columns it yields);
// any other bit is refused by the callers (kMasqueOptions).
//
// RTF: the prologue names the table's code page and a matching font for 1251 and 1253-1256;
// each row is a table row of equal cells (cell boundary i * (9212 / columns) - 70 twips).  Cell
// texts escape "\", "{" and "}", write line breaks as \line and tabs as \tab, characters of the
// code page as \'hh escapes of its bytes (readers drop raw 8-bit bytes), and any other character
// as \uN? so that nothing is lost.
//
// XML: root TOVRIN_TABLE, then a TITRES element holding one COLONNE per title (attribute
// "numero"), then one LIGNE per row (attribute "numero", the table's row number) holding one
// COLONNE per cell.  Text is escaped; characters that XML cannot carry at all (controls other
// than tab, LF and CR, U+FFFE, U+FFFF, lone surrogates) become U+FFFD.  In an ISO-8859-1
// document characters above U+00FF are written as character references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yv::exporte {

inline constexpr uint32_t kMasqueOptions = 0x01 | 0x02 | 0x08 | 0x10 | 0x80;  // 155
inline constexpr uint32_t kSansTitres = 0x01;

class Source {
  public:
    virtual ~Source() = default;
    virtual int32_t nColonnes() const = 0;
    virtual int32_t nLignes() const = 0;
    virtual std::wstring Titre(int32_t nColonne) const = 0;  // 1-based
    // The cell's text; false when the row does not exist (the walk stops there).
    virtual bool bCellule(int32_t nLigne, int32_t nColonne, std::wstring& texte) const = 0;
    // Code page of the table's texts (0: the default one).
    virtual uint32_t nCodePage() const { return 0; }
};

struct Plage {
    int32_t nPremiere = 1;
    int32_t nDerniere = 0;  // below nPremiere when there is no row to export
};
Plage CalculePlage(const Source& t, int32_t nPremiere, int32_t nDerniere);

// False when the table has no column.
bool bVersTexte(const Source& t, uint32_t nOptions, std::wstring_view sepColonne,
                std::wstring_view sepLigne, int32_t nPremiere, int32_t nDerniere,
                std::wstring& texte);
bool bVersRTF(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              std::string& octets);
bool bVersXML(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              bool bIso88591, std::string& octets);

// Writes a file whole: to a temporary file beside it, then renamed over it.
bool bEcritFichier(const std::string& chemin, std::string_view octets);

}  // namespace yv::exporte
