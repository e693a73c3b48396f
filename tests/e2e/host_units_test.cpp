// The substitute host's own pieces, without the library: the JSON reader, text parsers,
// argument conversion, the string allocator and the locale interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "abi/host_api.h"
#include "yvhost/blocks.h"
#include "yvhost/arguments.h"
#include "yvhost/json.h"
#include "yvhost/text.h"

namespace yvhost {
// Gives the locale interface pointer that the locale slots below take as their first argument.
void* LocaleInterface();
// Gives the language record for a code such as "fr" or "en", whose fields the last test reads.
const yv::host::STInfoLangue* LanguageInfo(const std::string& language);
}  // namespace yvhost

namespace {

using yvhost::Value;
namespace json = yvhost::json;

// ------------------------------------------------------------------------------ JSON reader
TEST(HostJson, ReadsTypedValues) {
    json::Value v;
    std::string err;
    // The surrogate pair must join into the single character 0x1F600. -2.5e1, which has an
    // exponent, reads as a Real of -25, while 1 stays an Integer.
    ASSERT_TRUE(json::Parse(
        R"( ["Max", 1, -2.5e1, true, null, "\u00e9\ud83d\ude00", {"hex": "0a"}] )", &v, &err))
        << err;
    ASSERT_EQ(v.kind, json::Value::Kind::Array);
    const auto& a = *v.array;
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[1].kind, json::Value::Kind::Integer);
    EXPECT_EQ(a[1].integer, 1);
    EXPECT_EQ(a[2].kind, json::Value::Kind::Real);
    EXPECT_EQ(a[2].real, -25.0);
    EXPECT_TRUE(a[3].boolean);
    EXPECT_EQ(a[4].kind, json::Value::Kind::Null);
    EXPECT_EQ(a[5].string, std::wstring(L"\u00e9") + wchar_t(0x1F600));
    ASSERT_NE(a[6].Find(L"hex"), nullptr);
    EXPECT_EQ(a[6].Find(L"hex")->string, L"0a");
    // INT64_MAX is the largest integer accepted; one more, 9223372036854775808, is in the refused
    // list below.
    EXPECT_EQ(json::Parse("9223372036854775807", &v, &err), true);
    EXPECT_EQ(v.integer, INT64_MAX);
}

TEST(HostJson, StringsMixPlainRunsEscapesAndUtf8) {
    const std::pair<const char*, std::wstring> cases[] = {
        {R"("")", L""},
        {R"("plain text")", L"plain text"},
        {R"("ab\"cd\\e")", L"ab\"cd\\e"},
        {R"("\ttab\n")", L"\ttab\n"},
        {"\"x\xC3\xA9y z\"", L"x\u00e9y z"},
        {R"("a\u0041b\/c")", L"aAb/c"},
    };
    for (const auto& [text, expected] : cases) {
        json::Value v;
        std::string err;
        ASSERT_TRUE(json::Parse(text, &v, &err)) << text << ": " << err;
        EXPECT_EQ(v.string, expected) << text;
    }
}

TEST(HostJson, RefusesMalformedInput) {
    // Each entry breaks one rule: trailing commas, missing separators, duplicate keys, leading
    // zeros, bare decimal points, lone surrogates, raw control bytes, text after the value,
    // unterminated or invalid UTF-8, partial literals, unknown escapes, integers above INT64_MAX,
    // reals beyond double range, and keys that are not strings.
    const char* bad[] = {
        "",
        "[",
        "[1,]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\":1,\"a\":2}",
        "01",
        "1.",
        ".5",
        "-",
        "\"\\ud800\"",
        "\"\\udc00x\"",
        "\"a\x01\"",
        "\"plain\"x",
        "\"unterminated plain run",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "tru",
        "nulll",
        "[1] x",
        "\"\\x\"",
        "9223372036854775808",
        "1e999",
        "{1:2}",
    };
    for (const char* text : bad) {
        json::Value v;
        std::string err;
        EXPECT_FALSE(json::Parse(text, &v, &err)) << "accepted: " << text;
        // Every refusal also fills err, so a caller always has a reason to report.
        EXPECT_FALSE(err.empty());
    }
}

