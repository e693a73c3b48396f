// Block coders (LZW, old LZW, C40), the dispatcher and the Compresse container.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "codec/compresseur.h"
#include "codec/crc.h"
#include "codec/grand_bloc.h"
#include "codec_test_util.h"

namespace yv::codec {
namespace {

using test::Genere;
using test::Hex;
using test::Texte;

TEST(Container, TenCharacterAnsiStringIsStoredInsideMethod1) {
    Octets out;
    ASSERT_EQ(Compresse(Texte("0123456789"), kGenreAnsi, kModeCompresseDefaut, out),
              CompresseStatus::Ok);
    EXPECT_EQ(out, Hex("01 01000000 00 0E000000 0A000000 30313233343536373839"));
    Octets back;
    uint8_t genre = 9;
    ASSERT_EQ(Decompresse(out, back, &genre), CompresseStatus::Ok);
    EXPECT_EQ(back, Texte("0123456789"));
    EXPECT_EQ(genre, kGenreAnsi);
}

TEST(Container, PayloadsOf19BytesOrLessAreStored) {
    // 15 data bytes + 4 length bytes = 19: stored even when compressible; 16 bytes of one value
    // give a 20-byte payload that the LZW coder takes.
    for (size_t n : {0, 1, 15}) {
        Octets out;
        Compresse(Octets(n, std::byte{'a'}), kGenreAnsi, kModeCompresseDefaut, out);
        ASSERT_GE(out.size(), 6u);
        EXPECT_EQ(out[5], std::byte{kBlocStocke}) << n;
        EXPECT_EQ(out.size(), 5 + 5 + 4 + n);
    }
    Octets out;
    Compresse(Octets(200, std::byte{'a'}), kGenreAnsi, kModeCompresseDefaut, out);
    EXPECT_EQ(out[5], std::byte{kBlocLZW});
    EXPECT_LT(out.size(), 60u);
}

TEST(Container, UnicodeStringTravelsAsFourBytesPerCharacter) {
    const Octets data = UnicodeEnOctets(L"ab");
    EXPECT_EQ(data, Hex("61000000 62000000"));
    Octets out;
    Compresse(data, kGenreUnicode, 0, out);
    EXPECT_EQ(out, Hex("02 00000000 08000000 6100000062000000"));
    Octets back;
    ASSERT_EQ(Decompresse(out, back), CompresseStatus::Ok);
    EXPECT_EQ(OctetsEnUnicode(back), L"ab");
}

TEST(Container, Method2IsABareC40StreamAndMethod3IsRefused) {
    Octets out;
    ASSERT_EQ(Compresse(Texte("AB"), kGenreAnsi, 0x20000, out), CompresseStatus::Ok);
    EXPECT_EQ(out, Hex("5B 37 00"));
    // Read back as a container its bytes 1..4 are no method: refused, not misread.
    Octets back;
    EXPECT_EQ(Decompresse(Texte("AB cd, EF gh."), back), CompresseStatus::BadMethod);

    out.clear();
    EXPECT_EQ(Compresse(Texte("AB"), kGenreAnsi, 0x30000, out), CompresseStatus::BadMethod);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Compresse(Texte("AB"), kGenreAnsi, kModeExterne, out), CompresseStatus::External);
}

TEST(Container, ShortOrDamagedContainers) {
    Octets back;
    EXPECT_EQ(Decompresse(Hex("01 010000"), back), CompresseStatus::Ok);
    EXPECT_TRUE(back.empty());
    // Payload length beyond the data.
    EXPECT_EQ(Decompresse(Hex("01 00000000 05000000 6162"), back), CompresseStatus::Corrupt);
    // Stored block claiming more bytes than present.
    EXPECT_EQ(Decompresse(Hex("01 01000000 00 FF000000 01000000 61"), back),
              CompresseStatus::Corrupt);
    // Unknown block method.
    EXPECT_EQ(Decompresse(Hex("01 01000000 07 00000000"), back), CompresseStatus::Corrupt);
    EXPECT_TRUE(back.empty());
}

TEST(Container, RoundTripsEveryShapeAndMethod) {
    for (int forme = 0; forme < 5; ++forme)
        for (size_t n : {0, 1, 19, 20, 1000, 70000}) {
            const Octets data = Genere(forme, n, uint32_t(forme * 100 + n));
            for (uint32_t mode : {0u, 0x10000u}) {
                Octets out, back;
                ASSERT_EQ(Compresse(data, kGenreBufferUnicode, mode, out), CompresseStatus::Ok);
                ASSERT_EQ(Decompresse(out, back), CompresseStatus::Ok);
                ASSERT_EQ(back, data) << forme << " " << n << " " << mode;
            }
        }
}

// ---------------------------------------------------------------- LZW (method 4)

Octets Lzw(const Octets& in) {
    CZLWCodeur c;
    Octets out;
    c.Compresse(in, out);
    return out;
}

// Large inputs are coded by pieces and decoded by slices while a second thread maps the output's
// pages ahead.  The block does not depend on how the input was split, and decodes back through
// both entry points.
TEST(Lzw, LargeInputsAreCodedAsOnePass) {
    const Octets data = Genere(3, (20u << 20) + 12345, 7);
    const ByteView v(data);
    CZLWCodeur c;
    std::vector<uint8_t> entier(CZLWCodeur::TailleMaxBloc(data.size()));
    std::vector<uint8_t> coupe(entier.size());
    const size_t n = c.CompresseVers({}, v, entier.data());
    ASSERT_EQ(c.CompresseVers(v.first(777777), v.subspan(777777), coupe.data()), n);
    ASSERT_TRUE(std::equal(entier.begin(), entier.begin() + ptrdiff_t(n), coupe.begin()));
    ASSERT_EQ(entier[0], kBlocLZW);
    Octets back;
    ASSERT_EQ(DecompresseZLW(ByteView(reinterpret_cast<const std::byte*>(entier.data()), n), back),
              BlocStatus::Ok);
    ASSERT_TRUE(back == data);

    const Octets zeros = Genere(4, (18u << 20) + 3, 8);
    Octets conteneur, retour;
    ASSERT_EQ(Compresse(zeros, kGenreAnsi, kModeCompresseDefaut, conteneur), CompresseStatus::Ok);
    ASSERT_EQ(Decompresse(conteneur, retour), CompresseStatus::Ok);
    ASSERT_TRUE(retour == zeros);
}

// The helper that maps an area's pages ahead of its writer leaves every byte as the writer put
// it, follows it to the end, and stops at once when dropped early.
TEST(GrandBloc, PreparateurLeavesTheWritersBytes) {
    constexpr size_t kTaille = (40u << 20) + 1000;
    std::unique_ptr<uint8_t[]> zone(new uint8_t[kTaille]);  // fresh pages, not yet touched
    auto motif = [](size_t i) { return uint8_t(i * 2654435761u >> 13); };
    {
        PreparateurSortie p(zone.get(), kTaille);
        for (size_t at = 0; at < kTaille; at += 300000) {
            const size_t fin = std::min(kTaille, at + 300000);
            for (size_t i = at; i < fin; ++i) zone[i] = motif(i);
            p.Avance(fin);
        }
    }
    size_t faux = 0;
    for (size_t i = 0; i < kTaille; ++i) faux += zone[i] != motif(i);
    EXPECT_EQ(faux, 0u);
    std::unique_ptr<uint8_t[]> autre(new uint8_t[kTaille]);
    { PreparateurSortie p(autre.get(), kTaille); }  // no writer at all
    PreparateurSortie petit(autre.get(), 4096);     // under the threshold: nothing to do
    petit.Avance(4096);
}

TEST(Lzw, KnownSmallBlock) {
    // "abababababababababababab" (24 bytes): codes a b 258 260 259 262 261 264 263? -- the exact
    // stream was worked out by hand from the coding rules (9-bit codes, LSB first).
    const Octets in = Texte("abababababababababababab");
    const Octets out = Lzw(in);
    ASSERT_EQ(out[0], std::byte{kBlocLZW});
    Octets back;
    ASSERT_EQ(DecompresseZLW(out, back), BlocStatus::Ok);
    EXPECT_EQ(back, in);
    // Codes: 'a'+1=98, 'b'+1=99, 258 "ab", 260 "aba", 259 "ba", 262 "bab", 261 "abab"? The
    // encoder adds (code, next byte) after each code, so the stream is 98 99 258 260 259 262 261
    // ... ended by 257; check the first three codes directly.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.data()) + 11;
    const uint32_t bits =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    EXPECT_EQ(bits & 0x1FF, 98u);
    EXPECT_EQ((bits >> 9) & 0x1FF, 99u);
    EXPECT_EQ((bits >> 18) & 0x1FF, 258u);
}

TEST(Lzw, IncompressibleInputFallsBackToStored) {
    const Octets in = Genere(0, 5000, 7);
    const Octets out = Lzw(in);
    EXPECT_EQ(out[0], std::byte{kBlocStocke});
    EXPECT_EQ(out.size(), in.size() + 5);
}

TEST(Lzw, RoundTripsIncludingResetsAndFullDictionary) {
    // Random data fills the 65,536 codes and triggers both reset rules; the mixed inputs switch
    // between compressible and incompressible stretches, which exercises the saving-ratio reset.
    std::vector<Octets> entrees;
    for (int forme = 0; forme < 5; ++forme)
        for (size_t n : {20, 21, 100, 4096, 300000})
            entrees.push_back(Genere(forme, n, uint32_t(n + forme)));
    Octets mixte;
    for (int k = 0; k < 8; ++k) {
        const Octets a = Genere(k % 2 ? 0 : 3, 150000, uint32_t(k));
        mixte.insert(mixte.end(), a.begin(), a.end());
    }
    entrees.push_back(mixte);
    entrees.push_back(Genere(1, 2000000, 1));  // several saving-ratio resets
    for (const Octets& in : entrees) {
        const Octets out = Lzw(in);
        Octets back;
        ASSERT_EQ(DecompresseZLW(out, back), BlocStatus::Ok) << in.size();
        ASSERT_EQ(back, in) << in.size();
    }
}

TEST(Lzw, TruncatedOrCorruptBlocksFailCleanly) {
    const Octets in = Genere(3, 20000, 3);
    const Octets out = Lzw(in);
    ASSERT_EQ(out[0], std::byte{kBlocLZW});
    Octets back;
    for (size_t n : {size_t(0), size_t(4), size_t(10), out.size() / 2, out.size() - 1}) {
        back.clear();
        EXPECT_NE(DecompresseZLW(ByteView(out).first(n), back), BlocStatus::Ok) << n;
        EXPECT_TRUE(back.empty());
    }
    // Flipped bytes anywhere in the code stream: never a crash, and never a wrong result
    // reported as success with the wrong length.
    std::mt19937 rng(1);
    for (int k = 0; k < 300; ++k) {
        Octets abime = out;
        abime[11 + rng() % (abime.size() - 11)] ^= std::byte(1 + rng() % 255);
        back.clear();
        if (DecompresseZLW(abime, back) == BlocStatus::Ok) {
            EXPECT_EQ(back.size(), in.size());
        }
    }
    // A clear code followed by an impossible code.
    EXPECT_EQ(DecompresseZLW(Hex("04 04000000 10000000 0000 00 FE 03 00"), back),
              BlocStatus::Corrupt);
    EXPECT_EQ(DecompresseZLW(Hex("02 00000000 00000000 0000"), back), BlocStatus::UnknownMethod);
}

TEST(Lzw, OutputBytesStayTheSame) {
    // Blocks written by earlier versions are read back by peers that only know the format: the
    // bytes of each block are pinned by length and CRC-32.  The inputs reach the 16-bit width,
    // resets after a failed insertion and after a falling saving, and the stored fallback.
    struct Cas {
        int forme;
        size_t n;
        uint32_t graine;
        size_t taille, tailleConteneur;
        uint32_t crc, crcConteneur;
    };
    const Cas cas[] = {
        {0, 300000, 1, 300005, 300014, 0x9445076A, 0x90351303},
        {1, 2000000, 1, 560868, 560994, 0xAADBFAEA, 0xE4F6667F},
        {2, 1000000, 2, 1829, 1840, 0xA52A1E41, 0xFFA9A58C},
        {3, 1500000, 3, 231786, 231919, 0x57533A39, 0x9B300CF9},
        {4, 700000, 4, 97008, 97028, 0xC595EE22, 0x960109F8},
        {3, 21, 5, 26, 35, 0x5B2EB97C, 0x5D358704},
    };
    for (const Cas& c : cas) {
        const Octets in = Genere(c.forme, c.n, c.graine);
        const Octets out = Lzw(in);
        EXPECT_EQ(out.size(), c.taille) << c.forme << " " << c.n;
        EXPECT_EQ(Crc32(out), c.crc) << c.forme << " " << c.n;
        // The container codes its length field and the data as one stream.
        Octets conteneur;
        ASSERT_EQ(Compresse(in, kGenreAnsi, kModeCompresseDefaut, conteneur), CompresseStatus::Ok);
        EXPECT_EQ(conteneur.size(), c.tailleConteneur) << c.forme << " " << c.n;
        EXPECT_EQ(Crc32(conteneur), c.crcConteneur) << c.forme << " " << c.n;
        // Straight into caller memory, as the Korvane function does: the same bytes.
        std::vector<uint8_t> direct(TailleMaxConteneurLZW(in.size()));
        direct.resize(CompresseLZWVers(in, kGenreAnsi, direct.data()));
        EXPECT_TRUE(std::equal(direct.begin(), direct.end(), u8(conteneur),
                               u8(conteneur) + conteneur.size()));
        EXPECT_EQ(direct.size(), conteneur.size());
    }
}

// The coder finds its codes through the fixed table or through a hash of the strings, and
// switches between them at resets.  Every way gives the same block, including hash look-ups of
// one or two probes, which lose many codes and must find them through the fixed table.
TEST(Lzw, LookUpWaysGiveTheSameBytes) {
    std::vector<Octets> entrees;
    for (int forme = 0; forme < 5; ++forme) entrees.push_back(Genere(forme, 400000, 11));
    Octets mixte;  // long and short strings in turn, so that Auto changes its way
    for (int k = 0; k < 8; ++k) {
        const Octets a = Genere(k % 2 ? 1 : 0, 200000, uint32_t(k));
        mixte.insert(mixte.end(), a.begin(), a.end());
    }
    entrees.push_back(mixte);
    using R = CZLWCodeur::Recherche;
    const std::pair<R, int> facons[] = {
        {R::Slots, 32}, {R::Hachage, 32}, {R::Hachage, 1}, {R::Hachage, 2}};
    for (const Octets& in : entrees) {
        const Octets attendu = Lzw(in);
        for (auto [r, essais] : facons) {
            CZLWCodeur c;
            c.ChoisitRecherche(r, essais);
            Octets out;
            c.Compresse(in, out);
            ASSERT_TRUE(out == attendu) << int(r) << " " << essais << " " << in.size();
        }
    }
}

// Caller memory for the decoders: a vector that records the largest size asked for, or that
// refuses to grow past a limit.
class ZoneTest final : public ZoneSortie {
  public:
    explicit ZoneTest(size_t limite = SIZE_MAX) : m_limite(limite) {}
    uint8_t* Agrandit(size_t n) override {
        m_max = std::max(m_max, n);
        if (n > m_limite) return nullptr;
        if (m_v.size() < n) m_v.resize(n);
        return m_v.data();
    }
    Octets Donnees(size_t n) const {
        return Octets(reinterpret_cast<const std::byte*>(m_v.data()),
                      reinterpret_cast<const std::byte*>(m_v.data()) + n);
    }
    size_t m_max = 0;

