// Whole-file helpers: marks, UTF-16LE, loading, safe replacement and appending.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/disk_file.h"
#include "files/text_file.h"
#include "scratch.h"

using namespace yv::files;
using yvtest::ReadBytes;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

// A mark counts only when all its bytes are present. For example, "\xEF\xBB" (two of the three
// UTF-8 bytes) and a lone "\xFF" give AUCUNE. The big-endian order FE FF is not taken as a mark,
// and empty input gives AUCUNE.
TEST(TextFile, MarksAreRecognisedOnlyWhole) {
    struct Case {
        std::string bytes;
        eMarque mark;
    } cases[] = {
        {"\xEF\xBB\xBF", eMarque::UTF8},
        {"\xEF\xBB\xBF"
         "C",
         eMarque::UTF8},
        {"\xEF\xBB", eMarque::AUCUNE},
        {"\xFF\xFE", eMarque::UTF16LE},
        {"\xFF\xFE"
         "A",
         eMarque::UTF16LE},
        {"\xFF", eMarque::AUCUNE},
        {"\xFE\xFF"
         "A",
         eMarque::AUCUNE},
        {"", eMarque::AUCUNE},
    };
    for (const Case& c : cases) {
        auto p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // The message shows the size rather than the bytes, which would print unreadably.
        EXPECT_EQ(DetecteMarque(p, c.bytes.size()), c.mark) << c.bytes.size();
    }
}

TEST(TextFile, Utf16RoundTripWithSurrogatesAndLoneUnits) {
    const std::wstring text = L"A\u00e9\u20ac\U0001F600z";
    // Each unit is written low byte first: é U+00E9 becomes E9 00, € U+20AC becomes AC 20, and
    // U+1F600 becomes the pair D83D DE00, written 3D D8 00 DE. That makes six units, or 12 bytes.
    std::string bytes = EncodeUTF16LE(text.data(), text.size());
    EXPECT_EQ(bytes, std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE"
                                 "z\0",
                                 12));
    // Half the byte count is an upper bound on the output, since a pair decodes to a single
    // wchar_t; the buffer is then cut to the count returned.
    std::wstring back(bytes.size() / 2, L'\0');
    back.resize(nDecodeUTF16LE(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               back.data()));
    EXPECT_EQ(back, text);
    // A lone high surrogate is kept; an odd last byte is dropped.
    std::string lone(
        "\x3D\xD8"
        "A\0"
        "B",
        5);
    // The five bytes hold two whole units and a trailing "B", so two characters come out.
    std::wstring out(3, L'\0');
    out.resize(nDecodeUTF16LE(reinterpret_cast<const unsigned char*>(lone.data()), lone.size(),
                              out.data()));
    EXPECT_EQ(out, std::wstring({static_cast<wchar_t>(0xD83D), L'A'}));
}

// The cases trace ChargeFichier(path, start, size). A size of -1 reads to the end, so {3, -1}
// gives "3456789". A start at or past the end, or a size of 0, gives an empty content and still
// returns OK. A missing file gives ECHEC with ENOENT and MSG_OUVERTURE.
TEST(TextFile, LoadWholeOrPartAndMissingFile) {
    ScratchDir dir;
    WriteBytes(dir.file("f"), "0123456789");
    struct Case {
        int64_t start, size;
        std::string expected;
    } cases[] = {{0, -1, "0123456789"}, {3, -1, "3456789"}, {3, 2, "34"},
                 {10, -1, ""},          {12, 5, ""},        {0, 0, ""}};
    for (const Case& c : cases) {
        SContenu content;
        CStreamError err;
        ASSERT_EQ(ChargeFichier(dir.wfile("f"), c.start, c.size, content, err), eChargement::OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(content.p.get()), content.n), c.expected)
            << c.start;
    }
    SContenu content;
    CStreamError err;
    EXPECT_EQ(ChargeFichier(dir.wfile("missing"), 0, -1, content, err), eChargement::ECHEC);
    EXPECT_EQ(err.nSysteme, static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(err.nMessage, MSG_OUVERTURE);
}

