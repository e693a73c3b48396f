// Names and lists of the zip archive functions: how a file's name inside an archive is made,
// which member names are safe to extract, how lists of names are split, and the files of a
// folder.  Paths are UTF-8; names inside an archive use "/" between folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yv::codec::zip {

// Splits a list of names separated by CR, LF, tab or ";"; blank items are dropped and spaces
// around each item removed.
std::vector<std::string> DecoupeListe(std::string_view liste);

// `chemin` made absolute against `base` (a folder), "." and ".." resolved textually.
std::string Absolu(std::string_view chemin, std::string_view base);

// The name a file gets inside an archive: its file part, or with bChemin its path relative to
// `base` when it lies under it, otherwise its absolute path without the leading "/".
std::string NomDansArchive(std::string_view cheminAbsolu, std::string_view base, bool bChemin);

// The relative path a member is extracted to (bChemin: the member's folders kept; otherwise
// its file part).  False for names that would leave the destination folder: absolute names,
// ".." parts, drive letters, empty names.
bool CheminExtraction(std::string_view membre, bool bChemin, std::string& relatif);

// Creates the folders of `chemin` (its parent folders, not the last part).
bool CreeDossiersParents(const std::string& chemin);

// Files (and with bRecursif the files of sub-folders) of `dossier`, as paths relative to it;
// `sousDossiers` receives the relative folder names ("a/", "a/b/").  Links are followed, except
// a link to a folder the walk is already inside (a loop).  False when the folder cannot be read.
bool ListeDossier(const std::string& dossier, bool bRecursif, std::vector<std::string>& fichiers,
                  std::vector<std::string>& sousDossiers);

}  // namespace yv::codec::zip
