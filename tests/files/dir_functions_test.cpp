// The listing, path, directory, copy, split and comparison functions through the substitute host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <span>
#include <sstream>

#include "../support/host_test.h"
#include "files/paths.h"
#include "listing_scratch.h"

using f2test::Exists;
using f2test::Mode;
using f2test::ReadFile;
using f2test::Scratch;
using yvhost::Value;

namespace {

// Wraps a narrow path as a string argument in the display form NomAffiche gives it, so the paths
// passed in match the text the functions return and that W builds for comparison.
Value S(const std::string& s) {
    return Value::FromString(yv::files::NomAffiche(s));
}
Value I(int64_t n) {
    return Value::FromInt(n);
}

// Splits a returned listing on "\r\n", the separator between entries. Empty text gives no entries
// at all, while a trailing "\r\n" would give a final empty entry, so the size checks below count
// that too.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> v;
    size_t start = 0;
    // The emptiness test keeps an empty listing from becoming one empty line. For "a\r\nb", the
    // first pass takes "a" and moves start to 3, and the second finds no separator, takes "b" and
    // stops.
    while (start <= text.size() && !text.empty()) {
        const size_t end = text.find(L"\r\n", start);
        v.push_back(
            text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 2;
    }
    return v;
}

// The form in which the functions report a path, used to build expected values.
std::wstring W(const std::string& s) {
    return yv::files::NomAffiche(s);
}

// Each test gets a fresh fixture and with it its own Scratch directory, so files written by one
// test never reach another.
class DirFunctions : public yvtest::HostTest {
  protected:
    // Calls a function that must succeed. r.Ok() means the call was made at all, and its usage
    // text is printed otherwise. Level 1 is success, and the code and message are printed when it
    // is not. The result is returned so the caller can check its value.
    yvhost::CallResult Ok(const wchar_t* name, std::vector<Value> args) {
        auto r = Call(name, std::move(args));
        EXPECT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.level, 1) << name << ": " << r.code << " "
                              << std::string(r.message.begin(), r.message.end());
        return r;
    }
    // Checks a failure: the call is made, its level is 2 or higher and it carries exactly the
    // given code. The ASSERT leaves only this helper, not the test.
    void ExpectError(const wchar_t* name, std::vector<Value> args, uint32_t code) {
        auto r = Call(name, std::move(args));
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_GE(r.level, 2) << name;
        EXPECT_EQ(r.code, code) << name;
    }
    Scratch s;
};

}  // namespace

