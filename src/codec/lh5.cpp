// -lh5- coder and decoder (the method of the LHA archiver, after Haruhiko Okumura's ar002).
//
// LZ77 stage
//   Dictionary of 8,192 bytes, matches of 3 to 256 bytes.  The match finder keeps hash chains of
//   3-byte prefixes and returns the longest match (the nearest of equal ones) no further back
//   than 8,191 bytes.  Lazy evaluation as in ar002: with the match at position i known, the
//   match at i + 1 is searched; when it is longer, or the match at i is shorter than 3, byte i
//   goes out as a literal, otherwise the match at i goes out and the coder skips over it.
//   A match of length L at distance D is the pair (code L + 253, position D - 1).
//
// Huffman stage (one block per 16,384 bytes of buffered symbols, and one at the end)
//   Bits are written most-significant first.  A block is:
//     16 bits   number of codes in the block
//     pre-tree  code lengths of the 19 code-length codes (TBIT = 5 bits of count n, then each
//               length as 3 bits, or for 7 and more as (length - 4) ones and a zero; after the
//               third length 2 bits give a run of 0 to 3 zero lengths).  n = 0: 5 more bits give
//               the single symbol, every code length is then 0 bits long.
//     c lengths CBIT = 9 bits of count n, then per literal/length code its length through the
//               pre-tree: pre-code 0 = one zero, 1 = 3 + (4 bits) zeros, 2 = 20 + (9 bits) zeros,
//               k >= 3 = length k - 2.  n = 0: 9 more bits give the single code.
//     p lengths as the pre-tree with PBIT = 4 and no zero run.
//     codes     literal/length code, and for a match its position class c (the bit count of the
//               position) followed by the c - 1 low bits of the position when c > 1.
//   Code lengths are limited to 16 bits; codes are canonical (shorter codes first, then by
//   symbol).  The stream ends with 7 zero bits to flush the last byte.
#include "codec/lh5.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yv::codec::lh5 {
namespace {

// ------------------------------------------------------------------ Huffman code construction

// Code lengths (at most 16 bits) for the symbols of non-zero frequency.  Returns the single
// symbol when fewer than two symbols occur (lengths all 0), else -1.
int CalculeLongueurs(const uint32_t* freq, int n, uint8_t* len) {
    std::fill(len, len + n, uint8_t(0));
    struct Noeud {
        uint64_t poids;
        int gauche, droite;  // children (-1 for a leaf)
        int symbole;
    };
    std::vector<Noeud> noeuds;
    noeuds.reserve(size_t(2 * n));
    for (int i = 0; i < n; ++i)
        if (freq[i]) noeuds.push_back({freq[i], -1, -1, i});
    const int nFeuilles = int(noeuds.size());
    if (nFeuilles == 0) return 0;
    if (nFeuilles == 1) return noeuds[0].symbole;
    std::stable_sort(noeuds.begin(), noeuds.end(),
                     [](const Noeud& a, const Noeud& b) { return a.poids < b.poids; });
    // Two-queue construction: leaves in ascending weight, internal nodes in creation order.
    int iFeuille = 0, iInterne = nFeuilles;
    auto plusPetit = [&]() {
        const int nInternes = int(noeuds.size());
        if (iFeuille < nFeuilles && (iInterne >= nInternes || noeuds[size_t(iFeuille)].poids <=
                                                                  noeuds[size_t(iInterne)].poids))
            return iFeuille++;
        return iInterne++;
    };
    for (int k = 0; k < nFeuilles - 1; ++k) {
        const int a = plusPetit();
        const int b = plusPetit();
        noeuds.push_back({noeuds[size_t(a)].poids + noeuds[size_t(b)].poids, a, b, -1});
    }
    // Depths, from the root down (parents are created after their children).
    std::vector<int> profondeur(noeuds.size(), 0);
    for (int i = int(noeuds.size()) - 1; i >= nFeuilles; --i) {
        profondeur[size_t(noeuds[size_t(i)].gauche)] = profondeur[size_t(i)] + 1;
        profondeur[size_t(noeuds[size_t(i)].droite)] = profondeur[size_t(i)] + 1;
    }
    int nParLongueur[17] = {};
    for (int i = 0; i < nFeuilles; ++i) ++nParLongueur[std::min(profondeur[size_t(i)], 16)];
    // Lengths beyond 16 were cut to 16: rebalance until the code is complete again.
    uint32_t cum = 0;
    for (int i = 16; i > 0; --i) cum += uint32_t(nParLongueur[i]) << (16 - i);
    while (cum != (1u << 16)) {
        --nParLongueur[16];
        for (int i = 15; i > 0; --i)
            if (nParLongueur[i]) {
                --nParLongueur[i];
                nParLongueur[i + 1] += 2;
                break;
            }
        --cum;
    }
    // The rarest symbols take the longest codes.
    int iOrdre = 0;
    for (int l = 16; l > 0; --l)
        for (int k = 0; k < nParLongueur[l]; ++k)
            len[noeuds[size_t(iOrdre++)].symbole] = uint8_t(l);
    return -1;
}

// Canonical codes from code lengths.
void CalculeCodes(const uint8_t* len, int n, uint16_t* code) {
    int nParLongueur[18] = {};
    for (int i = 0; i < n; ++i) ++nParLongueur[len[i]];
    uint32_t debut[18] = {};
    for (int l = 1; l <= 16; ++l) debut[l + 1] = (debut[l] + uint32_t(nParLongueur[l])) << 1;
    for (int i = 0; i < n; ++i) code[i] = len[i] ? uint16_t(debut[len[i]]++) : 0;
}

// ------------------------------------------------------------------ encoder

class Encodeur {
  public:
    Encodeur(Lh5Source& in, uint64_t nTaille, Lh5Sink& out, const std::atomic<bool>* pStop)
        : m_in(in), m_out(out), m_nTailleSource(nTaille), m_pStop(pStop) {}

