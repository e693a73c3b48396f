// C40 text coder: three symbols of a 40-symbol alphabet in two bytes.
//
// Four sets of 32 bytes each (sorted):
//   set 0: TAB LF CR space , . A-Z
//   set 1: space , a-z E0 E8 E9 EA
//   set 2: space ! " % ' ( ) , . 0-9 < > ? X c d f g l p s u x
//   set 3: # $ & * + - / : ; = @ [ \ ] ^ _ { | } ~ A0 B0 E2 E7 EB EE EF F4 F9 FB, then two
//          positions that are not characters (symbols 38 and 39 below)
//
// Symbols 0..3 shift (the next symbol only is read in set 0..3), 4..7 latch (the current set
// becomes 0..3), 8..39 the character at position symbol - 8 of the set in force.  In set 3
// (current or shifted) 38 announces one raw byte and 39 a counted raw run (count byte 1..254, then
// the bytes); the rest of the triple is padding (39) and the raw bytes follow the pair in the
// stream.  The current set starts at 0.
//
// Three symbols a, b, c give V = a * 1600 + b * 40 + c, written as V / 255 + 1 and V % 255 + 1,
// so no pair byte is zero.  One symbol left at the end is written as one byte (symbol + 1); two
// are completed with a latch to the current set.  The stream ends with a zero byte.
//
// Encoder choices:
// - Raw runs start at a byte no set holds and swallow following bytes; a stretch of held
//   characters ends the run when it reaches 3 characters while the run holds one byte, or 9
//   characters; shorter stretches (and a final stretch of 1-2 characters) join the run; at most
//   254 bytes per run.  The encoder latches to set 3 for raw bytes.
// - For a character outside the current set, the shift candidate is the first other set (0..3)
//   holding it.  At the last character the shift is used.  Otherwise a lookahead charges each set
//   1 per following character it holds and 2 per character it does not (starting at 0 for the
//   current set, 1 for the others); a set strictly cheaper than all others wins at once, sets
//   dearer than the running minimum drop out, and at the end of the text the first remaining set
//   wins.  The encoder latches to the winner when it holds the character, else shifts.
#include "codec/c40.h"

#include <array>

namespace yv::codec {

namespace {

constexpr int kNbCar[4] = {32, 32, 32, 30};

// The four sets, as listed above (the last two entries of set 3 are unused).
constexpr uint8_t kJeux[4][32] = {{0x09, 0x0A, 0x0D, 0x20, 0x2C, 0x2E, 0x41, 0x42, 0x43, 0x44, 0x45,
                                   0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50,
                                   0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A},
                                  {0x20, 0x2C, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                   0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74,
                                   0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xE0, 0xE8, 0xE9, 0xEA},
                                  {0x20, 0x21, 0x22, 0x25, 0x27, 0x28, 0x29, 0x2C, 0x2E, 0x30, 0x31,
                                   0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3C, 0x3E, 0x3F,
                                   0x58, 0x63, 0x64, 0x66, 0x67, 0x6C, 0x70, 0x73, 0x75, 0x78},
                                  {0x23, 0x24, 0x26, 0x2A, 0x2B, 0x2D, 0x2F, 0x3A, 0x3B, 0x3D, 0x40,
                                   0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x7B, 0x7C, 0x7D, 0x7E, 0xA0, 0xB0,
                                   0xE2, 0xE7, 0xEB, 0xEE, 0xEF, 0xF4, 0xF9, 0xFB, 0x00, 0x00}};

// For each byte: bit s set when set s holds it, and its position in each set.
struct Index {
    uint8_t masque[256];
    uint8_t position[4][256];
};
constexpr Index kIndex = [] {
    Index x{};
    for (int s = 0; s < 4; ++s)
        for (int p = 0; p < kNbCar[s]; ++p) {
            x.masque[kJeux[s][p]] |= uint8_t(1u << s);
            x.position[s][kJeux[s][p]] = uint8_t(p);
        }
    return x;
}();

constexpr int kRaw1 = 38, kRawN = 39, kLatch = 4;
constexpr size_t kMaxRun = 254;

struct Emetteur {
    Octets& out;
    int attente[3];
    int n = 0;
    void Symbole(int s) {
        attente[n++] = s;
        if (n == 3) {
            const unsigned v =
                unsigned(attente[0]) * 1600 + unsigned(attente[1]) * 40 + unsigned(attente[2]);
            out.push_back(std::byte(v / 255 + 1));
            out.push_back(std::byte(v % 255 + 1));
            n = 0;
        }
    }
    void Complete() {
        while (n != 0) Symbole(kRawN);
    }
};

int ChoisitJeu(const uint8_t* p, size_t i, size_t n, int courant) {
    int cout[4];
    bool vivant[4] = {true, true, true, true};
    for (int s = 0; s < 4; ++s) cout[s] = s == courant ? 0 : 1;
    for (size_t k = i; k < n; ++k) {
        const uint8_t m = kIndex.masque[p[k]];
        int minimum = 1 << 30, nbMin = 0, gagnant = -1;
        for (int s = 0; s < 4; ++s) {
            if (!vivant[s]) continue;
            cout[s] += (m >> s & 1) ? 1 : 2;
            if (cout[s] < minimum) {
                minimum = cout[s];
                nbMin = 1;
                gagnant = s;
            } else if (cout[s] == minimum) {
                ++nbMin;
            }
        }
        if (nbMin == 1) return gagnant;
        for (int s = 0; s < 4; ++s)
            if (cout[s] > minimum) vivant[s] = false;
    }
    for (int s = 0; s < 4; ++s)
        if (vivant[s]) return s;
    return courant;
}

}  // namespace

void c40::Compresse(ByteView in, Octets& out) {
    const uint8_t* p = u8(in);
    const size_t n = in.size();
    out.reserve(out.size() + n * 3 / 4 + 8);
    Emetteur e{out, {}, 0};
    int courant = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        const uint8_t m = kIndex.masque[c];
        if (m >> courant & 1) {
            e.Symbole(8 + kIndex.position[courant][c]);
            ++i;
            continue;
        }
        if (m == 0) {
            // Raw run.
            size_t j = i + 1;
            while (j < n && j - i < kMaxRun) {
                if (kIndex.masque[p[j]] == 0) {
                    ++j;
                    continue;
                }
                size_t s = 0;
                while (j + s < n && s < 9 && kIndex.masque[p[j + s]] != 0) ++s;
                if ((s >= 3 && j - i == 1) || s >= 9) break;
                j += std::min(s, kMaxRun - (j - i));
            }
            const size_t lg = j - i;
            if (courant != 3) {
                e.Symbole(kLatch + 3);
                courant = 3;
            }
            e.Symbole(lg == 1 ? kRaw1 : kRawN);
            e.Complete();
            if (lg != 1) out.push_back(std::byte(lg));
            appendBytes(out, p + i, lg);
            i = j;
            continue;
        }
        int candidat = 0;
        while (candidat == courant || !(m >> candidat & 1)) ++candidat;
        const int gagnant = i + 1 == n ? courant : ChoisitJeu(p, i, n, courant);
        if (gagnant != courant && (m >> gagnant & 1)) {
            e.Symbole(kLatch + gagnant);
            courant = gagnant;
            e.Symbole(8 + kIndex.position[courant][c]);
        } else {
            e.Symbole(candidat);
            e.Symbole(8 + kIndex.position[candidat][c]);
        }
        ++i;
    }
    if (e.n == 1) {
        out.push_back(std::byte(e.attente[0] + 1));
    } else if (e.n == 2) {
        e.Symbole(kLatch + courant);
    }
    out.push_back(std::byte{0});
}

