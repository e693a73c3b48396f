// Binary diff.
//
// Delta (little-endian 32-bit fields):
//   0  magic 0x00464944 ("DIF\0")      4  header size after this field: 28
//   8  version 1 (0 is refused)         12 pack method of the section stream (1 = LZW block)
//   16 CRC-32 of the source             20 CRC-32 of the target
//   24 block size 128                   28 number of sections
//   32 size of the target               36 the section stream, packed as one block (bloc.h)
// A reader takes 28 header bytes and skips any further ones the size field announces.
//
// Section (in the unpacked stream):
//   record size after this field (40 + 12 * instructions + insert bytes); section header size
//   after this field (36); section id (0); instruction count; data flags (0: the section's source
//   bytes are used as they are; a low byte of 0x01 or 0x02 means they are a packed block of pack
//   method 1 or 2 starting at `first coded byte`); first coded byte; source start and end;
//   target start and end; insert byte count; the instructions (type 0 copy / 1 insert, start,
//   end: 12 bytes each); the insert bytes.  A reader takes 36 section header bytes and skips
//   the rest.  A copy appends source section bytes [start, end), an insert the section's insert
//   bytes [start, end).
//
// Matching (blocks of B = 128 bytes): every source block at 0, B, 2B, ... is indexed by its
// Adler-32 started from 0 (a later block with the same checksum replaces an earlier one).  The
// target is walked with i while i + B < target size: when the checksum of target[i, i + B) is
// indexed at source offset s and the bytes agree for L >= B bytes from (i, s), pending literal
// bytes become an insert, (s, s + L) a copy, and i jumps by L; otherwise target[i] becomes a
// literal.  The remaining bytes end up in the last insert.  The window checksum is rolled from
// position to position (a -= out, a += in, b -= B * out, b += a), so building a delta costs time
// proportional to the data; it is recomputed only after a copy.
//
// The checksum table is an open-addressing hash keyed by the full 32-bit checksum: the number of
// buckets changes speed, never the matches found.
#include "codec/diff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/compresseur.h"
#include "codec/crc.h"
#include "codec/grand_bloc.h"

namespace yv::codec {

namespace {

constexpr uint32_t kMagie = 0x00464944u;
constexpr uint32_t kTailleEntete = 28, kTailleEnteteSection = 36, kVersion = 1;
constexpr uint32_t B = kDiffTailleBloc;
constexpr uint32_t kModAdler = 65521;
constexpr uint32_t kVide = 0xFFFFFFFFu;

struct Instruction {
    uint32_t nType, nDebut, nFin;
};

// Checksum -> source block offset.
class IndexBlocs {
  public:
    explicit IndexBlocs(size_t nBlocs) {
        size_t cap = 16;
        while (cap < nBlocs * 2) cap <<= 1;
        m_masque = cap - 1;
        m_cles.reset(new uint32_t[cap]);
        m_valeurs.reset(new uint32_t[cap]);
        std::fill_n(m_valeurs.get(), cap, kVide);
    }
    void Pose(uint32_t cle, uint32_t valeur) {
        size_t h = Hache(cle);
        while (m_valeurs[h] != kVide && m_cles[h] != cle) h = (h + 1) & m_masque;
        m_cles[h] = cle;
        m_valeurs[h] = valeur;
    }
    uint32_t Cherche(uint32_t cle) const {
        size_t h = Hache(cle);
        while (m_valeurs[h] != kVide) {
            if (m_cles[h] == cle) return m_valeurs[h];
            h = (h + 1) & m_masque;
        }
        return kVide;
    }