TEST_F(DirFunctions, ListingTextForms) {
    s.write("d/a.txt", "12345");
    s.write("d/.profile", "");
    s.write("d/e/b.txt", "xy");
    s.write("d/e/c.dat", "");
    s.mkdir("d/.h");
    s.write("d/.h/g.txt", "");
    const std::string d = s / "d";

    // The default walks subdirectories, hidden ones included: .h/g.txt is listed and a directory
    // name such as e is not.
    auto r = Ok(L"fListeFichier", {S(d + "/*.txt")});
    auto lines = Lines(r.value.text);
    EXPECT_EQ(std::set<std::wstring>(lines.begin(), lines.end()),
              (std::set<std::wstring>{W(d + "/a.txt"), W(d + "/e/b.txt"), W(d + "/.h/g.txt")}));

    // 0x2 keeps the listing to the starting directory, so e/b.txt drops out, while the hidden
    // .profile stays in.
    r = Ok(L"fListeFichier", {S(d + "/*"), I(0x2)});
    lines = Lines(r.value.text);
    EXPECT_EQ(std::set<std::wstring>(lines.begin(), lines.end()),
              (std::set<std::wstring>{W(d + "/a.txt"), W(d + "/.profile")}));

    // Detailed form: path, size, date, letters; hidden files flagged, or left out with 0x100.
    r = Ok(L"fListeFichier", {S(d + "/*"), I(0x10 | 0x2)});
    // Detailed lines are tab-separated. The date is checked only for its shape (14 digits), and
    // the other fields are joined with '|' for an exact set comparison.
    std::set<std::wstring> detailed;
    for (const auto& l : Lines(r.value.text)) {
        std::wistringstream in(l);
        std::wstring path, size, date, letters;
        std::getline(in, path, L'\t');
        std::getline(in, size, L'\t');
        std::getline(in, date, L'\t');
        std::getline(in, letters, L'\t');
        EXPECT_EQ(date.size(), 14u) << l;
        EXPECT_TRUE(std::all_of(date.begin(), date.end(), iswdigit)) << l;
        detailed.insert(path + L"|" + size + L"|" + letters);
    }
    // a.txt has no letters and .profile has H. With 0x2, nothing from e or .h appears.
    EXPECT_EQ(detailed, (std::set<std::wstring>{W(d + "/a.txt|5|"), W(d + "/.profile|0|H")}));
    // Recursive this time. 0x100 drops the hidden file .profile and 0x200 skips the hidden
    // directory .h, which leaves the three entries counted below.
    r = Ok(L"fListeFichier", {S(d + "/*"), I(0x10 | 0x100 | 0x200)});
    lines = Lines(r.value.text);
    EXPECT_EQ(lines.size(), 3u);  // a.txt, e/b.txt, e/c.dat
    for (const auto& l : lines) EXPECT_EQ(l.find(L".profile"), std::wstring::npos);

    // Directories only, recursively: e and .h, neither of which holds a subdirectory.
    r = Ok(L"fListeRepertoire", {S(d + "/*")});
    lines = Lines(r.value.text);
    EXPECT_EQ(std::set<std::wstring>(lines.begin(), lines.end()),
              (std::set<std::wstring>{W(d + "/e"), W(d + "/.h")}));

    // 0x100 and 0x200 belong to the detailed form of fListeFichier: every other form lists
    // hidden entries and walks hidden directories whatever they say.
    m_host.DefineProcedure(
        L"names", [&](std::span<const Value> a) { return Value::FromBool(a.size() >= 2); });
    // want is the number of lines for the text form. For the procedure form it is the count the
    // call returns, since "names" answers true for each entry.
    struct Form {
        const wchar_t* function;
        int options;
        bool procedure;
        size_t want;  // entries listed
    } forms[] = {
        {L"fListeFichier", 0x100, false, 5},  // a, .profile, e/b, e/c, .h/g
        {L"fListeFichier", 0x200, false, 5},
        {L"fListeFichier", 0x100 | 0x200, true, 5},  // through a procedure
        {L"fListeRepertoire", 0x200 | 0x100, false, 2},
        {L"fListeRepertoire", 0x200 | 0x100 | 0x10, true, 2},
        {L"fListeFichier", 0x10 | 0x100, false, 4},  // detailed: without .profile
        {L"fListeFichier", 0x10 | 0x200, false, 4},  // detailed: without .h/g.txt
    };
    // Each row must list everything its want says, showing the options have no effect outside the
    // detailed form of fListeFichier.
    for (const auto& f : forms) {
        SCOPED_TRACE(testing::Message() << std::hex << f.options << " procedure " << f.procedure);
        if (f.procedure) {
            // Procedure form arguments: mask, procedure name, user value, then options.
            r = Ok(f.function, {S(d + "/*"), Value::FromString(L"names"), I(0), I(f.options)});
            EXPECT_EQ(static_cast<size_t>(r.value.integer), f.want);
        } else {
            r = Ok(f.function, {S(d + "/*"), I(f.options)});
            EXPECT_EQ(Lines(r.value.text).size(), f.want);
        }
    }

    // Nothing to list: empty, no error.  A mask longer than 260 characters: 80058.
    r = Ok(L"fListeFichier", {S(s / "none/*")});
    // A mask matching nothing gives empty text at level 1.
    EXPECT_EQ(r.value.text, L"");
    // "/" followed by 260 characters makes 261, one over the limit.
    ExpectError(L"fListeFichier", {S("/" + std::string(260, 'x'))}, 80058);
}

