// Copies of files, sets of files and trees, and moves, done by the library itself (no command
// and no shell is ever run, so no name can change what happens).
// Deliberate behaviour: files-copy-no-shell (docs/deliberate-behaviour.md)
//
// The results on disk are those of `cp -f`, `cp -f -r` and `mv -f`:
// - a copied file gets the source's content and permission bits and a new modification time
//   (moves keep the dates);
// - the copy is written into a new file beside the target, through the descriptor that created
//   it, and renamed over the target at the end, so a failed copy leaves an existing target as
//   it was and never leaves a partial one.  Only when the target's directory refuses new
//   entries is an existing target rewritten in place (made writable first if it refuses
//   writing, as `cp -f` does);
// - a symbolic link at a target's name is written through when it belongs to the process's
//   user or to root, and refused (EACCES) when it belongs to anyone else;
// - only regular files are copied: a source that is a FIFO, a device or a socket is refused
//   (EINVAL) when named, left out when met in a tree, and never opened in a way that could wait;
// - copying a file onto itself (the same file under another name included) is refused;
// - in trees, symbolic links are copied as links, directories get the source's permission
//   bits once their content is in place; a tree is never copied into itself.
//
// Trees are walked by the tree walk of listing_tree.h on both sides: the source is read and the
// target written relative to directory descriptors, never through a path, so neither side can
// be steered out of its tree by a link swapped in meanwhile, and any depth is copied.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace yv::files {

struct OptionsCopie {
    bool bConserveDates = false;
    // Asked before each file; true ends the copy (FinCopie::Arrete).
    std::function<bool()> interrompu;
};

// Copies one file (source must be a regular file) to the target file name.
Resultat CopieFichier(const std::string& source, const std::string& cible,
                      const OptionsCopie& options = {});

// What a caller's procedure answers for each file about to be copied.
enum class Decision { Arreter, Copier, Sauter };
using RappelCopie = std::function<Decision(const std::string& source, const std::string& cible)>;

enum class FinCopie { Complet, Arrete, Echec };
struct BilanCopie {
    FinCopie eFin = FinCopie::Complet;
    int nErreur = 0;
    std::string source, cible;  // on failure: the pair concerned
    int64_t nFichiers = 0;      // files copied
};

// The entries of `repertoire` matching `masque` go into the directory `cibleRep` (created when
// missing) under their own names: files always; when recursive, a matching directory with its
// whole content, and every other subdirectory is searched the same way for matching entries,
// which land at the same place under `cibleRep` (their directories created as needed).  Names
// beginning with "." match like any other.
BilanCopie CopieEnsemble(const std::string& repertoire, std::string_view masque,
                         const std::string& cibleRep, bool bRecursif, const RappelCopie* pRappel,
                         const OptionsCopie& options = {});

// The content of the directory `source` into the directory `cible` (created when missing, with
// the source's permission bits): the files, and the subdirectories with their content when
// recursive.
BilanCopie CopieRepertoire(const std::string& source, const std::string& cible, bool bRecursif,
                           const RappelCopie* pRappel, const OptionsCopie& options = {});

// Moves a file or a directory to the exact name `cible` (which must not exist, or be an empty
// directory for a directory, or a file for a file).  Across file systems the source is copied
// with its dates and removed only once the whole copy succeeded.
BilanCopie Deplace(const std::string& source, const std::string& cible);

// True when `interieur` is `repertoire` or lies inside it (after resolving both).
bool bDansRepertoire(const std::string& interieur, const std::string& repertoire);

}  // namespace yv::files
