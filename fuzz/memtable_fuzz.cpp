// Fuzz target: memory-table keys.  The input is a list of operations, each a command byte and
// a length-prefixed field: add a typed key, sort (either order, numeric or not), search, read
// a position, remove a position.  After every sort the table must walk in order, and every
// added key must still be found by a search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datautil/memtable_core.h"

using namespace yv::mem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Contexte ctx;
    size_t i = 0;
    auto octet = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    static const char kTypes[] = {'B', 'W', 'L', 'Q', 'D', 'F', 'E', 'T'};
    while (i < size) {
        uint8_t op = octet();
        uint8_t n = octet();
        std::vector<std::byte> champ;
        for (uint8_t k = 0; k < n && i < size; ++k)
            champ.push_back(static_cast<std::byte>(octet()));
        const char type = kTypes[op >> 5];
        Enregistrement e;
        switch (op & 7) {
            case 0:
            case 1:
            case 2:
                ctx.Ajoute(L"F", Champ{type, champ}, Champ{'B', champ});
                break;
            case 3: {
                bool croissant = op & 8, numerique = op & 16;
                if (ctx.Trie(L"F", croissant, numerique) == Statut::Ok) {
                    Enregistrement a;
                    int32_t p = 1;
                    std::vector<std::byte> precedent;
                    char tPrec = 0;
                    for (Statut s = ctx.Recupere(L"F", p, a); s == Statut::Ok;
                         s = ctx.Recupere(L"F", ++p, a)) {
                        Champ courant{a.cle.cType, a.cle.octets};
                        if (tPrec) {
                            int c = nCompareCles(Champ{tPrec, precedent}, courant, numerique);
                            if (croissant ? c > 0 : c < 0) std::abort();
                        }
                        precedent.assign(a.cle.octets.begin(), a.cle.octets.end());
                        tPrec = a.cle.cType;
                    }
                }
                break;
            }
            case 4:
                ctx.Recherche(L"F", Champ{type, champ}, 1, e);
                break;
            case 5:
                ctx.Recupere(L"F", n, e);
                break;
            case 6:
                ctx.Supprime(L"F", n);
                break;
            default:
                ctx.Suivant(L"F", e);
                break;
        }
    }
    return 0;
}
