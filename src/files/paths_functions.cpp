// Paths and single entries: fExtraitChemin, fConstruitChemin, fRepParent, fSeparateur, the
// directory functions (fRepCree, fRepCree_55, fRepSupprime, fRepEnCours, fRepertoireExiste,
// fRepertoireTemp, fRepTaille, fRepDroit, fRepAttribut), and the file functions fFichierTemp,
// fFichierExiste, fRenomme, fSupprime, fAttribut, fAttributLectureSeule, fCreeLien,
// fEstUneImage, fFiltreImage.
//
// Names are wide strings; "\" is taken as "/".  Failures leave a message with the system's
// error at level 2 and answer the function's failure value.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "files/dir_binding.h"
#include "files/dir_errors.h"
#include "files/listing.h"
#include "files/listing_tree.h"
#include "files/paths.h"
#include "frame/composante.h"
#include "frame/module.h"

using namespace yv::files;

namespace {

std::string RepertoireTemporaire() {
    const char* psz = std::getenv("TMPDIR");
    std::string s = psz != nullptr && *psz == '/' ? psz : "/tmp";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string SansSeparateurFinal(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Permission bits of an entry, or -1 (errno set).
int nMode(const std::string& nom) {
    struct stat st {};
    if (stat(nom.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode);
}

}  // namespace

// ------------------------------------------------------------------------------------ paths

// fExtraitChemin(path, parts): 0x2 directory (with its final "/"), 0x4 file name, 0x8 extension
// (with its "."), concatenated in that order; 0x1 (a drive) adds nothing on this system.
CXYString<wchar_t> CComposanteStandard::fExtraitChemin(const STManipAUB& chemin, int32_t nParties) {
    if (nParties < 0 || nParties > 15) {
        yv::kit::Leve(*this, erreurs_rep::kPartiesChemin, nParties);
        return {};
    }
    const std::wstring texte = TexteArgument(chemin);
    if (texte.size() > kMaxChemin) {
        yv::kit::Leve(*this, erreurs_rep::kCheminTropLong, static_cast<int>(kMaxChemin),
                      static_cast<int>(texte.size()));
        return {};
    }
    const PartiesChemin p = DecoupeChemin(texte);
    std::wstring r;
    if (nParties & 0x2) r += p.repertoire;
    if (nParties & 0x4) r += p.nom;
    if (nParties & 0x8) r += p.extension;
    return TexteHote(std::wstring_view(r));
}

// fConstruitChemin(piece, piece...): the pieces joined by exactly one "/".
namespace {
void AjouteMorceau(std::wstring& r, std::wstring_view m) {
    while (!m.empty() && (m.front() == L'/' || m.front() == L'\\')) m.remove_prefix(1);
    if (m.empty()) return;
    if (!r.empty() && r.back() != L'/' && r.back() != L'\\') r += L'/';
    r += m;
}
}  // namespace

CXYString<wchar_t> CComposanteStandard::fConstruitChemin(const wchar_t* pszPremier,
                                                         const wchar_t* pszSecond) {
    std::wstring r = pszPremier;
    AjouteMorceau(r, pszSecond);
    const int n = pstGetAppel() ? yv::host::vm::nNbArgSupp(pstGetAppel()) : 0;
    for (int i = 0; i < n; ++i) {
        wchar_t* pszDyn = nullptr;
        if (yv::host::vm::nArgSupp(pstGetAppel(), i, &pszDyn, yv::host::kTypeString) != 0) continue;
        CXYString<wchar_t> morceau;
        morceau.Take(pszDyn);
        AjouteMorceau(r, morceau.pszGet() ? morceau.pszGet() : L"");
    }
    return TexteHote(std::wstring_view(r));
}

// fRepParent(directory): the parent directory, absolute, without final "/" (but "/" itself).
CXYString<wchar_t> CComposanteStandard::fRepParent(const wchar_t* pszRep) {
    std::string absolu;
    if (!*pszRep || !bCheminAbsolu(NomArgument(pszRep), absolu)) return {};
    return TexteHote(std::string_view(SansSeparateurFinal(RepertoireParent(absolu))));
}

// fSeparateur(path): the separator of the path's directories: "/" on this system.
CXYString<wchar_t> CComposanteStandard::fSeparateur(const wchar_t*) {
    return CXYString<wchar_t>(L"/");
}

// ------------------------------------------------------------------------------ directories

bool CComposanteStandard::fRepCree(const wchar_t* pszRep) {
    if (!*pszRep) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    const std::string nom = NomArgument(pszRep);
    if (const Resultat r = CreeRepertoires(nom); !r) {
        MessageNiveau2(*this, kMsgCreationRep, r.nErreur, pszRep);
        return false;
    }
    return true;
}

// 0 when the directory was created, -1 when it already existed or could not be created.
int32_t CComposanteStandard::fRepCree_55(const wchar_t* pszRep) {
    if (*pszRep && bEstRepertoire(NomArgument(pszRep))) return -1;
    return fRepCree(pszRep) ? 0 : -1;
}

// fRepSupprime(directory[, options]): options frsRecursif (1) removes the content too; the
// other bits of 0x10F (read-only, hidden and system entries, no confirmation) change nothing
// here: such entries are removed like any other.  Refused: an empty path, the root, and paths
// whose last component is "." or "..".
bool CComposanteStandard::fRepSupprime(const wchar_t* pszRep, int32_t nOptions) {
    if (nOptions & ~0x10F) {
        yv::kit::Leve(*this, erreurs_rep::kOptionsSuppression, nOptions);
        return false;
    }
    std::string nom = NomArgument(pszRep);
    if (const size_t n = nom.find("/*"); n != std::string::npos) nom.resize(n);
    if (!bSuppressionAutorisee(nom)) {
        yv::kit::Leve(*this, erreurs_rep::kRepInvalide, pszRep);
        return false;
    }
    if (const Resultat r = SupprimeRepertoire(SansSeparateurFinal(nom), nOptions & 1); !r) {
        yv::kit::Leve(*this, erreurs_rep::kSuppressionRep, pszRep);
        AjouteErreurSysteme(pclGetError(), r.nErreur);
        // The system's own words, or a plain "unknown system error".
        if (const wchar_t* psz = pclGetError()->pszGetSystemErrorMessage(); psz && *psz)
            pclGetError()->AddUserMessage(psz);
        else
            pclGetError()->AddUserMessage(&gstMyModuleInfo8, kMsgErreurInconnue);
        return false;
    }
    return true;
}

// fRepEnCours([drive]): the current directory (drives do not exist here).
CXYString<wchar_t> CComposanteStandard::fRepEnCours(const wchar_t*) {
    std::string cwd;
    if (!bCheminAbsolu("", cwd)) {
        MessageNiveau2(*this, kMsgOuvertureRep, errno, L".");
        return {};
    }
    return TexteHote(std::string_view(SansSeparateurFinal(cwd)));
}

// fRepertoireExiste(name[, options]): the option word (second entry) has no meaning here.
bool CComposanteStandard::fRepertoireExiste(const wchar_t* pszRep, int32_t) {
    return *pszRep && bEstRepertoire(NomArgument(pszRep));
}

// fRepertoireTemp(): the directory for temporary files ($TMPDIR, else /tmp).
CXYString<wchar_t> CComposanteStandard::fRepertoireTemp() {
    return TexteHote(std::string_view(RepertoireTemporaire()));
}

// fRepertoireTemp(prefix): a directory of this program's own inside it, created on first use
// (private to the user, under a unique name beginning with the prefix), the same one for every
// later call with that prefix.
CXYString<wchar_t> CComposanteStandard::fRepertoireTemp(const wchar_t* pszPrefixe) {
    static std::mutex mutex;
    static std::map<std::string, std::string> repertoires;
    std::string prefixe = NomArgument(pszPrefixe);
    if (prefixe.find('/') != std::string::npos) {
        yv::kit::Leve(*this, erreurs_rep::kNomTropLong, pszPrefixe, static_cast<int>(kMaxChemin));
        return {};
    }
    std::lock_guard verrou(mutex);
    std::string& rep = repertoires[prefixe];
    if (rep.empty() || !bEstRepertoire(rep)) {
        std::string modele = RepertoireTemporaire() + "/" + prefixe + "XXXXXX";
        if (mkdtemp(modele.data()) == nullptr) {
            MessageNiveau2(*this, kMsgCreationRep, errno, NomAffiche(modele).c_str());
            return {};
        }
        rep = modele;
    }
    return TexteHote(std::string_view(rep));
}

// fRepTaille(directory): bytes of every file in the tree (links are not followed); -1 on failure.
int64_t CComposanteStandard::fRepTaille(const wchar_t* pszRep) {
    int64_t nTotal = 0;
    const Parcours p = ParcoursFichiers(NomArgument(pszRep), "*", {}, [&](const Entree& e) {
        if (!e.bLien) nTotal += e.nTaille;
        return true;
    });
    if (p.eFin == FinParcours::Echec) {
        MessageNiveau2(*this, kMsgOuvertureRep, p.nErreur, Affiche(p.chemin).c_str());
        return -1;
    }
    return nTotal;
}

// fRepDroit(directory, access): frdExiste 0, frdExecution 1, frdEcriture 2, frdLecture 4
// (combined): whether the user has that access to an existing directory.
bool CComposanteStandard::fRepDroit(const wchar_t* pszRep, int32_t nAcces) {
    const std::string nom = NomArgument(pszRep);
    if (!bEstRepertoire(nom)) return false;
    return access(nom.c_str(), nAcces & 7) == 0;
}

// fRepAttribut(name): the attribute word (fraRepertoire 0x4000, fraFichier 0x8000, the nine
// permission bits, fraCache 0x80000000); -1 on failure.
int32_t CComposanteStandard::fRepAttribut(const wchar_t* pszNom) {
    const std::string nom = SansSeparateurFinal(NomArgument(pszNom));
    const int n = nMode(nom);
    if (n < 0) {
        MessageNiveau2(*this, kMsgAttributs, errno, pszNom);
        return -1;
    }
    return static_cast<int32_t>(nAttributs(static_cast<uint32_t>(n), PartieNom(nom)));
}

// fRepAttribut(name, attributes): sets the nine permission bits of the word.
bool CComposanteStandard::fRepAttribut(const wchar_t* pszNom, int32_t nAttrib) {
    const std::string nom = NomArgument(pszNom);
    if (chmod(nom.c_str(), static_cast<mode_t>(nAttrib) & 0777) != 0) {
        MessageNiveau2(*this, kMsgModification, errno, pszNom);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------ files

// fFichierTemp([prefix[, directory]]): creates an empty file of a unique name (private to the
// user) and answers its full name.
CXYString<wchar_t> CComposanteStandard::fFichierTemp(const wchar_t* pszPrefixe,
                                                     const wchar_t* pszRep) {
    const std::string prefixe = NomArgument(pszPrefixe);
    if (prefixe.find('/') != std::string::npos) {
        yv::kit::Leve(*this, erreurs_rep::kNomTropLong, pszPrefixe, static_cast<int>(kMaxChemin));
        return {};
    }
    std::string rep = *pszRep ? SansSeparateurFinal(NomArgument(pszRep)) : RepertoireTemporaire();
    std::string modele = rep + "/" + (prefixe.empty() ? std::string("yv") : prefixe) + "XXXXXX";
    const int fd = mkostemp(modele.data(), O_CLOEXEC);
    if (fd < 0) {
        MessageNiveau2(*this, kMsgCreationRep, errno, NomAffiche(modele).c_str());
        return {};
    }
    close(fd);
    return TexteHote(std::string_view(modele));
}

bool CComposanteStandard::fFichierExiste(const wchar_t* pszNom) {
    return *pszNom && bEstFichier(NomArgument(pszNom));
}

// fRenomme(old, new): never replaces an existing entry.
bool CComposanteStandard::fRenomme(const wchar_t* pszAncien, const wchar_t* pszNouveau) {
    if (!*pszAncien || !*pszNouveau) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    const std::string ancien = NomArgument(pszAncien), nouveau = NomArgument(pszNouveau);
    int e = 0;
    if (renameat2(AT_FDCWD, ancien.c_str(), AT_FDCWD, nouveau.c_str(), RENAME_NOREPLACE) != 0) {
        e = errno;
        // File systems without the no-replace rename: check, then rename.
        if (e == EINVAL || e == ENOSYS) {
            e = bExiste(nouveau)                               ? EEXIST
                : rename(ancien.c_str(), nouveau.c_str()) != 0 ? errno
                                                               : 0;
        }
    }
    if (e) {
        MessageNiveau2(*this, kMsgRenommage, e, pszAncien, pszNouveau);
        return false;
    }
    return true;
}

// fSupprime(name[, options]): a name with "*" or "?" deletes every matching entry of its
// directory that is not a directory, stopping at the first failure (no match: false).  The
// options have no meaning on this system.
bool CComposanteStandard::fSupprime(const wchar_t* pszNom, int32_t) {
    if (!*pszNom) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    const std::string nom = NomArgument(pszNom);
    if (!bContientJoker(PartieNom(nom))) {
        if (unlink(nom.c_str()) != 0) {
            MessageNiveau2(*this, kMsgSuppression, errno, pszNom);
            return false;
        }
        return true;
    }
    // The directory is opened once and its entries removed relative to it: a directory swapped
    // for a link while the entries are read cannot send the removals elsewhere.
    const std::string rep(PartieRepertoire(nom));
    const int fd = open(rep.empty() ? "." : rep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        MessageNiveau2(*this, kMsgLectureRep, errno, pszNom);
        return false;
    }
    std::vector<EntreeLue> entrees;
    if (const int nErreur = nLitEntrees(fd, entrees)) {
        close(fd);
        MessageNiveau2(*this, kMsgLectureRep, nErreur, pszNom);
        return false;
    }
    bool bUn = false;
    for (const EntreeLue& en : entrees) {
        if (!bFiltreNom(PartieNom(nom), en.nom)) continue;
        // Directories stay, and so do links to directories.
        struct stat64 st = en.st;
        if (S_ISLNK(st.st_mode) && fstatat64(fd, en.nom.c_str(), &st, 0) != 0) st = en.st;
        if (S_ISDIR(st.st_mode)) continue;
        if (unlinkat(fd, en.nom.c_str(), 0) != 0) {
            MessageNiveau2(*this, kMsgSuppression, errno, Affiche(rep + en.nom).c_str());
            close(fd);
            return false;
        }
        bUn = true;
    }
    close(fd);
    return bUn;
}

// fAttribut(name): attribute letters: D directory, H hidden (name beginning with "."), R no
// write permission, N none of them.
CXYString<wchar_t> CComposanteStandard::fAttribut(const wchar_t* pszNom) {
    const std::string nom = SansSeparateurFinal(NomArgument(pszNom));
    const int n = nMode(nom);
    if (n < 0) {
        MessageNiveau2(*this, kMsgAttributs, errno, pszNom);
        return {};
    }
    const uint32_t a = nAttributs(static_cast<uint32_t>(n), PartieNom(nom));
    std::wstring r;
    if (a & kAttrRepertoire) r += L'D';
    if (a & kAttrCache) r += L'H';
    if ((a & kAttrEcriture) == 0) r += L'R';
    if (r.empty()) r = L"N";
    return TexteHote(std::wstring_view(r));
}

// fAttribut(name, letters): R makes the entry read-only (every write permission removed);
// without R the owner may write.  H, S, A, D and N cannot be set here and are ignored.
bool CComposanteStandard::fAttribut(const wchar_t* pszNom, const wchar_t* pszLettres) {
    return fAttributLectureSeule(
        pszNom, std::wstring_view(pszLettres).find_first_of(L"Rr") != std::wstring_view::npos);
}

bool CComposanteStandard::fAttributLectureSeule(const wchar_t* pszNom) {
    const std::string nom = NomArgument(pszNom);
    const int n = nMode(nom);
    if (n < 0) {
        MessageNiveau2(*this, kMsgAttributs, errno, pszNom);
        return false;
    }
    return (static_cast<uint32_t>(n) & kAttrEcriture) == 0;
}

bool CComposanteStandard::fAttributLectureSeule(const wchar_t* pszNom, bool bLectureSeule) {
    const std::string nom = NomArgument(pszNom);
    const int n = nMode(nom);
    const mode_t m = static_cast<mode_t>(n) & 07777;
    if (n < 0 || chmod(nom.c_str(), bLectureSeule ? (m & ~0222) : (m | S_IWUSR)) != 0) {
        MessageNiveau2(*this, kMsgModification, errno, pszNom);
        return false;
    }
    return true;
}

// fCreeLien(target, link[, options]): a symbolic link named `link` pointing to `target`; with
// option 1 an existing link of that name is replaced.  An existing file is never replaced.
bool CComposanteStandard::fCreeLien(const wchar_t* pszCible, const wchar_t* pszLien,
                                    int32_t nOptions) {
    if (!*pszCible || !*pszLien) {
        yv::kit::Leve(*this, erreurs_rep::kNomVide);
        return false;
    }
    const std::string cible = NomArgument(pszCible), lien = NomArgument(pszLien);
    struct stat st {};
    if ((nOptions & 1) && lstat(lien.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        unlink(lien.c_str());
    if (symlink(cible.c_str(), lien.c_str()) != 0) {
        MessageNiveau2(*this, kMsgModification, errno, pszLien);
        return false;
    }
    return true;
}

// fEstUneImage(name): whether the file begins like an image of a common format (PNG, JPEG, GIF,
// BMP, TIFF, WebP, ICO).
bool CComposanteStandard::fEstUneImage(const wchar_t* pszNom) {
    const std::string nom = NomArgument(pszNom);
    const int fd = open(nom.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char t[12] = {};
    const ssize_t n = bEstFichier(nom) ? read(fd, t, sizeof t) : 0;
    close(fd);
    if (n < 4) return false;
    const auto debut = [&](const char* s, size_t k, size_t nDe = 0) {
        return static_cast<size_t>(n) >= nDe + k && memcmp(t + nDe, s, k) == 0;
    };
    return debut("\x89PNG\r\n\x1a\n", 8) || debut("\xff\xd8\xff", 3) || debut("GIF87a", 6) ||
           debut("GIF89a", 6) || debut("BM", 2) || debut("II*\0", 4) || debut("MM\0*", 4) ||
           (debut("RIFF", 4) && debut("WEBP", 4, 8)) || debut("\0\0\1\0", 4);
}

// fFiltreImage(): the filter of image files for a selector, "description\tpatterns".
CXYString<wchar_t> CComposanteStandard::fFiltreImage() {
    return CXYString<wchar_t>(L"Images\t*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff;*.webp;*.ico");
}
