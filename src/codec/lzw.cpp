// LZW block coder with variable code width (block method 4).
//
// Code stream (after the 11-byte block header of bloc.h), codes packed least-significant bit
// first: each code is ORed into an accumulator above the pending bits and whole bytes leave from
// the low end; the last partial byte is flushed at the end.
//
//   code 0        clear: the dictionary is reset (width 9, next free code 258)
//   codes 1..256  the single bytes 0..255 (byte b is code b + 1)
//   code 257      end of data
//   258..65535    dictionary strings: (prefix code, byte)
//
// The width starts at 9 bits and grows by one bit (up to 16) as soon as the next free code
// passes the current limit (512, 1024, ...).  The encoder adds one entry (code written, next
// byte) after every code; after the last code it adds (last code, 0x0F), which keeps the width
// of the end code in step with the decoder, whose additions lag one code behind.
//
// Encoder look-up table: 131,072 16-bit slots holding codes (0 = empty).  The first slot of
// (prefix, byte) is (byte * 512 + prefix * 2 + 1) & 0x1FFFF; after a miss at probe k (k = 0, 1,
// ...) the next slot is ((k + slot + 1019) & 0xFFFF) * 2, where slot is the one just probed.  An
// insertion takes the first empty slot of that sequence and gives up after 11 slots: the encoder
// then writes a clear code (first growing the width when the next free code equals the limit, as
// the decoder will have done) and starts over.  Slots are emptied only by a reset, so a string of
// the dictionary is always found along its sequence: any other way of finding codes gives the
// same stream, as long as the insertions follow these slots (the encoder below has two).
//
// Full dictionary (next free code 0x10000): the saving 100 * (1 - written / consumed), bytes
// counted from the start of the block, is compared with the best saving seen since the last
// reset; when it falls below the best (by more than 0.2 points when the best is above 80 %) the
// encoder clears the dictionary.
//
// Inputs of 19 bytes or less, and any input whose code stream reaches input length + 3 bytes
// (header included), are written as a stored block instead.
//
// The decoder keeps, for every dictionary code, the offset and length of one occurrence of its
// string in the output already produced, so that a code is expanded by copying it forward.
#include "codec/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "codec/grand_bloc.h"

