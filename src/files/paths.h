// Paths of the directory functions: names as the system sees them, absolute paths, the parts of
// a path, directory creation and removal.
//
// Names reach the library as wide strings and the system as UTF-8 bytes.  A name on disk that
// is not valid UTF-8 still has to survive a listing followed by a copy or a removal, so the
// conversion is reversible: a byte that does not start a valid UTF-8 sequence becomes the
// code point U+DC00 + byte (a lone low surrogate, which valid text never holds) and goes back
// to that byte on the way out.  Backslashes are taken as "/" on the way in.
//
// Every function here works on plain strings and the file system; none knows the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yv::files {

// Longest name the Korvane functions accept (characters, without terminator).
inline constexpr size_t kMaxChemin = 260;

// Wide name -> system bytes (UTF-8, escaped bytes restored, "\" -> "/").
std::string NomSysteme(std::wstring_view nom);
// Wide text -> UTF-8 bytes (escaped bytes restored), "\" kept.
std::string EnUtf8(std::wstring_view texte);
// System bytes -> wide name (invalid bytes escaped as U+DC00 + byte).
std::wstring NomAffiche(std::string_view nom);

bool bContientJoker(std::string_view nom);  // "*" or "?"

// The directory part up to and including the last "/" (empty when there is none) and the rest.
std::string_view PartieRepertoire(std::string_view chemin);
std::string_view PartieNom(std::string_view chemin);

// Parts of a path for the path-extraction function: directory (with its final "/"), file name
// and extension (from the last "." of the name, "." included).
struct PartiesChemin {
    std::wstring_view repertoire, nom, extension;
};
PartiesChemin DecoupeChemin(std::wstring_view chemin);

// An absolute form of the path: relative paths are taken from the current directory, "//",
// "/./" and "x/.." are folded lexically (symbolic links are not resolved); a final "/" is kept.
// False when the current directory cannot be read.
bool bCheminAbsolu(std::string_view chemin, std::string& absolu);

// The parent of a directory (the path without its last component, final "/" kept); "/" for
// "/" and for a name without directory the current directory's parent is not guessed: "".
std::string RepertoireParent(std::string_view chemin);

// Joins two path pieces with exactly one "/" between them.
std::string Concatene(std::string_view a, std::string_view b);

// What a file-system operation gave: success or the errno value of the failure.
struct Resultat {
    int nErreur = 0;
    explicit operator bool() const { return nErreur == 0; }
    static Resultat Errno();
};

bool bEstRepertoire(const std::string& chemin);
bool bEstFichier(const std::string& chemin);  // regular file (links followed)
bool bExiste(const std::string& chemin);      // anything, dangling links included

// Creates the directory and every missing parent, each with permission bits 0777 (less the
// umask).  An existing directory is a success.
Resultat CreeRepertoires(std::string_view chemin);

// Removes a directory: only when empty, or with its whole content when bContenu is set, whatever
// the tree's depth.  Symbolic links inside are removed, never followed, and the removal never
// leaves the tree (see listing_tree.h).  A link at `chemin` itself is refused (ENOTDIR).
Resultat SupprimeRepertoire(const std::string& chemin, bool bContenu);

// Paths the directory removal refuses outright: empty, the root, and paths whose last
// component is "." or "..".
bool bSuppressionAutorisee(std::string_view chemin);

}  // namespace yv::files