    Lh5Status Execute(uint64_t& nTailleCodee);

  private:
    static constexpr int kHashBits = 15;
    static constexpr int kLecture = 1 << 16;  // bytes read at a time
    static constexpr int kTexte = kDicSiz + kLecture + kMaxMatch;
    static constexpr int kChaineMax = 256;  // candidates looked at per position
    static constexpr int kNil = -1;

    Lh5Status Alloue();
    bool Remplit();  // keeps at least kMaxMatch bytes ahead of m_pos while the source lasts
    static uint32_t Hash(const uint8_t* p) {
        return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1);
    }
    void Insere(int pos) {
        if (pos + 2 >= m_fin) return;
        const uint32_t h = Hash(&m_texte[size_t(pos)]);
        m_prev[size_t(pos & (kDicSiz - 1))] = m_tete[h];
        m_tete[h] = pos;
    }
    // Longest match at m_pos (before m_pos is inserted), limited to the bytes left.
    void Cherche();
    bool Avance();  // the next position: inserted, its match searched

    void Sortie(unsigned c, unsigned p);
    void EnvoieBloc();
    void ComptePreArbre();
    void EcritLongueursPT(int n, int nBits, int iSpecial);
    void EcritLongueursC();
    void EcritBits(int n, uint32_t v) {
        if (n == 0) return;
        m_acc = (m_acc << n) | (v & ((1u << n) - 1));
        m_nAcc += n;
        while (m_nAcc >= 8) {
            m_nAcc -= 8;
            m_tamponBits.push_back(uint8_t(m_acc >> m_nAcc));
        }
        if (m_tamponBits.size() >= 65536) VideBits();
    }
    void VideBits();

    Lh5Source& m_in;
    Lh5Sink& m_out;
    uint64_t m_nTailleSource;
    const std::atomic<bool>* m_pStop;
    Lh5Status m_status = Lh5Status::Ok;

    std::vector<uint8_t> m_texte;
    std::vector<int32_t> m_tete, m_prev;
    int m_pos = 0, m_fin = 0;  // current position and end of the bytes read, in m_texte
    bool m_bFinSource = false;
    uint64_t m_nLu = 0;
    int m_nLongueur = 0, m_nPosMatch = 0;

