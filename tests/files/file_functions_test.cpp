// File handles, whole files and lines through the substitute host and the real library.
#include <fcntl.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scratch.h"
#include "../support/host_test.h"
#include "yvhost/blocks.h"

using yvhost::Value;
using yvtest::ReadBytes;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

// The library's SIGCHLD handler interrupts system calls: reads are retried.
ssize_t ReadRetry(int fd, char* c, size_t n) {
    // Returns the byte count, 0 at end of file, or -1 for any error other than EINTR.
    ssize_t k;
    do k = read(fd, c, n);
    while (k < 0 && errno == EINTR);
    return k;
}

// Widens each byte to one wide character, which is enough for the ASCII paths and text passed to
// it.
Value S(const std::string& s) {
    return Value::FromString(std::wstring(s.begin(), s.end()));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}

class FileFunctions : public yvtest::HostTest {
  protected:
    // fOuvre takes the path and the mode bits. The call must be accepted, with the usage text
    // printed otherwise, and the integer result is the handle, or -1 when the open fails.
    int64_t Open(const std::string& path, int64_t mode) {
        auto r = Call(L"fOuvre", {S(path), I(mode)});
        EXPECT_TRUE(r.Ok()) << r.usage;
        return r.value.integer;
    }
    // Makes one fLitLigne call and prints the code of a call that failed. Past the last line the
    // text returned is L"\x04", as the line tests show.
    std::wstring Line(int64_t h) {
        auto r = Call(L"fLitLigne", {I(h)});
        EXPECT_FALSE(r.Failed()) << r.code;
        return r.value.text;
    }
    ScratchDir dir;
};

