// Binary diff: format, edge cases and round trips.
#include <gtest/gtest.h>

#include "codec/bloc.h"
#include "codec/compresseur.h"
#include "codec/crc.h"
#include "codec/diff.h"
#include "codec_test_util.h"

namespace yv::codec {
namespace {

using test::Genere;

// Builds a target from src with nEdits random edits from an mt19937 seeded by graine, so the same
// seed always gives the same target. Each edit flips one byte, inserts 0 to 299 copies of one
// random byte, or erases up to 299 bytes. The loop stops early once the buffer is empty.
Octets Modifie(const Octets& src, uint32_t graine, int nEdits) {
    std::mt19937 rng(graine);
    Octets o = src;
    for (int k = 0; k < nEdits && !o.empty(); ++k) {
        const size_t pos = rng() % o.size();
        switch (rng() % 3) {
            case 0:
                // The XOR mask 1 + rng() % 255 lies in 1..255 and is never zero, so this edit
                // always changes the byte.
                o[pos] ^= std::byte(1 + rng() % 255);
                break;
            case 1:
                o.insert(o.begin() + long(pos), size_t(rng() % 300), std::byte(rng()));
                break;
            default:
                // std::min clamps the erase end to the size, so a run that starts near the end
                // stops at the last byte.
                o.erase(o.begin() + long(pos),
                        o.begin() + long(std::min(o.size(), pos + rng() % 300)));
                break;
        }
    }
    return o;
}

// Unpacked section stream of a delta.
Octets Sections(const Octets& delta) {
    // Deballe starts at offset 36, past the fixed header whose fields the next test checks at
    // offsets 0 to 32.
    Octets flux;
    EXPECT_EQ(Deballe(1, ByteView(delta).subspan(36), flux), BlocStatus::Ok);
    return flux;
}

TEST(Diff, IdenticalEmptyAndMissing) {
    const Octets a = Genere(3, 1000, 1);
    Octets d;
    // For equal buffers DiffCree returns Identical and writes no delta, so d stays empty.
    EXPECT_EQ(DiffCree(a, a, d), DiffStatus::Identical);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(DiffCree({}, a, d), DiffStatus::EmptySource);
    Octets t;
    EXPECT_EQ(DiffApplique(a, {}, t), DiffStatus::MissingBuffer);
    // nErreurDiff maps each status to a fixed number; these two values are pinned so they cannot
    // drift.
    EXPECT_EQ(nErreurDiff(DiffStatus::Identical), 81656);
    EXPECT_EQ(nErreurDiff(DiffStatus::MissingBuffer), 81650);
}

TEST(Diff, HeaderAndShortTargetAsOneInsert) {
    const Octets src = Genere(3, 5000, 2);
    const Octets cible(src.begin(), src.begin() + 128);  // no block can be looked up
    Octets d;
    ASSERT_EQ(DiffCree(src, cible, d), DiffStatus::Ok);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data());
    EXPECT_EQ(test::Chaine(Octets(d.begin(), d.begin() + 4)), std::string("DIF\0", 4));
    // The fields at 16 and 20 are the CRC-32 of source and target, which DiffApplique checks
    // before and after applying; the field at 28 is the one the structure test zeroes to get "no
    // section".
    EXPECT_EQ(loadLE32(p + 4), 28u);
    EXPECT_EQ(loadLE32(p + 8), 1u);
    EXPECT_EQ(loadLE32(p + 12), 1u);
    EXPECT_EQ(loadLE32(p + 16), Crc32(src));
    EXPECT_EQ(loadLE32(p + 20), Crc32(cible));
    EXPECT_EQ(loadLE32(p + 24), 128u);
    EXPECT_EQ(loadLE32(p + 28), 1u);
    EXPECT_EQ(loadLE32(p + 32), 128u);
    const Octets f = Sections(d);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(f.data());
    // The stream holds one 4-byte word giving the length of the rest (40 + 12 + 128), a 40-byte
    // section header, one 12-byte instruction and the 128 literal bytes.
    ASSERT_EQ(f.size(), 4u + 40 + 12 + 128);
    EXPECT_EQ(loadLE32(s), 40u + 12 + 128);
    EXPECT_EQ(loadLE32(s + 4), 36u);
    EXPECT_EQ(loadLE32(s + 12), 1u);     // one instruction
    EXPECT_EQ(loadLE32(s + 28), 5000u);  // source end
    EXPECT_EQ(loadLE32(s + 36), 128u);   // target end
    EXPECT_EQ(loadLE32(s + 40), 128u);   // insert bytes
    EXPECT_EQ(loadLE32(s + 44), 1u);     // insert
    EXPECT_EQ(loadLE32(s + 48), 0u);
    EXPECT_EQ(loadLE32(s + 52), 128u);
    Octets t;
    ASSERT_EQ(DiffApplique(src, d, t), DiffStatus::Ok);
    EXPECT_EQ(t, cible);
}

TEST(Diff, MatchesAreThoseOfTheBlockWalk) {
    // Target = 10 literal bytes, source blocks 2..5 (512 bytes), then 5 literal bytes: one
    // insert, one copy (256, 768), one insert.
    const Octets src = Genere(0, 2000, 3);
    Octets cible = Genere(0, 10, 4);
    cible.insert(cible.end(), src.begin() + 256, src.begin() + 768);
    const Octets fin = Genere(0, 5, 5);
    cible.insert(cible.end(), fin.begin(), fin.end());
    Octets d;
    ASSERT_EQ(DiffCree(src, cible, d), DiffStatus::Ok);
    const Octets f = Sections(d);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(f.data());
    ASSERT_EQ(loadLE32(s + 12), 3u);
    // Each instruction is three words: kind, start and end. Kind 1 inserts literal bytes 0..10 and
    // later 10..15, so its ranges are cumulative offsets in the literal data. Kind 0 copies source
    // range 256..768.
    const uint32_t attendu[9] = {1, 0, 10, 0, 256, 768, 1, 10, 15};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(loadLE32(s + 44 + 4 * k), attendu[k]) << k;
}

TEST(Diff, ApplyChecksSourceMagicAndStructure) {
    const Octets src = Genere(3, 20000, 6);
    const Octets cible = Modifie(src, 7, 20);
    Octets d, t;
    ASSERT_EQ(DiffCree(src, cible, d), DiffStatus::Ok);
    Octets autre = src;
    // Flipping a single source byte is enough to fail the source CRC, and the output buffer is
    // left empty.
    autre[100] ^= std::byte{1};
    EXPECT_EQ(DiffApplique(autre, d, t), DiffStatus::SourceCrc);
    EXPECT_TRUE(t.empty());
    Octets mauvais = d;
    // Changing the first magic byte makes the delta unreadable.
    mauvais[0] = std::byte{0x45};
    EXPECT_EQ(DiffApplique(src, mauvais, t), DiffStatus::Unreadable);
    mauvais = d;
    mauvais[8] = std::byte{0};  // version 0
    EXPECT_EQ(DiffApplique(src, mauvais, t), DiffStatus::Unreadable);
    mauvais = d;
    mauvais[28] = std::byte{0};  // no section
    EXPECT_EQ(DiffApplique(src, mauvais, t), DiffStatus::Unreadable);
    mauvais = d;
    mauvais[20] ^= std::byte{1};  // target CRC
    EXPECT_EQ(DiffApplique(src, mauvais, t), DiffStatus::TargetCrc);
    // Every prefix taken in steps of 7, from the empty one up, must be rejected and must leave t
    // empty.
    for (size_t n = 0; n < d.size(); n += 7) {
        EXPECT_NE(DiffApplique(src, ByteView(d).first(n), t), DiffStatus::Ok) << n;
        EXPECT_TRUE(t.empty());
    }
}

TEST(Diff, PercentageLimit) {
    const Octets src = Genere(0, 10000, 8), cible = Genere(0, 10000, 9);
    Octets d;
    // With the percentage option and a limit of 1, two unrelated buffers are rejected as TooLarge
    // and no delta is written.
    EXPECT_EQ(DiffCree(src, cible, d, kDiffOptionPourcentage, 1), DiffStatus::TooLarge);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(DiffCree(src, cible, d, 0, 1), DiffStatus::Ok);  // not enforced without option 2
    // A limit of 0 rejects nothing, even with the option set.
    EXPECT_EQ(DiffCree(src, cible, d, kDiffOptionPourcentage, 0), DiffStatus::Ok);
    EXPECT_EQ(DiffCree(src, Modifie(src, 1, 3), d, kDiffOptionPourcentage, 50), DiffStatus::Ok);
}

TEST(Diff, RoundTripsGeneratedPairs) {
    // The sizes include 127, 128 and 129, which straddle the 128-byte target that the header test
    // encodes as a single insert.
    for (int forme = 0; forme < 5; ++forme)
        for (size_t n : {1, 127, 128, 129, 300, 5000, 200000}) {
            const Octets src = Genere(forme, n, uint32_t(n + forme));
            for (int edits : {1, 10, 100}) {
                const Octets cible = Modifie(src, uint32_t(edits * 31 + n), edits);
                Octets d, t;
                const DiffStatus s = DiffCree(src, cible, d, kDiffOptionElements);
                // An insert of 0 bytes or an erase of length 0 can leave the target equal to the
                // source, so Identical is skipped and not counted as a failure.
                if (s == DiffStatus::Identical) continue;
                ASSERT_EQ(s, DiffStatus::Ok);
                ASSERT_EQ(DiffApplique(src, d, t), DiffStatus::Ok) << forme << " " << n;
                ASSERT_EQ(t, cible) << forme << " " << n << " " << edits;
            }
        }
    // A mostly unchanged large source gives a small delta.
    const Octets src = Genere(0, 1 << 20, 10);
    Octets d;
    ASSERT_EQ(DiffCree(src, Modifie(src, 11, 20), d), DiffStatus::Ok);
    // Twenty edits on a 1 MiB source must give a delta under 20000 bytes.
    EXPECT_LT(d.size(), 20000u);
}

}  // namespace
}  // namespace yv::codec
