/*
 * Walks a directory tree through descriptors, using an explicit stack instead of recursion.
 * CPileRepertoires holds the chain of directories from the root down to the current one, each with
 * its recorded device and inode. Past its bound it closes the shallowest descriptors, and it
 * reopens them on the way up. nLitEntrees reads a whole directory and its entries' attributes
 * before anything is handed out. CMarche runs the walk: each frame keeps the subdirectories the
 * visitor asked to enter, and Lance alternates bDescend and bRemonte until the root's frame is
 * exhausted, while m_chemin grows and shrinks with the frames.
 */
#include "files/listing_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace yv::files {

namespace {

constexpr int kOuvertureRep = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool bMeme(const struct stat64& a, const struct stat64& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the subdirectory `nom` of `fdRep` without following a link, and checks its identity.
int nOuvreSousRep(int fdRep, const std::string& nom, const struct stat64* pAttendu, int& fd,
                  struct stat64& st) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP and O_DIRECTORY makes any other
    // non-directory fail with ENOTDIR, so only a real directory is opened; the identity check then
    // catches a directory swapped for another one.
    fd = openat(fdRep, nom.c_str(), kOuvertureRep | O_NOFOLLOW);
    if (fd < 0) return errno;
    int e = 0;
    if (fstat64(fd, &st) != 0)
        e = errno;
    else if (pAttendu != nullptr && !bMeme(st, *pAttendu))
        e = ESTALE;
    // On any failure the descriptor is closed and fd set to -1, so a caller never holds a
    // descriptor from a refused entry.
    if (e) {
        close(fd);
        fd = -1;
    }
    return e;
}

}  // namespace

// ------------------------------------------------------------------------------ the stack

CPileRepertoires::CPileRepertoires(size_t nMaxOuverts)
    : m_nMaxOuverts(std::max<size_t>(nMaxOuverts, 3)) {}

CPileRepertoires::~CPileRepertoires() {
    Ferme();
}

void CPileRepertoires::Ferme() {
    for (auto& n : m_niveaux) {
        if (n.fd >= 0) close(n.fd);
    }
    m_niveaux.clear();
    // Level 0 is the root, whose descriptor is kept, so the first level that may lose its
    // descriptor is 1.
    m_nPremierOuvert = 1;
}

size_t CPileRepertoires::nOuverts() const {
    size_t n = 0;
    for (const auto& niveau : m_niveaux) n += niveau.fd >= 0;
    return n;
}

int CPileRepertoires::nOuvreRacine(const std::string& chemin) {
    // An empty path opens the current directory; without O_NOFOLLOW, a link naming the root itself
    // is followed.
    const int fd = open(chemin.empty() ? "." : chemin.c_str(), kOuvertureRep);
    if (fd < 0) return errno;
    return nRacine(fd);
}

int CPileRepertoires::nRacine(int fd) {
    Ferme();
    Niveau n;
    // The descriptor is closed on failure too, so nRacine owns fd whether it succeeds or not.
    if (fstat64(fd, &n.st) != 0) {
        const int e = errno;
        close(fd);
        return e;
    }
    n.fd = fd;
    m_niveaux.push_back(std::move(n));
    return 0;
}

int CPileRepertoires::nEntre(const std::string& nom, const struct stat64* pAttendu) {
    if (m_niveaux.empty()) return EBADF;
    Niveau n;
    if (const int e = nOuvreSousRep(nFd(), nom, pAttendu, n.fd, n.st)) return e;
    n.nom = nom;
    m_niveaux.push_back(std::move(n));
    // Past the bound, the shallowest descriptor but the root's goes; the two deepest stay.
    const size_t nHaut = m_niveaux.size() - 1;
    // Open descriptors are the root plus levels m_nPremierOuvert..nHaut, that is 1 + nHaut + 1 -
    // m_nPremierOuvert. With a bound of 3, entering level 3 while m_nPremierOuvert is 1 counts 4,
    // so level 1 is closed and m_nPremierOuvert becomes 2. The first condition keeps levels
    // nHaut-1 and nHaut open, which nFdParent relies on.
    while (m_nPremierOuvert + 1 < nHaut && 1 + nHaut + 1 - m_nPremierOuvert > m_nMaxOuverts) {
        close(m_niveaux[m_nPremierOuvert].fd);
        m_niveaux[m_nPremierOuvert].fd = -1;
        ++m_nPremierOuvert;
    }
    return 0;
}