// A child process holding an exclusive lock on a whole file until the parent closes the pipe.
// Spawned while the library is loaded: its end is seen through the pipe, never by waitpid.
class LockHolder {
  public:
    // Unlike the holder in the core tests, this one never reaps its child. The parent keeps
    // ready[0] and learns of the child's end through that pipe.
    explicit LockHolder(const std::string& path) {
        int ready[2], hold[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(hold), 0);
        if (fork() == 0) {
            close(ready[0]);
            close(hold[1]);
            int fd = open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char c = (fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            // read returns 0 when the parent closes hold[1].
            if (read(hold[0], &c, 1) < 0) _exit(3);
            // Tell the parent the lock is gone: the process ends and ready[1] closes with it.
            _exit(0);
        }
        // The parent closes its own ready[1] so that, once the child has exited, reads on ready[0]
        // reach end of file.
        close(ready[1]);
        close(hold[0]);
        char c = 0;
        // Uses ReadRetry because the library's SIGCHLD handler may interrupt this read.
        EXPECT_EQ(ReadRetry(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        m_ready = ready[0];
        m_hold = hold[1];
    }
    // Closing hold wakes the child. Reading ready until end of file then waits for the child's
    // exit, which closes the last write end and drops its lock. Setting m_hold to -1 makes later
    // calls do nothing.
    void Release() {
        if (m_hold < 0) return;
        close(m_hold);
        char c;
        while (ReadRetry(m_ready, &c, 1) > 0) {
        }
        close(m_ready);
        m_hold = -1;
    }
    ~LockHolder() { Release(); }

  private:
    // ready[0] and hold[1] are kept by the parent; both are -1 before construction, and m_hold is
    // -1 again after Release.
    int m_ready = -1, m_hold = -1;
};

// Whether another process can lock one byte at `offset` (it answers through a pipe).
bool OtherProcessCanLock(const std::string& path, int64_t offset) {
    int res[2];
    if (pipe(res) != 0) return false;
    if (fork() == 0) {
        close(res[0]);
        int fd = open(path.c_str(), O_RDWR | O_LARGEFILE);
        struct flock64 fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = 1;
        char c = fcntl(fd, F_SETLK64, &fl) == 0 ? 'y' : 'n';
        if (write(res[1], &c, 1) != 1) _exit(1);
        _exit(0);
    }
    close(res[1]);
    char c = 0;
    // Anything other than a one-byte answer leaves c at 0, which reads as false.
    if (ReadRetry(res[0], &c, 1) != 1) c = 0;
    close(res[0]);
    return c == 'y';
}

}  // namespace

// Handles 2 and 3 are taken. Closing 2 returns 0, the next open gets 2 again, and fNomFichier
// gives back the name of handle 3 exactly as it was opened.
TEST_F(FileFunctions, HandlesStartAtTwoAndTheLastFreedComesBack) {
    WriteBytes(dir.file("a"), "abc");
    EXPECT_EQ(Open(dir.file("a"), 1), 2);
    EXPECT_EQ(Open(dir.file("a"), 1), 3);
    EXPECT_EQ(Call(L"fFerme", {I(2)}).value.integer, 0);
    EXPECT_EQ(Open(dir.file("a"), 1), 2);
    EXPECT_EQ(Call(L"fNomFichier", {I(3)}).value.text, dir.wfile("a"));
}

TEST_F(FileFunctions, EveryHandleFunctionRefusesABadHandle) {
    WriteBytes(dir.file("a"), "abc");
    // Only handle 2 is open, so 3 is as bad as 0, 1, -1, 1000 and the most negative 32-bit value.
    const int64_t open = Open(dir.file("a"), 3);
    ASSERT_EQ(open, 2);
    // fFerme, fBloque and fNomFichier report the handle at level 2, the others at level 3.
    struct Case {
        const wchar_t* name;
        std::vector<Value> extra;
        int level;
    } cases[] = {
        {L"fFerme", {}, 2},    {L"fLit", {I(2)}, 3},          {L"fEcrit", {S("x")}, 3},
        {L"fLitLigne", {}, 3}, {L"fEcritLigne", {S("x")}, 3}, {L"fPositionne", {I(0), I(0)}, 3},
        {L"fTaille", {}, 3},   {L"fChangeTaille", {I(0)}, 3}, {L"fBloque", {}, 2},
        {L"fDebloque", {}, 3}, {L"fNomFichier", {}, 2},
    };
    // Each function gets the bad handle first and then its own extra arguments. The call itself is
    // accepted, but it reports code 80022 at the level given in the table.
    for (int64_t bad :
         {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{3}, int64_t{1000}, int64_t{INT32_MIN}}) {
        for (const Case& c : cases) {
            std::vector<Value> args{I(bad)};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            auto r = Call(c.name, args);
            ASSERT_TRUE(r.Ok()) << r.usage;
            EXPECT_EQ(r.code, 80022u) << c.name << " " << bad;
            EXPECT_EQ(r.level, c.level) << c.name;
        }
    }
    // Nothing happened to the open handle or its file.
    EXPECT_EQ(ReadBytes(dir.file("a")), "abc");
    EXPECT_EQ(Call(L"fPositionne", {I(open), I(0), I(1)}).value.integer, 0);
}

// A missing file opened with mode 3 gives -1 at level 2, with the name in the message, and the
// file is not created. An empty name gives code 80067.
TEST_F(FileFunctions, OpenErrors) {
    auto r = Call(L"fOuvre", {S(dir.file("missing")), I(3)});
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.level, 2);
    EXPECT_NE(r.message.find(L"missing"), std::wstring::npos);
    EXPECT_NE(access(dir.file("missing").c_str(), F_OK), 0);
    r = Call(L"fOuvre", {S(""), I(3)});
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.code, 80067u);
    // A zero inside a name never opens the file named by its first part.
    WriteBytes(dir.file("a"), "abc");
    // The name is the real file "a" followed by a zero and "x", and the open must fail even though
    // "a" exists.
    r = Call(
        L"fOuvre",
        {Value::FromString(std::wstring(dir.wfile("a")) + std::wstring(1, L'\0') + L"x"), I(3)});
    EXPECT_EQ(r.value.integer, -1);
    // The origin argument takes 0, 1 and 2; an origin of 3 gives -1 with code 80023.
    r = Call(L"fPositionne", {I(Open(dir.file("a"), 3)), I(0), I(3)});
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.code, 80023u);
}