  private:
    size_t m_limite;
    std::vector<uint8_t> m_v;
};

TEST(Lzw, DecodesIntoCallerMemory) {
    // Run of one byte (each new code is used at once: the string being defined), clears after a
    // failed insertion and after a falling saving with codes of 16 bits, inputs shorter than the
    // length field or stored, and the empty input.
    Octets mixte;
    for (int k = 0; k < 6; ++k) {
        const Octets a = Genere(k % 2 ? 0 : 3, 120000, uint32_t(k));
        mixte.insert(mixte.end(), a.begin(), a.end());
    }
    const Octets entrees[] = {
        Genere(2, 70000, 1), Genere(1, 2000000, 1), mixte, Texte(""), Texte("x"),
        Texte("abcdefghij"), Genere(0, 5000, 2)};
    for (const Octets& in : entrees) {
        Octets c;
        ASSERT_EQ(Compresse(in, kGenreAnsi, kModeCompresseDefaut, c), CompresseStatus::Ok);
        ZoneTest zone;
        size_t n = 99;
        uint8_t genre = 0;
        ASSERT_EQ(DecompresseVers(c, zone, n, &genre), CompresseStatus::Ok) << in.size();
        EXPECT_EQ(genre, kGenreAnsi);
        EXPECT_EQ(zone.Donnees(n), in) << in.size();
    }
}

TEST(Lzw, HostileBlocksInCallerMemory) {
    const Octets in = Genere(3, 50000, 9);
    Octets c;
    ASSERT_EQ(Compresse(in, kGenreAnsi, kModeCompresseDefaut, c), CompresseStatus::Ok);
    ASSERT_EQ(c[5], std::byte{kBlocLZW});
    // Cut anywhere: an error, nothing produced.
    for (size_t k : {size_t(6), size_t(15), size_t(16), size_t(17), c.size() / 2, c.size() - 1}) {
        ZoneTest zone;
        size_t n = 99;
        EXPECT_NE(DecompresseVers(ByteView(c).first(k), zone, n), CompresseStatus::Ok) << k;
        EXPECT_EQ(n, 0u);
    }
    // A plain length far beyond what the codes give: the output grows with the codes only.
    Octets gonfle = c;
    storeLE32(u8(gonfle) + 10, 0xFFFFFFF0u);
    ZoneTest zone;
    size_t n = 0;
    EXPECT_EQ(DecompresseVers(gonfle, zone, n), CompresseStatus::Corrupt);
    EXPECT_LE(zone.m_max, 4 * in.size());
    // A plain length short of what the codes give, on long strings and on single bytes: the
    // decoding ends there with exactly those bytes, or fails; nothing is written past it.
    for (const Octets& plein : {Octets(200000, std::byte{0}), Genere(1, 60000, 4)}) {
        Octets cp;
        ASSERT_EQ(Compresse(plein, kGenreAnsi, kModeCompresseDefaut, cp), CompresseStatus::Ok);
        const uint32_t annonce = loadLE32(u8(cp) + 10);
        for (uint32_t coupe : {1u, 2u, 999u}) {
            Octets court = cp;
            storeLE32(u8(court) + 10, annonce - coupe);
            ZoneTest z;
            size_t m = 0;
            const CompresseStatus st = DecompresseVers(court, z, m);
            if (st == CompresseStatus::Ok) {
                EXPECT_EQ(m, plein.size() - coupe) << coupe;
                EXPECT_EQ(z.Donnees(m), Octets(plein.begin(), plein.begin() + ptrdiff_t(m)));
            } else {
                EXPECT_EQ(st, CompresseStatus::Corrupt) << coupe;
            }
            EXPECT_LE(z.m_max, annonce - coupe + 64) << coupe;
        }
    }
    // A block shorter than the length field, and a length field beyond the data.
    const Octets lzwCourt = Hex(  // codes 'a' 'b' then the end code: two plain bytes
        "01 01000000 04 04000000 02000000 0000 62 C6 04 04");
    EXPECT_EQ(DecompresseVers(lzwCourt, zone, n), CompresseStatus::Corrupt);
    const Octets trop = Hex("01 01000000 00 08000000 FF000000 41424344");
    EXPECT_EQ(DecompresseVers(trop, zone, n), CompresseStatus::Corrupt);
    // Memory refused: reported as such.
    ZoneTest avare(64);
    EXPECT_EQ(DecompresseVers(c, avare, n), CompresseStatus::Memoire);
    EXPECT_EQ(n, 0u);
}

// ---------------------------------------------------------------- old LZW (method 2)

TEST(VieuxLzw, RoundTripsAndResets) {
    CVieuxBlocCodeur c;
    for (int forme = 0; forme < 5; ++forme)
        for (size_t n : {0, 5, 40, 5000, 200000}) {
            const Octets in = Genere(forme, n, uint32_t(n * 3 + forme));
            Octets out, back;
            c.Compresse(in, out);
            ASSERT_EQ(DecompresseVieuxLZW(out, back), BlocStatus::Ok) << forme << " " << n;
            ASSERT_EQ(back, in);
            if (forme == 2 && n >= 5000) {
                EXPECT_EQ(out[0], std::byte{kBlocVieuxLZW});
            }
        }
}

TEST(VieuxLzw, DecodesAHandWrittenStream) {
    // MSB-first 9-bit codes: 'a' 'b' 256,0 (entry 256 = "ab") 256,3 -> "abab".
    // 001100001 001100010 100000000 000000000 100000000 000000011 + padding
    const Octets bloc = Hex("02 07000000 04000000 0000 30 98 A0 00 08 00 0C");
    Octets back;
    ASSERT_EQ(DecompresseVieuxLZW(bloc, back), BlocStatus::Ok);
    EXPECT_EQ(back, Texte("abab"));
    back.clear();
    EXPECT_NE(DecompresseVieuxLZW(ByteView(bloc).first(14), back), BlocStatus::Ok);
    EXPECT_TRUE(back.empty());
}

// ---------------------------------------------------------------- C40

TEST(C40, KnownStreams) {
    struct Cas {
        const char* texte;
        const char* flux;
    } cas[] = {
        {"AB", "5B 37 00"},  // 14, 15, latch 0: V = 23004
        {"A", "0F 00"},      // lone symbol 14 + 1
        {"", "00"},
        // 'a' at the end: shift to set 1 (symbol 1) then 'a' (position 2): 14, 1, 10 -> V = 22450.
        {"Aa", "59 0B 00"},
        // "Aab": the lookahead picks set 1 (it holds "ab"): 14, latch 5, 10 then the lone 11.
        {"Aab", "59 AB 0C 00"},
    };
    for (const auto& c : cas) {
        Octets out;
        c40::Compresse(Texte(c.texte), out);
        EXPECT_EQ(out, Hex(c.flux)) << c.texte;
        Octets back;
        EXPECT_EQ(c40::Decompresse(out, back), C40Status::Ok);
        EXPECT_EQ(back, Texte(c.texte));
    }
}

TEST(C40, RawBytesAndRuns) {
    // A byte no set holds goes raw (latch 3, 38, pad) and comes back unchanged, zero included.
    for (std::string_view s : {std::string_view("\x01", 1), std::string_view("a\0b", 3),
                               std::string_view("\x01\x02\x03 ab\x04", 7)}) {
        Octets out;
        c40::Compresse(Texte(s), out);
        Octets back;
        ASSERT_EQ(c40::Decompresse(ByteView(out).first(out.size() - 1), back), C40Status::Ok);
        EXPECT_EQ(back, Texte(s));
    }
    // A 600-byte raw stretch is cut in runs of at most 254 bytes.
    Octets in(600);
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::byte(0x80 + i % 16);
    Octets out, back;
    c40::Compresse(in, out);
    ASSERT_EQ(c40::Decompresse(out, back), C40Status::Ok);
    EXPECT_EQ(back, in);
}

TEST(C40, RoundTripsGeneratedData) {
    for (int forme = 0; forme < 5; ++forme)
        for (size_t n : {1, 2, 3, 4, 10, 1000, 50000}) {
            const Octets in = Genere(forme, n, uint32_t(forme + n));
            Octets out, back;
            c40::Compresse(in, out);
            ASSERT_EQ(c40::Decompresse(out, back), C40Status::Ok) << forme << " " << n;
            ASSERT_EQ(back, in) << forme << " " << n;
            if (forme == 3) {
                EXPECT_LT(out.size(), n + 2);
            }
        }
}

TEST(C40, DamagedStreamsReportTheirCode) {
    Octets back;
    EXPECT_EQ(c40::Decompresse(Hex("5B 00 41"), back), C40Status::ZeroInPair);
    // Latch 3, raw byte announced (38), padding, then nothing: V = 7*1600 + 38*40 + 39.
    const unsigned v = 7 * 1600 + 38 * 40 + 39;
    Octets tronque{std::byte(v / 255 + 1), std::byte(v % 255 + 1)};
    EXPECT_EQ(c40::Decompresse(tronque, back), C40Status::TruncatedRaw);
    EXPECT_EQ(c40::Decompresse(Hex("FF FF"), back), C40Status::BadSymbol);
    back.clear();
    EXPECT_EQ(c40::Decompresse(Hex("5B 37 00"), back, 1), C40Status::Full);
    EXPECT_EQ(back, Texte("A"));
}

TEST(C40, ResourceTextInUtf8AndUtf16) {
    Octets flux;
    c40::Compresse(Texte("Fichier \xC3\xA9"
                         "crit"),
                   flux);
    EXPECT_EQ(DecompresseRessource(flux, 1), std::wstring(L"Fichier \u00E9crit"));
    flux.clear();
    c40::Compresse(Hex("4100 E900"), flux);
    EXPECT_EQ(DecompresseRessource(flux, 2), std::wstring(L"A\u00E9"));
    EXPECT_FALSE(DecompresseRessource(Hex("5B 00 41"), 1).has_value());
}

// ---------------------------------------------------------------- dispatcher

TEST(Dispatcher, BlockMethodByteSelectsTheDecoder) {
    const Octets in = Genere(3, 3000, 5);
    CCompresseur vieux(2), lzw(4);
    Octets b2, b4;
    vieux.Compression(in, b2);
    lzw.Compression(in, b4);
    EXPECT_EQ(b2[0], std::byte{kBlocVieuxLZW});
    EXPECT_EQ(b4[0], std::byte{kBlocLZW});
    for (const Octets* b : {&b2, &b4}) {
        Octets back;
        ASSERT_EQ(lzw.Decompression(*b, back, 4), BlocStatus::Ok);
        EXPECT_EQ(back, in);
    }
    EXPECT_EQ(lzw.nMethode(), 4);
    CCompresseur c1(1), c7(7), c0(0);
    EXPECT_EQ(c1.nMethode(), 4);
    EXPECT_EQ(c7.nMethode(), 4);
    EXPECT_EQ(c0.nMethode(), 0);
}

TEST(Dispatcher, ObjectsWorkInParallel) {
    const Octets in = Genere(3, 100000, 9);
    CCompresseur partage(4);
    std::vector<std::thread> fils;
    std::atomic<int> erreurs{0};
    for (int t = 0; t < 4; ++t)
        fils.emplace_back([&] {
            for (int k = 0; k < 3; ++k) {
                Octets out, back;
                partage.Compression(in, out);
                if (partage.Decompression(out, back, 4) != BlocStatus::Ok || back != in) ++erreurs;
            }
        });
    for (auto& f : fils) f.join();
    EXPECT_EQ(erreurs, 0);
}

}  // namespace
}  // namespace yv::codec