C40Status c40::Decompresse(ByteView in, Octets& out, size_t nMax) {
    const uint8_t* p = u8(in);
    const size_t n = in.size();
    size_t produit = 0;
    auto ajoute = [&](const uint8_t* b, size_t lg) -> bool {
        const size_t place = nMax - produit;
        const size_t k = lg < place ? lg : place;
        appendBytes(out, b, k);
        produit += k;
        return k == lg;
    };
    int courant = 0, decale = -1;
    size_t pos = 0;
    while (pos < n) {
        int sym[3];
        int nb = 3;
        if (p[pos] == 0) break;  // terminator
        if (pos + 1 == n) {
            sym[0] = p[pos] - 1;
            nb = 1;
            pos += 1;
        } else {
            if (p[pos + 1] == 0) {
                // A lone symbol followed by the terminator ends the stream.
                if (pos + 2 != n) return C40Status::ZeroInPair;
                sym[0] = p[pos] - 1;
                nb = 1;
                pos = n;
            }
        }
        if (nb == 3) {
            const unsigned v = unsigned(p[pos] - 1) * 255 + unsigned(p[pos + 1] - 1);
            if (v >= 40 * 1600) return C40Status::BadSymbol;
            sym[0] = int(v / 1600);
            sym[1] = int(v / 40 % 40);
            sym[2] = int(v % 40);
            nb = 3;
            pos += 2;
        }
        for (int k = 0; k < nb; ++k) {
            const int s = sym[k];
            if (s > 39) return C40Status::BadSymbol;
            const int jeu = decale >= 0 ? decale : courant;
            if (s < 4) {
                decale = s;
                continue;
            }
            decale = -1;
            if (s < 8) {
                courant = s - kLatch;
                continue;
            }
            if (jeu == 3 && s >= kRaw1) {
                size_t lg = 1;
                if (s == kRawN) {
                    if (pos >= n) return C40Status::TruncatedRaw;
                    lg = p[pos++];
                }
                if (n - pos < lg) return C40Status::TruncatedRaw;
                if (!ajoute(p + pos, lg)) return C40Status::Full;
                pos += lg;
                break;  // the rest of the triple is padding
            }
            const uint8_t c = kJeux[jeu][s - 8];
            if (!ajoute(&c, 1)) return C40Status::Full;
        }
    }
    return C40Status::Ok;
}

namespace {

void AjouteUtf8(std::wstring& w, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        uint32_t cp;
        int suite;
        if (b < 0x80) {
            w.push_back(wchar_t(b));
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            suite = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            suite = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            suite = 3;
        } else {
            w.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        if (n - i <= size_t(suite)) {
            w.push_back(L'\uFFFD');
            break;
        }
        bool ok = true;
        for (int k = 1; k <= suite; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        const uint32_t mini[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < mini[suite] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            w.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        w.push_back(wchar_t(cp));
        i += size_t(suite) + 1;
    }
}

void AjouteUtf16(std::wstring& w, const uint8_t* p, size_t n) {
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = loadLE16(p + i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            const uint32_t v = loadLE16(p + i + 2);
            if (v >= 0xDC00 && v < 0xE000) {
                w.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                i += 2;
                continue;
            }
        }
        w.push_back(u >= 0xD800 && u < 0xE000 ? L'\uFFFD' : wchar_t(u));
    }
}

}  // namespace

std::optional<std::wstring> DecompresseRessource(ByteView donnees, int nEncodage) {
    Octets brut;
    if (c40::Decompresse(donnees, brut, c40::TailleDecodage(donnees.size())) != C40Status::Ok)
        return std::nullopt;
    std::wstring w;
    if (nEncodage == 2)
        AjouteUtf16(w, u8(brut), brut.size());
    else
        AjouteUtf8(w, u8(brut), brut.size());
    return w;
}

}  // namespace yv::codec
