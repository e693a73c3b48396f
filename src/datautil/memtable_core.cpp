// Memory tables: records, index, zone growth, spill file, sorting and searching.  The format
// and the rules are described in memtable_core.h.
#include "datautil/memtable_core.h"

#include "datautil/casse.h"
#include "runtime/locale_c.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>

namespace yv::mem {

namespace {

// Appends smaller than this collect in memory and go out in one write; a single append of this
// size or more is written straight to the file once the buffer is empty.
constexpr size_t kTamponFichier = 1 << 20;  // write buffer of the spill file

bool bNumeriqueType(char c) {
    return c == 'D' || c == 'E' || c == 'F' || c == 'L' || c == 'Q';
}

// Copies through memcpy, since record fields sit at any byte offset and are not aligned for V.
template <typename V>
V LitValeur(const std::byte* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The number a key stands for. Binary types need their full width, or they count as 0. 'W' text is
// read in 4-byte units up to the first zero unit, and any other text as narrow bytes; both are
// parsed in the C locale, so "12.5abc" gives 12.5 and text without a leading number gives 0.
long double ValeurNombre(const Champ& c) {
    const std::byte* p = c.octets.data();
    size_t n = c.octets.size();
    switch (c.cType) {
        case 'D':
            return n >= 8 ? LitValeur<double>(p) : 0;
        case 'F':
            return n >= 4 ? LitValeur<float>(p) : 0;
        case 'E':
            return n >= 2 ? LitValeur<int16_t>(p) : 0;
        case 'L':
            return n >= 4 ? LitValeur<int32_t>(p) : 0;
        case 'Q':
            return n >= 8 ? static_cast<long double>(LitValeur<int64_t>(p)) : 0;
        case 'W': {
            std::wstring s;
            for (size_t i = 0; i + 4 <= n; i += 4) {
                wchar_t w = LitValeur<wchar_t>(p + i);
                if (!w) break;
                s += w;
            }
            const yv::rt::CLocaleC c;  // keys hold "." whatever the user's locale
            return wcstold(s.c_str(), nullptr);
        }
        default: {
            std::string s(reinterpret_cast<const char*>(p), n);
            const yv::rt::CLocaleC c;
            return strtold(s.c_str(), nullptr);
        }
    }
}

// Three-way order of two numbers. A NaN is neither below nor above anything, so it compares equal
// to every value.
int nCompareNombres(long double a, long double b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Byte-wise order with the shorter key first on a common prefix ("ab" before "abc"). A key of
// exactly one byte is the smallest of all: two such keys compare equal whatever their byte, and
// one sorts before any key of another length, the empty key included.
int nCompareTextes(std::span<const std::byte> a, std::span<const std::byte> b) {
    if (a.size() == 1 || b.size() == 1) {
        if (a.size() == b.size()) return 0;
        return a.size() == 1 ? -1 : 1;
    }
    size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The index: blocks of 16000 positions, all full but the last.
class Index {
  public:
    int32_t nNombre() const { return m_nNombre; }
    // No bounds check: i must be below nNombre().
    uint64_t& operator[](int32_t i) {  // 0-based
        return m_blocs[static_cast<size_t>(i) / kEntreesParBloc]
                      [static_cast<size_t>(i) % kEntreesParBloc];
    }
    // Adds a block only when every block is full, so the first entry allocates the first block.
    // The count stops at INT32_MAX - 1. On failure the index is left as it was.
    bool bAjoute(uint64_t v) {
        if (static_cast<size_t>(m_nNombre) == m_blocs.size() * kEntreesParBloc) {
            if (m_nNombre == INT32_MAX - 1) return false;
            std::unique_ptr<uint64_t[]> bloc(new (std::nothrow) uint64_t[kEntreesParBloc]);
            if (!bloc) return false;
            try {
                m_blocs.push_back(std::move(bloc));
            } catch (...) {
                return false;
            }
        }
        (*this)[m_nNombre++] = v;
        return true;
    }
    // Shifts every later entry down by one, so the cost grows with the entries after i. The last
    // block is dropped once the count fits in the blocks before it, which keeps "all full but the
    // last". At least one block stays.
    void Retire(int32_t i) {
        for (int32_t k = i; k + 1 < m_nNombre; ++k) (*this)[k] = (*this)[k + 1];
        --m_nNombre;
        if (m_blocs.size() > 1 &&
            static_cast<size_t>(m_nNombre) <= (m_blocs.size() - 1) * kEntreesParBloc) {
            m_blocs.pop_back();
        }
    }
    // Keeps only the entries for which f is true, in order.
    template <typename F>
    void Filtre(F f) {
        int32_t j = 0;
        for (int32_t i = 0; i < m_nNombre; ++i) {
            if (f((*this)[i])) (*this)[j++] = (*this)[i];
        }
        m_nNombre = j;
        while (m_blocs.size() > 1 &&
               static_cast<size_t>(m_nNombre) <= (m_blocs.size() - 1) * kEntreesParBloc) {
            m_blocs.pop_back();
        }
    }
    size_t nBlocs() const { return m_blocs.size(); }

  private:
    std::vector<std::unique_ptr<uint64_t[]>> m_blocs;
    int32_t m_nNombre = 0;
};

// The spill file: unlinked at creation, appended through a buffer, read through a mapping.
class FichierTemp {
  public:
    ~FichierTemp() { Ferme(); }
    // mkostemp needs a writable copy of the template. The name is unlinked at once: the data stays
    // reachable through the descriptor and disappears with it, even if the process dies.
    bool bOuvre(const std::string& rep) {
        std::string modele = rep + "/ZTXXXXXX";
        std::vector<char> nom(modele.begin(), modele.end());
        nom.push_back('\0');
        m_fd = mkostemp(nom.data(), O_CLOEXEC);
        if (m_fd < 0) return false;
        unlink(nom.data());
        return true;
    }
    bool bOuvert() const { return m_fd >= 0; }
    // Leaves the object as new: no mapping, no descriptor, an empty buffer and size 0, so offsets
    // start again at 0 after a reopen.
    void Ferme() {
        if (m_map) munmap(m_map, m_tailleMap);
        m_map = nullptr;
        m_tailleMap = 0;
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
        m_tampon.clear();
        m_tampon.shrink_to_fit();
        m_ecrit = 0;
    }
    // Offsets of appended bytes are counted in this total, written bytes and buffered bytes
    // together.
    uint64_t nTaille() const { return m_ecrit + m_tampon.size(); }
    // Appends bytes; returns false on a write error.
    bool bAjoute(const std::byte* p, size_t n) {
        if (m_tampon.size() + n > kTamponFichier && !bVide()) return false;
        try {
            if (n >= kTamponFichier) return bEcrit(p, n);
            m_tampon.insert(m_tampon.end(), p, p + n);
        } catch (...) {
            return false;
        }
        return true;
    }
    // Address of n bytes at offset, or null on failure.
    const std::byte* pLit(uint64_t offset, size_t n) {
        if (offset + n > nTaille()) return nullptr;
        // Because offset + n is within nTaille(), a read starting in the buffer lies wholly inside
        // it.
        if (offset >= m_ecrit) return m_tampon.data() + (offset - m_ecrit);
        if (offset + n > m_ecrit) {  // straddles the buffer: write it out first
            if (!bVide()) return nullptr;
        }
        if (offset + n > m_tailleMap) {
            if (m_map) munmap(m_map, m_tailleMap);
            m_map = nullptr;
            m_tailleMap = 0;
            if (m_ecrit > SIZE_MAX) return nullptr;
            // Maps every byte written so far, read-only, so one mapping serves every later read
            // below that size.
            void* p = mmap(nullptr, static_cast<size_t>(m_ecrit), PROT_READ, MAP_SHARED, m_fd, 0);
            if (p == MAP_FAILED) return nullptr;
            m_map = static_cast<std::byte*>(p);
            m_tailleMap = static_cast<size_t>(m_ecrit);
        }
        return m_map + offset;
    }
    // Writes the buffer out; afterwards every byte is readable through the mapping.
    bool bVide() {
        if (m_tampon.empty()) return true;
        if (!bEcrit(m_tampon.data(), m_tampon.size())) return false;
        m_tampon.clear();
        return true;
    }

  private:
    // Writes at m_ecrit and retries on EINTR. Partial writes continue from where they stopped,
    // each one advancing m_ecrit. A write of zero bytes counts as a failure.
    bool bEcrit(const std::byte* p, size_t n) {
        while (n) {
            ssize_t r = pwrite(m_fd, p, n, static_cast<off_t>(m_ecrit));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
            m_ecrit += static_cast<uint64_t>(r);
        }
        return true;
    }

    int m_fd = -1;
    uint64_t m_ecrit = 0;
    std::vector<std::byte> m_tampon;
    std::byte* m_map = nullptr;
    size_t m_tailleMap = 0;
};

// A key seen by the sorted view: its first 8 bytes in an integer, compared before the key
// itself (most comparisons of long text keys end there, without touching the record).
struct CleVue {
    uint64_t prefixe = 0;
    Champ cle;
};

bool bTexteType(char c) {
    return c == 'B' || c == 'T' || c == 'W';
}

// Packs the first 8 bytes with the first byte highest, so comparing prefixes as integers gives the
// same order as memcmp on those bytes. "ABCDEFGH…" gives 0x4142434445464748. Other keys keep
// prefix 0.
CleVue Vue(const Champ& c) {
    CleVue v{0, c};
    if (bTexteType(c.cType) && c.octets.size() >= 8) {
        for (size_t i = 0; i < 8; ++i)
            v.prefixe = (v.prefixe << 8) | static_cast<uint8_t>(c.octets[i]);
    }
    return v;
}

// Copies of keys that must outlive the read that gave them.  The copies go into blocks that
// never move, so a view into the arena stays valid until the arena is emptied.
class Arene {
  public:
    // Copies the bytes and gives their new place; false when memory runs out.
    bool bCopie(std::span<const std::byte> o, std::span<const std::byte>& copie) {
        if (o.empty()) {
            copie = {};
            return true;
        }
        if (o.size() > m_libre) {
            // Blocks double from 4 KB up to 1 MB: a few keys cost little, many cost few blocks.
            const size_t n = std::max(o.size(), std::clamp(2 * m_taille, kPremierBloc, kBloc));
            std::unique_ptr<std::byte[]> bloc(new (std::nothrow) std::byte[n]);
            if (!bloc) return false;
            try {
                m_blocs.push_back(std::move(bloc));
            } catch (...) {
                return false;
            }
            m_libre = n;
            m_taille = n;
        }
        std::byte* p = m_blocs.back().get() + (m_taille - m_libre);
        std::memcpy(p, o.data(), o.size());
        m_libre -= o.size();
        copie = {p, o.size()};
        return true;
    }
    // Invalidates every span handed out so far.
    void Vide() {
        m_blocs.clear();
        m_libre = m_taille = 0;
    }

  private:
    static constexpr size_t kPremierBloc = size_t{4} << 10;
    static constexpr size_t kBloc = size_t{1} << 20;
    std::vector<std::unique_ptr<std::byte[]>> m_blocs;
    size_t m_libre = 0;   // bytes left in the last block
    size_t m_taille = 0;  // size of the last block
};

}  // namespace

class Table {
  public:
    std::wstring nom;
    // Allocated with calloc/realloc and released with free in the destructor.
    std::byte* zone = nullptr;
    // Also the boundary of index entries. A value below capacite is an offset in the zone; a value
    // at or above it is capacite plus an offset in the spill file. The zone grows only while no
    // file is open, so this boundary stays fixed for as long as file entries exist.
    uint32_t capacite = 0;
    uint32_t utilise = 0;
    Index index;
    FichierTemp fichier;
    // This table's share of the growths counted by the context (m_nCroissances), subtracted again
    // by Detruit.
    uint16_t croissances = 0;
    int32_t enMemoire = 0;
    int32_t enFichier = 0;
    // The longest record appended, length word excluded.
    uint32_t plusLong = 0;
    // Set by a failed realloc: from then on the table never tries to grow and goes straight to the
    // file.
    bool croissanceEchouee = false;
    bool trie = false;
    bool croissant = false;
    bool numerique = false;
    // The 1-based cursor; 0 when none.
    int32_t position = 0;
    bool trouve = false;
    bool enDehors = false;
    bool avantDebut = false;
    bool apresFin = false;
    bool parcoursValide = false;
    Table* suivante = nullptr;
    // Keys in index order while the table stays sorted: binary searches read them without
    // decoding records.  Emptied by any change of the index or the records.
    std::vector<CleVue> vueTriee;
    // The prefixes alone, when every key is a text of 8 bytes or more in an ascending
    // non-numeric order: a first binary search over this compact array narrows the search to
    // the keys sharing the searched prefix.
    std::vector<uint64_t> prefixes;
    // The keys of the records in the file that vueTriee shows: a read of the file may remap
    // it, and a view into the old mapping would then point at nothing.
    Arene clesFichier;

    ~Table() { std::free(zone); }

    // Forgets the views kept on keys: called whenever the index, the zone or the file changes.
    void OublieVues() {
        vueTriee.clear();
        prefixes.clear();
        clesFichier.Vide();
    }

    // Address of the record at index entry v (its bytes after the length word), or null.
    const std::byte* pEnregistrement(uint64_t v, uint32_t& longueur) {
        const std::byte* p;
        if (v < capacite) {
            if (v + 4 > utilise) return nullptr;
            p = zone + v;
            longueur = LitValeur<uint32_t>(p);
            if (v + 4 + longueur > utilise) return nullptr;
            return p + 4;
        }
        uint64_t off = v - capacite;
        p = fichier.pLit(off, 4);
        if (!p) return nullptr;
        longueur = LitValeur<uint32_t>(p);
        p = fichier.pLit(off, 4 + static_cast<size_t>(longueur));
        return p ? p + 4 : nullptr;
    }
    // Record body: byte 1 key type, bytes 2-3 key length k, key at 4, then value type at 4+k,
    // value length n at 5+k, value at 7+k. The lengths are checked against l before any slice is
    // made. The slices point into the zone or the mapping and do not own their bytes.
    bool bDecoupe(uint64_t v, Enregistrement& e) {
        uint32_t l = 0;
        const std::byte* p = pEnregistrement(v, l);
        if (!p || l < 7) return false;
        uint16_t k = LitValeur<uint16_t>(p + 2);
        if (7u + k > l) return false;
        uint16_t n = LitValeur<uint16_t>(p + 5 + k);
        if (7u + k + n > l) return false;
        e.cle.cType = static_cast<char>(p[1]);
        e.cle.octets = {p + 4, k};
        e.valeur.cType = static_cast<char>(p[4 + k]);
        e.valeur.octets = {p + 7 + k, n};
        return true;
    }
    // The key of index entry v, seen where it stays put as long as the views are kept: a
    // record of the zone in place (the zone moves only when it grows, and growing forgets the
    // views), a record of the file copied into the arena.
    Statut CleStable(uint64_t v, Arene& arene, Champ& cle) {
        Enregistrement e;
        if (!bDecoupe(v, e)) return Statut::Fichier;
        cle = e.cle;
        // Zone keys are kept in place. File keys are copied, because a later file read may unmap
        // them.
        if (v >= capacite && !arene.bCopie(e.cle.octets, cle.octets)) return Statut::Memoire;
        return Statut::Ok;
    }
    // Sum of the bytes of the records the index reaches, length words included.
    uint64_t nOctetsVivants() {
        uint64_t total = 0;
        for (int32_t i = 0; i < index.nNombre(); ++i) {
            uint32_t l = 0;
            if (pEnregistrement(index[i], l)) total += uint64_t{l} + 4;
        }
        return total;
    }
    // Before the start the cursor can still walk forward (parcoursValide); after the end it
    // cannot.
    void Hors(bool bAvant) {
        trouve = false;
        enDehors = true;
        avantDebut = bAvant;
        apresFin = !bAvant;
        parcoursValide = bAvant;
    }
    void Dedans(int32_t n) {
        position = n;
        trouve = true;
        enDehors = avantDebut = apresFin = false;
        parcoursValide = true;
    }
};

// Two numeric keys, or any keys of a numeric table, compare by value, so "12" equals L 12.
// Otherwise numeric keys sort before texts, and texts compare by bytes.
int nCompareCles(const Champ& a, const Champ& b, bool bNumerique) {
    bool na = bNumeriqueType(a.cType), nb = bNumeriqueType(b.cType);
    if (na && nb) return nCompareNombres(ValeurNombre(a), ValeurNombre(b));
    if (bNumerique) return nCompareNombres(ValeurNombre(a), ValeurNombre(b));
    if (na != nb) return na ? -1 : 1;
    return nCompareTextes(a.octets, b.octets);
}

Contexte::Contexte() {
    // An empty TMPDIR counts as unset.
    const char* t = getenv("TMPDIR");
    m_repTemp = (t && *t) ? t : "/tmp";
}

Contexte::~Contexte() {
    while (m_pPremiere) Detruit(m_pPremiere);
}

// Upper-cased and cut to kLongueurNom characters.
std::wstring Contexte::NomCanonique(const wchar_t* pszNom) {
    std::wstring s;
    for (size_t i = 0; pszNom[i] && i < kLongueurNom; ++i) s += casse::Majuscule(pszNom[i]);
    return s;
}

// An empty name means the table used last, which may be null. A null name means the default table.
// Only the first kLongueurNom characters count, so longer names that differ beyond them match the
// same table. bMemorise makes the found table the last used one.
Table* Contexte::pTrouve(const wchar_t* pszNom, bool bMemorise) const {
    if (pszNom && !*pszNom) return m_pDerniere;
    const wchar_t* psz = pszNom ? pszNom : L"YVMEMDEF";
    // Compared in place with the canonical names (no string built: this runs at every call).
    auto bMeme = [psz](const std::wstring& canon) {
        size_t i = 0;
        for (; i < kLongueurNom && psz[i]; ++i) {
            if (i >= canon.size() || casse::Majuscule(psz[i]) != canon[i]) return false;
        }
        return i == canon.size();
    };
    for (Table* t = m_pPremiere; t; t = t->suivante) {
        if (bMeme(t->nom)) {
            if (bMemorise) m_pDerniere = t;
            return t;
        }
    }
    return nullptr;
}

bool Contexte::bExiste(const wchar_t* pszNom) const {
    return pTrouve(pszNom, false) != nullptr;
}

// Clears the default and last-used pointers when they name t, so neither keeps pointing at freed
// memory. The growth total is reduced without going below zero.
void Contexte::Detruit(Table* t) {
    for (Table** pp = &m_pPremiere; *pp; pp = &(*pp)->suivante) {
        if (*pp == t) {
            *pp = t->suivante;
            break;
        }
    }
    if (m_pDefaut == t) m_pDefaut = nullptr;
    if (m_pDerniere == t) m_pDerniere = nullptr;
    m_nCroissances =
        static_cast<uint16_t>(m_nCroissances - std::min(m_nCroissances, t->croissances));
    --m_nTables;
    delete t;
}

// An empty name is taken as null here, so Cree(L"") makes the default table and not the last used
// one. A table of the same name is destroyed first, with its records. The new table goes first in
// the list and becomes the last used.
Statut Contexte::Cree(const wchar_t* pszNom) {
    if (pszNom && !*pszNom) pszNom = nullptr;
    if (Table* ancienne = pTrouve(pszNom, false)) Detruit(ancienne);
    auto* t = new (std::nothrow) Table;
    if (!t) return Statut::Memoire;
    t->zone = static_cast<std::byte*>(std::calloc(1, kTailleZone));
    if (!t->zone) {
        delete t;
        return Statut::Memoire;
    }
    t->capacite = kTailleZone;
    t->nom = NomCanonique(pszNom ? pszNom : L"YVMEMDEF");
    t->suivante = m_pPremiere;
    m_pPremiere = t;
    m_pDerniere = t;
    if (!pszNom) m_pDefaut = t;
    ++m_nTables;
    return Statut::Ok;
}

namespace {
// Builds the record bytes (length word included) into buf.
bool bConstruit(const Champ& cle, const Champ& valeur, std::vector<std::byte>& buf) {
    uint32_t k = static_cast<uint32_t>(cle.octets.size()),
             v = static_cast<uint32_t>(valeur.octets.size());
    uint32_t l = k + v + 7;
    try {
        buf.resize(l + 4);
    } catch (...) {
        return false;
    }
    std::byte* p = buf.data();
    std::memcpy(p, &l, 4);
    p[4] = std::byte{' '};
    p[5] = static_cast<std::byte>(cle.cType);
    uint16_t k16 = static_cast<uint16_t>(k), v16 = static_cast<uint16_t>(v);
    std::memcpy(p + 6, &k16, 2);
    if (k) std::memcpy(p + 8, cle.octets.data(), k);
    p[8 + k] = static_cast<std::byte>(valeur.cType);
    std::memcpy(p + 9 + k, &v16, 2);
    if (v) std::memcpy(p + 11 + k, valeur.octets.data(), v);
    return true;
}
}  // namespace

// An unknown table is created on the first append. The record is built in the context's reused
// buffer, then placed in the zone or, failing that, the spill file. Its position goes to the end
// of the index, and the table is no longer sorted.
Statut Contexte::Ajoute(const wchar_t* pszNom, const Champ& cle, const Champ& valeur) {
    if (cle.octets.size() > kMaxChamp || valeur.octets.size() > kMaxChamp) return Statut::TropLong;
    Table* t = pTrouve(pszNom, true);
    if (!t) {
        Statut s = Cree(pszNom);
        if (s != Statut::Ok) return s;
        t = m_pDerniere;
    }
    uint64_t pos = 0;
    Statut s = Statut::Ok;
    {
        std::vector<std::byte>& buf = m_enreg;
        if (!bConstruit(cle, valeur, buf)) return Statut::Memoire;
        uint32_t n = static_cast<uint32_t>(buf.size());
        bool enZone = false;
        if (!t->fichier.bOuvert()) {
            // The zone grows by a single kTailleZone step per append, within the per-table and
            // overall growth limits. A record that still does not fit goes to the file. Once the
            // file is open, later records all go to the file.
            if (t->capacite - t->utilise < n && !t->croissanceEchouee &&
                t->croissances < kCroissancesTable && m_nCroissances < kCroissancesTotal) {
                void* p = std::realloc(t->zone, size_t{t->capacite} + kTailleZone);
                if (p) {
                    // realloc may move the zone, so views into it are dropped before the pointer
                    // changes.
                    t->OublieVues();
                    t->zone = static_cast<std::byte*>(p);
                    std::memset(t->zone + t->capacite, 0, kTailleZone);
                    t->capacite += kTailleZone;
                    ++t->croissances;
                    ++m_nCroissances;
                } else {
                    t->croissanceEchouee = true;
                }
            }
            if (t->capacite - t->utilise >= n) {
                pos = t->utilise;
                std::memcpy(t->zone + t->utilise, buf.data(), n);
                t->utilise += n;
                enZone = true;
            }
        }
        if (!enZone) {
            if (!t->fichier.bOuvert() && !t->fichier.bOuvre(m_repTemp)) return Statut::Fichier;
            // File positions are encoded above capacite (see pEnregistrement).
            pos = t->capacite + t->fichier.nTaille();
            if (!t->fichier.bAjoute(buf.data(), n)) s = Statut::Fichier;
        }
        if (s == Statut::Ok) {
            if (!t->index.bAjoute(pos)) return Statut::Memoire;
            (enZone ? t->enMemoire : t->enFichier)++;
            t->plusLong = std::max(t->plusLong, n - 4);
            t->trie = false;
            t->OublieVues();
        }
    }
    // Filtre keeps the zone entries in their order. The cursor goes before the start because the
    // positions it counted no longer hold.
    if (s == Statut::Fichier) {
        // The file is gone: the entries that pointed into it go too, so that nothing reads
        // a record that no longer exists.
        uint32_t cap = t->capacite;
        t->OublieVues();
        t->fichier.Ferme();
        t->index.Filtre([cap](uint64_t v) { return v < cap; });
        t->enFichier = 0;
        t->position = 0;
        t->Hors(true);
    }
    return s;
}

// The key and value are copied before Ajoute, because they may point into the zone or the mapping
// that Ajoute can move. The new record is appended and its entry moved into the old slot, and the
// old record's bytes stay unreferenced. The sort order survives only when the key is unchanged in
// type and bytes.
Statut Contexte::Modifie(const wchar_t* pszNom, int32_t nPosition, const Champ& cle,
                         const Champ& valeur) {
    if (cle.octets.size() > kMaxChamp || valeur.octets.size() > kMaxChamp) return Statut::TropLong;
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    if (nPosition < 1 || nPosition > t->index.nNombre()) {
        t->Hors(nPosition < 1);
        return Statut::HorsLimites;
    }
    Enregistrement ancien;
    bool bMemeCle = t->bDecoupe(t->index[nPosition - 1], ancien) && ancien.cle.cType == cle.cType &&
                    ancien.cle.octets.size() == cle.octets.size() &&
                    (cle.octets.empty() || std::memcmp(ancien.cle.octets.data(), cle.octets.data(),
                                                       cle.octets.size()) == 0);
    bool bTrie = t->trie;
    int32_t nAvant = t->index.nNombre();
    // The new record is appended like any other, then takes the old entry's place.
    std::vector<std::byte> copieCle(cle.octets.begin(), cle.octets.end());
    std::vector<std::byte> copieVal(valeur.octets.begin(), valeur.octets.end());
    Statut s = Ajoute(pszNom, Champ{cle.cType, copieCle}, Champ{valeur.cType, copieVal});
    if (s != Statut::Ok) return s;
    // The appended entry must be the last one for the swap below to take it.
    if (t->index.nNombre() != nAvant + 1) return Statut::Fichier;
    t->index[nPosition - 1] = t->index[nAvant];
    t->index.Retire(nAvant);
    t->trie = bTrie && bMemeCle;
    t->OublieVues();
    t->Dedans(nPosition);
    return Statut::Ok;
}

Statut Contexte::Supprime(const wchar_t* pszNom, int32_t nPosition) {
    // "*" destroys every table; position -1 destroys the named one.
    if (pszNom && std::wcscmp(pszNom, L"*") == 0) {
        while (m_pPremiere) Detruit(m_pPremiere);
        return Statut::Ok;
    }
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    if (nPosition == -1) {
        Detruit(t);
        return Statut::Ok;
    }
    if (nPosition < 1 || nPosition > t->index.nNombre()) {
        t->Hors(nPosition < 1);
        return Statut::HorsLimites;
    }
    t->index.Retire(nPosition - 1);
    t->OublieVues();
    // The cursor follows its record. At 5, removing 3 leaves 4, and removing 5 leaves 4 too.
    if (t->position >= nPosition) t->position = std::max(0, t->position - 1);
    return Statut::Ok;
}

Statut Contexte::Trie(const wchar_t* pszNom, bool bCroissant, bool bNumerique) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    int32_t n = t->index.nNombre();
    auto fin = [&] {
        t->trie = true;
        t->croissant = bCroissant;
        t->numerique = bNumerique;
        t->position = 0;
        t->Hors(true);
    };
    // Already sorted in the same numeric mode: the opposite direction only reverses the index and
    // the view together. The prefix array is dropped, because it is used only for ascending order.
    if (t->trie && t->numerique == bNumerique) {
        if (t->croissant == bCroissant) return Statut::DejaTrie;
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(t->index[i], t->index[j]);
        std::reverse(t->vueTriee.begin(), t->vueTriee.end());
        t->prefixes.clear();
        fin();
        return Statut::Ok;
    }
    // Sort a flat copy: each entry with a view of its key that stays valid through the sort
    // (and the key's value, for numeric order).
    t->OublieVues();
    // Flushes the spill file first, so every record it holds is read through the mapping.
    if (!t->fichier.bVide()) return Statut::Fichier;
    struct Entree {
        uint64_t pos;
        Champ cle;
        // Computed once per entry, so numeric comparisons do not parse text each time.
        long double nombre;
    };
    std::vector<Entree> v;
    try {
        v.resize(static_cast<size_t>(n));
    } catch (...) {
        return Statut::Memoire;
    }
    Arene cles;
    for (int32_t i = 0; i < n; ++i) {
        Champ cle;
        if (Statut s = t->CleStable(t->index[i], cles, cle); s != Statut::Ok) return s;
        bool num = bNumerique || bNumeriqueType(cle.cType);
        v[static_cast<size_t>(i)] = {t->index[i], cle, num ? ValeurNombre(cle) : 0};
    }
    // The same order as nCompareCles, as a strict "less". std::sort is not stable: equal keys end
    // in no set order.
    auto moins = [bNumerique](const Entree& a, const Entree& b) {
        bool na = bNumerique || bNumeriqueType(a.cle.cType),
             nb = bNumerique || bNumeriqueType(b.cle.cType);
        if (na && nb) return a.nombre < b.nombre;
        if (na != nb) return na;
        return nCompareTextes(a.cle.octets, b.cle.octets) < 0;
    };
    std::sort(v.begin(), v.end(), moins);
    // The sorted keys become the view of later searches, the copies with them.
    try {
        t->vueTriee.resize(static_cast<size_t>(n));
        t->clesFichier = std::move(cles);
    } catch (...) {
        t->OublieVues();
    }
    for (int32_t i = 0; i < n; ++i) {
        // Always sorted ascending; a descending order is written back from the end.
        const int32_t j = bCroissant ? i : n - 1 - i;
        t->index[j] = v[static_cast<size_t>(i)].pos;
        if (!t->vueTriee.empty())
            t->vueTriee[static_cast<size_t>(j)] = Vue(v[static_cast<size_t>(i)].cle);
    }
    fin();
    return Statut::Ok;
}

Statut Contexte::Lit(Table& t, int32_t nPosition, Enregistrement& e) {
    if (nPosition < 1 || nPosition > t.index.nNombre()) {
        t.Hors(nPosition < 1);
        return Statut::HorsLimites;
    }
    if (!t.bDecoupe(t.index[nPosition - 1], e)) return Statut::Fichier;
    t.Dedans(nPosition);
    return Statut::Ok;
}

// Starts at nDepart (at least 1). An unsorted table is scanned linearly with the non-numeric
// comparison, under which numeric keys still match by value. A sorted table is searched for the
// first position at or after the key in the table's order, and that position is then checked for
// equality.
Statut Contexte::Recherche(const wchar_t* pszNom, const Champ& cle, int32_t nDepart,
                           Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    int32_t n = t->index.nNombre();
    int32_t premier = std::max(1, nDepart);
    if (!t->trie) {
        for (int32_t i = premier; i <= n; ++i) {
            if (!t->bDecoupe(t->index[i - 1], e)) return Statut::Fichier;
            if (nCompareCles(e.cle, cle, false) == 0) {
                t->Dedans(i);
                return Statut::Ok;
            }
        }
    } else {
        // First position whose key is not before the searched key in the table's order.
        if (t->vueTriee.size() != static_cast<size_t>(n)) {
            t->OublieVues();
            if (!t->fichier.bVide()) return Statut::Fichier;
            try {
                t->vueTriee.resize(static_cast<size_t>(n));
            } catch (...) {
                return Statut::Memoire;
            }
            for (int32_t i = 0; i < n; ++i) {
                Champ c;
                if (Statut s = t->CleStable(t->index[i], t->clesFichier, c); s != Statut::Ok) {
                    t->OublieVues();
                    return s;
                }
                t->vueTriee[static_cast<size_t>(i)] = Vue(c);
            }
        }
        const CleVue cherchee = Vue(cle);
        const bool bPrefixe =
            !t->numerique && cherchee.cle.octets.size() >= 8 && bTexteType(cle.cType);
        // The prefix array is built only for ascending, non-numeric tables whose keys are all
        // texts of 8 bytes or more. There, the full order implies the order of prefixes.
        if (t->prefixes.size() != static_cast<size_t>(n) && !t->numerique && t->croissant) {
            bool bTous = true;
            for (const CleVue& v : t->vueTriee) {
                if (!bTexteType(v.cle.cType) || v.cle.octets.size() < 8) {
                    bTous = false;
                    break;
                }
            }
            if (bTous) {
                try {
                    t->prefixes.resize(static_cast<size_t>(n));
                    for (size_t i = 0; i < t->prefixes.size(); ++i)
                        t->prefixes[i] = t->vueTriee[i].prefixe;
                } catch (...) {
                    t->prefixes.clear();
                }
            }
        }
        int32_t bas = premier, haut = n + 1;
        // Keys whose prefix equals the searched one lie in one run; the binary search below stays
        // inside it.
        if (bPrefixe && t->prefixes.size() == static_cast<size_t>(n) && bas <= n) {
            auto [p, q] = std::equal_range(t->prefixes.begin() + (bas - 1), t->prefixes.end(),
                                           cherchee.prefixe);
            bas = static_cast<int32_t>(p - t->prefixes.begin()) + 1;
            haut = static_cast<int32_t>(q - t->prefixes.begin()) + 1;
        }
        while (bas < haut) {
            int32_t milieu = bas + (haut - bas) / 2;
            const CleVue& testee = t->vueTriee[static_cast<size_t>(milieu - 1)];
            int c;
            // Two long texts with different prefixes are ordered by the prefix alone, without
            // reading the keys.
            if (bPrefixe && testee.prefixe != cherchee.prefixe && testee.cle.octets.size() >= 8 &&
                bTexteType(testee.cle.cType)) {
                c = testee.prefixe < cherchee.prefixe ? -1 : 1;
            } else {
                c = nCompareCles(testee.cle, cle, t->numerique);
            }
            if (t->croissant ? c < 0 : c > 0) {
                bas = milieu + 1;
            } else {
                haut = milieu;
            }
        }
        if (bas <= n) {
            if (!t->bDecoupe(t->index[bas - 1], e)) return Statut::Fichier;
            if (nCompareCles(e.cle, cle, t->numerique) == 0) {
                t->Dedans(bas);
                return Statut::Ok;
            }
        }
    }
    // Not found: the cursor goes past the end, so Suivant fails as well.
    t->position = 0;
    t->Hors(false);
    return Statut::Introuvable;
}

Statut Contexte::Recupere(const wchar_t* pszNom, int32_t nPosition, Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    return Lit(*t, nPosition, e);
}

// Moves the cursor without reading the record.
Statut Contexte::Positionne(const wchar_t* pszNom, int32_t nPosition) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    if (nPosition < 1 || nPosition > t->index.nNombre()) {
        t->Hors(nPosition < 1);
        return Statut::HorsLimites;
    }
    t->Dedans(nPosition);
    return Statut::Ok;
}

Statut Contexte::Premier(const wchar_t* pszNom, Enregistrement& e) {
    return Recupere(pszNom, 1, e);
}

Statut Contexte::Dernier(const wchar_t* pszNom, Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    if (t->index.nNombre() == 0) {
        t->Hors(false);
        return Statut::HorsLimites;
    }
    return Lit(*t, t->index.nNombre(), e);
}

Statut Contexte::Suivant(const wchar_t* pszNom, Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    // Walking forward starts at 1 from before the start or with no cursor. Past the end it tries n
    // + 1, which fails again and keeps the table past the end.
    int32_t p = (t->enDehors && t->avantDebut) || t->position == 0 ? 1 : t->position + 1;
    if (t->enDehors && t->apresFin) p = t->index.nNombre() + 1;
    return Lit(*t, p, e);
}

Statut Contexte::Precedent(const wchar_t* pszNom, Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    int32_t n = t->index.nNombre();
    // Walking back starts at the last record from past the end or with no cursor. Before the start
    // it tries 0, which fails.
    int32_t p = (t->enDehors && t->apresFin) || t->position == 0 ? n : t->position - 1;
    if (t->enDehors && t->avantDebut) p = 0;
    Statut s = Lit(*t, p, e);
    if (s == Statut::HorsLimites && p > n) t->Hors(false);
    return s;
}

// Reads at the cursor without touching the cursor flags, even when out of range.
Statut Contexte::Courant(const wchar_t* pszNom, Enregistrement& e) {
    Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    if (t->position < 1 || t->position > t->index.nNombre()) return Statut::HorsLimites;
    if (!t->bDecoupe(t->index[t->position - 1], e)) return Statut::Fichier;
    return Statut::Ok;
}

// Walks every record of every table, so the cost grows with their count, and it may map the spill
// files.
std::vector<Contexte::Occupation> Contexte::Occupations() {
    std::vector<Occupation> v;
    for (Table* t = m_pPremiere; t; t = t->suivante)
        v.push_back({t, t->nom, t->index.nNombre(), t->nOctetsVivants()});
    return v;
}

// One context for the process. Its tables are destroyed when the program ends.
Contexte& Contexte::Processus() {
    static Contexte s_ctx;
    return s_ctx;
}

Statut Contexte::LitEtat(const wchar_t* pszNom, Etat& etat) const {
    // The lookup records the table as the last used one, though the method is const.
    const Table* t = pTrouve(pszNom, true);
    if (!t) return Statut::TableAbsente;
    etat.nNombre = t->index.nNombre();
    etat.nPosition = t->position;
    etat.bTrouve = t->trouve;
    etat.bEnDehors = t->enDehors;
    etat.bTrie = t->trie;
    etat.bCroissant = t->croissant;
    etat.nEnregistrementsFichier = t->enFichier;
    return Statut::Ok;
}

}  // namespace yv::mem