namespace yv::codec {

namespace {

constexpr uint32_t kClear = 0, kFin = 257, kPremierLibre = 258, kMaxCodes = 0x10000;
constexpr uint32_t kNbSlots = 131072, kAucunSlot = kNbSlots;
constexpr int kMaxEssais = 11;
constexpr size_t kSeuilStocke = 19;
constexpr uint32_t kOctetFinal = 0x0F;  // byte of the entry added after the last code

// Bit writer, least-significant bit first.  Each code is ORed above the pending bits and the
// accumulator's eight bytes are stored at once; the whole bytes among them count as written and
// the rest stays pending (fewer than 8 bits).  A store reaches 8 bytes past the written ones: the
// output has that room (TailleMaxBloc), and the next store or Vide writes over them.  No branch
// depends on the code widths.
struct BitsLSB {
    uint8_t* p;
    size_t pos;        // whole bytes written
    uint64_t acc = 0;  // pending bits
    unsigned nb = 0;   // how many (0..7 between calls)
    void Ecrit(uint32_t code, unsigned largeur) {
        acc |= uint64_t(code) << nb;
        nb += largeur;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(p + pos, &acc, 8);
        else
            for (int k = 0; k < 8; ++k) p[pos + k] = uint8_t(acc >> (8 * k));
        pos += nb >> 3;
        acc >>= nb & ~7u;
        nb &= 7;
    }
    void Vide() {
        if (nb > 0) p[pos++] = uint8_t(acc);
        acc = 0;
        nb = 0;
    }
};

// Written so that the part that depends on the prefix, the code just found, is one add and one
// mask: that code is the next look-up's critical path.
inline uint32_t PremierSlot(uint32_t prefix, uint32_t octet) {
    return ((octet << 9 | 1) + (prefix << 1)) & 0x1FFFF;
}
inline uint32_t SlotSuivant(uint32_t slot, int k) {
    return ((uint32_t(k) + slot + 1019) & 0xFFFF) * 2;
}

}  // namespace

namespace {

// The encoder looks codes up in one of two ways, chosen again at every reset from how well the
// dictionary just cleared coded its input, that is how long its strings were (either way gives
// the same codes; the first dictionary takes the first way):
//  - through the fixed table itself, which costs nothing more than keeping it;
//  - through a second table placed by a hash of each string's bytes.  That hash follows from the
//    input alone, so the next look-up's entry is known before the current one completes, which
//    pays on long strings.  The fixed table then only records which slots are taken, for the
//    insertions, and gives the codes the hash table may have lost (32 probes at most).
constexpr uint32_t kBitsHache = 17, kNbHache = 1u << kBitsHache, kAucuneEntree = kNbHache;
// Ratios of bytes read to bytes written by a dictionary, in tenths: the next one is hashed from
// 2.5 on (strings of 5 bytes or more, for codes of 15 or 16 bits), and stays hashed down to 2.
// Changing ways costs, since the other way's tables are cold: most dictionaries of a binary file
// code at 1 to 2.5, and stay with the fixed table.
constexpr size_t kEntreHache = 25, kRestHache = 20;

// Hash of a string's bytes, extended by one byte; 0 is the empty string's.
inline uint64_t Etend(uint64_t h, uint32_t octet) {
    return (h + octet + 1) * 0x9E3779B97F4A7C15ull;
}
inline uint32_t Entree(uint64_t h) {
    return uint32_t(((h ^ (h >> 31)) * 0xD6E8FEB86659FD93ull) >> (64 - kBitsHache));
}

struct TablesCodage {
    uint16_t slots[kNbSlots];        // the fixed table's codes (0 = empty, unless hashing)
    uint8_t octets[kNbSlots];        // last byte of the string whose code is in each slot
    uint32_t cle[kMaxCodes];         // prefix << 8 | byte of each dictionary code
    uint64_t occupe[kNbSlots / 64];  // hashing: the fixed table's taken slots
    uint16_t hache[kNbHache];        // hashing: codes by their string's hash; 0 = empty
};

}  // namespace

struct CZLWCodeur::Tables : TablesCodage {};

CZLWCodeur::CZLWCodeur() = default;
CZLWCodeur::~CZLWCodeur() = default;

namespace {

// The state a coding run changes as it goes.  The loops work on a local copy, which the compiler
// keeps in registers: the bit writer and the dictionary counters change at every code.
struct EtatCodage {
    BitsLSB w;
    unsigned largeur = 9;
    uint32_t limite = 512, suivant = kPremierLibre;
    double meilleur = 0.0;
    bool hachage = true;         // look-ups through the hash table
    bool complet = true;         // hashing: every code since the reset is in the hash table
    size_t lus = 0, ecrits = 0;  // bytes consumed and written at the reset
};

// One coding run over an input given in pieces.
class Codage {
  public:
    Codage(TablesCodage& t, uint8_t* dst, size_t n, CZLWCodeur::Recherche r, int nEssaisHache)
        : m_t(t), m_e{BitsLSB{dst, kEnteteCode}}, m_n(n), m_recherche(r), m_nEssais(nEssaisHache) {
        Efface(m_e, r == CZLWCodeur::Recherche::Hachage);
    }

    // Codes the next piece; false when the block is to be stored.
    bool Parcourt(const uint8_t* p, const uint8_t* const fin) {
        if (m_code == 0 && p < fin) {
            m_h = Etend(0, *p);
            m_code = uint32_t(*p++) + 1;
        }
        while (p < fin && !m_stocke) p = m_e.hachage ? ParHachage(p, fin) : ParSlots(p, fin);
        return !m_stocke;
    }