    std::vector<uint8_t> m_tampon;  // buffered symbols: flag bytes, literals, lengths, positions
    size_t m_nTailleTampon = 0, m_iTampon = 0, m_iDrapeaux = 0;
    unsigned m_masque = 0;
    uint32_t m_freqC[kNC] = {}, m_freqP[kNP] = {}, m_freqT[kNT] = {};
    uint8_t m_lenC[kNC] = {}, m_lenPT[kNT] = {};
    uint16_t m_codeC[kNC] = {}, m_codePT[kNT] = {};

    uint64_t m_acc = 0;
    int m_nAcc = 0;
    std::vector<uint8_t> m_tamponBits;
    uint64_t m_nEcrits = 0;
};

Lh5Status Encodeur::Alloue() {
    try {
        m_texte.assign(kTexte, 0);
        m_tete.assign(size_t(1) << kHashBits, kNil);
        m_prev.assign(kDicSiz, kNil);
        m_tamponBits.reserve(65536 + 16);
        // The symbol buffer shrinks by steps of 10 % while memory is short.
        for (size_t n = kTailleTamponSortie; n >= 1024; n = n * 9 / 10) {
            try {
                m_tampon.resize(n);
                m_nTailleTampon = n;
                break;
            } catch (const std::bad_alloc&) {
            }
        }
    } catch (const std::bad_alloc&) {
        return Lh5Status::NoMemory;
    }
    return m_nTailleTampon ? Lh5Status::Ok : Lh5Status::NoMemory;
}

bool Encodeur::Remplit() {
    if (m_bFinSource || m_fin - m_pos > kMaxMatch) return true;
    // Slide by whole dictionaries (the chain links are indexed by position modulo 8,192),
    // keeping the dictionary behind m_pos and the bytes ahead.
    if (const int delta = (m_pos - kDicSiz) & ~(kDicSiz - 1);
        delta > 0 && kTexte - m_fin < kLecture / 2) {
        std::memmove(m_texte.data(), m_texte.data() + delta, size_t(m_fin - delta));
        m_pos -= delta;
        m_fin -= delta;
        for (auto& v : m_tete) v = v >= delta ? v - delta : kNil;
        for (auto& v : m_prev) v = v >= delta ? v - delta : kNil;
        m_nPosMatch -= delta;
    }
    while (!m_bFinSource && m_fin < kTexte) {
        const uint64_t reste = m_nTailleSource - m_nLu;
        const size_t n = size_t(std::min<uint64_t>(reste, uint64_t(kTexte - m_fin)));
        if (n == 0) {
            m_bFinSource = true;
            break;
        }
        const ptrdiff_t lu = m_in.Lire(&m_texte[size_t(m_fin)], n);
        if (lu < 0) {
            m_status = Lh5Status::ReadError;
            return false;
        }
        if (lu == 0) {  // the source is shorter than announced: code what there is
            m_bFinSource = true;
            break;
        }
        m_fin += int(lu);
        m_nLu += uint64_t(lu);
        if (m_fin - m_pos > kMaxMatch) break;
    }
    return true;
}

void Encodeur::Cherche() {
    const int nMax = std::min(kMaxMatch, m_fin - m_pos);
    m_nLongueur = 0;
    if (nMax < kThreshold) return;
    const uint8_t* t = m_texte.data();
    const uint8_t* cur = t + m_pos;
    int cand = m_tete[Hash(cur)];
    int meilleure = kThreshold - 1;
    const int limite = m_pos - (kDicSiz - 1);
    for (int chaine = kChaineMax; cand >= limite && cand >= 0 && chaine > 0; --chaine) {
        const uint8_t* p = t + cand;
        if (p[meilleure] == cur[meilleure] && p[0] == cur[0] && p[1] == cur[1]) {
            int l = 2;
            while (l < nMax && p[l] == cur[l]) ++l;
            if (l > meilleure) {
                meilleure = l;
                m_nPosMatch = cand;
                if (l >= nMax) break;
            }
        }
        const int suivant = m_prev[size_t(cand & (kDicSiz - 1))];
        if (suivant >= cand) break;
        cand = suivant;
    }
    if (meilleure >= kThreshold) m_nLongueur = meilleure;
}

