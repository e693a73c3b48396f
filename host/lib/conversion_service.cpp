// The host's value-conversion service: the two C functions the library binds with
// bInitJXConvFromVM (nConversionDepassementExt, FinConversion), exported from libyvhost.so.
//
// Value representation, in the source and the 40-byte destination alike (see
// src/runtime/any_conversion.h for the call convention):
//   1 boolean int32 | 2-5 uint8/16/32/64 | 6-9 int8/16/32/64 | 14 pointer-sized unsigned |
//   11 float | 12 double | 10 currency (10 bytes, 80-bit two's-complement millionths) |
//   17 one 8-bit (Windows-1252) character | 81 one wide character |
//   24/25 wide, 128/129 8-bit date or time text in place (null-terminated, at most 9 characters) |
//   26 date-time, 27 duration (8-byte records) |
//   16/148/149 wide and 19 8-bit dynamic strings, 28 buffer: the payload pointer of a dynamic
//   block (null when empty); a destination block carries one reference that FinConversion gives
//   back |
//   110 wide and 18 8-bit plain strings: a pointer to null-terminated text; a destination text
//   is malloc'ed by the host and FinConversion frees it.
//
// Conversion rules:
//   - numbers between themselves: exact when the value fits, 109 when it does not; reals and
//     currency go to integers truncated toward zero;
//   - numbers to text: decimal; reals in the shortest text that reads back to the same value;
//     currency as decimal text without trailing zeros; booleans as 1 and 0;
//   - text to numbers: surrounding spaces ignored; integers in decimal or 0x hexadecimal, reals
//     in C syntax (a text without digit, such as "inf", is not a number), currency in decimal
//     text (at most 6 decimals kept, rounded); booleans from 1/0, true/false, vrai/faux (any
//     case) or a number (nonzero is true); 105 for text that does not read as the type;
//   - dates YYYYMMDD, times HHMMSSmmm (HHMM, HHMMSS and HHMMSSCC are read too), date-times as 17
//     digits (8, 12 and 14 read too), durations as a signed count of milliseconds;
//   - a date-time gives its date or its time; a date gives a date-time at midnight;
//   - buffers: the bytes of the text (8-bit text as its bytes, wide text in UTF-8) and back;
//   - wide text to 8-bit text through Windows-1252: a character without a byte becomes '?' and
//     the conversion answers the warning 1.
// Other pairs (decimals, host objects, a time to a date...) answer 105; the empty source 102.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <variant>

#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

// kOk and kWarnLoss both deliver a value; every code above 99 means the destination was left as it
// was.
enum : int {
    kOk = 0,
    kWarnLoss = 1,
    kNoValue = 102,
    kNoConversion = 105,
    kMemory = 108,
    kOverflow = 109,
};

// Size of the destination area; every value Write produces, including in-place date and time text,
// fits in it.
constexpr size_t kBuffer = 40;

// ------------------------------------------------------------------------ intermediate values
struct Integer {
    // Sign and magnitude are kept apart so that every uint64 and every int64 fits one form, e.g.
    // INT64_MIN is negative with magnitude 2^63.
    bool negative = false;
    uint64_t magnitude = 0;
};
struct Money {
    // The source's raw bytes, turned into decimal text only when another type needs them.
    std::string bytes;  // 10 bytes
};
struct Text {
    // For an 8-bit source, bytes keeps the original bytes so 8-bit and buffer destinations get
    // them back unchanged instead of a round trip through the wide form.
    std::wstring text;
    bool eightBit = false;  // came from 8-bit text
    std::string bytes;      // the 8-bit source's own bytes
};
struct Bytes {
    std::string bytes;
};
struct DateText {
    std::wstring digits;  // YYYYMMDD
};
struct TimeText {
    std::wstring digits;  // HHMMSSmmm
};
struct Duration {
    int64_t ms = 0;
};
using Val = std::variant<bool, Integer, double, Money, Text, Bytes, DateTimeRecord, Duration,
                         DateText, TimeText>;

