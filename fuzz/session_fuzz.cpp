// Fuzz target: sessions of calls over the functions that keep state from one call to the next:
// file handles and disk files, whole-file texts and buffers, folders and listings, split and
// join, copies and moves, compaction, encryption of files, zip archives, memory tables, INI
// files and saved parameters.
//
// Each input is a script (layout in session_script.h) of up to a few hundred operations, run
// through the substitute host and the real library.  Arguments are mostly drawn from what the
// session made so far: handles that earlier calls returned (open or already closed), names that
// earlier calls created or listed, sizes and offsets they answered, texts and buffers they read,
// members of archives, memory tables.  A loop runs one operation up to 16,384 times with a counter
// for its keys and names, and a value may be a text repeated to a size (up to 8 MiB), so that a
// memory table passes the point where its records go to a file, a tree grows hundreds of
// levels deep, a file is split into many parts.
//
// Everything happens in a scratch folder (scratch.h): every name is relative to the working
// area or an absolute name inside the scratch folder, made of parts that hold no "/" or "\"
// and are never dot-only, and names read from results are used only when they lie inside.  A
// member of an archive goes up at most one level ("../x"), which stays inside too.  fDecompacte
// always gets a destination (without one it writes to the name stored in the compacted file),
// and the forms of fEcrit and fEcritLigne that read a memory address never get a number there.
// A loop stops after 8 runs in a row that found no syntax.  An input stops at 20,000 calls, 96 MiB
// of generated values, 6 seconds, or 256 MiB or 20,000 entries on disk.  After each input the
// handles are closed, the memory tables deleted, the archive settings dropped, the working folder
// of archives and the parameter file set back and the scratch folder emptied.
//
// SESSION_FUZZ_TRACE=1 prints each call with its arguments and result on stderr (to read a
// finding: build/fuzz/session_fuzz <input>).
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entree_fuzz.h"
#include "patterns.h"
#include "scratch.h"
#include "session_script.h"
#include "trace.h"
#include "yvhost/host.h"

namespace {

using namespace yv::fuzz::session;
using yvhost::Value;
using namespace std::string_literals;

// Limits for one input, all checked in LLVMFuzzerTestOneInput or while values are built; a shift
// by 20 counts MiB, so kMaxPayload is 96 × 1,048,576 = 100,663,296 bytes.
constexpr size_t kMaxCalls = 20000;
constexpr uint64_t kMaxPayload = uint64_t{96} << 20;
// Caps a text built by kDataRepeatKiB: a = b = 0xFF asks for 65,535 KiB, which is cut down to 8
// MiB.
constexpr uint64_t kMaxRepeat = uint64_t{8} << 20;
constexpr uint64_t kMaxDisk = uint64_t{256} << 20;
constexpr uint64_t kMaxEntries = 20000;
constexpr double kMaxSeconds = 6;
// Each pool of Session keeps this many entries at most; Keep drops the oldest first.
constexpr size_t kPoolSize = 64;

// Made once in LLVMFuzzerInitialize and shared by every input; nothing deletes it.
yvhost::Host* g_host = nullptr;
std::wstring g_root, g_area;   // the scratch folder and its working area
// Read from InitParametre at start-up and checked to lie inside the root; Reset hands it back to
// InitParametre and remakes its folder after each input.
std::wstring g_parameterFile;  // the default file of saved parameters
// Set when SESSION_FUZZ_TRACE is present in the environment, whatever its value.
bool g_trace = false;

// ------------------------------------------------------------------------------ the script
struct ArgShape {
    // In how, the low bits choose where the argument comes from and, for data values, the high
    // four bits choose its form; a and b pick entries in the tables or pools, or give offsets and
    // counts.
    uint8_t how = 0, a = 0, b = 0;
    std::string text;
};

// Walks the input bytes. Past the end Byte answers 0, so a cut-short script still yields whole
// operations and arguments.
class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool More() const { return m_i < m_n; }
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Layout of one argument: how, a, b, a length byte n, then n bytes of text. If fewer than n
    // bytes remain, the text takes what is left: bytes 01 02 03 05 'a' 'b' at the end give the
    // text "ab".
    ArgShape Arg() {
        ArgShape s;
        s.how = Byte();
        s.a = Byte();
        s.b = Byte();
        const size_t n = Byte();
        // m_i never passes m_n, because Byte only advances while m_i < m_n, so this subtraction
        // cannot wrap.
        const size_t take = std::min(n, m_n - m_i);
        s.text.assign(reinterpret_cast<const char*>(m_p + m_i), take);
        m_i += take;
        return s;
    }

  private:
    const uint8_t* m_p;
    size_t m_n, m_i = 0;
};

// ------------------------------------------------------------------------------- the session
template <class T>
void Keep(std::vector<T>& pool, T v) {
    // The pool stays in age order with the oldest at the front, so the newest is always at the
    // back.
    if (pool.size() >= kPoolSize) pool.erase(pool.begin());
    pool.push_back(std::move(v));
}
template <class T>
const T* Pick(const std::vector<T>& pool, uint8_t a) {
    if (pool.empty()) return nullptr;
    // Counts back from the newest, wrapping a to the pool size: with 4 entries, a = 0 gives the
    // newest, and a = 5 gives index 4 - 1 - 1 = 2.
    return &pool[pool.size() - 1 - a % pool.size()];
}

// One per input. Feed fills the pools from call results, while NameArg and TableArg also add the
// names they build, so later operations can reuse them.
struct Session {
    std::vector<int64_t> handles;
    // Unlike handles, this set has no size cap and nothing removes from it, so Reset can close a
    // handle even after the pool has dropped it.
    std::set<int64_t> opened;  // every handle returned, for the clean-up
    std::vector<std::wstring> names;
    std::vector<std::wstring> members;
    std::vector<std::wstring> tables;
    // Only String results with text and Ansi or Buffer results with bytes reach this pool; see
    // Feed.
    std::vector<Value> results;
    std::vector<int64_t> sizes;
    // Filled by Run with the first argument of each call whose function name starts with "_zip";
    // Reset closes each of them.
    std::set<std::wstring> archives;
    // The index of the current run inside a loop (0 for a single run); names, data and integers
    // built from it change from run to run.
    int64_t counter = 0;
    uint64_t payload = 0;
    bool over = false;  // a budget ran out: the input stops
    // Repeated texts of the operation being run, made once for all the runs of a loop.
    std::map<const ArgShape*, Value> repeated;
};

