// Old LZW block coder (block method 2).
//
// Code stream after the 11-byte block header, codes packed most-significant bit first (the last
// partial byte is padded with zero bits).  Entries 0..255 are the single bytes; the dictionary
// holds at most 4,096 entries and the first free one is 256.  The width starts at 9 bits.  Code
// 256 is an escape followed by a sub-code of the same width:
//
//   256, 0   the entry numbered 256 itself
//   256, 1   reset the dictionary (next free entry 256, width 9)
//   256, 2   the width grows by one bit
//   256, 3   end of data
//
// Encoder: the current match grows while (match, next byte) is in the dictionary and the match
// is shorter than 249 bytes; then the match is written and (match, next byte) added.  A failed
// addition (20 probes) or a next free entry above 4094 writes 256,1 and resets; a next free
// entry reaching 2^width writes 256,2.  The end writes the last match and 256,3.  Whenever the
// output position plus (width / 2 rounded down to even) plus 11 reaches the input length, the
// block is written stored.
//
// Encoder hash table: 32,768 entry numbers (4097 = empty).  A single byte hashes to itself,
// (prefix, byte) to ((prefix * 8) ^ byte) & 0x7FFF; a miss moves on by 1019 slots, 20 probes at
// most.  The decoder applies the classic rule for the one entry it does not know yet (the code
// equal to the next free entry: previous string plus its own first byte).
#include "codec/lzw_ancien.h"

#include <algorithm>
#include <cstring>