TEST_F(FileFunctions, ExclusiveLockBetweenProcesses) {
    WriteBytes(dir.file("l"), "data");
    {
        LockHolder holder(dir.file("l"));
        // While the child holds the whole file, the exclusive open fails at level 2 with a message
        // about a lock held by another process.
        auto r = Call(L"fOuvre", {S(dir.file("l")), I(0x4 | 0x8 | 3)});
        EXPECT_EQ(r.value.integer, -1);
        EXPECT_EQ(r.level, 2);
        EXPECT_NE(r.message.find(L"bloqué par un autre processus"), std::wstring::npos)
            << r.message;
    }
    // Once the holder is released, the same open gets handle 2. Another process can then no longer
    // lock byte 0, so the exclusive open holds a lock of its own.
    EXPECT_EQ(Open(dir.file("l"), 0x4 | 0x8 | 3), 2);
    EXPECT_FALSE(OtherProcessCanLock(dir.file("l"), 0));
}

TEST_F(FileFunctions, LockWithoutLengthCoversTheFile) {
    // An empty file: everything from the offset on, growth included.
    WriteBytes(dir.file("e"), "");
    int64_t h = Open(dir.file("e"), 3);
    // With no length on an empty file, the lock runs from offset 0 to any size, so even byte 1 <<
    // 33 is taken.
    EXPECT_TRUE(Call(L"fBloque", {I(h)}).value.integer);
    EXPECT_FALSE(OtherProcessCanLock(dir.file("e"), 0));
    EXPECT_FALSE(OtherProcessCanLock(dir.file("e"), int64_t{1} << 33));
    // Unlocking without a length frees the same range again.
    EXPECT_TRUE(Call(L"fDebloque", {I(h)}).value.integer);
    EXPECT_TRUE(OtherProcessCanLock(dir.file("e"), 0));
    // A file with content: 4 GiB - 1 bytes from the offset.
    WriteBytes(dir.file("n"), "content");
    h = Open(dir.file("n"), 3);
    // From offset 2 the lock covers 0xFFFFFFFF bytes, that is, bytes 2 to 0x100000000. Byte 1 lies
    // before the range, byte 0xFFFFFFFF inside it, and byte 0x100000001 past its end.
    EXPECT_TRUE(Call(L"fBloque", {I(h), I(2)}).value.integer);
    EXPECT_TRUE(OtherProcessCanLock(dir.file("n"), 1));
    EXPECT_FALSE(OtherProcessCanLock(dir.file("n"), 2));
    EXPECT_FALSE(OtherProcessCanLock(dir.file("n"), 0xFFFFFFFFll));
    EXPECT_TRUE(OtherProcessCanLock(dir.file("n"), 0x100000001ll));
}

TEST_F(FileFunctions, ReadWriteSeekAndSizeBeyondFourGiB) {
    // fCree returns handle 2. big is 5 GiB plus 7, and origin 0 seeks from the start and returns
    // the new position.
    int64_t h = Call(L"fCree", {S(dir.file("s"))}).value.integer;
    ASSERT_EQ(h, 2);
    const int64_t big = (int64_t{5} << 30) + 7;
    EXPECT_EQ(Call(L"fPositionne", {I(h), I(big), I(0)}).value.integer, big);
    EXPECT_EQ(Call(L"fEcrit", {I(h), Value::FromBuffer("tail")}).value.integer, 4);
    // The size reads the same by handle and by name.
    EXPECT_EQ(Call(L"fTaille", {I(h)}).value.integer, big + 4);
    EXPECT_EQ(Call(L"fTaille", {S(dir.file("s"))}).value.integer, big + 4);
    // Origin 2 seeks from the end: big + 4 minus 4 is big, and a read of 100 bytes from there
    // returns only the four bytes that are left.
    EXPECT_EQ(Call(L"fPositionne", {I(h), I(-4), I(2)}).value.integer, big);
    EXPECT_EQ(Call(L"fLit", {I(h), I(100)}).value.bytes, "tail");
    // A smaller size than the position leaves the position at the new end.
    EXPECT_TRUE(Call(L"fChangeTaille", {I(h), I(10)}).value.integer);
    // The position was big + 4 and became 10 after the shrink. A count of 2 then writes "ab"
    // there, which makes the size 12.
    EXPECT_EQ(Call(L"fPositionne", {I(h), I(0), I(1)}).value.integer, 10);
    EXPECT_EQ(Call(L"fEcrit", {I(h), Value::FromBuffer("abcdef"), I(2)}).value.integer, 2);
    EXPECT_EQ(Call(L"fTaille", {I(h)}).value.integer, 12);
    // A count beyond the value writes the value only.
    EXPECT_EQ(Call(L"fEcrit", {I(h), Value::FromBuffer("xy"), I(1000)}).value.integer, 2);
    // A missing name gives -1 with code 80067.
    auto r = Call(L"fTaille", {S(dir.file("nothing"))});
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.code, 80067u);
}