int CPileRepertoires::nSort() {
    if (m_niveaux.size() < 2) return EINVAL;
    const size_t nParent = m_niveaux.size() - 2;
    Niveau& haut = m_niveaux.back();
    if (m_niveaux[nParent].fd < 0) {
        // Climb through "..", which must lead to the directory seen on the way down; else
        // search for it again from the root.
        int fd = openat(haut.fd, "..", kOuvertureRep);
        struct stat64 st {};
        // A ".." that cannot be opened or leads to another directory (the child was moved) is
        // dropped in favour of the walk from the root by names.
        if (fd >= 0 && (fstat64(fd, &st) != 0 || !bMeme(st, m_niveaux[nParent].st))) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            m_niveaux[nParent].fd = fd;
        } else if (const int e = nRouvre(nParent)) {
            return e;
        }
        // Only the parent gets a descriptor back and shallower closed levels stay closed, so the
        // parent becomes the first open level.
        m_nPremierOuvert = nParent;
    }
    close(haut.fd);
    m_niveaux.pop_back();
    // After the pop, the first open index must not pass the new size; when nothing was ever closed
    // it stays 1.
    m_nPremierOuvert = std::min(m_nPremierOuvert, std::max<size_t>(m_niveaux.size(), 1));
    return 0;
}

int CPileRepertoires::nRouvre(size_t i) {
    // Starts from the root's descriptor, which is never closed here; each intermediate descriptor
    // is closed once the next level is open, so only level i keeps one.
    int fd = m_niveaux[0].fd;
    for (size_t k = 1; k <= i; ++k) {
        int suivant = -1;
        struct stat64 st {};
        const int e = nOuvreSousRep(fd, m_niveaux[k].nom, &m_niveaux[k].st, suivant, st);
        if (k > 1) close(fd);
        // A name that vanished or no longer leads to a real directory means the recorded directory
        // moved, so it is reported as ESTALE, like an identity mismatch.
        if (e) return e == ENOENT || e == ELOOP || e == ENOTDIR ? ESTALE : e;
        fd = suivant;
    }
    m_niveaux[i].fd = fd;
    return 0;
}

// ------------------------------------------------------------------------------ reading

int nLitEntrees(int fd, std::vector<EntreeLue>& entrees, std::string* pNomEchec) {
    entrees.clear();
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // read and fd stays open for the fstatat calls below.
    const int fdLecture = dup(fd);
    if (fdLecture < 0) return errno;
    DIR* d = fdopendir(fdLecture);
    if (d == nullptr) {
        const int e = errno;
        close(fdLecture);
        return e;
    }
    // readdir returns null both at the end and on error; clearing errno before each call tells the
    // two apart.
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") entrees.push_back({std::string(n), {}});
        errno = 0;
    }
    const int nErreur = errno;
    closedir(d);
    if (nErreur) return nErreur;
    // Entries are compacted in place: nGarde counts those kept, so vanished entries drop out and
    // the directory order is kept.
    size_t nGarde = 0;
    for (size_t i = 0; i < entrees.size(); ++i) {
        EntreeLue& en = entrees[i];
        if (fstatat64(fd, en.nom.c_str(), &en.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // removed since the directory was read
            if (pNomEchec != nullptr) *pNomEchec = en.nom;
            return errno;
        }
        if (nGarde != i) entrees[nGarde] = std::move(en);
        ++nGarde;
    }
    entrees.resize(nGarde);
    return 0;
}

// ------------------------------------------------------------------------------ the walk

namespace {

class CMarche {
  public:
    CMarche(const std::string& racine, CVisiteurArbre& v) : m_visiteur(v), m_chemin(racine) {
        if (!m_chemin.empty() && m_chemin.back() != '/') m_chemin += '/';
    }

    BilanArbre Lance(const std::string& racine, int fdRacine) {
        // A descriptor from the caller is taken over; otherwise the root is opened by its path.
        const int e = fdRacine >= 0 ? m_pile.nRacine(fdRacine) : m_pile.nOuvreRacine(racine);
        if (e) return Echec(EtapeArbre::Ouverture, e, m_chemin);
        m_cadres.emplace_back();
        m_cadres.back().nLongueur = m_chemin.size();
        if (!bLit()) return m_bilan;
        while (true) {
            Cadre& c = m_cadres.back();
            if (c.nSuivant < c.aEntrer.size()) {
                if (!bDescend()) return m_bilan;
                continue;
            }
            // Only the root's frame is left and it is exhausted, so the walk is complete and
            // m_bilan keeps its default Complet.
            if (m_cadres.size() == 1) break;
            if (!bRemonte()) return m_bilan;
        }
        return m_bilan;
    }

