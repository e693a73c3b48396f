#include "codec/zip_noms.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

namespace yv::codec::zip {
namespace {

std::vector<std::string> Parties(std::string_view chemin) {
    std::vector<std::string> p;
    size_t i = 0;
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

std::string Joint(const std::vector<std::string>& p) {
    std::string s;
    for (const auto& x : p) s += "/" + x;
    return s.empty() ? "/" : s;
}

// A folder already open higher up the walk (reached again through a link) is not entered
// again: a link to an ancestor would otherwise repeat the tree at every level, and two such
// links double it at every level.
struct Dossier {
    dev_t dev;
    ino_t ino;
};

bool Parcourt(const std::string& racine, const std::string& relatif, bool bRecursif,
              std::vector<std::string>& fichiers, std::vector<std::string>& dossiers,
              std::vector<Dossier>& ouverts) {
    if (ouverts.size() > 64) return true;  // absurdly deep: stop there
    DIR* d = ::opendir((racine + (relatif.empty() ? "" : "/" + relatif)).c_str());
    if (!d) return false;
    std::vector<std::string> noms;
    while (dirent64* e = ::readdir64(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") noms.push_back(n);
    }
    ::closedir(d);
    std::sort(noms.begin(), noms.end());
    for (const auto& n : noms) {
        const std::string rel = relatif.empty() ? n : relatif + "/" + n;
        struct stat64 st;
        if (::stat64((racine + "/" + rel).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!bRecursif) continue;
            const bool bBoucle = std::any_of(ouverts.begin(), ouverts.end(), [&](const Dossier& o) {
                return o.dev == st.st_dev && o.ino == st.st_ino;
            });
            if (bBoucle) continue;
            dossiers.push_back(rel + "/");
            ouverts.push_back({st.st_dev, st.st_ino});
            Parcourt(racine, rel, true, fichiers, dossiers, ouverts);
            ouverts.pop_back();
        } else if (S_ISREG(st.st_mode)) {
            fichiers.push_back(rel);
        }
    }
    return true;
}

}  // namespace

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
    for (size_t i = chemin.find('/', 1); i != std::string::npos; i = chemin.find('/', i + 1)) {
        const std::string d = chemin.substr(0, i);
        if (::mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) return false;
        struct stat64 st;
        if (::stat64(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

bool ListeDossier(const std::string& dossier, bool bRecursif, std::vector<std::string>& fichiers,
                  std::vector<std::string>& sousDossiers) {
    std::vector<Dossier> ouverts;
    struct stat64 st;
    if (::stat64(dossier.c_str(), &st) == 0) ouverts.push_back({st.st_dev, st.st_ino});
    return Parcourt(dossier, "", bRecursif, fichiers, sousDossiers, ouverts);
}

}  // namespace yv::codec::zip