// parts is a bit mask that builds the result from pieces: 0x2 gives the directory with its
// trailing separator, 0x4 the name, 0x8 the extension from the last dot, and 0x1 adds nothing to
// these paths.
TEST_F(DirFunctions, PathParts) {
    struct Case {
        const wchar_t* path;
        int parts;
        const wchar_t* want;
    } cases[] = {
        {L"/a/b.c.d", 0x4 + 0x8, L"b.c.d"},
        {L"/a/b.c.d", 0x8, L".d"},
        {L"/a/b.c.d", 0x2, L"/a/"},
        {L"/a/b.c.d", 0xF, L"/a/b.c.d"},
        {L"c:\\x\\y.z", 0x2, L"c:\\x\\"},
        {L"/a/b/", 0x4, L""},
        {L"/a/b.c.d", 0x1, L""},
    };
    // For /a/b.c.d, 0x8 alone gives ".d" and 0x4+0x8 gives "b.c.d". A path ending in "/" has an
    // empty name.
    for (const auto& c : cases) {
        auto r = Ok(L"fExtraitChemin", {Value::FromString(c.path), I(c.parts)});
        EXPECT_EQ(r.value.text, c.want) << c.path << " " << c.parts;
    }
    // Masks outside 0..0xF (16 and -1) are refused with 80042.
    ExpectError(L"fExtraitChemin", {Value::FromString(L"/a"), I(16)}, 80042);
    ExpectError(L"fExtraitChemin", {Value::FromString(L"/a"), I(-1)}, 80042);
    // The length limit sits exactly at 260: 261 characters fail with 81834 and 260 pass.
    ExpectError(L"fExtraitChemin", {Value::FromString(std::wstring(261, L'a')), I(2)}, 81834);
    Ok(L"fExtraitChemin", {Value::FromString(std::wstring(260, L'a')), I(2)});

    // The pieces are joined with one separator each. "/a/" followed by "/b" gives "/a/b", not
    // "/a//b".
    auto r = Ok(L"fConstruitChemin", {Value::FromText(L"/a/"), Value::FromText(L"/b"),
                                      Value::FromText(L"c"), Value::FromText(L"d.txt")});
    EXPECT_EQ(r.value.text, L"/a/b/c/d.txt");
    // ".." and the trailing separator are resolved first: /a/b/../c/ becomes /a/c, whose parent is
    // /a. The parent of /a is the root.
    r = Ok(L"fRepParent", {Value::FromString(L"/a/b/../c/")});
    EXPECT_EQ(r.value.text, L"/a");
    r = Ok(L"fRepParent", {Value::FromString(L"/a")});
    EXPECT_EQ(r.value.text, L"/");
}

TEST_F(DirFunctions, DirectoriesAndSimpleFileOperations) {
    const std::string d = s / "x/y/z/";
    // Creates every missing level of x/y/z in one call.
    EXPECT_TRUE(Ok(L"fRepCree", {S(d)}).value.integer);
    EXPECT_TRUE(yv::files::bEstRepertoire(d));
    EXPECT_TRUE(Ok(L"fRepertoireExiste", {S(d)}).value.integer);
    // fRepCree_55 reports -1 for a directory that already exists and 0 when it made the directory.
    EXPECT_EQ(Ok(L"fRepCree_55", {S(d)}).value.integer, -1);
    EXPECT_EQ(Ok(L"fRepCree_55", {S(s / "new")}).value.integer, 0);

    s.write("x/f", "1");
    // Option 0x400 is refused outright with 80404.
    ExpectError(L"fRepSupprime", {S(s / "x"), I(0x400)}, 80404);
    // The root and a path holding ".." are refused with 80062 even with option 1.
    ExpectError(L"fRepSupprime", {Value::FromString(L"/"), I(1)}, 80062);
    ExpectError(L"fRepSupprime", {S(s / "x/.."), I(1)}, 80062);
    // Without option 1, a directory holding a file is refused and the file is kept.
    ExpectError(L"fRepSupprime", {S(s / "x")}, 80063);  // not empty
    EXPECT_TRUE(Exists(s / "x/f"));
    EXPECT_TRUE(Ok(L"fRepSupprime", {S(s / "x/*"), I(1)}).value.integer);
    EXPECT_FALSE(Exists(s / "x"));

    s.write("a", "A");
    s.write("b", "B");
    // An empty name is refused with 80059 before anything else.
    ExpectError(L"fRenomme", {S(""), S(s / "b")}, 80059);
    // Renaming onto an existing file fails at level 2 and returns false, and the target keeps its
    // content.
    auto r = Call(L"fRenomme", {S(s / "a"), S(s / "b")});  // never replaces
    EXPECT_EQ(r.level, 2);
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(ReadFile(s / "b"), "B");
    EXPECT_TRUE(Ok(L"fRenomme", {S(s / "a"), S(s / "c")}).value.integer);
    EXPECT_TRUE(Ok(L"fFichierExiste", {S(s / "c")}).value.integer);
    // fFichierExiste answers false for a directory and for an empty name.
    EXPECT_FALSE(Ok(L"fFichierExiste", {S(s.dir())}).value.integer);
    EXPECT_FALSE(Ok(L"fFichierExiste", {S("")}).value.integer);

    s.write("del/1.tmp", "");
    s.write("del/2.tmp", "");
    s.write("del/keep", "");
    s.mkdir("del/dir.tmp");
    // A pattern deletes matching files only: the directory dir.tmp matches *.tmp but stays.
    EXPECT_TRUE(Ok(L"fSupprime", {S(s / "del/*.tmp")}).value.integer);
    EXPECT_FALSE(Exists(s / "del/1.tmp"));
    EXPECT_TRUE(Exists(s / "del/keep"));
    EXPECT_TRUE(Exists(s / "del/dir.tmp"));
    // A pattern matching nothing gives false.
    EXPECT_FALSE(Call(L"fSupprime", {S(s / "del/*.none")}).value.integer);
    ExpectError(L"fSupprime", {S("")}, 80059);

    // Read-only attribute and dates.
    EXPECT_TRUE(Ok(L"fAttributLectureSeule", {S(s / "c"), Value::FromBool(true)}).value.integer);
    // Setting read-only clears every write bit of the mode.
    EXPECT_EQ(Mode(s / "c") & 0222, 0u);
    EXPECT_EQ(Ok(L"fAttribut", {S(s / "c")}).value.text, L"R");
    EXPECT_EQ(Ok(L"fAttribut", {S(s.dir())}).value.text, L"D");
    EXPECT_TRUE(Ok(L"fAttributLectureSeule", {S(s / "c"), Value::FromBool(false)}).value.integer);
    // With no second argument the call reports the current state, which is false after clearing.
    EXPECT_FALSE(Ok(L"fAttributLectureSeule", {S(s / "c")}).value.integer);

    // Sets the date and time from a 14-character value. fDate reads back the first 8 and fHeure
    // the next 6 followed by "00".
    Ok(L"fDateHeure", {S(s / "c"), Value::RecordArg(26, L"20200102030405")});
    EXPECT_EQ(Ok(L"fDate", {S(s / "c")}).value.text, L"20200102");
    EXPECT_EQ(Ok(L"fHeure", {S(s / "c")}).value.text, L"03040500");
    // Only the third slot is filled. Reading with "M" gives that date, while the time set before
    // stays as it was.
    Ok(L"fDate", {S(s / "c"), S(""), S("20211231"), S("")});
    EXPECT_EQ(Ok(L"fDate", {S(s / "c"), S("M")}).value.text, L"20211231");
    EXPECT_EQ(Ok(L"fHeure", {S(s / "c"), S("M")}).value.text, L"03040500");
}

