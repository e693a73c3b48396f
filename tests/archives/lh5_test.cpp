// -lh5- coder and decoder: round trips, streams checked by independent LHA tools (lhasa reads
// ours, jlha writes members we read), and damaged streams.
#include <gtest/gtest.h>

#include <cstring>

#include "archives_test_util.h"
#include "codec/lh5.h"

namespace {

using namespace archtest;
namespace lh5 = yv::codec::lh5;

// CRC-16/ARC (reflected 0x8005), the check of LHA headers.
uint16_t Crc16(const std::vector<uint8_t>& v) {
    // Starts from 0 and shifts right one bit at a time, folding in 0xA001 when the low bit is set;
    // over "123456789" this gives the standard check value 0xBB3D.
    uint16_t crc = 0;
    for (uint8_t b : v) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

void LE(std::vector<uint8_t>& v, uint32_t x, int n) {
    // Appends the low n bytes of x, least significant first; for example, x = 0x1234 with n = 2
    // appends 34 12.
    for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A one-member LHA archive with a level-0 header around a coded stream.
std::vector<uint8_t> ArchiveLha(const std::vector<uint8_t>& code,
                                const std::vector<uint8_t>& donnees, const std::string& nom,
                                const char* methode = "-lh5-") {
    // h holds the header from the method name through the data CRC: 5 + 4 + 4 + 4 + 1 + 1 + 1 +
    // name + 2 bytes, so "texte_1.bin" gives 33.
    std::vector<uint8_t> h;
    h.insert(h.end(), methode, methode + 5);
    LE(h, uint32_t(code.size()), 4);
    LE(h, uint32_t(donnees.size()), 4);
    LE(h, 0x5A210000, 4);  // MS-DOS date and time
    h.push_back(0x20);     // attribute
    h.push_back(0);        // level 0
    h.push_back(uint8_t(nom.size()));
    h.insert(h.end(), nom.begin(), nom.end());
    LE(h, Crc16(donnees), 2);
    uint8_t somme = 0;
    for (uint8_t b : h) somme = uint8_t(somme + b);
    // The archive starts with the header length and a checksum that is the sum of the header bytes
    // modulo 256; both must fit in one byte, which limits the name length.
    std::vector<uint8_t> a{uint8_t(h.size()), somme};
    a.insert(a.end(), h.begin(), h.end());
    a.insert(a.end(), code.begin(), code.end());
    // A zero header length after the last member marks the end of the archive.
    a.push_back(0);
    return a;
}

// The coded data and sizes of the first member of an LHA archive (header levels 0, 1 and 2).
bool PremierMembre(const std::vector<uint8_t>& a, std::vector<uint8_t>& code, uint32_t& nOrigine,
                   std::string& methode) {
    // The method is at offset 2, the packed size at 7, the original size at 11 and the header
    // level at 20; 24 bytes is the smallest length these reads accept.
    if (a.size() < 24) return false;
    methode.assign(a.begin() + 2, a.begin() + 7);
    uint32_t nCode = 0;
    for (int i = 0; i < 4; ++i) nCode |= uint32_t(a[size_t(7 + i)]) << (8 * i);
    nOrigine = 0;
    for (int i = 0; i < 4; ++i) nOrigine |= uint32_t(a[size_t(11 + i)]) << (8 * i);
    size_t debut;
    switch (a[20]) {
        case 0:
            debut = size_t(a[0]) + 2;
            break;
        case 1: {  // extended headers follow the base header and count in the packed size
            debut = size_t(a[0]) + 2;
            // The last two bytes of the base header give the size of the first extended header;
            // the last two bytes of each extended header give the size of the next, and 0 ends the
            // chain.
            size_t n = size_t(a[debut - 2] | a[debut - 1] << 8);
            while (n) {
                debut += n;
                nCode -= uint32_t(n);
                n = size_t(a[debut - 2] | a[debut - 1] << 8);
            }
            break;
        }
        case 2:
            // At level 2 the first two bytes are the full header length, so the data starts right
            // there.
            debut = size_t(a[0] | a[1] << 8);
            break;
        default:
            return false;
    }
    // Refuses members whose stated packed size runs past the end of the file.
    if (debut + nCode > a.size()) return false;
    code.assign(a.begin() + std::ptrdiff_t(debut), a.begin() + std::ptrdiff_t(debut + nCode));
    return true;
}

struct Cas {
    const char* nom;
    int forme;
    size_t taille;
};
// Each case gives a label, the form and size passed to Donnees, from 1 byte to 700,000.
const Cas kCas[] = {
    {"texte_1", 3, 1},         {"texte_100", 3, 100},       {"texte_100k", 3, 100000},
    {"texte_700k", 3, 700000}, {"acgt_300k", 1, 300000},    {"runs_200k", 2, 200000},
    {"runs_257", 2, 257},      {"aleatoire_50k", 0, 50000},
};

TEST(Lh5, RoundTripsAndIncompressibleInputs) {
    for (const Cas& c : kCas) {
        SCOPED_TRACE(c.nom);
        const auto donnees = Donnees(c.forme, c.taille);
        std::vector<uint8_t> code;
        const lh5::Lh5Status s = lh5::EncodeMemoire(donnees.data(), donnees.size(), code);
        // The coder must refuse the random form and inputs under 8 bytes, which here covers
        // "texte_1" and "aleatoire_50k".
        if (c.forme == 0 || c.taille < 8) {
            EXPECT_EQ(s, lh5::Lh5Status::Incompressible);
            continue;
        }
        ASSERT_EQ(s, lh5::Lh5Status::Ok);
        EXPECT_LT(code.size(), donnees.size());
        std::vector<uint8_t> retour;
        ASSERT_EQ(lh5::DecodeMemoire(code.data(), code.size(), donnees.size(), retour),
                  lh5::Lh5Status::Ok);
        EXPECT_TRUE(retour == donnees);
    }
    std::vector<uint8_t> code;
    // A null pointer with length 0 is also reported as incompressible, not as an error.
    EXPECT_EQ(lh5::EncodeMemoire(nullptr, 0, code), lh5::Lh5Status::Incompressible);
}

TEST(Lh5, RepetitiveDataCompressesWell) {
    // 200,000 identical bytes: 782 matches of 256 bytes, a few hundred bytes once coded.
    const auto donnees = Donnees(2, 200000);
    std::vector<uint8_t> code;
    ASSERT_EQ(lh5::EncodeMemoire(donnees.data(), donnees.size(), code), lh5::Lh5Status::Ok);
    EXPECT_LT(code.size(), 400u);
}

TEST(Lh5, OurStreamsExtractWithLhasa) {
    // The check against lhasa is skipped when the tool is absent, so passing here proves nothing
    // about compatibility.
    if (!Programme("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    Dossier d;
    for (const Cas& c : kCas) {
        if (c.forme == 0 || c.taille < 8) continue;
        SCOPED_TRACE(c.nom);
        const auto donnees = Donnees(c.forme, c.taille, 7);
        std::vector<uint8_t> code;
        ASSERT_EQ(lh5::EncodeMemoire(donnees.data(), donnees.size(), code), lh5::Lh5Status::Ok);
        const std::string nom = std::string(c.nom) + ".bin";
        Ecrit(d / "a.lzh", ArchiveLha(code, donnees, nom));
        // Deletes the previous extraction so that a stale file cannot satisfy the comparison.
        std::remove((d / nom).c_str());
        ASSERT_EQ(Lance({"lhasa", "xfq", "a.lzh"}, "", d.Chemin()), 0);
        EXPECT_TRUE(Lit(d / nom) == donnees);
    }
}

TEST(Lh5, MembersWrittenByJlhaDecode) {
    if (!Programme("jlha")) GTEST_SKIP() << "jlha is not installed";
    Dossier d;
    const auto texte = Donnees(3, 300000, 3);
    const auto acgt = Donnees(1, 120000, 4);
    Ecrit(d / "texte.txt", texte);
    Ecrit(d / "acgt.txt", acgt);
    // Sizes of 300,000 and 120,000 make jlha write streams of several blocks; PremierMembre copes
    // with whichever header level it writes.
    ASSERT_EQ(Lance({"jlha", "ao5q", "j.lzh", "texte.txt"}, "", d.Chemin()), 0);
    ASSERT_EQ(Lance({"jlha", "ao5q", "k.lzh", "acgt.txt"}, "", d.Chemin()), 0);
    for (auto [archive, attendu] : {std::pair{"j.lzh", &texte}, std::pair{"k.lzh", &acgt}}) {
        std::vector<uint8_t> code;
        uint32_t nOrigine = 0;
        std::string methode;
        ASSERT_TRUE(PremierMembre(Lit(d / archive), code, nOrigine, methode)) << archive;
        ASSERT_EQ(methode, "-lh5-");
        ASSERT_EQ(nOrigine, attendu->size());
        std::vector<uint8_t> retour;
        ASSERT_EQ(lh5::DecodeMemoire(code.data(), code.size(), nOrigine, retour),
                  lh5::Lh5Status::Ok);
        EXPECT_TRUE(retour == *attendu) << archive;
    }
}

TEST(Lh5, DamagedStreamsFailCleanly) {
    const auto donnees = Donnees(3, 60000, 11);
    std::vector<uint8_t> code;
    ASSERT_EQ(lh5::EncodeMemoire(donnees.data(), donnees.size(), code), lh5::Lh5Status::Ok);
    // Every cut of the stream: an error (never the full output, never a crash).
    for (size_t n = 0; n + 1 < code.size(); n += 1 + n / 16) {
        std::vector<uint8_t> retour;
        const lh5::Lh5Status s = lh5::DecodeMemoire(code.data(), n, donnees.size(), retour);
        EXPECT_NE(s, lh5::Lh5Status::Ok) << "cut at " << n;
        // On failure the output must stay empty, so no partial data is handed back.
        EXPECT_TRUE(retour.empty());
    }
    // Flipped bytes: whatever comes out, it is never more than asked for.
    std::mt19937 rng(5);
    for (int k = 0; k < 300; ++k) {
        auto abime = code;
        // The seeded generator makes the runs repeatable; each XOR value is 1 to 255, so a chosen
        // byte always changes.
        for (int j = 0; j < 3; ++j) abime[rng() % abime.size()] ^= uint8_t(1 + rng() % 255);
        std::vector<uint8_t> retour;
        const lh5::Lh5Status s =
            lh5::DecodeMemoire(abime.data(), abime.size(), donnees.size(), retour);
        // A damaged stream may still decode, but only to exactly the requested size; otherwise
        // nothing is returned.
        EXPECT_TRUE(s == lh5::Lh5Status::Ok ? retour.size() == donnees.size() : retour.empty());
    }
    // Hand-made headers: a block of 0 codes, an over-full code-length table.
    const std::vector<std::vector<uint8_t>> faux = {
        {0x00, 0x00, 0x00, 0x00},
        {0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    for (const auto& f : faux) {
        std::vector<uint8_t> retour;
        EXPECT_NE(lh5::DecodeMemoire(f.data(), f.size(), 1000, retour), lh5::Lh5Status::Ok);
    }
}

TEST(Lh5, DecoderHandsOutPiecesOfAnySize) {
    const auto donnees = Donnees(1, 40000, 2);
    std::vector<uint8_t> code;
    ASSERT_EQ(lh5::EncodeMemoire(donnees.data(), donnees.size(), code), lh5::Lh5Status::Ok);
    struct Src final : lh5::Lh5Source {
        const std::vector<uint8_t>* v;
        size_t i = 0;
        // The source hands out one byte per call and returns 0 at the end, so the decoder must
        // refill its input across calls.
        ptrdiff_t Lire(uint8_t* p, size_t n) override {  // one byte at a time
            if (i >= v->size() || n == 0) return 0;
            *p = (*v)[i++];
            return 1;
        }
    } src;
    src.v = &code;
    lh5::Lh5Decodeur dec(src, code.size());
    std::vector<uint8_t> retour;
    size_t k = 1;
    while (retour.size() < donnees.size()) {
        const size_t n = std::min(k, donnees.size() - retour.size());
        std::vector<uint8_t> piece(n);
        ASSERT_EQ(dec.Lire(piece.data(), n), lh5::Lh5Status::Ok);
        retour.insert(retour.end(), piece.begin(), piece.end());
        // Piece sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 840 and so on, small and large, with
        // the last piece cut to what remains.
        k = k * 3 % 9001 + 1;
    }
    EXPECT_TRUE(retour == donnees);
}

}  // namespace
