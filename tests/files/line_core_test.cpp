// Line readers over a disk file: terminators, long lines, separators across the read-ahead
// buffer, and other operations mixed with line reads.
#include <gtest/gtest.h>

#include <vector>

#include "files/disk_file.h"
#include "files/line_reader.h"
#include "scratch.h"

using namespace yv::files;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

std::string U16(const std::string& ascii) {
    std::string s;
    for (char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

enum Reader { LF, ANY, SEP, VIEW };

std::vector<std::string> ReadAll(const std::string& path, bool unicode, Reader how,
                                 const std::string& sep = "", int64_t start = 0) {
    CDiskFile f;
    std::wstring w(path.begin(), path.end());
    EXPECT_TRUE(f.bOpen(w, IXStream::ACCESS_LECTURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    EXPECT_TRUE(f.bSeek(start, IXStream::SEEK_DEBUT));
    std::vector<std::string> lines;
    std::string line;
    for (int guard = 0; guard < 100000; ++guard) {
        if (how == VIEW) {  // the line as seen before the stream moves past it
            SLigneVue l;
            const eLecture e = LitLigneVue(f, unicode, line, l);
            if (e != eLecture::LIGNE) break;
            lines.emplace_back(l.vLigne);
            EXPECT_TRUE(bFinitLigne(f, l));
            continue;
        }
        eLecture e = how == LF    ? LitLigne(f, unicode, line)
                     : how == ANY ? LitLigneTexte(f, unicode, line)
                                  : LitJusquA(f, unicode, sep, line);
        if (e != eLecture::LIGNE) break;
        lines.push_back(line);
    }
    return lines;
}

using V = std::vector<std::string>;

}  // namespace

TEST(LineReader, TerminatorsOfEachReader) {
    ScratchDir dir;
    struct Case {
        std::string bytes;
        V lf;   // LitLigne: LF or CR LF
        V any;  // LitLigneTexte: CR, LF or CR LF
    } cases[] = {
        {"a\r\nb", {"a", "b"}, {"a", "b"}}, {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a\rb\r"}, {"a", "b"}}, {"", {}, {}},
        {"\n\n", {"", ""}, {"", ""}},       {"x\r\r\ny", {"x\r", "y"}, {"x", "", "y"}},
        {"last", {"last"}, {"last"}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.file("a"), c.bytes);
        EXPECT_EQ(ReadAll(dir.file("a"), false, LF), c.lf) << c.bytes;
        EXPECT_EQ(ReadAll(dir.file("a"), false, VIEW), c.lf) << c.bytes;
        EXPECT_EQ(ReadAll(dir.file("a"), false, ANY), c.any) << c.bytes;
        WriteBytes(dir.file("u"), U16(c.bytes));
        V lf16, any16;
        for (auto& l : c.lf) lf16.push_back(U16(l));
        for (auto& l : c.any) any16.push_back(U16(l));
        EXPECT_EQ(ReadAll(dir.file("u"), true, LF), lf16) << c.bytes;
        EXPECT_EQ(ReadAll(dir.file("u"), true, VIEW), lf16) << c.bytes;
        EXPECT_EQ(ReadAll(dir.file("u"), true, ANY), any16) << c.bytes;
    }
    // In UTF-16 a 0A byte at an odd offset is not a line feed: U+0A41 then U+000A.
    WriteBytes(dir.file("odd"), std::string("\x41\x0A\x0A\x00z\x00", 6));
    for (Reader how : {LF, VIEW})
        EXPECT_EQ(ReadAll(dir.file("odd"), true, how),
                  (V{std::string("\x41\x0A", 2), std::string("z\0", 2)}));
}

TEST(LineReader, LinesLongerThanTheBufferAndTerminatorsOnItsEdge) {
    ScratchDir dir;
    const size_t B = CDiskFile::kTailleApercu;
    const std::string longLine(B * 2 + 17, 'q');
    // A CR LF cut by the end of the buffer, then a long line, then a last line.
    std::string bytes = std::string(B - 1, 'a') + "\r\n" + longLine + "\n" + "end";
    WriteBytes(dir.file("l"), bytes);
    for (Reader how : {LF, VIEW})
        EXPECT_EQ(ReadAll(dir.file("l"), false, how),
                  (V{std::string(B - 1, 'a'), longLine, "end"}));
    EXPECT_EQ(ReadAll(dir.file("l"), false, ANY), (V{std::string(B - 1, 'a'), longLine, "end"}));
    // Unicode from an odd offset: units, and the CR LF pair, split by the end of the buffer.
    std::string first = U16(std::string(B / 2 - 1, 'b'));
    WriteBytes(dir.file("u"), "x" + first + U16("\r\nz"));
    for (Reader how : {LF, VIEW})
        EXPECT_EQ(ReadAll(dir.file("u"), true, how, "", 1), (V{first, U16("z")}));
    EXPECT_EQ(ReadAll(dir.file("u"), true, ANY, "", 1), (V{first, U16("z")}));
}

TEST(LineReader, SeparatorFoundAcrossTheBufferEdge) {
    ScratchDir dir;
    const size_t B = CDiskFile::kTailleApercu;
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}}) {
        std::string bytes = std::string(B - cut, 'a') + "<|>" + "b<|>" + "c";
        WriteBytes(dir.file("s"), bytes);
        EXPECT_EQ(ReadAll(dir.file("s"), false, SEP, "<|>"),
                  (V{std::string(B - cut, 'a'), "b", "c"}))
            << cut;
    }
    WriteBytes(dir.file("s"), U16("a;b;;c"));
    EXPECT_EQ(ReadAll(dir.file("s"), true, SEP, U16(";")), (V{U16("a"), U16("b"), "", U16("c")}));
    // An 8-bit separator byte inside a UTF-16 unit does not split it.
    WriteBytes(dir.file("s"), std::string("\x3B\x01;\x00", 4));
    EXPECT_EQ(ReadAll(dir.file("s"), true, SEP, std::string(";\0", 2)),
              (V{std::string("\x3B\x01", 2)}));
}

TEST(LineReader, ReadsWritesAndSeeksMixWithLineReads) {
    ScratchDir dir;
    WriteBytes(dir.file("m"), "one\ntwo\nthree\n");
    CDiskFile f;
    ASSERT_TRUE(f.bOpen(dir.wfile("m"), IXStream::ACCESS_LECTURE_ECRITURE, IXStream::SHARE_AUCUN,
                        IXStream::CREATE_EXISTANT, IXStream::FLAG_AUCUN, nullptr));
    std::string line;
    ASSERT_EQ(LitLigne(f, false, line), eLecture::LIGNE);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(f.oGetOffset(), 4);
    char c[3];
    ASSERT_TRUE(f.bRead(c, 3, nullptr));
    EXPECT_EQ(std::string(c, 3), "two");
    ASSERT_TRUE(f.bWrite("!", 1, nullptr));  // replaces the LF after "two"
    ASSERT_EQ(LitLigne(f, false, line), eLecture::LIGNE);
    EXPECT_EQ(line, "three");
    EXPECT_EQ(LitLigne(f, false, line), eLecture::FIN);
    ASSERT_TRUE(f.bSeek(0, IXStream::SEEK_DEBUT));
    ASSERT_EQ(LitLigne(f, false, line), eLecture::LIGNE);
    ASSERT_EQ(LitLigne(f, false, line), eLecture::LIGNE);
    EXPECT_EQ(line, "two!three");
    EXPECT_EQ(f.oGetSize(), 14);
    EXPECT_EQ(f.oGetOffset(), 14);
}
