// What the file functions ask of the running program: elements of the project's libraries
// ("YVL:" names), the user's interruption, and a procedure following a split or a join.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <span>

#include <gtest/gtest.h>

#include "scratch.h"
#include "../support/host_test.h"

// Declared with C linkage so the test can call it directly. The tests set a count before a call
// and pass -1 afterwards to clear it. With 3 the block search reports no match, with 2 the tree
// copy keeps two files, and with 1 the split stops after its first piece.
extern "C" void yvhost_InterruptionApres(int64_t n);

using yvhost::Value;
using yvtest::ReadBytes;
using yvtest::ScratchDir;
using yvtest::WriteBytes;

namespace {

// Each byte becomes one wide character, so a multibyte UTF-8 name would not arrive as its
// characters. The names used here are ASCII.
Value S(const std::string& s) {
    return Value::FromString(std::wstring(s.begin(), s.end()));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}
// stat follows links, so a dangling link counts as absent.
bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}
// The i / 4099 term shifts the sequence every 4099 bytes, so a block written at the wrong offset
// does not compare equal. For example, i = 1 gives 131, and i = 4099 gives (536969 + 1) & 0xFF =
// 138, where 131 * i alone would give 137.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return s;
}

class HostServices : public yvtest::HostTest {
  protected:
    // This runs even when an ASSERT left the test early, so no later test starts with an
    // interruption pending or a library variable pointing at removed folders.
    void TearDown() override {
        yvhost_InterruptionApres(-1);
        unsetenv("YV_PROJECT_LIBRARY");
        yvtest::HostTest::TearDown();
    }
    // gtest builds a new fixture for each test, so each test gets its own directory.
    ScratchDir dir;
};

TEST_F(HostServices, LibraryElements) {
    const std::string lib0 = dir.file("lib0"), lib1 = dir.file("lib1");
    std::filesystem::create_directories(lib0 + "/sub");
    std::filesystem::create_directories(lib1);
    // The literal is split because a following 'A' would be read as another hex digit of \xFE. The
    // length 6 keeps the embedded NULs. The bytes are a UTF-16LE byte order mark then "AB", and
    // fChargeTexte must return L"AB" without the mark.
    WriteBytes(lib0 + "/notes.txt", std::string("\xFF\xFE"
                                                "A\0B\0",
                                                6));
    WriteBytes(lib0 + "/sub/plain.txt", "plain");
    WriteBytes(lib1 + "/data.bin", std::string("\x00\x01\x02\x03\x04\x05", 6));
    // This file lies outside both library folders, as the target of the escape attempts below.
    WriteBytes(dir.file("secret.txt"), "secret");
    // Folders are joined with ':'. A number in the name picks one of them by position: 0 is lib0
    // and 1 is lib1.
    setenv("YV_PROJECT_LIBRARY", (lib0 + ":" + lib1).c_str(), 1);

    struct Case {
        const wchar_t* function;
        std::vector<Value> args;
        std::wstring text;  // fChargeTexte
        std::string bytes;  // fChargeBuffer
    };
    // In the last two cases, (2, 3) reads 3 bytes from offset 2 of the 6-byte file, giving 02 03
    // 04. Offset 9 lies past the end and still succeeds with no bytes.
    const std::vector<Case> cases = {
        {L"fChargeTexte", {S("YVL:notes.txt")}, L"AB", ""},
        {L"fChargeTexte", {S("YVL:0:notes.txt")}, L"AB", ""},
        {L"fChargeTexte", {S("YVL:sub/plain.txt")}, L"plain", ""},
        {L"fChargeBuffer", {S("YVL:1:data.bin")}, L"", std::string("\x00\x01\x02\x03\x04\x05", 6)},
        {L"fChargeBuffer", {S("YVL:1:data.bin"), I(2), I(3)}, L"", "\x02\x03\x04"},
        {L"fChargeBuffer", {S("YVL:1:data.bin"), I(9)}, L"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args[0].text.begin(), c.args[0].text.end()));
        auto r = Call(c.function, c.args);
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.level, 1) << r.code;
        // function is a raw pointer, so it is wrapped in a view to compare the characters rather
        // than the addresses.
        if (std::wstring_view(c.function) == L"fChargeTexte")
            EXPECT_EQ(r.value.text, c.text);
        else
            EXPECT_EQ(r.value.bytes, c.bytes);
    }
    // Missing elements, libraries and names that would leave the library: 81917, nothing read.
    for (const char* name :
         {"YVL:absent.txt", "YVL:2:notes.txt", "YVL:../secret.txt", "YVL:1:../lib0/notes.txt",
          "YVL:sub/../../secret.txt", "YVL:", "YVL:-1:notes.txt", "YVL:sub"}) {
        // The list covers a library index with no folder (2), an empty name, a negative index, a
        // name climbing out through "..", and a name that is a directory.
        SCOPED_TRACE(name);
        auto r = Call(L"fChargeBuffer", {S(name)});
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.code, 81917u);
        EXPECT_TRUE(r.value.bytes.empty());
    }
    // A host without library folders has no element at all.
    unsetenv("YV_PROJECT_LIBRARY");
    // The same name that was found above now fails, because the variable that listed the folders
    // is gone.
    EXPECT_EQ(Call(L"fChargeTexte", {S("YVL:notes.txt")}).code, 81917u);
}

