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
#include <functional>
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
// Where the RTF and XML writers put their bytes: a string that receives the whole document, or
// a file descriptor written by blocks of about 64 KiB as the document is produced (the document
// is then never held whole in memory).
class Sortie {
  public:
    explicit Sortie(std::string& s) : m_s(s) {}
    explicit Sortie(int fd) : m_s(m_propre), m_fd(fd) {}
    Sortie(const Sortie&) = delete;
    Sortie& operator=(const Sortie&) = delete;

    std::string& Tampon() { return m_s; }
    // Writes the bytes held to the descriptor once there are enough of them, all of them with
    // bFin; false once a write has failed (nothing more is written then).
    bool bVide(bool bFin = false);

  private:
    std::string m_propre;
    std::string& m_s;
    int m_fd = -1;
    bool m_bEchec = false;
};

bool bVersRTF(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere, Sortie& o);
bool bVersXML(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              bool bIso88591, Sortie& o);
// The same, the whole document in a string.
bool bVersRTF(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              std::string& octets);
bool bVersXML(const Source& t, uint32_t nOptions, int32_t nPremiere, int32_t nDerniere,
              bool bIso88591, std::string& octets);

// Writes a file whole, as `ecrit` produces it: to a temporary file beside it, written through the
// descriptor that created it, then renamed over it (runtime/posix_io.h: a link at the name is
// followed only when it belongs to the process's user or to root).  Nothing replaces the file
// when `ecrit` answers false.
bool bEcritFichier(const std::string& chemin, const std::function<bool(Sortie&)>& ecrit);
bool bEcritFichier(const std::string& chemin, std::string_view octets);

}  // namespace yv::exporte
