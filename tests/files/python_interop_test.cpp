// Text files exchanged with Python's codecs, both ways: what Python writes with a byte-order
// mark is loaded back exactly, what fSauveTexte writes Python reads exactly.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"

using yvhost::Value;
using yvtest::ScratchDir;

namespace {

// Runs python3 with a program and arguments (no shell); answers its standard output, or
// nothing when Python is missing or fails.  Called while the library is not loaded (its SIGCHLD
// handler would reap the child first).
std::optional<std::string> Python(const std::string& code, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>("-c"),
                                const_cast<char*>(code.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string s;
    char buf[4096];
    ssize_t k;
    while ((k = read(out[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(k));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return s;
}

// Texts with characters of every width: ASCII, Latin-1, the euro sign, a character outside
// the basic plane, line ends.
const std::wstring kTexts[] = {
    L"plain ASCII",
    L"caf\u00e9 cr\u00e8me \u20ac 12\r\nsecond line\n",
    L"\U0001F600 and \u4e2d\u6587",
    L"",
};

std::string Utf8(const std::wstring& w) {
    std::string s;
    for (wchar_t wc : w) {
        auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

}  // namespace

TEST(PythonInterop, MarkedTextBothWays) {
    ScratchDir dir;
    // Python writes each text with its 'utf-16' codec (FF FE mark on this machine) and its
    // 'utf-8-sig' codec (EF BB BF); the texts travel as UTF-8 arguments.
    const char* write =
        "import sys\n"
        "d = sys.argv[1]\n"
        "for i, t in enumerate(sys.argv[2:]):\n"
        "    open(f'{d}/py16_{i}', 'w', encoding='utf-16', newline='').write(t)\n"
        "    open(f'{d}/py8_{i}', 'w', encoding='utf-8-sig', newline='').write(t)\n"
        "print('ok')\n";
    std::vector<std::string> args{dir.path()};
    for (const auto& t : kTexts) args.push_back(Utf8(t));
    auto written = Python(write, args);
    if (!written) GTEST_SKIP() << "python3 is not available";

    size_t blocks = yvhost::LiveBlocks();
    {
        yvhost::Host host;
        std::string error;
        ASSERT_TRUE(host.Load(&error)) << error;
        for (size_t i = 0; i < std::size(kTexts); ++i) {
            for (const char* kind : {"py16_", "py8_"}) {
                const std::string path = dir.file(kind + std::to_string(i));
                std::vector<Value> a{Value::FromString(std::wstring(path.begin(), path.end()))};
                auto r = host.Call(L"fChargeTexte", a);
                EXPECT_FALSE(r.Failed()) << path;
                EXPECT_EQ(r.value.text, kTexts[i]) << path;
            }
            const std::string ours = dir.file("ours_" + std::to_string(i));
            std::vector<Value> s{Value::FromString(std::wstring(ours.begin(), ours.end())),
                                 Value::FromString(kTexts[i])};
            EXPECT_TRUE(host.Call(L"fSauveTexte", s).value.integer);
        }
        host.Unload();
    }
    EXPECT_EQ(yvhost::LiveBlocks(), blocks);

    // Python reads our files with the 'utf-16' codec and prints them back in UTF-8, one per
    // line, with line ends escaped.
    const char* read =
        "import sys\n"
        "for p in sys.argv[1:]:\n"
        "    t = open(p, encoding='utf-16', newline='').read() if open(p, 'rb').read() else ''\n"
        "    sys.stdout.buffer.write(t.replace('\\r', '<CR>').replace('\\n', "
        "'<LF>').encode('utf-8') + b'\\n')\n";
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(kTexts); ++i)
        paths.push_back(dir.file("ours_" + std::to_string(i)));
    auto back = Python(read, paths);
    ASSERT_TRUE(back.has_value());
    std::string expected;
    for (const auto& t : kTexts) {
        std::string u = Utf8(t);
        std::string e;
        for (char c : u)
            e += c == '\r'   ? std::string("<CR>")
                 : c == '\n' ? std::string("<LF>")
                             : std::string(1, c);
        expected += e + "\n";
    }
    EXPECT_EQ(*back, expected);
}
