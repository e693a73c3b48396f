// Tests of the shared POSIX I/O helpers: whole transfers through pipes (where short transfers
// really happen), opening to read without blocking on special files, and replacing a file
// beside itself, including the names a user of the folder may swap in the middle.
#include "runtime/posix_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using yv::io::FileReplacement;

class Scratch {
  public:
    Scratch() {
        std::string t = (fs::temp_directory_path() / "yv_posix_io_XXXXXX").string();
        if (mkdtemp(t.data())) m_path = t;
    }
    ~Scratch() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

size_t Entries(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(PosixIo, WholeTransfersThroughAPipe) {
    // A pipe holds 64 KiB: 1 MiB each way comes in many short transfers.
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 11));
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string got(data.size() + 16, '\0');
    ptrdiff_t n = -1;
    std::thread reader([&] { n = yv::io::ReadAll(p[0], got.data(), got.size()); });
    EXPECT_TRUE(yv::io::WriteAll(p[1], data.data(), data.size()));
    close(p[1]);
    reader.join();
    close(p[0]);
    ASSERT_EQ(n, static_cast<ptrdiff_t>(data.size()));  // stops at the end, not at the count
    got.resize(static_cast<size_t>(n));
    EXPECT_EQ(got, data);

    EXPECT_FALSE(yv::io::WriteAll(-1, "x", 1));
    EXPECT_EQ(errno, EBADF);
    char c;
    EXPECT_EQ(yv::io::ReadAll(-1, &c, 1), -1);
}

TEST(PosixIo, PositionedTransfers) {
    Scratch d;
    const std::string f = d / "f";
    Write(f, "0123456789");
    yv::io::UniqueFd fd(open(f.c_str(), O_RDWR));
    ASSERT_TRUE(fd);
    EXPECT_TRUE(yv::io::WriteAllAt(fd.get(), "ab", 2, 12));  // leaves a hole of 2 zero bytes
    char buf[32];
    EXPECT_EQ(yv::io::ReadAllAt(fd.get(), buf, sizeof buf, 8), 6);
    EXPECT_EQ(std::string(buf, 6), std::string("89\0\0ab", 6));
}

TEST(PosixIo, OpenRegularForReadingRefusesEverythingElseAtOnce) {
    Scratch d;
    const std::string file = d / "file", fifo = d / "fifo", link = d / "link";
    Write(file, "hello");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("file", link.c_str()), 0);

    struct stat64 st;
    int fd = yv::io::OpenRegularForReading(file.c_str(), 0, &st);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    fd = yv::io::OpenRegularForReading(link.c_str());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);

    struct Case {
        std::string path;
        unsigned flags;
        int answer;
        int error;
    };
    const Case cases[] = {
        {fifo, 0, yv::io::kNotRegular, EINVAL},  // no writer: a blocking open would wait forever
        {d.path(), 0, yv::io::kNotRegular, EISDIR},
        {"/dev/null", 0, yv::io::kNotRegular, EINVAL},
        {d / "missing", 0, -1, ENOENT},
        {link, yv::io::kNoFollow, -1, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto t0 = std::chrono::steady_clock::now();
        errno = 0;
        EXPECT_EQ(yv::io::OpenRegularForReading(c.path.c_str(), c.flags), c.answer);
        EXPECT_EQ(errno, c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    }
}

TEST(PosixIo, CurrentUmaskLeavesTheMaskAsItIs) {
    const mode_t old = umask(027);
    EXPECT_EQ(yv::io::CurrentUmask(), mode_t{027});
    EXPECT_EQ(umask(old), mode_t{027});
}

TEST(PosixIo, ReplacementKeepsModeAndCreatesWithTheUmask) {
    Scratch d;
    const std::string old = d / "old", fresh = d / "new";
    Write(old, "previous content, longer than the new one");
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    struct stat st0;
    ASSERT_EQ(stat(old.c_str(), &st0), 0);

    int e = 0;
    EXPECT_TRUE(yv::io::ReplaceFile(old, {"new ", "content"}, {}, &e)) << e;
    EXPECT_EQ(Read(old), "new content");
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, st0.st_ino);  // a new file took the name

    const mode_t mask = umask(027);
    EXPECT_TRUE(yv::io::ReplaceFile(fresh, {"x"}));
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(d.path()), 2u);  // no temporary file left

    FileReplacement r;
    ASSERT_TRUE(r.Begin(fresh));
    r.SetMode(0600);
    r.SetTimes({1000000000, 0}, {1000000000, 0});
    ASSERT_TRUE(yv::io::WriteAll(r.fd(), "y", 1));
    EXPECT_TRUE(r.Commit());
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtime, 1000000000);
}

