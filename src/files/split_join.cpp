/*
 * Splits a regular file into numbered parts and joins such parts back into one file. Both
 * directions copy through nCopie, which tries the kernel's copy_file_range first and switches to a
 * pread/write loop with a buffer once the kernel refuses. The bNoyau flag and the byte counter
 * nFait are shared across all nCopie calls of one operation, so the switch is made only once and
 * the gauge sees progress against the operation's total. Every failure comes back as a
 * BilanDecoupe built by Echec, carrying the state, an errno value and the name concerned.
 */
#include "files/split_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "files/paths.h"
#include "runtime/posix_io.h"

namespace yv::files {

namespace {

constexpr size_t kTampon = 64 * 1024;  // copy buffer when the kernel cannot copy by itself
// 8 << 20 is 8,388,608 bytes: a 20 MiB copy calls the gauge after 8 MiB, 16 MiB and 20 MiB.
constexpr int64_t kMorceau = 8 << 20;  // bytes between two gauge updates

// Owns a descriptor; nFerme closes early so the caller can see close's result, and sets -1 so the
// destructor does not close it a second time.
struct Fd {
    int n = -1;
    explicit Fd(int f = -1) : n(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (n >= 0) close(n);
    }
    int nFerme() {
        const int r = n >= 0 ? close(n) : 0;
        n = -1;
        return r;
    }
};

// Copies nLongueur bytes of `source` from nDebut to the current end of `cible`.
// 0, or the errno value (ENODATA when the source ends too early, ECANCELED when the gauge asked
// to stop).
int nCopie(int source, int64_t nDebut, int64_t nLongueur, int cible, int64_t& nFait, int64_t nTotal,
           const Jauge* pJauge, bool& bNoyau, char* tampon) {
    // copy_file_range advances nPos through its pointer and the buffer path advances it by hand,
    // so a switch between paths keeps the position; the target has no offset and is written at its
    // current end.
    off64_t nPos = nDebut;
    int64_t nReste = nLongueur;
    while (nReste > 0) {
        const int64_t nMorceau = nReste < kMorceau ? nReste : kMorceau;
        int64_t nCopie = 0;
        // Either path may copy fewer bytes than asked, so this repeats until the whole chunk is
        // done.
        while (nCopie < nMorceau) {
            const size_t nVoulu = static_cast<size_t>(nMorceau - nCopie);
            ssize_t n = -1;
            if (bNoyau) {
                n = copy_file_range(source, &nPos, cible, nullptr, nVoulu, 0);
                if (n < 0 && errno != EINTR) {
                    // These errors mean the kernel cannot copy between these descriptors: the
                    // caller's bNoyau is cleared for the rest of the operation and the same bytes
                    // are retried through the buffer.
                    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF || errno == EPERM) {
                        bNoyau = false;
                        continue;
                    }
                    return errno;
                }
                if (n < 0) continue;
            } else {
                // At most kTampon (65,536) bytes per read.
                n = pread64(source, tampon, nVoulu < kTampon ? nVoulu : kTampon, nPos);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                // A write may be partial; on EINTR the same remaining bytes are written again.
                for (ssize_t e = 0; e < n;) {
                    const ssize_t w = write(cible, tampon + e, static_cast<size_t>(n - e));
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        return errno;
                    }
                    e += w;
                }
                nPos += n;
            }
            // No bytes before the chunk is complete: the source is shorter than the length asked.
            if (n == 0) return ENODATA;
            nCopie += n;
        }
        nReste -= nMorceau;
        nFait += nMorceau;
        // A null pointer or an empty function means no gauge; a false answer stops the copy.
        if (pJauge != nullptr && *pJauge && !(*pJauge)(nFait, nTotal)) return ECANCELED;
    }
    return 0;
}

// Free space of the directory of `chemin` and its device.
bool bEspaceLibre(const std::string& chemin, int64_t& nLibre, dev_t& nDevice, int& nErreur) {
    const std::string_view partie = PartieRepertoire(chemin);
    // A name without a directory part is measured in the current directory.
    const std::string rep = partie.empty() ? std::string(".") : std::string(partie);
    struct statvfs sv {};
    struct stat st {};
    if (statvfs(rep.c_str(), &sv) != 0 || stat(rep.c_str(), &st) != 0) {
        nErreur = errno;
        return false;
    }
    // Blocks available to unprivileged processes, times the fragment size.
    nLibre = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    nDevice = st.st_dev;
    return true;
}

