// fCompacte, fDecompacte, the compacted sizes, fStopCompacte, fCrypte and fDecrypte as Korvane
// programs call them, through the substitute host and the real library, and through `yv`.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/host_test.h"
#include "../support/yv_process.h"
#include "archives_test_util.h"

namespace {

using namespace archtest;
using yvhost::Value;

Value S(const std::string& s) {
    return Value::FromString(std::wstring(s.begin(), s.end()));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}

class Compaction : public yvtest::HostTest {};

TEST_F(Compaction, CompactAndRestoreWithCodesAndErrors) {
    Dossier d;
    const auto donnees = Donnees(3, 300000, 12);
    Ecrit(d / "t.txt", donnees);
    auto r = Call(L"fCompacte", {S(d / "t.txt"), S(d / "t.yvc")});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.integer, 0);
    EXPECT_EQ(r.level, 1);
    const int64_t nTaille = int64_t(Lit(d / "t.yvc").size());
    EXPECT_EQ(Call(L"fTailleCompacte", {S(d / "t.yvc")}).value.integer, nTaille);
    EXPECT_EQ(Call(L"fTailleDecompacte", {S(d / "t.yvc")}).value.integer, 300000);
    EXPECT_EQ(Call(L"fDecompacte", {S(d / "t.yvc"), S(d / "back.txt")}).value.integer, 0);
    EXPECT_TRUE(Lit(d / "back.txt") == donnees);
    // Into a folder, from an offset (the archive at offset 0 of its own file).
    std::filesystem::create_directory(d / "sub");
    EXPECT_EQ(Call(L"fDecompacte", {S(d / "t.yvc"), S(d / "sub/"), I(0)}).value.integer, 0);
    EXPECT_TRUE(Lit(d / "sub/t.txt") == donnees);

    struct {
        const wchar_t* fn;
        std::string arg;
        int64_t attendu;
        uint32_t code;
    } const erreurs[] = {
        {L"fTailleCompacte", "missing", -1, 80300},
        {L"fTailleDecompacte", "t.txt", -2, 80301},
        {L"fDecompacte", "missing", 1, 80300},
    };
    for (const auto& e : erreurs) {
        r = Call(e.fn, {S(d / e.arg)});
        EXPECT_EQ(r.value.integer, e.attendu);
        EXPECT_EQ(r.code, e.code);
    }
    // An empty file: compacted as an empty copy, and has no header to decompact (code 4).
    Ecrit(d / "vide", {});
    EXPECT_EQ(Call(L"fCompacte", {S(d / "vide"), S(d / "vide.yvc")}).value.integer, 0);
    r = Call(L"fDecompacte", {S(d / "vide.yvc"), S(d / "x")});
    EXPECT_EQ(r.value.integer, 4);
    EXPECT_EQ(r.code, 80303u);
}