// Prints the reason, flushes stderr so the message is not lost, then ends the process.
[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "yvhost: conversion: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Load and Store go through memcpy, so source and destination pointers need no particular
// alignment.
template <typename T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void Store(void* p, const T& v) {
    std::memcpy(p, &v, sizeof v);
}

// Negating in unsigned arithmetic keeps INT64_MIN defined: it gives magnitude 2^63 with negative
// set.
Integer FromSigned(int64_t n) {
    Integer i;
    i.negative = n < 0;
    i.magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    return i;
}

// Copies the whole 40-byte area as wide characters and stops at the first zero, so text without a
// terminator is cut at the area's end rather than read past it.
std::wstring ReadInPlaceWide(const void* p) {
    wchar_t buf[kBuffer / sizeof(wchar_t)];
    std::memcpy(buf, p, sizeof buf);
    size_t n = 0;
    while (n < std::size(buf) && buf[n]) ++n;
    return std::wstring(buf, n);
}
// The 8-bit form of the same rule: at most kBuffer bytes, stopping at the first zero.
std::string ReadInPlaceBytes(const void* p) {
    const auto* c = static_cast<const char*>(p);
    size_t n = 0;
    while (n < kBuffer && c[n]) ++n;
    return std::string(c, n);
}

// A null payload stands for an empty block and is returned as is; a non-null one that IsLiveBlock
// does not recognise ends the process through Fault instead of being read.
const void* BlockAt(const void* source) {
    const void* payload = Load<const void*>(source);
    if (payload && !IsLiveBlock(payload)) Fault("a source block the allocator did not hand out");
    return payload;
}

// The wide form is what comparisons and parsing use; the moved bytes are what EightBitOf and the
// buffer writer hand back.
Text EightBit(std::string bytes) {
    Text t;
    t.text = Cp1252ToWide(bytes);
    t.eightBit = true;
    t.bytes = std::move(bytes);
    return t;
}

// *code starts at kNoConversion, so any type missing from the switch answers 105; only type 0
// answers 102.
std::optional<Val> Read(const void* s, int type, int* code) {
    *code = kNoConversion;
    switch (type) {
        case 0:
            *code = kNoValue;
            return std::nullopt;
        case 1:
            return Val(Load<int32_t>(s) != 0);
        case 2:
            return Val(Integer{false, Load<uint8_t>(s)});
        case 3:
            return Val(Integer{false, Load<uint16_t>(s)});
        case 4:
            return Val(Integer{false, Load<uint32_t>(s)});
        case 5:
            return Val(Integer{false, Load<uint64_t>(s)});
        case 14:
            return Val(Integer{false, static_cast<uint64_t>(Load<uintptr_t>(s))});
        case 6:
            return Val(FromSigned(Load<int8_t>(s)));
        case 7:
            return Val(FromSigned(Load<int16_t>(s)));
        case 8:
        // Type 15 is read as a signed 32-bit integer, the same as 8.
        case 15:
            return Val(FromSigned(Load<int32_t>(s)));
        case 9:
            return Val(FromSigned(Load<int64_t>(s)));
        case 11:
            return Val(static_cast<double>(Load<float>(s)));
        case 12:
            return Val(Load<double>(s));
        case 10:
            return Val(Money{std::string(static_cast<const char*>(s), 10)});
        case 17:
            return Val(EightBit(std::string(1, Load<char>(s))));
        case 81:
            return Val(Text{std::wstring(1, Load<wchar_t>(s)), false, {}});
        case 16:
        case 148:
        case 149:
            return Val(Text{ReadWideBlock(BlockAt(s)), false, {}});
        case 19:
            return Val(EightBit(ReadByteBlock(BlockAt(s))));
        case 28:
            return Val(Bytes{ReadByteBlock(BlockAt(s))});
        case 110: {
            const auto* p = Load<const wchar_t*>(s);
            return Val(Text{p ? p : L"", false, {}});
        }
        case 18: {
            const auto* p = Load<const char*>(s);
            return Val(EightBit(p ? p : ""));
        }
        case 24:
            return Val(DateText{ReadInPlaceWide(s)});
        case 25:
            return Val(TimeText{ReadInPlaceWide(s)});
        case 128:
            return Val(DateText{Cp1252ToWide(ReadInPlaceBytes(s))});
        case 129:
            return Val(TimeText{Cp1252ToWide(ReadInPlaceBytes(s))});
        case 26:
            // Two 4-byte words: the date word first, then the milliseconds.
            return Val(
                DateTimeRecord{Load<uint32_t>(s), Load<uint32_t>(static_cast<const char*>(s) + 4)});
        case 27: {
            const uint32_t lo = Load<uint32_t>(s);
            const uint32_t hi = Load<uint32_t>(static_cast<const char*>(s) + 4);
            // The low word comes first; e.g. both words 0xFFFFFFFF give -1 ms.
            return Val(Duration{static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo)});
        }
        default:
            return std::nullopt;
    }
}