bool Encodeur::Avance() {
    ++m_pos;
    if (!Remplit()) return false;
    Cherche();
    Insere(m_pos);
    return true;
}

void Encodeur::VideBits() {
    if (m_status != Lh5Status::Ok || m_tamponBits.empty()) return;
    m_nEcrits += m_tamponBits.size();
    if (m_nEcrits >= m_nTailleSource) {
        m_status = Lh5Status::Incompressible;
    } else if (!m_out.Ecrire(m_tamponBits.data(), m_tamponBits.size())) {
        m_status = Lh5Status::WriteError;
    }
    m_tamponBits.clear();
}

void Encodeur::Sortie(unsigned c, unsigned p) {
    if ((m_masque >>= 1) == 0) {
        m_masque = 0x80;
        if (m_iTampon >= m_nTailleTampon - 24) {
            EnvoieBloc();
            if (m_status != Lh5Status::Ok) return;
            m_iTampon = 0;
        }
        m_iDrapeaux = m_iTampon++;
        m_tampon[m_iDrapeaux] = 0;
    }
    m_tampon[m_iTampon++] = uint8_t(c);
    ++m_freqC[c];
    if (c >= 256) {
        m_tampon[m_iDrapeaux] |= uint8_t(m_masque);
        m_tampon[m_iTampon++] = uint8_t(p >> 8);
        m_tampon[m_iTampon++] = uint8_t(p);
        int nb = 0;
        while (p) {
            p >>= 1;
            ++nb;
        }
        ++m_freqP[nb];
    }
}

void Encodeur::ComptePreArbre() {
    std::fill(std::begin(m_freqT), std::end(m_freqT), 0u);
    int n = kNC;
    while (n > 0 && m_lenC[n - 1] == 0) --n;
    for (int i = 0; i < n;) {
        const int k = m_lenC[i++];
        if (k == 0) {
            int count = 1;
            while (i < n && m_lenC[i] == 0) ++i, ++count;
            if (count <= 2)
                m_freqT[0] += uint32_t(count);
            else if (count <= 18)
                ++m_freqT[1];
            else if (count == 19)
                ++m_freqT[0], ++m_freqT[1];
            else
                ++m_freqT[2];
        } else {
            ++m_freqT[k + 2];
        }
    }
}

void Encodeur::EcritLongueursPT(int n, int nBits, int iSpecial) {
    while (n > 0 && m_lenPT[n - 1] == 0) --n;
    EcritBits(nBits, uint32_t(n));
    for (int i = 0; i < n;) {
        const int k = m_lenPT[i++];
        if (k <= 6)
            EcritBits(3, uint32_t(k));
        else
            EcritBits(k - 3, (1u << (k - 3)) - 2);
        if (i == iSpecial) {
            while (i < 6 && m_lenPT[i] == 0) ++i;
            EcritBits(2, uint32_t(i - 3) & 3);
        }
    }
}

void Encodeur::EcritLongueursC() {
    int n = kNC;
    while (n > 0 && m_lenC[n - 1] == 0) --n;
    EcritBits(kCBit, uint32_t(n));
    for (int i = 0; i < n;) {
        const int k = m_lenC[i++];
        if (k == 0) {
            int count = 1;
            while (i < n && m_lenC[i] == 0) ++i, ++count;
            if (count <= 2) {
                for (int j = 0; j < count; ++j) EcritBits(m_lenPT[0], m_codePT[0]);
            } else if (count <= 18) {
                EcritBits(m_lenPT[1], m_codePT[1]);
                EcritBits(4, uint32_t(count - 3));
            } else if (count == 19) {
                EcritBits(m_lenPT[0], m_codePT[0]);
                EcritBits(m_lenPT[1], m_codePT[1]);
                EcritBits(4, 15);
            } else {
                EcritBits(m_lenPT[2], m_codePT[2]);
                EcritBits(kCBit, uint32_t(count - 20));
            }
        } else {
            EcritBits(m_lenPT[k + 2], m_codePT[k + 2]);
        }
    }
}

