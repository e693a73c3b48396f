// Directory searches with a wildcard mask, and tree walks.
//
// Masks: "*" matches any run of characters (none too), "?" exactly one character (one UTF-8
// sequence, or one stray byte), every other character itself, case-sensitive; the whole name
// must match.  The entries "." and ".." never match.
//
// Attribute word of an entry: the mode bits masked with 0xE1FF (file type 0x4000 directory,
// 0x8000 regular file, 0x2000 character device, and the nine permission bits), plus 0x80000000
// when the name begins with ".".  A search keeps the entries whose attribute word holds every
// required bit and none of the excluded bits.
//
// A directory is read whole before its entries are handed out, so a caller may create or remove
// entries (even copy into a subdirectory of the walked tree) without disturbing the walk.  Tree
// walks run on the walk of listing_tree.h: they descend into real directories only, through the
// descriptor of the parent, so a symbolic link to a directory is an entry, never followed (a
// link loop cannot make a walk endless, nor a link swapped in during the walk lead it out of
// its tree), and trees of any depth are walked with a bounded number of open descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yv::files {

inline constexpr uint32_t kAttrRepertoire = 0x4000;
inline constexpr uint32_t kAttrFichier = 0x8000;
inline constexpr uint32_t kAttrCache = 0x80000000u;
inline constexpr uint32_t kAttrEcriture = 0222;  // any write permission bit (0x92)

uint32_t nAttributs(uint32_t nMode, std::string_view nom);

bool bFiltreNom(std::string_view masque, std::string_view nom);

struct Entree {
    std::string repertoire;  // with its final "/" (empty for the current directory)
    std::string nom;
    uint32_t nAttributs = 0;
    int64_t nTaille = 0;
    int64_t nDateModif = 0;  // seconds since 1970 (UTC)
    bool bLien = false;      // the name itself is a symbolic link
    std::string Complet() const { return repertoire + nom; }
    bool bRepertoire() const { return (nAttributs & kAttrRepertoire) != 0; }
};

enum class EtatRecherche {
    Ok,
    Aucun,          // no (further) matching entry; also a missing directory
    OuvertureRep,   // the directory could not be opened (errno)
    LectureRep,     // the directory could not be read (errno)
    LectureAttrib,  // an entry's attributes could not be read (errno)
};

// Search state: the entries of one directory that match the mask and the attribute filters.
class CRecherche {
  public:
    // pathWithMask: directory part (up to the last "/"; the current directory when there is
    // none) and name mask.
    EtatRecherche Premier(std::string_view cheminMasque, uint32_t nRequis, uint32_t nExclus,
                          Entree& e);
    EtatRecherche Suivant(Entree& e);
    void Ferme();
    int nErreur() const { return m_nErreur; }

  private:
    std::string m_repertoire, m_masque;
    uint32_t m_nRequis = 0, m_nExclus = 0;
    std::vector<std::string> m_noms;
    size_t m_nIndex = 0;
    int m_nErreur = 0;
};

// Reads the names of a directory (without "." and ".."); 0 or the errno value.
int nLitRepertoire(const std::string& repertoire, std::vector<std::string>& noms);
// Fills an entry's attributes, size and date; 0 or the errno value.
int nLitEntree(Entree& e);

// Tree walks.  The callback answers false to stop.
enum class FinParcours { Complet, Arrete, Echec };
struct Parcours {
    FinParcours eFin = FinParcours::Complet;
    EtatRecherche eEtat = EtatRecherche::Ok;  // on failure: what failed
    int nErreur = 0;
    std::string chemin;  // on failure: the directory or entry concerned
};
struct OptionsParcours {
    bool bRecursif = true;
    bool bAvecRepertoires = false;     // files walk: directories are entries too
    bool bCachesExclus = false;        // leave out entries whose name begins with "."
    bool bSansDescenteCachee = false;  // do not descend into directories named ".…"
};
using RappelEntree = std::function<bool(const Entree&)>;

// Files (and directories when asked) of `repertoire` matching the mask, then, when recursive,
// each subdirectory in directory order, depth first.  `repertoire` empty = current directory.
Parcours ParcoursFichiers(const std::string& repertoire, std::string_view masque,
                          const OptionsParcours& options, const RappelEntree& rappel);
// The same with directories as the listed entries.
Parcours ParcoursRepertoires(const std::string& repertoire, std::string_view masque,
                             const OptionsParcours& options, const RappelEntree& rappel);

}  // namespace yv::files
