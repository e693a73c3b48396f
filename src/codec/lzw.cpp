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
// insertion gives up after 11 slots: the encoder then writes a clear code (first growing the width
// when the next free code equals the limit, as the decoder will have done) and starts over.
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
// string in the output already produced, so that a code is expanded with one memcpy.
#include "codec/lzw.h"

#include "codec/grand_bloc.h"

#include <algorithm>
#include <cstring>

namespace yv::codec {

namespace {

constexpr uint32_t kClear = 0, kFin = 257, kPremierLibre = 258, kMaxCodes = 0x10000;
constexpr uint32_t kNbSlots = 131072;
constexpr int kMaxEssais = 11;
constexpr size_t kSeuilStocke = 19;

}  // namespace

struct CZLWCodeur::Tables {
    uint16_t slots[kNbSlots];
    uint32_t cle[kMaxCodes];  // (prefix << 8) | byte of each dictionary code
};

CZLWCodeur::CZLWCodeur() : m_pTables(new Tables) {}
CZLWCodeur::~CZLWCodeur() = default;

namespace {

// Bit writer, least-significant bit first, on a buffer known to be large enough.
struct BitsLSB {
    uint8_t* p;
    size_t pos;
    uint64_t acc = 0;
    unsigned nb = 0;
    void Ecrit(uint32_t code, unsigned largeur) {
        acc |= uint64_t(code) << nb;
        nb += largeur;
        while (nb >= 8) {
            p[pos++] = uint8_t(acc);
            acc >>= 8;
            nb -= 8;
        }
    }
    void Vide() {
        if (nb) p[pos++] = uint8_t(acc);
        acc = 0;
        nb = 0;
    }
};

inline uint32_t PremierSlot(uint32_t prefix, uint32_t octet) {
    return (octet * 512 + prefix * 2 + 1) & 0x1FFFF;
}
inline uint32_t SlotSuivant(uint32_t slot, int k) {
    return ((uint32_t(k) + slot + 1019) & 0xFFFF) * 2;
}

}  // namespace

void CZLWCodeur::Compresse(ByteView in, Octets& out) {
    const size_t n = in.size();
    if (n <= kSeuilStocke || n > 0xFFFFFFF0u) {
        EcritBlocStocke(in, out);
        return;
    }
    const uint8_t* src = u8(in);
    const size_t base = out.size();
    // Coding stops at n + 3; one step writes at most a code, a clear code and a flush.
    ReserveGrand(out, n + 16);
    out.resize(base + n + 16);
    BitsLSB w{u8(out) + base, kEnteteCode};
    Tables& t = *m_pTables;

    unsigned largeur = 9;
    uint32_t limite = 512, suivant = kPremierLibre;
    double meilleur = 0.0;
    auto reset = [&] {
        std::memset(t.slots, 0, sizeof t.slots);
        largeur = 9;
        limite = 512;
        suivant = kPremierLibre;
    };
    reset();

    size_t i = 0;
    // Adds (prefix, octet) after a code has been written; i = bytes consumed so far.
    auto ajoute = [&](uint32_t prefix, uint32_t octet) {
        if (suivant < kMaxCodes) {
            uint32_t slot = PremierSlot(prefix, octet);
            for (int k = 0; k < kMaxEssais; ++k) {
                if (t.slots[slot] == 0) {
                    t.slots[slot] = uint16_t(suivant);
                    t.cle[suivant] = prefix << 8 | octet;
                    ++suivant;
                    while (largeur <= 15 && suivant > limite) {
                        ++largeur;
                        limite <<= 1;
                    }
                    return;
                }
                slot = SlotSuivant(slot, k);
            }
            if (largeur <= 15 && suivant == limite) ++largeur;
            w.Ecrit(kClear, largeur);
            reset();
            return;
        }
        const double courant = (1.0 - double(w.pos) / double(i)) * 100.0;
        if (courant > meilleur) meilleur = courant;
        const double tolerance = (100.0 - meilleur) / 100.0 < 0.2 ? 0.2 : 0.0;
        if (meilleur > courant + tolerance) {
            w.Ecrit(kClear, largeur);
            reset();
            meilleur = 0.0;
        }
    };

    while (i < n) {
        if (w.pos >= n + 3) goto stocke;
        uint32_t code = uint32_t(src[i++]) + 1;
        while (i < n) {
            const uint32_t cle = code << 8 | src[i];
            uint32_t slot = PremierSlot(code, src[i]);
            uint32_t trouve = 0;
            for (int k = 0; k < kMaxEssais; ++k) {
                const uint32_t c = t.slots[slot];
                if (c == 0) break;
                if (t.cle[c] == cle) {
                    trouve = c;
                    break;
                }
                slot = SlotSuivant(slot, k);
            }
            if (!trouve) break;
            code = trouve;
            ++i;
        }
        w.Ecrit(code, largeur);
        ajoute(code, i < n ? src[i] : 0x0F);
    }
    w.Ecrit(kFin, largeur);
    w.Vide();
    if (w.pos >= n + 3) goto stocke;
    EcritEnteteCode(u8(out) + base, kBlocLZW, uint32_t(w.pos - kEnteteCode), uint32_t(n));
    out.resize(base + w.pos);
    return;

stocke:
    out.resize(base);
    EcritBlocStocke(in, out);
}

BlocStatus DecompresseZLW(ByteView bloc, Octets& out) {
    auto e = LisEnteteBloc(bloc);
    if (!e) return bloc.size() < kEnteteStocke ? BlocStatus::Truncated : BlocStatus::UnknownMethod;
    if (e->nMethode == kBlocStocke) return DecodeBlocStocke(bloc, out);
    if (e->nMethode != kBlocLZW) return BlocStatus::UnknownMethod;
    if (!bBlocComplet(*e, bloc)) return BlocStatus::Truncated;

    const uint8_t* in = u8(bloc) + kEnteteCode;
    const uint8_t* const fin = in + e->dwTailleCodee;
    const size_t base = out.size();
    const size_t total = e->dwTailleDecodee;
    // The plain length comes from outside: grow the output as codes arrive, never beyond it.
    size_t cap = std::min<size_t>(total, std::max<size_t>(size_t(e->dwTailleCodee) * 4, 4096));
    ReserveGrand(out, cap);
    out.resize(base + cap);
    uint8_t* o = u8(out) + base;
    size_t pos = 0;

    std::unique_ptr<uint32_t[]> off(new uint32_t[kMaxCodes]);
    std::unique_ptr<uint32_t[]> len(new uint32_t[kMaxCodes]);

    uint64_t acc = 0;
    unsigned nb = 0;
    unsigned largeur = 9;
    uint32_t limite = 512, suivant = kPremierLibre;
    auto lis = [&]() -> uint32_t {
        while (nb < largeur) {
            if (in == fin) return kFin;  // input exhausted: reads as the end code
            acc |= uint64_t(*in++) << nb;
            nb += 8;
        }
        const uint32_t c = uint32_t(acc) & ((1u << largeur) - 1);
        acc >>= largeur;
        nb -= largeur;
        return c;
    };
    auto reserve = [&](size_t besoin) -> bool {
        if (pos + besoin > total) return false;
        if (pos + besoin > cap) {
            cap = std::min(total, std::max(cap * 2, pos + besoin));
            ReserveGrand(out, base + cap - out.size());
            out.resize(base + cap);
            o = u8(out) + base;
        }
        return true;
    };
    auto echec = [&](BlocStatus s) {
        out.resize(base);
        return s;
    };

    bool debut = true;  // next code starts a fresh dictionary: must be a single byte
    uint32_t precOff = 0, precLen = 0;
    while (pos < total) {
        const uint32_t c = lis();
        if (c == kFin) break;
        if (c == kClear) {
            largeur = 9;
            limite = 512;
            suivant = kPremierLibre;
            debut = true;
            continue;
        }
        if (debut) {
            if (c > 256) return echec(BlocStatus::Corrupt);
            if (!reserve(1)) return echec(BlocStatus::Corrupt);
            o[pos] = uint8_t(c - 1);
            precOff = uint32_t(pos);
            precLen = 1;
            ++pos;
            debut = false;
            continue;
        }
        uint32_t l;
        const size_t ici = pos;
        if (c <= 256) {
            if (!reserve(1)) return echec(BlocStatus::Corrupt);
            o[pos++] = uint8_t(c - 1);
            l = 1;
        } else if (c < suivant) {
            l = len[c];
            if (!reserve(l)) return echec(BlocStatus::Corrupt);
            std::memcpy(o + pos, o + off[c], l);
            pos += l;
        } else if (c == suivant && suivant < kMaxCodes) {
            l = precLen + 1;
            if (!reserve(l)) return echec(BlocStatus::Corrupt);
            std::memcpy(o + pos, o + precOff, precLen);
            o[pos + precLen] = o[precOff];
            pos += l;
        } else {
            return echec(BlocStatus::Corrupt);
        }
        if (suivant < kMaxCodes) {
            // New entry: previous string + first byte of this one, which follows it in the output.
            off[suivant] = precOff;
            len[suivant] = precLen + 1;
            ++suivant;
            while (largeur <= 15 && suivant >= limite) {
                ++largeur;
                limite <<= 1;
            }
        }
        precOff = uint32_t(ici);
        precLen = l;
    }
    if (pos != total) return echec(BlocStatus::Corrupt);
    out.resize(base + pos);
    return BlocStatus::Ok;
}

}  // namespace yv::codec