void Encodeur::EnvoieBloc() {
    uint32_t nCodes = 0;
    for (uint32_t f : m_freqC) nCodes += f;
    if (nCodes == 0) return;
    EcritBits(16, nCodes);
    const int seulC = CalculeLongueurs(m_freqC, kNC, m_lenC);
    if (seulC < 0) {
        CalculeCodes(m_lenC, kNC, m_codeC);
        ComptePreArbre();
        const int seulT = CalculeLongueurs(m_freqT, kNT, m_lenPT);
        if (seulT < 0) {
            CalculeCodes(m_lenPT, kNT, m_codePT);
            EcritLongueursPT(kNT, kTBit, 3);
        } else {
            EcritBits(kTBit, 0);
            EcritBits(kTBit, uint32_t(seulT));
        }
        EcritLongueursC();
    } else {
        std::fill(std::begin(m_codeC), std::end(m_codeC), uint16_t(0));
        EcritBits(kTBit, 0);
        EcritBits(kTBit, 0);
        EcritBits(kCBit, 0);
        EcritBits(kCBit, uint32_t(seulC));
    }
    const int seulP = CalculeLongueurs(m_freqP, kNP, m_lenPT);
    if (seulP < 0) {
        CalculeCodes(m_lenPT, kNP, m_codePT);
        EcritLongueursPT(kNP, kPBit, -1);
    } else {
        std::fill(std::begin(m_codePT), std::end(m_codePT), uint16_t(0));
        EcritBits(kPBit, 0);
        EcritBits(kPBit, uint32_t(seulP));
    }
    size_t i = 0;
    unsigned drapeaux = 0;
    for (uint32_t k = 0; k < nCodes && m_status == Lh5Status::Ok; ++k) {
        if (k % 8 == 0)
            drapeaux = m_tampon[i++];
        else
            drapeaux <<= 1;
        if (drapeaux & 0x80) {
            const unsigned c = m_tampon[i++] + 256u;
            EcritBits(m_lenC[c], m_codeC[c]);
            unsigned p = unsigned(m_tampon[i] << 8 | m_tampon[i + 1]);
            i += 2;
            int nb = 0;
            for (unsigned q = p; q; q >>= 1) ++nb;
            EcritBits(m_lenPT[nb], m_codePT[nb]);
            if (nb > 1) EcritBits(nb - 1, p & (0xFFFFu >> (17 - nb)));
        } else {
            const unsigned c = m_tampon[i++];
            EcritBits(m_lenC[c], m_codeC[c]);
        }
    }
    std::fill(std::begin(m_freqC), std::end(m_freqC), 0u);
    std::fill(std::begin(m_freqP), std::end(m_freqP), 0u);
}

Lh5Status Encodeur::Execute(uint64_t& nTailleCodee) {
    nTailleCodee = 0;
    if (m_nTailleSource == 0) return Lh5Status::Incompressible;
    if (Lh5Status s = Alloue(); s != Lh5Status::Ok) return s;
    if (!Remplit()) return m_status;
    Cherche();
    Insere(m_pos);
    while (m_pos < m_fin && m_status == Lh5Status::Ok) {
        const int nDernier = m_nLongueur;
        const int nDistance = m_pos - m_nPosMatch;  // survives a slide of the buffer
        if (!Avance()) break;
        if (m_nLongueur > nDernier || nDernier < kThreshold) {
            Sortie(m_texte[size_t(m_pos - 1)], 0);
        } else {
            Sortie(unsigned(nDernier + (256 - kThreshold)),
                   unsigned(nDistance - 1) & (kDicSiz - 1));
            // Skip over the match: its positions enter the dictionary, the last one is searched.
            for (int k = 1; k < nDernier - 1; ++k) {
                ++m_pos;
                if (!Remplit()) break;
                Insere(m_pos);
            }
            if (m_status != Lh5Status::Ok || !Avance()) break;
            if (m_pStop && m_pStop->load(std::memory_order_relaxed)) return Lh5Status::Stopped;
        }
    }
    if (m_status != Lh5Status::Ok) return m_status;
    EnvoieBloc();
    EcritBits(7, 0);
    VideBits();
    if (m_status != Lh5Status::Ok) return m_status;
    nTailleCodee = m_nEcrits;
    return Lh5Status::Ok;
}

