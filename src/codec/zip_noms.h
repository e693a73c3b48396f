// Names and lists of the zip archive functions: how a file's name inside an archive is made,
// which member names are safe to extract, how lists of names are split, and the files of a
// folder.  Paths are UTF-8; names inside an archive use "/" between folders.
//
// Also the writing of a name taken from an archive (a zip member, the stored name of a compacted
// file) below a folder: every folder on the way is opened from the one above it without
// following links, and the file is written beside its final name through the descriptor that
// created it, then renamed into place through the folder's descriptor.  A link already in the
// destination therefore never leads the write elsewhere, and a name is never looked up twice.
#pragma once

#include <sys/types.h>

#include <span>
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
// `sousDossiers` receives the relative folder names ("a/", "a/b/").  `dossier` itself may be a
// link.  Below it, each folder is entered once, by its device and inode, through its own name: a
// link to a folder is never followed (the folder it names is either part of the tree, and
// walked there, or outside it, and left out), so no loop or lattice of links can repeat the
// tree.  A link to a file is followed (the file it names is listed).  A sub-folder that cannot be
// read is listed empty.  False when `dossier` cannot be read, or when the walk runs out of
// descriptors or memory (nothing is left out silently).
bool ListeDossier(const std::string& dossier, bool bRecursif, std::vector<std::string>& fichiers,
                  std::vector<std::string>& sousDossiers);

// The parts of a name taken from an archive, as a path below a folder: a relative name, or with
// `base` an absolute name that lies inside `base` (an absolute folder path).  Only "/" separates
// parts; empty and "." parts are dropped.  False for a name with a ".." part, an absolute name
// outside `base` (or any absolute name when `base` is empty), or a name without a part.
bool PartiesSous(std::string_view nom, std::string_view base, std::vector<std::string>& parties);

// Outcome of opening folders below another.
enum class Ouverture {
    Ok,
    Lien,    // a part is a link: the path would leave the folder
    Absent,  // a part does not exist (and was not to be created)
    Echec,   // any other failure, a part that is a file for one (errno tells)
};

// Opens the folder `parties` below the folder open as `fd` (AT_FDCWD: the current folder), each
// part from the one above it with O_NOFOLLOW; with bCree, missing parts are created (mode 0777
// less the umask).  `fdSortie` receives a new descriptor of the last folder (a duplicate of `fd`
// when `parties` is empty), -1 on failure.
Ouverture OuvreDossierSous(int fd, std::span<const std::string> parties, bool bCree, int& fdSortie);

// A new file beside `nom` in the folder open as `fdDossier` (a hidden name starting with
// `prefixe` and a random suffix, created with O_EXCL and O_NOFOLLOW), written through fd() and
// renamed over `nom` by Valide once flushed to disk.  A new file gets the mode 0666 less the
// umask; a file that replaces an existing one gets that file's owner (when the process may give
// it) and mode.  Removed by the destructor unless Valide
// succeeded.  Takes `fdDossier` over.
class FichierDansDossier {
  public:
    FichierDansDossier(int fdDossier, std::string nom, const char* prefixe = "_YV");
    ~FichierDansDossier();
    FichierDansDossier(const FichierDansDossier&) = delete;
    FichierDansDossier& operator=(const FichierDansDossier&) = delete;

    bool Ouvert() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Optionally gives the file the access and modification times of `fdTemps`, closes it and
    // renames it over the final name.
    bool Valide(int fdTemps = -1);
    void Abandonne();

  private:
    int m_fdDossier;
    std::string m_nom, m_temporaire;
    int m_fd = -1;
    bool m_bRemplace = false;  // replaces a file: given its owner and mode at Valide
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

}  // namespace yv::codec::zip