TEST(HostJson, DeepNestingIsRefusedNotFatal) {
    // A hundred thousand open brackets must give a refusal with an error, not a crash. A nesting
    // of exactly kMaxDepth levels is still accepted, so the limit is inclusive.
    std::string deep(100000, '[');
    json::Value v;
    std::string err;
    EXPECT_FALSE(json::Parse(deep, &v, &err));
    std::string ok = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
    EXPECT_TRUE(json::Parse(ok, &v, &err)) << err;
}

TEST(HostJson, WriterRoundTrips) {
    json::Value v;
    std::string err;
    const std::string text = R"({"s":"a\"b\\c\n\u0001)"
                             "\xC3\xA9"
                             R"(","r":0.1,"n":-3,"t":[true,false,null],"i":2.0})";
    ASSERT_TRUE(json::Parse(text, &v, &err)) << err;
    EXPECT_EQ(json::Write(v), text);
    std::string out;
    // A lone surrogate has no UTF-8 form, so AppendString writes the three bytes of U+FFFD in its
    // place.
    json::AppendString(&out, std::wstring(1, wchar_t(0xD800)));  // not a scalar value
    EXPECT_EQ(out, "\"\xEF\xBF\xBD\"");
}

// ---------------------------------------------------------------------------- text parsers
TEST(HostText, ParsesIntegers) {
    struct Case {
        const char* text;
        int bits;
        std::optional<int64_t> want;
    } cases[] = {
        {"0", 32, 0},
        {"-2147483648", 32, INT32_MIN},
        {"2147483647", 32, INT32_MAX},
        {"2147483648", 32, {}},
        {"0xFFFFFFFF", 32, -1},
        {"0x100000000", 32, {}},
        {"0x7f", 32, 127},
        {"-0x10", 32, -16},
        {"12a", 32, {}},
        {"", 32, {}},
        {"0x", 32, {}},
        {" 1", 32, {}},
        {"0xFFFFFFFFFFFFFFFF", 64, -1},
        {"-9223372036854775808", 64, INT64_MIN},
        {"9223372036854775808", 64, {}},
    };
    // bits sets the range. Hex accepts the whole unsigned span and reinterprets it, so 0xFFFFFFFF
    // is -1 at 32 bits, while decimal must fit the signed range. A leading space, a bare "0x" and
    // trailing letters are refused.
    for (const auto& c : cases) EXPECT_EQ(yvhost::ParseInteger(c.text, c.bits), c.want) << c.text;
}

