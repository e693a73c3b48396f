// Text conversions and strict parsers of the substitute host (see yvhost/text.h).
#include "yvhost/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cmath>

namespace yvhost {

namespace {

// Written in place of every character that cannot be decoded or encoded.
constexpr char32_t kReplacement = 0xFFFD;

// A Unicode scalar value is at most U+10FFFF and outside the surrogate range D800 to DFFF;
// anything else is replaced by U+FFFD.
bool IsScalar(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// One character as UTF-8 at o (U+FFFD for a value that is not a scalar); the end of its bytes.
char* PutUtf8(char* o, uint32_t c) {
    if (!IsScalar(c)) c = kReplacement;
    // The byte count follows the value: below 0x80 one byte, below 0x800 two, below 0x10000 three,
    // else four. For example, U+00E9 gives 0xC3 0xA9.
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

// Windows-1252: bytes 0x80-0x9F name the characters below; the five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same number, as in
// ICU's windows-1252 converter; every other byte is the Latin-1 character of the same number.
// The mapping is one to one both ways.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80 to 0x9F go through the table, at index b - 0x80; every other byte is the code
// point of the same number.
uint32_t Cp1252Char(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

// The byte of a character, or -1 when the code page has none.
int Cp1252Byte(uint32_t c) {
    // The inverse of Cp1252Char: code points that equal their byte map directly, and the rest are
    // searched among the 32 table entries. A code point from 0x80 to 0x9F has a byte only if the
    // table holds it.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

// Accepts either case; -1 marks a non-digit, which ParseHex treats as failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Never fails: each malformed piece becomes one U+FFFD. Reserving s.size() is enough because the
// output never has more characters than the input has bytes.
std::wstring Utf8ToWide(std::string_view s) {
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        int n = 0;
        uint32_t c = 0;
        uint32_t min = 0;
        // The lead byte sets n, the number of continuation bytes, and min, the smallest code point
        // that length may carry; min is what rejects overlong forms.
        if ((b0 & 0xE0) == 0xC0) {
            n = 1, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            n = 2, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            n = 3, c = b0 & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte, or a lead byte from 0xF8 to 0xFF, is replaced one byte at
            // a time.
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= static_cast<size_t>(n); ++j) {
            // Stops at the end of the input or at the first byte that is not a continuation byte.
            if (i + j >= s.size()) break;
            const auto b = static_cast<unsigned char>(s[i + j]);
            if ((b & 0xC0) != 0x80) break;
            c = (c << 6) | (b & 0x3F);
        }
        // j counts the lead byte plus the continuation bytes read. For "\xE2\x82A", j stops at 2:
        // one U+FFFD is written and decoding resumes at 'A'.
        if (j <= static_cast<size_t>(n)) {  // truncated sequence: replace what was read
            out.push_back(static_cast<wchar_t>(kReplacement));
            i += j;
            continue;
        }
        // Overlong forms are replaced here ("\xC0\x80" decodes to 0, which is below min 0x80), as
        // are surrogates and values above U+10FFFF.
        out.push_back(static_cast<wchar_t>(c < min || !IsScalar(c) ? kReplacement : c));
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Returns the number of leading bytes below 0x80.
size_t AsciiPrefix(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    // 32 bytes per step: the OR of four words has no high bit set.
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        // The mask tests the high bit of all 32 bytes at once, and memcpy avoids unaligned reads.
        // On a hit, the byte loop below finds the exact position.
        if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) != 0) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

// Encodes in pieces of 4096 characters through a 16 KiB stack buffer; at four bytes per character
// at most, one piece always fits.
void AppendWideAsUtf8(std::string* out, std::wstring_view w) {
    constexpr size_t kPiece = 4096;
    char buf[4 * kPiece];  // at most 4 bytes per character
    for (size_t at = 0; at < w.size(); at += kPiece) {
        const size_t n = std::min(kPiece, w.size() - at);
        const wchar_t* s = w.data() + at;
        char* o = buf;
        size_t i = 0;
        while (i < n) {
            // A run of ASCII characters, 8 at a time.
            for (; i + 8 <= n; i += 8, o += 8) {
                uint32_t c[8];
                std::memcpy(c, s + i, sizeof c);
                // The OR is 0x80 or more when any of the eight characters is. The break leaves i
                // at the start of that group, and the loop below copies ASCII up to the first
                // non-ASCII character.
                if ((c[0] | c[1] | c[2] | c[3] | c[4] | c[5] | c[6] | c[7]) >= 0x80) break;
                for (size_t k = 0; k < 8; ++k) o[k] = static_cast<char>(c[k]);
            }
            while (i < n && static_cast<uint32_t>(s[i]) < 0x80) *o++ = static_cast<char>(s[i++]);
            // A single non-ASCII character goes through PutUtf8, so a lone surrogate in the wide
            // text comes out as U+FFFD.
            if (i < n) o = PutUtf8(o, static_cast<uint32_t>(s[i++]));
        }
        out->append(buf, static_cast<size_t>(o - buf));
    }
}

std::string WideToUtf8(std::wstring_view w) {
    std::string out;
    AppendWideAsUtf8(&out, w);
    return out;
}

// Each byte becomes the code point of the same number, one character per byte.
std::wstring Latin1ToWide(std::string_view bytes) {
    std::wstring out(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    return out;
}

// Copies each ASCII run in one step and writes each byte from 0x80 to 0xFF as two bytes; for
// example, 0xE9 becomes C3 A9.
void AppendLatin1AsUtf8(std::string* out, std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t n = AsciiPrefix(bytes);
        out->append(bytes.data(), n);
        bytes.remove_prefix(n);
        for (; !bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80;
             bytes.remove_prefix(1)) {
            const auto c = static_cast<unsigned char>(bytes[0]);
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Like Latin1ToWide, except that bytes 0x80 to 0x9F are mapped through Cp1252Char.
std::wstring Cp1252ToWide(std::string_view bytes) {
    std::wstring out(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<wchar_t>(Cp1252Char(static_cast<unsigned char>(bytes[i])));
    return out;
}

namespace {
// Writes one byte per wide character. In strict mode the first character with no byte fails the
// whole call; otherwise that character becomes '?'.
std::optional<std::string> FromWide(std::wstring_view w, bool strict) {
    std::string out(w.size(), '\0');
    for (size_t i = 0; i < w.size(); ++i) {
        int byte = Cp1252Byte(static_cast<uint32_t>(w[i]));
        if (byte < 0) {
            if (strict) return std::nullopt;
            byte = '?';
        }
        out[i] = static_cast<char>(byte);
    }
    return out;
}
}  // namespace

std::optional<std::string> WideToCp1252Strict(std::wstring_view w) {
    return FromWide(w, true);
}
// The non-strict form never returns nullopt, so this dereference cannot fail.
std::string WideToCp1252(std::wstring_view w) {
    return *FromWide(w, false);
}

// Parses an optionally signed decimal, or hexadecimal after "0x" or "0X"; all of the text must be
// used. bits 32 keeps the result in the int32 range, any other value in the int64 range.
std::optional<int64_t> ParseInteger(std::string_view t, int bits) {
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // "0x" alone is not taken as hex: it is parsed as decimal, from_chars stops at the 'x', and
    // the call fails.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    if (hex) t.remove_prefix(2);
    if (t.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    const uint64_t umax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    const uint64_t smax = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    if (hex) {
        if (magnitude > umax) return std::nullopt;
        // Hexadecimal text is a bit pattern of the given width.
        int64_t v = bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(magnitude))
                               : static_cast<int64_t>(magnitude);
        if (negative) {
            if (v == (bits == 32 ? INT32_MIN : INT64_MIN)) return std::nullopt;
            v = -v;
        }
        return v;
    }
    if (negative) {
        // A negative decimal may be one larger than smax, so with bits 32 "-2147483648" is
        // accepted while "2147483648" is refused; 0 - magnitude, converted to int64_t, gives the
        // negative value.
        if (magnitude > smax + 1) return std::nullopt;
        return static_cast<int64_t>(0 - magnitude);
    }
    if (magnitude > smax) return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

// Only these four exact spellings are accepted.
std::optional<bool> ParseBool(std::string_view t) {
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    return std::nullopt;
}

std::optional<double> ParseReal(std::string_view t) {
    // from_chars takes a leading '-' but not '+', so one '+' is removed here; "" and "+" are
    // refused.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    double d = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return d;
}

// Two hex digits per byte, high digit first; "0a" gives byte 10, and text of odd length is
// refused.
std::optional<std::string> ParseHex(std::string_view t) {
    if (t.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(t.size() / 2);
    for (size_t i = 0; i < t.size(); i += 2) {
        const int hi = HexDigit(t[i]);
        const int lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Two lowercase digits per byte, high nibble first.
std::string ToHex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string RealToText(double value) {
    char buf[64];
    // to_chars with no format writes the shortest text that reads back as the same double.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "nan";
    return std::string(buf, end);
}

// The input is 10 bytes: little-endian 16-bit words forming an 80-bit two's-complement count of
// millionths (six decimal places). Any other length gives "".
std::string MoneyToText(std::string_view b) {
    if (b.size() != 10) return "";
    uint16_t w[5];
    for (int i = 0; i < 5; ++i)
        w[i] = static_cast<uint16_t>(static_cast<unsigned char>(b[2 * i]) |
                                     (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    const bool negative = (w[4] & 0x8000) != 0;
    // For a negative value, complementing and adding one yields the magnitude; the sign is added
    // back at the end.
    if (negative) {  // two's complement over 80 bits
        uint32_t carry = 1;
        for (auto& word : w) {
            const uint32_t v = static_cast<uint16_t>(~word) + carry;
            word = static_cast<uint16_t>(v);
            carry = v >> 16;
        }
    }
    std::string digits;
    // Divides all five words by 10, most significant first; the remainder is the next lowest
    // digit. The loop ends once the quotient is zero, so a zero value gives one "0".
    for (;;) {
        bool zero = true;
        uint32_t rest = 0;
        for (int i = 4; i >= 0; --i) {
            const uint32_t cur = (rest << 16) | w[i];
            w[i] = static_cast<uint16_t>(cur / 10);
            rest = cur % 10;
            zero = zero && w[i] == 0;
        }
        digits.push_back(static_cast<char>('0' + rest));
        if (zero) break;
    }
    while (digits.size() < 7) digits.push_back('0');
    std::string text(digits.rbegin(), digits.rend());
    std::string fraction = text.substr(text.size() - 6);
    text.resize(text.size() - 6);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return (negative && text != "0" ? "-" : "") + text;
}

// Produces the 10-byte form MoneyToText reads. At most six decimals are allowed once zeros beyond
// the sixth place are trimmed: "1.2345670" is accepted and "1.2345671" refused. "5." reads as 5.
std::optional<std::string> ParseMoney(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    const size_t dot = t.find('.');
    std::string_view whole = t.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : t.substr(dot + 1);
    while (fraction.size() > 6 && fraction.back() == '0') fraction.remove_suffix(1);
    // Refuses "", "-" and ".", which have no digits on either side.
    if ((whole.empty() && fraction.empty()) || fraction.size() > 6) return std::nullopt;
    if (dot != std::string_view::npos && fraction.empty() && t.size() == dot + 1 && whole.empty())
        return std::nullopt;
    std::string digits(whole);
    digits.append(fraction);
    // Padding the fraction scales the value by a million: "12.5" becomes the digits "12500000".
    digits.append(6 - fraction.size(), '0');
    // Magnitude as five 16-bit words, accumulated digit by digit; it must stay below 2^79.
    uint32_t w[5] = {};
    for (char c : digits) {
        // A second sign, a second dot or any other non-digit is refused here.
        if (c < '0' || c > '9') return std::nullopt;
        uint32_t carry = static_cast<uint32_t>(c - '0');
        for (auto& word : w) {
            const uint32_t v = word * 10 + carry;
            word = v & 0xFFFF;
            carry = v >> 16;
        }
        // A carry out of the top word, or its top bit being set, means the magnitude has reached
        // 2^79 and is refused, so the value fits a signed 80-bit number after any negation.
        if (carry || (w[4] & 0x8000)) return std::nullopt;
    }
    if (negative) {
        uint32_t carry = 1;
        for (auto& word : w) {
            const uint32_t v = (~word & 0xFFFF) + carry;
            word = v & 0xFFFF;
            carry = v >> 16;
        }
    }
    // Written least significant byte first, the order MoneyToText reads.
    std::string out(10, '\0');
    for (int i = 0; i < 5; ++i) {
        out[2 * i] = static_cast<char>(w[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(w[i] >> 8);
    }
    return out;
}

std::optional<DateTimeRecord> ParseDateTime(std::string_view d) {
    // Accepted lengths are date only (8), plus hours and minutes (12), plus seconds (14), plus
    // milliseconds (17); num reads the missing fields as zero.
    if (d.size() != 8 && d.size() != 12 && d.size() != 14 && d.size() != 17) return std::nullopt;
    for (char c : d)
        if (c < '0' || c > '9') return std::nullopt;
    auto num = [&](size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n && at + i < d.size(); ++i) v = v * 10 + (d[at + i] - '0');
        return v;
    };
    const uint32_t year = num(0, 4), month = num(4, 2), day = num(6, 2);
    const uint32_t hour = num(8, 2), minute = num(10, 2), second = num(12, 2), milli = num(14, 3);
    // Only upper bounds are checked here.
    if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    DateTimeRecord r;
    r.dwDate = year << 16 | month << 8 | day;
    // The time is milliseconds since midnight: 12:30:05.250 gives ((12*60+30)*60+5)*1000+250 =
    // 45005250.
    r.dwMilli = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
    return r;
}

std::string DateTimeToText(const DateTimeRecord& r) {
    char buf[32];
    const uint32_t ms = r.dwMilli;
    // Unpacks the same fields ParseDateTime packs and writes them in its 17-digit layout.
    std::snprintf(buf, sizeof buf, "%04u%02u%02u%02u%02u%02u%03u", r.dwDate >> 16,
                  (r.dwDate >> 8) & 0xFF, r.dwDate & 0xFF, ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
}

}  // namespace yvhost
