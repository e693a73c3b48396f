/*
 * Turns file paths into names inside an archive and member names into extraction paths, lists a
 * folder's files, and writes a file below a folder without following links. Parties and Joint
 * resolve "." and ".." textually for Absolu and NomDansArchive, while CheminExtraction and
 * PartiesSous reject a ".." part outright. ListeDossier records the starting folder's device and
 * inode in a Marche and passes it to Parcourt, which recurses through folder descriptors and
 * appends to the caller's vectors. OuvreDossierSous yields a folder descriptor of the kind
 * FichierDansDossier takes over: its temporary file is written through fd(), then renamed by
 * Valide or removed on destruction.
 */
#include "codec/zip_noms.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

namespace yv::codec::zip {
namespace {

// Splits on "/", dropping empty and "." parts; ".." removes the previous part and is dropped at
// the root. For example, "/a/./b/../c" gives {a, c}.
std::vector<std::string> Parties(std::string_view chemin) {
    std::vector<std::string> p;
    size_t i = 0;
    // The "<=" lets an empty string or a final part after the last "/" be examined once; the npos
    // break ends the loop.
    while (i <= chemin.size()) {
        const size_t j = chemin.find('/', i);
        const std::string_view x =
            chemin.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (x == "..") {
            if (!p.empty()) p.pop_back();
        } else if (!x.empty() && x != ".") {
            p.emplace_back(x);
        }
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return p;
}

// {a, c} gives "/a/c"; no parts gives "/".
std::string Joint(const std::vector<std::string>& p) {
    std::string s;
    for (const auto& x : p) s += "/" + x;
    return s.empty() ? "/" : s;
}

// The walk of ListeDossier.  Each folder is opened from its parent's descriptor with O_NOFOLLOW,
// and entered only the first time its device and inode are met (a bind mount can show a folder
// twice without any link).  The descriptors of the folders on the current path stay open.
struct Marche {
    bool bRecursif;
    // Device and inode pairs of every folder entered so far, the starting folder included.
    std::set<std::pair<dev_t, ino_t>> vus;
    // References into the caller's vectors: entries are appended to what they already hold.
    std::vector<std::string>& fichiers;
    std::vector<std::string>& dossiers;
    bool bEchec = false;  // out of descriptors or memory: the list would be incomplete
};

// Only a shortage fails the walk; any other error affects just the one entry concerned.
bool Ressources(int e) {
    return e == EMFILE || e == ENFILE || e == ENOMEM;
}

struct FermeDossier {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Owns fd: it is closed directly if fdopendir fails, otherwise by closedir through the unique_ptr.
// Names are sorted, and sub-folders are walked depth-first, so "a/" is followed by its contents
// before the next sibling.
void Parcourt(int fd, const std::string& relatif, Marche& m) {
    const std::unique_ptr<DIR, FermeDossier> d(::fdopendir(fd));
    if (!d) {
        ::close(fd);
        if (Ressources(errno)) m.bEchec = true;
        return;
    }
    std::vector<std::string> noms;
    // Reset so that the end of the folder (null with errno 0) can be told apart from a read error.
    errno = 0;
    while (dirent64* e = ::readdir64(d.get())) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") noms.emplace_back(n);
    }
    if (errno != 0 && Ressources(errno)) m.bEchec = true;
    std::sort(noms.begin(), noms.end());
    const int dfd = ::dirfd(d.get());
    for (const auto& n : noms) {
        if (m.bEchec) break;
        const std::string rel = relatif.empty() ? n : relatif + "/" + n;
        struct stat64 st;
        // An entry removed since readdir is skipped.
        if (::fstatat64(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // Deliberate behaviour: zip-walk-folder-links (docs/deliberate-behaviour.md)
            // A link to a file is followed; a link to a folder is not.
            if (::fstatat64(dfd, n.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
                m.fichiers.push_back(rel);
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            m.fichiers.push_back(rel);
            continue;
        }
        if (!S_ISDIR(st.st_mode) || !m.bRecursif) continue;
        // O_NOFOLLOW: if the entry was replaced by a link after the fstatat above, the open fails
        // instead of entering the link's target.
        const int sfd = ::openat64(dfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sfd < 0) {
            if (Ressources(errno)) {
                m.bEchec = true;
                break;
            }
            // Unreadable (or replaced since): listed, empty.
            m.dossiers.push_back(rel + "/");
            continue;
        }
        bool bNouveau = false;
        // vus.insert may throw; sfd is closed before rethrowing so it is not leaked.
        try {
            // Identity is taken from the opened descriptor, so it is the folder actually entered.
            // A folder already seen is closed, neither listed nor walked.
            bNouveau = ::fstat64(sfd, &st) == 0 && m.vus.insert({st.st_dev, st.st_ino}).second;
        } catch (...) {
            ::close(sfd);
            throw;
        }
        if (!bNouveau) {
            ::close(sfd);
            continue;
        }
        m.dossiers.push_back(rel + "/");
        // The recursive call now owns sfd.
        Parcourt(sfd, rel, m);
    }
}

// A random suffix for a temporary name.
std::string Suffixe() {
    static const char kChiffres[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t octets[8];
    // Fallback when getrandom does not return all 8 bytes: a seed from the clock and pid is
    // stepped through a linear congruential generator, and the top byte of each step is kept.
    if (::getrandom(octets, sizeof octets, GRND_NONBLOCK) != ssize_t(sizeof octets)) {
        struct timespec t;
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        uint64_t x = uint64_t(t.tv_nsec) ^ (uint64_t(t.tv_sec) << 20) ^ uint64_t(::getpid()) << 40;
        for (auto& o : octets) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            o = uint8_t(x >> 56);
        }
    }
    std::string s;
    for (uint8_t o : octets) s += kChiffres[o % 62];
    return s;
}

}  // namespace

// "a; b\r\n\tc" gives "a", "b", "c": the empty items between "\r", "\n" and "\t" are dropped, and
// only spaces are trimmed.
std::vector<std::string> DecoupeListe(std::string_view liste) {
    std::vector<std::string> r;
    size_t i = 0;
    while (i <= liste.size()) {
        const size_t j = liste.find_first_of("\r\n\t;", i);
        std::string_view x =
            liste.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        while (!x.empty() && x.front() == ' ') x.remove_prefix(1);
        while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
        if (!x.empty()) r.emplace_back(x);
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return r;
}

// Relative example: chemin "x/../y/" with base "/h" gives "/h/y/".
std::string Absolu(std::string_view chemin, std::string_view base) {
    if (!chemin.empty() && chemin.front() == '/') return Joint(Parties(chemin));
    std::string tout(base);
    tout += "/";
    tout += chemin;
    std::string r = Joint(Parties(tout));
    // A trailing "/" marks a folder: keep it.
    if (!chemin.empty() && chemin.back() == '/' && r.back() != '/') r += "/";
    return r;
}

// With base "/h", "/h/d/f.txt" gives "d/f.txt", and with base "/z" it gives "h/d/f.txt". The base
// counts only as a strict prefix, so a path equal to it keeps all its parts. The root gives "".
std::string NomDansArchive(std::string_view cheminAbsolu, std::string_view base, bool bChemin) {
    const auto p = Parties(cheminAbsolu);
    if (p.empty()) return {};
    if (!bChemin) return p.back();
    const auto b = Parties(base);
    size_t k = 0;
    if (b.size() < p.size() && std::equal(b.begin(), b.end(), p.begin())) k = b.size();
    std::string s;
    for (size_t i = k; i < p.size(); ++i) s += (s.empty() ? "" : "/") + p[i];
    return s;
}

// Backslashes become "/" first, so Windows-style names are checked too; a ':' as the second
// character rejects "C:x". relatif stays empty whenever the result is false.
bool CheminExtraction(std::string_view membre, bool bChemin, std::string& relatif) {
    relatif.clear();
    std::string m(membre);
    std::replace(m.begin(), m.end(), '\\', '/');
    if (m.empty() || m.front() == '/' || (m.size() > 1 && m[1] == ':')) return false;
    std::vector<std::string> p;
    size_t i = 0;
    while (i <= m.size()) {
        const size_t j = m.find('/', i);
        const std::string x = m.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (x == "..") return false;
        if (!x.empty() && x != ".") p.push_back(x);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    if (p.empty()) return false;
    if (!bChemin) {
        relatif = p.back();
        return true;
    }
    for (const auto& x : p) relatif += (relatif.empty() ? "" : "/") + x;
    return true;
}

bool CreeDossiersParents(const std::string& chemin) {
    // The search starts at index 1, so a leading "/" never yields mkdir of an empty name. For
    // "/a/b/f", "/a" and then "/a/b" are created.
    for (size_t i = chemin.find('/', 1); i != std::string::npos; i = chemin.find('/', i + 1)) {
        const std::string d = chemin.substr(0, i);
        if (::mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) return false;
        struct stat64 st;
        // stat follows links, so an existing link to a folder is accepted as a parent.
        if (::stat64(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

bool ListeDossier(const std::string& dossier, bool bRecursif, std::vector<std::string>& fichiers,
                  std::vector<std::string>& sousDossiers) {
    Marche m{bRecursif, {}, fichiers, sousDossiers};
    // The folder named by the caller may itself be a link.
    const int fd = ::open64(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat64 st;
    if (fd < 0) return false;
    if (::fstat64(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // Recorded first, so a bind mount of the starting folder found below it is not walked again.
    m.vus.insert({st.st_dev, st.st_ino});
    Parcourt(fd, "", m);
    return !m.bEchec;
}

bool PartiesSous(std::string_view nom, std::string_view base, std::vector<std::string>& parties) {
    parties.clear();
    if (!nom.empty() && nom.front() == '/') {
        // Inside `base`: its parts first, compared one by one.
        std::vector<std::string> b;
        if (base.empty() || base.front() != '/') return false;
        // base "/" leaves "" to parse, which returns false with b empty.
        PartiesSous(base.substr(1), {}, b);  // none for "/"
        std::vector<std::string> p;
        // With nom "/h/d/f" and base "/h", b is {h} and p is {h, d, f}, so parties becomes {d, f};
        // a nom equal to base fails because p is not longer than b.
        if (!PartiesSous(nom.substr(1), {}, p) || p.size() <= b.size() ||
            !std::equal(b.begin(), b.end(), p.begin()))
            return false;
        parties.assign(p.begin() + std::ptrdiff_t(b.size()), p.end());
        return true;
    }
    size_t i = 0;
    while (i <= nom.size()) {
        const size_t j = nom.find('/', i);
        const std::string_view x =
            nom.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (x == "..") {
            parties.clear();
            return false;
        }
        if (!x.empty() && x != ".") parties.emplace_back(x);
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return !parties.empty();
}

Ouverture OuvreDossierSous(int fd, std::span<const std::string> parties, bool bCree,
                           int& fdSortie) {
    fdSortie = -1;
    // The working descriptor is always a new one, so the caller's fd is never closed; each step
    // closes the previous one.
    int courant = fd == AT_FDCWD ? ::open64(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (courant < 0) return Ouverture::Echec;
    for (const std::string& p : parties) {
        constexpr int kDrapeaux = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int suivant = ::openat64(courant, p.c_str(), kDrapeaux);
        if (suivant < 0 && errno == ENOENT && bCree) {
            // EEXIST: the part appeared between the open and the mkdirat, so it is opened again.
            if (::mkdirat(courant, p.c_str(), 0777) == 0 || errno == EEXIST)
                suivant = ::openat64(courant, p.c_str(), kDrapeaux);
        }
        if (suivant < 0) {
            const int e = errno;
            struct stat64 st;
            Ouverture r = Ouverture::Echec;
            if (e == ENOENT)
                r = Ouverture::Absent;
            else if (::fstatat64(courant, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISLNK(st.st_mode))
                r = Ouverture::Lien;
            ::close(courant);
            // Restored after fstatat64 and close so that the caller sees the error from the open.
            errno = e;
            return r;
        }
        ::close(courant);
        courant = suivant;
    }
    fdSortie = courant;
    return Ouverture::Ok;
}

FichierDansDossier::FichierDansDossier(int fdDossier, std::string nom, const char* prefixe)
    : m_fdDossier(fdDossier), m_nom(std::move(nom)) {
    // A name that is not a single plain part leaves m_fd at -1, so Ouvert() is false; fdDossier is
    // still owned and closed by the destructor.
    if (m_fdDossier < 0 || m_nom.empty() || m_nom == "." || m_nom == ".." ||
        m_nom.find('/') != std::string::npos)
        return;
    // Replacing a file: created private, given that file's mode once written.  A new file: the
    // system applies the umask (and a default ACL) at creation.
    struct stat64 st;
    mode_t creation = 0666;
    if (::fstatat64(m_fdDossier, m_nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
        // Private until Valide, so the new content is not exposed under a looser mode than the
        // file it replaces.
        creation = 0600;
        m_bRemplace = true;
        m_mode = st.st_mode & 07777;
        m_uid = st.st_uid;
        m_gid = st.st_gid;
    }
    // Up to 100 names are tried on EEXIST collisions; any other error stops at once.
    for (int essai = 0; essai < 100 && m_fd < 0; ++essai) {
        std::string t = std::string(prefixe) + Suffixe();
        m_fd = ::openat64(m_fdDossier, t.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation);
        if (m_fd >= 0)
            m_temporaire = std::move(t);
        else if (errno != EEXIST)
            break;
    }
}

FichierDansDossier::~FichierDansDossier() {
    Abandonne();
    if (m_fdDossier >= 0) ::close(m_fdDossier);
}

void FichierDansDossier::Abandonne() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaire.empty()) {
        ::unlinkat(m_fdDossier, m_temporaire.c_str(), 0);
        m_temporaire.clear();
    }
}

bool FichierDansDossier::Valide(int fdTemps) {
    // Fails if the file never opened or was already validated or abandoned.
    if (m_fd < 0) return false;
    // Owner first: changing it clears the set-user-ID and set-group-ID bits the mode restores.
    // A process that may not give files away keeps them.
    if (m_bRemplace && ((::fchown(m_fd, m_uid, m_gid) != 0 && errno != EPERM) ||
                        (::fchmod(m_fd, m_mode) != 0 && errno != EPERM))) {
        Abandonne();
        return false;
    }
    struct stat64 st;
    // Times are copied only when fdTemps can be examined; a failure of futimens is ignored.
    if (fdTemps >= 0 && ::fstat64(fdTemps, &st) == 0) {
        const struct timespec t[2] = {st.st_atim, st.st_mtim};
        ::futimens(m_fd, t);
    }
    // On disk before it takes the name: a crash never leaves an empty file in its place.
    const bool bSync = ::fsync(m_fd) == 0;
    // A failed close counts as a failed write, just like a failed fsync.
    const bool bFerme = ::close(m_fd) == 0 && bSync;
    m_fd = -1;
    if (!bFerme || ::renameat(m_fdDossier, m_temporaire.c_str(), m_fdDossier, m_nom.c_str()) != 0) {
        Abandonne();
        return false;
    }
    // Cleared so that a later Abandonne, such as the destructor's, cannot remove the file that now
    // holds the final name.
    m_temporaire.clear();
    return true;
}

}  // namespace yv::codec::zip
