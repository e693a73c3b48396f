// Copies, moves, split and join, search and comparison on plain files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "files/copy.h"
#include "files/listing.h"
#include "files/search.h"
#include "files/split_join.h"
#include "listing_scratch.h"

using namespace yv::files;
using f2test::Exists;
using f2test::Mode;
using f2test::ReadFile;
using f2test::Scratch;

// Names a shell would take apart; none of them may have any effect but being a name.
static const char* const kNastyNames[] = {
    "with space", "quote's", "$(touch X)", "`touch Y`", "-rf", "semi;colon", "star*", "bad\xff",
};

TEST(Copy, FileKeepsPermissionBitsAndRefusesItself) {
    Scratch s;
    s.write("src", "content");
    chmod((s / "src").c_str(), 0751);
    ASSERT_TRUE(CopieFichier(s / "src", s / "dst"));
    EXPECT_EQ(ReadFile(s / "dst"), "content");
    EXPECT_EQ(Mode(s / "dst"), 0751u);

    // Over an existing file: replaced.
    s.write("dst", "old old old");
    ASSERT_TRUE(CopieFichier(s / "src", s / "dst"));
    EXPECT_EQ(ReadFile(s / "dst"), "content");

    // Onto itself, directly or through a hard link: refused, content intact.
    EXPECT_EQ(CopieFichier(s / "src", s / "src").nErreur, EINVAL);
    // A hard link is a second name for the same file, so the refusal that follows cannot rest on
    // the two path strings differing.
    ASSERT_EQ(link((s / "src").c_str(), (s / "hard").c_str()), 0);
    EXPECT_EQ(CopieFichier(s / "src", s / "hard").nErreur, EINVAL);
    EXPECT_EQ(ReadFile(s / "src"), "content");
    // A failed copy (missing source) leaves the target as it was.
    EXPECT_EQ(CopieFichier(s / "missing", s / "dst").nErreur, ENOENT);
    EXPECT_EQ(ReadFile(s / "dst"), "content");
    // No temporary file is left behind.
    std::vector<std::string> names;
    nLitRepertoire(s.dir(), names);
    // The directory should then hold exactly src, dst and hard, so a fourth entry would be
    // something the copies left behind.
    EXPECT_EQ(names.size(), 3u);
}

// The target is read-only and sits in a directory without write permission, yet the copy must
// still succeed and replace its content. The test is skipped for root, because root is not bound
// by mode bits.
TEST(Copy, ReadOnlyTargetInLockedDirectory) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    Scratch s;
    s.write("src", "new");
    s.write("locked/t", "old");
    chmod((s / "locked/t").c_str(), 0444);
    chmod((s / "locked").c_str(), 0555);
    ASSERT_TRUE(CopieFichier(s / "src", s / "locked/t"));
    EXPECT_EQ(ReadFile(s / "locked/t"), "new");
}

// A copy over an existing file replaces it beside itself; the file keeps its owner, as the same
// file rewritten in place by cp would.
TEST(Copy, ReplacedTargetKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    // Runs the same check twice. With tree false it goes through CopieFichier, and with tree true
    // through a recursive CopieRepertoire. SCOPED_TRACE tags each failure with the pass it came
    // from.
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree);
        Scratch s;
        s.write("src/f", "new");
        s.write("dst/f", "old");
        // 65534 serves here only as a uid and gid other than root's. The copy runs as root, so
        // keeping that owner on the replaced file shows the owner was carried over rather than
        // reset.
        ASSERT_EQ(chown((s / "dst/f").c_str(), 65534, 65534), 0);
        if (tree) {
            ASSERT_EQ(CopieRepertoire(s / "src", s / "dst", true, nullptr).eFin, FinCopie::Complet);
        } else {
            ASSERT_TRUE(CopieFichier(s / "src/f", s / "dst/f"));
        }
        struct stat st {};
        ASSERT_EQ(stat((s / "dst/f").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(ReadFile(s / "dst/f"), "new");
        std::vector<std::string> names;
        nLitRepertoire(s / "dst", names);
        EXPECT_EQ(names.size(), 1u);  // nothing left beside it
    }
}

