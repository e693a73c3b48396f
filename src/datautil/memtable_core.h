// Memory tables: named lists of typed key/value records kept by the process.
//
// A table is a data zone of variable-length records plus an index of record positions.  The
// zone starts at 64 KB and grows by 64 KB steps (at most 64 steps per table and 128 for all
// tables together); past that, records go to a temporary file.  A record is laid out as
//
//   offset 0   uint32  L = key length + value length + 7 (the record takes L + 4 bytes)
//          4   byte    status, a space
//          5   byte    key type letter
//          6   uint16  key length K
//          8   K bytes key
//        8+K   byte    value type letter
//        9+K   uint16  value length V
//       11+K   V bytes value
//
// Key and value are each limited to 65521 bytes; L is 32 bits wide so that both may reach
// the limit together.  Records never leave the process: native byte order.
//
// Type letters: W wide text (4-byte characters, terminator included), B bytes (8-bit text
// with its terminator, or a buffer), L int32, Q int64, D double, F float, E int16, T text.
//
// The index is a chain of blocks of 16000 positions; every block but the last is full, so a
// 1-based position maps to a block and a slot directly.  A position below the zone's capacity
// is an offset in the zone; one at or above it is the capacity plus an offset in the file.
// A table that has a file no longer grows its zone, so positions stay valid.
//
// The temporary file is created with mkstemp from "ZTXXXXXX" in the temporary directory and
// unlinked at once: it disappears when the table is deleted, when the process ends, and after
// any failure.  Appends go through a write buffer; reads of the file go through a read-only
// mapping refreshed when it no longer covers the part asked for.  A refresh moves the mapping,
// so a view into a record of the file lasts only until the next read.  The sort and the sorted
// searches, which keep every key across many reads, therefore copy the keys of the file's
// records; the keys of the zone's records are viewed in place (the zone moves only when it
// grows, and any change of the zone, the file or the index forgets the kept views).
//
// Key comparison: two numbers by value; two texts byte by byte over the shorter length, the
// longer greater on equality, a key of length 1 (an empty text: just its terminator) equal
// only to another of length 1 and smaller than every other; a text and a number, the number
// smaller.  With numeric comparison on, texts are read as numbers (strtod).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace yv::mem {

inline constexpr uint32_t kMaxChamp = 65521;        // longest key or value, in bytes
inline constexpr uint32_t kTailleZone = 65536;      // initial zone and growth step
inline constexpr uint32_t kEntreesParBloc = 16000;  // index positions per block
inline constexpr uint16_t kCroissancesTable = 64;
inline constexpr uint16_t kCroissancesTotal = 128;
inline constexpr size_t kLongueurNom = 20;  // significant characters of a table name

enum class Statut {
    Ok,
    TableAbsente,  // the named table does not exist
    TropLong,      // key or value longer than kMaxChamp
    Memoire,       // allocation failed
    Fichier,       // the temporary file could not be created, written or read
    HorsLimites,   // position outside 1..count
    DejaTrie,      // the table was already sorted in that order
    Introuvable,   // search miss
};

// A typed field: its letter and bytes.
struct Champ {
    char cType = 'B';
    std::span<const std::byte> octets;
};

// A record read back: views valid until the next call on the context.
struct Enregistrement {
    Champ cle;
    Champ valeur;
};

class Table;

// Table names: nullptr means the default table "YVMEMDEF", an empty name the last table used.
class Contexte {
  public:
    Contexte();
    ~Contexte();
    Contexte(const Contexte&) = delete;
    Contexte& operator=(const Contexte&) = delete;

    // Temporary directory for the tables' files (default: $TMPDIR or /tmp).
    void SetRepertoireTemporaire(std::string rep) { m_repTemp = std::move(rep); }

    bool bExiste(const wchar_t* pszNom) const;
    Statut Cree(const wchar_t* pszNom);
    // Adds a record; the table is created when missing (remembered as last used).
    Statut Ajoute(const wchar_t* pszNom, const Champ& cle, const Champ& valeur);
    // Replaces the record at position (1-based); the old bytes stay where they are.
    Statut Modifie(const wchar_t* pszNom, int32_t nPosition, const Champ& cle, const Champ& valeur);
    // Removes index entry nPosition; -1 deletes the whole table; the name "*" every table.
    Statut Supprime(const wchar_t* pszNom, int32_t nPosition);
    Statut Trie(const wchar_t* pszNom, bool bCroissant, bool bNumerique);
    // Searches a key from position nDepart (1 = everything); the position found becomes current.
    Statut Recherche(const wchar_t* pszNom, const Champ& cle, int32_t nDepart, Enregistrement& e);
    // Reads position n and makes it current.
    Statut Recupere(const wchar_t* pszNom, int32_t nPosition, Enregistrement& e);
    Statut Positionne(const wchar_t* pszNom, int32_t nPosition);
    Statut Premier(const wchar_t* pszNom, Enregistrement& e);
    Statut Dernier(const wchar_t* pszNom, Enregistrement& e);
    Statut Suivant(const wchar_t* pszNom, Enregistrement& e);
    Statut Precedent(const wchar_t* pszNom, Enregistrement& e);
    Statut Courant(const wchar_t* pszNom, Enregistrement& e);

    struct Etat {
        int32_t nNombre = 0;
        int32_t nPosition = 0;
        bool bTrouve = false;
        bool bEnDehors = false;
        bool bTrie = false;
        bool bCroissant = false;
        int32_t nEnregistrementsFichier = 0;
    };
    Statut LitEtat(const wchar_t* pszNom, Etat& etat) const;

    int nNombreTables() const { return m_nTables; }
    uint16_t nCroissances() const { return m_nCroissances; }

    // What a table holds, for the memory report: its entries and the bytes of the records they
    // reach (length words included), in memory and in the file alike.
    struct Occupation {
        const void* pTable;  // identifies the table while it exists
        std::wstring nom;
        int32_t nEntrees;
        uint64_t nOctets;
    };
    std::vector<Occupation> Occupations();

    // The tables of the process, shared by every component.
    static Contexte& Processus();

    // Canonical name: cut to 20 characters and upper-cased.
    static std::wstring NomCanonique(const wchar_t* pszNom);

  private:
    Table* pTrouve(const wchar_t* pszNom, bool bMemorise) const;
    Statut Lit(Table& t, int32_t nPosition, Enregistrement& e);
    void Detruit(Table* t);

    Table* m_pPremiere = nullptr;
    Table* m_pDefaut = nullptr;
    mutable Table* m_pDerniere = nullptr;
    std::string m_repTemp;
    std::vector<std::byte> m_enreg;  // record being built
    uint16_t m_nTables = 0;
    uint16_t m_nCroissances = 0;
};

// Compares two keys by the rules above; negative, zero or positive.
int nCompareCles(const Champ& a, const Champ& b, bool bNumerique);

}  // namespace yv::mem