  private:
    struct Cadre {
        std::vector<EntreeLue> aEntrer;  // the subdirectories still to walk
        size_t nSuivant = 0;
        size_t nLongueur = 0;  // length of the path of this directory, "/" included
    };

    BilanArbre Echec(EtapeArbre eEtape, int nErreur, std::string chemin) {
        m_bilan.eFin = FinArbre::Echec;
        m_bilan.eEtape = eEtape;
        m_bilan.nErreur = nErreur;
        m_bilan.chemin = std::move(chemin);
        return m_bilan;
    }
    bool bArrete() {
        m_bilan.eFin = FinArbre::Arrete;
        return false;
    }

    // Reads the current directory and hands its entries to the visitor.
    bool bLit() {
        std::vector<EntreeLue> entrees;
        std::string nomEchec;
        const int fd = m_pile.nFd();
        if (const int e = nLitEntrees(fd, entrees, &nomEchec)) {
            // An empty nomEchec means the directory itself could not be read; otherwise the path
            // names the entry whose attributes failed.
            if (nomEchec.empty())
                Echec(EtapeArbre::Lecture, e, m_chemin);
            else
                Echec(EtapeArbre::Attributs, e, m_chemin + nomEchec);
            return false;
        }
        const size_t nProfondeur = m_cadres.size() - 1;
        std::vector<EntreeLue> aEntrer;
        for (auto& en : entrees) {
            const Suite s = m_visiteur.Element({fd, m_chemin, en.nom, en.st, nProfondeur});
            if (s == Suite::Arreter) return bArrete();
            // Entrer on anything but a real directory, a symbolic link to one included since st
            // was not followed, counts as Continuer.
            if (s == Suite::Entrer && S_ISDIR(en.st.st_mode)) aEntrer.push_back(std::move(en));
        }
        m_cadres.back().aEntrer = std::move(aEntrer);
        return true;
    }

    bool bDescend() {
        const size_t nParent = m_cadres.size() - 1;
        Cadre& c = m_cadres[nParent];
        // nSuivant advances before the attempt, so an entry that is skipped or fails is never
        // tried again.
        const EntreeLue& en = c.aEntrer[c.nSuivant++];
        if (const int e = m_pile.nEntre(en.nom, &en.st)) {
            // Gone, or replaced by something else than the directory read: not ours to walk.
            // Deliberate behaviour: files-walk-no-follow (docs/deliberate-behaviour.md)
            if (e == ENOENT || e == ELOOP || e == ENOTDIR || e == ESTALE) return true;
            Echec(EtapeArbre::Ouverture, e, m_chemin + en.nom + "/");
            return false;
        }
        // Entre receives the parent's descriptor, path and depth plus the freshly opened
        // descriptor; m_chemin is extended only after it agrees.
        if (!m_visiteur.Entre({m_pile.nFdParent(), m_chemin, en.nom, en.st, nParent}, m_pile.nFd()))
            return bArrete();
        m_chemin += en.nom;
        m_chemin += '/';
        m_cadres.emplace_back();
        m_cadres.back().nLongueur = m_chemin.size();
        return bLit();
    }

    bool bRemonte() {
        m_cadres.pop_back();
        if (const int e = m_pile.nSort()) {
            Echec(EtapeArbre::Remontee, e, m_chemin);
            return false;
        }
        const Cadre& c = m_cadres.back();
        // Cutting back to the parent's recorded length removes the name of the directory just
        // left.
        m_chemin.resize(c.nLongueur);
        // bDescend advanced past the directory just left, so it is the parent frame's entry at
        // nSuivant - 1.
        const EntreeLue& en = c.aEntrer[c.nSuivant - 1];
        if (!m_visiteur.Sort({m_pile.nFd(), m_chemin, en.nom, en.st, m_cadres.size() - 1}))
            return bArrete();
        return true;
    }

    CVisiteurArbre& m_visiteur;
    CPileRepertoires m_pile;
    std::string m_chemin;
    std::vector<Cadre> m_cadres;
    BilanArbre m_bilan;
};

}  // namespace

BilanArbre ParcoursArbre(const std::string& racine, CVisiteurArbre& visiteur) {
    CMarche m(racine, visiteur);
    return m.Lance(racine, -1);
}

BilanArbre ParcoursArbre(int fdRacine, const std::string& racine, CVisiteurArbre& visiteur) {
    // A negative descriptor fails as an opening with EBADF before any walk starts.
    if (fdRacine < 0) return {FinArbre::Echec, EtapeArbre::Ouverture, EBADF, racine};
    CMarche m(racine, visiteur);
    return m.Lance(racine, fdRacine);
}

}  // namespace yv::files