// ------------------------------------------------------------------ decoder

// Decoding table of a canonical code: the first kBitsTable bits index a table; longer codes are
// resolved by walking the canonical code one bit at a time.
struct TableHuffman {
    static constexpr int kBitsTable = 10;
    uint16_t entree[1 << kBitsTable];  // symbol << 5 | length; length 0: longer code or hole
    uint16_t nParLongueur[17];
    uint16_t symboles[kNC];
    int nSymboleUnique = -1;  // >= 0: every code is this symbol, 0 bits long

    // False when the lengths over-fill the code space or exceed 16.
    bool Construit(const uint8_t* len, int n) {
        nSymboleUnique = -1;
        std::fill(std::begin(nParLongueur), std::end(nParLongueur), uint16_t(0));
        for (int i = 0; i < n; ++i) {
            if (len[i] > 16) return false;
            ++nParLongueur[len[i]];
        }
        nParLongueur[0] = 0;
        int32_t reste = 1;
        for (int l = 1; l <= 16; ++l) {
            reste = reste * 2 - nParLongueur[l];
            if (reste < 0) return false;
        }
        uint16_t decalage[17] = {};
        for (int l = 1; l < 16; ++l) decalage[l + 1] = uint16_t(decalage[l] + nParLongueur[l]);
        for (int i = 0; i < n; ++i)
            if (len[i]) symboles[decalage[len[i]]++] = uint16_t(i);
        std::fill(std::begin(entree), std::end(entree), uint16_t(0));
        uint32_t code = 0;
        int k = 0;
        for (int l = 1; l <= kBitsTable; ++l) {
            for (int j = 0; j < nParLongueur[l]; ++j, ++k, ++code) {
                const uint32_t premier = code << (kBitsTable - l);
                const uint32_t nb = 1u << (kBitsTable - l);
                for (uint32_t x = 0; x < nb; ++x)
                    entree[premier + x] = uint16_t(symboles[k] << 5 | l);
            }
            code <<= 1;
        }
        return true;
    }
    void Unique(int s) { nSymboleUnique = s; }
};

}  // namespace

struct Lh5Decodeur::Etat {
    Lh5Source& in;
    uint64_t nResteEntree;
    Lh5Status status = Lh5Status::Ok;

    std::vector<uint8_t> entree = std::vector<uint8_t>(1 << 16);
    size_t iEntree = 0, nEntree = 0;
    uint64_t bits = 0;  // left-aligned
    int nBits = 0;      // bits in `bits`, padding included
    int nBourrage = 0;  // zero bits added past the end of the coded data

    uint32_t nResteBloc = 0;
    int nCopie = 0;
    uint32_t nDistance = 0;
    uint8_t fenetre[kDicSiz];
    uint32_t iFenetre = 0;

    TableHuffman tableC, tableP, tableT;
    uint8_t lenC[kNC], lenPT[kNT];

    Etat(Lh5Source& s, uint64_t n) : in(s), nResteEntree(n) {
        std::memset(fenetre, ' ', sizeof fenetre);
    }