TEST_F(DirFunctions, CopiesWithoutAShell) {
    s.write("src/f.txt", "data");
    s.mkdir("dir");
    // Onto an existing directory: inside it, under the source's name.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "src/f.txt"), S(s / "dir")}).value.integer);
    EXPECT_EQ(ReadFile(s / "dir/f.txt"), "data");
    // Onto a name ending with "/": a directory, created.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "src/f.txt"), S(s / "made/")}).value.integer);
    EXPECT_EQ(ReadFile(s / "made/f.txt"), "data");
    // Onto a file name: that file.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "src/f.txt"), S(s / "g.txt")}).value.integer);
    EXPECT_EQ(ReadFile(s / "g.txt"), "data");

    // A wildcard in the destination is refused with 80066, and no file of that literal name is
    // created.
    ExpectError(L"fCopieFichier", {S(s / "src/f.txt"), S(s / "d*")}, 80066);
    EXPECT_FALSE(Exists(s / "d*"));
    // A missing source gives 80067, an empty source 80059 and a destination over 260 characters
    // 80058.
    ExpectError(L"fCopieFichier", {S(s / "nothing"), S(s / "dir")}, 80067);
    ExpectError(L"fCopieFichier", {S(""), S(s / "dir")}, 80059);
    ExpectError(L"fCopieFichier", {S(s / "src/f.txt"), S("/" + std::string(261, 'a'))}, 80058);

    // Names a shell would run or split.
    const std::string nasty[] = {"$(touch X)", "`touch Y`", "a b", "-rf", "q'uote\"", "semi;rm"};
    // Each name is used both for a directory and for the file inside it, so copying meets it as
    // both.
    for (const auto& n : nasty) s.write("tree/" + n + "/" + n, n);
    s.write("tree/.hidden", "h");
    // Option 1 copies the tree recursively, hidden files included, with names kept byte for byte.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "tree"), S(s / "copy"), I(1)}).value.integer);
    for (const auto& n : nasty) EXPECT_EQ(ReadFile(s / ("copy/" + n + "/" + n)), n) << n;
    EXPECT_EQ(ReadFile(s / "copy/.hidden"), "h");
    EXPECT_TRUE(
        Ok(L"fCopieFichier", {S(s / "tree/$(touch X)/$(touch X)"), S(s / "one")}).value.integer);
    EXPECT_EQ(ReadFile(s / "one"), "$(touch X)");
    // No X may appear in the working directory, the scratch root or the tree, which would happen
    // if any name had been run by a shell.
    EXPECT_FALSE(Exists("X"));
    EXPECT_FALSE(Exists(s / "X"));
    EXPECT_FALSE(Exists(s / "tree/X"));

    // A pattern: the matching files into the destination directory.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "tree/*"), S(s / "flat")}).value.integer);
    EXPECT_TRUE(Exists(s / "flat/.hidden"));
    EXPECT_FALSE(Exists(s / "flat/a b"));  // a directory, not copied without option 1

    // fRepCopie: the content of a directory.
    EXPECT_TRUE(Ok(L"fRepCopie", {S(s / "tree"), S(s / "content"), I(1)}).value.integer);
    EXPECT_EQ(ReadFile(s / "content/a b/a b"), "a b");
    // A missing source gives 80062 here, where fCopieFichier gives 80067.
    ExpectError(L"fRepCopie", {S(s / "missing"), S(s / "content")}, 80062);
}

