// Compacted files: the container, plain copies of incompressible files, the archive read by
// lhasa once its member is put into an LHA header, damaged archives, and the stop request.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "archives_test_util.h"
#include "codec/compactage.h"
#include "codec/lh5.h"

namespace {

using namespace archtest;
namespace cp = yv::codec::compactage;

std::string Identite(std::string_view s) {
    return std::string(s);
}

TEST(Compactage, TextFileRoundTripWithItsHeader) {
    Dossier d;
    const auto donnees = Donnees(3, 100000, 9);
    Ecrit(d / "src.txt", donnees);
    ASSERT_EQ(cp::Compacte(d / "src.txt", d / "a.yvc", d / "src.txt"), cp::kOk);
    const auto a = Lit(d / "a.yvc");
    ASSERT_GT(a.size(), 300u);
    const std::vector<uint8_t> debut{0x20, '-', 'l', 'h', '5', '-', 0, 0, 0};
    EXPECT_TRUE(std::equal(debut.begin(), debut.end(), a.begin()));
    EXPECT_EQ(a[a.size() - 1], 0);
    EXPECT_EQ(a[a.size() - 2], 0);
    EXPECT_EQ(cp::TailleCompacte(d / "a.yvc"), int64_t(a.size()));
    EXPECT_EQ(cp::TailleDecompacte(d / "a.yvc"), 100000);
    cp::EnTete e;
    ASSERT_TRUE(cp::LitEnTete(a.data(), a.size(), e));
    EXPECT_EQ(e.nom, d / "src.txt");

    ASSERT_EQ(cp::Decompacte(d / "a.yvc", d / "out.txt", 0, Identite), cp::kOk);
    EXPECT_TRUE(Lit(d / "out.txt") == donnees);
    // No destination: the stored name (here inside the current folder); a folder destination:
    // the file part of the stored name.
    std::remove((d / "src.txt").c_str());
    {
        DansDossier ici(d.Chemin());
        ASSERT_TRUE(ici.Ok());
        ASSERT_EQ(cp::Decompacte(d / "a.yvc", "", 0, Identite), cp::kOk);
    }
    EXPECT_TRUE(Lit(d / "src.txt") == donnees);
    std::filesystem::create_directory(d / "sub");
    ASSERT_EQ(cp::Decompacte(d / "a.yvc", d / "sub/  ", 0, Identite), cp::kOk);
    EXPECT_TRUE(Lit(d / "sub/src.txt") == donnees);
}

// Without a destination the stored name comes from the archive: it is used only as a path below
// the current folder, never through a link, and a refused name writes nothing anywhere.
TEST(Compactage, StoredNamesStayBelowTheCurrentFolder) {
    Dossier d, dehors;
    ASSERT_FALSE(d.Chemin().empty());
    ASSERT_FALSE(dehors.Chemin().empty());
    const auto donnees = Donnees(3, 20000, 3);
    Ecrit(d / "source.txt", donnees);
    std::filesystem::create_directory(d / "sub");
    std::filesystem::create_directory_symlink(dehors.Chemin(), d / "lien");
    // A private file of the caller's outside the current folder, and a link to it.
    EcritTexte(dehors / "victime", "keep");
    ::chmod((dehors / "victime").c_str(), 0600);
    std::filesystem::create_symlink(dehors / "victime", d / "lienfichier");
    // The current folder's own name with something after it: a sibling, not inside.
    const std::string voisin = d.Chemin() + "x";

    struct {
        std::string nom;
        cp::CodeCompactage attendu;
        const char* ecrit;  // the file written below the current folder
    } const cas[] = {
        {"plain.txt", cp::kOk, "plain.txt"},
        {"./sub//deeper.txt", cp::kOk, "sub/deeper.txt"},
        {d / "sub/absolute.txt", cp::kOk, "sub/absolute.txt"},
        // A link at the final name is replaced by the file, not followed.
        {"lienfichier", cp::kOk, "lienfichier"},
        {dehors / "victime", cp::kErreurEcriture, nullptr},
        {"../" + std::filesystem::path(dehors.Chemin()).filename().string() + "/victime",
         cp::kErreurEcriture, nullptr},
        {"sub/../../victime", cp::kErreurEcriture, nullptr},
        {"lien/victime", cp::kErreurEcriture, nullptr},
        {"sub/../lien/victime", cp::kErreurEcriture, nullptr},
        {voisin + "/victime", cp::kErreurEcriture, nullptr},
        {"/victime", cp::kErreurEcriture, nullptr},
        {"", cp::kErreurEcriture, nullptr},
        {"sub/", cp::kErreurEcriture, nullptr},
        {"missing/x.txt", cp::kErreurDestination, nullptr},
    };
    DansDossier ici(d.Chemin());
    ASSERT_TRUE(ici.Ok());
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_EQ(cp::Compacte(d / "source.txt", dehors / "a.yvc", c.nom), cp::kOk);
        const auto avant = Contenu(d.Chemin());
        EXPECT_EQ(cp::Decompacte(dehors / "a.yvc", "", 0, Identite), c.attendu);
        std::filesystem::remove(dehors / "a.yvc");
        EXPECT_EQ(Texte(dehors / "victime"), "keep");
        EXPECT_EQ(Contenu(dehors.Chemin()), std::vector<std::string>{"victime"});
        if (c.ecrit) {
            EXPECT_TRUE(Lit(d / c.ecrit) == donnees);
            EXPECT_FALSE(std::filesystem::is_symlink(d / c.ecrit));
        } else {
            EXPECT_EQ(Contenu(d.Chemin()), avant);
        }
    }
    EXPECT_FALSE(Existe(voisin));
    // A file it replaces keeps its mode.
    ::chmod((d / "plain.txt").c_str(), 0640);
    ASSERT_EQ(cp::Compacte(d / "source.txt", dehors / "a.yvc", "plain.txt"), cp::kOk);
    ASSERT_EQ(cp::Decompacte(dehors / "a.yvc", "", 0, Identite), cp::kOk);
    struct stat st;
    ASSERT_EQ(::stat((d / "plain.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A destination the caller names is replaced as every whole file is: a link at the name is
// followed when it is the process user's or root's, refused when another user planted it.
TEST(Compactage, NamedDestinationsFollowOnlyTrustedLinks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    Dossier d;
    const auto donnees = Donnees(3, 30000, 5);
    Ecrit(d / "s.txt", donnees);
    ASSERT_EQ(cp::Compacte(d / "s.txt", d / "a.yvc", "s.txt"), cp::kOk);
    EcritTexte(d / "cible", "keep");
    std::filesystem::create_symlink(d / "cible", d / "lien_nobody");
    ASSERT_EQ(::lchown((d / "lien_nobody").c_str(), 65534, 65534), 0);
    std::filesystem::create_symlink(d / "cible", d / "lien_root");
    EXPECT_EQ(cp::Decompacte(d / "a.yvc", d / "lien_nobody", 0, Identite), cp::kErreurDestination);
    EXPECT_EQ(cp::Compacte(d / "s.txt", d / "lien_nobody", "s.txt"), cp::kErreurDestination);
    EXPECT_EQ(Texte(d / "cible"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(d / "lien_nobody"));
    ASSERT_EQ(cp::Decompacte(d / "a.yvc", d / "lien_root", 0, Identite), cp::kOk);
    EXPECT_TRUE(std::filesystem::is_symlink(d / "lien_root"));
    EXPECT_TRUE(Lit(d / "cible") == donnees);
}

TEST(Compactage, MemberExtractsWithLhasa) {
    if (!Programme("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    Dossier d;
    const auto donnees = Donnees(1, 250000, 4);
    Ecrit(d / "m.bin", donnees);
    ASSERT_EQ(cp::Compacte(d / "m.bin", d / "a.yvc", "m.bin"), cp::kOk);
    const auto a = Lit(d / "a.yvc");
    cp::EnTete e;
    ASSERT_TRUE(cp::LitEnTete(a.data(), a.size(), e));
    ASSERT_EQ(a.size(), e.nTailleCodee + cp::kSurcout);
    // A level-0 LHA header around the member (its CRC checked by lhasa).
    uint16_t crc = 0;
    for (uint8_t b : donnees) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    std::vector<uint8_t> h{'-', 'l', 'h', '5', '-'};
    for (uint32_t v : {e.nTailleCodee, e.nTailleOrigine, 0x5A210000u})
        for (int i = 0; i < 4; ++i) h.push_back(uint8_t(v >> (8 * i)));
    h.insert(h.end(), {0x20, 0, 5, 'x', '.', 'b', 'i', 'n', uint8_t(crc), uint8_t(crc >> 8)});
    uint8_t somme = 0;
    for (uint8_t b : h) somme = uint8_t(somme + b);
    std::vector<uint8_t> lzh{uint8_t(h.size()), somme};
    lzh.insert(lzh.end(), h.begin(), h.end());
    lzh.insert(lzh.end(), a.begin() + cp::kTailleEnTete, a.end() - 2);
    lzh.push_back(0);
    Ecrit(d / "a.lzh", lzh);
    ASSERT_EQ(Lance({"lhasa", "xfq", "a.lzh"}, "", d.Chemin()), 0);
    EXPECT_TRUE(Lit(d / "x.bin") == donnees);
}

TEST(Compactage, IncompressibleAndEmptyFilesArePlainCopies) {
    Dossier d;
    for (size_t n : {size_t(0), size_t(1), size_t(40), size_t(70000)}) {
        SCOPED_TRACE(n);
        const auto donnees = Donnees(0, n, uint32_t(n));
        Ecrit(d / "r.bin", donnees);
        ASSERT_EQ(cp::Compacte(d / "r.bin", d / "r.yvc", "r.bin"), cp::kOk);
        EXPECT_TRUE(Lit(d / "r.yvc") == donnees);
        std::remove((d / "out.bin").c_str());
        // An empty file has no header to read (code 4); other copies come back as they are.
        EXPECT_EQ(cp::Decompacte(d / "r.yvc", d / "out.bin", 0, Identite),
                  n == 0 ? cp::kErreurEcriture : cp::kOk);
        if (n) {
            EXPECT_TRUE(Lit(d / "out.bin") == donnees);
        }
        EXPECT_EQ(cp::TailleCompacte(d / "r.yvc"), -2);
    }
}

TEST(Compactage, SameFileAndStartOffset) {
    Dossier d;
    const auto donnees = Donnees(3, 50000, 1);
    Ecrit(d / "f.txt", donnees);
    ASSERT_EQ(cp::Compacte(d / "f.txt", d / "f.txt", "f.txt"), cp::kOk);
    const auto a = Lit(d / "f.txt");
    EXPECT_EQ(cp::TailleDecompacte(d / "f.txt"), 50000);
    // The archive placed after 1,000 bytes of something else.
    std::vector<uint8_t> b(1000, 0x55);
    b.insert(b.end(), a.begin(), a.end());
    Ecrit(d / "g.bin", b);
    ASSERT_EQ(cp::Decompacte(d / "g.bin", d / "g.txt", 1000, Identite), cp::kOk);
    EXPECT_TRUE(Lit(d / "g.txt") == donnees);
    ASSERT_EQ(cp::Decompacte(d / "f.txt", d / "f.txt", 0, Identite), cp::kOk);
    EXPECT_TRUE(Lit(d / "f.txt") == donnees);
}

TEST(Compactage, DamagedArchivesLeaveTheDestinationAlone) {
    Dossier d;
    const auto donnees = Donnees(3, 80000, 6);
    Ecrit(d / "s.txt", donnees);
    ASSERT_EQ(cp::Compacte(d / "s.txt", d / "a.yvc", "s.txt"), cp::kOk);
    const auto a = Lit(d / "a.yvc");
    auto grand = a;  // packed size beyond the end of the file
    grand[12] = 0x7F;
    auto coupe = std::vector<uint8_t>(a.begin(), a.begin() + std::ptrdiff_t(a.size() / 2));
    auto abime = a;
    for (size_t i = 300; i < abime.size(); i += 97) abime[i] ^= 0x5A;
    auto taille = a;  // uncompressed size larger than what the data holds
    taille[16] = 0x10;
    const std::vector<uint8_t> avant{'k', 'e', 'e', 'p'};
    for (const auto* v : {&grand, &coupe, &taille, &abime}) {
        Ecrit(d / "bad.yvc", *v);
        Ecrit(d / "dest.txt", avant);
        const cp::CodeCompactage c = cp::Decompacte(d / "bad.yvc", d / "dest.txt", 0, Identite);
        // No checksum is stored: damaged coded data may still decode to the recorded size.
        if (v == &abime && c == cp::kOk) continue;
        EXPECT_EQ(c, cp::kErreurLecture);
        EXPECT_TRUE(Lit(d / "dest.txt") == avant);
    }
    // Nothing but the destination (and the damaged archive) in the folder: no temporary left.
    size_t n = 0;
    for (auto& x : std::filesystem::directory_iterator(d.Chemin()))
        n += x.path().filename().string().rfind("_YV", 0) == 0;
    EXPECT_EQ(n, 0u);
}

TEST(Compactage, SizesOfOtherFiles) {
    Dossier d;
    EXPECT_EQ(cp::TailleCompacte(d / "missing"), -1);
    EXPECT_EQ(cp::TailleDecompacte(d / "missing"), -1);
    Ecrit(d / "plain", Donnees(3, 500));
    EXPECT_EQ(cp::TailleCompacte(d / "plain"), -2);
    EXPECT_EQ(cp::TailleDecompacte(d / "plain"), -2);
    std::vector<uint8_t> ancien{'M', 'N', 'O', 'R', 'D',  'E',  'X', 'A', 'L', 'Z', 'C',
                                'S', '@', 0,   0,   0x12, 0x34, 0,   1,   0,   0};
    ancien.resize(400, 0xAA);
    Ecrit(d / "old", ancien);
    EXPECT_EQ(cp::TailleCompacte(d / "old"), 0x1234);
    EXPECT_EQ(cp::TailleDecompacte(d / "old"), -2);
    // Its data is not decoded: handed back unchanged.
    ASSERT_EQ(cp::Decompacte(d / "old", d / "old.out", 0, Identite), cp::kOk);
    EXPECT_TRUE(Lit(d / "old.out") == ancien);
    EXPECT_EQ(cp::Compacte(d / "missing", d / "x", "x"), cp::kErreurSource);
    EXPECT_EQ(cp::Compacte(d / "plain", d / "nofolder/x", "x"), cp::kErreurDestination);
    EXPECT_EQ(cp::Decompacte(d / "missing", d / "x", 0, Identite), cp::kErreurSource);
}

TEST(Compactage, StopFromAnotherThread) {
    Dossier d;
    Ecrit(d / "big.txt", Donnees(1, 8 << 20, 2));
    std::atomic<bool> fini{false};
    std::thread t([&] {
        while (!fini.load()) {
            cp::DemandeArret();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const cp::CodeCompactage c = cp::Compacte(d / "big.txt", d / "big.yvc", "big.txt");
    fini.store(true);
    t.join();
    EXPECT_EQ(c, cp::kInterrompu);
    EXPECT_FALSE(Existe(d / "big.yvc"));
}

}  // namespace
