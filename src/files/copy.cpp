#include "files/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "files/listing.h"

namespace yv::files {

namespace {

struct Fd {
    int n = -1;
    explicit Fd(int f) : n(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (n >= 0) close(n);
    }
    int nFerme() {
        const int r = close(n);
        n = -1;
        return r;
    }
};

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
        const ssize_t n = read(source, tampon.get(), kTaille);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        for (ssize_t fait = 0; fait < n;) {
            const ssize_t e = write(cible, tampon.get() + fait, static_cast<size_t>(n - fait));
            if (e < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            fait += e;
        }
    }
}

int nDates(int fd, const struct stat& st) {
    const timespec t[2] = {st.st_atim, st.st_mtim};
    return futimens(fd, t) == 0 ? 0 : errno;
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

Resultat CopieFichier(const std::string& source, const std::string& cibleDonnee,
                      const OptionsCopie& options) {
    Fd src(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (src.n < 0) return Resultat::Errno();
    struct stat stSrc {};
    if (fstat(src.n, &stSrc) != 0) return Resultat::Errno();
    if (S_ISDIR(stSrc.st_mode)) return Resultat{EISDIR};

    // A link as target: write where it points, as cp does.
    std::string cible = cibleDonnee;
    struct stat stCible {};
    bool bExisteCible = lstat(cible.c_str(), &stCible) == 0;
    if (bExisteCible && S_ISLNK(stCible.st_mode)) {
        char tampon[PATH_MAX];
        if (realpath(cible.c_str(), tampon) != nullptr) cible = tampon;
        bExisteCible = stat(cible.c_str(), &stCible) == 0;
    }
    if (bExisteCible) {
        if (S_ISDIR(stCible.st_mode)) return Resultat{EISDIR};
        if (stCible.st_dev == stSrc.st_dev && stCible.st_ino == stSrc.st_ino)
            return Resultat{EINVAL};  // the same file
    }
    const mode_t nMode = stSrc.st_mode & 0777;

    // A new target is written in place: nothing there to keep, and a failure removes it.
    if (!bExisteCible) {
        const int fd = open(cible.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, nMode);
        if (fd >= 0) {
            Fd dst(fd);
            int e = nCopieDonnees(src.n, dst.n);
            if (!e && fchmod(dst.n, nMode) != 0) e = errno;
            if (!e && options.bConserveDates) e = nDates(dst.n, stSrc);
            if (!e && dst.nFerme() != 0) e = errno;
            if (e) unlink(cible.c_str());
            return Resultat{e};
        }
        if (errno != EEXIST) return Resultat::Errno();
    }

    // Write a new file beside the target, then put it in the target's place.
    std::string temporaire = std::string(PartieRepertoire(cible)) + ".yvcopie.XXXXXX";
    const int fdTemp = mkostemp(temporaire.data(), O_CLOEXEC);
    if (fdTemp >= 0) {
        Fd dst(fdTemp);
        int e = nCopieDonnees(src.n, dst.n);
        if (!e && fchmod(dst.n, nMode) != 0) e = errno;
        if (!e && options.bConserveDates) e = nDates(dst.n, stSrc);
        if (!e && dst.nFerme() != 0) e = errno;
        if (!e && rename(temporaire.c_str(), cible.c_str()) != 0) e = errno;
        if (e) {
            unlink(temporaire.c_str());
            return Resultat{e};
        }
        return {};
    }
    const int eTemp = errno;
    if (eTemp != EACCES && eTemp != EPERM && eTemp != EROFS) return Resultat{eTemp};

    // The directory takes no new entry: rewrite the target in place, making it writable once
    // when it refuses writing.
    int fd = open(cible.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, nMode);
    if (fd < 0 && errno == EACCES && bExisteCible) {
        if (chmod(cible.c_str(), (stCible.st_mode & 0777) | S_IWUSR) == 0)
            fd = open(cible.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (fd < 0) return Resultat::Errno();
    Fd dst(fd);
    int e = nCopieDonnees(src.n, dst.n);
    if (!e && fchmod(dst.n, nMode) != 0 && errno != EPERM) e = errno;
    if (!e && options.bConserveDates) e = nDates(dst.n, stSrc);
    if (!e && dst.nFerme() != 0) e = errno;
    return Resultat{e};
}

namespace {

struct Copieur {
    const RappelCopie* pRappel;
    const OptionsCopie& options;
    BilanCopie bilan;

    bool bEchec(int e, const std::string& source, const std::string& cible) {
        bilan.eFin = FinCopie::Echec;
        bilan.nErreur = e;
        bilan.source = source;
        bilan.cible = cible;
        return false;
    }

    bool bFichier(const std::string& source, const std::string& cible) {
        if (pRappel != nullptr) {
            switch ((*pRappel)(source, cible)) {
                case Decision::Arreter:
                    bilan.eFin = FinCopie::Arrete;
                    return false;
                case Decision::Sauter:
                    return true;
                case Decision::Copier:
                    break;
            }
        }
        if (const Resultat r = CopieFichier(source, cible, options); !r)
            return bEchec(r.nErreur, source, cible);
        ++bilan.nFichiers;
        return true;
    }

    bool bLien(const std::string& source, const std::string& cible) {
        std::vector<char> tampon(PATH_MAX + 1);
        const ssize_t n = readlink(source.c_str(), tampon.data(), tampon.size() - 1);
        if (n < 0) return bEchec(errno, source, cible);
        tampon[static_cast<size_t>(n)] = 0;
        struct stat st {};
        if (lstat(cible.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return bEchec(EISDIR, source, cible);
            if (unlink(cible.c_str()) != 0) return bEchec(errno, source, cible);
        }
        if (symlink(tampon.data(), cible.c_str()) != 0) return bEchec(errno, source, cible);
        return true;
    }

    // One entry (already read) into `cible`.
    bool bEntree(const Entree& e, const std::string& cible, bool bRecursif) {
        const std::string source = e.Complet();
        if (e.bLien) return bLien(source, cible);
        if (e.bRepertoire()) return bRecursif ? bRepertoire(source, cible, true) : true;
        if ((e.nAttributs & kAttrFichier) == 0) return true;  // special file: left out
        return bFichier(source, cible);
    }

    bool bRepertoire(const std::string& source, const std::string& cible, bool bRecursif) {
        if (bDansRepertoire(cible, source)) return bEchec(EINVAL, source, cible);
        struct stat st {};
        if (stat(source.c_str(), &st) != 0) return bEchec(errno, source, cible);
        if (mkdir(cible.c_str(), 0700) != 0) {
            if (errno != EEXIST || !bEstRepertoire(cible)) return bEchec(errno, source, cible);
        } else if (chmod(cible.c_str(), st.st_mode & 07777) != 0) {
            return bEchec(errno, source, cible);
        }
        std::vector<std::string> noms;
        if (const int n = nLitRepertoire(source, noms)) return bEchec(n, source, cible);
        const std::string repSource = source.back() == '/' ? source : source + "/";
        for (auto& nom : noms) {
            Entree e;
            e.repertoire = repSource;
            e.nom = nom;
            if (const int n = nLitEntree(e)) {
                if (n == ENOENT) continue;
                return bEchec(n, e.Complet(), cible);
            }
            if (!bEntree(e, Concatene(cible, nom), bRecursif)) return false;
        }
        if (options.bConserveDates) {
            const timespec t[2] = {st.st_atim, st.st_mtim};
            utimensat(AT_FDCWD, cible.c_str(), t, 0);
        }
        return true;
    }
};

}  // namespace

BilanCopie CopieEnsemble(const std::string& repertoire, std::string_view masque,
                         const std::string& cibleRep, bool bRecursif, const RappelCopie* pRappel,
                         const OptionsCopie& options) {
    Copieur c{pRappel, options, {}};
    if (const Resultat r = CreeRepertoires(cibleRep); !r) {
        c.bEchec(r.nErreur, repertoire, cibleRep);
        return c.bilan;
    }
    std::vector<std::string> noms;
    if (const int n = nLitRepertoire(repertoire, noms)) {
        c.bEchec(n, repertoire, cibleRep);
        return c.bilan;
    }
    const std::string rep =
        repertoire.empty() || repertoire.back() == '/' ? repertoire : repertoire + "/";
    for (auto& nom : noms) {
        if (!bFiltreNom(masque, nom)) continue;
        Entree e;
        e.repertoire = rep;
        e.nom = nom;
        if (const int n = nLitEntree(e)) {
            if (n == ENOENT) continue;
            c.bEchec(n, e.Complet(), cibleRep);
            break;
        }
        if (!c.bEntree(e, Concatene(cibleRep, nom), bRecursif)) break;
    }
    return c.bilan;
}

BilanCopie CopieRepertoire(const std::string& source, const std::string& cible, bool bRecursif,
                           const RappelCopie* pRappel, const OptionsCopie& options) {
    Copieur c{pRappel, options, {}};
    if (const Resultat r = CreeRepertoires(RepertoireParent(cible)); !r) {
        c.bEchec(r.nErreur, source, cible);
        return c.bilan;
    }
    c.bRepertoire(source, cible, bRecursif);
    return c.bilan;
}

BilanCopie Deplace(const std::string& source, const std::string& cible) {
    BilanCopie bilan;
    if (rename(source.c_str(), cible.c_str()) == 0) return bilan;
    if (errno != EXDEV) {
        bilan.eFin = FinCopie::Echec;
        bilan.nErreur = errno;
        bilan.source = source;
        bilan.cible = cible;
        return bilan;
    }
    // Another file system: copy everything first, remove the source only when all of it is
    // in place.
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        bilan = {FinCopie::Echec, errno, source, cible, 0};
        return bilan;
    }
    const OptionsCopie options{true};
    if (S_ISDIR(st.st_mode)) {
        bilan = CopieRepertoire(source, cible, true, nullptr, options);
        if (bilan.eFin != FinCopie::Complet) return bilan;
        if (const Resultat r = SupprimeRepertoire(source, true); !r)
            bilan = {FinCopie::Echec, r.nErreur, source, cible, bilan.nFichiers};
        return bilan;
    }
    if (S_ISLNK(st.st_mode)) {
        Copieur c{nullptr, options, {}};
        if (!c.bLien(source, cible)) return c.bilan;
    } else if (const Resultat r = CopieFichier(source, cible, options); !r) {
        bilan = {FinCopie::Echec, r.nErreur, source, cible, 0};
        return bilan;
    }
    if (unlink(source.c_str()) != 0) bilan = {FinCopie::Echec, errno, source, cible, 1};
    return bilan;
}

}  // namespace yv::files