// Without a destination, a stored name outside the current folder (absolute, or climbing out
// with "..") is refused with code 4 and nothing is written.
TEST_F(Compaction, StoredNameOutsideTheCurrentFolderIsRefused) {
    Dossier d;
    EcritTexte(d / "victime", std::string(5000, 'v'));
    ASSERT_EQ(Call(L"fCompacte", {S(d / "victime"), S(d / "a.yvc")}).value.integer, 0);
    ::chmod((d / "victime").c_str(), 0600);
    EcritTexte(d / "victime", "keep");
    auto a = Lit(d / "a.yvc");
    ASSERT_GT(a.size(), 300u);
    // The same archive with "../../../<the victim's absolute name>" stored.
    const std::string monte = "../../.." + (d / "victime");
    auto b = a;
    std::fill(b.begin() + 17, b.begin() + 277, 0);
    std::copy(monte.begin(), monte.end(), b.begin() + 17);
    Ecrit(d / "b.yvc", b);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_NE(std::string(cwd).rfind(d.Chemin(), 0), 0u);
    for (const char* arc : {"a.yvc", "b.yvc"}) {
        SCOPED_TRACE(arc);
        const auto r = Call(L"fDecompacte", {S(d / arc)});
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.value.integer, 4);
        EXPECT_EQ(r.code, 80303u);
        EXPECT_EQ(Texte(d / "victime"), "keep");
        struct stat st;
        ASSERT_EQ(::stat((d / "victime").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(Contenu(d.Chemin()), (std::vector<std::string>{"a.yvc", "b.yvc", "victime"}));
    }
    // Run from the victim's folder, the absolute name lies inside the current folder: restored.
    DansDossier ici(d.Chemin());
    ASSERT_TRUE(ici.Ok());
    EXPECT_EQ(Call(L"fDecompacte", {S("a.yvc")}).value.integer, 0);
    EXPECT_EQ(Texte(d / "victime"), std::string(5000, 'v'));
}

TEST_F(Compaction, FileEncryptionRoundTripAndWrongPassword) {
    Dossier d;
    const auto donnees = Donnees(0, 130000, 3);
    Ecrit(d / "p.bin", donnees);
    for (int m : {1, 2, 3}) {
        for (int e : {0, 1}) {
            SCOPED_TRACE(testing::Message() << m << "/" << e);
            auto r =
                Call(L"fCrypte", {S(d / "p.bin"), S(d / "p.enc"), S("mot de passe"), I(m), I(e)});
            ASSERT_TRUE(r.Ok()) << r.usage;
            EXPECT_EQ(r.value.integer, 1);
            r = Call(L"fDecrypte", {S(d / "p.enc"), S(d / "p.dec"), S("mauvais"), I(m), I(e)});
            EXPECT_EQ(r.value.integer, 0);
            EXPECT_EQ(r.code, 28279u);
            EXPECT_FALSE(Existe(d / "p.dec"));
            r = Call(L"fDecrypte", {S(d / "p.enc"), S(d / "p.dec"), S("mot de passe"), I(m), I(e)});
            EXPECT_EQ(r.value.integer, 1);
            EXPECT_TRUE(Lit(d / "p.dec") == donnees);
            std::remove((d / "p.dec").c_str());
        }
    }
    // Default method 1 and no encoding; the errors of the arguments.
    Ecrit(d / "vide", {});
    EXPECT_EQ(Call(L"fCrypte", {S(d / "vide"), S(d / "v.enc"), S("x")}).value.integer, 1);
    EXPECT_TRUE(Lit(d / "v.enc") == std::vector<uint8_t>(4, 0));
    EXPECT_EQ(Call(L"fCrypte", {S(d / "p.bin"), S(d / "x"), S("")}).code, 80282u);
    EXPECT_EQ(Call(L"fCrypte", {S(d / "p.bin"), S(d / "x"), S("k"), I(4)}).code, 80280u);
    EXPECT_EQ(Call(L"fCrypte", {S(d / "missing"), S(d / "x"), S("k")}).code, 81903u);
    EXPECT_FALSE(Existe(d / "x"));
}

TEST_F(Compaction, StopRequestedFromAnotherThread) {
    Dossier d;
    Ecrit(d / "big", Donnees(1, 8 << 20, 5));
    std::atomic<bool> fini{false};
    // fStopCompacte through the library's member from a second thread of the host process.
    std::thread t([&] {
        while (!fini.load()) {
            Call(L"fStopCompacte", {});
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const auto r = Call(L"fCompacte", {S(d / "big"), S(d / "big.yvc")});
    fini.store(true);
    t.join();
    // The error object is the component's: the other thread's calls may have cleared it since,
    // so only the result code is checked here.
    EXPECT_EQ(r.value.integer, 6);
    EXPECT_FALSE(Existe(d / "big.yvc"));
}

TEST(CompactionCli, YvRoundTripsAndWrongPassword) {
    Dossier d;
    Ecrit(d / "f.txt", Donnees(3, 200000, 8));
    auto s = yvtest::LanceYv({"fCompacte", d / "f.txt", d / "f.yvc"});
    EXPECT_EQ(s.nStatut, 0);
    EXPECT_EQ(s.out, "0\n");
    s = yvtest::LanceYv({"fDecompacte", d / "f.yvc", d / "g.txt"});
    EXPECT_EQ(s.out, "0\n");
    EXPECT_TRUE(Lit(d / "g.txt") == Lit(d / "f.txt"));
    s = yvtest::LanceYv({"fCrypte", d / "f.txt", d / "f.enc", "pw", "3"});
    EXPECT_EQ(s.out, "true\n");
    s = yvtest::LanceYv({"--lang", "en", "fDecrypte", d / "f.enc", d / "h.txt", "bad", "3"});
    EXPECT_EQ(s.nStatut, 1);
    EXPECT_NE(s.err.find("error 28279"), std::string::npos) << s.err;
    EXPECT_FALSE(Existe(d / "h.txt"));
}

}  // namespace