    // Writes the last code and the end code; false when the block is to be stored.
    bool Termine() {
        EtatCodage& e = m_e;
        if (m_code != 0) {
            e.w.Ecrit(m_code, e.largeur);
            const bool garde =
                e.hachage ? Ajoute<true>(e, m_code, kOctetFinal, kAucunSlot, kAucuneEntree, m_i)
                          : Ajoute<false>(e, m_code, kOctetFinal, Vide<false>(m_code, kOctetFinal),
                                          0, m_i);
            if (!garde) {
                e.w.Ecrit(kClear, e.largeur);
                Reset(m_i);
            }
        }
        e.w.Ecrit(kFin, e.largeur);
        e.w.Vide();
        return e.w.pos < m_n + 3;
    }

    size_t Longueur() const { return m_e.w.pos; }

  private:
    // Look-ups through the fixed table, until the piece ends, the block is to be stored or the
    // dictionary is reset; returns where it stopped.
    const uint8_t* ParSlots(const uint8_t* p, const uint8_t* const fin) {
        const uint16_t* const slots = m_t.slots;
        const uint32_t* const cle = m_t.cle;
        const uint8_t* const octets = m_t.octets;
        EtatCodage e = m_e;
        uint32_t code = m_code;
        const uint8_t* const debut = p;
        while (p < fin) {
            const uint32_t b = *p;
            // Should (code, b) be missing, the next look-up is (b, next byte): its first slot is
            // fetched now, while this one is still under way.
            if (p + 1 < fin) __builtin_prefetch(&slots[PremierSlot(b + 1, p[1])]);
            const uint32_t k = code << 8 | b;
            uint32_t slot = PremierSlot(code, b);
            uint32_t vide = kAucunSlot, trouve = 0;
            for (int essai = 0; essai < kMaxEssais; ++essai) {
                const uint32_t c = slots[slot];
                if (c == 0) {
                    vide = slot;
                    break;
                }
                // A slot whose byte differs is passed without reading the code's key.
                if (octets[slot] == b && cle[c] == k) {
                    trouve = c;
                    break;
                }
                slot = SlotSuivant(slot, essai);
            }
            if (trouve) {
                code = trouve;
                ++p;
                continue;
            }
            e.w.Ecrit(code, e.largeur);
            const bool garde = Ajoute<false>(e, code, b, vide, 0, m_i + size_t(p - debut));
            if (!garde) [[unlikely]]
                Reset(e, m_i + size_t(p - debut));
            code = b + 1;
            ++p;
            if (e.w.pos >= m_n + 3 || !garde) [[unlikely]] {
                m_stocke = e.w.pos >= m_n + 3;
                m_h = Etend(0, b);  // should the next dictionary be hashed
                break;
            }
        }
        m_e = e;
        m_code = code;
        m_i += size_t(p - debut);
        return p;
    }

    // The same through the hash table.
    const uint8_t* ParHachage(const uint8_t* p, const uint8_t* const fin) {
        const uint16_t* const hache = m_t.hache;
        const uint32_t* const cle = m_t.cle;
        EtatCodage e = m_e;
        uint32_t code = m_code;
        uint64_t h = m_h;
        const uint8_t* const debut = p;
        while (p < fin) {
            const uint32_t b = *p;
            const uint64_t hb = Etend(h, b);
            const uint32_t k = code << 8 | b;
            uint32_t i = Entree(hb), trouve = 0, libre = kAucuneEntree;
            for (int essai = 0; essai < m_nEssais; ++essai) {
                const uint32_t c = hache[i];
                if (c == 0) {
                    libre = i;
                    break;
                }
                if (cle[c] == k) {
                    trouve = c;
                    break;
                }
                i = (i + 1) & (kNbHache - 1);
            }
            if (!trouve && !e.complet) [[unlikely]]
                trouve = CherchePlace(k);
            if (trouve) {
                code = trouve;
                h = hb;
                ++p;
                continue;
            }
            e.w.Ecrit(code, e.largeur);
            const bool garde = Ajoute<true>(e, code, b, kAucunSlot, libre, m_i + size_t(p - debut));
            if (!garde) [[unlikely]]
                Reset(e, m_i + size_t(p - debut));
            code = b + 1;
            h = Etend(0, b);
            ++p;
            if (e.w.pos >= m_n + 3 || !garde) [[unlikely]] {
                m_stocke = e.w.pos >= m_n + 3;
                break;
            }
        }
        m_e = e;
        m_code = code;
        m_h = h;
        m_i += size_t(p - debut);
        return p;
    }

