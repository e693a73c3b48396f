// The tree walk under listings, copies and removals: deep trees, a bounded number of open
// descriptors, and entries swapped under a walk that must not lead it out of its tree.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "files/copy.h"
#include "files/listing.h"
#include "files/listing_tree.h"
#include "files/paths.h"
#include "listing_scratch.h"

using namespace yv::files;
using f2test::Exists;
using f2test::ReadFile;
using f2test::Scratch;

namespace {

size_t OpenDescriptors() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

// `depth` directories "d" nested under `root`, with a file "f" holding the level's number at
// every `every`-th level (the root is level 0) and at the bottom.  Built from each level's
// descriptor: the path soon exceeds what a call taking a path accepts.
void DeepTree(const std::string& root, int depth, int every) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0;; ++level) {
        if (level % every == 0 || level == depth) {
            const int f = openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(f, 0) << level;
            const std::string n = std::to_string(level);
            ASSERT_EQ(write(f, n.data(), n.size()), static_cast<ssize_t>(n.size()));
            close(f);
        }
        if (level == depth) break;
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0) << level;
    }
    close(fd);
}

// Levels below `root` (following "d"), and the content of the bottom's "f".
int DepthOf(const std::string& root, std::string& bottom) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int next; (next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
        close(fd);
        fd = next;
    }
    bottom.clear();
    if (const int f = openat(fd, "f", O_RDONLY | O_CLOEXEC); f >= 0) {
        char buf[32];
        const ssize_t n = read(f, buf, sizeof buf);
        if (n > 0) bottom.assign(buf, static_cast<size_t>(n));
        close(f);
    }
    close(fd);
    return depth;
}

}  // namespace

