/*
 * Converts names between wide strings and the system's UTF-8 bytes, splits, joins and makes paths
 * absolute, and creates or removes directories. NomAffiche escapes each byte that starts no valid
 * UTF-8 sequence and EnUtf8 restores it, so a name read from disk converts back to its bytes. Tree
 * removal is a visitor of the tree walk, working in open directory descriptors.
 */
#include "files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/listing_tree.h"
#include "runtime/unicode.h"

namespace yv::files {

namespace {

// A byte b that NomAffiche cannot decode becomes kEchappe + b. Such bytes are 0x80 to 0xFF, since
// lower bytes decode alone, so escapes fall in U+DC80..U+DCFF, the range EnUtf8 turns back into
// bytes: a lone 0xE9 gives U+DCE9.
constexpr wchar_t kEchappe = 0xDC00;

// Length of the valid UTF-8 sequence at p (1 to 4), 0 when the bytes there are not one.
size_t nSequenceUtf8(const unsigned char* p, size_t nReste, uint32_t& c) {
    const unsigned char b = p[0];
    size_t n;
    uint32_t min;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (nReste < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected, so no decoded value
    // collides with an escape. C0 80 decodes to 0, under the 2-byte minimum 0x80, so it is escaped
    // byte by byte.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

void AjouteUtf8(std::string& s, uint32_t c) {
    char octets[4];
    s.append(octets, size_t(UTF32ToUTF8(c, octets)));
}

}  // namespace

// Falls back to EIO when errno is 0, since a nErreur of 0 would read as success.
Resultat Resultat::Errno() {
    return Resultat{errno != 0 ? errno : EIO};
}

std::string NomSysteme(std::wstring_view nom) {
    std::string s = EnUtf8(nom);
    for (auto& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

std::string EnUtf8(std::wstring_view nom) {
    std::string s;
    s.reserve(nom.size());
    for (wchar_t w : nom) {
        const auto c = static_cast<uint32_t>(w);
        // Only the escape range maps back to a raw byte; other surrogates and values past U+10FFFF
        // cannot be encoded and become U+FFFD.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            s += static_cast<char>(c - kEchappe);  // a raw byte carried through
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AjouteUtf8(s, 0xFFFD);
        } else {
            AjouteUtf8(s, c);
        }
    }
    return s;
}

std::wstring NomAffiche(std::string_view nom) {
    std::wstring w;
    w.reserve(nom.size());
    const auto* p = reinterpret_cast<const unsigned char*>(nom.data());
    size_t i = 0;
    while (i < nom.size()) {
        uint32_t c = 0;
        const size_t n = nSequenceUtf8(p + i, nom.size() - i, c);
        if (n == 0) {
            w += static_cast<wchar_t>(kEchappe + p[i]);
            ++i;
        } else {
            w += static_cast<wchar_t>(c);
            i += n;
        }
    }
    return w;
}

bool bContientJoker(std::string_view nom) {
    return nom.find_first_of("*?") != std::string_view::npos;
}

// Example: "a/b/c.txt" gives "a/b/" here and "c.txt" from PartieNom; "c.txt" alone gives "" and
// the whole name.
std::string_view PartieRepertoire(std::string_view chemin) {
    const size_t n = chemin.rfind('/');
    return n == std::string_view::npos ? std::string_view{} : chemin.substr(0, n + 1);
}

std::string_view PartieNom(std::string_view chemin) {
    return chemin.substr(PartieRepertoire(chemin).size());
}

// Both separators count here, and the extension starts at the last "." of the last component.
// "x/arch.tar.gz" gives "x/", "arch.tar" and ".gz"; ".profile" gives an empty name.
PartiesChemin DecoupeChemin(std::wstring_view chemin) {
    PartiesChemin p;
    const size_t nSep = chemin.find_last_of(L"/\\");
    const size_t nDebut = nSep == std::wstring_view::npos ? 0 : nSep + 1;
    p.repertoire = chemin.substr(0, nDebut);
    const std::wstring_view reste = chemin.substr(nDebut);
    const size_t nPoint = reste.rfind(L'.');
    if (nPoint == std::wstring_view::npos) {
        p.nom = reste;
    } else {
        p.nom = reste.substr(0, nPoint);
        p.extension = reste.substr(nPoint);
    }
    return p;
}

bool bCheminAbsolu(std::string_view chemin, std::string& absolu) {
    std::string complet;
    if (chemin.empty() || chemin[0] != '/') {
        std::vector<char> tampon(4096);
        while (getcwd(tampon.data(), tampon.size()) == nullptr) {
            if (errno != ERANGE || tampon.size() > (1u << 20)) return false;
            tampon.resize(tampon.size() * 2);
        }
        complet = tampon.data();
        complet += '/';
    }
    complet += chemin;
    const bool bFinal = !complet.empty() && complet.back() == '/';

    std::vector<std::string_view> pile;
    std::string_view reste = complet;
    while (!reste.empty()) {
        const size_t n = reste.find('/');
        const std::string_view morceau = reste.substr(0, n);
        reste = n == std::string_view::npos ? std::string_view{} : reste.substr(n + 1);
        if (morceau.empty() || morceau == ".") continue;
        // ".." above the root is dropped, so "/../x" folds to "/x". With current directory
        // "/home/u", "a/../b/./c/" gives "/home/u/b/c/".
        if (morceau == "..") {
            if (!pile.empty()) pile.pop_back();
            continue;
        }
        pile.push_back(morceau);
    }
    std::string r;
    for (auto m : pile) {
        r += '/';
        r += m;
    }
    if (r.empty() || bFinal) r += '/';
    absolu = std::move(r);
    return true;
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a/"; a name without "/" gives "".
std::string RepertoireParent(std::string_view chemin) {
    while (chemin.size() > 1 && chemin.back() == '/') chemin.remove_suffix(1);
    if (chemin == "/") return "/";
    return std::string(PartieRepertoire(chemin));
}

// Leading slashes of b go, so "d" and "/x" give "d/x"; an empty a answers b without them: "x".
std::string Concatene(std::string_view a, std::string_view b) {
    std::string r(a);
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (r.empty()) return std::string(b);
    if (r.back() != '/') r += '/';
    r += b;
    return r;
}

bool bEstRepertoire(const std::string& chemin) {
    struct stat st {};
    return stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool bEstFichier(const std::string& chemin) {
    struct stat st {};
    return stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat, unlike stat above, does not follow a last link, so a dangling link exists here.
bool bExiste(const std::string& chemin) {
    struct stat st {};
    return lstat(chemin.c_str(), &st) == 0;
}

Resultat CreeRepertoires(std::string_view chemin) {
    std::string s(chemin);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s.empty()) return Resultat{ENOENT};
    if (bEstRepertoire(s)) return {};
    // Create each missing level from the top down.
    size_t n = s[0] == '/' ? 1 : 0;
    while (true) {
        n = s.find('/', n);
        const std::string niveau = s.substr(0, n);
        // Example: "/a/b" makes "/a" then "/a/b". An existing level (EEXIST) is passed only when
        // it is a directory, else the answer is ENOTDIR.
        if (!niveau.empty() && mkdir(niveau.c_str(), 0777) != 0) {
            const int e = errno;
            if (e != EEXIST || !bEstRepertoire(niveau)) return Resultat{e == EEXIST ? ENOTDIR : e};
        }
        if (n == std::string::npos) break;
        ++n;
    }
    return {};
}

namespace {

// Removes a tree's entries as the walk meets them, and each directory once its content is gone;
// stops at the first failure.
class CSuppression : public CVisiteurArbre {
  public:
    // A directory is only entered, its removal waiting for Sort. Anything else, a symbolic link
    // included, is unlinked in its parent's descriptor, and an entry already gone counts as
    // removed.
    Suite Element(const ElementArbre& e) override {
        if (S_ISDIR(e.st.st_mode)) return Suite::Entrer;
        if (unlinkat(e.nFdRep, e.nom.c_str(), 0) != 0 && errno != ENOENT) return Echec(errno);
        return Suite::Continuer;
    }
    bool Sort(const ElementArbre& e) override {
        if (unlinkat(e.nFdRep, e.nom.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            Echec(errno);
            return false;
        }
        return true;
    }
    // First errno that stopped the removal, 0 when none; SupprimeRepertoire checks it before the
    // walk's own result.
    int nErreur = 0;

  private:
    Suite Echec(int e) {
        nErreur = e;
        return Suite::Arreter;
    }
};

}  // namespace

Resultat SupprimeRepertoire(const std::string& chemin, bool bContenu) {
    struct stat st {};
    // lstat, so a symbolic link at chemin is refused with ENOTDIR rather than followed.
    if (lstat(chemin.c_str(), &st) != 0) return Resultat::Errno();
    if (!S_ISDIR(st.st_mode)) return Resultat{ENOTDIR};
    if (bContenu) {
        // The directory named, never a link put in its place since.
        const int fd = open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Resultat::Errno();
        struct stat stOuvert {};
        // Device and inode must match the lstat above; otherwise the entry was replaced in between
        // and the answer is ESTALE.
        if (fstat(fd, &stOuvert) != 0 || stOuvert.st_dev != st.st_dev ||
            stOuvert.st_ino != st.st_ino) {
            close(fd);
            return Resultat{ESTALE};
        }
        CSuppression suppression;
        const BilanArbre b = ParcoursArbre(fd, chemin, suppression);
        if (suppression.nErreur) return Resultat{suppression.nErreur};
        if (b.eFin == FinArbre::Echec) return Resultat{b.nErreur};
    }
    if (rmdir(chemin.c_str()) != 0) return Resultat::Errno();
    return {};
}

bool bSuppressionAutorisee(std::string_view chemin) {
    while (chemin.size() > 1 && chemin.back() == '/') chemin.remove_suffix(1);
    // Trailing slashes go first, so "//" counts as the root and "a/../" ends in "..".
    if (chemin.empty() || chemin == "/") return false;
    const std::string_view nom = PartieNom(chemin);
    return nom != "." && nom != "..";
}

}  // namespace yv::files