TEST(HostText, HexRealAndUtf8) {
    EXPECT_EQ(yvhost::ParseHex("0aFF"), std::string("\x0a\xff", 2));
    // ParseHex needs an even number of hex digits: "0" has an odd count and "zz" is not hex, so
    // both give nothing.
    EXPECT_FALSE(yvhost::ParseHex("0"));
    EXPECT_FALSE(yvhost::ParseHex("zz"));
    EXPECT_EQ(yvhost::ToHex(std::string("\x00\xab", 2)), "00ab");
    EXPECT_EQ(yvhost::ParseReal("1e3"), 1000.0);
    EXPECT_FALSE(yvhost::ParseReal("1e3x"));
    // RealToText gives the shortest text that reads back as the same value: 0.1 stays "0.1", and
    // 1e21 takes an exponent.
    EXPECT_EQ(yvhost::RealToText(0.1), "0.1");
    EXPECT_EQ(yvhost::RealToText(1e21), "1e+21");
    // F0 9F 98 80 is U+1F600; a stray continuation byte and a truncated sequence become U+FFFD.
    EXPECT_EQ(yvhost::Utf8ToWide("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
    EXPECT_EQ(yvhost::Utf8ToWide("a\x80"
                                 "b\xE2\x82"),
              L"a\uFFFDb\uFFFD");
    EXPECT_EQ(yvhost::WideToUtf8(L"\u20ac"), "\xE2\x82\xAC");
}

// Results are converted to UTF-8 in pieces, ASCII runs several characters at a time: one
// character of each width at every kind of position (piece and step edges) must come out once.
TEST(HostText, Utf8OfLongWideAndLatin1Texts) {
    struct Car {
        wchar_t c;
        const char* utf8;
    } cars[] = {{wchar_t(0xE9), "\xC3\xA9"},
                {wchar_t(0x20AC), "\xE2\x82\xAC"},
                {wchar_t(0x1F600), "\xF0\x9F\x98\x80"},
                {wchar_t(0xD800), "\xEF\xBF\xBD"},  // a surrogate: U+FFFD
                {wchar_t(-1), "\xEF\xBF\xBD"}};     // beyond U+10FFFF: U+FFFD
    // Lengths sit around 8 and 4096, and positions cover both ends, the middle and the first
    // edges, so each special character lands on every kind of boundary.
    for (size_t n : {1u, 7u, 8u, 9u, 4095u, 4096u, 4097u, 9000u})
        for (size_t at : {size_t(0), size_t(1), size_t(7), size_t(8), n / 2, n - 1}) {
            // A position is past the end only for short lengths: for n = 1, positions 1, 7 and 8
            // are skipped, and for n = 7, positions 7 and 8.
            if (at >= n) continue;
            for (const Car& c : cars) {
                std::wstring w(n, L'a');
                w[at] = c.c;
                const std::string attendu =
                    std::string(at, 'a') + c.utf8 + std::string(n - at - 1, 'a');
                EXPECT_EQ(yvhost::WideToUtf8(w), attendu) << n << ' ' << at;
            }
            // The same positions are checked on 8-bit text. 0xE9 becomes two UTF-8 bytes appended
            // after the existing "x", AsciiPrefix returns the count of bytes before it, and
            // Latin1ToWide maps it to the same number.
            std::string l(n, 'b');
            l[at] = '\xE9';
            std::string u = "x";
            yvhost::AppendLatin1AsUtf8(&u, l);
            EXPECT_EQ(u, "x" + std::string(at, 'b') + "\xC3\xA9" + std::string(n - at - 1, 'b'));
            EXPECT_EQ(yvhost::AsciiPrefix(l), at);
            EXPECT_EQ(yvhost::Latin1ToWide(l)[at], wchar_t(0xE9));
        }
    // A wide string block flagged as held in 8 bits reads as its characters.
    void* p = yvhost::NewByteBlock("h\xE9llo");
    ASSERT_NE(p, nullptr);
    // With kBlocChaine8 set on a byte block, ReadWideBlock reads each byte as one character.
    yvhost::HeaderOf(p)->nFlags |= yv::host::kBlocChaine8;
    EXPECT_EQ(yvhost::ReadWideBlock(p), L"h\u00E9llo");
    yvhost::FreeBlock(p);
}

TEST(HostText, CurrencyText) {
    // 1 is 1000000 millionths: words 0x4240, 0x000F, 0, 0, 0 (little-endian bytes below).
    auto money = [](int64_t millionths) {
        std::string b(10, '\0');
        for (int i = 0; i < 10; ++i)
            b[i] = static_cast<char>(i < 8 ? (millionths >> (8 * i)) & 0xFF
                                           : (millionths < 0 ? 0xFF : 0));
        return b;
    };
    EXPECT_EQ(yvhost::MoneyToText(std::string("\x40\x42\x0F\0\0\0\0\0\0\0", 10)), "1");
    EXPECT_EQ(yvhost::MoneyToText(money(-1000000)), "-1");
    EXPECT_EQ(yvhost::MoneyToText(money(0)), "0");
    EXPECT_EQ(yvhost::MoneyToText(money(12500000)), "12.5");
    EXPECT_EQ(yvhost::MoneyToText(money(-1)), "-0.000001");
    // INT64_MAX millionths keeps all six decimals: 9223372036854 units and 775807 millionths.
    EXPECT_EQ(yvhost::MoneyToText(money(INT64_MAX)), "9223372036854.775807");
    // The largest 80-bit value: 2^79 - 1 millionths.
    EXPECT_EQ(yvhost::MoneyToText(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10)),
              "604462909807314587.353087");
    // Input that is not 10 bytes long gives empty text.
    EXPECT_EQ(yvhost::MoneyToText("short"), "");
}

TEST(HostText, RecordTextForms) {
    for (const char* text :
         {"0", "12.5", "-1", "-0.000001", "9223372036854.775807", "604462909807314587.353087"}) {
        const auto m = yvhost::ParseMoney(text);
        ASSERT_TRUE(m) << text;
        EXPECT_EQ(yvhost::MoneyToText(*m), text);
    }
    // Trailing zeros are dropped on output, so "3.1000000" comes back as "3.1". A seventh decimal
    // is accepted only when it is zero, as the refused "1.0000001" shows.
    EXPECT_EQ(yvhost::MoneyToText(*yvhost::ParseMoney("3.1000000")), "3.1");
    for (const char* bad : {"", "-", ".", "1.0000001", "604462909807314587.353088", "1e3", "1,5"})
        EXPECT_FALSE(yvhost::ParseMoney(bad)) << bad;

    const auto d = yvhost::ParseDateTime("20240229235959999");
    ASSERT_TRUE(d);
    // dwDate packs the year shifted left by 16, the month by 8, and the day. 86399999 is one
    // millisecond short of the 86400000 in a day, which is 23:59:59.999.
    EXPECT_EQ(d->dwDate, (2024u << 16) | (2u << 8) | 29u);
    EXPECT_EQ(d->dwMilli, 86399999u);
    EXPECT_EQ(yvhost::DateTimeToText(*d), "20240229235959999");
    // A date alone reads as midnight, so the text is padded with nine zeros.
    EXPECT_EQ(yvhost::DateTimeToText(*yvhost::ParseDateTime("20240101")), "20240101000000000");
    // Refused in turn: 7 and 9 digits, month 13, hour 24, and a letter among the digits.
    for (const char* bad : {"2024010", "202401011", "20241301", "20240101246000", "2024o101"})
        EXPECT_FALSE(yvhost::ParseDateTime(bad)) << bad;
}

TEST(HostText, Windows1252) {
    // 0x80 is the euro sign and 0x9C the oe ligature in Windows-1252 (published code page table).
    EXPECT_EQ(yvhost::Cp1252ToWide("\x80\x9C\xE9"), L"\u20ac\u0153\u00e9");
    EXPECT_EQ(yvhost::WideToCp1252Strict(L"\u20ac\u00e9"), std::string("\x80\xE9"));
    EXPECT_FALSE(yvhost::WideToCp1252Strict(L"\u4e2d"));
    // Without Strict, a character with no Windows-1252 byte becomes "?" instead of refusing the
    // whole text.
    EXPECT_EQ(yvhost::WideToCp1252(L"a\u4e2d"), "a?");
}

// ------------------------------------------------------------------------- the allocator
TEST(HostAllocator, BlockLayoutAndSlots) {
    const size_t before = yvhost::LiveBlocks();
    void* alloc = yvhost::StringAllocatorInterface();
    void* p = nullptr;
    // A new 12-byte block starts with one reference, capacity 12, length 0 and no flags.
    ASSERT_EQ(yv::host::alloc::nAlloue(alloc, &p, 12, 0), 0);
    ASSERT_NE(p, nullptr);
    const auto* h = yvhost::HeaderOf(p);
    EXPECT_EQ(h->nFlags, 0u);
    EXPECT_EQ(h->nCount, 1);
    EXPECT_EQ(h->nCapacity, 12u);
    EXPECT_EQ(h->nLength, 0u);
    // Twelve bytes hold three 4-byte wide characters, so "abc" fills the capacity exactly. nLength
    // counts bytes.
    std::memcpy(p, L"abc", 12);
    yvhost::HeaderOf(p)->nLength = 12;
    // The terminator fits after the capacity.
    std::memset(static_cast<char*>(p) + 12, 0, 4);
    // Reallocating to 400 keeps the 12 bytes written and raises the capacity. It is still one
    // block above the starting count, so the old block is not left alive.
    ASSERT_EQ(yv::host::alloc::nRealloue(alloc, &p, 400, 0), 0);
    EXPECT_EQ(yvhost::ReadWideBlock(p), L"abc");
    EXPECT_EQ(yvhost::HeaderOf(p)->nCapacity, 400u);
    EXPECT_EQ(yvhost::LiveBlocks(), before + 1);
    // AddRef followed by ReleaseBlock leaves one reference and the block alive. Libere then frees
    // it, and the count returns to its start.
    yvhost::AddRef(p);
    yvhost::ReleaseBlock(p);
    EXPECT_EQ(yvhost::LiveBlocks(), before + 1);
    yv::host::alloc::Libere(alloc, p);
    EXPECT_EQ(yvhost::LiveBlocks(), before);
    // A request of 2^31 bytes fails with a non-zero code.
    EXPECT_NE(yv::host::alloc::nAlloue(alloc, &p, 0x80000000u, 0), 0);
}

TEST(HostAllocatorDeathTest, FreeingForeignOrSharedBlocksAborts) {
    void* alloc = yvhost::StringAllocatorInterface();
    int local[8] = {};
    // A pointer into a local array was never allocated by the host, so Libere aborts with a
    // message containing "did not allocate".
    EXPECT_DEATH(yv::host::alloc::Libere(alloc, &local[4]), "did not allocate");
    void* p = yvhost::NewWideBlock(L"x");
    yvhost::AddRef(p);
    // After AddRef the block has two references, and reallocating it aborts with "shared". The
    // abort happens in the death test's child, so the test process still holds both references and
    // releases each.
    EXPECT_DEATH(yv::host::alloc::nRealloue(alloc, &p, 64, 0), "shared");
    yvhost::ReleaseBlock(p);
    yvhost::ReleaseBlock(p);
}

// -------------------------------------------------------------------- argument conversion
TEST(HostConvert, AcceptanceScoresChooseTheClosestType) {
    struct Case {
        uint8_t code;
        Value value;
        int want;
    } cases[] = {
        {8, Value::FromText(L"42"), 2},
        {8, Value::FromText(L"0x2A"), 2},
        {8, Value::FromText(L"4.5"), -1},
        {8, Value::FromText(L"abc"), -1},
        {8, Value::FromInt(1LL << 40), -1},
        {9, Value::FromInt(1LL << 40), 2},
        {1, Value::FromText(L"true"), 2},
        {1, Value::FromText(L"yes"), -1},
        {12, Value::FromText(L"4.5"), 2},
        {12, Value::FromInt(3), 1},
        {122, Value::FromText(L"42"), 1},
        {122, Value::FromString(L"x"), 2},
        {28, Value::FromText(L"hex:0a"), 2},
        {28, Value::FromText(L"hex:0"), -1},
        {28, Value::FromText(L"plain"), 0},
        {28, Value::FromString(L"x"), -1},
        {80, Value::FromText(L"@/x"), 2},
        {80, Value::FromAnsi("a"), 2},
        {31, Value::FromInt(1), 0},  // a variant takes anything, as the last resort
        {31, Value::FromText(L"hex:0"), -1},
        {67, Value::FromText(L"x"), 2},  // a procedure by its name
        {67, Value::FromText(L""), -1},
        {67, Value::FromInt(1), -1},
        {64, Value::FromText(L"1"), -1},  // a type this host cannot give
        {8, Value::Null(), 1},
        {121, Value::Null(), 1},
    };
    // Accepts returns a score: 2 for an exact reading, 1 for a usable one, 0 for a last resort,
    // and -1 for a refusal. For example, text "4.5" scores 2 for type 12 while the integer 3
    // scores 1, and "4.5" is refused for 32-bit type 8.
    for (const auto& c : cases) EXPECT_EQ(yvhost::Accepts(c.code, c.value), c.want) << int(c.code);
}

TEST(HostConvert, ArgumentForms) {
    const size_t before = yvhost::LiveBlocks();
    std::string err;
    {
        yvhost::ConvertedArg a;
        ASSERT_TRUE(yvhost::ConvertArg(8, Value::FromText(L"0xFFFFFFFF"), 0, &a, &err));
        // 0xFFFFFFFF fits the 32-bit parameter as its bit pattern, so it reads as -1.
        EXPECT_EQ(*static_cast<int32_t*>(a.Pointer()), -1);
    }
    {
        // Wide string by pointer: never null, even when empty.
        yvhost::ConvertedArg a;
        ASSERT_TRUE(yvhost::ConvertArg(122, Value::FromText(L""), 0, &a, &err));
        const wchar_t* s = *static_cast<const wchar_t* const*>(a.Pointer());
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, L"");
        yvhost::ConvertedArg b;
        ASSERT_TRUE(yvhost::ConvertArg(122, Value::FromText(L"\u00e9t\u00e9"), 0, &b, &err));
        EXPECT_STREQ(*static_cast<const wchar_t* const*>(b.Pointer()), L"\u00e9t\u00e9");
    }
    {
        // Dynamic string parameter: null for the empty string.
        yvhost::ConvertedArg a;
        ASSERT_TRUE(yvhost::ConvertArg(121, Value::Null(), 0, &a, &err));
        EXPECT_EQ(*static_cast<void**>(a.Pointer()), nullptr);
    }
    {
        // String-or-buffer: text goes wide, or 8-bit in string mode 1; hex: goes as a buffer.
        yvhost::ConvertedArg w, n, b;
        ASSERT_TRUE(yvhost::ConvertArg(80, Value::FromText(L"\u00e9"), 0, &w, &err));
        ASSERT_TRUE(yvhost::ConvertArg(80, Value::FromText(L"\u00e9"), 1, &n, &err));
        ASSERT_TRUE(yvhost::ConvertArg(80, Value::FromText(L"hex:00ff"), 0, &b, &err));
        // nKind takes the same codes as elsewhere: 16 for wide text, 19 for 8-bit text, 28 for a
        // buffer. é goes as 0xE9 in string mode 1.
        const auto* mw = static_cast<const yvhost::ManipAUB*>(w.Pointer());
        const auto* mn = static_cast<const yvhost::ManipAUB*>(n.Pointer());
        const auto* mb = static_cast<const yvhost::ManipAUB*>(b.Pointer());
        EXPECT_EQ(mw->nKind, 16);
        EXPECT_EQ(yvhost::ReadWideBlock(mw->pData), L"\u00e9");
        EXPECT_EQ(mn->nKind, 19);
        EXPECT_EQ(yvhost::ReadByteBlock(mn->pData), "\xE9");
        EXPECT_EQ(mb->nKind, 28);
        EXPECT_EQ(yvhost::ReadByteBlock(mb->pData), std::string("\x00\xff", 2));
        // "hex:00ff" gives a 2-byte buffer, so nLength is 2.
        EXPECT_EQ(yvhost::HeaderOf(mb->pData)->nLength, 2u);
    }
    {
        yvhost::ConvertedArg a;
        err.clear();
        // An "@" path names a file to read. A missing file refuses the argument and reports
        // "cannot read".
        EXPECT_FALSE(
            yvhost::ConvertArg(28, Value::FromText(L"@/nonexistent/yv-file"), 0, &a, &err));
        EXPECT_NE(err.find("cannot read"), std::string::npos);
        yvhost::ConvertedArg v;
        err.clear();
        // A currency text with seven decimals is refused for a variant parameter, and the error
        // names the currency.
        EXPECT_FALSE(yvhost::ConvertArg(31, Value::RecordArg(10, L"1.2345678"), 0, &v, &err));
        EXPECT_NE(err.find("currency"), std::string::npos);
    }
    // Each ConvertedArg ends with its inner scope, so every block it lent must be given back
    // before this check.
    EXPECT_EQ(yvhost::LiveBlocks(), before);
}