// ------------------------------------------------------------------------------ text forms
std::string Trimmed(const std::wstring& w) {
    // Spaces and tabs are stripped at both ends; what remains must be printable ASCII, narrowed
    // one character to one byte.
    size_t a = 0, b = w.size();
    while (a < b && (w[a] == L' ' || w[a] == L'\t')) ++a;
    while (b > a && (w[b - 1] == L' ' || w[b - 1] == L'\t')) --b;
    std::string out;
    for (size_t i = a; i < b; ++i) {
        // The one-byte control text has no digit and matches no keyword, so every parser and
        // HasDigit reject it; this covers 0x7F as well.
        if (w[i] > 0x7E) return "\x01";  // no number has such a character
        out.push_back(static_cast<char>(w[i]));
    }
    return out;
}

bool HasDigit(std::string_view t) {
    for (char c : t)
        if (c >= '0' && c <= '9') return true;
    return false;
}

// Decimal or 0x hexadecimal integer text with an optional sign; nullopt when it is not one,
// and *overflow when it is one beyond 64 bits of magnitude.
std::optional<Integer> ParseInt(std::string_view t, bool* overflow) {
    *overflow = false;
    // A leading sign is taken before the 0x prefix, so "-0x10" reads as -16.
    Integer r;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        r.negative = t[0] == '-';
        t.remove_prefix(1);
    }
    unsigned base = 10;
    // The prefix needs a digit after it: "0x" alone stays base 10 and fails on the 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) return std::nullopt;
    for (char c : t) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Overflow is flagged before the multiply; the magnitude goes on wrapping, but every
        // caller discards it, e.g. "18446744073709551616" overflows on its last digit.
        if (r.magnitude > (UINT64_MAX - d) / base) *overflow = true;
        r.magnitude = r.magnitude * base + d;
    }
    // "-0" reads as plain zero, so no negative zero reaches the writers.
    if (r.magnitude == 0) r.negative = false;
    return r;
}

std::string IntegerText(const Integer& i) {
    return (i.negative ? "-" : "") + std::to_string(i.magnitude);
}

std::string MoneyText(const Money& m) {
    return MoneyToText(m.bytes);
}

// Integer part of decimal text ("-12.5" -> -12), truncated toward zero.
std::optional<Integer> WholePart(const std::string& decimal, int* code) {
    // Without a '.', find gives npos and the whole text is taken; "-12.5" keeps "-12".
    const std::string whole = decimal.substr(0, decimal.find('.'));
    bool overflow = false;
    const auto i = ParseInt(whole, &overflow);
    if (overflow) *code = kOverflow;
    return overflow ? std::nullopt : i;
}

// NaN answers 105; other values are truncated toward zero, e.g. -3.7 gives -3.
std::optional<Integer> RealToInteger(double d, int* code) {
    if (std::isnan(d)) {
        *code = kNoConversion;
        return std::nullopt;
    }
    const double t = std::trunc(d);
    // Written as a negated comparison so infinities fail too; 18446744073709551616.0 is 2^64, one
    // above the largest magnitude.
    if (!(std::fabs(t) < 18446744073709551616.0)) {
        *code = kOverflow;
        return std::nullopt;
    }
    Integer i;
    i.negative = t < 0;
    i.magnitude = static_cast<uint64_t>(std::fabs(t));
    // -0.4 truncates to -0.0, whose magnitude is 0, so the sign is cleared.
    if (i.magnitude == 0) i.negative = false;
    return i;
}

// Letters are lowercased first, so "TRUE" and "Vrai" match; empty text is false; any other text
// with a digit is read as a real, e.g. " 2.5 " is true, while "yes" gives nullopt.
std::optional<bool> TextToBool(const std::wstring& w) {
    std::string t = Trimmed(w);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (t.empty() || t == "0" || t == "false" || t == "faux") return false;
    if (t == "1" || t == "true" || t == "vrai") return true;
    if (HasDigit(t))
        if (const auto d = ParseReal(t)) return *d != 0;
    return std::nullopt;
}