    void Remplit() {
        while (nBits <= 56) {
            if (iEntree == nEntree) {
                if (nResteEntree == 0) {
                    nBits += 8;  // zero byte past the end
                    nBourrage += 8;
                    continue;
                }
                const size_t n = size_t(std::min<uint64_t>(nResteEntree, entree.size()));
                const ptrdiff_t lu = in.Lire(entree.data(), n);
                if (lu <= 0) {
                    if (lu < 0) status = Lh5Status::ReadError;
                    nResteEntree = 0;
                    continue;
                }
                nResteEntree -= uint64_t(lu);
                iEntree = 0;
                nEntree = size_t(lu);
            }
            bits |= uint64_t(entree[iEntree++]) << (56 - nBits);
            nBits += 8;
        }
    }
    uint32_t Voit(int n) {
        if (nBits < n) Remplit();
        return n ? uint32_t(bits >> (64 - n)) : 0;
    }
    void Consomme(int n) {
        bits <<= n;
        nBits -= n;
    }
    uint32_t LitBits(int n) {
        const uint32_t v = Voit(n);
        Consomme(n);
        return v;
    }
    // True once bits past the end of the coded data have been used.
    bool Depasse() const { return nBits < nBourrage; }

    int DecodeSymbole(const TableHuffman& t, int nMax) {
        if (t.nSymboleUnique >= 0) return t.nSymboleUnique < nMax ? t.nSymboleUnique : -1;
        const uint32_t v = Voit(16);
        const uint16_t e = t.entree[v >> (16 - TableHuffman::kBitsTable)];
        if (e & 31) {
            Consomme(e & 31);
            return e >> 5;
        }
        // Canonical walk over the whole code.
        int32_t code = 0, premier = 0, index = 0;
        for (int l = 1; l <= 16; ++l) {
            code |= int32_t(v >> (16 - l)) & 1;
            const int32_t nb = t.nParLongueur[l];
            if (code - premier < nb) {
                Consomme(l);
                return t.symboles[index + code - premier];
            }
            index += nb;
            premier = (premier + nb) << 1;
            code <<= 1;
        }
        return -1;  // a code the tables do not define
    }

    bool LitLongueursPT(int nn, int nBitsCompte, int iSpecial, TableHuffman& t) {
        const int n = int(LitBits(nBitsCompte));
        if (n == 0) {
            t.Unique(int(LitBits(nBitsCompte)));
            return true;
        }
        if (n > nn) return false;
        int i = 0;
        while (i < n) {
            int c = int(Voit(3));
            if (c == 7) {
                // Unary continuation: count the ones after the first three bits.
                const uint32_t v = Voit(16);
                uint32_t masque = 1u << 12;
                while ((v & masque) && c < 17) {
                    ++c;
                    masque >>= 1;
                }
                if (c > 16) return false;
                Consomme(c - 3);
            } else {
                Consomme(3);
            }
            lenPT[i++] = uint8_t(c);
            if (i == iSpecial) {
                int z = int(LitBits(2));
                while (z-- > 0 && i < nn) lenPT[i++] = 0;
            }
        }
        while (i < nn) lenPT[i++] = 0;
        return t.Construit(lenPT, nn);
    }

    bool LitLongueursC() {
        const int n = int(LitBits(kCBit));
        if (n == 0) {
            tableC.Unique(int(LitBits(kCBit)));
            return true;
        }
        if (n > kNC) return false;
        int i = 0;
        while (i < n) {
            int c = DecodeSymbole(tableT, kNT);
            if (c < 0 || Depasse()) return false;
            if (c <= 2) {
                int nZeros = c == 0 ? 1 : c == 1 ? int(LitBits(4)) + 3 : int(LitBits(kCBit)) + 20;
                if (i + nZeros > n) return false;
                while (nZeros-- > 0) lenC[i++] = 0;
            } else {
                lenC[i++] = uint8_t(c - 2);
            }
        }
        while (i < kNC) lenC[i++] = 0;
        return tableC.Construit(lenC, kNC);
    }

    bool LitEnTete() {
        nResteBloc = LitBits(16);
        if (nResteBloc == 0) return false;
        if (!LitLongueursPT(kNT, kTBit, 3, tableT)) return false;
        if (!LitLongueursC()) return false;
        if (!LitLongueursPT(kNP, kPBit, -1, tableP)) return false;
        return !Depasse();
    }