TEST_F(DirFunctions, DirectoryMoves) {
    s.write("m/f", "1");
    s.mkdir("empty");
    // Without option 1 a directory holding a file is not moved (80068), and the source is left
    // intact.
    ExpectError(L"fRepDeplace", {S(s / "m"), S(s / "moved")}, 80068);
    EXPECT_TRUE(Exists(s / "m/f"));
    EXPECT_TRUE(Ok(L"fRepDeplace", {S(s / "m"), S(s / "moved"), I(1)}).value.integer);
    EXPECT_EQ(ReadFile(s / "moved/f"), "1");
    EXPECT_FALSE(Exists(s / "m"));
    // Into an existing directory.
    EXPECT_TRUE(Ok(L"fRepDeplace", {S(s / "empty"), S(s / "moved")}).value.integer);
    EXPECT_TRUE(yv::files::bEstRepertoire(s / "moved/empty"));

    s.write("file", "F");
    s.write("target", "T");
    // Moving onto an existing file fails at level 2 and leaves the target's content unchanged.
    auto r = Call(L"fDeplaceFichier", {S(s / "file"), S(s / "target")});
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(ReadFile(s / "target"), "T");
    // A destination ending in "/" is a directory: the file goes inside it under its own name.
    EXPECT_TRUE(Ok(L"fDeplaceFichier", {S(s / "file"), S(s / "moved/")}).value.integer);
    EXPECT_EQ(ReadFile(s / "moved/file"), "F");
}

TEST_F(DirFunctions, SplitJoinAndCompare) {
    // 1000003 bytes in parts of 100000 makes 10 full parts plus one of 3 bytes, 11 in all.
    std::string data(1000003, '\0');
    std::mt19937 g(5);
    for (auto& c : data) c = static_cast<char>(g());
    s.write("big", data);
    // The base's directory must exist.
    ExpectError(L"fDecoupe", {S(s / "big"), I(100000), S(s / "p/part")}, 81863);
    s.mkdir("p");
    EXPECT_EQ(Ok(L"fDecoupe", {S(s / "big"), I(100000), S(s / "p/part")}).value.integer, 11);
    // Splitting again onto the same base is refused with 81850 because its parts already exist.
    ExpectError(L"fDecoupe", {S(s / "big"), I(100000), S(s / "p/part")}, 81850);
    // A part size of 0 is refused with 81848.
    ExpectError(L"fDecoupe", {S(s / "big"), I(0)}, 81848);
    ExpectError(L"fDecoupe", {S(""), I(10)}, 80059);
    // A base ending in "/" names a directory, not a file name, so 81864.
    ExpectError(L"fDecoupe", {S(s / "big"), I(10), S(s / "p/")}, 81864);

    // Joining onto an existing file is refused with 81855 without options.
    ExpectError(L"fRegroupe", {S(s / "p/part"), S(s / "big")}, 81855);
    EXPECT_TRUE(Ok(L"fRegroupe", {S(s / "p/part"), S(s / "joined")}).value.integer);
    EXPECT_TRUE(ReadFile(s / "joined") == data);
    // With 2|1 the join replaces big and removes the parts, so the next join finds none (81854).
    EXPECT_TRUE(Ok(L"fRegroupe", {S(s / "p/part"), S(s / "big"), I(2 | 1)}).value.integer);
    EXPECT_FALSE(Exists(s / "p/part.001"));
    ExpectError(L"fRegroupe", {S(s / "p/part"), S(s / "x")}, 81854);

    // fCompare gives 0 for equal content and 1 for a difference. A third argument of 5000 limits
    // the comparison to the first 5000 bytes, which both files share.
    EXPECT_EQ(Ok(L"fCompare", {S(s / "big"), S(s / "joined")}).value.integer, 0);
    s.write("other", data.substr(0, 5000) + "!");
    EXPECT_EQ(Ok(L"fCompare", {S(s / "big"), S(s / "other")}).value.integer, 1);
    EXPECT_EQ(Ok(L"fCompare", {S(s / "big"), S(s / "other"), I(5000)}).value.integer, 0);
    // The negative result names the failing argument: -1 for the first missing (code 80060), -2
    // for the second and -3 for an empty first name.
    auto r = Call(L"fCompare", {S(s / "none"), S(s / "big")});
    EXPECT_EQ(r.value.integer, -1);
    EXPECT_EQ(r.code, 80060u);
    r = Call(L"fCompare", {S(s / "big"), S(s / "none")});
    EXPECT_EQ(r.value.integer, -2);
    r = Call(L"fCompare", {S(""), S(s / "big")});
    EXPECT_EQ(r.value.integer, -3);
}

