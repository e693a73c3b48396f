#include "files/listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/paths.h"

namespace yv::files {

uint32_t nAttributs(uint32_t nMode, std::string_view nom) {
    uint32_t n = nMode & 0xE1FF;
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
    if (n > s.size()) return 1;
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

bool bFiltreNom(std::string_view masque, std::string_view nom) {
    if (nom == "." || nom == "..") return false;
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
    if (d == nullptr) return errno ? errno : EIO;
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
    if (const int n = nLitRepertoire(m_repertoire, m_noms)) {
        m_nErreur = n;
        m_noms.clear();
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

struct Marcheur {
    std::string_view masque;
    const OptionsParcours& options;
    const RappelEntree& rappel;
    bool bRepertoiresListes;  // directory walk
    Parcours resultat;

    bool bEchec(EtatRecherche eEtat, int nErreur, std::string chemin) {
        resultat.eFin = FinParcours::Echec;
        resultat.eEtat = eEtat;
        resultat.nErreur = nErreur;
        resultat.chemin = std::move(chemin);
        return false;
    }

    // False when the walk must end (stopped or failed).
    bool bParcourt(const std::string& repertoire, bool bRacine) {
        std::vector<std::string> noms;
        if (const int n = nLitRepertoire(repertoire, noms)) {
            // A subdirectory removed meanwhile is no failure; the starting one is.
            if (!bRacine && n == ENOENT) return true;
            return bEchec(EtatRecherche::OuvertureRep, n, repertoire);
        }
        std::vector<Entree> entrees;
        entrees.reserve(noms.size());
        for (auto& nom : noms) {
            Entree e;
            e.repertoire = repertoire;
            e.nom = std::move(nom);
            if (const int n = nLitEntree(e)) {
                if (n == ENOENT) continue;
                return bEchec(EtatRecherche::LectureAttrib, n, e.Complet());
            }
            entrees.push_back(std::move(e));
        }
        for (const Entree& e : entrees) {
            if (options.bCachesExclus && (e.nAttributs & kAttrCache)) continue;
            const bool bRep = e.bRepertoire();
            const bool bListe = bRepertoiresListes ? bRep : (!bRep || options.bAvecRepertoires);
            if (!bListe || !bFiltreNom(masque, e.nom)) continue;
            if (!rappel(e)) {
                resultat.eFin = FinParcours::Arrete;
                return false;
            }
        }
        if (!options.bRecursif) return true;
        for (const Entree& e : entrees) {
            if (!e.bRepertoire() || e.bLien) continue;
            if (options.bSansDescenteCachee && (e.nAttributs & kAttrCache)) continue;
            if (!bParcourt(e.Complet() + "/", false)) return false;
        }
        return true;
    }
};

std::string AvecSeparateur(const std::string& repertoire) {
    if (repertoire.empty() || repertoire.back() == '/') return repertoire;
    return repertoire + "/";
}

}  // namespace

Parcours ParcoursFichiers(const std::string& repertoire, std::string_view masque,
                          const OptionsParcours& options, const RappelEntree& rappel) {
    Marcheur m{masque, options, rappel, false, {}};
    m.bParcourt(AvecSeparateur(repertoire), true);
    return m.resultat;
}

Parcours ParcoursRepertoires(const std::string& repertoire, std::string_view masque,
                             const OptionsParcours& options, const RappelEntree& rappel) {
    Marcheur m{masque, options, rappel, true, {}};
    m.bParcourt(AvecSeparateur(repertoire), true);
    return m.resultat;
}

}  // namespace yv::files