TEST(PosixIo, AbandonedReplacementLeavesTheTargetAlone) {
    Scratch d;
    const std::string f = d / "f";
    Write(f, "keep");
    {
        FileReplacement r;
        ASSERT_TRUE(r.Begin(f));
        ASSERT_TRUE(yv::io::WriteAll(r.fd(), "lost", 4));
    }  // destroyed without Commit
    EXPECT_EQ(Read(f), "keep");
    EXPECT_EQ(Entries(d.path()), 1u);

    FileReplacement r;
    EXPECT_FALSE(r.Begin(d.path()));  // a directory is not replaced
    EXPECT_EQ(r.error(), EISDIR);
    EXPECT_FALSE(r.Begin(d / "no/such/folder"));
    EXPECT_EQ(r.error(), ENOENT);
}

TEST(PosixIo, SwappedTemporaryNameIsNeitherRenamedNorRemoved) {
    Scratch d;
    const std::string f = d / "f", outside = d / "outside";
    Write(f, "target");
    Write(outside, "outside");
    FileReplacement r;
    ASSERT_TRUE(r.Begin(f));
    ASSERT_TRUE(yv::io::WriteAll(r.fd(), "new", 3));
    // Somebody else swaps the temporary name for a link to another file.
    std::string temp;
    for (const auto& e : fs::directory_iterator(d.path()))
        if (e.path().filename().string().rfind(".f.", 0) == 0) temp = e.path().string();
    ASSERT_FALSE(temp.empty());
    ASSERT_EQ(unlink(temp.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0);

    EXPECT_FALSE(r.Commit());
    EXPECT_EQ(r.error(), EAGAIN);
    EXPECT_EQ(r.failedStep(), FileReplacement::Step::Rename);
    EXPECT_EQ(Read(f), "target");
    EXPECT_EQ(Read(outside), "outside");
    struct stat st;
    EXPECT_EQ(lstat(temp.c_str(), &st), 0);  // not ours: left where it is
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(PosixIo, LinksAtTheTarget) {
    Scratch d;
    const std::string real = d / "real", link = d / "link", other = d / "other";
    Write(real, "old");
    ASSERT_EQ(symlink("real", link.c_str()), 0);

    // A link of the process's own user is followed: the link stays, its target changes.
    EXPECT_TRUE(yv::io::ReplaceFile(link, {"through"}));
    EXPECT_EQ(Read(real), "through");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    std::string resolved;
    EXPECT_TRUE(yv::io::ResolveTrustedLinks(link, resolved));
    EXPECT_EQ(resolved, d.path() + "/real");
    EXPECT_TRUE(yv::io::ResolveTrustedLinks(d / "absent", resolved));
    EXPECT_EQ(resolved, d / "absent");

    // A link of another user is not followed (root only: it takes root to own a link of nobody).
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    Write(other, "untouched");
    ASSERT_EQ(symlink(other.c_str(), (d / "trap").c_str()), 0);
    ASSERT_EQ(lchown((d / "trap").c_str(), 65534, 65534), 0);
    int e = 0;
    EXPECT_FALSE(yv::io::ReplaceFile(d / "trap", {"evil"}, {}, &e));
    EXPECT_EQ(e, EACCES);
    EXPECT_EQ(Read(other), "untouched");
    EXPECT_FALSE(yv::io::ResolveTrustedLinks(d / "trap", resolved));
}

TEST(PosixIo, InPlaceWhereARenameWouldNotDo) {
    Scratch d;
    const std::string a = d / "a", b = d / "b", fifo = d / "fifo";
    Write(a, "shared");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    yv::io::ReplaceOptions in;
    in.inPlaceWhenNeeded = true;
    EXPECT_TRUE(yv::io::ReplaceFile(a, {"both"}, in));
    EXPECT_EQ(Read(b), "both");  // the hard link sees the new content

    // Without the option the name gets a file of its own.
    EXPECT_TRUE(yv::io::ReplaceFile(a, {"alone"}));
    EXPECT_EQ(Read(a), "alone");
    EXPECT_EQ(Read(b), "both");

    // A FIFO without a reader fails at once instead of waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int e = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(yv::io::ReplaceFile(fifo, {"x"}, in, &e));
    EXPECT_EQ(e, ENXIO);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

}  // namespace
