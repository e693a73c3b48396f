// Tree walks that stay inside their tree, whatever its depth and whatever happens to it
// meanwhile: the machinery under the listings (fListeFichier, fListeRepertoire, fRepTaille),
// the copies of trees (fCopieFichier, fRepCopie) and the removal of trees (fRepSupprime,
// fRepDeplace).
//
// Descriptors, not paths.  A subdirectory is entered only through the descriptor of its parent,
// openat(parent, name, O_NOFOLLOW | O_DIRECTORY), and the directory opened must be the one its
// entry described (the device and inode that fstatat read when the entry was classified).  An
// entry swapped for a symbolic link after it was read is refused by the kernel, one swapped for
// another directory is seen by the check; either is skipped as an entry that changed, and the
// walk never leaves its tree.  Everything else done on the tree (reading an entry's attributes,
// opening a file, removing an entry) is done relative to the descriptor of its directory, so no
// path is ever handed to the system below the root and no path length limit applies.
//
// Depth.  The walk keeps its own stack, never recursion, and holds descriptors for at most
// kMaxDescripteurs of the directories on it: the root and the deepest ones.  When the walk
// climbs back to a directory whose descriptor was closed, it reopens it from the child through
// "..", checked against the device and inode recorded on the way down; when that check fails
// (the child was moved meanwhile), from the root through the recorded names, each step checked
// the same way.  A directory that can be found neither way ends the walk with ESTALE.  So any
// tree the file system can hold is walked with a bounded number of descriptors and a stack
// that only costs memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yv::files {

// A small share of the 1,024 descriptors a process usually may hold: a tree copy holds two such
// stacks (source and target) besides the host's own files.
inline constexpr size_t kMaxDescripteurs = 24;

// The directories from the root of a walk down to the current one, each known by its name, its
// device and its inode; descriptors are held for the root and the deepest ones only.
class CPileRepertoires {
  public:
    explicit CPileRepertoires(size_t nMaxOuverts = kMaxDescripteurs);
    ~CPileRepertoires();
    CPileRepertoires(const CPileRepertoires&) = delete;
    CPileRepertoires& operator=(const CPileRepertoires&) = delete;

    // Opens the root of the walk by its path (a symbolic link there is followed: the caller
    // named it).  0 or the errno value.
    int nOuvreRacine(const std::string& chemin);
    // Takes over a descriptor of a directory as the root.  0 or the errno value.
    int nRacine(int fd);
    // Enters `nom`, a subdirectory of the current directory, never through a symbolic link.
    // With pAttendu, the directory opened must have that device and inode.  0, or the errno
    // value: ELOOP or ENOTDIR when the entry is not (or no longer) a directory, ESTALE when it
    // is another directory than the one expected.
    int nEntre(const std::string& nom, const struct stat64* pAttendu);
    // Goes back to the parent of the current directory (never above the root).  0, or the
    // errno value when the parent cannot be found again (ESTALE: it was moved).
    int nSort();

    int nFd() const { return m_niveaux.empty() ? -1 : m_niveaux.back().fd; }
    // The parent of the current directory (its descriptor is always held).
    int nFdParent() const { return m_niveaux.size() < 2 ? -1 : m_niveaux[m_niveaux.size() - 2].fd; }
    size_t nNiveaux() const { return m_niveaux.size(); }
    const struct stat64& stCourant() const { return m_niveaux.back().st; }
    // Descriptors held at this moment.
    size_t nOuverts() const;
    void Ferme();

  private:
    struct Niveau {
        std::string nom;
        struct stat64 st {};
        int fd = -1;
    };
    int nRouvre(size_t i);  // reopens level i (closed) from the root, by names

    std::vector<Niveau> m_niveaux;
    size_t m_nMaxOuverts;
    size_t m_nPremierOuvert = 1;  // levels 1 .. m_nPremierOuvert-1 have no descriptor
};

// An entry met by a walk.
struct ElementArbre {
    int nFdRep;                   // the directory holding the entry (valid during the call)
    std::string_view repertoire;  // its path as the walk knows it, with the final "/"
    const std::string& nom;
    const struct stat64& st;  // the entry itself (a symbolic link is not followed)
    size_t nProfondeur;       // 0 for the entries of the root
};

enum class Suite {
    Continuer,  // go on with the next entry
    Entrer,     // go on, and walk this directory once the entries of its parent are done
    Arreter,    // end the walk
};

class CVisiteurArbre {
  public:
    virtual ~CVisiteurArbre() = default;
    // Each entry of a directory, in directory order, before any subdirectory of it is walked.
    // Entrer is taken for real directories only.
    virtual Suite Element(const ElementArbre& e) = 0;
    // A subdirectory asked for has just been opened as `fd`, before its entries are read.
    // False ends the walk.
    virtual bool Entre(const ElementArbre&, int /*fd*/) { return true; }
    // Its content walked; e.nFdRep is its parent's descriptor.  False ends the walk.
    virtual bool Sort(const ElementArbre&) { return true; }
};

// How a walk ended.
enum class FinArbre { Complet, Arrete, Echec };
enum class EtapeArbre {
    Aucune,
    Ouverture,  // a directory could not be opened (the root included)
    Lecture,    // a directory could not be read
    Attributs,  // an entry's attributes could not be read
    Remontee,   // a directory could not be found again on the way up
};
struct BilanArbre {
    FinArbre eFin = FinArbre::Complet;
    EtapeArbre eEtape = EtapeArbre::Aucune;
    int nErreur = 0;
    std::string chemin;  // on failure: the directory or entry concerned
};

// Walks the tree under `racine` (empty: the current directory); the entries' `repertoire` starts
// with `racine` and a "/".  Subdirectories that vanish or change between their reading and their
// walk are skipped.
BilanArbre ParcoursArbre(const std::string& racine, CVisiteurArbre& visiteur);
// The same from a directory already open as `fdRacine` (taken over, closed at the end); `racine`
// only gives the entries' `repertoire`.
BilanArbre ParcoursArbre(int fdRacine, const std::string& racine, CVisiteurArbre& visiteur);

// Reads the entries of the directory open as `fd` (without "." and ".."), each with its
// attributes (symbolic links not followed); entries that vanish meanwhile are left out.
// 0 or the errno value (with the entry concerned in *pNomEchec, when one was).
struct EntreeLue {
    std::string nom;
    struct stat64 st {};
};
int nLitEntrees(int fd, std::vector<EntreeLue>& entrees, std::string* pNomEchec = nullptr);

}  // namespace yv::files
