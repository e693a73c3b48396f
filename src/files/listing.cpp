/*
 * Lists directory entries whose names match a '*' and '?' mask. CRecherche reads every name of one
 * directory up front, then each Suivant takes the next name that passes the mask, stats it and
 * checks its attribute bits, keeping its place in m_nIndex; Premier restarts it. ParcoursFichiers
 * and ParcoursRepertoires walk a tree with ParcoursArbre instead: the visitor CListe hands each
 * matching entry to the caller's callback and decides where to descend, and Liste turns the walk's
 * outcome into a Parcours.
 */
#include "files/listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/listing_tree.h"
#include "files/paths.h"

namespace yv::files {

uint32_t nAttributs(uint32_t nMode, std::string_view nom) {
    uint32_t n = nMode & 0xE1FF;
    // A name starting with '.', such as .profile, is hidden whatever its mode.
    if (!nom.empty() && nom[0] == '.') n |= kAttrCache;
    return n;
}

namespace {

// Bytes of the character at the start of s (a UTF-8 sequence, or one stray byte).
size_t nCaractere(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    size_t n = b < 0x80             ? 1
               : (b & 0xE0) == 0xC0 ? 2
               : (b & 0xF0) == 0xE0 ? 3
               : (b & 0xF8) == 0xF0 ? 4
                                    : 1;
    // The lead byte gives the length (C3 A9 gives 2); a truncated sequence or a bad continuation
    // byte counts as 1, so a scan always moves on.
    if (n > s.size()) return 1;
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

bool bFiltreNom(std::string_view masque, std::string_view nom) {
    // These two names never match, not even the mask "*".
    if (nom == "." || nom == "..") return false;
    // Bytes compare exactly; '?' takes one whole UTF-8 character. On a mismatch the last '*' takes
    // one more character and matching resumes after it: with "*.txt" and "a.txt", '.' fails on
    // 'a', the star takes "a", then the rest matches.
    size_t m = 0, n = 0;
    size_t mEtoile = std::string_view::npos, nEtoile = 0;
    while (n < nom.size()) {
        if (m < masque.size() && masque[m] == '*') {
            mEtoile = ++m;
            nEtoile = n;
            continue;
        }
        if (m < masque.size()) {
            if (masque[m] == '?') {
                m += 1;
                n += nCaractere(nom.substr(n));
                continue;
            }
            if (masque[m] == nom[n]) {
                ++m, ++n;
                continue;
            }
        }
        // Mismatch: let the last "*" take one more character, or fail.
        if (mEtoile == std::string_view::npos) return false;
        nEtoile += nCaractere(nom.substr(nEtoile));
        m = mEtoile;
        n = nEtoile;
    }
    while (m < masque.size() && masque[m] == '*') ++m;
    return m == masque.size();
}

int nLitRepertoire(const std::string& repertoire, std::vector<std::string>& noms) {
    noms.clear();
    DIR* d = opendir(repertoire.empty() ? "." : repertoire.c_str());
    // An opendir failure that leaves errno at 0 is still reported, as EIO.
    if (d == nullptr) return errno ? errno : EIO;
    // readdir answers null both at the end and on error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") noms.emplace_back(n);
        errno = 0;
    }
    const int nErreur = errno;
    closedir(d);
    return nErreur;
}

int nLitEntree(Entree& e) {
    const std::string complet = e.Complet();
    struct stat st {};
    if (lstat(complet.c_str(), &st) != 0) return errno;
    e.bLien = S_ISLNK(st.st_mode);
    if (e.bLien && stat(complet.c_str(), &st) != 0) {
        // A dangling link: describe the link itself.
        if (lstat(complet.c_str(), &st) != 0) return errno;
    }
    e.nAttributs = nAttributs(st.st_mode, e.nom);
    e.nTaille = static_cast<int64_t>(st.st_size);
    e.nDateModif = static_cast<int64_t>(st.st_mtime);
    return 0;
}

EtatRecherche CRecherche::Premier(std::string_view cheminMasque, uint32_t nRequis, uint32_t nExclus,
                                  Entree& e) {
    Ferme();
    m_repertoire = std::string(PartieRepertoire(cheminMasque));
    m_masque = std::string(PartieNom(cheminMasque));
    m_nRequis = nRequis;
    m_nExclus = nExclus;
    // Every name is read now; filtering and stat happen later, one name per Suivant.
    if (const int n = nLitRepertoire(m_repertoire, m_noms)) {
        m_nErreur = n;
        m_noms.clear();
        // A missing directory, or a directory part that is not a directory, means no match rather
        // than an error.
        return n == ENOENT || n == ENOTDIR ? EtatRecherche::Aucun : EtatRecherche::OuvertureRep;
    }
    return Suivant(e);
}

EtatRecherche CRecherche::Suivant(Entree& e) {
    while (m_nIndex < m_noms.size()) {
        const std::string& nom = m_noms[m_nIndex++];
        if (!bFiltreNom(m_masque, nom)) continue;
        e = Entree{};
        e.repertoire = m_repertoire;
        e.nom = nom;
        if (const int n = nLitEntree(e)) {
            if (n == ENOENT) continue;  // removed since the directory was read
            m_nErreur = n;
            return EtatRecherche::LectureAttrib;
        }
        // All required bits and no excluded bit: with nRequis kAttrCache and nExclus 0, only dot
        // names pass.
        if ((e.nAttributs & m_nRequis) != m_nRequis || (e.nAttributs & m_nExclus) != 0) continue;
        return EtatRecherche::Ok;
    }
    return EtatRecherche::Aucun;
}

void CRecherche::Ferme() {
    m_noms.clear();
    m_nIndex = 0;
    m_nErreur = 0;
}

namespace {

// The listings over the tree walk: each directory's entries that match, then its subdirectories.
class CListe : public CVisiteurArbre {
  public:
    CListe(std::string_view masque, const OptionsParcours& options, const RappelEntree& rappel,
           bool bRepertoiresListes)
        : m_masque(masque),
          m_options(options),
          m_rappel(rappel),
          m_bRepertoiresListes(bRepertoiresListes) {}

