#include "files/copy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "files/listing.h"
#include "files/listing_tree.h"
#include "runtime/posix_io.h"

namespace yv::files {

using yv::io::UniqueFd;

namespace {

// Prefix of the files written beside their target before taking its name.
constexpr const char* kPrefixeTemporaire = ".yvcopie.";

bool bMeme(const struct stat64& a, const struct stat64& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link at a target's name is written through only when it belongs to this user or to root:
// another user's link in a shared directory must not choose what the copy overwrites.
bool bLienDeConfiance(const struct stat64& st) {
    return st.st_uid == 0 || st.st_uid == geteuid();
}

// Copies everything from `source` to `cible` (both at their current positions).
int nCopieDonnees(int source, int cible) {
    // The kernel copies between files without passing the data through user space when it
    // can; the plain loop below serves every other case.
    bool bNoyau = true;
    while (bNoyau) {
        const ssize_t n = copy_file_range(source, nullptr, cible, nullptr, size_t{1} << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
            errno != EBADF && errno != EPERM)
            return errno;
        bNoyau = false;
    }
    constexpr size_t kTaille = 1 << 20;
    std::unique_ptr<char[]> tampon(new (std::nothrow) char[kTaille]);
    if (!tampon) return ENOMEM;
    while (true) {
        const ptrdiff_t n = yv::io::ReadAll(source, tampon.get(), kTaille);
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (!yv::io::WriteAll(cible, tampon.get(), static_cast<size_t>(n))) return errno;
        if (static_cast<size_t>(n) < kTaille) return 0;
    }
}

// Content, permission bits and (when asked) dates of the copy, written through `fdCible`.
int nRemplit(int fdSource, int fdCible, const struct stat64& stSource, const OptionsCopie& o,
             bool bEnPlace) {
    if (const int e = nCopieDonnees(fdSource, fdCible)) return e;
    // In place, the file may belong to someone else, who keeps his permission bits.
    if (fchmod(fdCible, stSource.st_mode & 0777) != 0 && !(bEnPlace && errno == EPERM))
        return errno;
    if (o.bConserveDates) {
        const timespec t[2] = {stSource.st_atim, stSource.st_mtim};
        if (futimens(fdCible, t) != 0) return errno;
    }
    return 0;
}

int nFerme(UniqueFd& fd) {
    const int n = fd.release();
    return close(n) != 0 && errno != EINTR ? errno : 0;
}

// Rewrites the regular file `nom` of `fdRep` in place: the copy's last resort when its directory
// takes no new entry.  A file refusing writing is made writable by its owner first, as `cp -f`
// does.
int nEcritEnPlace(int fdRep, const std::string& nom, const struct stat64& stCible, int fdSource,
                  const struct stat64& stSource, const OptionsCopie& o) {
    constexpr int kEcriture = O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd dst(openat(fdRep, nom.c_str(), kEcriture));
    if (!dst && errno == EACCES &&
        fchmodat(fdRep, nom.c_str(), (stCible.st_mode & 0777) | S_IWUSR, 0) == 0)
        dst.reset(openat(fdRep, nom.c_str(), kEcriture));
    if (!dst) return errno;
    struct stat64 st {};
    if (fstat64(dst.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (const int e = nRemplit(fdSource, dst.get(), stSource, o, true)) return e;
    return nFerme(dst);
}

// A new name beside `nom` in `fdRep`, created exclusively (never through a link).
int nTemporaireA(int fdRep, std::string& temp) {
    static constexpr char kLettres[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int essai = 0; essai < 100; ++essai) {
        unsigned char alea[6] = {};
        if (getrandom(alea, sizeof alea, GRND_NONBLOCK) != sizeof alea) {
            const auto n = static_cast<unsigned>(reinterpret_cast<uintptr_t>(&temp)) ^
                           static_cast<unsigned>(getpid()) * 2654435761u ^
                           static_cast<unsigned>(essai) * 40503u;
            for (size_t i = 0; i < sizeof alea; ++i)
                alea[i] = static_cast<unsigned char>(n >> (i * 5));
        }
        temp = kPrefixeTemporaire;
        for (const unsigned char c : alea) temp += kLettres[c % (sizeof kLettres - 1)];
        const int fd =
            openat(fdRep, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes `nom` of `fdRep` only while it still names the file open as `fd`.
void SupprimeSiMeme(int fdRep, const std::string& nom, int fd) {
    struct stat64 a {
    }, b{};
    if (fstat64(fd, &a) == 0 && fstatat64(fdRep, nom.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
        bMeme(a, b))
        unlinkat(fdRep, nom.c_str(), 0);
}

// Writes the copy of the regular file open as `fdSource` at `nom` in the directory `fdRep`.
int nEcritA(int fdRep, const std::string& nom, int fdSource, const struct stat64& stSource,
            const OptionsCopie& o) {
    struct stat64 stCible {};
    if (fstatat64(fdRep, nom.c_str(), &stCible, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        UniqueFd dst(
            openat(fdRep, nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!dst) return errno;
        int e = nRemplit(fdSource, dst.get(), stSource, o, false);
        if (e) SupprimeSiMeme(fdRep, nom, dst.get());
        if (!e) e = nFerme(dst);
        return e;
    }
    if (S_ISDIR(stCible.st_mode)) return EISDIR;
    if (S_ISLNK(stCible.st_mode)) {
        // Deliberate behaviour: files-copy-link-owner (docs/deliberate-behaviour.md)
        if (!bLienDeConfiance(stCible)) return EACCES;
        // As cp does: the file the link points to gets the content.
        UniqueFd dst(openat(fdRep, nom.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!dst) return errno;
        struct stat64 st {};
        if (fstat64(dst.get(), &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if (bMeme(st, stSource)) return EINVAL;
        if (ftruncate(dst.get(), 0) != 0) return errno;
        if (const int e = nRemplit(fdSource, dst.get(), stSource, o, true)) return e;
        return nFerme(dst);
    }
    if (bMeme(stCible, stSource)) return EINVAL;  // the same file

    std::string temp;
    UniqueFd dst(nTemporaireA(fdRep, temp));
    if (!dst) {
        const int e = errno;
        if ((e == EACCES || e == EPERM || e == EROFS) && S_ISREG(stCible.st_mode))
            return nEcritEnPlace(fdRep, nom, stCible, fdSource, stSource, o);
        return e;
    }
    // The replaced file's owner stays (a process that may not give files away keeps them).
    int e = 0;
    if (S_ISREG(stCible.st_mode) && fchown(dst.get(), stCible.st_uid, stCible.st_gid) != 0 &&
        errno != EPERM)
        e = errno;
    if (!e) e = nRemplit(fdSource, dst.get(), stSource, o, false);
    if (!e) {
        // The temporary name must still be the file written before it takes the target's.
        struct stat64 a {
        }, b{};
        if (fstat64(dst.get(), &a) != 0 ||
            fstatat64(fdRep, temp.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0)
            e = errno;
        else if (!bMeme(a, b))
            e = EAGAIN;
    }
    if (!e && renameat(fdRep, temp.c_str(), fdRep, nom.c_str()) != 0) e = errno;
    if (e) {
        SupprimeSiMeme(fdRep, temp, dst.get());
        return e;
    }
    return nFerme(dst);
}

// The existing ancestor of a path resolved, then the rest appended.
std::string Resolu(const std::string& chemin) {
    std::string absolu;
    if (!bCheminAbsolu(chemin, absolu)) return chemin;
    std::string reste;
    std::string tete = absolu;
    while (tete.size() > 1 && tete.back() == '/') tete.pop_back();
    while (true) {
        char tampon[PATH_MAX];
        if (realpath(tete.c_str(), tampon) != nullptr) {
            return Concatene(tampon, reste);
        }
        if (tete == "/" || tete.empty()) return absolu;
        const std::string nom(PartieNom(tete));
        reste = reste.empty() ? nom : nom + "/" + reste;
        tete = RepertoireParent(tete);
        while (tete.size() > 1 && tete.back() == '/') tete.pop_back();
    }
}

}  // namespace

bool bDansRepertoire(const std::string& interieur, const std::string& repertoire) {
    const std::string a = Resolu(interieur), r = Resolu(repertoire);
    if (a == r) return true;
    return a.size() > r.size() && a.compare(0, r.size(), r) == 0 &&
           (r.back() == '/' || a[r.size()] == '/');
}

Resultat CopieFichier(const std::string& source, const std::string& cible,
                      const OptionsCopie& options) {
    const int fdSource = yv::io::OpenRegularForReading(source.c_str());
    if (fdSource == yv::io::kNotRegular || fdSource < 0) return Resultat::Errno();
    UniqueFd src(fdSource);
    struct stat64 stSource {};
    if (fstat64(src.get(), &stSource) != 0) return Resultat::Errno();

    struct stat64 stCible {};
    if (stat64(cible.c_str(), &stCible) == 0) {
        if (S_ISDIR(stCible.st_mode)) return Resultat{EISDIR};
        if (bMeme(stCible, stSource)) return Resultat{EINVAL};  // the same file
    }

    // Written beside the target through the descriptor that created it, then renamed; a link
    // at the target is followed only when it is the user's own or root's.
    // Deliberate behaviour: files-copy-link-owner (docs/deliberate-behaviour.md)
    yv::io::FileReplacement r;
    yv::io::ReplaceOptions ro;
    ro.tempPrefix = kPrefixeTemporaire;
    ro.sync = false;  // as cp: the file system's own pace
    if (r.Begin(cible, ro)) {
        r.SetMode(stSource.st_mode & 0777);
        if (options.bConserveDates) r.SetTimes(stSource.st_atim, stSource.st_mtim);
        if (const int e = nCopieDonnees(src.get(), r.fd())) {
            r.Abandon();
            return Resultat{e};
        }
        return r.Commit() ? Resultat{} : Resultat{r.error()};
    }
    const int e = r.error();
    if (r.failedStep() != yv::io::FileReplacement::Step::Create ||
        (e != EACCES && e != EPERM && e != EROFS))
        return Resultat{e};

    // The directory takes no new entry: rewrite an existing target in place.
    const std::string& nom = r.resolvedTarget();
    const std::string rep(PartieRepertoire(nom));
    UniqueFd fdRep(open(rep.empty() ? "." : rep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdRep) return Resultat::Errno();
    const std::string nomSeul(PartieNom(nom));
    struct stat64 stExistant {};
    if (fstatat64(fdRep.get(), nomSeul.c_str(), &stExistant, AT_SYMLINK_NOFOLLOW) != 0)
        return Resultat{errno == ENOENT ? e : errno};
    if (!S_ISREG(stExistant.st_mode)) return Resultat{e};
    return Resultat{nEcritEnPlace(fdRep.get(), nomSeul, stExistant, src.get(), stSource, options)};
}

namespace {

constexpr int kLaisse = -1;  // an entry that changed since the walk read it: left out

// The regular file `nom` of `fdRepSource` copied to `nom` of `fdRepCible`.
int nCopieFichierA(int fdRepSource, const std::string& nom, int fdRepCible, const OptionsCopie& o) {
    UniqueFd src(openat(fdRepSource, nom.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!src) return errno == ENOENT || errno == ELOOP ? kLaisse : errno;
    struct stat64 st {};
    if (fstat64(src.get(), &st) != 0) return errno;
    // Replaced by a FIFO or a device since it was read: such files are not copied.
    if (!S_ISREG(st.st_mode)) return kLaisse;
    return nEcritA(fdRepCible, nom, src.get(), st, o);
}

// The symbolic link `nom` of `fdRepSource` copied as a link (replacing any non-directory).
int nCopieLienA(int fdRepSource, const std::string& nom, int fdRepCible) {
    std::vector<char> texte(PATH_MAX + 1);
    const ssize_t n = readlinkat(fdRepSource, nom.c_str(), texte.data(), texte.size() - 1);
    if (n < 0) return errno == ENOENT || errno == EINVAL ? kLaisse : errno;
    texte[static_cast<size_t>(n)] = 0;
    struct stat64 st {};
    if (fstatat64(fdRepCible, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (unlinkat(fdRepCible, nom.c_str(), 0) != 0) return errno;
    }
    return symlinkat(texte.data(), fdRepCible, nom.c_str()) == 0 ? 0 : errno;
}

// Copies a tree walked from its root into the target directory open on m_cible: each entry the
// copy takes goes to the same place under the target; target directories are created when
// entered (a taken directory) or when something is first written into them (a directory only
// searched for matching entries), and get their permission bits when left.
class CCopieArbre : public CVisiteurArbre {
  public:
    CCopieArbre(std::string_view masque, bool bRacineEntiere, bool bRecursif,
                const RappelCopie* pRappel, const OptionsCopie& o, const std::string& source,
                const std::string& cible)
        : m_masque(masque),
          m_bRacineEntiere(bRacineEntiere),
          m_bRecursif(bRecursif),
          m_pRappel(pRappel),
          m_options(o),
          m_cibleRacine(cible) {
        m_nRacineSource = source.size() + (!source.empty() && source.back() != '/');
    }

    // The target root, open as `fd` (taken over).  0 or the errno value.
    int nRacineCible(int fd) {
        if (const int e = m_cible.nRacine(fd)) return e;
        // The target and its ancestors: a taken directory that holds the target would be
        // copied into itself without end.
        UniqueFd courant(dup(m_cible.nFd()));
        struct stat64 st = m_cible.stCourant();
        while (courant) {
            m_ancetresCible.push_back(st);
            UniqueFd parent(openat(courant.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat64 stParent {};
            if (!parent || fstat64(parent.get(), &stParent) != 0 || bMeme(stParent, st)) break;
            st = stParent;
            courant = std::move(parent);
        }
        return 0;
    }
    int nFdRacineCible() const { return m_cible.nFd(); }

    Suite Element(const ElementArbre& e) override {
        const bool bPris = bEntier() || bFiltreNom(m_masque, e.nom);
        if (S_ISDIR(e.st.st_mode)) {
            if (!m_bRecursif) return Suite::Continuer;
            for (const auto& a : m_ancetresCible) {
                if (!bMeme(a, e.st)) continue;
                if (bPris) return Echec(EINVAL, e);
                if (bMeme(a, m_ancetresCible.front())) return Suite::Continuer;  // the target
            }
            return Suite::Entrer;
        }
        if (!bPris) return Suite::Continuer;
        if (S_ISLNK(e.st.st_mode)) return Lien(e);
        // A FIFO, a device or a socket is left out.
        // Deliberate behaviour: files-copy-special-source (docs/deliberate-behaviour.md)
        if (!S_ISREG(e.st.st_mode)) return Suite::Continuer;
        return Fichier(e);
    }

    bool Entre(const ElementArbre& e, int) override {
        const bool bPris = bEntier() || bFiltreNom(m_masque, e.nom);
        m_niveaux.push_back({e.nom, e.st, bPris});
        return !bPris || nFdCible(e) >= 0;
    }

    bool Sort(const ElementArbre& e) override {
        const Niveau n = m_niveaux.back();
        m_niveaux.pop_back();
        if (!n.bCree) return true;
        --m_nCrees;
        const int fd = m_cible.nFd();
        int err = 0;
        if (n.bNouveau && fchmod(fd, n.st.st_mode & 07777) != 0) err = errno;
        if (!err && m_options.bConserveDates) {
            const timespec t[2] = {n.st.st_atim, n.st.st_mtim};
            if (futimens(fd, t) != 0) err = errno;
        }
        if (!err) err = m_cible.nSort();
        if (err) {
            Echec(err, e);
            return false;
        }
        return true;
    }

    BilanCopie Bilan(const BilanArbre& b) {
        if (m_bilan.eFin == FinCopie::Complet && b.eFin == FinArbre::Echec) {
            m_bilan.eFin = FinCopie::Echec;
            m_bilan.nErreur = b.nErreur;
            m_bilan.source = b.chemin;
            m_bilan.cible = m_cibleRacine;
        }
        return m_bilan;
    }

  private:
    struct Niveau {
        std::string nom;
        struct stat64 st;
        bool bEntier;  // taken whole (else only searched for matching entries)
        bool bCree = false, bNouveau = false;
    };

    bool bEntier() const { return m_niveaux.empty() ? m_bRacineEntiere : m_niveaux.back().bEntier; }

    std::string Source(const ElementArbre& e) const { return std::string(e.repertoire) + e.nom; }
    std::string Cible(const ElementArbre& e) const {
        const std::string_view relatif =
            e.repertoire.size() > m_nRacineSource ? e.repertoire.substr(m_nRacineSource) : "";
        return Concatene(m_cibleRacine, std::string(relatif) + e.nom);
    }

    Suite Echec(int nErreur, const ElementArbre& e) {
        m_bilan.eFin = FinCopie::Echec;
        m_bilan.nErreur = nErreur;
        m_bilan.source = Source(e);
        m_bilan.cible = Cible(e);
        return Suite::Arreter;
    }

    // The target directory of the entries being walked, created (with the directories above it
    // that were only searched so far) on first need.  -1 after a failure.
    int nFdCible(const ElementArbre& e) {
        for (; m_nCrees < m_niveaux.size(); ++m_nCrees) {
            Niveau& n = m_niveaux[m_nCrees];
            n.bNouveau = mkdirat(m_cible.nFd(), n.nom.c_str(), 0700) == 0;
            int err = n.bNouveau || errno == EEXIST ? 0 : errno;
            // An existing entry there must be a real directory: a link is not followed.
            if (!err) err = m_cible.nEntre(n.nom, nullptr);
            if (err) {
                Echec(err == ELOOP ? ENOTDIR : err, e);
                return -1;
            }
            n.bCree = true;
        }
        return m_cible.nFd();
    }

    Suite Fichier(const ElementArbre& e) {
        if (m_options.interrompu && m_options.interrompu()) return Arrete();
        if (m_pRappel != nullptr) {
            switch ((*m_pRappel)(Source(e), Cible(e))) {
                case Decision::Arreter:
                    return Arrete();
                case Decision::Sauter:
                    return Suite::Continuer;
                case Decision::Copier:
                    break;
            }
        }
        const int fd = nFdCible(e);
        if (fd < 0) return Suite::Arreter;
        const int r = nCopieFichierA(e.nFdRep, e.nom, fd, m_options);
        if (r == kLaisse) return Suite::Continuer;
        if (r) return Echec(r, e);
        ++m_bilan.nFichiers;
        return Suite::Continuer;
    }

    Suite Lien(const ElementArbre& e) {
        const int fd = nFdCible(e);
        if (fd < 0) return Suite::Arreter;
        const int r = nCopieLienA(e.nFdRep, e.nom, fd);
        if (r && r != kLaisse) return Echec(r, e);
        return Suite::Continuer;
    }

    Suite Arrete() {
        m_bilan.eFin = FinCopie::Arrete;
        return Suite::Arreter;
    }

    std::string_view m_masque;
    bool m_bRacineEntiere, m_bRecursif;
    const RappelCopie* m_pRappel;
    const OptionsCopie& m_options;
    std::string m_cibleRacine;
    size_t m_nRacineSource;
    CPileRepertoires m_cible;
    std::vector<Niveau> m_niveaux;
    size_t m_nCrees = 0;                         // the levels with a target directory come first
    std::vector<struct stat64> m_ancetresCible;  // the target first
    BilanCopie m_bilan;
};

BilanCopie EchecCopie(int nErreur, const std::string& source, const std::string& cible) {
    BilanCopie b;
    b.eFin = FinCopie::Echec;
    b.nErreur = nErreur;
    b.source = source;
    b.cible = cible;
    return b;
}

// A symbolic link copied as a link to the exact name `cible`.
Resultat CopieLien(const std::string& source, const std::string& cible) {
    std::vector<char> texte(PATH_MAX + 1);
    const ssize_t n = readlink(source.c_str(), texte.data(), texte.size() - 1);
    if (n < 0) return Resultat::Errno();
    texte[static_cast<size_t>(n)] = 0;
    struct stat64 st {};
    if (lstat64(cible.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Resultat{EISDIR};
        if (unlink(cible.c_str()) != 0) return Resultat::Errno();
    }
    if (symlink(texte.data(), cible.c_str()) != 0) return Resultat::Errno();
    return {};
}

}  // namespace

BilanCopie CopieEnsemble(const std::string& repertoire, std::string_view masque,
                         const std::string& cibleRep, bool bRecursif, const RappelCopie* pRappel,
                         const OptionsCopie& options) {
    if (const Resultat r = CreeRepertoires(cibleRep); !r)
        return EchecCopie(r.nErreur, repertoire, cibleRep);
    const int fd = open(cibleRep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return EchecCopie(errno, repertoire, cibleRep);
    CCopieArbre copie(masque, false, bRecursif, pRappel, options, repertoire, cibleRep);
    if (const int e = copie.nRacineCible(fd)) return EchecCopie(e, repertoire, cibleRep);
    return copie.Bilan(ParcoursArbre(repertoire, copie));
}

BilanCopie CopieRepertoire(const std::string& source, const std::string& cible, bool bRecursif,
                           const RappelCopie* pRappel, const OptionsCopie& options) {
    if (bDansRepertoire(cible, source)) return EchecCopie(EINVAL, source, cible);
    struct stat64 st {};
    if (stat64(source.c_str(), &st) != 0) return EchecCopie(errno, source, cible);
    if (!S_ISDIR(st.st_mode)) return EchecCopie(ENOTDIR, source, cible);
    if (const Resultat r = CreeRepertoires(RepertoireParent(cible)); !r)
        return EchecCopie(r.nErreur, source, cible);
    const bool bNouveau = mkdir(cible.c_str(), 0700) == 0;
    if (!bNouveau && errno != EEXIST) return EchecCopie(errno, source, cible);
    const int fd = open(cible.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return EchecCopie(errno, source, cible);
    CCopieArbre copie("*", true, bRecursif, pRappel, options, source, cible);
    if (const int e = copie.nRacineCible(fd)) return EchecCopie(e, source, cible);
    BilanCopie b = copie.Bilan(ParcoursArbre(source, copie));
    // The target's own permission bits (and dates) once its content is in place.
    if (b.eFin == FinCopie::Complet && bNouveau) {
        if (fchmod(copie.nFdRacineCible(), st.st_mode & 07777) != 0)
            return EchecCopie(errno, source, cible);
    }
    if (b.eFin == FinCopie::Complet && options.bConserveDates) {
        const timespec t[2] = {st.st_atim, st.st_mtim};
        futimens(copie.nFdRacineCible(), t);
    }
    return b;
}

BilanCopie Deplace(const std::string& source, const std::string& cible) {
    if (rename(source.c_str(), cible.c_str()) == 0) return {};
    if (errno != EXDEV) return EchecCopie(errno, source, cible);
    // Another file system: copy everything first, remove the source only when all of it is
    // in place.
    struct stat64 st {};
    if (lstat64(source.c_str(), &st) != 0) return EchecCopie(errno, source, cible);
    OptionsCopie options;
    options.bConserveDates = true;
    if (S_ISDIR(st.st_mode)) {
        BilanCopie bilan = CopieRepertoire(source, cible, true, nullptr, options);
        if (bilan.eFin != FinCopie::Complet) return bilan;
        if (const Resultat r = SupprimeRepertoire(source, true); !r) {
            const int64_t n = bilan.nFichiers;
            bilan = EchecCopie(r.nErreur, source, cible);
            bilan.nFichiers = n;
        }
        return bilan;
    }
    const Resultat r =
        S_ISLNK(st.st_mode) ? CopieLien(source, cible) : CopieFichier(source, cible, options);
    if (!r) return EchecCopie(r.nErreur, source, cible);
    BilanCopie bilan;
    if (unlink(source.c_str()) != 0) bilan = EchecCopie(errno, source, cible);
    bilan.nFichiers = 1;
    return bilan;
}

}  // namespace yv::files
