// INI files: the library's own profile reader and writer.
//
// Format, as read and written:
// - A file that starts with a byte-order mark is text in that Unicode form (FF FE: UTF-16LE,
//   EF BB BF: UTF-8) and is written back in the same form; any other file is 8-bit
//   Windows-1252 text.  Text that Windows-1252 cannot hold is never written to an 8-bit file:
//   the write fails instead of replacing characters.
// - Lines end with LF; a CR before it is tolerated when reading.
// - A section header is a line starting with "[" (after leading blanks when reading) with "]"
//   after the name; the name is the text up to the first "]".  Section names compare without
//   regard to case; key names too when reading, with regard to case when writing.
// - A key line is "KEY = VALUE" when written.  When reading, a line is a key line for KEY when
//   it starts with KEY followed by "=", a space or a tab and holds an "=": the value starts
//   after the first "=" and the blanks and tabs after it, and runs to the end of the line
//   (trailing blanks kept).  Lines starting with ":" are skipped inside a section; there is no
//   other comment syntax.
// - The format has no escapes: a section name holding a line break or "]", a key holding a line
//   break or "=" or starting with "[", and a value holding a line break would be read back as
//   other lines (a new section, another key).  Such writes are refused (SectionRefusee,
//   CleRefusee, ValeurRefusee) and the file is left as it was.
//
// Writing keeps every other line of the file as it was, writes the new content beside the file
// and renames it over the old one, so that a failed write leaves the old file intact.
//
// LitValeur, Ecrit and Edite keep the files they parse (ini_cache.h): a program that reads its
// settings key by key parses its file once, not once per key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yv::ini {

enum class Statut {
    Ok,
    Absent,          // the file could not be opened (reading: the default applies)
    Introuvable,     // no such section or key
    Ecriture,        // the file could not be written
    Caracteres,      // the text cannot be stored in the file's 8-bit character set
    SectionRefusee,  // a section name the format cannot hold (line break, "]")
    CleRefusee,      // a key the format cannot hold (line break, "=", a leading "[")
    ValeurRefusee,   // a value the format cannot hold (line break)
};

enum class Encodage { Ansi, Utf16, Utf8 };

// A file's lines (without their LF; a CR stays at the end of its line).
struct Document {
    Encodage encodage = Encodage::Ansi;
    std::vector<std::wstring> lignes;
    bool bFinLigneFinale = true;  // the last line ended with LF
};

// What tells a file's content apart without reading it: a file whose identity is unchanged is
// taken to hold the same bytes (see ini_cache.cpp for the one case where that is not enough).
struct Identite {
    uint64_t nDevice = 0, nInode = 0;
    int64_t nTaille = 0;
    int64_t nModification = 0, nChangement = 0;  // mtime, ctime in nanoseconds
    bool operator==(const Identite&) const = default;
};

// Decodes file bytes / reads a file.  Reading a missing file, or anything but a regular file,
// answers Absent (a FIFO is never waited on).
Document Decode(std::string_view octets);
Statut LitDocument(const std::string& chemin, Document& doc);
// The file's bytes and the identity they were read under.
Statut LitOctets(const std::string& chemin, std::string& octets, Identite* pId = nullptr);
// The identity of the file a name leads to (links followed); false when there is none.
bool bIdentite(const std::string& chemin, Identite& id);

// The value of a key; null section: the section names; null key: the key names of the section.
// Names in lists are each followed by CR LF.
Statut Lit(const Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
           std::wstring& resultat);

// Where the sections and key lines of a document are, so that reading one key of a large
// document does not walk every line.  Built from a document; stale once the document changes.
struct Index {
    std::vector<uint32_t> entetes;  // header lines (leading blanks allowed), in order
    // Hash of a section name in upper case -> its first header line, sorted by hash.
    std::vector<std::pair<uint64_t, uint32_t>> sections;
    // Hash of a key line's head (the text before its first "=", space or tab) in upper case ->
    // the line, sorted by hash then line.  Lines starting with ":" are left out.
    std::vector<std::pair<uint64_t, uint32_t>> tetes;
};
Index Indexe(const Document& doc);
// Lit through an index of the document: the same answers, without walking the whole document.
Statut Lit(const Document& doc, const Index& index, const wchar_t* pszSection,
           const wchar_t* pszCle, std::wstring& resultat);

// Whether a key can be set to a value without changing other lines' meaning: Ok, or the
// refusal (SectionRefusee, CleRefusee, ValeurRefusee).  Removals need no check.
Statut VerifieEcriture(const wchar_t* pszSection, const wchar_t* pszCle, const wchar_t* pszValeur);

// Sets a key (null value: removes it; null key: removes the section) in a document.
// Answers true when the document changed.  Names are not checked here (see VerifieEcriture).
bool Modifie(Document& doc, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur);

// Encodes a document; false when its text does not fit its character set.
bool Encode(const Document& doc, std::string& octets);
// Writes atomically (temporary file beside it, then rename); *pId receives the identity of the
// file written.  A name that is a symbolic link keeps it: the file it leads to is replaced.
Statut EcritDocument(const std::string& chemin, const Document& doc);
Statut EcritOctets(const std::string& chemin, std::string_view octets, Identite* pId = nullptr);

// The whole read/modify/write of one key, file in hand: VerifieEcriture, then Modifie.
Statut Ecrit(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur);
// Any change to a file: `modification` edits the document (an empty one when the file does not
// exist yet) and answers whether it changed it; the file is written only then.
Statut Edite(const std::string& chemin, const std::function<bool(Document&)>& modification);
// Reads one value, or the default when the file or the key is missing.
std::wstring LitValeur(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
                       const wchar_t* pszDefaut);

// Profile file names: a name holding "\" is kept (every "\" becoming "/"); a name holding
// neither "\" nor "/" goes to the home directory; any other is used as is.
std::string NomProfil(std::wstring_view nom, const std::string& home);
// The user's home directory: $HOME when set, else the password entry's.
std::string RepertoireHome();
// The user configuration file: home + "/.NRX.conf".
std::string FichierConfiguration(const std::string& home);

// Parameters: section names and value escapes.
// Splits "a\b.c/d" style paths at the last separator ("." and "/" count as "\").
void DecoupeParametre(std::wstring_view chemin, std::wstring& section, std::wstring& cle);
std::wstring NomSection(std::wstring_view cheminSection);
std::wstring EncodeValeur(std::wstring_view v);
std::wstring DecodeValeur(std::wstring_view v);

// UTF-8 <-> wide helpers for file names.
std::string VersUtf8(std::wstring_view s);
std::wstring DeUtf8(std::string_view s);

}  // namespace yv::ini