// A variant parameter receives a CAny (read by its layout) typed by the argument; its string or
// buffer block is lent for the call and given back when the argument storage goes; a date is
// held in place.
TEST(HostConvert, VariantRecords) {
    const size_t before = yvhost::LiveBlocks();
    // "inf" has no numeric reading, so it goes as wide text. Text typed by its form becomes an
    // integer, real or boolean, while FromString and FromAnsi stay text.
    struct Case {
        Value value;
        uint16_t type;
        std::string payload;  // scalar bytes, or the block's bytes (wide: 4 bytes a character)
    } cases[] = {
        {Value::Null(), 0, ""},
        {Value::FromText(L"42"), 8, std::string("\x2a\0\0\0", 4)},
        {Value::FromText(L"-0x1"), 8, std::string("\xff\xff\xff\xff", 4)},
        {Value::FromText(L"4294967296"), 9, std::string("\0\0\0\0\x01\0\0\0", 8)},
        {Value::FromText(L"0.5"), 12, std::string("\0\0\0\0\0\0\xe0\x3f", 8)},
        {Value::FromText(L"true"), 1, std::string("\x01\0\0\0", 4)},
        {Value::FromText(L"inf"), 16, std::string("i\0\0\0n\0\0\0f\0\0\0", 12)},
        {Value::FromText(L"hex:00ff"), 28, std::string("\x00\xff", 2)},
        {Value::FromString(L"12"), 16,
         std::string("1\0\0\0"
                     "2\0\0\0",
                     8)},
        {Value::FromAnsi("\xe9"), 19, "\xe9"},
        {Value::FromInt(5), 8, std::string("\x05\0\0\0", 4)},
        {Value::FromBool(false), 1, std::string(4, '\0')},
        // 1.5 as millionths: 1500000 = 0x16E360
        {Value::RecordArg(10, L"1.5"), 10, std::string("\x60\xe3\x16\0\0\0\0\0\0\0", 10)},
        // date word 2024 << 16 | 7 << 8 | 1, then 12:00 = 43200000 ms
        {Value::RecordArg(26, L"202407011200"), 26,
         std::string("\x01\x07\xe8\x07\x00\x2e\x93\x02", 8)},
        {Value::RecordArg(27, L"-1"), 27, std::string(8, '\xff')},
        {Value::RecordArg(24, L"20240701"), 24,
         std::string("2\0\0\0"
                     "0\0\0\0"
                     "2\0\0\0"
                     "4\0\0\0"
                     "0\0\0\0"
                     "7\0\0\0"
                     "0\0\0\0"
                     "1\0\0\0",
                     32)},
    };
    for (const auto& c : cases) {
        yvhost::ConvertedArg a;
        std::string err;
        ASSERT_TRUE(yvhost::ConvertArg(31, c.value, 0, &a, &err)) << err;
        const auto* any = static_cast<const yv::host::STAnyHote*>(a.Pointer());
        EXPECT_EQ(any->dwReserve, 0u);
        EXPECT_NE(any->pVtbl, nullptr);
        EXPECT_EQ(any->nType, c.type) << yvhost::WideToUtf8(c.value.text);
        // For string and buffer types, abyValeur holds a block pointer lent with one reference,
        // and the block's bytes are compared. Other types are compared in the value area itself.
        if (c.type == 16 || c.type == 19 || c.type == 28) {
            void* block;
            std::memcpy(&block, any->abyValeur, sizeof block);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(yvhost::HeaderOf(block)->nCount, 1);
            EXPECT_EQ(yvhost::ReadByteBlock(block), c.payload);
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(any->abyValeur), c.payload.size()),
                      c.payload)
                << c.type;
            if (c.type == 24) {
                EXPECT_EQ(any->abyValeur[32], 0);  // terminated in place
            }
        }
    }
    EXPECT_EQ(yvhost::LiveBlocks(), before);
}

