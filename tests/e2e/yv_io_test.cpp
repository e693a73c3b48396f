// How `yv` moves data: files named by @path, results written to -o FILE or stdout (whole or
// not at all), large batches in order, and the numbers a user types.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../support/yv_process.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

// Bytes with every value, in an order that compresses poorly.
std::string NoisyBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

class YvIo : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/yv-io-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        // Last made first: files before the folders that hold them.
        for (auto f = m_files.rbegin(); f != m_files.rend(); ++f) std::remove(f->c_str());
        rmdir(m_dir.c_str());
    }
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string Path(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    static yvtest::YvSortie Yv(const std::vector<std::string>& args,
                               const std::string& input = "") {
        return yvtest::LanceYv(args, input);
    }
    std::string m_dir;
    std::string m_fifo;
    std::vector<std::string> m_files;
};

// "123456789" has the well-known CRC-32 0xCBF43926 (printed as a signed 32-bit integer).
TEST_F(YvIo, FileArguments) {
    const std::string digits = File("digits", "123456789");
    m_fifo = Path("fifo");
    ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
    const std::string empty = File("empty", "");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, errPrefix;
    } cases[] = {
        {{"sCalculeCrc32", "@" + digits}, 0, "-873187034\n", ""},
        {{"sCalculeCrc32", "hex:313233343536373839"}, 0, "-873187034\n", ""},
        {{"sCalculeCrc32", "@" + empty}, 0, "0\n", ""},
        {{"Crypte", "@" + empty, "", "0", "2"}, 0, "\n", ""},
        {{"UUEncode", "@" + empty}, 0, "begin 0666 uu\r\n`\r\nend\r\n\n", ""},
        // An unreadable input is the call's failure (1), not a usage error.
        {{"sCalculeCrc32", "@" + m_dir + "/missing"}, 1, "", "yv: argument 1: cannot read "},
        {{"sCalculeCrc32", "@" + m_dir}, 1, "", "yv: argument 1: cannot read "},
        // A device or a FIFO is refused at once, never read nor waited on.
        {{"sCalculeCrc32", "@/dev/zero"},
         1,
         "",
         "yv: argument 1: cannot read /dev/zero: not a regular file"},
        {{"sCalculeCrc32", "@" + m_fifo},
         1,
         "",
         "yv: argument 1: cannot read " + m_fifo + ": not a regular file"},
    };
    for (const auto& c : cases) {
        const auto r = Yv(c.args);
        EXPECT_EQ(r.nStatut, c.status) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err.substr(0, c.errPrefix.size()), c.errPrefix) << c.args[1];
    }
    // @- is standard input, read as a stream.
    const auto r = Yv({"sCalculeCrc32", "@-"}, "123456789");
    EXPECT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(r.out, "-873187034\n");
}