TEST(TextFile, ReplaceKeepsModeFollowsLinksAndLeavesNoTemporary) {
    ScratchDir dir;
    WriteBytes(dir.file("f"), "old");
    ASSERT_EQ(chmod(dir.file("f").c_str(), 0640), 0);
    ASSERT_EQ(symlink("f", dir.file("link").c_str()), 0);
    CStreamError err;
    // The two parts are written one after the other, and the write goes through the link to "f".
    ASSERT_TRUE(bRemplaceFichier(dir.wfile("link"), "new ", "content", err));
    EXPECT_EQ(ReadBytes(dir.file("f")), "new content");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file, and an empty content.
    ASSERT_TRUE(bRemplaceFichier(dir.wfile("g"), "", "", err));
    EXPECT_EQ(ReadBytes(dir.file("g")), "");
    int count = 0;
    // The three entries are f, link and g, so a temporary file left by any replacement would raise
    // the count.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++count;
    EXPECT_EQ(count, 3);
    // A name in a directory that does not exist fails with the creation message.
    EXPECT_FALSE(bRemplaceFichier(dir.wfile("no/such"), "x", "", err));
    EXPECT_EQ(err.nMessage, MSG_CREATION);
}

// The limit is set in a forked child so that it binds only that process. SIGXFSZ is ignored there
// so that an oversized write fails with an error instead of ending the process. The child reports
// two characters through the pipe: whether the replacement succeeded, and 'w' if the error was
// MSG_ECRITURE.
TEST(TextFile, ReplaceThatRunsOutOfSpaceKeepsTheOldFile) {
    // The file-size limit makes every write past 4096 bytes fail, as a full disk would.
    ScratchDir dir;
    const std::string old = "precious old content";
    WriteBytes(dir.file("f"), old);
    int res[2];
    ASSERT_EQ(pipe(res), 0);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {
            4096, 4096
        };
        setrlimit(RLIMIT_FSIZE, &rl);
        CStreamError err;
        // At 10000 bytes, the content is well past the 4096-byte limit.
        bool ok = bRemplaceFichier(dir.wfile("f"), std::string(10000, 'n'), "", err);
        char out[2] = {ok ? 'y' : 'n', err.nMessage == MSG_ECRITURE ? 'w' : '?'};
        if (write(res[1], out, 2) != 2) _exit(1);
        _exit(0);
    }
    close(res[1]);
    char out[2] = {};
    EXPECT_EQ(read(res[0], out, 2), 2);
    close(res[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(out[0], 'n');
    EXPECT_EQ(out[1], 'w');
    EXPECT_EQ(ReadBytes(dir.file("f")), old);
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++count;
    // Only "f" may remain after the failed replacement.
    EXPECT_EQ(count, 1) << "temporary file left behind";
}

// The file's own start decides the encoding of the appended text. A new file given Unicode text
// gets FF FE, then h 00 E9 00. The ANSI text "\xE9!" in code page 1252 then follows as E9 00 21
// 00, giving 10 bytes in all.
TEST(TextFile, AppendTextInTheFilesOwnKind) {
    ScratchDir dir;
    CStreamError err;
    const std::wstring w = L"h\u00e9";
    // An empty (new) file receiving Unicode text gets the mark; ANSI text then follows in UTF-16.
    ASSERT_TRUE(bAjouteTexte(dir.wfile("u"), true, w.data(), w.size(), "", 1252, err));
    ASSERT_TRUE(bAjouteTexte(dir.wfile("u"), false, nullptr, 0, "\xE9!", 1252, err));
    EXPECT_EQ(ReadBytes(dir.file("u")), std::string("\xFF\xFEh\0\xE9\0\xE9\0!\0", 10));
    // An ANSI file receives Unicode text converted to the code page.
    WriteBytes(dir.file("a"), "x");
    // "a" starts with "x" and no mark, so "hé" is converted to code page 1252 as h and E9, and the
    // ANSI "z" follows unchanged.
    ASSERT_TRUE(bAjouteTexte(dir.wfile("a"), true, w.data(), w.size(), "", 1252, err));
    ASSERT_TRUE(bAjouteTexte(dir.wfile("a"), false, nullptr, 0, "z", 1252, err));
    EXPECT_EQ(ReadBytes(dir.file("a")), "xh\xE9z");
    // A UTF-8-marked file counts as Unicode (the text goes in UTF-16LE).
    WriteBytes(dir.file("8"), "\xEF\xBB\xBF");
    // Only one unit, 'h', is appended after the UTF-8 mark.
    ASSERT_TRUE(bAjouteTexte(dir.wfile("8"), true, w.data(), 1, "", 1252, err));
    EXPECT_EQ(ReadBytes(dir.file("8")), std::string("\xEF\xBB\xBFh\0", 5));
    // Raw bytes.
    ASSERT_TRUE(bAjouteFichier(dir.wfile("b"), "", err));
    EXPECT_EQ(ReadBytes(dir.file("b")), "");
    // The explicit length keeps the embedded null byte.
    ASSERT_TRUE(bAjouteFichier(dir.wfile("b"), std::string("\0\1", 2), err));
    ASSERT_TRUE(bAjouteFichier(dir.wfile("b"), "\2", err));
    EXPECT_EQ(ReadBytes(dir.file("b")), std::string("\0\1\2", 3));
}

// With 2^19 units of two bytes each, the first 1 MiB block ends after unit 2^19 - 1. The pair
// placed there splits across the two blocks, and i is advanced past its second unit. The expected
// text is therefore one character shorter than the unit count, and the odd trailing "Z" is
// dropped.
TEST(TextFile, Utf16FileDecodedAcrossBlockEdges) {
    // A surrogate pair cut by the end of the first 1 MiB block, and an odd last byte.
    ScratchDir dir;
    const size_t units = (size_t{1} << 19) + 3;
    std::string bytes;
    std::wstring expected;
    for (size_t i = 0; i < units; ++i) {
        if (i == (size_t{1} << 19) - 1) {
            bytes += std::string("\x3D\xD8\x00\xDE", 4);
            expected += static_cast<wchar_t>(0x1F600);
            ++i;
            continue;
        }
        bytes += static_cast<char>('a' + i % 26);
        bytes += '\0';
        expected += static_cast<wchar_t>('a' + i % 26);
    }
    WriteBytes(dir.file("u"), bytes + "Z");
    CDiskFile f;
    ASSERT_TRUE(f.bOpen(dir.wfile("u"), IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    std::wstring out(units, L'\0');
    int64_t n = nDecodeFichierUTF16(f, out.data(), out.size());
    ASSERT_EQ(n, static_cast<int64_t>(expected.size()));
    out.resize(static_cast<size_t>(n));
    // EXPECT_TRUE on the comparison keeps a failure from printing both megabyte strings.
    EXPECT_TRUE(out == expected);
}

// Only the exact prefix "YVL:" at the start marks an element. A decimal number followed by ':'
// selects the library; otherwise the library is 0 and the whole remainder is the name. A number
// must fit in 32 bits, so 99999999999 stays part of the name.
TEST(TextFile, LibraryElementNames) {
    struct Case {
        const wchar_t* name;
        bool element;
        int32_t library;
        const wchar_t* rest;
    };
    const Case cases[] = {
        {L"YVL:notes.txt", true, 0, L"notes.txt"},
        {L"YVL:3:notes.txt", true, 3, L"notes.txt"},
        {L"YVL:-1:x", true, -1, L"x"},
        {L"YVL:12", true, 0, L"12"},                        // a number without ":" is the name
        {L"YVL:a:b", true, 0, L"a:b"},                      // so is a name holding ":"
        {L"YVL:99999999999:x", true, 0, L"99999999999:x"},  // beyond 32 bits: not a number
        {L"YVL:", true, 0, L""},
        {L"yvl:notes.txt", false, 0, L""},
        {L"/tmp/YVL:notes.txt", false, 0, L""},
    };
    for (const auto& c : cases) {
        int32_t n = 0;
        std::wstring rest;
        ASSERT_EQ(bNomElementBibliotheque(c.name, n, rest), c.element);
        // The library and rest are left unchecked for names that are not elements.
        if (!c.element) continue;
        EXPECT_EQ(n, c.library);
        EXPECT_EQ(rest, c.rest);
    }
}