TEST_F(FileFunctions, RangesOfAFileOfFourGiBOrMore) {
    // Only the bytes asked for count against the 4 GiB limit of a whole load.
    const std::string big = dir.file("big");
    // size is 4 GiB plus 10. Only HEAD at offset 0 and TAIL at the end are written, so the file is
    // sparse.
    const int64_t size = (int64_t{4} << 30) + 10;
    {
        int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite64(fd, "HEAD", 4, 0), 4);
        ASSERT_EQ(pwrite64(fd, "TAIL", 4, size - 4), 4);
        close(fd);
    }
    // An offset with a length reads four bytes; an offset alone reads to the end, which is also
    // four bytes here.
    EXPECT_EQ(Call(L"fChargeBuffer", {S(big), I(0), I(4)}).value.bytes, "HEAD");
    EXPECT_EQ(Call(L"fChargeBuffer", {S(big), I(size - 4)}).value.bytes, "TAIL");
    // From size - 6, a length of 100 is cut at the end of the file: two zero bytes of the hole,
    // then TAIL.
    EXPECT_EQ(Call(L"fChargeBuffer", {S(big), I(size - 6), I(100)}).value.bytes,
              std::string("\0\0TAIL", 6));
    // With no range, or with a length of -1, the whole file is asked for and goes over the limit,
    // giving code 80041 and empty bytes. fChargeTexte, which always loads the whole file, fails in
    // the same way.
    for (const auto& args : {std::vector<Value>{S(big)}, std::vector<Value>{S(big), I(0), I(-1)}}) {
        auto r = Call(L"fChargeBuffer", args);
        EXPECT_EQ(r.code, 80041u);
        EXPECT_EQ(r.value.bytes, "");
    }
    EXPECT_EQ(Call(L"fChargeTexte", {S(big)}).code, 80041u);
}

TEST_F(FileFunctions, WholeFileLoadsRefuseAnythingButARegularFile) {
    // Without a writer a FIFO would hold a blocking open for ever.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a directory and a character device are each refused by both loads, with or without a
    // range, at level 2 with the name in the message.
    for (const std::string& name : {fifo, dir.path(), std::string("/dev/null")}) {
        for (const auto& call :
             {std::make_pair(L"fChargeTexte", std::vector<Value>{S(name)}),
              std::make_pair(L"fChargeBuffer", std::vector<Value>{S(name)}),
              std::make_pair(L"fChargeBuffer", std::vector<Value>{S(name), I(0), I(4)})}) {
            auto r = Call(call.first, call.second);
            EXPECT_EQ(r.code, 80067u) << name;
            EXPECT_EQ(r.level, 2);
            EXPECT_NE(r.message.find(std::wstring(name.begin(), name.end())), std::wstring::npos);
        }
    }
}

TEST_F(FileFunctions, EightBitTextIsWidenedWhole) {
    // Lengths around the 16-byte blocks of the widening; 80 and 9F differ from Latin-1 in code
    // page 1252, 81 is one of its undefined bytes (kept as U+0081).
    const std::string bytes = "A\xE9\x80\x9F\x81";
    const std::wstring chars = L"A\u00e9\u20ac\u0178\u0081";
    // The lengths fall below, on and just past 16-byte block edges, with one long run of 4099.
    for (size_t n : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{33},
                     size_t{64}, size_t{70}, size_t{4099}}) {
        std::string file;
        std::wstring text;
        for (size_t i = 0; i < n; ++i) {
            // The index (i * 7) % 5 cycles through 0, 2, 4, 1, 3, so each run of five bytes holds
            // all five kinds, and the expected text is built in step with the bytes.
            file += bytes[(i * 7) % bytes.size()];
            text += chars[(i * 7) % chars.size()];
        }
        WriteBytes(dir.file("t"), file);
        auto r = Call(L"fChargeTexte", {S(dir.file("t"))});
        EXPECT_FALSE(r.Failed());
        EXPECT_TRUE(r.value.text == text) << n;
    }
    // An empty file loads as empty text without failing.
    WriteBytes(dir.file("t"), "");
    auto r = Call(L"fChargeTexte", {S(dir.file("t"))});
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.value.text, L"");
}