TEST_F(HostServices, InterruptedSearchCopyAndSplit) {
    // fCherche: the value sits near the end of a file of many blocks.
    const std::string big = dir.file("big.bin");
    // 2,000,000 bytes make the search run over many blocks before it reaches the match at
    // 1,900,000.
    std::string content(2'000'000, 'a');
    content.replace(1'900'000, 6, "needle");
    WriteBytes(big, content);
    auto r = Call(L"fOuvre", {S(big), I(1)});
    const int64_t h = r.value.integer;
    EXPECT_EQ(Call(L"fCherche", {I(h), Value::FromAnsi("needle")}).value.integer, 1'900'000);
    yvhost_InterruptionApres(3);
    r = Call(L"fCherche", {I(h), Value::FromAnsi("needle")});
    // An interrupted search reads as "not found" at level 1, like the call above.
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.level, 1);
    // Cleared first so that fFerme itself is not interrupted.
    yvhost_InterruptionApres(-1);
    Call(L"fFerme", {I(h)});

    // A tree copy stops before its third file; the files copied are whole.
    std::filesystem::create_directories(dir.file("tree"));
    for (int i = 0; i < 5; ++i) WriteBytes(dir.file("tree/f" + std::to_string(i)), Pattern(5000));
    yvhost_InterruptionApres(2);
    r = Call(L"fCopieFichier", {S(dir.file("tree/*")), S(dir.file("copy/")),
                                Value::FromString(L"record"), I(0), I(1)});
    EXPECT_FALSE(r.value.integer);
    yvhost_InterruptionApres(-1);
    int copied = 0;
    // directory_iterator throws if copy/ was never created, so this loop also needs the copy to
    // have started.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("copy"))) {
        ++copied;
        EXPECT_EQ(ReadBytes(e.path().string()), Pattern(5000)) << e.path();
    }
    EXPECT_EQ(copied, 2);

    // A split interrupted after its first 8 MiB piece: no part left, the source as it was.
    const std::string src = dir.file("src.bin"), whole = Pattern(20 << 20);
    WriteBytes(src, whole);
    yvhost_InterruptionApres(1);
    r = Call(L"fDecoupe", {S(src), I(5 << 20)});
    EXPECT_EQ(r.value.integer, 0);
    EXPECT_EQ(r.level, 1);
    // ".00" + i builds the part names only up to nine parts; four are needed here.
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Exists(src + ".00" + std::to_string(i))) << i;
    EXPECT_EQ(ReadBytes(src), whole);

    // The same with the removal of the source: every byte is in the source or in whole parts.
    yvhost_InterruptionApres(2);
    r = Call(L"fDecoupe", {S(src), I(5 << 20), S(src), I(1)});
    EXPECT_EQ(r.value.integer, 0);
    std::string rebuilt = ReadBytes(src);
    // The remaining source comes first in the rebuild. So this passes only if the parts left are
    // the last ones and the source was cut just before them: with only .004 present, the source
    // must hold 15 MiB.
    for (int i = 1; i <= 4; ++i) {
        const std::string part = src + ".00" + std::to_string(i);
        if (Exists(part)) {
            EXPECT_EQ(ReadBytes(part).size(), size_t{5 << 20});
            rebuilt += ReadBytes(part);
        }
    }
    EXPECT_EQ(rebuilt, whole);
    EXPECT_LT(ReadBytes(src).size(), whole.size());  // it did shorten the source
    yvhost_InterruptionApres(-1);

    // An interrupted join leaves no destination.
    std::filesystem::remove(src);
    for (int i = 1; i <= 4; ++i) std::filesystem::remove(src + ".00" + std::to_string(i));
    WriteBytes(src, whole);
    // A clean split rebuilds the four parts that the join reads.
    ASSERT_EQ(Call(L"fDecoupe", {S(src), I(5 << 20)}).value.integer, 4);
    yvhost_InterruptionApres(1);
    r = Call(L"fRegroupe", {S(src), S(dir.file("joined.bin"))});
    EXPECT_FALSE(r.value.integer);
    EXPECT_FALSE(Exists(dir.file("joined.bin")));
    // Nothing whose name contains "joined", such as a partial or temporary file, may be left.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("joined"), std::string::npos) << e.path();
}

