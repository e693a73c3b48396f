// INI files kept parsed between calls: one parse for many reads, changes made by others always
// seen, the budget held, several threads at once, and files that are not regular files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datautil/ini_cache.h"
#include "datautil/ini_core.h"
#include "run_program.h"

namespace {

using namespace yv::ini;
using yvtest::ScratchDir;

void Ecris(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary) << octets;
}
std::string Contenu(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// "[sN]" sections of `nCles` keys "kI = vN.I" each.
std::string Fichier(int nSections, int nCles) {
    std::string s;
    for (int n = 0; n < nSections; ++n) {
        s += "[s" + std::to_string(n) + "]\n";
        for (int i = 0; i < nCles; ++i)
            s += "k" + std::to_string(i) + " = v" + std::to_string(n) + "." + std::to_string(i) +
                 "\n";
    }
    return s;
}

std::wstring W(const std::string& s) {
    return DeUtf8(s);
}

TEST(IniCache, KeyByKeyReadsParseOnce) {
    ScratchDir dir;
    const std::string f = dir / "grand.ini";
    Ecris(f, Fichier(10, 300));
    cache::Vide();
    const uint64_t avant = cache::Etat().nAnalyses;
    for (int i = 0; i < 200; ++i) {
        const int n = i % 10, k = (i * 7) % 300;
        EXPECT_EQ(LitValeur(f, W("S" + std::to_string(n)).c_str(),
                            W("K" + std::to_string(k)).c_str(), L"?"),
                  W("v" + std::to_string(n) + "." + std::to_string(k)));
    }
    EXPECT_EQ(LitValeur(f, L"s3", L"absent", L"défaut"), L"défaut");
    EXPECT_EQ(cache::Etat().nAnalyses - avant, 1u);
    EXPECT_EQ(cache::Etat().nFichiers, 1u);
}

// A program writing then reading its own settings parses nothing: each write keeps what it
// wrote.
TEST(IniCache, OwnWritesAreKept) {
    ScratchDir dir;
    const std::string f = dir / "propre.ini";
    const uint64_t avant = cache::Etat().nAnalyses;
    for (int i = 0; i < 300; ++i) {
        const std::wstring k = W("k" + std::to_string(i));
        ASSERT_EQ(Ecrit(f, i % 2 ? L"Impairs" : L"Pairs", k.c_str(), W(std::to_string(i)).c_str()),
                  Statut::Ok);
    }
    for (int i = 0; i < 300; ++i) {
        const std::wstring k = W("k" + std::to_string(i));
        EXPECT_EQ(LitValeur(f, i % 2 ? L"impairs" : L"pairs", k.c_str(), L"?"),
                  W(std::to_string(i)));
    }
    EXPECT_EQ(cache::Etat().nAnalyses - avant, 0u);
    // The file itself holds every write.
    const Document doc = Decode(Contenu(f));
    std::wstring r;
    ASSERT_EQ(Lit(doc, L"Impairs", L"k299", r), Statut::Ok);
    EXPECT_EQ(r, L"299");
}

// Changes made behind the cache's back are read, whatever their timing: in place with the same
// size (within the clock tick of the previous write, the times may be the same), by rename,
// by removal.
TEST(IniCache, ChangesByOthersAreSeen) {
    ScratchDir dir;
    const std::string f = dir / "partage.ini";
    Ecris(f, "[S]\nk = 1\n");
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"1");
    Ecris(f, "[S]\nk = 2\n");  // same size, at once
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"2");
    ASSERT_EQ(Ecrit(f, L"S", L"j", L"x"), Statut::Ok);
    Ecris(f + ".new", "[S]\nk = 3\nj = y\n");
    ASSERT_EQ(rename((f + ".new").c_str(), f.c_str()), 0);
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"3");
    ASSERT_EQ(Ecrit(f, L"S", L"k", L"4"), Statut::Ok);  // edits the file as it is now
    EXPECT_EQ(Contenu(f), "[S]\nk = 4\nj = y\n");
    ASSERT_EQ(unlink(f.c_str()), 0);
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"absent"), L"absent");
    ASSERT_EQ(Ecrit(f, L"S", L"k", L"5"), Statut::Ok);
    EXPECT_EQ(Contenu(f), "[S]\nk = 5\n");
}