TEST_F(FileFunctions, NamesWithAZeroAreRefusedEverywhere) {
    // The system would see such a name cut at the zero: "nul" would be made or read instead.
    WriteBytes(dir.file("src"), "source");
    ASSERT_EQ(mkdir(dir.file("srcdir").c_str(), 0700), 0);
    const std::string cut = dir.file("nul");
    // "nul" is followed by a zero and "after", and the file "nul" must never appear.
    const std::string zero = cut + std::string("\0after", 6);
    const Value asBuffer = Value::FromBuffer(zero);
    const Value asText = Value::FromString(std::wstring(zero.begin(), zero.end()));
    // The name is tried both as a byte buffer and as text.
    for (const Value& name : {asBuffer, asText}) {
        struct Case {
            const wchar_t* function;
            std::vector<Value> args;
        } cases[] = {
            {L"fOuvre", {name, I(3 | 0x100)}},
            {L"fCree", {name}},
            {L"fCopieFichier", {S(dir.file("src")), name}},
            {L"fCopieFichier", {name, S(dir.file("copy"))}},
            {L"fDeplaceFichier", {S(dir.file("src")), name}},
            {L"fRepCopie", {S(dir.file("srcdir")), name}},
            {L"fRepDeplace", {S(dir.file("srcdir")), name}},
            {L"fListeFichier", {name}},
        };
        // Each function that takes a name is tried with the zero-bearing name in each place a name
        // goes: source or destination.
        for (const Case& c : cases) {
            auto r = Call(c.function, c.args);
            ASSERT_TRUE(r.Ok()) << r.usage;
            EXPECT_EQ(r.code, 80067u) << c.function;
            EXPECT_EQ(r.level, 2) << c.function;
            // The message shows the zero as U+2400, so the rest of the name stays readable.
            EXPECT_NE(r.message.find(L"nul\u2400after"), std::wstring::npos) << c.function;
            EXPECT_NE(access(cut.c_str(), F_OK), 0) << c.function;
        }
    }
    // The source file is untouched, no copy was made and srcdir was not moved.
    EXPECT_EQ(ReadBytes(dir.file("src")), "source");
    EXPECT_NE(access(dir.file("copy").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("srcdir").c_str(), F_OK), 0);
}

TEST_F(FileFunctions, SizeByNameTakesBackslashesLikeTheOtherNameFunctions) {
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0700), 0);
    WriteBytes(dir.file("d/f"), "12345");
    // The path under d is written with backslashes, and fTaille and fChargeTexte must both still
    // find the 5-byte file through it.
    std::string name = dir.file("d/f");
    for (char& c : name)
        if (c == '/') c = '\\';
    EXPECT_EQ(Call(L"fTaille", {S(name)}).value.integer, 5);
    EXPECT_EQ(Call(L"fChargeTexte", {S(name)}).value.text, L"12345");
}