// Copies a tree whose names hold shell metacharacters, a leading dash and a byte that is not valid
// UTF-8, along with a hidden file and a relative symlink. Each file is checked by its content. X
// and Y must be absent, since either one would mean a name had been run as a command.
TEST(Copy, TreeWithNastyNames) {
    Scratch s;
    for (const char* n : kNastyNames) {
        s.write(std::string("src/") + n, n);
        s.write(std::string("src/sub/") + n, n);
    }
    s.write("src/.hidden", "h");
    // The link is relative. Reading its stored text afterwards shows it was recreated as a link
    // with the same target, not copied as the file it points to.
    ASSERT_EQ(symlink("with space", (s / "src/link").c_str()), 0);

    BilanCopie b = CopieRepertoire(s / "src", s / "dst", true, nullptr);
    ASSERT_EQ(b.eFin, FinCopie::Complet) << b.nErreur << " " << b.source;
    for (const char* n : kNastyNames) {
        EXPECT_EQ(ReadFile(s / (std::string("dst/") + n)), n);
        EXPECT_EQ(ReadFile(s / (std::string("dst/sub/") + n)), n);
    }
    EXPECT_EQ(ReadFile(s / "dst/.hidden"), "h");
    // target starts zero-filled and readlink may fill at most one byte less than its size. The
    // text therefore stays NUL-terminated for EXPECT_STREQ.
    char target[64] = {};
    ASSERT_GT(readlink((s / "dst/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "with space");
    EXPECT_FALSE(Exists(s / "X"));
    EXPECT_FALSE(Exists(s / "Y"));

    // Not recursive: the top level only.
    b = CopieRepertoire(s / "src", s / "flat", false, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Complet);
    // -rf is a top-level file and is copied. sub is a directory, so it is left out when recursion
    // is off.
    EXPECT_TRUE(Exists(s / "flat/-rf"));
    EXPECT_FALSE(Exists(s / "flat/sub"));

    // Into itself: refused before anything is written.
    b = CopieRepertoire(s / "src", s / "src/sub/inner", true, nullptr);
    // src/sub/inner lies inside the source, so a recursive copy would reach its own output. Echec,
    // with no inner folder made, shows the refusal comes before any writing.
    EXPECT_EQ(b.eFin, FinCopie::Echec);
    EXPECT_FALSE(Exists(s / "src/sub/inner"));
}

TEST(Copy, SetByMaskAndProcedureDecisions) {
    Scratch s;
    s.write("d/a.txt", "a");
    s.write("d/b.txt", "b");
    s.write("d/c.dat", "c");
    s.write("d/t.txt/inner", "i");  // a directory whose name matches the mask
    int calls = 0;
    // The callback is asked once per matching file. a.txt and b.txt give calls == 2, while c.dat
    // (no match) and t.txt (a directory, without recursion) never reach it. Skipping b.txt leaves
    // nFichiers at 1.
    RappelCopie skipB = [&](const std::string& src, const std::string& dst) {
        ++calls;
        EXPECT_EQ(PartieNom(src), PartieNom(dst));
        return PartieNom(src) == "b.txt" ? Decision::Sauter : Decision::Copier;
    };
    BilanCopie b = CopieEnsemble(s / "d", "*.txt", s / "out", false, &skipB);
    EXPECT_EQ(b.eFin, FinCopie::Complet);
    EXPECT_EQ(b.nFichiers, 1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Exists(s / "out/a.txt"));
    EXPECT_FALSE(Exists(s / "out/b.txt"));
    EXPECT_FALSE(Exists(s / "out/c.dat"));
    EXPECT_FALSE(Exists(s / "out/t.txt"));

    // Recursive: a matching directory whole, and the matches of the other subdirectories at
    // the same place; a directory without matches is not made.
    s.write("d/sub/deep.txt", "deep");
    s.write("d/sub/deep.dat", "");
    s.write("d/none/x.dat", "");
    b = CopieEnsemble(s / "d", "*.txt", s / "rec", true, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
    EXPECT_EQ(ReadFile(s / "rec/t.txt/inner"), "i");
    EXPECT_EQ(ReadFile(s / "rec/sub/deep.txt"), "deep");
    EXPECT_FALSE(Exists(s / "rec/sub/deep.dat"));
    EXPECT_FALSE(Exists(s / "rec/none"));

    // Into a directory of the tree searched: the destination itself is not searched (the copy
    // ends), a matching directory holding it would be copied into itself and is refused.
    b = CopieEnsemble(s / "d", "*.txt", s / "d/sub/out", true, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
    EXPECT_EQ(ReadFile(s / "d/sub/out/sub/deep.txt"), "deep");
    EXPECT_FALSE(Exists(s / "d/sub/out/sub/out"));
    // With mask * the subdirectory sub matches, and it holds the destination out2. Copying it
    // whole would copy it into itself, so the result is Echec with EINVAL.
    b = CopieEnsemble(s / "d", "*", s / "d/sub/out2", true, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Echec);
    EXPECT_EQ(b.nErreur, EINVAL);

    // A callback that always answers Arreter stops at the first file, so nothing is counted.
    RappelCopie stop = [](const std::string&, const std::string&) { return Decision::Arreter; };
    b = CopieEnsemble(s / "d", "*", s / "stopped", true, &stop);
    EXPECT_EQ(b.eFin, FinCopie::Arrete);
    EXPECT_EQ(b.nFichiers, 0);
}

TEST(Move, RenamesOrCopiesThenRemoves) {
    Scratch s;
    s.write("a/f", "1");
    s.write("a/sub/g", "2");
    BilanCopie b = Deplace(s / "a", s / "b");
    EXPECT_EQ(b.eFin, FinCopie::Complet);
    EXPECT_EQ(ReadFile(s / "b/sub/g"), "2");
    EXPECT_FALSE(Exists(s / "a"));

    // Onto a non-empty directory: refused, source intact.
    s.write("c/x", "");
    // c already holds x, so moving b onto it fails and b keeps its file f.
    b = Deplace(s / "b", s / "c");
    EXPECT_EQ(b.eFin, FinCopie::Echec);
    EXPECT_EQ(ReadFile(s / "b/f"), "1");

    // Across file systems when the machine offers a second one.
    struct stat st1 {
    }, st2{};
    // This part runs only when /dev/shm exists, is writable and has an st_dev different from the
    // scratch folder. In that case rename cannot cross devices and the move must copy, then
    // remove. Otherwise the part is skipped without a message.
    if (stat(s.dir().c_str(), &st1) == 0 && stat("/dev/shm", &st2) == 0 &&
        st1.st_dev != st2.st_dev && access("/dev/shm", W_OK) == 0) {
        std::string other = "/dev/shm/yv_files2_XXXXXX";
        ASSERT_NE(mkdtemp(other.data()), nullptr);
        b = Deplace(s / "b", other + "/moved");
        EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
        EXPECT_EQ(ReadFile(other + "/moved/sub/g"), "2");
        EXPECT_FALSE(Exists(s / "b"));
        SupprimeRepertoire(other, true);
    }
}

// ------------------------------------------------------------------ split and join

namespace {

// Gives repeatable bytes for a seed: each mt19937 output is narrowed to char, which keeps its low
// byte. The same seed always gives the same data.
std::string Bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    return s;
}

}  // namespace

TEST(Split, PartsFromTheEnd) {
    Scratch s;
    const std::string data = Bytes(250, 1);
    s.write("f", data);
    // 250 bytes in parts of 100 make ceil(250/100) = 3 parts: 100, 100 and a last one of 50. The
    // parts are named f.001 onward, and f itself is kept because remove is false.
    BilanDecoupe b = Decoupe(s / "f", 100, s / "f", false);
    ASSERT_EQ(b.eEtat, EtatDecoupe::Ok);
    EXPECT_EQ(b.nParties, 3);
    EXPECT_EQ(ReadFile(s / "f.001"), data.substr(0, 100));
    EXPECT_EQ(ReadFile(s / "f.002"), data.substr(100, 100));
    EXPECT_EQ(ReadFile(s / "f.003"), data.substr(200));
    EXPECT_EQ(ReadFile(s / "f"), data);

    // A part already there: refused, nothing written.
    s.write("g", data);
    // g.002 exists before the split, so Decoupe must answer PartieExiste and name that part in
    // nom. It must also write neither g.001 nor g.003.
    s.write("g.002", "mine");
    b = Decoupe(s / "g", 100, s / "g", false);
    EXPECT_EQ(b.eEtat, EtatDecoupe::PartieExiste);
    EXPECT_EQ(b.nom, s / "g.002");
    EXPECT_FALSE(Exists(s / "g.001"));
    EXPECT_FALSE(Exists(s / "g.003"));
    EXPECT_EQ(ReadFile(s / "g.002"), "mine");

    // A part size of 0 is invalid. Size 1 on 250 bytes gives 250 parts, which is accepted. 10001
    // bytes give 10001 parts, which are refused as too many, with the count still reported and no
    // part file created.
    EXPECT_EQ(Decoupe(s / "g", 0, s / "h", false).eEtat, EtatDecoupe::TailleInvalide);
    b = Decoupe(s / "g", 1, s / "h", false);  // 250 parts: fine
    EXPECT_EQ(b.nParties, 250);
    s.write("big", Bytes(10001, 2));
    b = Decoupe(s / "big", 1, s / "big", false);
    EXPECT_EQ(b.eEtat, EtatDecoupe::TropDeParties);
    EXPECT_EQ(b.nParties, 10001);
    EXPECT_FALSE(Exists(s / "big.001"));

    // Part numbers are padded to three digits and grow beyond them: 7 gives x.007 and 1000 gives
    // x.1000.
    EXPECT_EQ(NomPartie("x", 7), "x.007");
    EXPECT_EQ(NomPartie("x", 1000), "x.1000");
}

// Runs once with remove false and once with remove true. 1 MiB = 1048576 bytes in parts of 100000
// gives 10 full parts plus 48576 bytes, so 11 parts. With remove on, the source goes after the
// split and the parts go after the join.
TEST(Split, JoinRestoresTheBytes) {
    for (bool remove : {false, true}) {
        Scratch s;
        const std::string data = Bytes(1 << 20, 3);
        s.write("src", data);
        BilanDecoupe b = Decoupe(s / "src", 100000, s / "part", remove);
        ASSERT_EQ(b.eEtat, EtatDecoupe::Ok);
        EXPECT_EQ(b.nParties, 11);
        EXPECT_EQ(Exists(s / "src"), !remove);
        int64_t last = 0;
        // The gauge checks that done never decreases and that total stays at the data size. The
        // last value recorded must be the whole size. Returning true lets the join go on.
        Jauge jauge = [&](int64_t done, int64_t total) {
            EXPECT_GE(done, last);
            EXPECT_EQ(total, static_cast<int64_t>(data.size()));
            last = done;
            return true;
        };
        b = Regroupe(s / "part", s / "joined", remove, false, &jauge);
        ASSERT_EQ(b.eEtat, EtatDecoupe::Ok);
        EXPECT_EQ(last, static_cast<int64_t>(data.size()));
        EXPECT_TRUE(ReadFile(s / "joined") == data);
        EXPECT_EQ(Exists(s / "part.001"), !remove);
    }
}

// f.004 follows a gap after f.002, so only f.001 and f.002 join, giving abcd. An existing dest is
// refused unless the fourth argument is true, and a prefix with no parts gives AucunePartie.
TEST(Split, JoinRules) {
    Scratch s;
    s.write("f.001", "ab");
    s.write("f.002", "cd");
    s.write("f.004", "zz");  // after a gap: not a part
    s.write("dest", "precious");
    EXPECT_EQ(Regroupe(s / "f", s / "dest", false, false).eEtat, EtatDecoupe::DestinationExiste);
    EXPECT_EQ(ReadFile(s / "dest"), "precious");
    EXPECT_EQ(Regroupe(s / "f", s / "dest", false, true).eEtat, EtatDecoupe::Ok);
    EXPECT_EQ(ReadFile(s / "dest"), "abcd");
    EXPECT_EQ(Regroupe(s / "none", s / "x", false, false).eEtat, EtatDecoupe::AucunePartie);
    // The destination may not be one of the parts.
    EXPECT_EQ(Regroupe(s / "f", s / "f.001", false, true).eEtat, EtatDecoupe::CreationDestination);
    EXPECT_EQ(ReadFile(s / "f.001"), "ab");
}

// ------------------------------------------------------------------ search

namespace {

// Turns a string into a Lecteur. It copies up to n bytes from pos into p and returns the count, or
// 0 at or past the end. data is captured by reference, so the string must outlive the reader.
Lecteur Reader(const std::string& data) {
    return [&data](int64_t pos, std::byte* p, size_t n) -> int64_t {
        if (pos >= static_cast<int64_t>(data.size())) return 0;
        const size_t k = std::min(n, data.size() - static_cast<size_t>(pos));
        memcpy(p, data.data() + pos, k);
        return static_cast<int64_t>(k);
    };
}

// Searches the string from start with the given block size and keeps only the position. The tests
// treat -1 as not found.
int64_t Find(const std::string& data, const std::string& pat, int64_t start, size_t block) {
    return ChercheDansFichier(Reader(data), start, std::as_bytes(std::span(pat.data(), pat.size())),
                              block)
        .nPosition;
}

}  // namespace

TEST(SearchInFile, StraddlesTheBlockBoundary) {
    std::string data(200000, 'x');
    // The pattern occupies bytes 79990 to 80005, across the 80,000-byte boundary. A block-by-block
    // search must therefore carry a partial match from one block to the next.
    data.replace(79990, 16, "0123456789abcdef");
    EXPECT_EQ(Find(data, "0123456789abcdef", 0, kBlocRecherche), 79990);
    // From a start offset, the boundary lies at start + 80,000.
    std::string d2(200000, 'x');
    d2.replace(100 + 79995, 16, "0123456789abcdef");
    EXPECT_EQ(Find(d2, "0123456789abcdef", 100, kBlocRecherche), 100 + 79995);
    // Starting one byte past the match finds nothing. An empty pattern gives 0 even when searching
    // from 5.
    EXPECT_EQ(Find(d2, "0123456789abcdef", 100 + 79996, kBlocRecherche), -1);
    EXPECT_EQ(Find(d2, "", 5, kBlocRecherche), 0);
    EXPECT_EQ(Find(d2, "nothere", 0, kBlocRecherche), -1);
}

TEST(SearchInFile, AgreesWithAPlainSearchOnSmallBlocks) {
    // Overlapping partial matches ("aab" after "aa|aab"), values longer than a block, matches
    // at every offset: compare with std::string::find for several block sizes.
    std::mt19937 g(7);
    for (int round = 0; round < 300; ++round) {
        std::string data(g() % 200, 'a');
        // data is uniform over a and b. In pat, g() % 4 == 0 selects b one time in four, so
        // patterns are mostly a and partial overlapping matches are common.
        for (auto& c : data) c = "ab"[g() % 2];
        std::string pat(1 + g() % 9, 'a');
        for (auto& c : pat) c = "ab"[g() % 4 == 0];
        // start ranges over 0 to size inclusive, so a search that begins at the very end is tried
        // too.
        const int64_t start = data.empty() ? 0 : g() % (data.size() + 1);
        const size_t want = data.find(pat, static_cast<size_t>(start));
        // Blocks smaller than the pattern (up to 9 bytes) force one match across several blocks.
        for (size_t block : {1u, 2u, 3u, 5u, 8u, 64u}) {
            EXPECT_EQ(Find(data, pat, start, block),
                      want == std::string::npos ? -1 : static_cast<int64_t>(want))
                << data << " / " << pat << " from " << start << " block " << block;
        }
    }
}

// The third argument is the number of bytes compared, with 0 meaning the whole files. a and c
// differ only at byte 19999: equal over 19999 bytes, different over 20000. short matches the first
// 100 bytes of a, so 100 gives 0 and 101 gives 1. A missing first file gives -1 and a missing
// second gives -2.
TEST(Compare, ReturnCodes) {
    Scratch s;
    const std::string big = Bytes(20000, 4);
    std::string other = big;
    // Flipping the lowest bit of the last byte makes c differ from a in exactly one byte, at
    // offset 19999.
    other[19999] ^= 1;
    s.write("a", big);
    s.write("b", big);
    s.write("c", other);
    s.write("short", big.substr(0, 100));
    struct Case {
        const char *first, *second;
        int64_t n;
        int want;
    } cases[] = {
        {"a", "b", 0, 0},     {"a", "c", 0, 1},       {"a", "c", 19999, 0},   {"a", "c", 20000, 1},
        {"a", "short", 0, 1}, {"a", "short", 100, 0}, {"a", "short", 101, 1}, {"none", "a", 0, -1},
        {"a", "none", 0, -2}, {"a", "a", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareFichiers(s / c.first, s / c.second, c.n).nResultat, c.want)
            << c.first << " " << c.second << " " << c.n;
    }
}