namespace yv::codec {

namespace {

constexpr uint32_t kEchap = 256, kPremierLibre = 256, kNbEntrees = 4096;
constexpr uint32_t kVide = 4097, kSansPrefixe = 32769;
constexpr uint32_t kNbSlots = 32768;
constexpr int kMaxEssais = 20;
constexpr unsigned kMaxChaine = 249;

struct BitsMSB {
    uint8_t* p;
    size_t pos;
    uint64_t acc = 0;
    unsigned nb = 0;
    void Ecrit(uint32_t code, unsigned largeur) {
        acc = (acc << largeur) | code;
        nb += largeur;
        while (nb >= 8) {
            nb -= 8;
            p[pos++] = uint8_t(acc >> nb);
        }
    }
    void Vide() {
        if (nb) p[pos++] = uint8_t(acc << (8 - nb));
        nb = 0;
    }
};

}  // namespace

struct CVieuxBlocCodeur::Tables {
    uint32_t hash[kNbSlots];
    uint16_t prefixe[kNbEntrees];
    uint8_t octet[kNbEntrees];
};

CVieuxBlocCodeur::CVieuxBlocCodeur() : m_pTables(new Tables) {}
CVieuxBlocCodeur::~CVieuxBlocCodeur() = default;

void CVieuxBlocCodeur::Compresse(ByteView in, Octets& out) {
    const size_t n = in.size();
    const size_t base = out.size();
    Tables& t = *m_pTables;
    unsigned largeur = 9;
    uint32_t suivant = kPremierLibre;
    auto reset = [&] {
        std::fill(std::begin(t.hash), std::end(t.hash), kVide);
        for (uint32_t b = 0; b < 256; ++b) {
            t.hash[b] = b;
            t.prefixe[b] = uint16_t(kSansPrefixe);
            t.octet[b] = uint8_t(b);
        }
        suivant = kPremierLibre;
        largeur = 9;
    };
    auto stockeAvant = [&](size_t pos) { return pos + ((largeur / 2) & ~1u) + kEnteteCode >= n; };
    if (n == 0 || n > 0xFFFFFFF0u || stockeAvant(kEnteteCode)) {
        EcritBlocStocke(in, out);
        return;
    }
    const uint8_t* src = u8(in);
    out.resize(base + n + 16);
    BitsMSB w{u8(out) + base, kEnteteCode};
    reset();

    auto ecritEntree = [&](uint32_t e) {
        w.Ecrit(e == kEchap ? kEchap : e, largeur);
        if (e == kEchap) w.Ecrit(0, largeur);
    };
    size_t i = 0;
    for (;;) {
        if (stockeAvant(w.pos)) goto stocke;
        uint32_t match = src[i++];
        unsigned profondeur = 1;
        while (i < n && profondeur < kMaxChaine) {
            uint32_t slot = ((match * 8) ^ src[i]) & 0x7FFF;
            uint32_t trouve = kVide;
            for (int k = 0; k < kMaxEssais; ++k) {
                const uint32_t e = t.hash[slot];
                if (e == kVide) break;
                if (t.prefixe[e] == match && t.octet[e] == src[i]) {
                    trouve = e;
                    break;
                }
                slot = (slot + 1019) & 0x7FFF;
            }
            if (trouve == kVide) break;
            match = trouve;
            ++profondeur;
            ++i;
        }
        ecritEntree(match);
        if (i >= n) break;
        bool ajoute = false;
        uint32_t slot = ((match * 8) ^ src[i]) & 0x7FFF;
        for (int k = 0; k < kMaxEssais; ++k) {
            if (t.hash[slot] == kVide) {
                t.hash[slot] = suivant;
                t.prefixe[suivant] = uint16_t(match);
                t.octet[suivant] = src[i];
                ++suivant;
                ajoute = true;
                break;
            }
            slot = (slot + 1019) & 0x7FFF;
        }
        if (!ajoute || suivant > 4094) {
            w.Ecrit(kEchap, largeur);
            w.Ecrit(1, largeur);
            reset();
        } else if (suivant == (1u << largeur)) {
            w.Ecrit(kEchap, largeur);
            w.Ecrit(2, largeur);
            ++largeur;
        }
    }
    w.Ecrit(kEchap, largeur);
    w.Ecrit(3, largeur);
    w.Vide();
    if (stockeAvant(w.pos)) goto stocke;
    EcritEnteteCode(u8(out) + base, kBlocVieuxLZW, uint32_t(w.pos - kEnteteCode), uint32_t(n));
    out.resize(base + w.pos);
    return;

stocke:
    out.resize(base);
    EcritBlocStocke(in, out);
}

BlocStatus DecompresseVieuxLZW(ByteView bloc, Octets& out) {
    auto e = LisEnteteBloc(bloc);
    if (!e) return bloc.size() < kEnteteStocke ? BlocStatus::Truncated : BlocStatus::UnknownMethod;
    if (e->nMethode == kBlocStocke) return DecodeBlocStocke(bloc, out);
    if (e->nMethode != kBlocVieuxLZW) return BlocStatus::UnknownMethod;
    if (!bBlocComplet(*e, bloc)) return BlocStatus::Truncated;

    const uint8_t* in = u8(bloc) + kEnteteCode;
    const uint8_t* const fin = in + e->dwTailleCodee;
    const size_t base = out.size();
    const size_t total = e->dwTailleDecodee;
    size_t cap = std::min<size_t>(total, std::max<size_t>(size_t(e->dwTailleCodee) * 4, 4096));
    out.resize(base + cap);
    uint8_t* o = u8(out) + base;
    size_t pos = 0;
    uint32_t off[kNbEntrees];
    uint32_t len[kNbEntrees];

    uint64_t acc = 0;
    unsigned nb = 0, largeur = 9;
    uint32_t suivant = kPremierLibre;
    bool epuise = false;
    auto lis = [&]() -> uint32_t {
        while (nb < largeur) {
            if (in == fin) {
                epuise = true;
                return 0;
            }
            acc = (acc << 8) | *in++;
            nb += 8;
        }
        nb -= largeur;
        return uint32_t(acc >> nb) & ((1u << largeur) - 1);
    };
    auto reserve = [&](size_t besoin) -> bool {
        if (pos + besoin > total) return false;
        if (pos + besoin > cap) {
            cap = std::min(total, std::max(cap * 2, pos + besoin));
            out.resize(base + cap);
            o = u8(out) + base;
        }
        return true;
    };
    auto echec = [&] {
        out.resize(base);
        return BlocStatus::Corrupt;
    };

    bool debut = true;
    uint32_t precOff = 0, precLen = 0;
    for (;;) {
        uint32_t c = lis();
        if (epuise) break;
        if (c == kEchap) {
            const uint32_t sous = lis();
            if (epuise) break;
            if (sous == 1) {
                suivant = kPremierLibre;
                largeur = 9;
                debut = true;
                continue;
            }
            if (sous == 2) {
                if (++largeur > 16) return echec();
                continue;
            }
            if (sous == 3) break;
            if (sous != 0) return echec();
            c = kEchap;  // the entry numbered 256
        }
        const size_t ici = pos;
        uint32_t l;
        if (c < 256) {
            if (!reserve(1)) return echec();
            o[pos++] = uint8_t(c);
            l = 1;
        } else if (debut) {
            return echec();
        } else if (c < suivant) {
            l = len[c];
            if (!reserve(l)) return echec();
            std::memcpy(o + pos, o + off[c], l);
            pos += l;
        } else if (c == suivant && suivant < kNbEntrees) {
            l = precLen + 1;
            if (!reserve(l)) return echec();
            std::memcpy(o + pos, o + precOff, precLen);
            o[pos + precLen] = o[precOff];
            pos += l;
        } else {
            return echec();
        }
        if (!debut && suivant < kNbEntrees) {
            off[suivant] = precOff;
            len[suivant] = precLen + 1;
            ++suivant;
        }
        debut = false;
        precOff = uint32_t(ici);
        precLen = l;
    }
    if (pos != total) return echec();
    out.resize(base + pos);
    return BlocStatus::Ok;
}

}  // namespace yv::codec