TEST_F(FileFunctions, DeleteOnCloseAndTemporaryFiles) {
    // Mode 3 | 0x4000000 opens read-write with the bit that deletes the file at close. The '/' in
    // the prefix "pre/fix" becomes '_', so the name begins with the directory path plus "pre_fix".
    auto r = Call(L"fOuvreFichierTemp", {I(3 | 0x4000000), S("pre/fix"), S(dir.path())});
    ASSERT_EQ(r.value.integer, 2) << r.message;
    std::wstring name = Call(L"fNomFichier", {I(2)}).value.text;
    std::string n(name.begin(), name.end());
    EXPECT_EQ(n.rfind(dir.file("pre_fix"), 0), 0u) << n;
    EXPECT_EQ(access(n.c_str(), F_OK), 0);
    // Made for its owner alone, and written through the descriptor that made it.
    struct stat st;
    ASSERT_EQ(stat(n.c_str(), &st), 0);
    // The permission bits must be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Call(L"fEcrit", {I(2), Value::FromBuffer("abc")}).value.integer, 3);
    // The bytes are in the file at once, as seen by a separate read.
    EXPECT_EQ(ReadBytes(n), "abc");
    Call(L"fFerme", {I(2)});
    EXPECT_NE(access(n.c_str(), F_OK), 0);
    // The access asked for holds: a read-only temporary file refuses writes.
    r = Call(L"fOuvreFichierTemp", {I(1), S("ro"), S(dir.path())});
    ASSERT_EQ(r.value.integer, 2) << r.message;
    EXPECT_EQ(Call(L"fEcrit", {I(2), Value::FromBuffer("x")}).value.integer, -1);
    Call(L"fFerme", {I(2)});
    // A Unicode temporary file starts with its mark.
    r = Call(L"fOuvreFichierTemp", {I(3 | 0x1000), S("u"), S(dir.path())});
    ASSERT_EQ(r.value.integer, 2) << r.message;
    name = Call(L"fNomFichier", {I(2)}).value.text;
    Call(L"fFerme", {I(2)});
    EXPECT_EQ(ReadBytes(std::string(name.begin(), name.end())), "\xFF\xFE");
}

TEST_F(FileFunctions, LinesOfAnsiAndUnicodeHandles) {
    // ANSI handles (0x2003) split lines at CRLF or LF, keep a lone CR inside the line, give no
    // line for an empty file and widen 0xE9. The Unicode handle (0x1003) skips the mark and reads
    // UTF-16, where the bytes AC 20 are U+20AC. Every case ends with the marker L"\x04".
    struct Case {
        std::string bytes;
        int64_t mode;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"a\r\nb", 0x2003, {L"a", L"b"}},
        {"a\nb\n", 0x2003, {L"a", L"b"}},
        {"a\rb", 0x2003, {L"a\rb"}},
        {"", 0x2003, {}},
        {"\xE9t\xE9\n", 0x2003, {L"\u00e9t\u00e9"}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xAC\x20",
                     10),
         0x1003,
         {L"a", L"\u20ac"}},
        {std::string("\xFF\xFE", 2), 0x1003, {}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.file("l"), c.bytes);
        int64_t h = Open(dir.file("l"), c.mode);
        for (const std::wstring& l : c.lines) EXPECT_EQ(Line(h), l);
        EXPECT_EQ(Line(h), L"\x04");
        Call(L"fFerme", {I(h)});
    }
    // A line longer than the read-ahead buffer, then a separator.
    std::string longLine(300000, 'x');
    WriteBytes(dir.file("l"), longLine + "\nk=v;w");
    int64_t h = Open(dir.file("l"), 0x2003);
    // The 300000 bytes come back as one line.
    EXPECT_EQ(Line(h).size(), longLine.size());
    // A second argument replaces the line separator: "k=v;w" gives "k=v", then the last piece "w"
    // at end of file.
    EXPECT_EQ(Call(L"fLitLigne", {I(h), S(";")}).value.text, L"k=v");
    EXPECT_EQ(Call(L"fLitLigne", {I(h), S(";")}).value.text, L"w");
}