TEST(HostConvert, ExtraArguments) {
    int32_t n = 0;
    int64_t l = 0;
    double d = 0;
    void* p = nullptr;
    EXPECT_EQ(yvhost::ConvertExtra(Value::FromText(L"7"), 8, &n), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(yvhost::ConvertExtra(Value::FromText(L"0x10"), 9, &l), 0);
    EXPECT_EQ(l, 16);
    EXPECT_EQ(yvhost::ConvertExtra(Value::FromInt(2), 12, &d), 0);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(yvhost::ConvertExtra(Value::FromText(L"x"), 8, &n), 105);
    // Type 121 gives a new wide block with one reference, which the test then owns and releases.
    ASSERT_EQ(yvhost::ConvertExtra(Value::FromText(L"abc"), 121, &p), 0);
    EXPECT_EQ(yvhost::ReadWideBlock(p), L"abc");
    EXPECT_EQ(yvhost::HeaderOf(p)->nCount, 1);
    yvhost::ReleaseBlock(p);
}

// ------------------------------------------------------------------------ locale interface
TEST(HostLocale, ComparisonStrengthFollowsTheFlags) {
    void* loc = yvhost::LocaleInterface();
    namespace L = yv::host::locale;
    // Only the sign of the comparison is kept, so the checks test order and not its size. 1036 is
    // passed as the locale in every call.
    auto cmp = [&](uint32_t flags, const wchar_t* a, const wchar_t* b) {
        const int r = L::nCompareW(loc, 1036, flags, a, -1, b, -1);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
    // Flag 1 ignores case and flag 2 ignores accents; with 0 both count, and with 3 neither does.
    EXPECT_NE(cmp(0, L"ete", L"\u00c9t\u00e9"), 0);
    EXPECT_NE(cmp(1, L"ete", L"\u00c9t\u00e9"), 0);  // case ignored, accents not
    EXPECT_EQ(cmp(1, L"\u00e9t\u00e9", L"\u00c9T\u00c9"), 0);
    EXPECT_EQ(cmp(3, L"ete", L"\u00c9t\u00e9"), 0);  // both ignored
    EXPECT_NE(cmp(2, L"ete", L"ETE"), 0);            // accents ignored, case not
    EXPECT_EQ(cmp(2, L"ete", L"\u00e9t\u00e9"), 0);
    EXPECT_EQ(cmp(0, L"a", L"b"), -1);
    // The 8-bit form compares Windows-1252 bytes: with flags 3, "été" equals "ETE".
    EXPECT_EQ(L::nCompareA(loc, 1036, 3, "\xE9t\xE9", -1, "ETE", -1), 0);
}

TEST(HostLocale, Mapping) {
    void* loc = yvhost::LocaleInterface();
    namespace L = yv::host::locale;
    wchar_t out[16] = {};
    // Flags 3 upper-case and strip accents, so "élève" becomes "ELEVE". œ is upper-cased to Œ and
    // kept as a ligature.
    EXPECT_EQ(L::nMapW(loc, 1036, 3, L"\u00e9l\u00e8ve\u0153", 6, out, 16), 6);
    EXPECT_EQ(std::wstring(out, 6), L"ELEVE\u0152");
    // With length -1 the source runs to its terminator, and the count returned includes it, so
    // "ABC" gives 4.
    EXPECT_EQ(L::nMapW(loc, 1036, 0x100, L"ABC", -1, out, 16), 4);  // terminator counted
    EXPECT_STREQ(out, L"abc");
    // A null output with zero size returns the length that would be written, here 3.
    EXPECT_EQ(L::nMapW(loc, 1036, 1, L"abc", 3, nullptr, 0), 3);
    // An output too small for the result returns 0.
    EXPECT_EQ(L::nMapW(loc, 1036, 1, L"abcd", 4, out, 2), 0);  // too small
    EXPECT_EQ(L::nMapW(loc, 1036, 4, L" ", 1, out, 16), 0);    // not readable
    EXPECT_EQ(L::nMapW(loc, 1036, 4, L"a", 1, out, 16), 1);
    char a[8] = {};
    EXPECT_EQ(L::nMapA(loc, 1036, 3, "\xE9t\xE9", 3, a, 8), 3);
    EXPECT_EQ(std::string(a, 3), "ETE");
    EXPECT_EQ(L::nCodePage(loc), 1252);
}

// --------------------------------------------------------------- language information
TEST(HostLanguage, NamesAndSeparatorsFromLocaleData) {
    // Expected values: CLDR data for fr_FR and en_US (as shipped with ICU).
    const auto* fr = yvhost::LanguageInfo("fr");
    const auto* en = yvhost::LanguageInfo("en");
    // nLangue is 1 for French and 2 for English. pszJour starts at Sunday and pszMois at January,
    // so index 7 is August.
    EXPECT_EQ(fr->nLangue, 1);
    EXPECT_STREQ(fr->pszJour[0], L"dimanche");
    EXPECT_STREQ(fr->pszJour[1], L"lundi");
    EXPECT_STREQ(fr->pszMois[0], L"janvier");
    EXPECT_STREQ(fr->pszMois[7], L"ao\u00fbt");
    EXPECT_STREQ(fr->pszSeparateurDecimal, L",");
    EXPECT_STREQ(fr->pszSymboleMonetaire, L"\u20ac");
    // bSymboleAvant is 0 when the currency symbol follows the amount, as in French, and 1 when it
    // comes before it, as in English.
    EXPECT_EQ(fr->bSymboleAvant, 0);
    EXPECT_EQ(en->nLangue, 2);
    EXPECT_STREQ(en->pszJour[6], L"Saturday");
    EXPECT_STREQ(en->pszMoisAbrege[11], L"Dec");
    EXPECT_STREQ(en->pszSeparateurDecimal, L".");
    EXPECT_STREQ(en->pszMatin, L"AM");
    EXPECT_EQ(en->bSymboleAvant, 1);
    EXPECT_EQ(en->nDecimalesMonetaires, 2);
}

}  // namespace