TEST_F(HostServices, SplitAndJoinProgress) {
    const std::string src = dir.file("p.bin"), whole = Pattern(20 << 20);
    WriteBytes(src, whole);
    std::vector<std::pair<int64_t, int64_t>> seen;
    std::wstring name;
    // The procedure receives a name, a count done and a total. Returning true lets the operation
    // go on.
    m_host.DefineProcedure(L"gauge", [&](std::span<const Value> a) {
        EXPECT_EQ(a.size(), 3u);
        // Guards the indexing below when the argument count check has already failed.
        if (a.size() < 3) return Value::FromBool(false);
        name = a[0].text;
        seen.emplace_back(a[1].integer, a[2].integer);
        return Value::FromBool(true);
    });
    auto r = Call(L"fDecoupe", {S(src), I(5 << 20), S(src), I(0), Value::FromString(L"gauge")});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.integer, 4);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(name, std::wstring(src.begin(), src.end()));
    // Progress must strictly increase from call to call.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
    // The last report is done == total == 20 MiB.
    EXPECT_EQ(seen.back(), std::make_pair(int64_t{20 << 20}, int64_t{20 << 20}));

    seen.clear();
    const std::string joined = dir.file("j.bin");
    r = Call(L"fRegroupe", {S(src), S(joined), I(0), Value::FromString(L"gauge")});
    EXPECT_TRUE(r.value.integer);
    EXPECT_EQ(ReadBytes(joined), whole);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, int64_t{20 << 20});

    // A gauge answering false stops the join: no destination.
    std::filesystem::remove(joined);
    r = Call(L"fRegroupe", {S(src), S(joined), I(0), Value::FromString(L"after:0")});
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(r.level, 1);
    EXPECT_FALSE(Exists(joined));
    // A procedure the program does not have: an error, nothing done.
    r = Call(L"fRegroupe", {S(src), S(joined), I(0), Value::FromString(L"no such procedure")});
    EXPECT_FALSE(r.value.integer);
    // An unknown procedure is refused with 81915 before any destination is created.
    EXPECT_EQ(r.code, 81915u);
    EXPECT_FALSE(Exists(joined));
}

}  // namespace
