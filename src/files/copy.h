// Copies of files, sets of files and trees, and moves, done by the library itself (no command
// and no shell is ever run, so no name can change what happens).
//
// The results on disk are those of `cp -f`, `cp -f -r` and `mv -f`:
// - a copied file gets the source's content and permission bits and a new modification time
//   (moves keep the dates);
// - a new target is created and written directly (removed again if the copy fails); an
//   existing target is replaced through a temporary file beside it, renamed over it at the
//   end, so a failed copy leaves it as it was.  Only when the target's directory refuses new
//   entries is an existing target rewritten in place (made writable first if it refuses
//   writing, as `cp -f` does);
// - copying a file onto itself (the same file under another name included) is refused;
// - in trees, symbolic links are copied as links, directories get the source's permission
//   bits, other special files are left out; a tree is never copied into itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace yv::files {

struct OptionsCopie {
    bool bConserveDates = false;
};

// Copies one file (source must not be a directory) to the target file name.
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
// missing) under their own names: files always, directories with their whole content when
// recursive (left out otherwise), as `cp -f [-r] dir/mask target/` does.  Names beginning with
// "." match like any other (a shell's "*" would leave them out).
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