// fCherche needs a handle from fOuvre (the table of open files); skipped while fOuvre has no
// implementation in the build.  The value is searched as its bytes are held: 8-bit text and
// buffers byte for byte, a Unicode string as the wide characters fEcrit writes.
TEST_F(DirFunctions, SearchThroughAHandle) {
    // The wide string's in-memory bytes, sizeof(wchar_t) per character, which is what a Unicode
    // string value is searched as.
    const std::wstring wide = L"\u00e9t\u20ac";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()),
                                wide.size() * sizeof(wchar_t));
    // Layout: 16 ANSI bytes at 79990, the wide bytes at 150000, and at 160000 the UTF-8 form of
    // the same text, which must not be found.
    std::string data(200000, 'x');
    data.replace(79990, 16, "0123456789abcdef");
    data.replace(150000, wideBytes.size(), wideBytes);
    data.replace(160000, 7, "\xc3\xa9t\xe2\x82\xac");  // the same text in UTF-8: not it
    s.write("hay", data);
    auto h = Call(L"fOuvre", {S(s / "hay")});
    // The rest only runs when the host provides fOuvre.
    if (h.status == yvhost::CallResult::Status::Unavailable) GTEST_SKIP() << "no fOuvre";
    ASSERT_TRUE(h.Ok()) << h.usage;
    // A handle must be greater than 1 to be valid.
    ASSERT_GT(h.value.integer, 1);
    const Value handle = I(h.value.integer);
    // start is the offset the search begins at, and -1 means not found. Starting one byte past a
    // match misses it, and an empty value gives 0 even from offset 5.
    struct Case {
        Value value;
        int64_t start;
        int64_t want;
    } cases[] = {
        {Value::FromAnsi("0123456789abcdef"), 0, 79990},
        {Value::FromAnsi("0123456789abcdef"), 79991, -1},
        {Value::FromBuffer("89ab"), 0, 79998},
        {Value::FromString(wide), 0, 150000},
        {Value::FromString(wide), 150001, -1},
        {Value::FromString(L"0123456789abcdef"), 0, -1},  // wide characters are not in the file
        {Value::FromString(L""), 5, 0},
    };
    for (const auto& c : cases) {
        auto r = Ok(L"fCherche", {handle, c.value, I(c.start)});
        EXPECT_EQ(r.value.integer, c.want) << c.start;
    }
    // A handle that was never opened gives 80022.
    ExpectError(L"fCherche", {I(12345), Value::FromString(L"x")}, 80022);
    Call(L"fFerme", {handle});

    // What fEcrit wrote as a Unicode string, fCherche finds.
    auto w = Call(L"fCree", {S(s / "written")});
    ASSERT_GT(w.value.integer, 1);
    const Value written = I(w.value.integer);
    Ok(L"fEcrit", {written, Value::FromBuffer(std::string(100000, 'y'))});
    Ok(L"fEcrit", {written, Value::FromString(L"na\u00efve needle")});
    // "ïve" starts at character 2 of the string, so its offset is 100000 plus 2 wide characters of
    // sizeof(wchar_t) bytes.
    EXPECT_EQ(Ok(L"fCherche", {written, Value::FromString(L"\u00efve")}).value.integer,
              100000 + 2 * int64_t{sizeof(wchar_t)});
    Call(L"fFerme", {written});
}