    bool Occupe(uint32_t slot) const { return m_t.occupe[slot >> 6] >> (slot & 63) & 1; }

    // The fixed table's first empty slot for (prefix, octet) within reach, or kAucunSlot; when
    // hashing, the bitmap tells which slots are taken.
    template <bool kHachage>
    uint32_t Vide(uint32_t prefix, uint32_t octet) const {
        uint32_t slot = PremierSlot(prefix, octet);
        for (int essai = 0; essai < kMaxEssais; ++essai) {
            if (kHachage ? !Occupe(slot) : m_t.slots[slot] == 0) return slot;
            slot = SlotSuivant(slot, essai);
        }
        return kAucunSlot;
    }

    // Hashing: the code of key k through the fixed table (0: none), for the codes that the hash
    // table lost.
    uint32_t CherchePlace(uint32_t k) const {
        uint32_t slot = PremierSlot(k >> 8, k & 0xFF);
        for (int essai = 0; essai < kMaxEssais; ++essai) {
            if (!Occupe(slot)) return 0;
            const uint32_t c = m_t.slots[slot];
            if (m_t.cle[c] == k) return c;
            slot = SlotSuivant(slot, essai);
        }
        return 0;
    }

    // Clears the dictionary; the next one is looked up through the hash table or not.
    [[gnu::noinline]] void Efface(EtatCodage& e, bool hachage) {
        e.hachage = hachage;
        if (hachage) {
            std::memset(m_t.occupe, 0, sizeof m_t.occupe);
            std::memset(m_t.hache, 0, sizeof m_t.hache);
        } else {
            std::memset(m_t.slots, 0, sizeof m_t.slots);
        }
        e.complet = true;
        e.largeur = 9;
        e.limite = 512;
        e.suivant = kPremierLibre;
    }
    // Clears the dictionary of m_e after i bytes (the clear code written), choosing how the next
    // one is looked up.
    [[gnu::noinline]] void Reset(size_t i) {
        EtatCodage& e = m_e;
        const size_t lus = (i - e.lus) * 10, ecrits = e.w.pos - e.ecrits;
        const bool hachage = m_recherche == CZLWCodeur::Recherche::Auto
                                 ? lus >= ecrits * (e.hachage ? kRestHache : kEntreHache)
                                 : m_recherche == CZLWCodeur::Recherche::Hachage;
        e.lus = i;
        e.ecrits = e.w.pos;
        Efface(e, hachage);
    }
    // The same from a loop's copy of the state.
    void Reset(EtatCodage& e, size_t i) {
        e.w.Ecrit(kClear, e.largeur);
        m_e = e;
        Reset(i);
        e = m_e;
    }

