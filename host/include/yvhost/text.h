// Text helpers of the substitute host: UTF-8 and Windows-1252 on one side, wide strings (one code
// point per wchar_t) on the other, and the strict parsers that turn command-line text into
// integers, booleans, reals and byte strings.
//
// Decoding never fails: a malformed UTF-8 sequence, a surrogate or a value above U+10FFFF becomes
// U+FFFD.  Windows-1252 conversion goes through ICU's "windows-1252" converter; the strict form
// reports a character that has no byte in the code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yvhost {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// The same conversion appended to `out` (runs of ASCII are copied a machine word at a time).
void AppendWideAsUtf8(std::string* out, std::wstring_view wide);
// Characters U+0000..U+00FF held one byte each (Unicode text held in 8 bits).
std::wstring Latin1ToWide(std::string_view bytes);
void AppendLatin1AsUtf8(std::string* out, std::string_view bytes);
// Length of the leading run of bytes below 0x80.
size_t AsciiPrefix(std::string_view bytes);

// Windows-1252 bytes -> wide text (every byte maps to a character).
std::wstring Cp1252ToWide(std::string_view bytes);
// Wide text -> Windows-1252.  Strict: nullopt when a character has no byte in the code page.
std::optional<std::string> WideToCp1252Strict(std::wstring_view wide);
// Lenient: such characters become '?'.
std::string WideToCp1252(std::wstring_view wide);

// "123", "-5", "0x1F", "-0x10".  `bits` is 32 or 64: decimal text must fit the signed range,
// hexadecimal text the unsigned range of that width (0xFFFFFFFF reads as -1 for 32 bits).
std::optional<int64_t> ParseInteger(std::string_view text, int bits);
// "true", "false", "1", "0".
std::optional<bool> ParseBool(std::string_view text);
// A real in C syntax (the whole text must be used); "inf" and "nan" are accepted.
std::optional<double> ParseReal(std::string_view text);
// Pairs of hexadecimal digits, either case; the empty text is the empty byte string.
std::optional<std::string> ParseHex(std::string_view text);
std::string ToHex(std::string_view bytes);
// Shortest text that reads back to the same double.
std::string RealToText(double value);
// A currency value (10 bytes: an 80-bit two's-complement count of millionths, five 16-bit
// little-endian words, least significant first) as decimal text: "-12.5", "0", "3.000001".
std::string MoneyToText(std::string_view tenBytes);
// Decimal text ("-12.5", "3", at most 6 fraction digits) -> the 10 bytes of a currency value.
std::optional<std::string> ParseMoney(std::string_view text);

// Date-time record (8 bytes): a 32-bit date word (year << 16 | month << 8 | day, 0 = no date)
// then the milliseconds since midnight.  Text form: YYYYMMDD, YYYYMMDDHHMM, YYYYMMDDHHMMSS or
// YYYYMMDDHHMMSSmmm (the last one is also what DateTimeToText writes).
struct DateTimeRecord {
    uint32_t dwDate = 0;
    uint32_t dwMilli = 0;
};
std::optional<DateTimeRecord> ParseDateTime(std::string_view digits);
std::string DateTimeToText(const DateTimeRecord& r);
// Duration record (8 bytes): a signed 64-bit count of milliseconds, low word first.

}  // namespace yvhost