// --------------------------------------------------------------------------------- helpers
std::wstring Decimal(int64_t n) {
    return std::to_wstring(n);
}

// Narrows each character to one byte. ok turns false when any character lies outside 0 to 0xFF;
// the string is still built, and NameValue then falls back to a String value.
std::string Latin1(const std::wstring& w, bool* ok) {
    std::string s;
    s.reserve(w.size());
    *ok = true;
    for (const wchar_t c : w) {
        // c < 0 can only happen where wchar_t is signed.
        if (c < 0 || c > 0xFF) *ok = false;
        s.push_back(char(c));
    }
    return s;
}

// Encodes each character as UTF-8 by its value alone: 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
std::string Utf8(const std::wstring& w) {
    std::string s;
    for (const wchar_t wc : w) {
        const uint32_t c = uint32_t(wc);
        if (c < 0x80) {
            s.push_back(char(c));
        } else if (c < 0x800) {
            s.push_back(char(0xC0 | (c >> 6)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(char(0xE0 | (c >> 12)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else {
            s.push_back(char(0xF0 | ((c >> 18) & 0x07)));
            s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

// Reads the first eight bytes of the text as a little-endian number: "\x01\x02" gives 0x0201. An
// empty text gives a | b << 8, for example a = 1, b = 2 gives 0x0201 too.
int64_t Raw(const std::string& t, uint8_t a, uint8_t b) {
    if (t.empty()) return int64_t(a) | int64_t(b) << 8;
    uint64_t v = 0;
    for (size_t i = 0; i < t.size() && i < 8; ++i) v |= uint64_t(uint8_t(t[i])) << (8 * i);
    return int64_t(v);
}

// Mixes the loop counter and a into 32 bits, so each run of a loop gets a different value. Using i
// + 1 means run 0 still multiplies to a non-zero product.
uint32_t Hash(int64_t i, uint8_t a) {
    uint32_t h = uint32_t(i + 1) * 2654435761u ^ (uint32_t(a) * 40503u);
    h ^= h >> 15;
    return h * 2246822519u;
}

// A part of a name: no separator, no NUL, never dot-only (it may be empty: "a//b", "a/").
std::wstring Part(std::wstring p) {
    // A separator or NUL becomes "_", so "a/b" gives "a_b".
    for (auto& c : p) {
        if (c == L'/' || c == L'\\' || c == 0) c = L'_';
    }
    // A part made only of dots gets an "x" in front: ".." becomes "x..", and "." becomes "x.".
    if (!p.empty() && p.find_first_not_of(L'.') == std::wstring::npos) p.insert(p.begin(), L'x');
    return p;
}

// The text as a relative path: parts cut at "/" (at most eight).
std::wstring PathFrom(const std::string& text) {
    // Each cut is passed through Part, so "../x" becomes "x../x". Anything after the eighth part
    // is dropped, and an empty text gives an empty name.
    std::wstring out;
    size_t start = 0;
    for (int k = 0; k < 8; ++k) {
        const size_t slash = text.find('/', start);
        const std::string part =
            text.substr(start, slash == std::string::npos ? slash : slash - start);
        if (!out.empty()) out += L'/';
        out += Part(yv::fuzz::Large(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

// Whether a name read from a result stays inside the scratch folder: relative, or under the
// root; no part "." or ".." (the library reads "\" as "/").
bool Inside(const std::wstring& n) {
    // An empty name is never taken in, and neither is a number or other value that TextOf turns
    // into empty text.
    if (n.empty()) return false;
    std::wstring rest = n;
    if (n[0] == L'/' || n[0] == L'\\') {
        const std::wstring prefix = g_root + L"/";
        // An absolute name must start with the root followed by "/", and have something after it;
        // the root alone is refused.
        if (n.compare(0, prefix.size(), prefix) != 0 || n.size() == prefix.size()) return false;
        rest = n.substr(prefix.size());
    }
    size_t start = 0;
    // Since the loop runs while start <= size, the part after a final separator is checked too.
    // Empty parts pass, so "a//b" is inside, while "/root/a/../b" is not.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of(L"/\\", start);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring part = rest.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L'.') == std::wstring::npos) return false;
        start = end + 1;
    }
    return true;
}

// Splits a list result at CR, LF, tab and ";".
std::vector<std::wstring> Split(const std::wstring& s) {
    // Empty items between separators are skipped, so ";;" gives no item, and "a;b\r\nc" gives
    // three items. At most 16 items are kept.
    std::vector<std::wstring> out;
    std::wstring cur;
    for (const wchar_t c : s) {
        if (c == L'\r' || c == L'\n' || c == L'\t' || c == L';') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
        if (out.size() >= 16) break;
    }
    if (!cur.empty() && out.size() < 16) out.push_back(cur);
    return out;
}

// Numbers, booleans, nulls and other kinds give empty text, which Feed and Inside then pass over.
std::wstring TextOf(const Value& v) {
    switch (v.kind) {
        case Value::Kind::String:
        case Value::Kind::Text:
            return v.text;
        case Value::Kind::Ansi:
        case Value::Kind::Buffer:
            return yv::fuzz::Large(v.bytes);
        default:
            return {};
    }
}

// ------------------------------------------------------------------------------ the values
const wchar_t* const kFixedNames[] = {
    L"a",     L"b.txt", L"c.bin", L"d",     L"d/e",    L"d/e/f.txt", L"d/b.txt", L"g.zip",
    L"h.ini", L"p.lzh", L"q.enc", L"s",     L"s.001",  L"s.002",     L"l",       L"-",
    L" ",     L"é.txt", L"a b",   L"x*",    L"*",      L"*.*",       L"*.txt",   L"?",
    L"d/*",   L"d\\e",  L"t~",    L"#",     L"a;b",    L".hidden",   L"d/.h",    L"%s%n",
    L"$(x)",  L"-rf",   L"a\nb",  L"YVL:x", L"e.txt ", L"d/e/"};
const wchar_t* const kSuffixes[] = {L".001", L".002", L".003",  L"/x",   L"/", L"/*",
                                    L".bak", L"/a/b", L" ",     L".zip", L"~", L"/*.*",
                                    L".lzh", L"/d",   L".1000", L"\\x"};
const wchar_t* const kMasks[] = {L"*",   L"*.*",  L"*.txt", L"?",     L"a*",
                                 L"*b*", L"[ab]", L"**",    L"*.00?", L"*.zip"};
// kNameHome places these directly under the root, beside the working area rather than inside it.
const wchar_t* const kHome[] = {L".NRX.conf", L"data", L"w", L"x.ini", L"h", L"data/data"};

// A member that leaves its destination goes up one level at most, or names a file of the root:
// even extracted, it would stay inside the scratch folder.  (Index 4 is made absolute.)
const wchar_t* const kFixedMembers[] = {L"a",         L"d/",       L"d/e",    L"../x",
                                        L"abs",       L"x\\..\\y", L"",       L"b.txt",
                                        L"d/e/f.txt", L"*",        L"a/../b", L"é.txt"};
// These lists use the same separators that Split and kDataNames use.
const char* const kFixedLists[] = {
    "a;b.txt", "d/e/f.txt\r\nb.txt", "*", "*.txt;d/*", "a\tb.txt\td", ";;", "d/", "b.txt;b.txt"};
const wchar_t* const kFixedParts[] = {L"_YV", L"ZT", L"p", L"x y", L"é", L"-"};
const wchar_t* const kFixedTables[] = {L"T",   L"t",  L"YVMEMDEF",
                                       L"",    L"*",  L"Table_with_a_name_longer_than_twenty",
                                       L"ÉTÉ", L"T2", L"Table_with_a_name_longer_than_twentyX"};
// Passed as Text values for A::Proc arguments.
const wchar_t* const kProcedures[] = {L"record",    L"after:1:0", L"after:3",
                                      L"after:2:2", L"after:0",   L"missing_procedure"};
// Passed through Value::RecordArg with 26, just as the stamps built by kStampCounter are.
const wchar_t* const kStamps[] = {L"20240229123045678",
                                  L"18000101000000000",
                                  L"99991231235959999",
                                  L"19700101000000000",
                                  L"20241301000000000",
                                  L"0",
                                  L""};

// The entries marked with the s suffix are std::string literals, so they keep their embedded NUL
// bytes. A plain literal would stop at the first NUL when turned into a std::string.
const std::string kDataSamples[] = {"",
                                    "A",
                                    "Hello, world!",
                                    "line1\r\nline2\r\n",
                                    "[s]\nk = v\n\n[t]\nx=y\n",
                                    "\xFF\xFE"
                                    "A\0B\0"s,
                                    "\xEF\xBB\xBF"
                                    "C",
                                    "\x04",
                                    "0",
                                    "-1",
                                    "1.5e308",
                                    "9223372036854775807",
                                    "a;b;c",
                                    "d/b.txt;a",
                                    "\r\n\r\n",
                                    "\xC3\xA9\xE2\x82\xAC",
                                    " -lh5-",
                                    "PK\x03\x04",
                                    "a\tb\tc",
                                    "\xFF\xFE\x00\x00"s};
// kSections through kTexts supply the default samples of DataContent, chosen by the kind of
// argument.
const char* const kSections[] = {"",   "s",   "S",  "Global", "a b",     "[x]",
                                 "s]", "k=v", ":c", " s",     "\xC3\xA9"};
const char* const kKeys[] = {"", "k", "K", "k k", "=", "k=", ":k", " k", "\xC3\xA9", "\t", "[k]"};
const char* const kParams[] = {"a",  "s\\a", "s/a",     "s.a",      "Global\\x", "",
                               "\\", "x\\",  "a\\b\\c", "s-x\\k k", "Global",    "\\\\"};
// The samples include backreferences, nested repetition and unclosed brackets, as well as plain
// captures.
const char* const kRegexes[] = {
    "",   "(a)",   "(a+)+$", "^(.*)$",       "([a-z]+)=(.*)", "(a)\\1",        "((a)|b)*\\2", "[",
    "\\", "(?:a)", "a{2,3}", "(.*)(.*)(.*)", "\\w+",          "(((a*)*)*)\\3", "(a|b)*\\1\\1"};
const char* const kTexts[] = {
    "", "x", "M", "C", "A", "+R", "-R", "+H", "secret", "\xC3\xA9\xE2\x82\xAC", "_YV", "ZT"};

// kSizes through kPositions are the tables that IntArg picks from by kind; A::Bool uses kBools,
// and any kind not named there uses kSmall.
const int64_t kSizes[] = {0,     1,     2,     3,     7,       100, 255, 4096,
                          65521, 65535, 65536, 80000, 1 << 20, -1,  -2,  16 << 20};
const int64_t kOffsets[] = {0, 1, 2, 3, -1, 4, 100, 79999, 80000, 65536, 1 << 20, INT32_MAX};
const int64_t kOrigins[] = {0, 1, 2, 3, -1};
const int64_t kOpenModes[] = {3,      0,      1,      2,      0x103,     0x203,  0x201,
                              0x803,  0x1003, 0x2003, 0x1000, 0x2000,    0x100F, 0x4000203,
                              0x1203, 0x1803, 0xF,    0x3003, 0x4000103, 0x1103};
const int64_t kOptions[] = {0,      1,     2,     3,    4,    0x10, 0x100, 0x200,
                            0x1000, 0x10F, 0x110, 0x11, 0x12, 6,    -1};
const int64_t kSmall[] = {0, 1, 2,      3,      4,  5,     6,      7,
                          8, 9, 0x1000, 0x2000, -1, 0x1FF, 0x4000, INT32_MIN};
const int64_t kBools[] = {0, 1};
const int64_t kPositions[] = {1, 2, 0, -1, 3, 16000, 16001, 65536, -2};
const int64_t kExtremes[] = {INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, UINT32_MAX, -2};

// Every overload wraps a by the table length, so any byte picks some entry: 300 % 11 = 3 picks the
// fourth item.
template <size_t N>
const char* Item(const char* const (&list)[N], uint8_t a) {
    return list[a % N];
}
template <size_t N>
const wchar_t* Item(const wchar_t* const (&list)[N], uint8_t a) {
    return list[a % N];
}
template <size_t N>
const std::string& Item(const std::string (&list)[N], uint8_t a) {
    return list[a % N];
}
template <size_t N>
int64_t Item(const int64_t (&list)[N], uint8_t a) {
    return list[a % N];
}

// Values any parameter may get now and then.
Value Hostile(uint8_t a) {
    // One of eleven values is chosen by a % 11: null, an empty text, texts of 256, 4,096 and
    // 65,536 characters, code points outside the usual range, NaN, or the smallest int64.
    switch (a % 11) {
        case 0:
            return Value::Null();
        case 1:
            return Value::FromString(L"");
        case 2:
            return Value::FromString(std::wstring(256, L'a'));
        case 3:
            return Value::FromString(std::wstring(4096, L'a'));
        case 4:
            return Value::FromString(std::wstring(size_t{1} << 16, L'a'));
        case 5:
            return Value::FromString(L"\xD800");
        case 6:
            return Value::FromString(L"\x110000");
        case 7:
            return Value::FromString(L"a\x00b");
        case 8:
            return Value::FromReal(std::numeric_limits<double>::quiet_NaN());
        case 9:
            return Value::FromInt(std::numeric_limits<int64_t>::min());
        default:
            return Value::FromString(L"\x01\x7F\xE9\x20AC\x1F600");
    }
}

// Sends an Ansi value only when one is asked for and every character fits one byte; "é.txt" fits,
// while a name holding 0x20AC goes as a String.
Value NameValue(const std::wstring& n, bool ansi) {
    if (ansi) {
        bool ok = false;
        std::string b = Latin1(n, &ok);
        if (ok) return Value::FromAnsi(std::move(b));
    }
    return Value::FromString(n);
}

// The low four bits of how choose how the name is built, and bit 0x10 asks for Ansi. base is the
// pool name picked by a, or a fixed name while the pool is empty; the cases that extend a name
// build on base.
Value NameArg(Session& s, const ArgShape& sp) {
    const uint8_t h = sp.how & 0x0F;
    const std::wstring* pick = Pick(s.names, sp.a);
    const std::wstring base = pick ? *pick : std::wstring(Item(kFixedNames, sp.a));
    std::wstring n;
    switch (h) {
        case how::kNameFixed:
            n = Item(kFixedNames, sp.a);
            break;
        case how::kNameText:
            n = PathFrom(sp.text);
            break;
        case how::kNameSuffix:
            n = base + Item(kSuffixes, sp.b);
            break;
        // The added path goes through PathFrom, so its parts hold no separator and are never
        // dot-only.
        case how::kNameUnder:
            n = base + L"/" + PathFrom(sp.text);
            break;
        case how::kNameAbsolute:
            // A base that is already absolute is kept as it is; otherwise it is placed under the
            // working area.
            n = base[0] == L'/' ? base : g_area + L"/" + base;
            break;
        case how::kNameCounter:
            // The counter is scaled by b + 1: with text "x", counter 3 and b = 1, the name is
            // "x6".
            n = Part(yv::fuzz::Large(sp.text) + Decimal(s.counter * (sp.b + 1)));
            break;
        case how::kNamePoolCounter:
            n = base + L"/" + Part(yv::fuzz::Large(sp.text) + Decimal(s.counter));
            break;
        case how::kNameHome:
            n = g_root + L"/" + Item(kHome, sp.a);
            break;
        case how::kNameMask:
            // Bit 0x80 of b drops the base, which leaves a bare mask for the working area.
            n = (sp.b & 0x80 ? std::wstring() : base + L"/") + Item(kMasks, sp.b);
            break;
        case how::kNameEmpty:
            return Value::FromString(L"");
        case how::kNameHostile:
            return Hostile(sp.a);
        default:
            n = base;
            break;
    }
    // A name built on an empty one could start with a separator: it stays relative.
    if (!n.empty() && (n[0] == L'/' || n[0] == L'\\') && !Inside(n))
        n.erase(0, n.find_first_not_of(L"/\\"));
    // A non-empty name joins the pool unless it equals the newest entry, so a loop that repeats
    // one fixed name does not flood the pool. Names that came from Hostile or kNameEmpty returned
    // earlier and never join.
    if (!n.empty() && (s.names.empty() || s.names.back() != n)) Keep(s.names, n);
    return NameValue(n, (sp.how & 0x10) != 0);
}

// The content of a data value before its form: bytes, or a number.
struct Content {
    // Content holds either bytes, a number with its decimal text, or a pointer to an earlier
    // result.
    std::string bytes;
    bool number = false;
    int64_t n = 0;
    // This points into s.results, so it has to be read before that pool changes, because Keep
    // erases from the vector. DataValue reads it at once.
    const Value* result = nullptr;  // an earlier result, used as it is
    bool null = false;
};

// The low four bits of how choose the source, and kind chooses the default samples.
Content DataContent(Session& s, A kind, const ArgShape& sp) {
    Content c;
    const uint8_t h = sp.how & 0x0F;
    switch (h) {
        case how::kDataText:
            c.bytes = sp.text;
            break;
        case how::kDataRepeat:
        case how::kDataRepeatKiB: {
            // The length is a << 8 | b: a = 1, b = 0 gives 256 bytes. The KiB form multiplies by
            // 1024 and is capped, so a = 0, b = 16 gives 16 KiB.
            uint64_t n = uint64_t(sp.a) << 8 | sp.b;
            if (h == how::kDataRepeatKiB) n = std::min<uint64_t>(n << 10, kMaxRepeat);
            // The budget is checked before anything is built. Past it, the bytes stay empty and
            // over is set, so Run makes no call.
            if (s.payload + n > kMaxPayload) {
                s.over = true;
                break;
            }
            s.payload += n;
            // An empty text repeats "x". The last copy is cut to fit, so "abc" repeated to 7 bytes
            // gives "abcabca".
            const std::string unit = sp.text.empty() ? std::string("x") : sp.text;
            c.bytes.reserve(n);
            while (c.bytes.size() < n)
                c.bytes.append(unit, 0, std::min<size_t>(unit.size(), n - c.bytes.size()));
            break;
        }
        case how::kDataCounter:
            // With counter 5, a = 1 and b = 2, n is 5 × 2 + 2 = 12, and the bytes are the text
            // followed by "12".
            c.n = s.counter * (sp.a + 1) + sp.b;
            c.number = true;
            c.bytes = sp.text + std::to_string(c.n);
            break;
        case how::kDataHash: {
            char hex[16];
            c.n = Hash(s.counter, sp.a);
            c.number = true;
            // The hash is shown as eight lowercase hex digits after the text.
            std::snprintf(hex, sizeof hex, "%08x", unsigned(c.n));
            c.bytes = sp.text + hex;
            break;
        }
        case how::kDataResult:
            c.result = Pick(s.results, sp.a);
            // While no result has been kept yet, the text stands in for one.
            if (!c.result) c.bytes = sp.text;
            break;
        case how::kDataName:
            if (const std::wstring* n = Pick(s.names, sp.a)) c.bytes = Utf8(*n);
            break;
        case how::kDataNames: {
            static const char* const kSeparators[] = {";", "\r\n", "\t", "\n"};
            // Joins the b % 16 + 1 newest names, newest first, with the separator chosen by a % 4.
            // An empty pool gives empty bytes.
            const size_t count = std::min<size_t>(sp.b % 16 + 1, s.names.size());
            for (size_t i = 0; i < count; ++i) {
                if (i) c.bytes += kSeparators[sp.a % 4];
                c.bytes += Utf8(s.names[s.names.size() - 1 - i]);
            }
            break;
        }
        case how::kDataSize:
            c.number = true;
            // Before any size has been kept, a itself is the number.
            c.n = s.sizes.empty() ? sp.a : *Pick(s.sizes, sp.a);
            c.bytes = std::to_string(c.n);
            break;
        case how::kDataRaw:
            c.number = true;
            c.n = Raw(sp.text, sp.a, sp.b);
            c.bytes = sp.text;
            break;
        case how::kDataPattern: {
            size_t i = 0;
            const std::string& t = sp.text;
            // The lambda hands out the bytes of the text one at a time, then 0 after its end.
            c.bytes = yv::fuzz::NestedPattern(
                [&]() -> uint8_t { return i < t.size() ? uint8_t(t[i++]) : 0; });
            break;
        }
        case how::kDataEmpty:
            break;
        case how::kDataHostile:
            c.null = true;
            break;
        default: {  // samples of the kind
            switch (kind) {
                case A::Section:
                    c.bytes = Item(kSections, sp.a);
                    break;
                case A::Key:
                    // For a Key argument, an odd b gives a general data sample instead of a key
                    // sample.
                    c.bytes = sp.b & 1 ? Item(kDataSamples, sp.a) : Item(kKeys, sp.a);
                    break;
                case A::Param:
                    c.bytes = Item(kParams, sp.a);
                    break;
                case A::Regex:
                    c.bytes = Item(kRegexes, sp.a);
                    break;
                case A::Text:
                    c.bytes = Item(kTexts, sp.a);
                    break;
                default:
                    c.bytes = Item(kDataSamples, sp.a);
                    break;
            }
            break;
        }
    }
    return c;
}

Value DataValue(Session& s, A kind, const ArgShape& sp);

// kDataHostile returns before any Content is built. A repeated text is built once per operation
// and keyed by the address of its ArgShape, so every run of a loop gets the same Value.
Value DataArg(Session& s, A kind, const ArgShape& sp) {
    if ((sp.how & 0x0F) == how::kDataHostile) return Hostile(sp.a);
    const bool repeat =
        (sp.how & 0x0F) == how::kDataRepeat || (sp.how & 0x0F) == how::kDataRepeatKiB;
    if (repeat) {
        if (const auto it = s.repeated.find(&sp); it != s.repeated.end()) {
            // A reuse still adds its size to the payload. With a text of 8 MiB, twelve runs bring
            // it to exactly 96 MiB, and the thirteenth goes past the limit and sets over, so Run
            // skips that call.
            s.payload += it->second.bytes.size() + it->second.text.size();
            if (s.payload > kMaxPayload) s.over = true;
            return it->second;
        }
        Value v = DataValue(s, kind, sp);
        // The key stays valid because the specs vector lives through the whole loop, and the main
        // loop clears the map before each operation.
        s.repeated.emplace(&sp, v);
        return v;
    }
    return DataValue(s, kind, sp);
}

// The high four bits of how pick the form: 1 Ansi, 2 Buffer, 3 Int, 4 Real, 5 Bool, 6 null, 7
// Text. Values 0 and 8 to 15 give a String.
Value DataValue(Session& s, A kind, const ArgShape& sp) {
    Content c = DataContent(s, kind, sp);
    if (c.result) {
        // As it came, or its bytes in the form asked for.
        if ((sp.how >> 4) == 0) return *c.result;
        c.bytes = c.result->kind == Value::Kind::String ? Utf8(c.result->text) : c.result->bytes;
    }
    // A number source keeps its number. Otherwise the number is the byte count, unless all of the
    // bytes parse with strtoll in base 0: "0x10" gives 16, "010" gives 8, and "12a" keeps the
    // length 3.
    int64_t number = c.number ? c.n : int64_t(c.bytes.size());
    if (!c.number && !c.bytes.empty()) {
        char* end = nullptr;
        const long long v = std::strtoll(c.bytes.c_str(), &end, 0);
        if (end && *end == 0) number = v;
    }
    switch (sp.how >> 4) {
        case 1:
            return Value::FromAnsi(std::move(c.bytes));
        case 2:
            return Value::FromBuffer(std::move(c.bytes));
        case 3:
            return Value::FromInt(number);
        case 4: {
            double d = double(number);
            // Eight or more bytes from a non-number source are read as the bit pattern of a
            // double; anything shorter converts the number instead.
            if (c.bytes.size() >= 8 && !c.number) std::memcpy(&d, c.bytes.data(), 8);
            return Value::FromReal(d);
        }
        case 5:
            return Value::FromBool(number != 0);
        case 6:
            return Value::Null();
        case 7:
            return Value::FromText(yv::fuzz::Large(c.bytes));
        default:
            return Value::FromString(yv::fuzz::Large(c.bytes));
    }
}

// The table lambda chooses the list of values for the kind of argument; the low three bits of how
// choose how that list, the pools or the counter are used.
Value IntArg(Session& s, A kind, const ArgShape& sp) {
    auto table = [&](uint8_t a) -> int64_t {
        switch (kind) {
            case A::Size:
                return Item(kSizes, a);
            case A::Offset:
                return Item(kOffsets, a);
            case A::Origin:
                return Item(kOrigins, a);
            case A::OpenMode:
                return Item(kOpenModes, a);
            case A::Options:
                return Item(kOptions, a);
            case A::Bool:
                return Item(kBools, a);
            case A::Pos:
                return Item(kPositions, a);
            default:
                return Item(kSmall, a);
        }
    };
    int64_t v = 0;
    switch (sp.how & 0x07) {
        case how::kIntSize:
            // b - 128 gives an offset from -128 to 127, so b = 128 keeps the value exact and b =
            // 127 gives one less: a kept size of 80000 turns into 79999.
            v = (s.sizes.empty() ? table(sp.a) : *Pick(s.sizes, sp.a)) + (int64_t(sp.b) - 128);
            break;
        case how::kIntCounter:
            // The counter is scaled by a and shifted by b: with counter 4, a = 3 and b = 1, v is
            // 13.
            v = s.counter * sp.a + sp.b;
            break;
        case how::kIntRaw:
            v = Raw(sp.text, sp.a, sp.b);
            break;
        case how::kIntExtreme:
            v = Item(kExtremes, sp.a);
            break;
        case how::kIntNear:
            v = table(sp.a) + (int64_t(sp.b) - 128);
            break;
        case how::kIntHostile:
            return Hostile(sp.a);
        default:
            v = table(sp.a);
            break;
    }
    // A Bool takes only the low bit, so v = 2 gives false and v = 3 gives true.
    if (kind == A::Bool) return Value::FromBool(v & 1);
    return Value::FromInt(v);
}

Value HandleArg(Session& s, const ArgShape& sp) {
    switch (sp.how & 0x07) {
        case how::kHandleLast:
            // While no handle has been returned yet, the number 2 is passed.
            return Value::FromInt(s.handles.empty() ? 2 : s.handles.back());
        case how::kHandleNumber:
            // This covers the numbers -2 to 253, whether or not the session opened them.
            return Value::FromInt(int64_t(sp.a) - 2);
        case how::kHandleExtreme:
            return Value::FromInt(Item(kExtremes, sp.a));
        case how::kHandleHostile:
            return Hostile(sp.a);
        default: {
            const int64_t* h = Pick(s.handles, sp.a);
            return Value::FromInt(h ? *h : 2);
        }
    }
}

// Members come from names, from fixed entries, from text or from the members pool. A pool name
// under the working area loses that prefix, so it reads like a path inside an archive.
Value MemberArg(Session& s, const ArgShape& sp) {
    std::wstring m;
    switch (sp.how & 0x07) {
        case how::kMemberName: {
            const std::wstring* n = Pick(s.names, sp.a);
            m = n ? *n : L"a";
            if (!m.empty() && m[0] == L'/') {
                const std::wstring prefix = g_area + L"/";
                if (m.compare(0, prefix.size(), prefix) == 0) m = m.substr(prefix.size());
            }
            // An odd b keeps only the part after the last "/": "d/e/f.txt" gives "f.txt".
            if (sp.b & 1)
                m = m.substr(m.find_last_of(L'/') == std::wstring::npos ? 0
                                                                        : m.find_last_of(L'/') + 1);
            break;
        }
        case how::kMemberFixed:
            m = Item(kFixedMembers, sp.a);
            // Only the fifth fixed entry is made absolute under the root.
            if (sp.a % std::size(kFixedMembers) == 4) m = g_root + L"/" + m;
            break;
        case how::kMemberText:
            m = PathFrom(sp.text);
            break;
        case how::kMemberHostile:
            return Hostile(sp.a);
        default: {
            const std::wstring* p = Pick(s.members, sp.a);
            m = p ? *p : std::wstring(Item(kFixedMembers, sp.a));
            break;
        }
    }
    return Value::FromString(m);
}

// Lists are joined newest first, with the separator chosen by a % 4 from up to b % 16 + 1 pool
// entries.
Value ListArg(Session& s, const ArgShape& sp) {
    static const wchar_t* const kSeparators[] = {L";", L"\r\n", L"\t", L"\n"};
    std::wstring l;
    auto join = [&](const std::vector<std::wstring>& pool) {
        const size_t count = std::min<size_t>(sp.b % 16 + 1, pool.size());
        for (size_t i = 0; i < count; ++i) {
            if (i) l += kSeparators[sp.a % 4];
            l += pool[pool.size() - 1 - i];
        }
    };
    switch (sp.how & 0x07) {
        case how::kListText: {
            std::string item;
            for (size_t i = 0; i <= sp.text.size(); ++i) {
                const char c = i < sp.text.size() ? sp.text[i] : ';';
                if (c == ';' || c == '\r' || c == '\n' || c == '\t') {
                    if (!l.empty()) l += L';';
                    l += PathFrom(item);
                    item.clear();
                } else {
                    item.push_back(c);
                }
            }
            break;
        }
        case how::kListFixed:
            l = yv::fuzz::Large(Item(kFixedLists, sp.a));
            break;
        case how::kListMembers:
            join(s.members);
            break;
        case how::kListEmpty:
            break;
        case how::kListHostile:
            return Hostile(sp.a);
        default:
            join(s.names);
            break;
    }
    return Value::FromString(l);
}

// Only the low two bits of how count here; the default case makes the text into one part through
// Part.
Value PartArg(const ArgShape& sp) {
    switch (sp.how & 0x03) {
        case how::kPartFixed:
            return Value::FromString(Item(kFixedParts, sp.a));
        case how::kPartEmpty:
            return Value::FromString(L"");
        case how::kPartHostile:
            return Hostile(sp.a);
        default:
            return Value::FromString(Part(yv::fuzz::Large(sp.text)));
    }
}

// A built table name joins the pool unless it equals the newest entry. An empty or hostile name
// returns first and never joins, though the fixed empty entry can.
Value TableArg(Session& s, const ArgShape& sp) {
    std::wstring t;
    switch (sp.how & 0x0F) {
        case how::kTableFixed:
            t = Item(kFixedTables, sp.a);
            break;
        case how::kTableText:
            t = yv::fuzz::Large(sp.text);
            break;
        case how::kTableCounter:
            t = yv::fuzz::Large(sp.text) + Decimal(s.counter);
            break;
        case how::kTableEmpty:
            return Value::FromString(L"");
        case how::kTableHostile:
            return Hostile(sp.a);
        default: {
            const std::wstring* p = Pick(s.tables, sp.a);
            t = p ? *p : std::wstring(Item(kFixedTables, sp.a));
            break;
        }
    }
    if (s.tables.empty() || s.tables.back() != t) Keep(s.tables, t);
    return Value::FromString(t);
}

// Each kind of argument goes to its builder; every kind not listed here, including sizes, offsets
// and modes, goes to IntArg.
Value Make(Session& s, A kind, const ArgShape& sp) {
    switch (kind) {
        case A::Handle:
            return HandleArg(s, sp);
        case A::Name:
            return NameArg(s, sp);
        case A::Member:
            return MemberArg(s, sp);
        case A::Table:
            return TableArg(s, sp);
        case A::Data:
        case A::Text:
        case A::Section:
        case A::Key:
        case A::Param:
        case A::Regex:
            return DataArg(s, kind, sp);
        case A::List:
            return ListArg(s, sp);
        case A::Part:
            return PartArg(sp);
        case A::Proc:
            return Value::FromText(Item(kProcedures, sp.a));
        case A::Var:
            // Only four variables, v0 to v3, are used; Reset sets each back to null.
            return Value::Variable(L"v" + Decimal(sp.a % 4));
        case A::Stamp:
            switch (sp.how & 0x03) {
                case how::kStampText:
                    return Value::RecordArg(26, yv::fuzz::Large(sp.text));
                case how::kStampCounter:
                    // With counter 2, a = 3 and b = 5, this is 19000101 + 20000 + 300 + 5 =
                    // 19020406, sent as "19020406000000000".
                    return Value::RecordArg(26, Decimal(19000101 + (s.counter % 100) * 10000 +
                                                        sp.a % 12 * 100 + sp.b % 28) +
                                                    L"000000000");
                default:
                    return Value::RecordArg(26, Item(kStamps, sp.a));
            }
        default:
            return IntArg(s, kind, sp);
    }
}

// ------------------------------------------------------------------------------------ calls
void Feed(Session& s, const Row& row, const yvhost::CallResult& r) {
    // A failed call adds nothing to the pools, so later arguments are drawn only from successful
    // calls.
    if (!r.Ok()) return;
    const Value& v = r.value;
    switch (row.result) {
        case R::Handle:
            if (v.kind == Value::Kind::Int) {
                Keep(s.handles, v.integer);
                // A returned handle goes both into the pool, where later arguments pick it, and
                // into opened, where Reset closes it.
                s.opened.insert(v.integer);
            }
            break;
        case R::Int:
            if (v.kind == Value::Kind::Int) Keep(s.sizes, v.integer);
            break;
        case R::Data:
            if (v.kind == Value::Kind::Int) {
                Keep(s.sizes, v.integer);
            } else if ((v.kind == Value::Kind::String && !v.text.empty()) ||
                       ((v.kind == Value::Kind::Ansi || v.kind == Value::Kind::Buffer) &&
                        !v.bytes.empty())) {
                // Kept whole, so DataValue can pass it on as it came or take its bytes; a Text
                // value is not kept here.
                Keep(s.results, v);
            }
            break;
        case R::Names:
        case R::Name:
            for (const auto& n : Split(TextOf(v))) {
                // Only names that pass Inside are kept, so later calls stay inside the scratch
                // folder.
                if (Inside(n)) Keep(s.names, n);
            }
            break;
        case R::Members:
            // Members are kept without the Inside check; they reach later calls only as member
            // arguments.
            for (const auto& n : Split(TextOf(v))) Keep(s.members, n);
            break;
        case R::None:
            break;
    }
}

// Rewrites a few arguments, then calls the host, tracing before and after the call when g_trace is
// set.
yvhost::CallResult Call(const std::wstring& fn, std::vector<Value>& args) {
    // The forms that read or write a memory address take a number in second place: that place
    // always gets text here.
    if ((fn == L"fEcrit" || fn == L"fEcritLigne") && args.size() == 3 &&
        (args[1].kind == Value::Kind::Int || args[1].kind == Value::Kind::Real ||
         args[1].kind == Value::Kind::Bool || args[1].kind == Value::Kind::Null))
        args[1] = Value::FromString(yv::fuzz::Describe(args[1]));
    // Without a destination, fDecompacte writes to the name stored in the file.
    if (fn == L"fDecompacte" && args.size() >= 2 && TextOf(args[1]).empty())
        args[1] = Value::FromString(L"x");
    const auto start = std::chrono::steady_clock::now();
    if (g_trace) yv::fuzz::TraceBefore(fn, args);
    yvhost::CallResult r = g_host->Call(fn, args);
    if (g_trace) yv::fuzz::TraceAfter(r, start);
    return r;
}

// Runs one operation; false when the host found no syntax for the arguments (or could not
// convert one).
bool Run(Session& s, const Row& row, const std::vector<ArgShape>& specs) {
    // Every argument is built before any call is made. Building can use up the payload budget and
    // set over, in which case the call is skipped and true is returned, so the refusal count does
    // not grow.
    std::vector<Value> args;
    args.reserve(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) args.push_back(Make(s, row.args[i], specs[i]));
    if (s.over) return true;
    // A prefix test on the function name: each _zip call with a name first records that name, so
    // Reset can close the archive.
    if (std::wstring(row.fn).rfind(L"_zip", 0) == 0 && !args.empty() && row.args[0] == A::Name)
        s.archives.insert(TextOf(args[0]));
    const yvhost::CallResult r = Call(row.fn, args);
    Feed(s, row, r);
    // A result that is not Ok counts as a refusal in the loop of LLVMFuzzerTestOneInput.
    return r.Ok();
}

// Makes a folder of the scratch folder and the folders above it.
void MakeFolders(const std::wstring& dir) {
    // Calls mkdir on each prefix that ends before a "/", then on the whole path. Starting at index
    // 1 skips the empty prefix of an absolute path, and errors, such as a folder that already
    // exists, are ignored.
    const std::string d = Utf8(dir);
    for (size_t i = 1; i <= d.size(); ++i) {
        if (i == d.size() || d[i] == '/') mkdir(d.substr(0, i).c_str(), 0700);
    }
}

void Reset(Session& s) {
    // Closes every handle ever returned in this input, including those closed already or dropped
    // from the pool.
    for (const int64_t h : s.opened) {
        std::vector<Value> a{Value::FromInt(h)};
        g_host->Call(L"fFerme", a);
    }
    {
        // MemSupprimeTout is called twice, once with "*" and once with no argument.
        std::vector<Value> every{Value::FromString(L"*")}, none;
        g_host->Call(L"MemSupprimeTout", every);
        g_host->Call(L"MemSupprimeTout", none);
    }
    for (const auto& archive : s.archives) {
        std::vector<Value> a{Value::FromString(archive)};
        g_host->Call(L"_zipFerme_old", a);
    }
    {
        // Sets the archive working folder back to the working area.
        std::vector<Value> a{Value::FromString(g_area)};
        g_host->Call(L"_zipRepertoireDeTravail_old", a);
    }
    {
        // Points saved parameters back at the default file read at start-up.
        std::vector<Value> a{Value::FromInt(3), Value::FromString(g_parameterFile)};
        g_host->Call(L"InitParametre", a);
    }
    for (int k = 0; k < 4; ++k) g_host->SetVariable(L"v" + Decimal(k), Value::Null());
    // Undoes the mode that the first byte of the input chose.
    g_host->settings().stringMode = 0;
    // The scratch folder is emptied only after the closing calls above have run.
    yv::fuzz::ResetScratch();
    // The library makes the folder of the parameter file once, when it first needs it.
    MakeFolders(g_parameterFile.substr(0, g_parameterFile.rfind(L'/')));
    // A listing begun by fRep ends once its folder is gone.
    for (int k = 0; k < 64; ++k) {
        std::vector<Value> none;
        const auto r = g_host->Call(L"fRep", none);
        if (!r.Ok() || TextOf(r.value).empty()) break;
    }
    // The procedure calls the host recorded are taken and discarded, so they do not carry over to
    // the next input.
    g_host->TakeProcedureCalls();
}

// Widens byte by byte, so each byte of a UTF-8 path becomes one wide character.
std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Sets up the scratch folder, loads the host, checks the catalogue and reads the default
    // parameter file; any failure aborts before the first input.
    const yv::fuzz::Scratch& scratch = yv::fuzz::SetUpScratch("session", argc, argv);
    g_root = Wide(scratch.root);
    g_area = Wide(scratch.area);
    g_trace = std::getenv("SESSION_FUZZ_TRACE") != nullptr;
    g_host = new yvhost::Host;
    std::string error;
    if (!g_host->Load(&error)) {
        std::fprintf(stderr, "session_fuzz: %s\n", error.c_str());
        std::abort();
    }
    yv::fuzz::ReleaseAlarm();
    // The catalogue must still have every row's function.
    for (const Row& row : kRows) {
        // Each row of kRows must name a function the catalogue knows, or start-up aborts.
        if (g_host->catalogue().Find(row.fn).empty()) {
            std::fprintf(stderr, "session_fuzz: no function %ls in the catalogue\n", row.fn);
            std::abort();
        }
    }
    std::vector<Value> none;
    // InitParametre with no arguments answers a setting; the part after its first tab is taken as
    // the parameter file.
    const std::wstring setting = TextOf(g_host->Call(L"InitParametre", none).value);
    const size_t tab = setting.find(L'\t');
    g_parameterFile = tab == std::wstring::npos ? std::wstring() : setting.substr(tab + 1);
    if (g_parameterFile.empty() || !Inside(g_parameterFile)) {
        std::fprintf(stderr, "session_fuzz: unexpected parameter file \"%ls\"\n", setting.c_str());
        std::abort();
    }
    yv::fuzz::ResetScratch();
    // The folder of the parameter file is made here, as Reset remakes it after each input.
    MakeFolders(g_parameterFile.substr(0, g_parameterFile.rfind(L'/')));
    std::fprintf(stderr, "session_fuzz: %zu operations, scratch folder %s\n", kRowCount,
                 scratch.root.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yv::fuzz::RestartAfterAlarm();
    // An input shorter than two bytes is skipped without any call or Reset.
    if (size < 2) return 0;
    Reader in(data, size);
    Session s;
    // The name pool starts with four names, so name arguments have something to build on from the
    // first call.
    s.names = {L"a", L"b.txt", L"d", L"d/e"};
    // Only the low bit of the first byte counts, and it chooses the string mode for the whole
    // input.
    g_host->settings().stringMode = (in.Byte() & 1) ? 1 : 0;
    const auto start = std::chrono::steady_clock::now();
    size_t calls = 0, writes = 0;
    while (in.More() && !s.over) {
        uint8_t op = in.Byte();
        int times = 1;
        // A byte at or above kLoop starts a loop: the next byte gives the number of runs through
        // LoopTimes, and the byte after it is the operation, moved down by kLoop if it is still
        // too high.
        if (op >= kLoop) {
            times = LoopTimes(in.Byte());
            op = in.Byte();
            if (op >= kLoop) op = uint8_t(op - kLoop);
        }
        const Row& row = kRows[op % kRowCount];
        const size_t optional = row.count - row.required;
        // One byte is always read here, even when the row has no optional arguments, so the layout
        // of the script stays the same. With 2 required out of 4 and a byte of 7, 7 % 3 = 1
        // optional argument is given, 3 in all.
        const size_t given =
            row.required + (optional ? in.Byte() % (optional + 1) : (in.Byte(), 0));
        std::vector<ArgShape> specs;
        for (size_t i = 0; i < given; ++i) specs.push_back(in.Arg());
        // The cache is cleared because a new specs vector can reuse the address of an old
        // ArgShape.
        s.repeated.clear();
        int refused = 0;  // runs in a row the host found no syntax for
        for (int i = 0; i < times && !s.over && refused < 8; ++i) {
            s.counter = i;
            // A successful run sets the count back to 0; eight refusals in a row end the loop.
            refused = Run(s, row, specs) ? 0 : refused + 1;
            if (++calls >= kMaxCalls) s.over = true;
            // Disk use is measured only for rows that write, from their eighth run on and then
            // every fourth: at writes 8, 12, 16 and so on.
            if (row.writes && ++writes >= 8 && writes % 4 == 0) {
                const yv::fuzz::Usage u =
                    yv::fuzz::Measure(yv::fuzz::TheScratch().root, kMaxEntries);
                if (u.bytes > kMaxDisk || u.entries > kMaxEntries) s.over = true;
            }
            // Time is checked after every run, so a single slow call can overshoot the six seconds
            // before the input stops.
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                kMaxSeconds)
                s.over = true;
        }
    }
    // Reset runs after every input of two bytes or more, whether it ran to its end or a budget
    // stopped it.
    Reset(s);
    return 0;
}