// Results larger than the pieces they are written in: raw bytes to -o, the same result as hex
// or UTF-8 text on stdout, and back through the decoder to the original bytes.
TEST_F(YvIo, LargeResultsRoundTrip) {
    const std::string original = NoisyBytes((1 << 20) + 3, 7);
    const std::string input = File("input", original);
    const std::string encoded = Path("encoded"), decoded = Path("decoded"), packed = Path("packed");

    auto r = Yv({"--ansi", "-o", encoded, "Crypte", "@" + input, "", "0", "2"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string base64 = Slurp(encoded);
    EXPECT_GE(base64.size(), original.size() * 4 / 3);
    // The same text as a Unicode string result on stdout.
    r = Yv({"Crypte", "@" + input, "", "0", "2"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(r.out == base64 + "\n") << r.out.size() << " vs " << base64.size();
    r = Yv({"--ansi", "-o", decoded, "Decrypte", "@" + encoded, "", "0", "2"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(Slurp(decoded) == original);

    // A buffer result: raw with -o, lower-case hex on stdout.
    r = Yv({"-o", packed, "Compresse", "@" + input});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    const std::string raw = Slurp(packed);
    ASSERT_FALSE(raw.empty());
    r = Yv({"Compresse", "@" + input});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(r.out == Hex(raw) + "\n");

    // Unicode text beyond ASCII and beyond the 16-bit range comes back through the wide path.
    const std::string texte =
        "\xC3\x89t\xC3\xA9 \xE2\x98\x83 " + std::string(9000, 'x') + "\xF0\x9F\x98\x80";
    r = Yv({"Crypte", texte, "", "0", "2"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    r.out.pop_back();
    r = Yv({"-o", decoded, "Decrypte", r.out, "", "0", "2"});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(Slurp(decoded) == texte);
}

// A file of 16 MiB or more is read in two halves at once: every byte must land in its place.
// Noisy bytes do not compress, so the packed file is as large and read the same way.
TEST_F(YvIo, LargeFileArgumentsReadWhole) {
    const std::string original = NoisyBytes((17 << 20) + 5, 13);
    const std::string input = File("input", original);
    const std::string packed = Path("packed"), unpacked = Path("unpacked");
    auto r = Yv({"-o", packed, "Compresse", "@" + input});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    ASSERT_GE(Slurp(packed).size(), size_t{16} << 20);
    r = Yv({"-o", unpacked, "Decompresse", "@" + packed});
    ASSERT_EQ(r.nStatut, 0) << r.err;
    EXPECT_TRUE(Slurp(unpacked) == original);
}

// Runs yv with its standard output on `stdoutPath` (no shell); the exit status and stderr.
yvtest::YvSortie YvWithStdout(const std::string& stdoutPath, std::vector<std::string> args,
                              const std::string& errPath) {
    yvtest::YvSortie s;
    args.insert(args.begin(), YV_YV_PATH);
    if (const char* emu = std::getenv("YV_EMULATOR"); emu && *emu) {
        std::istringstream words(emu);
        std::vector<std::string> e{std::istream_iterator<std::string>(words), {}};
        args.insert(args.begin(), e.begin(), e.end());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int ws = 0;
    if (rc == 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) s.nStatut = WEXITSTATUS(ws);
    s.err = Slurp(errPath);
    return s;
}

// A result that cannot be written whole is a failure (1), never a success.
TEST_F(YvIo, WriteFailures) {
    const std::string input = File("input", NoisyBytes(300000, 3));
    const std::string err = Path("err");
    struct Case {
        std::vector<std::string> args;
        std::string errPrefix;
    } cases[] = {
        {{"-o", "/dev/full", "SysVersionWindows", "3"}, "yv: cannot write /dev/full: "},
        {{"-o", "/dev/full", "Compresse", "@" + input}, "yv: cannot write /dev/full: "},
        {{"-o", "/dev/full", "Crypte", "@" + input, "", "0", "2"}, "yv: cannot write /dev/full: "},
        {{"-o", "/dev/full", "UUEncode", "@" + input}, "yv: cannot write /dev/full: "},
        {{"-o", m_dir + "/no/such/dir", "EstPair", "4"}, "yv: cannot write " + m_dir},
    };
    for (const auto& c : cases) {
        const auto r = Yv(c.args);
        EXPECT_EQ(r.nStatut, 1) << c.args[1] << " " << c.args[2] << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, c.errPrefix.size()), c.errPrefix) << r.err;
    }
    // stdout on a full device: small results (stdio) and large ones (written from the block).
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"EstPair", "4"},
          std::vector<std::string>{"Compresse", "@" + input},
          std::vector<std::string>{"Crypte", "@" + input, "", "0", "2"},
          std::vector<std::string>{"Decrypte", "hex:" + std::string(8000, '4'), "", "0", "0"},
          std::vector<std::string>{"--json", "--batch", File("batch", "[\"EstPair\", 4]\n")}}) {
        const auto r = YvWithStdout("/dev/full", args, err);
        EXPECT_EQ(r.nStatut, 1) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// A file beyond what an @file argument takes (1 GiB) is refused at once with its size, not
// read, on 32-bit builds too: just beyond, and beyond what a buffer holds (2 GiB).  The files
// are sparse: they take no room on the disk.
TEST_F(YvIo, FileLargerThanAnArgument) {
    for (const int64_t size : {(int64_t{1} << 30) + 1, (int64_t{1} << 31) + 4096}) {
        const std::string big = Path("big" + std::to_string(size));
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
        ASSERT_GE(fd, 0);
        const bool sized = ::ftruncate64(fd, size) == 0;
        ::close(fd);
        if (!sized) GTEST_SKIP() << "this file system cannot hold a sparse 2 GiB file";
        const auto r = Yv({"sCalculeCrc32", "@" + big});
        EXPECT_EQ(r.nStatut, 1);
        EXPECT_NE(r.err.find("the file has " + std::to_string(size) +
                             " bytes, an @file argument takes at most 1073741824"),
                  std::string::npos)
            << r.err;
    }
}

// Input without end: a batch line that never ends (here a sparse file of zeros; /dev/zero
// reads the same) stops the batch with a message, after the answers to the lines before it.
TEST_F(YvIo, BatchLineWithoutEnd) {
    const std::string batch = File("batch", "[\"EstPair\", 2]\n[\"EstPair\", 3]\n");
    const int fd = ::open(batch.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate64(fd, int64_t{300} << 20), 0);
    ::close(fd);
    const auto r = Yv({"--json", "--batch", batch});
    EXPECT_EQ(r.nStatut, 1) << r.err;
    EXPECT_EQ(r.out,
              "{\"result\":true,\"type\":1,\"error\":null}\n"
              "{\"result\":false,\"type\":1,\"error\":null}\n");
    EXPECT_NE(r.err.find("line 3 of " + batch + " is longer than 268435456 bytes"),
              std::string::npos)
        << r.err;
}

// Lines that cost far more to read than their length: too many values for the memory, an
// object of many members (compared pairwise, they took quadratic time).  Each is answered with
// an error, and the batch goes on.
TEST_F(YvIo, BatchLinesOfManyValues) {
    std::string values = "[\"EstPair\", {\"array\": [0";
    for (int i = 0; i < (1 << 21); ++i) values += ",0";
    values += "]}]\n";
    std::string members = "[\"EstPair\", {\"m0\": 0";
    for (int i = 1; i < 200000; ++i) members += ", \"m" + std::to_string(i) + "\": 0";
    members += "}]\n";
    const auto r = Yv({"--json", "--batch", "-"}, values + members + "[\"EstPair\", 2]\n");
    EXPECT_EQ(r.nStatut, 0) << r.err;
    const size_t first = r.out.find('\n'), second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(0, first).find("too many values"), std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(first, second - first).find("\"usage\":true"), std::string::npos)
        << r.out.substr(first, 300);
    EXPECT_EQ(r.out.substr(second + 1), "{\"result\":true,\"type\":1,\"error\":null}\n");
}

// Table files: a regular file only, never waited on.
TEST_F(YvIo, TableFilesAreRegularFiles) {
    const std::string fifo = Path("table.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        const auto r = Yv({"TableVersTexte", "table:" + path});
        EXPECT_EQ(r.nStatut, 2) << path;
        EXPECT_NE(r.err.find("cannot read " + path + ": not a regular file"), std::string::npos)
            << r.err;
    }
    const auto r = Yv({"TableVersTexte", "table:" + File("t.csv", "a,b\n1,2\n")});
    EXPECT_EQ(r.nStatut, 0) << r.err;
}

// Elements of a project library: regular files reached without following any link, so a link
// inside the library never leads outside it.
TEST_F(YvIo, LibraryElementsFollowNoLink) {
    const std::string lib = Path("lib");
    ASSERT_EQ(::mkdir(lib.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("lib/sub").c_str(), 0700), 0);
    const std::string secret = File("secret", "secret");
    File("lib/ok.bin", "ok");
    File("lib/sub/ok.bin", "sub");
    ASSERT_EQ(::symlink(secret.c_str(), Path("lib/link").c_str()), 0);
    ASSERT_EQ(::symlink(m_dir.c_str(), Path("lib/dirlink").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("lib/fifo").c_str(), 0600), 0);
    const std::vector<std::string> env = {"YV_PROJECT_LIBRARY=" + lib};
    struct Case {
        std::string name;
        int status;
        std::string out;
    } cases[] = {
        {"YVL:ok.bin", 0, "6f6b\n"}, {"YVL:sub/ok.bin", 0, "737562\n"},
        {"YVL:link", 1, "\n"},       {"YVL:dirlink/secret", 1, "\n"},
        {"YVL:fifo", 1, "\n"},       {"YVL:sub", 1, "\n"},
    };
    for (const Case& c : cases) {
        const auto r = yvtest::LanceYv({"fChargeBuffer", c.name}, "", env);
        EXPECT_EQ(r.nStatut, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        if (c.status) {
            EXPECT_NE(r.err.find("error 81917"), std::string::npos) << r.err;
        }
    }
}

// 100,000 calls in one batch: every answer present, in order, from a file and through a pipe
// fed faster than it is answered.
TEST_F(YvIo, LargeBatchInOrder) {
    constexpr int kCalls = 100000;
    std::string batch;
    for (int i = 0; i < kCalls; ++i) batch += "[\"EstPair\", " + std::to_string(i) + "]\n";
    auto check = [&](const std::string& out) {
        size_t at = 0;
        for (int i = 0; i < kCalls; ++i) {
            const std::string want = i % 2 == 0 ? "{\"result\":true,\"type\":1,\"error\":null}\n"
                                                : "{\"result\":false,\"type\":1,\"error\":null}\n";
            if (out.compare(at, want.size(), want) != 0) {
                ADD_FAILURE() << "answer " << i << " is wrong or missing";
                return;
            }
            at += want.size();
        }
        EXPECT_EQ(at, out.size());
    };
    const auto fromFile = Yv({"--json", "--batch", File("batch", batch)});
    EXPECT_EQ(fromFile.nStatut, 0) << fromFile.err;
    check(fromFile.out);
    const auto fromStdin = Yv({"--json", "--batch", "-"}, batch);
    EXPECT_EQ(fromStdin.nStatut, 0) << fromStdin.err;
    check(fromStdin.out);
}

// A line far longer than the pieces the batch reads, between short ones, arrives whole.
TEST_F(YvIo, BatchLongLine) {
    const std::string bytes = NoisyBytes(3 << 20, 11);
    const auto direct = Yv({"sCalculeCrc32", "@" + File("bytes", bytes)});
    ASSERT_EQ(direct.nStatut, 0) << direct.err;
    const std::string crc = direct.out.substr(0, direct.out.size() - 1);
    const std::string batch = "[\"EstPair\", 2]\n[\"sCalculeCrc32\", {\"hex\": \"" + Hex(bytes) +
                              "\"}]\n[\"EstPair\", 3]";  // the last line without its end
    const auto r = Yv({"--json", "--batch", File("batch", batch)});
    EXPECT_EQ(r.nStatut, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"result\":true,\"type\":1,\"error\":null}\n{\"result\":" + crc +
                  ",\"type\":8,\"error\":null}\n{\"result\":false,\"type\":1,\"error\":null}\n");
}

// A caller that waits for each answer before sending the next line gets it.
TEST_F(YvIo, BatchAnswersEachLineOfAPipe) {
    yvtest::YvEnDirect yv;
    ASSERT_TRUE(yv.Lance());
    EXPECT_EQ(yv.Ask("[\"EstPair\", 2]"), "{\"result\":true,\"type\":1,\"error\":null}");
    EXPECT_EQ(yv.Ask("{\"set\": {\"lang\": \"en\"}}", 300), "");  // settings answer nothing
    EXPECT_EQ(yv.Ask("[\"EstPair\", 3]"), "{\"result\":false,\"type\":1,\"error\":null}");
    EXPECT_EQ(yv.Termine(), 0);
}

// Numbers in any form a user types reach a currency parameter; a number outside the currency
// range names the syntax and gets a clear reason.
TEST_F(YvIo, NumbersAsTyped) {
    struct Case {
        std::string amount;
        int status;
        std::string out, errPrefix;
    } cases[] = {
        {"12.5", 0, "douze virgule cinquante\n", ""},
        {"1e3", 0, "mille\n", ""},
        {"1.5E2", 0, "cent cinquante\n", ""},
        {"0x10", 0, "seize\n", ""},
        {"-2", 0, "moins deux\n", ""},
        {"1e300", 2, "", "yv: argument 1: outside the range of a currency value"},
        {"-9223372036854775808", 2, "", "yv: argument 1: outside the range of a currency value"},
        {"douze", 2, "", "yv: no syntax"},
    };
    for (const auto& c : cases) {
        const auto r = Yv({"NombreEnLettres", c.amount, "", ""});
        EXPECT_EQ(r.nStatut, c.status) << c.amount << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.amount;
        EXPECT_EQ(r.err.substr(0, c.errPrefix.size()), c.errPrefix) << c.amount;
    }
    // The extremes of a 64-bit integer reach an integer or variant parameter as they are.
    const auto r = Yv({"NumeriqueVersChaine", "-9223372036854775808"});
    EXPECT_EQ(r.out, "-9223372036854775808\n") << r.err;
}

TEST_F(YvIo, VersionAndUsage) {
    auto r = Yv({"--version"});
    EXPECT_EQ(r.nStatut, 0);
    EXPECT_EQ(r.out.rfind("yv ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find_first_not_of("0123456789.", 3), r.out.size() - 1) << r.out;
    r = Yv({});
    EXPECT_EQ(r.nStatut, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: yv ", 0), 0u) << r.err;
}

}  // namespace