TEST_F(DirFunctions, ListingThroughAProcedure) {
    s.write("d/a.txt", "");
    s.write("d/b.txt", "");
    s.write("d/x.dat", "");
    s.write("d/e/c.txt", "");
    s.write("d/e/f/g.txt", "");
    const std::string d = s / "d";
    struct Seen {
        std::wstring dir, name;
        int64_t change;
    };
    std::vector<Seen> seen;
    // The procedure receives directory, name, a change marker and the user value, and answers true
    // to go on. It records what it sees for the order checks.
    m_host.DefineProcedure(L"collect", [&](std::span<const Value> a) {
        EXPECT_EQ(a.size(), 4u);
        if (a.size() < 4) return Value::FromBool(false);
        seen.push_back({a[0].text, a[1].text, a[2].integer});
        EXPECT_EQ(a[3].integer, 42);
        return Value::FromBool(true);
    });
    // The four .txt files, found recursively. x.dat does not match.
    auto r = Ok(L"fListeFichier", {S(d + "/*.txt"), Value::FromString(L"collect"), I(42)});
    EXPECT_EQ(r.value.integer, 4);
    ASSERT_EQ(seen.size(), 4u);
    // The starting directory's files first (2 then 0), then each new directory (1).
    EXPECT_EQ(seen[0].dir, W(d + "/"));
    EXPECT_EQ(seen[0].change, 2);
    EXPECT_EQ(seen[1].change, 0);
    EXPECT_EQ(std::set<std::wstring>({seen[0].name, seen[1].name}),
              (std::set<std::wstring>{L"a.txt", L"b.txt"}));
    // A change of 1 marks the first entry met in a new subdirectory.
    EXPECT_EQ(seen[2].dir, W(d + "/e/"));
    EXPECT_EQ(seen[2].change, 1);
    EXPECT_EQ(seen[3].dir, W(d + "/e/f/"));
    EXPECT_EQ(seen[3].change, 1);

    // Not recursive, in a subdirectory: the first entry is in the starting directory.
    seen.clear();
    // Option 2 in d/e lists only c.txt, and its change is 2 because d/e is now the starting
    // directory.
    r = Ok(L"fListeFichier", {S(d + "/e/*"), Value::FromString(L"collect"), I(42), I(2)});
    EXPECT_EQ(r.value.integer, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].change, 2);

    // A procedure answering false at its first call: one entry handed out.
    r = Ok(L"fListeFichier", {S(d + "/*.txt"), Value::FromString(L"after:0")});
    // The count includes the one entry handed out before the stop.
    EXPECT_EQ(r.value.integer, 1);
    // Directories.
    seen.clear();
    // Directories e and e/f.
    r = Ok(L"fListeRepertoire", {S(d + "/*"), Value::FromString(L"collect"), I(42)});
    EXPECT_EQ(r.value.integer, 2);
    // A procedure that does not exist: 0.
    r = Call(L"fListeFichier", {S(d + "/*"), Value::FromString(L"no such procedure")});
    // An unknown procedure name gives a count of 0.
    EXPECT_EQ(r.value.integer, 0);
}

TEST_F(DirFunctions, CopyThroughAProcedure) {
    s.write("src/keep.txt", "k");
    s.write("src/skip.txt", "s");
    s.write("src/sub/deep.txt", "d");
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    // The procedure receives source, destination and user value. It answers 2 for a source
    // containing "skip", which is then not copied, and 1 for the others, which are.
    m_host.DefineProcedure(L"choose", [&](std::span<const Value> a) {
        EXPECT_EQ(a.size(), 3u);
        if (a.size() < 3) return Value::FromInt(0);
        pairs.emplace_back(a[0].text, a[1].text);
        EXPECT_EQ(a[2].text, L"user");
        return Value::FromInt(a[0].text.find(L"skip") != std::wstring::npos ? 2 : 1);
    });
    auto r = Ok(L"fCopieFichier", {S(s / "src/*"), S(s / "dst"), Value::FromString(L"choose"),
                                   Value::FromString(L"user"), I(1)});
    EXPECT_TRUE(r.value.integer);
    // One call per file (keep, skip and sub/deep) and none for the directory sub.
    EXPECT_EQ(pairs.size(), 3u);
    EXPECT_EQ(ReadFile(s / "dst/keep.txt"), "k");
    EXPECT_FALSE(Exists(s / "dst/skip.txt"));
    EXPECT_EQ(ReadFile(s / "dst/sub/deep.txt"), "d");
    // Each destination mirrors its source's path relative to src under dst.
    for (const auto& [from, to] : pairs) {
        EXPECT_EQ(from.substr(W(s / "src/").size()), to.substr(W(s / "dst/").size()));
    }

    // A pattern with option 1: the matching files of every subdirectory too, to the same place
    // under the destination, with or without a procedure; directories holding none are not made.
    s.write("src/sub/skip.dat", "x");
    // skip.dat does not match *.txt, and src/none holds no match, so neither must appear in the
    // destination.
    s.mkdir("src/none");
    for (const bool procedure : {true, false}) {
        SCOPED_TRACE(procedure);
        const std::string dst = s / (procedure ? "masked1" : "masked2");
        // The same tree is expected with and without a procedure.
        r = procedure ? Ok(L"fCopieFichier",
                           {S(s / "src/*.txt"), S(dst), Value::FromString(L"record"), I(0), I(1)})
                      : Ok(L"fCopieFichier", {S(s / "src/*.txt"), S(dst), I(1)});
        EXPECT_TRUE(r.value.integer);
        EXPECT_EQ(ReadFile(dst + "/keep.txt"), "k");
        EXPECT_EQ(ReadFile(dst + "/sub/deep.txt"), "d");
        EXPECT_FALSE(Exists(dst + "/sub/skip.dat"));
        EXPECT_FALSE(Exists(dst + "/none"));
    }

    // A procedure answering 0: the copy stops, false without error.
    m_host.DefineProcedure(L"stop", [](std::span<const Value>) { return Value::FromInt(0); });
    // A procedure answering 0 ends the copy with false at level 1, and nothing is copied.
    r = Call(L"fRepCopie", {S(s / "src"), S(s / "stopped"), Value::FromString(L"stop"),
                            Value::FromString(L"user"), I(1)});
    EXPECT_FALSE(r.value.integer);
    EXPECT_EQ(r.level, 1);
    EXPECT_FALSE(Exists(s / "stopped/keep.txt"));
}

