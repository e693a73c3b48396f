// Memory tables: the Korvane functions, on the core of memtable_core.h.
//
// Keys and values arrive as variants and are stored as typed fields: wide strings (types 16,
// 20, 81, 110, 148, 149) as "W" with their terminator, 8-bit strings and buffers as "B" with a
// terminator, 32-bit integers (1-4, 6-8) as "L", 64-bit ones (5, 9) as "Q", currency and reals
// (10-12) as "D"; any other value is stored by its text when it has one ("W"), else as a real.
// Reading back gives "W" as a wide string (16), "B" as an 8-bit string (19), "L" as 8, "Q" as 9,
// "E" as 7, "D" and "F" as 12; an empty field as the empty variant.
//
// The syntaxes without a table name work on the default table; an empty name means the last
// table used.  A named table that does not exist raises 80261 (MemCree and MemExiste excepted).
#include <cstring>
#include <vector>

#include "datautil/memtable_core.h"
#include "datautil/errors.h"
#include "frame/composante.h"
#include "frame/kit.h"
#include "runtime/any.h"

namespace {

using yv::mem::Champ;
using yv::mem::Contexte;
using yv::mem::Enregistrement;
using yv::mem::Statut;

// Every member below works on this process-wide context, so a table added by one component is seen
// by every other.
Contexte& Ctx() {
    return Contexte::Processus();
}

// A variant's typed bytes.
bool bVersChamp(const CAny& v, std::vector<std::byte>& o, char& cType) {
    // The buffer may be a thread_local one kept from an earlier call, so it is emptied first; case
    // 0 relies on this to leave a field of zero bytes.
    o.clear();
    auto brut = [&](const void* p, size_t n) {
        o.assign(static_cast<const std::byte*>(p), static_cast<const std::byte*>(p) + n);
    };
    // Asks the variant for its data size n and sizes the buffer to n plus the terminator; resize
    // after clear fills with zero bytes, so the terminator is already in place. For example, 3
    // wide characters of 4 bytes give 12 data bytes and a 16-byte field ending in a zero
    // character. With n = 0 nothing is filled and the field is just the terminator.
    auto donnees = [&](size_t nTerminateur) {
        uint32_t n = 0;
        if (v.nGetDataSize(&n) != 0) return false;
        o.resize(n + nTerminateur);
        if (n && v.nFillDataBuffer(o.data()) != 0) return false;
        return true;
    };
    // The variant's type code alone picks the letter; a failed read from the variant makes the
    // whole conversion fail.
    const uint8_t t = v.nGetType();
    switch (t) {
        // The empty variant becomes a "B" field of zero bytes, which VersAny turns back into the
        // empty variant.
        case 0:
            cType = 'B';
            return true;
        case 16:
        case 20:
        case 110:
        case 148:
        case 149: {
            cType = 'W';
            return donnees(sizeof(wchar_t));
        }
        // When the variant hands out a wide text pointer directly, the text and its terminator are
        // copied; otherwise the data size path is used.
        case 81: {
            cType = 'W';
            const wchar_t* p = nullptr;
            if (v.nGetPCWSTR(&p) == 0 && p) {
                brut(p, (wcslen(p) + 1) * sizeof(wchar_t));
                return true;
            }
            return donnees(sizeof(wchar_t));
        }
        // 8-bit strings and buffers get one zero byte appended, which VersAny drops when reading
        // back.
        case 17:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 28:
        case 134:
            cType = 'B';
            return donnees(1);
        // Read as int32 and stored as 4 bytes in native order.
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8: {
            int32_t n = 0;
            if (v.nGetINT(&n) != 0) return false;
            cType = 'L';
            brut(&n, sizeof n);
            return true;
        }
        // Read as a 64-bit bit field and stored as "Q"; VersAny copies the same 8 bytes into an
        // int64, so the bits come back unchanged.
        case 5:
        case 9: {
            uint64_t n = 0;
            if (v.nGetBitField_64(&n) != 0) return false;
            cType = 'Q';
            brut(&n, sizeof n);
            return true;
        }
        default:
            break;
    }
    // Currency and reals skip the text route so they stay numbers; any other type with a text is
    // stored as that text.
    if (t != 10 && t != 11 && t != 12) {
        const wchar_t* p = nullptr;
        if (v.nGetPCWSTR(&p) == 0 && p) {
            cType = 'W';
            brut(p, (wcslen(p) + 1) * sizeof(wchar_t));
            return true;
        }
    }
    // Last resort: a real, and a value that cannot be read as one fails the conversion.
    double d = 0;
    if (v.nGetREAL(&d) != 0) return false;
    cType = 'D';
    brut(&d, sizeof d);
    return true;
}

// Every read goes through memcpy because record fields sit at any byte offset (the value starts at
// 11+K), so no typed pointer into the bytes is formed.
CAny VersAny(const Champ& c) {
    CAny r;
    const std::byte* p = c.octets.data();
    const size_t n = c.octets.size();
    auto lit = [&](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // A zero-length field, as stored for the empty variant or a missing value, reads back as the
    // empty variant.
    if (n == 0) return r;
    switch (c.cType) {
        // The length stops at the first zero character, so the stored terminator is left out. For
        // example, 16 bytes holding "abc" and a zero give nCar 4, l 3 and a 12-byte string; the
        // copy into texte keeps a terminated, aligned buffer.
        case 'W': {
            // up to the terminator
            const size_t nCar = n / sizeof(wchar_t);
            size_t l = 0;
            for (; l < nCar; ++l) {
                wchar_t ch;
                std::memcpy(&ch, p + l * sizeof(wchar_t), sizeof ch);
                if (!ch) break;
            }
            std::vector<wchar_t> texte(l + 1, L'\0');
            if (l) std::memcpy(texte.data(), p, l * sizeof(wchar_t));
            r.SetDSTRX(texte.data(), static_cast<int>(l * sizeof(wchar_t)));
            return r;
        }
        // Each numeric letter is read only when the field holds enough bytes; a shorter field
        // gives the empty variant.
        case 'L':
            if (n >= 4) r.SetI4(lit(int32_t{}));
            return r;
        case 'Q':
            if (n >= 8) r.SetI8(lit(int64_t{}));
            return r;
        case 'E':
            if (n >= 2) {
                int16_t e = lit(int16_t{});
                r.SetTypeValeur(yv::rt::kAnyI2, &e);
            }
            return r;
        case 'D':
            if (n >= 8) r.SetR8(lit(double{}));
            return r;
        case 'F':
            if (n >= 4) r.SetR8(lit(float{}));
            return r;
        // "B", "T" and any other letter come back as 8-bit text with one trailing zero byte
        // removed, the terminator added on storage.
        default: {
            size_t l = n;
            if (l && p[l - 1] == std::byte{0}) --l;
            r.SetDSTRA(CXYString<char>(reinterpret_cast<const char*>(p), static_cast<int>(l)));
            return r;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------- helpers
namespace yv::mem {

// Shared checks and conversions of the members below.
struct Liaison {
    // The component on which errors are raised.
    CComposanteStandard& c;

    // True when the table may be used; raises 80261 for a named table that does not exist.
    bool bTable(const wchar_t* pszNom) {
        // A null or empty name (default or last used table) is never checked here; only a named,
        // missing table raises.
        if (!pszNom || !*pszNom || Ctx().bExiste(pszNom)) return true;
        yv::kit::Leve(c, yv::datautil::erreurs::kTableAbsente);
        return false;
    }
    // Converts the key and, when given, the value; without a value, the value becomes an empty "B"
    // field. The limit is checked on the converted bytes, terminator included: 16380 wide
    // characters of 4 bytes give 65524 bytes, above 65521, and raise with both numbers. A failed
    // conversion returns false without raising.
    bool bChamps(const CAny& cle, const CAny* pValeur, std::vector<std::byte>& k, char& tk,
                 std::vector<std::byte>& v, char& tv) {
        if (!bVersChamp(cle, k, tk) || (pValeur && !bVersChamp(*pValeur, v, tv))) return false;
        if (!pValeur) {
            v.clear();
            tv = 'B';
        }
        for (size_t n : {k.size(), v.size()}) {
            if (n > kMaxChamp) {
                yv::kit::Leve(c, yv::datautil::erreurs::kChampTropLong, static_cast<int32_t>(n),
                              static_cast<int32_t>(kMaxChamp));
                return false;
            }
        }
        return true;
    }
    // A named table must already exist here, so only the default or last used table reaches the
    // core's creation of a missing table.
    bool Ajoute(const wchar_t* pszNom, const CAny& cle, const CAny* pValeur) {
        if (!bTable(pszNom)) return false;
        // Work buffers kept from call to call: adding is the hot path.
        thread_local std::vector<std::byte> k, v;
        char tk = 'B', tv = 'B';
        if (!bChamps(cle, pValeur, k, tk, v, tv)) return false;
        return Ctx().Ajoute(pszNom, Champ{tk, k}, Champ{tv, v}) == Statut::Ok;
    }
    // Position -1 stands for the current position, read from the table's state before the change.
    bool Modifie(const wchar_t* pszNom, const CAny& cle, const CAny& valeur, int32_t nPosition) {
        if (!bTable(pszNom)) return false;
        std::vector<std::byte> k, v;
        char tk = 'B', tv = 'B';
        if (!bChamps(cle, &valeur, k, tk, v, tv)) return false;
        if (nPosition == -1) {
            Contexte::Etat e;
            if (Ctx().LitEtat(pszNom, e) != Statut::Ok) return false;
            nPosition = e.nPosition;
        }
        return Ctx().Modifie(pszNom, nPosition, Champ{tk, k}, Champ{tv, v}) == Statut::Ok;
    }
    // A read: the value of the record reached, or an integer 0 when the table is missing.
    template <typename F>
    CAny Lit(const wchar_t* pszNom, F f, bool bCle = false) {
        CAny r;
        if (!bTable(pszNom)) {
            r.SetI4(0);
            return r;
        }
        Enregistrement e;
        if (f(e) != Statut::Ok) return r;
        return VersAny(bCle ? e.cle : e.valeur);
    }
    // The table is checked before the key is converted; a key that cannot be converted gives the
    // empty variant.
    CAny Recherche(const wchar_t* pszNom, const CAny& cle, int32_t nDepart) {
        if (!bTable(pszNom)) {
            CAny r;
            r.SetI4(0);
            return r;
        }
        thread_local std::vector<std::byte> k;
        char tk = 'B';
        if (!bVersChamp(cle, k, tk)) return {};
        return Lit(pszNom, [&](Enregistrement& e) {
            return Ctx().Recherche(pszNom, Champ{tk, k}, nDepart, e);
        });
    }
    // Gives absent when the named table is missing or its state cannot be read, else what f
    // extracts from the state.
    template <typename R, typename F>
    R Etat(const wchar_t* pszNom, R absent, F f) {
        if (!bTable(pszNom)) return absent;
        Contexte::Etat e;
        if (Ctx().LitEtat(pszNom, e) != Statut::Ok) return absent;
        return f(e);
    }
};

}  // namespace yv::mem

using yv::mem::Liaison;

// No existence check: creating and testing a table never raise 80261.
bool CComposanteStandard::MemCree(const wchar_t* pszNom) {
    return Ctx().Cree(pszNom) == Statut::Ok;
}
bool CComposanteStandard::MemExiste(const wchar_t* pszNom) {
    return Ctx().bExiste(pszNom);
}

// With no value the record stores an empty field, read back as the empty variant.
bool CComposanteStandard::MemAjoute(const CAny& clCle) {
    return Liaison{*this}.Ajoute(nullptr, clCle, nullptr);
}
bool CComposanteStandard::MemAjoute(const CAny& clCle, const CAny& clValeur) {
    return Liaison{*this}.Ajoute(nullptr, clCle, &clValeur);
}
bool CComposanteStandard::MemAjoute(const wchar_t* pszNom, const CAny& clCle,
                                    const CAny& clValeur) {
    return Liaison{*this}.Ajoute(pszNom, clCle, &clValeur);
}

// Modifies the default table's current record.
bool CComposanteStandard::MemModifie(const CAny& clCle, const CAny& clValeur) {
    return Liaison{*this}.Modifie(nullptr, clCle, clValeur, -1);
}
bool CComposanteStandard::MemModifie(const wchar_t* pszNom, const CAny& clCle, const CAny& clValeur,
                                     int32_t nPosition) {
    return Liaison{*this}.Modifie(pszNom, clCle, clValeur, nPosition);
}

// Here -1 means the current entry, not the whole table as in the core; when the state cannot be
// read the position becomes 0, outside 1..count.
bool CComposanteStandard::MemSupprime(const wchar_t* pszNom, int32_t nPosition) {
    Liaison l{*this};
    if (!l.bTable(pszNom)) return false;
    if (nPosition == -1)
        nPosition = l.Etat(pszNom, 0, [](const Contexte::Etat& e) { return e.nPosition; });
    return Ctx().Supprime(pszNom, nPosition) == Statut::Ok;
}

// Deletes the whole default table.
bool CComposanteStandard::MemSupprimeTout() {
    return Ctx().Supprime(nullptr, -1) == Statut::Ok;
}
bool CComposanteStandard::MemSupprimeTout(const wchar_t* pszNom) {
    // "*" skips the existence check and lets the core delete every table.
    if (std::wcscmp(pszNom, L"*") != 0 && !Liaison{*this}.bTable(pszNom)) return false;
    return Ctx().Supprime(pszNom, -1) == Statut::Ok;
}

// Returns false also when the table was already sorted in that order (DejaTrie).
bool CComposanteStandard::MemTri(bool bCroissant, bool bNumerique) {
    return Ctx().Trie(nullptr, bCroissant, bNumerique) == Statut::Ok;
}
bool CComposanteStandard::MemTri(const wchar_t* pszNom, bool bCroissant, bool bNumerique) {
    return Liaison{*this}.bTable(pszNom) &&
           Ctx().Trie(pszNom, bCroissant, bNumerique) == Statut::Ok;
}

// Start position 1 searches the whole default table.
CAny CComposanteStandard::MemRecherche(const CAny& clCle) {
    return Liaison{*this}.Recherche(nullptr, clCle, 1);
}
CAny CComposanteStandard::MemRecherche(const wchar_t* pszNom, const CAny& clCle, int32_t nDepart) {
    return Liaison{*this}.Recherche(pszNom, clCle, nDepart);
}

// Reads the default table at the given position, which becomes current.
CAny CComposanteStandard::MemRecupere(int32_t nPosition) {
    return MemRecupere(nullptr, nPosition);
}
CAny CComposanteStandard::MemRecupere(const wchar_t* pszNom, int32_t nPosition) {
    return Liaison{*this}.Lit(
        pszNom, [&](Enregistrement& e) { return Ctx().Recupere(pszNom, nPosition, e); });
}

// The unnamed syntax skips the existence check and reports only the core's status.
bool CComposanteStandard::MemPositionne(int32_t nPosition) {
    return Ctx().Positionne(nullptr, nPosition) == Statut::Ok;
}
bool CComposanteStandard::MemPositionne(const wchar_t* pszNom, int32_t nPosition) {
    return Liaison{*this}.bTable(pszNom) && Ctx().Positionne(pszNom, nPosition) == Statut::Ok;
}

// Defines both syntaxes of a move: the unnamed one delegates with nullptr, the default table, and
// each returns the value of the record reached.
#define YV_MEM_LECTURE(Fonction, Appel)                                                       \
    CAny CComposanteStandard::Fonction() {                                                    \
        return Fonction(nullptr);                                                             \
    }                                                                                         \
    CAny CComposanteStandard::Fonction(const wchar_t* pszNom) {                               \
        return Liaison{*this}.Lit(pszNom,                                                     \
                                  [&](Enregistrement& e) { return Ctx().Appel(pszNom, e); }); \
    }
YV_MEM_LECTURE(MemPremier, Premier)
YV_MEM_LECTURE(MemDernier, Dernier)
YV_MEM_LECTURE(MemSuivant, Suivant)
YV_MEM_LECTURE(MemPrecedent, Precedent)
#undef YV_MEM_LECTURE

CAny CComposanteStandard::MemValCle() {
    return MemValCle(nullptr);
}
// Returns the key, not the value, of the current record.
CAny CComposanteStandard::MemValCle(const wchar_t* pszNom) {
    return Liaison{*this}.Lit(
        pszNom, [&](Enregistrement& e) { return Ctx().Courant(pszNom, e); }, true);
}

int32_t CComposanteStandard::MemOccurrence() {
    return MemOccurrence(nullptr);
}
// The number of entries, 0 when the table is missing.
int32_t CComposanteStandard::MemOccurrence(const wchar_t* pszNom) {
    return Liaison{*this}.Etat(pszNom, 0, [](const Contexte::Etat& e) { return e.nNombre; });
}
bool CComposanteStandard::MemTrouve() {
    return MemTrouve(nullptr);
}
// Whether the last search found a key; false when the table is missing.
bool CComposanteStandard::MemTrouve(const wchar_t* pszNom) {
    return Liaison{*this}.Etat(pszNom, false, [](const Contexte::Etat& e) { return e.bTrouve; });
}
bool CComposanteStandard::MemEnDehors() {
    return MemEnDehors(nullptr);
}
bool CComposanteStandard::MemEnDehors(const wchar_t* pszNom) {
    return Liaison{*this}.Etat(pszNom, false, [](const Contexte::Etat& e) { return e.bEnDehors; });
}
int32_t CComposanteStandard::MemEnCours() {
    return MemEnCours(nullptr);
}
int32_t CComposanteStandard::MemEnCours(const wchar_t* pszNom) {
    // A missing table gives -1 here, unlike the 0 of the other state reads.
    return Liaison{*this}.Etat(pszNom, -1, [](const Contexte::Etat& e) { return e.nPosition; });
}