    Lh5Status Lire(uint8_t* p, size_t n) {
        if (status != Lh5Status::Ok) return status;
        size_t k = 0;
        while (k < n) {
            if (nCopie > 0) {
                const size_t nb = std::min<size_t>(size_t(nCopie), n - k);
                for (size_t j = 0; j < nb; ++j) {
                    const uint8_t b = fenetre[(iFenetre - nDistance) & (kDicSiz - 1)];
                    fenetre[iFenetre++ & (kDicSiz - 1)] = b;
                    p[k++] = b;
                }
                nCopie -= int(nb);
                continue;
            }
            if (nResteBloc == 0 && !LitEnTete()) {
                return status = (status != Lh5Status::Ok ? status
                                 : Depasse()             ? Lh5Status::Truncated
                                                         : Lh5Status::Corrupt);
            }
            --nResteBloc;
            const int c = DecodeSymbole(tableC, kNC);
            if (c < 0) return status = Lh5Status::Corrupt;
            if (c < 256) {
                fenetre[iFenetre++ & (kDicSiz - 1)] = uint8_t(c);
                p[k++] = uint8_t(c);
            } else {
                nCopie = c - (256 - kThreshold);
                const int pc = DecodeSymbole(tableP, kNP);
                if (pc < 0) return status = Lh5Status::Corrupt;
                uint32_t pos = uint32_t(pc);
                if (pc > 1) pos = (1u << (pc - 1)) + LitBits(pc - 1);
                nDistance = pos + 1;
            }
            if (Depasse())
                return status = (status != Lh5Status::Ok ? status : Lh5Status::Truncated);
        }
        return status;
    }
};

Lh5Decodeur::Lh5Decodeur(Lh5Source& in, uint64_t nTailleCodee)
    : m_p(std::make_unique<Etat>(in, nTailleCodee)) {}
Lh5Decodeur::~Lh5Decodeur() = default;
Lh5Status Lh5Decodeur::Lire(uint8_t* p, size_t n) {
    return m_p->Lire(p, n);
}

Lh5Status Encode(Lh5Source& in, uint64_t nTailleSource, Lh5Sink& out, uint64_t& nTailleCodee,
                 const std::atomic<bool>* pStop) {
    try {
        auto e = std::make_unique<Encodeur>(in, nTailleSource, out, pStop);
        return e->Execute(nTailleCodee);
    } catch (const std::bad_alloc&) {
        return Lh5Status::NoMemory;
    }
}

namespace {
struct SourceMemoire final : Lh5Source {
    const uint8_t* p;
    size_t n;
    ptrdiff_t Lire(uint8_t* d, size_t k) override {
        k = std::min(k, n);
        if (k) std::memcpy(d, p, k);
        p += k;
        n -= k;
        return ptrdiff_t(k);
    }
};
struct SinkMemoire final : Lh5Sink {
    std::vector<uint8_t>& out;
    explicit SinkMemoire(std::vector<uint8_t>& o) : out(o) {}
    bool Ecrire(const uint8_t* p, size_t n) override {
        out.insert(out.end(), p, p + n);
        return true;
    }
};
}  // namespace

Lh5Status EncodeMemoire(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
    SourceMemoire s;
    s.p = p;
    s.n = n;
    SinkMemoire k(out);
    uint64_t nCode = 0;
    return Encode(s, n, k, nCode);
}

Lh5Status DecodeMemoire(const uint8_t* p, size_t n, size_t nTailleDecodee,
                        std::vector<uint8_t>& out) {
    SourceMemoire s;
    s.p = p;
    s.n = n;
    try {
        Lh5Decodeur d(s, n);
        const size_t debut = out.size();
        out.resize(debut + nTailleDecodee);
        const Lh5Status st = d.Lire(out.data() + debut, nTailleDecodee);
        if (st != Lh5Status::Ok) out.resize(debut);
        return st;
    } catch (const std::bad_alloc&) {
        return Lh5Status::NoMemory;
    }
}

}  // namespace yv::codec::lh5