// A FIFO (or a device) named as a source would make a copy, a split, a join or a comparison
// wait for a writer that never comes: each refuses it at once with 80067.  One met in a tree is
// left out; one at a copy's target is replaced, never opened.
TEST_F(DirFunctions, SpecialFilesAreRefusedWithoutWaiting) {
    // parts.001 is regular and parts.002 is made a FIFO, so the join meets the FIFO at its second
    // part.
    s.write("plain", "0123456789");
    s.write("parts.001", "abc");
    s.write("tree/a", "a");
    for (const char* fifo : {"fifo", "parts.002", "tree/fifo", "fifo.target"})
        ASSERT_EQ(mkfifo((s / fifo).c_str(), 0600), 0) << fifo;
    f2test::FifoGuard guards[] = {f2test::FifoGuard(s / "fifo"), f2test::FifoGuard(s / "parts.002"),
                                  f2test::FifoGuard(s / "tree/fifo"),
                                  f2test::FifoGuard(s / "fifo.target")};
    // result is the value the call returns beside code 80067: 0 for copy, split and join, and the
    // side's number for fCompare.
    struct Case {
        const wchar_t* function;
        std::vector<Value> args;
        int64_t result;
    } cases[] = {
        {L"fCopieFichier", {S(s / "fifo"), S(s / "out")}, 0},
        {L"fCopieFichier",
         {S(s / "fifo"), S(s / "out"), Value::FromString(L"record"), I(0), I(0)},
         0},
        {L"fDecoupe", {S(s / "fifo"), I(4)}, 0},
        {L"fRegroupe", {S(s / "parts"), S(s / "joined")}, 0},
        {L"fCompare", {S(s / "fifo"), S(s / "plain")}, -1},
        {L"fCompare", {S(s / "plain"), S(s / "fifo")}, -2},
    };
    // Each call must come back at once with level 2 or higher and code 80067.
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.function, c.function + wcslen(c.function)));
        auto r = Call(c.function, std::move(c.args));
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_GE(r.level, 2);
        EXPECT_EQ(r.code, 80067u);
        EXPECT_EQ(r.value.integer, c.result);
    }
    // The refusals created nothing: no copy, no first part and no joined file.
    EXPECT_FALSE(Exists(s / "out"));
    EXPECT_FALSE(Exists(s / "fifo.001"));
    EXPECT_FALSE(Exists(s / "joined"));

    // A recursive copy leaves out the FIFO met in the tree and copies the rest.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "tree"), S(s / "copy"), I(1)}).value.integer);
    EXPECT_EQ(ReadFile(s / "copy/a"), "a");
    EXPECT_FALSE(Exists(s / "copy/fifo"));

    // The FIFO at the target is replaced by a regular file. lstat checks the path itself, which
    // must now be a regular file holding the source's bytes.
    EXPECT_TRUE(Ok(L"fCopieFichier", {S(s / "plain"), S(s / "fifo.target")}).value.integer);
    struct stat st {};
    ASSERT_EQ(lstat((s / "fifo.target").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(s / "fifo.target"), "0123456789");
}