    Suite Element(const ElementArbre& el) override {
        const bool bCache = el.nom[0] == '.';
        if (!(m_options.bCachesExclus && bCache) && bFiltreNom(m_masque, el.nom)) {
            // A symbolic link is described by the file it points to (a dangling one by itself).
            struct stat64 st = el.st;
            const bool bLien = S_ISLNK(el.st.st_mode);
            // With flags 0, fstatat64 follows the link relative to the walked directory's
            // descriptor.
            if (bLien && fstatat64(el.nFdRep, el.nom.c_str(), &st, 0) != 0) st = el.st;
            const bool bRep = S_ISDIR(st.st_mode);
            // Directory listings take only directories; file listings take non-directories, and
            // directories too when bAvecRepertoires is set.
            if (m_bRepertoiresListes ? bRep : (!bRep || m_options.bAvecRepertoires)) {
                Entree e;
                e.repertoire = el.repertoire;
                e.nom = el.nom;
                e.bLien = bLien;
                e.nAttributs = nAttributs(st.st_mode, e.nom);
                e.nTaille = static_cast<int64_t>(st.st_size);
                e.nDateModif = static_cast<int64_t>(st.st_mtime);
                if (!m_rappel(e)) return Suite::Arreter;
            }
        }
        // Descent looks at el.st, not the followed st, so a link to a directory may be listed as
        // one but is never entered; descent also ignores the mask.
        if (!m_options.bRecursif || !S_ISDIR(el.st.st_mode)) return Suite::Continuer;
        if (m_options.bSansDescenteCachee && bCache) return Suite::Continuer;
        return Suite::Entrer;
    }

  private:
    // Views and references into Liste's arguments: the visitor must not outlive that call.
    std::string_view m_masque;
    const OptionsParcours& m_options;
    const RappelEntree& m_rappel;
    bool m_bRepertoiresListes;
};

Parcours Liste(const std::string& repertoire, std::string_view masque,
               const OptionsParcours& options, const RappelEntree& rappel, bool bRepertoires) {
    CListe liste(masque, options, rappel, bRepertoires);
    const BilanArbre b = ParcoursArbre(repertoire, liste);
    Parcours p;
    switch (b.eFin) {
        case FinArbre::Complet:
            return p;
        case FinArbre::Arrete:
            p.eFin = FinParcours::Arrete;
            return p;
        case FinArbre::Echec:
            break;
    }
    p.eFin = FinParcours::Echec;
    p.nErreur = b.nErreur;
    p.chemin = b.chemin;
    // The failed step picks the state; any step other than reading or attributes counts as opening
    // the directory.
    p.eEtat = b.eEtape == EtapeArbre::Lecture     ? EtatRecherche::LectureRep
              : b.eEtape == EtapeArbre::Attributs ? EtatRecherche::LectureAttrib
                                                  : EtatRecherche::OuvertureRep;
    return p;
}

}  // namespace

Parcours ParcoursFichiers(const std::string& repertoire, std::string_view masque,
                          const OptionsParcours& options, const RappelEntree& rappel) {
    return Liste(repertoire, masque, options, rappel, false);
}

Parcours ParcoursRepertoires(const std::string& repertoire, std::string_view masque,
                             const OptionsParcours& options, const RappelEntree& rappel) {
    return Liste(repertoire, masque, options, rappel, true);
}

}  // namespace yv::files