BilanDecoupe Echec(EtatDecoupe e, int nErreur, std::string nom = {}) {
    BilanDecoupe b;
    b.eEtat = e;
    b.nErreur = nErreur;
    b.nom = std::move(nom);
    return b;
}

}  // namespace

// The number is zero-padded to at least three digits: base "a" with 7 gives "a.007", with 1234
// gives "a.1234".
std::string NomPartie(const std::string& base, int64_t n) {
    char suffixe[32];
    const int nLong = snprintf(suffixe, sizeof suffixe, ".%03" PRId64, n);
    std::string nom;
    nom.reserve(base.size() + 24);
    nom.append(base).append(suffixe, static_cast<size_t>(nLong));
    return nom;
}

BilanDecoupe Decoupe(const std::string& source, int64_t nTaille, const std::string& base,
                     bool bSupprime, const Jauge* pJauge) {
    if (nTaille <= 0) return Echec(EtatDecoupe::TailleInvalide, 0);
    // Without waiting on a FIFO or a device: such a source is refused once open.
    // Deliberate behaviour: files-copy-special-source (docs/deliberate-behaviour.md)
    Fd src(
        open(source.c_str(), (bSupprime ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (src.n < 0) return Echec(EtatDecoupe::OuvertureSource, errno, source);
    struct stat st {};
    if (fstat(src.n, &st) != 0) return Echec(EtatDecoupe::OuvertureSource, errno, source);
    // The source was opened with O_NONBLOCK, so a FIFO or device does not make open wait; it is
    // refused here.
    if (!S_ISREG(st.st_mode)) return Echec(EtatDecoupe::PasUnFichier, EINVAL, source);
    const int64_t nTotal = st.st_size;

    // Rounding-up division: 250 bytes in parts of 100 give 249 / 100 + 1 = 3; an empty file still
    // gives one empty part.
    const int64_t nParties = nTotal == 0 ? 1 : (nTotal - 1) / nTaille + 1;
    if (nParties > kMaxParties) {
        BilanDecoupe b = Echec(EtatDecoupe::TropDeParties, 0, source);
        b.nParties = nParties;
        return b;
    }
    // Every name is checked before anything is written, so an existing part fails the split with
    // the disk untouched.
    for (int64_t i = 1; i <= nParties; ++i) {
        const std::string partie = NomPartie(base, i);
        if (bExiste(partie)) return Echec(EtatDecoupe::PartieExiste, EEXIST, partie);
    }

    int64_t nLibre = 0;
    dev_t nDevice = 0;
    int nErreur = 0;
    if (!bEspaceLibre(base, nLibre, nDevice, nErreur))
        return Echec(EtatDecoupe::EspaceIllisible, nErreur, base);
    // With removal on the same device the source is truncated after each part, so only one part's
    // worth of extra space is needed: 250 bytes in parts of 100 need 100.
    const int64_t nBesoin = bSupprime && nDevice == st.st_dev ? std::min(nTaille, nTotal) : nTotal;
    if (nLibre < nBesoin)
        return Echec(EtatDecoupe::EspaceInsuffisant, ENOSPC, std::string(PartieRepertoire(base)));

    std::unique_ptr<char[]> tampon(new (std::nothrow) char[kTampon]);
    if (!tampon) return Echec(EtatDecoupe::EcriturePartie, ENOMEM, base);
    bool bNoyau = true;
    int64_t nFait = 0;
    std::vector<std::string> ecrites;
    // With removal the written parts are kept, since the source has already been truncated and
    // they hold the only copy of its end.
    auto annule = [&](BilanDecoupe b) {
        if (!bSupprime) {
            for (const auto& p : ecrites) unlink(p.c_str());
        }
        return b;
    };
    // Parts are written from last to first so that truncating the source at nDebut drops exactly
    // the bytes just saved: for 250 bytes in parts of 100, part 3 takes bytes 200 to 249, then the
    // source is cut to 200, and so on.
    for (int64_t i = nParties; i >= 1; --i) {
        const int64_t nDebut = (i - 1) * nTaille;
        // The last part takes the remainder: 250 - 200 = 50.
        const int64_t nLongueur = i == nParties ? nTotal - nDebut : nTaille;
        const std::string partie = NomPartie(base, i);
        // O_EXCL refuses a part that appeared after the check above.
        Fd dst(open(partie.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (dst.n < 0) return annule(Echec(EtatDecoupe::EcriturePartie, errno, partie));
        ecrites.push_back(partie);
        int e =
            nCopie(src.n, nDebut, nLongueur, dst.n, nFait, nTotal, pJauge, bNoyau, tampon.get());
        // Before the source loses these bytes, they must be safely in the part.
        if (!e && bSupprime && fdatasync(dst.n) != 0) e = errno;
        if (!e && dst.nFerme() != 0) e = errno;
        if (e) {
            // With removal annule keeps parts, so the incomplete one is removed here.
            if (bSupprime) unlink(partie.c_str());  // incomplete; the source still holds it
            if (e == ENODATA) return annule(Echec(EtatDecoupe::LectureCourte, 0, source));
            if (e == ECANCELED) return annule(Echec(EtatDecoupe::Interrompu, 0, source));
            return annule(Echec(EtatDecoupe::EcriturePartie, e, partie));
        }
        if (bSupprime && ftruncate64(src.n, nDebut) != 0)
            return annule(Echec(EtatDecoupe::Troncature, errno, source));
    }
    BilanDecoupe b;
    b.nParties = nParties;
    if (bSupprime) {
        src.nFerme();
        // A source left in place yields Suppression with nParties still set, as every part is
        // complete.
        if (unlink(source.c_str()) != 0) {
            b.eEtat = EtatDecoupe::Suppression;
            b.nErreur = errno;
            b.nom = source;
        }
    }
    return b;
}

BilanDecoupe Regroupe(const std::string& base, const std::string& destination, bool bSupprime,
                      bool bRemplace, const Jauge* pJauge) {
    std::vector<std::string> parties;
    // nPlusGrande is the space needed when each part is removed right after it is appended.
    int64_t nTotal = 0, nPlusGrande = 0;
    struct stat stDest {};
    // stat follows links, so the comparison below checks the file the destination name leads to.
    const bool bDestExiste = stat(destination.c_str(), &stDest) == 0;
    // Parts are taken from 1 while the numbers are contiguous; the first missing number ends the
    // list and any later part is ignored.
    for (int64_t i = 1;; ++i) {
        const std::string partie = NomPartie(base, i);
        struct stat st {};
        if (stat(partie.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) break;
            return Echec(EtatDecoupe::TaillePartie, errno, partie);
        }
        if (!S_ISREG(st.st_mode)) return Echec(EtatDecoupe::PasUnFichier, EINVAL, partie);
        // Reached only when part kMaxParties + 1 exists, so nParties reports one more than the
        // limit.
        if (i > kMaxParties) {
            BilanDecoupe b = Echec(EtatDecoupe::TropDeParties, 0, base);
            // Count the rest without reading them all: the message shows "more than".
            b.nParties = i;
            return b;
        }
        // The destination may not be one of the parts.
        if (bDestExiste && st.st_dev == stDest.st_dev && st.st_ino == stDest.st_ino)
            return Echec(EtatDecoupe::CreationDestination, EINVAL, destination);
        nTotal += st.st_size;
        if (st.st_size > nPlusGrande) nPlusGrande = st.st_size;
        parties.push_back(partie);
    }
    if (parties.empty()) return Echec(EtatDecoupe::AucunePartie, ENOENT, NomPartie(base, 1));
    if (bDestExiste && !bRemplace)
        return Echec(EtatDecoupe::DestinationExiste, EEXIST, destination);

    int64_t nLibre = 0;
    dev_t nDevice = 0;
    int nErreur = 0;
    if (!bEspaceLibre(destination, nLibre, nDevice, nErreur))
        return Echec(EtatDecoupe::EspaceIllisible, nErreur, destination);
    struct stat stBase {};
    // The first part's device stands for all the parts.
    const bool bMemeDevice = stat(parties[0].c_str(), &stBase) == 0 && stBase.st_dev == nDevice;
    // On the same device each removed part frees space the destination then reuses, so the largest
    // part suffices.
    if (nLibre < (bSupprime && bMemeDevice ? nPlusGrande : nTotal))
        return Echec(EtatDecoupe::EspaceInsuffisant, ENOSPC,
                     std::string(PartieRepertoire(destination)));

    // Without the remove option: a new file beside the destination, written through the
    // descriptor that created it and renamed over the destination at the end.  With it: the
    // destination itself, never through another user's link nor waiting on a FIFO.
    yv::io::FileReplacement remplacement;
    Fd dst;
    if (bSupprime) {
        std::string nom;
        if (!yv::io::ResolveTrustedLinks(destination, nom))
            return Echec(EtatDecoupe::CreationDestination, errno, destination);
        dst.n = open(nom.c_str(),
                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                         (bRemplace ? 0 : O_EXCL),
                     0666);
        // An existing destination is emptied only after it is known to be a regular file.
        if (dst.n >= 0) {
            struct stat st {};
            int e = 0;
            if (fstat(dst.n, &st) != 0)
                e = errno;
            else if (!S_ISREG(st.st_mode))
                e = EINVAL;
            else if (ftruncate64(dst.n, 0) != 0)
                e = errno;
            if (e) {
                dst.nFerme();
                return Echec(EtatDecoupe::CreationDestination, e, destination);
            }
        }
    } else {
        yv::io::ReplaceOptions options;
        options.tempPrefix = ".yvregroupe.";
        // The duplicate lets dst be closed and its close result checked apart from the
        // replacement's own descriptor.
        if (remplacement.Begin(destination, options))
            dst.n = dup(remplacement.fd());
        else
            errno = remplacement.error();
    }
    if (dst.n < 0) return Echec(EtatDecoupe::CreationDestination, errno, destination);

    std::unique_ptr<char[]> tampon(new (std::nothrow) char[kTampon]);
    bool bNoyau = true;
    int64_t nFait = 0;
    auto echec = [&](EtatDecoupe e, int n, const std::string& nom) {
        dst.nFerme();
        remplacement.Abandon();
        return Echec(e, n, nom);
    };
    if (!tampon) return echec(EtatDecoupe::CreationDestination, ENOMEM, destination);
    for (const auto& partie : parties) {
        struct stat64 st {};
        Fd src(yv::io::OpenRegularForReading(partie.c_str(), 0, &st));
        if (src.n == yv::io::kNotRegular) {
            src.n = -1;
            return echec(EtatDecoupe::PasUnFichier, EINVAL, partie);
        }
        if (src.n < 0) return echec(EtatDecoupe::OuverturePartie, errno, partie);
        // The length copied is the part's size from the stat taken at open.
        int e = nCopie(src.n, 0, st.st_size, dst.n, nFait, nTotal, pJauge, bNoyau, tampon.get());
        if (!e && bSupprime && fdatasync(dst.n) != 0) e = errno;
        if (e == ECANCELED) return echec(EtatDecoupe::Interrompu, 0, destination);
        // A part that ended early is reported as EIO.
        if (e) return echec(EtatDecoupe::CopiePartie, e == ENODATA ? EIO : e, partie);
        // The part is removed only after its bytes were copied and, with removal, flushed by
        // fdatasync.
        if (bSupprime && unlink(partie.c_str()) != 0)
            return echec(EtatDecoupe::Suppression, errno, partie);
    }
    if (dst.nFerme() != 0) return echec(EtatDecoupe::CopiePartie, errno, destination);
    // dst is already closed here, so the failure is built directly rather than through echec.
    if (!bSupprime && !remplacement.Commit())
        return Echec(EtatDecoupe::CreationDestination, remplacement.error(), destination);
    BilanDecoupe b;
    b.nParties = static_cast<int64_t>(parties.size());
    return b;
}

}  // namespace yv::files
