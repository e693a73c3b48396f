// INI files kept parsed between calls (see ini_cache.h), and the reads and writes of
// ini_core.h that go through them.
#include "datautil/ini_cache.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>

#include "datautil/ini_core.h"

namespace yv::ini {

namespace {

struct Entree {
    std::string chemin;
    Identite id;
    bool bStable = false;  // the identity alone tells a change (see ini_cache.h)
    std::string octets;    // the file's bytes, to check an entry that is not stable yet
    Document doc;
    Index index;
    bool bIndexe = false;
    size_t nEmpreinte = 0;
    uint64_t nUsage = 0;
};

struct Cache {
    std::mutex verrou;
    std::list<Entree> entrees;
    uint64_t nHorloge = 0;
    uint64_t nAnalyses = 0;
    uint64_t nVerifications = 0;
};

Cache& LeCache() {
    static Cache c;
    return c;
}

int64_t Maintenant() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Whether the identity read at `t` tells any later change: both times are older than the
// margin, so a change after `t` gives at least one of them a new value.
bool bStable(const Identite& id, int64_t t) {
    return t - std::max(id.nModification, id.nChangement) > cache::kMargeNs;
}

// Estimated memory of an entry: bytes, lines and the index it will have.
size_t Empreinte(const Entree& e) {
    size_t n = sizeof(Entree) + e.chemin.capacity() + e.octets.capacity();
    n += e.doc.lignes.capacity() * sizeof(std::wstring);
    for (const std::wstring& l : e.doc.lignes)
        if (l.capacity() > 3) n += (l.capacity() + 1) * sizeof(wchar_t);  // beyond the SSO room
    n += e.doc.lignes.size() * sizeof(std::pair<uint64_t, uint32_t>);
    return n;
}

size_t Total(const Cache& c) {
    size_t n = 0;
    for (const Entree& e : c.entrees) n += e.nEmpreinte;
    return n;
}

std::list<Entree>::iterator Cherche(Cache& c, const std::string& chemin) {
    return std::find_if(c.entrees.begin(), c.entrees.end(),
                        [&](const Entree& e) { return e.chemin == chemin; });
}

void Oublie(Cache& c, const Entree* e) {
    c.entrees.remove_if([e](const Entree& x) { return &x == e; });
}

// Makes room for `n` more bytes and one more entry (least recently used first); false when
// `n` alone is beyond the budget.
bool bPlace(Cache& c, size_t n, const Entree* garde = nullptr) {
    if (n > cache::kMaxOctets) return false;
    for (;;) {
        size_t total = 0, nAutres = 0;
        auto vieille = c.entrees.end();
        for (auto it = c.entrees.begin(); it != c.entrees.end(); ++it) {
            if (&*it == garde) continue;
            total += it->nEmpreinte;
            ++nAutres;
            if (vieille == c.entrees.end() || it->nUsage < vieille->nUsage) vieille = it;
        }
        if (nAutres < cache::kMaxFichiers && total + n <= cache::kMaxOctets) return true;
        c.entrees.erase(vieille);
    }
}

// Parses bytes just read and keeps them when they fit the budget; else they live in `local`
// for this call only.
Entree* Garde(Cache& c, const std::string& chemin, std::string&& octets, const Identite& id,
              int64_t t, Entree& local) {
    ++c.nAnalyses;
    Entree e;
    e.chemin = chemin;
    e.id = id;
    e.bStable = bStable(id, t);
    e.doc = Decode(octets);
    e.octets = std::move(octets);
    e.nEmpreinte = Empreinte(e);
    e.nUsage = ++c.nHorloge;
    if (!bPlace(c, e.nEmpreinte)) {
        local = std::move(e);
        return &local;
    }
    c.entrees.push_front(std::move(e));
    return &c.entrees.front();
}

// The document of a file, current with the file: a kept entry, or `local` for a file too large
// to keep; null when the file cannot be read (missing, not a regular file).
Entree* Courante(Cache& c, const std::string& chemin, Entree& local) {
    auto it = Cherche(c, chemin);
    Identite id;
    if (!bIdentite(chemin, id)) {
        if (it != c.entrees.end()) c.entrees.erase(it);
        return nullptr;
    }
    if (it != c.entrees.end() && it->id == id && it->bStable) {
        it->nUsage = ++c.nHorloge;
        return &*it;
    }
    const int64_t t = Maintenant();
    std::string octets;
    Identite lu;
    if (LitOctets(chemin, octets, &lu) != Statut::Ok) {
        if (it != c.entrees.end()) c.entrees.erase(it);
        return nullptr;
    }
    if (it != c.entrees.end()) {
        if (it->id == id) ++c.nVerifications;
        if (it->id == lu && it->octets == octets) {
            it->bStable = bStable(lu, t);
            it->nUsage = ++c.nHorloge;
            return &*it;
        }
        c.entrees.erase(it);
    }
    return Garde(c, chemin, std::move(octets), lu, t, local);
}

}  // namespace

std::wstring LitValeur(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
                       const wchar_t* pszDefaut) {
    Cache& c = LeCache();
    std::lock_guard verrou(c.verrou);
    Entree local;
    Entree* e = Courante(c, chemin, local);
    std::wstring r;
    Statut s = Statut::Absent;
    if (e == &local) {
        s = Lit(e->doc, pszSection, pszCle, r);
    } else if (e) {
        if (!e->bIndexe) {
            e->index = Indexe(e->doc);
            e->bIndexe = true;
        }
        s = Lit(e->doc, e->index, pszSection, pszCle, r);
    }
    if (s != Statut::Ok) return pszDefaut ? pszDefaut : L"";
    return r;
}

Statut Edite(const std::string& chemin, const std::function<bool(Document&)>& modification) {
    Cache& c = LeCache();
    std::lock_guard verrou(c.verrou);
    Entree local;
    Entree* e = Courante(c, chemin, local);
    if (!e) {
        if (access(chemin.c_str(), F_OK) == 0) return Statut::Ecriture;  // exists, unreadable
        local.chemin = chemin;
        e = &local;
    }
    // From here the kept document may differ from the file until it is written: any failure
    // forgets it.
    const bool bGarde = e != &local;
    std::string octets;
    Statut s = Statut::Ok;
    try {
        if (!modification(e->doc)) return Statut::Ok;
        e->bIndexe = false;
        e->index = Index{};
        if (!Encode(e->doc, octets)) {
            s = Statut::Caracteres;
        } else {
            s = EcritOctets(chemin, octets, &e->id);
        }
    } catch (...) {
        if (bGarde) Oublie(c, e);
        throw;
    }
    if (s != Statut::Ok) {
        if (bGarde) Oublie(c, e);
        return s;
    }
    // The written bytes are the file now: kept, so that the next call parses nothing.
    e->octets = std::move(octets);
    e->bStable = false;
    e->nUsage = ++c.nHorloge;
    e->nEmpreinte = Empreinte(*e);
    if (!bPlace(c, e->nEmpreinte, bGarde ? e : nullptr)) {
        if (bGarde) Oublie(c, e);
    } else if (!bGarde) {
        c.entrees.push_front(std::move(local));
    }
    return Statut::Ok;
}

Statut Ecrit(const std::string& chemin, const wchar_t* pszSection, const wchar_t* pszCle,
             const wchar_t* pszValeur) {
    if (!pszSection) return Statut::Ecriture;
    if (const Statut v = VerifieEcriture(pszSection, pszCle, pszValeur); v != Statut::Ok) return v;
    return Edite(chemin,
                 [&](Document& doc) { return Modifie(doc, pszSection, pszCle, pszValeur); });
}

namespace cache {

Statistiques Etat() {
    Cache& c = LeCache();
    std::lock_guard verrou(c.verrou);
    return {c.nAnalyses, c.nVerifications, c.entrees.size(), Total(c)};
}

void Vide() {
    Cache& c = LeCache();
    std::lock_guard verrou(c.verrou);
    c.entrees.clear();
}

}  // namespace cache

}  // namespace yv::ini