// Lines of every length in a row, read back in place of each other: a caller that lets each line
// go, and one that keeps them all (the host then holds every result block); a kept line never
// changes when the next one is read.
TEST_F(FileFunctions, SuccessiveLinesNeverOverwriteAHeldOne) {
    // The lengths cross 16, 17 and 33 bytes, and one line is 70000 bytes long.
    const std::vector<std::string> lines = {
        std::string(40, 'a') + "\x80\x9F" + std::string(21, 'b'),  // 80-9F past 16 bytes
        "short",
        "",
        std::string(17, 'c') + "\xE9",
        std::string(70000, 'd'),  // beyond what is kept for the next line
        "x",
        std::string(33, 'e'),
    };
    std::string bytes;
    // Every line ends with CRLF, the last one included.
    for (const auto& l : lines) bytes += l + "\r\n";
    WriteBytes(dir.file("l"), bytes);
    // The expected text maps 0x80 and 0x9F to U+20AC and U+0178 and every other byte to the same
    // code point. Iterating with unsigned char keeps 0xE9 from turning negative.
    auto wide = [](const std::string& l) {
        std::wstring w;
        for (unsigned char c : l)
            w += c == 0x80 ? L'\u20ac' : c == 0x9F ? L'\u0178' : static_cast<wchar_t>(c);
        return w;
    };
    // Without hold, each line is checked as soon as it is read. With hold, all results are kept
    // and checked only after the last read, so any later line that overwrote an earlier block
    // would show.
    for (bool hold : {false, true}) {
        m_host.settings().holdResultBlocks = hold;
        const int64_t h = Open(dir.file("l"), 0x2003);
        std::vector<yvhost::CallResult> results;
        for (size_t i = 0; i < lines.size(); ++i) {
            results.push_back(Call(L"fLitLigne", {I(h)}));
            ASSERT_FALSE(results.back().Failed());
            if (!hold) {
                EXPECT_EQ(results.back().value.text, wide(lines[i])) << i;
            }
        }
        // Hold is turned off before reading the end marker and closing.
        m_host.settings().holdResultBlocks = false;
        EXPECT_EQ(Call(L"fLitLigne", {I(h)}).value.text, L"\x04");
        Call(L"fFerme", {I(h)});
        if (!hold) continue;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(results[i].block ? yvhost::ReadWideBlock(results[i].block.get()) : L"",
                      wide(lines[i]))
                << i;
    }
}

TEST_F(FileFunctions, WrittenLinesEndInTheHandlesKind) {
    // The Unicode handle writes UTF-16 after the mark, with CR LF in UTF-16 too. An ANSI value is
    // widened, so 0xE9 becomes E9 00, and a count of 2, beyond its single character, writes it
    // whole.
    int64_t h = Call(L"fCree", {S(dir.file("u")), I(0x1000)}).value.integer;
    EXPECT_TRUE(Call(L"fEcritLigne", {I(h), S("x")}).value.integer);
    EXPECT_TRUE(Call(L"fEcritLigne", {I(h), Value::FromAnsi("\xE9"), I(2)}).value.integer);
    Call(L"fFerme", {I(h)});
    EXPECT_EQ(ReadBytes(dir.file("u")), std::string("\xFF\xFEx\0\r\0\n\0\xE9\0\r\0\n\0", 14));
    // The ANSI handle narrows Unicode text, é to E9 and € to 0x80, then writes CR LF as single
    // bytes. A count of 1 writes only "a".
    h = Call(L"fCree", {S(dir.file("a")), I(0x2000)}).value.integer;
    EXPECT_TRUE(
        Call(L"fEcritLigne", {I(h), Value::FromString(L"\u00e9t\u00e9 \u20ac")}).value.integer);
    EXPECT_TRUE(Call(L"fEcritLigne", {I(h), S("abc"), I(1)}).value.integer);
    Call(L"fFerme", {I(h)});
    EXPECT_EQ(ReadBytes(dir.file("a")), "\xE9t\xE9 \x80\r\na\r\n");
}

TEST_F(FileFunctions, LoadTextByMarkAndMode) {
    // The UTF-16 mark wins over modes 0 and 0x2000. With stringMode 1 and mode 0x1000 the UTF-16
    // text is still read and the odd last byte is dropped. A UTF-8 mark is decoded, but its first
    // two bytes alone are no mark and load as 8-bit text, as does unmarked text under 0x1000. With
    // stringMode 1 and mode 0, every byte, zeros included, becomes one character.
    struct Case {
        std::string bytes;
        int64_t mode;
        int stringMode;
        std::wstring text;
    } cases[] = {
        {std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         0, 0, L"AB"},
        {std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         0x2000, 0, L"AB"},
        {std::string("\xFF\xFE"
                     "A\0B\0C",
                     7),
         0x1000, 1, L"AB"},
        {"\xEF\xBB\xBF"
         "C",
         0, 0, L"C"},
        {"\xEF\xBB\xBF\xE2\x82\xAC", 0x1000, 0, L"\u20ac"},
        {"\xEF\xBB", 0, 0, L"\u00ef\u00bb"},
        {"plain \xE9", 0x1000, 0, L"plain \u00e9"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         0, 1,
         L"\u00ff\u00fe"
         L"A" +
             std::wstring(1, L'\0')},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.file("t"), c.bytes);
        // stringMode is set for each case and restored to 0 after the loop.
        m_host.settings().stringMode = c.stringMode;
        auto r = Call(L"fChargeTexte", {S(dir.file("t")), I(c.mode)});
        EXPECT_FALSE(r.Failed());
        EXPECT_EQ(r.value.text, c.text) << c.bytes;
    }
    m_host.settings().stringMode = 0;
    // Mode 5 is refused with code 80700, and the 5 appears in the message.
    auto r = Call(L"fChargeTexte", {S(dir.file("t")), I(5)});
    EXPECT_EQ(r.code, 80700u);
    EXPECT_NE(r.message.find(L"5"), std::wstring::npos);
    // A missing file is reported at level 2.
    r = Call(L"fChargeTexte", {S(dir.file("none"))});
    EXPECT_EQ(r.level, 2);
}