  private:
    size_t Hache(uint32_t cle) const { return size_t((cle * 0x9E3779B1u) >> 7) & m_masque; }
    std::unique_ptr<uint32_t[]> m_cles, m_valeurs;
    size_t m_masque;
};

inline void SommesFenetre(const uint8_t* p, uint32_t& a, uint32_t& b) {
    a = 0;
    b = 0;
    for (uint32_t k = 0; k < B; ++k) {
        a += p[k];
        b += a;
    }
}
inline uint32_t Adler(uint32_t a, uint32_t b) {
    return (b % kModAdler) << 16 | a;
}

// Number of equal bytes at p and q, at most n.
size_t LongueurEgale(const uint8_t* p, const uint8_t* q, size_t n) {
    size_t k = 0;
    while (k + 8 <= n) {
        uint64_t x, y;
        std::memcpy(&x, p + k, 8);
        std::memcpy(&y, q + k, 8);
        if (x != y) return k + size_t(__builtin_ctzll(x ^ y) / 8);
        k += 8;
    }
    while (k < n && p[k] == q[k]) ++k;
    return k;
}

void Instructions(const uint8_t* src, size_t ns, const uint8_t* cib, size_t nc,
                  std::vector<Instruction>& ins, Octets& insertions) {
    const size_t nBlocs = ns / B;
    IndexBlocs index(nBlocs);
    for (size_t s = 0; s + B <= ns; s += B) {
        uint32_t a, b;
        SommesFenetre(src + s, a, b);
        index.Pose(Adler(a, b), uint32_t(s));
    }
    size_t debutLit = 0;
    auto videLitteraux = [&](size_t fin) {
        if (fin == debutLit) return;
        const uint32_t d = uint32_t(insertions.size());
        appendBytes(insertions, cib + debutLit, fin - debutLit);
        ins.push_back({1, d, uint32_t(insertions.size())});
    };
    size_t i = 0;
    uint32_t a = 0, b = 0;
    if (i + B < nc) SommesFenetre(cib, a, b);
    while (i + B < nc) {
        const uint32_t s = index.Cherche(Adler(a, b));
        if (s != kVide) {
            const size_t l = LongueurEgale(cib + i, src + s, std::min(nc - i, ns - s));
            if (l >= B) {
                videLitteraux(i);
                ins.push_back({0, s, uint32_t(s + l)});
                i += l;
                debutLit = i;
                if (i + B < nc) SommesFenetre(cib + i, a, b);
                continue;
            }
        }
        const uint32_t sortant = cib[i], entrant = cib[i + B];
        a = a - sortant + entrant;
        b = b - B * sortant + a;
        ++i;
    }
    videLitteraux(nc);
}

struct Lecteur {
    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    bool Lis(uint32_t& v) {
        if (n - pos < 4) return false;
        v = loadLE32(p + pos);
        pos += 4;
        return true;
    }
};

}  // namespace

DiffStatus DiffCree(ByteView source, ByteView cible, Octets& delta, uint32_t nOptions,
                    int nPourcentageMax) {
    delta.clear();
    if (source.empty()) return DiffStatus::EmptySource;
    if (source.size() >= 0xFFFFFFFFu || cible.size() >= 0xFFFFFFFFu) return DiffStatus::TooLarge;
    const uint32_t crcS = Crc32(source), crcC = Crc32(cible);
    // Equal checksums are confirmed on the bytes: two different buffers may share a CRC.
    if (crcS == crcC && source.size() == cible.size() &&
        std::memcmp(source.data(), cible.data(), source.size()) == 0)
        return DiffStatus::Identical;

    std::vector<Instruction> ins;
    Octets insertions;
    Instructions(u8(source), source.size(), u8(cible), cible.size(), ins, insertions);

    Octets flux;
    flux.reserve(44 + ins.size() * 12 + insertions.size());
    appendLE32(flux, uint32_t(40 + 12 * ins.size() + insertions.size()));
    appendLE32(flux, kTailleEnteteSection);
    appendLE32(flux, 0);  // section id
    appendLE32(flux, uint32_t(ins.size()));
    appendLE32(flux, 0);  // data flags
    appendLE32(flux, 0);  // first coded byte
    appendLE32(flux, 0);
    appendLE32(flux, uint32_t(source.size()));
    appendLE32(flux, 0);
    appendLE32(flux, uint32_t(cible.size()));
    appendLE32(flux, uint32_t(insertions.size()));
    for (const Instruction& x : ins) {
        appendLE32(flux, x.nType);
        appendLE32(flux, x.nDebut);
        appendLE32(flux, x.nFin);
    }
    flux.insert(flux.end(), insertions.begin(), insertions.end());
    Octets().swap(insertions);

    appendLE32(delta, kMagie);
    appendLE32(delta, kTailleEntete);
    appendLE32(delta, kVersion);
    appendLE32(delta, 1);  // pack method: LZW
    appendLE32(delta, crcS);
    appendLE32(delta, crcC);
    appendLE32(delta, B);
    appendLE32(delta, 1);  // sections
    appendLE32(delta, uint32_t(cible.size()));
    bEmballe(1, flux, delta);

    if ((nOptions & kDiffOptionPourcentage) && nPourcentageMax > 0 &&
        uint64_t(delta.size()) * 100 / source.size() > uint64_t(nPourcentageMax)) {
        delta.clear();
        return DiffStatus::TooLarge;
    }
    return DiffStatus::Ok;
}

DiffStatus DiffApplique(ByteView source, ByteView delta, Octets& cible) {
    cible.clear();
    if (delta.empty()) return DiffStatus::MissingBuffer;
    Lecteur l{u8(delta), delta.size()};
    uint32_t magie = 0, tailleEntete = 0, version = 0, methode = 0, crcS = 0, crcC = 0, bloc = 0,
             nSections = 0, tailleCible = 0;
    if (!l.Lis(magie) || magie != kMagie || !l.Lis(tailleEntete) || tailleEntete < kTailleEntete ||
        tailleEntete > delta.size() - 8)
        return DiffStatus::Unreadable;
    l.Lis(version);
    l.Lis(methode);
    l.Lis(crcS);
    l.Lis(crcC);
    l.Lis(bloc);
    l.Lis(nSections);
    l.Lis(tailleCible);
    if (version == 0 || nSections == 0) return DiffStatus::Unreadable;
    if (Crc32(source) != crcS) return DiffStatus::SourceCrc;

    Octets flux;
    if (Deballe(int(methode), delta.subspan(8 + size_t(tailleEntete)), flux) != BlocStatus::Ok)
        return DiffStatus::Unreadable;

    auto echec = [&](DiffStatus s) {
        cible.clear();
        return s;
    };
    ReserveGrand(cible, std::min<size_t>(tailleCible, 2 * (source.size() + flux.size())));
    Lecteur f{u8(flux), flux.size()};
    for (uint32_t nSec = 0; nSec < nSections; ++nSec) {
        uint32_t tailleRec = 0, tailleEnt = 0;
        if (!f.Lis(tailleRec) || tailleRec > f.n - f.pos) return echec(DiffStatus::Unreadable);
        Lecteur r{f.p + f.pos, tailleRec};
        f.pos += tailleRec;
        uint32_t id = 0, nIns = 0, flags = 0, premier = 0, sDeb = 0, sFin = 0, cDeb = 0, cFin = 0,
                 nInsert = 0;
        if (!r.Lis(tailleEnt) || tailleEnt < kTailleEnteteSection || tailleEnt > r.n - r.pos)
            return echec(DiffStatus::Unreadable);
        r.Lis(id);
        r.Lis(nIns);
        r.Lis(flags);
        r.Lis(premier);
        r.Lis(sDeb);
        r.Lis(sFin);
        r.Lis(cDeb);
        r.Lis(cFin);
        r.Lis(nInsert);
        r.pos = 4 + size_t(tailleEnt);
        if (uint64_t(nIns) * 12 + nInsert > r.n - r.pos) return echec(DiffStatus::Unreadable);
        if (sDeb > sFin || sFin > source.size()) return echec(DiffStatus::Unreadable);
        ByteView src = source.subspan(sDeb, sFin - sDeb);
        Octets srcDeballe;
        const uint32_t methodeSec = flags & 0xFF;
        if ((methodeSec & 0xF0) == 0 && (methodeSec == 1 || methodeSec == 2)) {
            if (premier > src.size() ||
                Deballe(int(methodeSec), src.subspan(premier), srcDeballe) != BlocStatus::Ok)
                return echec(DiffStatus::Unreadable);
            src = srcDeballe;
        }
        const uint8_t* pIns = r.p + r.pos;
        const uint8_t* pInsert = pIns + size_t(nIns) * 12;
        for (uint32_t k = 0; k < nIns; ++k) {
            const uint32_t type = loadLE32(pIns + 12 * k);
            const uint32_t d = loadLE32(pIns + 12 * k + 4), e = loadLE32(pIns + 12 * k + 8);
            const uint8_t* de;
            if (d > e) return echec(DiffStatus::Unreadable);
            if (type == 0) {
                if (e > src.size()) return echec(DiffStatus::Unreadable);
                de = u8(src);
            } else if (type == 1) {
                if (e > nInsert) return echec(DiffStatus::Unreadable);
                de = pInsert;
            } else {
                return echec(DiffStatus::Unreadable);
            }
            if (e - d > tailleCible - std::min<size_t>(cible.size(), tailleCible))
                return echec(DiffStatus::Unreadable);
            cible.insert(cible.end(), reinterpret_cast<const std::byte*>(de + d),
                         reinterpret_cast<const std::byte*>(de + e));
        }
    }
    if (cible.size() != tailleCible || Crc32(cible) != crcC) return echec(DiffStatus::TargetCrc);
    return DiffStatus::Ok;
}

}  // namespace yv::codec