    // After the code of `prefix` was written: adds (prefix, octet).  Looking up through the fixed
    // table, `vide` is the empty slot that the look-up ended on (kAucunSlot: none within reach);
    // through the hash table, `libre` is the hash table's entry it ended on (kAucuneEntree:
    // none).  i = bytes consumed so far.  False when the dictionary is to be cleared.
    template <bool kHachage>
    bool Ajoute(EtatCodage& e, uint32_t prefix, uint32_t octet, uint32_t vide, uint32_t libre,
                size_t i) {
        if (e.suivant < kMaxCodes) [[likely]] {
            if constexpr (kHachage) vide = Vide<true>(prefix, octet);
            if (vide == kAucunSlot) [[unlikely]] {
                if (e.largeur <= 15 && e.suivant == e.limite) ++e.largeur;
                return false;
            }
            m_t.slots[vide] = uint16_t(e.suivant);
            m_t.cle[e.suivant] = prefix << 8 | octet;
            if constexpr (kHachage) {
                m_t.occupe[vide >> 6] |= uint64_t(1) << (vide & 63);
                if (libre != kAucuneEntree) [[likely]]
                    m_t.hache[libre] = uint16_t(e.suivant);
                else
                    e.complet = false;
            } else {
                m_t.octets[vide] = uint8_t(octet);
            }
            ++e.suivant;
            if (e.suivant > e.limite) [[unlikely]] {
                while (e.largeur <= 15 && e.suivant > e.limite) {
                    ++e.largeur;
                    e.limite <<= 1;
                }
            }
            return true;
        }
        // Full dictionary: the saving so far against the best since the last reset.
        const double courant = (1.0 - double(e.w.pos) / double(i)) * 100.0;
        if (courant > e.meilleur) e.meilleur = courant;
        const double tolerance = (100.0 - e.meilleur) / 100.0 < 0.2 ? 0.2 : 0.0;
        if (e.meilleur > courant + tolerance) {
            e.meilleur = 0.0;
            return false;
        }
        return true;
    }