// Once a file's times are old enough, its identity alone is trusted: no byte is read again
// until it changes, and a change in place (same size) is still seen.
TEST(IniCache, SettledFilesAreCheckedByTheirIdentity) {
    ScratchDir dir;
    const std::string f = dir / "ancien.ini";
    Ecris(f, "[S]\nk = 1\n");
    std::this_thread::sleep_for(std::chrono::nanoseconds(cache::kMargeNs) +
                                std::chrono::milliseconds(100));
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"1");
    const cache::Statistiques avant = cache::Etat();
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"1");
    EXPECT_EQ(cache::Etat().nVerifications, avant.nVerifications);
    EXPECT_EQ(cache::Etat().nAnalyses, avant.nAnalyses);
    Ecris(f, "[S]\nk = 2\n");
    EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), L"2");
    EXPECT_EQ(cache::Etat().nAnalyses, avant.nAnalyses + 1);
}

TEST(IniCache, BudgetIsHeld) {
    ScratchDir dir;
    cache::Vide();
    for (size_t i = 0; i < cache::kMaxFichiers + 4; ++i) {
        const std::string f = dir / ("f" + std::to_string(i) + ".ini");
        Ecris(f, "[S]\nk = " + std::to_string(i) + "\n");
        EXPECT_EQ(LitValeur(f, L"S", L"k", L"?"), W(std::to_string(i)));
    }
    EXPECT_EQ(cache::Etat().nFichiers, cache::kMaxFichiers);
    // A file beyond the whole budget (its lines take four bytes a character) is read, never kept.
    const std::string gros = dir / "gros.ini";
    Ecris(gros, "[S]\nk = v\nlong = " + std::string(cache::kMaxOctets / 4, 'x') + "\n");
    const uint64_t avant = cache::Etat().nAnalyses;
    EXPECT_EQ(LitValeur(gros, L"S", L"k", L"?"), L"v");
    EXPECT_EQ(LitValeur(gros, L"S", L"k", L"?"), L"v");
    EXPECT_EQ(cache::Etat().nAnalyses - avant, 2u);
    EXPECT_LE(cache::Etat().nOctets, cache::kMaxOctets);
    ASSERT_EQ(Ecrit(gros, L"S", L"k", L"w"), Statut::Ok);
    EXPECT_EQ(LitValeur(gros, L"S", L"k", L"?"), L"w");
    EXPECT_LE(cache::Etat().nOctets, cache::kMaxOctets);
}

// Threads writing distinct keys of one file lose none of them; readers meanwhile read whole
// values.
TEST(IniCache, ThreadsWriteOneFileWithoutLosingKeys) {
    ScratchDir dir;
    const std::string f = dir / "fils.ini";
    constexpr int kFils = 4, kCles = 40;
    std::vector<std::thread> fils;
    for (int t = 0; t < kFils; ++t) {
        fils.emplace_back([&, t] {
            for (int i = 0; i < kCles; ++i) {
                const std::wstring k = W("t" + std::to_string(t) + "k" + std::to_string(i));
                EXPECT_EQ(Ecrit(f, L"S", k.c_str(), L"valeur"), Statut::Ok);
                const std::wstring lu = LitValeur(f, L"S", L"t0k0", L"");
                EXPECT_TRUE(lu.empty() || lu == L"valeur");
            }
        });
    }
    for (std::thread& t : fils) t.join();
    cache::Vide();
    std::wstring liste;
    ASSERT_EQ(Lit(Decode(Contenu(f)), L"S", nullptr, liste), Statut::Ok);
    size_t n = 0;
    for (size_t p = 0; (p = liste.find(L"\r\n", p)) != std::wstring::npos; p += 2) ++n;
    EXPECT_EQ(n, size_t{kFils * kCles});
}

// A FIFO is neither waited on nor written through: the default, and a failed write.
TEST(IniCache, SpecialFilesAreNotRead) {
    ScratchDir dir;
    const std::string fifo = dir / "tube.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LitValeur(fifo, L"S", L"k", L"défaut"), L"défaut");
    EXPECT_EQ(Ecrit(fifo, L"S", L"k", L"v"), Statut::Ecriture);
    EXPECT_EQ(LitValeur("/dev/zero", L"S", L"k", L"défaut"), L"défaut");
}

}  // namespace
