// Saving and temporary files in a folder another user may write to.  The other user (nobody, in
// a child process) swaps every new name of the folder for a link to a file outside it, as fast
// as inotify tells it of them, while this process saves or makes temporary files in a loop: no
// file outside the folder may change.  These tests need root (to be root beside nobody) and skip
// otherwise.
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "files/file_open.h"
#include "files/handle_table.h"
#include "files/text_file.h"
#include "scratch.h"

using namespace yv::files;
using yvtest::ReadBytes;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

constexpr uid_t kNobody = 65534;

// A scratch tree: the scratch folder (root's, 0755) holds a file outside the shared folder and
// the folder "shared" that nobody may write to (0777, no sticky bit).
class SharedFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run a second user beside this one";
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        shared = dir.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        outside = dir.file("outside");
        WriteBytes(outside, kOutside);
        ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    }
    void TearDown() override { StopAttacker(); }

    // Nobody, in a child process: every name created in the shared folder that `prefix` starts
    // is replaced by a link to the outside file.
    void StartAttacker(const std::string& prefix) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        attacker = fork();
        ASSERT_GE(attacker, 0);
        if (attacker == 0) {
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(2);
            const int in = inotify_init1(IN_CLOEXEC);
            if (in < 0 || inotify_add_watch(in, shared.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
                _exit(3);
            if (write(ready[1], "r", 1) != 1) _exit(4);
            alignas(struct inotify_event) char buf[8192];
            for (;;) {
                const ssize_t n = read(in, buf, sizeof buf);
                if (n <= 0) continue;
                for (ssize_t i = 0; i < n;) {
                    const auto* e = reinterpret_cast<const struct inotify_event*>(buf + i);
                    i += static_cast<ssize_t>(sizeof *e + e->len);
                    if (e->len == 0 || strncmp(e->name, prefix.c_str(), prefix.size()) != 0)
                        continue;
                    const std::string name = shared + "/" + e->name;
                    struct stat st;
                    if (lstat(name.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
                    if (unlink(name.c_str()) == 0) symlink(outside.c_str(), name.c_str());
                }
            }
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the second user could not start";
        close(ready[0]);
    }
    void StopAttacker() {
        if (attacker > 0) {
            kill(attacker, SIGKILL);
            waitpid(attacker, nullptr, 0);
            attacker = -1;
        }
    }

    static constexpr const char* kOutside = "outside the shared folder\n";
    static constexpr auto kDuration = std::chrono::seconds(2);
    ScratchDir dir;
    std::string shared, outside;
    pid_t attacker = -1;
};

TEST_F(SharedFolder, SavesNeverWriteOutsideWhileTemporaryNamesAreSwapped) {
    const std::string target = shared + "/target";
    const std::wstring wtarget(target.begin(), target.end());
    WriteBytes(target, "first");
    StartAttacker(".target.");
    int saved = 0, refused = 0, landed = 0;
    const auto end = std::chrono::steady_clock::now() + kDuration;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        // A link that won the rename race sits at the target now: the program would see its
        // saves refused; removing it lets the race go on.
        struct stat st;
        if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            ++landed;
            ASSERT_EQ(unlink(target.c_str()), 0);
        }
        CStreamError err;
        const std::string content = "save " + std::to_string(i);
        if (bRemplaceFichier(wtarget, content, "", err))
            ++saved;
        else
            ++refused;
    }
    StopAttacker();
    EXPECT_EQ(ReadBytes(outside), kOutside);
    struct stat st;
    ASSERT_EQ(stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_GT(saved + refused, 0);
    std::cout << "saves: " << saved << " done, " << refused << " refused, " << landed
              << " links at the target\n";
}

TEST_F(SharedFolder, ALinkOfAnotherUserAtTheTargetIsNotFollowed) {
    const std::string target = shared + "/planted";
    ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);
    ASSERT_EQ(lchown(target.c_str(), kNobody, kNobody), 0);
    CStreamError err;
    EXPECT_FALSE(bRemplaceFichier(std::wstring(target.begin(), target.end()), "evil", "", err));
    EXPECT_EQ(err.nSysteme, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(err.nMessage, MSG_CREATION);
    EXPECT_EQ(ReadBytes(outside), kOutside);
    // Root's own link is followed as it always was.
    ASSERT_EQ(lchown(target.c_str(), 0, 0), 0);
    EXPECT_TRUE(bRemplaceFichier(std::wstring(target.begin(), target.end()), "through", "", err));
    EXPECT_EQ(ReadBytes(outside), "through");
}

TEST_F(SharedFolder, TemporaryFilesNeverWriteThroughALink) {
    ASSERT_TRUE(CTableFichiers::Instance().bInitModule());
    StartAttacker("tmp");
    const std::wstring wshared(shared.begin(), shared.end());
    int made = 0;
    const auto end = std::chrono::steady_clock::now() + kDuration;
    while (std::chrono::steady_clock::now() < end) {
        SResultatOuverture r = OuvreFichierTemporaire(L"tmp", wshared, 3, true);
        ASSERT_EQ(r.eStatut, eOuverture::OK);
        IXStream* f = CTableFichiers::Instance().pGetInfo(r.nHandle)->pStream;
        EXPECT_TRUE(f->bWrite("written by root", 15, nullptr));
        CTableFichiers::Instance().bFerme(r.nHandle);
        ++made;
    }
    StopAttacker();
    CTableFichiers::Instance().FinModule();
    EXPECT_EQ(ReadBytes(outside), kOutside);
    EXPECT_GT(made, 0);
}

}  // namespace