    TablesCodage& m_t;
    EtatCodage m_e;
    size_t m_n;
    uint32_t m_code = 0;  // string being matched (0 before the first byte)
    uint64_t m_h = 0;     // hashing: the hash of its bytes
    size_t m_i = 0;       // bytes consumed before the current loop
    bool m_stocke = false;
    const CZLWCodeur::Recherche m_recherche;
    const int m_nEssais;  // probes of a hash table look-up
};

size_t EcritStocke(ByteView tete, ByteView corps, uint8_t* dst) {
    const size_t n = tete.size() + corps.size();
    dst[0] = kBlocStocke;
    storeLE32(dst + 1, uint32_t(n));
    if (!tete.empty()) std::memcpy(dst + kEnteteStocke, tete.data(), tete.size());
    if (!corps.empty()) std::memcpy(dst + kEnteteStocke + tete.size(), corps.data(), corps.size());
    return kEnteteStocke + n;
}

}  // namespace

size_t CZLWCodeur::CompresseVers(ByteView tete, ByteView corps, uint8_t* dst) {
    const size_t n = tete.size() + corps.size();
    if (n <= kSeuilStocke || n > 0xFFFFFFF0u) return EcritStocke(tete, corps, dst);
    if (!m_pTables) m_pTables.reset(new Tables);  // only inputs that are coded need them
    Codage c(*m_pTables, dst, n, m_recherche, m_nEssaisHache);
    if (!c.Parcourt(u8(tete), u8(tete) + tete.size())) return EcritStocke(tete, corps, dst);
    // The body by pieces, so that the helper mapping the output's pages can follow.
    PreparateurSortie preparateur(dst, TailleMaxBloc(n));
    constexpr size_t kMorceau = size_t(1) << 20;
    for (size_t fait = 0; fait < corps.size(); fait += kMorceau) {
        const uint8_t* const p = u8(corps) + fait;
        if (!c.Parcourt(p, p + std::min(kMorceau, corps.size() - fait)))
            return EcritStocke(tete, corps, dst);
        preparateur.Avance(c.Longueur());
    }
    if (!c.Termine()) return EcritStocke(tete, corps, dst);
    EcritEnteteCode(dst, kBlocLZW, uint32_t(c.Longueur() - kEnteteCode), uint32_t(n));
    return c.Longueur();
}

void CZLWCodeur::Compresse(ByteView in, Octets& out) {
    const size_t base = out.size();
    ReserveGrand(out, TailleMaxBloc(in.size()));
    out.resize(base + TailleMaxBloc(in.size()));
    out.resize(base + CompresseVers({}, in, u8(out) + base));
}

namespace {

constexpr size_t kMarge = 32;  // room past the plain length for whole-word copies

struct Chaine {
    uint32_t off, len;  // one occurrence of the code's string in the output
};

// The decoder's state between two codes.
struct EtatDecodage {
    const uint8_t* in;
    uint64_t acc;  // pending bits, the next code in the low ones
    unsigned nb, largeur;
    uint32_t limite, suivant;
    size_t pos;  // plain bytes produced, the head included
    uint32_t precOff, precLen;
};

// Copies the l bytes at s to d, s + l <= d (the distance d - s is given), by whole words when
// the distance allows it: up to 15 bytes past d + l are written over.
inline void CopieAvant(uint8_t* d, const uint8_t* s, size_t l, size_t distance) {
    if (distance >= 16) {
        for (size_t k = 0; k < l; k += 16) std::memcpy(d + k, s + k, 16);
    } else if (distance >= 8) {
        for (size_t k = 0; k < l; k += 8) std::memcpy(d + k, s + k, 8);
    } else {
        for (size_t k = 0; k < l; ++k) d[k] = s[k];
    }
}

// The common codes, with the state in registers: single bytes, dictionary strings and the
// string being defined, while 4 input bytes remain, the output area (plain bytes nTete to cap,
// at zone) has room, and the strings copied lie in the area.  Stops before any other code
// (clear, end, invalid, one that needs more room or the head), which it leaves unread.  Called
// with pos >= nTete and a first code that is not the start of a fresh dictionary.
void DecodeCourants(EtatDecodage& e, const uint8_t* fin, uint8_t* zone, size_t nTete, size_t cap,
                    Chaine* dico) {
    const uint8_t* in = e.in;
    uint64_t acc = e.acc;
    unsigned nb = e.nb, largeur = e.largeur;
    uint32_t limite = e.limite, suivant = e.suivant;
    size_t pos = e.pos;
    uint32_t precOff = e.precOff, precLen = e.precLen;
    while (fin - in >= 4) {
        if (nb < largeur) {
            acc |= uint64_t(loadLE32(in)) << nb;
            in += 4;
            nb += 32;
        }
        const uint32_t c = uint32_t(acc) & ((1u << largeur) - 1);
        uint8_t* const d = zone + (pos - nTete);
        uint32_t l;
        if (c - 1 < 256) {
            if (pos >= cap) break;
            *d = uint8_t(c - 1);
            l = 1;
        } else if (c >= kPremierLibre && c < suivant) {
            const Chaine ch = dico[c];
            if (ch.off < nTete || ch.len > cap - pos) break;
            l = ch.len;
            CopieAvant(d, zone + (ch.off - nTete), l, pos - ch.off);
        } else if (c == suivant && c < kMaxCodes) {
            // The string being defined: the previous one, just before, and its first byte.
            if (precOff < nTete || precLen >= cap - pos) break;
            const uint8_t* const s = zone + (precOff - nTete);
            l = precLen + 1;
            CopieAvant(d, s, precLen, precLen);
            d[precLen] = s[0];
        } else {
            break;
        }
        acc >>= largeur;
        nb -= largeur;
        if (suivant < kMaxCodes) {
            dico[suivant] = {precOff, precLen + 1};
            if (++suivant >= limite && largeur <= 15) {
                ++largeur;
                limite <<= 1;
            }
        }
        precOff = uint32_t(pos);
        precLen = l;
        pos += l;
    }
    e = {in, acc, nb, largeur, limite, suivant, pos, precOff, precLen};
}

}  // namespace

BlocStatus DecompresseZLWVers(ByteView bloc, size_t nTete, uint8_t* tete, ZoneSortie& zone,
                              size_t& nTaille) {
    nTaille = 0;
    auto e = LisEnteteBloc(bloc);
    if (!e) return bloc.size() < kEnteteStocke ? BlocStatus::Truncated : BlocStatus::UnknownMethod;
    if (e->nMethode != kBlocStocke && e->nMethode != kBlocLZW) return BlocStatus::UnknownMethod;
    if (!bBlocComplet(*e, bloc)) return BlocStatus::Truncated;
    const size_t total = e->dwTailleDecodee;
    if (total < nTete) return BlocStatus::Corrupt;

    if (e->nMethode == kBlocStocke) {
        const uint8_t* s = u8(bloc) + kEnteteStocke;
        if (nTete) std::memcpy(tete, s, nTete);
        uint8_t* a = zone.Agrandit(total - nTete + kMarge);
        if (!a) return BlocStatus::Memoire;
        if (total > nTete) std::memcpy(a, s + nTete, total - nTete);
        nTaille = total - nTete;
        return BlocStatus::Ok;
    }

    const uint8_t* const fin = u8(bloc) + kEnteteCode + e->dwTailleCodee;
    // The plain length comes from outside: the output grows as codes arrive, never beyond it.
    // Sizes in 64 bits: a plain length near 4 GiB must not wrap on a 32-bit platform.
    auto agrandit = [&](uint64_t c) -> uint8_t* {
        const uint64_t n = c - nTete + kMarge;
        return n <= SIZE_MAX ? zone.Agrandit(size_t(n)) : nullptr;
    };
    size_t cap =
        size_t(std::min<uint64_t>(total, std::max<uint64_t>(uint64_t(e->dwTailleCodee) * 4, 4096)));
    uint8_t* a = agrandit(cap);
    if (!a) return BlocStatus::Memoire;
    std::unique_ptr<Chaine[]> dico(new Chaine[kMaxCodes]);
    EtatDecodage st{u8(bloc) + kEnteteCode, 0, 0, 9, 512, kPremierLibre, 0, 0, 0};
    size_t& pos = st.pos;

    // Plain byte q lives in the head below nTete, in the area above.
    auto ecrit = [&](size_t q, uint8_t x) {
        if (q >= nTete)
            a[q - nTete] = x;
        else
            tete[q] = x;
    };
    auto lit = [&](size_t q) -> uint8_t { return q >= nTete ? a[q - nTete] : tete[q]; };
    // Copies the l bytes at src (which end at or before pos) to pos.
    auto copie = [&](size_t src, size_t l) {
        if (src >= nTete) {
            CopieAvant(a + (pos - nTete), a + (src - nTete), l, pos - src);
        } else {
            for (size_t k = 0; k < l; ++k) ecrit(pos + k, lit(src + k));
        }
    };
    auto reserve = [&](size_t besoin) -> BlocStatus {
        if (besoin > total - pos) return BlocStatus::Corrupt;
        if (pos + besoin > cap) {
            cap = size_t(std::min<uint64_t>(
                total, std::max<uint64_t>(uint64_t(cap) * 2, uint64_t(pos) + besoin)));
            a = agrandit(cap);
            if (!a) return BlocStatus::Memoire;
        }
        return BlocStatus::Ok;
    };
    auto lis = [&]() -> uint32_t {
        if (st.nb < st.largeur) {
            if (fin - st.in >= 4) {
                st.acc |= uint64_t(loadLE32(st.in)) << st.nb;
                st.in += 4;
                st.nb += 32;
            } else {
                while (st.nb < st.largeur) {
                    if (st.in == fin) return kFin;  // input exhausted: reads as the end code
                    st.acc |= uint64_t(*st.in++) << st.nb;
                    st.nb += 8;
                }
            }
        }
        const uint32_t c = uint32_t(st.acc) & ((1u << st.largeur) - 1);
        st.acc >>= st.largeur;
        st.nb -= st.largeur;
        return c;
    };

    // Once the area has its final size, a helper maps its pages ahead of the decoding, which
    // goes by slices of kTranche plain bytes to tell it how far it is.
    std::optional<PreparateurSortie> preparateur;
    constexpr size_t kTranche = size_t(1) << 20;
    bool debut = true;  // next code starts a fresh dictionary: must be a single byte
    while (pos < total) {
        if (!debut && pos >= nTete) {
            if (cap == total && !preparateur) preparateur.emplace(a, total - nTete + kMarge);
            DecodeCourants(st, fin, a, nTete, std::min(cap, pos + kTranche), dico.get());
            if (preparateur) preparateur->Avance(pos - nTete);
            if (pos >= total) break;
        }
        const uint32_t c = lis();
        if (c == kFin) break;
        if (c == kClear) {
            st.largeur = 9;
            st.limite = 512;
            st.suivant = kPremierLibre;
            debut = true;
            continue;
        }
        if (debut) {
            if (c > 256) return BlocStatus::Corrupt;
            if (BlocStatus s = reserve(1); s != BlocStatus::Ok) return s;
            ecrit(pos, uint8_t(c - 1));
            st.precOff = uint32_t(pos);
            st.precLen = 1;
            ++pos;
            debut = false;
            continue;
        }
        uint32_t l;
        const size_t ici = pos;
        if (c <= 256) {
            l = 1;
            if (pos + 1 > cap)
                if (BlocStatus s = reserve(1); s != BlocStatus::Ok) return s;
            ecrit(pos++, uint8_t(c - 1));
        } else if (c < st.suivant) {
            const Chaine ch = dico[c];
            l = ch.len;
            if (pos + l > cap)
                if (BlocStatus s = reserve(l); s != BlocStatus::Ok) return s;
            copie(ch.off, l);
            pos += l;
        } else if (c == st.suivant && st.suivant < kMaxCodes) {
            // The string being defined: the previous one and its own first byte.
            l = st.precLen + 1;
            if (pos + l > cap)
                if (BlocStatus s = reserve(l); s != BlocStatus::Ok) return s;
            copie(st.precOff, st.precLen);
            ecrit(pos + st.precLen, lit(st.precOff));
            pos += l;
        } else {
            return BlocStatus::Corrupt;
        }
        if (st.suivant < kMaxCodes) {
            // New entry: previous string + first byte of this one, which follows it in the output.
            dico[st.suivant] = {st.precOff, st.precLen + 1};
            ++st.suivant;
            while (st.largeur <= 15 && st.suivant >= st.limite) {
                ++st.largeur;
                st.limite <<= 1;
            }
        }
        st.precOff = uint32_t(ici);
        st.precLen = l;
    }
    if (pos != total) return BlocStatus::Corrupt;
    nTaille = total - nTete;
    return BlocStatus::Ok;
}

namespace {

// The output area behind what an Octets buffer already holds.
class ZoneOctets final : public ZoneSortie {
  public:
    ZoneOctets(Octets& o) : m_o(o), m_base(o.size()) {}
    uint8_t* Agrandit(size_t n) override {
        if (m_o.size() < m_base + n) {
            ReserveGrand(m_o, m_base + n - m_o.size());
            m_o.resize(m_base + n);
        }
        return u8(m_o) + m_base;
    }

  private:
    Octets& m_o;
    size_t m_base;
};

}  // namespace

BlocStatus DecompresseZLW(ByteView bloc, Octets& out) {
    const size_t base = out.size();
    ZoneOctets zone(out);
    size_t n = 0;
    const BlocStatus s = DecompresseZLWVers(bloc, 0, nullptr, zone, n);
    out.resize(s == BlocStatus::Ok ? base + n : base);
    return s;
}

}  // namespace yv::codec