TEST_F(FileFunctions, SaveAppendAndLoadBuffers) {
    // With stringMode 0, text is saved as the UTF-16 mark followed by UTF-16 code units.
    EXPECT_TRUE(Call(L"fSauveTexte", {S(dir.file("t")), S("A")}).value.integer);
    EXPECT_EQ(ReadBytes(dir.file("t")), std::string("\xFF\xFE"
                                                    "A\0",
                                                    4));
    // With stringMode 1, Unicode text is saved as UTF-16 without the mark, and an ANSI value is
    // saved as its own bytes.
    m_host.settings().stringMode = 1;
    EXPECT_TRUE(Call(L"fSauveTexte", {S(dir.file("t")), S("A")}).value.integer);
    EXPECT_EQ(ReadBytes(dir.file("t")), std::string("A\0", 2));
    EXPECT_TRUE(Call(L"fSauveTexte", {S(dir.file("t")), Value::FromAnsi("x\xE9")}).value.integer);
    EXPECT_EQ(ReadBytes(dir.file("t")), "x\xE9");
    m_host.settings().stringMode = 0;
    // Empty text saves an empty file with no mark.
    EXPECT_TRUE(Call(L"fSauveTexte", {S(dir.file("t")), S("")}).value.integer);
    EXPECT_EQ(ReadBytes(dir.file("t")), "");
    // Appending: an empty file gets the mark with Unicode text, ANSI text then follows in UTF-16.
    EXPECT_TRUE(Call(L"fAjouteTexte", {S(dir.file("t")), S("h")}).value.integer);
    EXPECT_TRUE(Call(L"fAjouteTexte", {S(dir.file("t")), Value::FromAnsi("\xE9")}).value.integer);
    // "h" follows the mark, then é as E9 00.
    EXPECT_EQ(ReadBytes(dir.file("t")), std::string("\xFF\xFEh\0\xE9\0", 6));
    // Buffers.
    EXPECT_TRUE(
        Call(L"fSauveBuffer", {S(dir.file("b")), Value::FromBuffer(std::string("\0\1\2\3\4", 5))})
            .value.integer);
    EXPECT_TRUE(Call(L"fAjouteBuffer", {S(dir.file("b")), Value::FromBuffer("\5")}).value.integer);
    // The appended buffer adds its raw byte, and offset 2 with length 3 reads bytes 2 to 4.
    EXPECT_EQ(Call(L"fChargeBuffer", {S(dir.file("b"))}).value.bytes,
              std::string("\0\1\2\3\4\5", 6));
    EXPECT_EQ(Call(L"fChargeBuffer", {S(dir.file("b")), I(2), I(3)}).value.bytes,
              std::string("\2\3\4", 3));
    // An offset past the end gives empty bytes without failing.
    auto r = Call(L"fChargeBuffer", {S(dir.file("b")), I(10)});
    EXPECT_EQ(r.value.bytes, "");
    EXPECT_FALSE(r.Failed());
    // A save into a place that does not exist fails and says so.
    r = Call(L"fSauveTexte", {S(dir.file("no/such/file")), S("x")});
    // The failed save returns false and reports at level 2.
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(r.level, 2);
}