bool DigitsOnly(const std::wstring& w) {
    for (wchar_t c : w)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Digits past the end of the text are not read, so a missing field yields 0; TimeMilli relies on
// this for HHMM, whose seconds read as 0.
uint32_t Num(const std::wstring& w, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = at; i < at + n && i < w.size(); ++i)
        v = v * 10 + static_cast<uint32_t>(w[i] - L'0');
    return v;
}

// Leap years follow the Julian rule before 1583 and the Gregorian one after: year 1500 has a day
// 29 in month 2, year 1900 does not.
bool ValidDate(uint32_t y, uint32_t m, uint32_t d) {
    static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] &&
           !(m == 2 && d == 29 &&
             !(y < 1583 ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

// YYYYMMDD -> the date word; nullopt when not a valid date.
std::optional<uint32_t> DateWord(const std::wstring& w) {
    if (w.size() != 8 || !DigitsOnly(w)) return std::nullopt;
    const uint32_t y = Num(w, 0, 4), m = Num(w, 4, 2), d = Num(w, 6, 2);
    if (!ValidDate(y, m, d)) return std::nullopt;
    // Year in the high 16 bits, month in bits 8 to 15, day in the low 8.
    return y << 16 | m << 8 | d;
}

// HHMM, HHMMSS, HHMMSSCC (hundredths) or HHMMSSmmm -> milliseconds since midnight.
std::optional<uint32_t> TimeMilli(const std::wstring& w) {
    if (!DigitsOnly(w) || (w.size() != 4 && w.size() != 6 && w.size() != 8 && w.size() != 9))
        return std::nullopt;
    const uint32_t h = Num(w, 0, 2), mi = Num(w, 2, 2), s = Num(w, 4, 2);
    // Eight digits end in hundredths, scaled to ms: "12304550" gives 500; four and six digits give
    // 0 ms.
    const uint32_t ms = w.size() == 8 ? Num(w, 6, 2) * 10 : Num(w, 6, 3);
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    // e.g. "123045" gives (12*60+30)*60+45 = 45045 s, so 45045000 ms.
    return ((h * 60 + mi) * 60 + s) * 1000 + ms;
}

// Inverse of DateWord: the word's three fields as 8 zero-padded digits.
std::wstring DateDigits(uint32_t word) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%04u%02u%02u", word >> 16, (word >> 8) & 0xFF, word & 0xFF);
    return buf;
}
std::wstring TimeDigits(uint32_t ms) {
    wchar_t buf[16];
    // Nine digits; e.g. 45045500 ms gives "123045500", which TimeMilli reads back to the same
    // value.
    std::swprintf(buf, 16, L"%02u%02u%02u%03u", ms / 3600000 % 100, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

// A record counts only when its date word is a real date and its time is under a day.
bool ValidRecord(const DateTimeRecord& r) {
    return ValidDate(r.dwDate >> 16, (r.dwDate >> 8) & 0xFF, r.dwDate & 0xFF) &&
           r.dwMilli < 86400000u;
}

// The value as text (every source has one).
std::wstring AsText(const Val& v) {
    // Each alternative has a text form, so AsText never fails; text and date or time digits come
    // back as stored.
    struct {
        std::wstring operator()(bool b) { return b ? L"1" : L"0"; }
        std::wstring operator()(const Integer& i) { return Utf8ToWide(IntegerText(i)); }
        std::wstring operator()(double d) { return Utf8ToWide(RealToText(d)); }
        std::wstring operator()(const Money& m) { return Utf8ToWide(MoneyText(m)); }
        std::wstring operator()(const Text& t) { return t.text; }
        std::wstring operator()(const Bytes& b) { return Utf8ToWide(b.bytes); }
        std::wstring operator()(const DateTimeRecord& r) { return Utf8ToWide(DateTimeToText(r)); }
        std::wstring operator()(const Duration& d) { return std::to_wstring(d.ms); }
        std::wstring operator()(const DateText& d) { return d.digits; }
        std::wstring operator()(const TimeText& t) { return t.digits; }
    } visit;
    return std::visit(visit, v);
}

// The value as an exact integer (reals and currency truncated toward zero).
std::optional<Integer> AsInteger(const Val& v, int* code) {
    *code = kNoConversion;
    // Whole text is tried as an integer first so large whole numbers stay exact; only text with a
    // digit falls back to a real, so "inf" answers 105.
    if (const auto* b = std::get_if<bool>(&v)) return Integer{false, *b ? 1u : 0u};
    if (const auto* i = std::get_if<Integer>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return RealToInteger(*d, code);
    if (const auto* m = std::get_if<Money>(&v)) return WholePart(MoneyText(*m), code);
    if (const auto* du = std::get_if<Duration>(&v)) return FromSigned(du->ms);
    if (const auto* t = std::get_if<Text>(&v)) {
        const std::string s = Trimmed(t->text);
        bool overflow = false;
        if (const auto i = ParseInt(s, &overflow)) {
            if (!overflow) return i;
            *code = kOverflow;
            return std::nullopt;
        }
        if (HasDigit(s))
            if (const auto d = ParseReal(s)) return RealToInteger(*d, code);
    }
    return std::nullopt;
}

std::optional<double> AsReal(const Val& v, int* code) {
    *code = kNoConversion;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    // Magnitudes above 2^53 may round to the nearest double.
    if (const auto* i = std::get_if<Integer>(&v))
        return i->negative ? -static_cast<double>(i->magnitude) : static_cast<double>(i->magnitude);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // Currency goes through its decimal text.
    if (const auto* m = std::get_if<Money>(&v)) return ParseReal(MoneyText(*m));
    if (const auto* t = std::get_if<Text>(&v)) {
        const std::string s = Trimmed(t->text);
        if (!HasDigit(s)) return std::nullopt;
        if (const auto d = ParseReal(s)) return d;
        bool overflow = false;
        if (const auto i = ParseInt(s, &overflow))  // 0x hexadecimal
            if (!overflow)
                return i->negative ? -static_cast<double>(i->magnitude)
                                   : static_cast<double>(i->magnitude);
    }
    return std::nullopt;
}

std::optional<std::string> AsMoney(const Val& v, int* code) {
    *code = kNoConversion;
    if (const auto* m = std::get_if<Money>(&v)) return m->bytes;
    // NaN answers 105; infinities and magnitudes of 6e17 and above answer 109; otherwise the real
    // is printed with 6 decimals, e.g. 1.5 as "1.500000", and any value ParseMoney refuses also
    // counts as overflow.
    auto fromReal = [&](double d) -> std::optional<std::string> {
        if (std::isnan(d)) return std::nullopt;
        if (!std::isfinite(d) || std::fabs(d) >= 6.0e17) {
            *code = kOverflow;
            return std::nullopt;
        }
        char buf[64];
        // to_chars: "." whatever the process locale.
        const auto end =
            std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::fixed, 6).ptr;
        *end = '\0';
        auto m = ParseMoney(buf);
        if (!m) *code = kOverflow;
        return m;
    };
    // A boolean becomes 1 or 0 in currency.
    if (const auto* b = std::get_if<bool>(&v)) return ParseMoney(*b ? "1" : "0");
    if (const auto* i = std::get_if<Integer>(&v)) {
        auto m = ParseMoney(IntegerText(*i));
        if (!m) *code = kOverflow;
        return m;
    }
    if (const auto* d = std::get_if<double>(&v)) return fromReal(*d);
    if (const auto* t = std::get_if<Text>(&v)) {
        const std::string s = Trimmed(t->text);
        // ParseMoney is tried first; the later steps only see text it refused.
        if (auto m = ParseMoney(s)) return m;
        if (!HasDigit(s)) return std::nullopt;
        bool overflow = false;
        if (const auto i = ParseInt(s, &overflow)) {  // a whole number too large, or 0x text
            if (overflow) {
                *code = kOverflow;
                return std::nullopt;
            }
            auto m = ParseMoney(IntegerText(*i));
            if (!m) *code = kOverflow;
            return m;
        }
        if (const auto d = ParseReal(s)) return fromReal(*d);  // exponent, or > 6 decimals
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------- writers
int WriteInteger(void* dest, int type, const Integer& i) {
    // The negative side is one larger: int8 accepts magnitude 128 when negative (-128) but not
    // 129.
    auto fitsSigned = [&](uint64_t maxPositive) {
        return i.negative ? i.magnitude <= maxPositive + 1 : i.magnitude <= maxPositive;
    };
    auto signedValue = [&]() -> int64_t {
        // Negated in unsigned arithmetic, then cast: magnitude 2^63 with negative set gives
        // INT64_MIN.
        return i.negative ? static_cast<int64_t>(0 - i.magnitude)
                          : static_cast<int64_t>(i.magnitude);
    };
    switch (type) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 14: {
            const uint64_t max = type == 2   ? UINT8_MAX
                                 : type == 3 ? UINT16_MAX
                                 : type == 4 ? UINT32_MAX
                                 : type == 5 ? UINT64_MAX
                                             : static_cast<uint64_t>(UINTPTR_MAX);
            // Unsigned targets refuse every negative value: -1 to type 2 is 109, not 255.
            if (i.negative || i.magnitude > max) return kOverflow;
            if (type == 2) Store(dest, static_cast<uint8_t>(i.magnitude));
            if (type == 3) Store(dest, static_cast<uint16_t>(i.magnitude));
            if (type == 4) Store(dest, static_cast<uint32_t>(i.magnitude));
            if (type == 5) Store(dest, i.magnitude);
            if (type == 14) Store(dest, static_cast<uintptr_t>(i.magnitude));
            return kOk;
        }
        case 6:
            if (!fitsSigned(INT8_MAX)) return kOverflow;
            Store(dest, static_cast<int8_t>(signedValue()));
            return kOk;
        case 7:
            if (!fitsSigned(INT16_MAX)) return kOverflow;
            Store(dest, static_cast<int16_t>(signedValue()));
            return kOk;
        case 8:
        case 15:
            if (!fitsSigned(INT32_MAX)) return kOverflow;
            Store(dest, static_cast<int32_t>(signedValue()));
            return kOk;
        case 9:
            if (!fitsSigned(INT64_MAX)) return kOverflow;
            Store(dest, signedValue());
            return kOk;
        default:
            return kNoConversion;
    }
}

// Empty text stores a null pointer without allocating, as an empty dynamic block is represented;
// kMemory only when the allocation fails.
int WriteWideBlock(void* dest, const std::wstring& text) {
    void* p = nullptr;
    if (!text.empty() && !(p = NewWideBlock(text))) return kMemory;
    Store(dest, p);
    return kOk;
}
int WriteByteBlock(void* dest, const std::string& bytes) {
    void* p = nullptr;
    if (!bytes.empty() && !(p = NewByteBlock(bytes))) return kMemory;
    Store(dest, p);
    return kOk;
}

// 8-bit text of a value: an 8-bit source keeps its bytes; wide text goes through Windows-1252.
std::string EightBitOf(const Val& v, int* warning) {
    // An 8-bit source and a buffer keep their bytes as they are, so neither can raise the warning.
    if (const auto* t = std::get_if<Text>(&v); t && t->eightBit) return t->bytes;
    if (const auto* b = std::get_if<Bytes>(&v)) return b->bytes;
    const std::wstring w = AsText(v);
    // The strict conversion is tried first; only when some character has no Windows-1252 byte does
    // the lossy one run, with the warning.
    if (auto strict = WideToCp1252Strict(w)) return *strict;
    *warning = kWarnLoss;
    return WideToCp1252(w);
}

// The zero-filled buffer leaves a terminator after the digits; types 24 and 25 store wide
// characters, 128 and 129 narrow each digit to one byte.
int WriteInPlace(void* dest, int type, const std::wstring& digits) {
    if (type == 24 || type == 25) {
        wchar_t buf[kBuffer / sizeof(wchar_t)] = {};
        std::wmemcpy(buf, digits.data(), digits.size());  // at most 9 characters
        std::memcpy(dest, buf, sizeof buf);
    } else {
        char buf[kBuffer] = {};
        for (size_t i = 0; i < digits.size(); ++i) buf[i] = static_cast<char>(digits[i]);
        std::memcpy(dest, buf, sizeof buf);
    }
    return kOk;
}

int Write(const Val& v, int type, void* dest) {
    // The helpers set code on failure and it is returned as is, so 109 stays apart from 105.
    int code = kNoConversion;
    switch (type) {
        // Type 0 writes nothing; the caller still copies its zeroed area.
        case 0:
            return kOk;
        case 1: {
            std::optional<bool> b;
            // Text reads through TextToBool and a duration is true when nonzero; numbers and
            // currency compare to zero, with NaN answering 105; buffers, dates and times also
            // answer 105.
            if (const auto* t = std::get_if<Text>(&v))
                b = TextToBool(t->text);
            else if (const auto* d = std::get_if<Duration>(&v))
                b = d->ms != 0;
            else if (std::holds_alternative<bool>(v) || std::holds_alternative<Integer>(v) ||
                     std::holds_alternative<double>(v) || std::holds_alternative<Money>(v)) {
                const auto d = AsReal(v, &code);
                if (d && !std::isnan(*d)) b = *d != 0;
            }
            if (!b) return kNoConversion;
            Store(dest, static_cast<int32_t>(*b));
            return kOk;
        }
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 14:
        case 15: {
            const auto i = AsInteger(v, &code);
            if (!i) return code;
            return WriteInteger(dest, type, *i);
        }
        case 11:
        case 12: {
            const auto d = AsReal(v, &code);
            if (!d) return code;
            if (type == 12) {
                Store(dest, *d);
                return kOk;
            }
            // Finite values beyond the float range answer 109; infinities and NaN are stored as
            // they are.
            if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX) return kOverflow;
            Store(dest, static_cast<float>(*d));
            return kOk;
        }
        case 10: {
            const auto m = AsMoney(v, &code);
            if (!m) return code;
            std::memcpy(dest, m->data(), 10);
            return kOk;
        }
        case 16:
        case 148:
        case 149:
            return WriteWideBlock(dest, AsText(v));
        case 110:
        case 18: {
            int warning = kOk;
            if (type == 110) {
                const std::wstring w = AsText(v);
                // The copy includes the terminator and is malloc'ed, so FinConversion frees it
                // with free.
                auto* p = static_cast<wchar_t*>(std::malloc((w.size() + 1) * sizeof(wchar_t)));
                if (!p) return kMemory;
                std::wmemcpy(p, w.c_str(), w.size() + 1);
                Store(dest, p);
                return kOk;
            }
            const std::string a = EightBitOf(v, &warning);
            auto* p = static_cast<char*>(std::malloc(a.size() + 1));
            if (!p) return kMemory;
            std::memcpy(p, a.c_str(), a.size() + 1);
            Store(dest, p);
            // The warning comes back only after the text is stored, so the caller receives both
            // the value and code 1.
            return warning;
        }
        case 19: {
            int warning = kOk;
            const int r = WriteByteBlock(dest, EightBitOf(v, &warning));
            // An allocation failure takes precedence over the warning.
            return r != kOk ? r : warning;
        }
        // Buffers and 8-bit text give their own bytes; any other value gives the UTF-8 of its text
        // form, e.g. the integer 42 gives the bytes "42".
        case 28: {
            if (const auto* b = std::get_if<Bytes>(&v)) return WriteByteBlock(dest, b->bytes);
            if (const auto* t = std::get_if<Text>(&v); t && t->eightBit)
                return WriteByteBlock(dest, t->bytes);
            return WriteByteBlock(dest, WideToUtf8(AsText(v)));
        }
        case 17:
        case 81: {
            std::optional<wchar_t> c;
            // Only text of exactly one character converts; longer or empty text answers 105.
            if (const auto* t = std::get_if<Text>(&v)) {
                if (t->text.size() == 1) c = t->text[0];
            } else if (const auto* i = std::get_if<Integer>(&v)) {
                // An integer is a character code: at most 0xFF for type 17, stored as that byte
                // directly without Windows-1252, and at most 0x10FFFF for type 81.
                if (i->negative || i->magnitude > (type == 17 ? 0xFFu : 0x10FFFFu))
                    return kOverflow;
                c = static_cast<wchar_t>(i->magnitude);
                if (type == 17) {
                    Store(dest, static_cast<char>(i->magnitude));
                    return kOk;
                }
            }
            if (!c) return kNoConversion;
            if (type == 81) {
                Store(dest, *c);
                return kOk;
            }
            // A character with no Windows-1252 byte answers 105 here, unlike string destinations,
            // which substitute and warn.
            const auto a = WideToCp1252Strict(std::wstring(1, *c));
            if (!a || a->size() != 1) return kNoConversion;
            Store(dest, (*a)[0]);
            return kOk;
        }
        case 24:
        case 128: {
            std::optional<uint32_t> word;
            if (const auto* d = std::get_if<DateText>(&v)) word = DateWord(d->digits);
            // Text must be exactly 8 digits; it is not trimmed first.
            if (const auto* t = std::get_if<Text>(&v)) word = DateWord(t->text);
            // A date-time gives its date only when its time is valid as well.
            if (const auto* r = std::get_if<DateTimeRecord>(&v); r && ValidRecord(*r))
                word = r->dwDate;
            if (!word) return kNoConversion;
            return WriteInPlace(dest, type, DateDigits(*word));
        }
        case 25:
        case 129: {
            std::optional<uint32_t> ms;
            if (const auto* t = std::get_if<TimeText>(&v)) ms = TimeMilli(t->digits);
            if (const auto* t = std::get_if<Text>(&v)) ms = TimeMilli(t->text);
            // Only the record's time is checked here; a DateText matches none of these, so a date
            // to a time answers 105.
            if (const auto* r = std::get_if<DateTimeRecord>(&v); r && r->dwMilli < 86400000u)
                ms = r->dwMilli;
            if (!ms) return kNoConversion;
            return WriteInPlace(dest, type, TimeDigits(*ms));
        }
        case 26: {
            std::optional<DateTimeRecord> r;
            if (const auto* x = std::get_if<DateTimeRecord>(&v)) r = *x;
            // A date becomes a date-time at midnight.
            if (const auto* d = std::get_if<DateText>(&v))
                if (const auto w = DateWord(d->digits)) r = DateTimeRecord{*w, 0};
            if (const auto* t = std::get_if<Text>(&v)) {
                // Text is trimmed, parsed by ParseDateTime, and kept only when the record is a
                // valid date and time.
                const std::string s = Trimmed(t->text);
                r = ParseDateTime(s);
                if (r && !ValidRecord(*r)) r.reset();
            }
            if (!r) return kNoConversion;
            Store(dest, r->dwDate);
            Store(static_cast<char*>(dest) + 4, r->dwMilli);
            return kOk;
        }
        case 27: {
            std::optional<int64_t> ms;
            if (const auto* d = std::get_if<Duration>(&v)) ms = d->ms;
            // Booleans and currency match neither branch and answer 105.
            if (std::holds_alternative<Integer>(v) || std::holds_alternative<double>(v) ||
                std::holds_alternative<Text>(v)) {
                const auto i = AsInteger(v, &code);
                if (!i) return code;
                // The range is that of int64, from -2^63 to INT64_MAX.
                if (i->negative ? i->magnitude > uint64_t{1} << 63
                                : i->magnitude > static_cast<uint64_t>(INT64_MAX))
                    return kOverflow;
                ms = i->negative ? static_cast<int64_t>(0 - i->magnitude)
                                 : static_cast<int64_t>(i->magnitude);
            }
            if (!ms) return kNoConversion;
            const auto u = static_cast<uint64_t>(*ms);
            // Low word first, the order in which Read takes a duration back.
            Store(dest, static_cast<uint32_t>(u));
            Store(static_cast<char*>(dest) + 4, static_cast<uint32_t>(u >> 32));
            return kOk;
        }
        default:
            return kNoConversion;
    }
}

}  // namespace

}  // namespace yvhost

extern "C" __attribute__((visibility("default"))) int nConversionDepassementExt(
    const void* pSource, int nTypeSource, void* pDest, int nTypeDest, uint32_t /*dwFlags*/,
    uint32_t /*dwOptions*/) {
    // A missing source or destination answers 102 before anything is read.
    if (!pSource || !pDest) return yvhost::kNoValue;
    int code = yvhost::kNoConversion;
    const auto value = yvhost::Read(pSource, nTypeSource, &code);
    if (!value) return code;
    // Bytes a writer leaves untouched reach pDest as zeros, and pDest itself is written only after
    // Write succeeds.
    unsigned char out[yvhost::kBuffer] = {};
    const int r = yvhost::Write(*value, nTypeDest, out);
    if (r > 99) return r;  // nothing was allocated on failure
    // Codes 0 and 1 both deliver the value.
    std::memcpy(pDest, out, sizeof out);
    return r;
}

// Reads the stored pointer and releases it by the type that Write used: blocks through
// ReleaseBlock, plain strings through free; every other type owns nothing.
extern "C" __attribute__((visibility("default"))) void FinConversion(void* pDest, int nTypeDest) {
    if (!pDest) return;
    void* p;
    std::memcpy(&p, pDest, sizeof p);
    switch (nTypeDest) {
        case 16:
        case 148:
        case 149:
        case 19:
        case 28:
            yvhost::ReleaseBlock(p);
            break;
        case 110:
        case 18:
            std::free(p);
            break;
        default:
            break;
    }
}