TEST(DeepTree, ListedCopiedAndRemovedWithFewDescriptors) {
    constexpr int kDepth = 20000;
    // In memory when the machine offers it: a disk that discards every freed block takes
    // minutes over 40,000 directory removals.
    Scratch s(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr);
    ASSERT_FALSE(s.dir().empty());
    s.mkdir("src");
    DeepTree(s / "src", kDepth, 1000);

    // Listing: every "f", the deepest one last, with its whole path; descriptors stay few.
    const size_t before = OpenDescriptors();
    size_t most = 0;
    std::vector<std::string> found;
    const Parcours p = ParcoursFichiers(s / "src", "f", {}, [&](const Entree& e) {
        most = std::max(most, OpenDescriptors());
        found.push_back(std::to_string(e.repertoire.size()));
        return true;
    });
    ASSERT_EQ(p.eFin, FinParcours::Complet) << p.nErreur;
    ASSERT_EQ(found.size(), 21u);
    EXPECT_EQ(found.back(), std::to_string((s / "src/").size() + 2 * kDepth));
    EXPECT_LE(most, before + kMaxDescripteurs + 2);

    // Copy, then remove both trees.
    const BilanCopie b = CopieRepertoire(s / "src", s / "copy", true, nullptr);
    ASSERT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
    EXPECT_EQ(b.nFichiers, 21);
    std::string bottom;
    EXPECT_EQ(DepthOf(s / "copy", bottom), kDepth);
    EXPECT_EQ(bottom, std::to_string(kDepth));
    EXPECT_TRUE(SupprimeRepertoire(s / "src", true));
    EXPECT_TRUE(SupprimeRepertoire(s / "copy", true));
    EXPECT_FALSE(Exists(s / "src"));
    EXPECT_FALSE(Exists(s / "copy"));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(DeepTree, StackReopensWhatItClosed) {
    // Paths of level n of the chain under r, and renames done while the stack stands at level
    // 40 with levels 1..36 closed.
    const auto level = [](const Scratch& s, int n) {
        std::string p = s / "r";
        for (int i = 0; i < n; ++i) p += "/d";
        return p;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> moves;  // level, new name under the scratch
        int want;  // errno of the climb that cannot find its directory again, or 0
    } cases[] = {
        {"untouched", {}, 0},
        // The current directory moved out: its ".." is elsewhere; the parent is found again
        // from the root through the recorded names.
        {"current moved away", {{40, "away"}}, 0},
        // A whole branch moved: the climb follows it through "..", then finds the directory
        // above the branch from the root.
        {"branch moved away", {{3, "away"}}, 0},
        // A directory moved out and its parent, whose descriptor was closed, renamed: neither
        // way leads back to the parent.
        {"directory and closed parent moved", {{37, "away"}, {36, "away2"}}, ESTALE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        s.mkdir("r");
        DeepTree(s / "r", 40, 1000);
        CPileRepertoires pile(5);
        ASSERT_EQ(pile.nOuvreRacine(s / "r"), 0);
        std::vector<ino64_t> seen{pile.stCourant().st_ino};
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(pile.nEntre("d", nullptr), 0) << i;
            EXPECT_LE(pile.nOuverts(), 5u);
            seen.push_back(pile.stCourant().st_ino);
        }
        for (const auto& [n, name] : c.moves)
            ASSERT_EQ(rename(level(s, n).c_str(), (s / name).c_str()), 0);
        int err = 0;
        while (pile.nNiveaux() > 1 && (err = pile.nSort()) == 0) {
            struct stat64 st {};
            ASSERT_EQ(fstat64(pile.nFd(), &st), 0);
            EXPECT_EQ(st.st_ino, seen[pile.nNiveaux() - 1]) << pile.nNiveaux();
            EXPECT_LE(pile.nOuverts(), 5u);
        }
        EXPECT_EQ(err, c.want);
    }
}

// A user who may write into the walked tree swaps a directory, after the walk classified it and
// before it descends, for a link to a directory of his choosing, or for such a directory
// itself.  Whatever the walk does with what it meets (list it, copy it, remove it), it must
// stay inside the tree it was given.
TEST(TreeWalk, SwappedDirectoryIsNeverFollowed) {
    enum class Swap { Link, ForeignDirectory };
    enum class Op { List, Copy, RemoveAsItGoes };
    for (Swap swap : {Swap::Link, Swap::ForeignDirectory}) {
        for (Op op : {Op::List, Op::Copy, Op::RemoveAsItGoes}) {
            SCOPED_TRACE(testing::Message()
                         << "swap " << static_cast<int>(swap) << " op " << static_cast<int>(op));
            Scratch s;
            s.write("root/a.txt", "a");
            s.write("root/sub/in.txt", "in");
            s.write("outside/secret.txt", "secret");
            bool swapped = false;
            const auto doSwap = [&] {
                if (swapped) return;
                swapped = true;
                ASSERT_EQ(rename((s / "root/sub").c_str(), (s / "kept").c_str()), 0);
                if (swap == Swap::Link)
                    ASSERT_EQ(symlink((s / "outside").c_str(), (s / "root/sub").c_str()), 0);
                else
                    ASSERT_EQ(rename((s / "outside").c_str(), (s / "root/sub").c_str()), 0);
            };
            const std::string secret =
                swap == Swap::Link ? s / "outside/secret.txt" : s / "root/sub/secret.txt";

            std::set<std::string> met;
            switch (op) {
                case Op::List: {
                    const Parcours p = ParcoursFichiers(s / "root", "*", {}, [&](const Entree& e) {
                        met.insert(e.nom);
                        if (e.nom == "a.txt") doSwap();
                        return true;
                    });
                    EXPECT_EQ(p.eFin, FinParcours::Complet);
                    break;
                }
                case Op::Copy: {
                    const RappelCopie rappel = [&](const std::string& src, const std::string&) {
                        met.insert(std::string(PartieNom(src)));
                        if (PartieNom(src) == "a.txt") doSwap();
                        return Decision::Copier;
                    };
                    const BilanCopie b = CopieRepertoire(s / "root", s / "copy", true, &rappel);
                    EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
                    EXPECT_EQ(ReadFile(s / "copy/a.txt"), "a");
                    EXPECT_FALSE(Exists(s / "copy/sub/secret.txt"));
                    break;
                }
                case Op::RemoveAsItGoes: {
                    // A program that removes what it lists.
                    struct Remover : CVisiteurArbre {
                        std::function<void()> onFirst;
                        std::set<std::string>* met;
                        Suite Element(const ElementArbre& e) override {
                            if (S_ISDIR(e.st.st_mode)) return Suite::Entrer;
                            met->insert(e.nom);
                            unlinkat(e.nFdRep, e.nom.c_str(), 0);
                            if (e.nom == "a.txt") onFirst();
                            return Suite::Continuer;
                        }
                    } remover;
                    remover.onFirst = doSwap;
                    remover.met = &met;
                    const BilanArbre b = ParcoursArbre(s / "root", remover);
                    EXPECT_EQ(b.eFin, FinArbre::Complet);
                    break;
                }
            }
            EXPECT_TRUE(swapped);
            EXPECT_EQ(met.count("secret.txt"), 0u);
            EXPECT_EQ(ReadFile(secret), "secret");
        }
    }
}

// The same on the target side of a tree copy: a target directory swapped for a link while the
// copy fills it sends nothing through the link.
TEST(TreeWalk, CopyTargetSwappedForALink) {
    Scratch s;
    s.write("src/sub/1.txt", "1");
    s.write("src/sub/2.txt", "2");
    s.mkdir("elsewhere");
    bool swapped = false;
    const RappelCopie rappel = [&](const std::string&, const std::string& dst) {
        if (!swapped && Exists(s / "dst/sub/1.txt") != Exists(s / "dst/sub/2.txt")) {
            swapped = true;
            EXPECT_EQ(rename((s / "dst/sub").c_str(), (s / "moved").c_str()), 0);
            EXPECT_EQ(symlink((s / "elsewhere").c_str(), (s / "dst/sub").c_str()), 0);
        }
        (void)dst;
        return Decision::Copier;
    };
    const BilanCopie b = CopieRepertoire(s / "src", s / "dst", true, &rappel);
    EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
    ASSERT_TRUE(swapped);
    EXPECT_EQ(ReadFile(s / "moved/1.txt") + ReadFile(s / "moved/2.txt"), "12");
    std::vector<std::string> names;
    nLitRepertoire(s / "elsewhere", names);
    EXPECT_TRUE(names.empty());
}

// A symbolic link at a target's name in a tree copy: written through when it is the user's
// own (as cp does), refused when another user planted it.
TEST(TreeWalk, CopyThroughALinkOnlyOfTheUsersOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    Scratch s;
    s.write("src/mine", "new mine");
    s.write("src/theirs", "new theirs");
    s.write("victim/mine", "old");
    s.write("victim/theirs", "old");
    s.mkdir("dst");
    ASSERT_EQ(symlink((s / "victim/mine").c_str(), (s / "dst/mine").c_str()), 0);
    ASSERT_EQ(symlink((s / "victim/theirs").c_str(), (s / "dst/theirs").c_str()), 0);
    ASSERT_EQ(lchown((s / "dst/theirs").c_str(), 65534, 65534), 0);
    BilanCopie b = CopieEnsemble(s / "src", "mine", s / "dst", false, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Complet) << b.nErreur;
    EXPECT_EQ(ReadFile(s / "victim/mine"), "new mine");
    b = CopieEnsemble(s / "src", "theirs", s / "dst", false, nullptr);
    EXPECT_EQ(b.eFin, FinCopie::Echec);
    EXPECT_EQ(b.nErreur, EACCES);
    EXPECT_EQ(ReadFile(s / "victim/theirs"), "old");
}
