// Host services beyond plain calls: the value-conversion service the library binds, the calendar
// component of the library shop, variants both ways, multiple-value results, objects of the
// catalogue's class, and the language record's number and size conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "abi/host_api.h"
#include "yvhost/blocks.h"
#include "yvhost/host.h"
#include "../support/host_test.h"
#include "yvhost/text.h"

// The conversion service the library binds, called directly here. It returns a code under 100 when
// dest was written, 1 being the replaced-character warning, and 100 or more when it failed,
// leaving dest untouched, as the loop below checks.
extern "C" int nConversionDepassementExt(const void* pSource, int nTypeSource, void* pDest,
                                         int nTypeDest, uint32_t dwFlags, uint32_t dwOptions);
// Frees what a successful conversion placed in dest, such as a new string block. Without it the
// live block count would not return to its starting value.
extern "C" void FinConversion(void* pDest, int nTypeDest);

namespace {

using yvhost::CallResult;
using yvhost::Value;
using Status = CallResult::Status;
namespace api = yv::host;

// ------------------------------------------------------------------------ conversion service
// A source value in the layout the library hands over (40 bytes, blocks by payload pointer).
struct Source {
    // type is the host type code read by the conversion service. bytes is the 40-byte value area
    // it reads. block repeats a string or buffer payload pointer so the test can give it back
    // after each case, and stays null for scalars and records.
    int type = 0;
    alignas(8) unsigned char bytes[40] = {};
    void* block = nullptr;
};

// Copies the raw bytes of v to the front of the value area; sizeof v decides how many. Scalar(8,
// int32_t{42}) fills 4 bytes, and Scalar(13, nullptr) fills a pointer's width with zeros.
template <typename T>
Source Scalar(int type, T v) {
    Source s;
    s.type = type;
    std::memcpy(s.bytes, &v, sizeof v);
    return s;
}
// For string and buffer types the value area holds the payload pointer itself, and the same
// pointer is kept in block so it can be released later.
Source Block(int type, void* payload) {
    Source s;
    s.type = type;
    s.block = payload;
    std::memcpy(s.bytes, &payload, sizeof payload);
    return s;
}
Source Wide(const std::wstring& w) {
    return Block(16, yvhost::NewWideBlock(w));
}
Source Ansi(const std::string& a) {
    // Ansi (19) and Buffer (28) both make byte blocks. Only the type code differs, and it decides
    // whether the bytes are read as 8-bit text or as raw data.
    return Block(19, yvhost::NewByteBlock(a));
}
Source Buffer(const std::string& b) {
    return Block(28, yvhost::NewByteBlock(b));
}
// Takes the 10-byte record ParseMoney makes. The optional is dereferenced unchecked, so the text
// must parse.
Source Money(const char* text) {
    Source s;
    s.type = 10;
    std::memcpy(s.bytes, yvhost::ParseMoney(text)->data(), 10);
    return s;
}
// The date word goes in the first 4 bytes and the milliseconds of the day in the next 4, the order
// DestText reads back for type 26. The parse result is used unchecked.
Source DateTime(const char* digits) {
    const auto r = yvhost::ParseDateTime(digits);
    Source s;
    s.type = 26;
    std::memcpy(s.bytes, &r->dwDate, 4);
    std::memcpy(s.bytes + 4, &r->dwMilli, 4);
    return s;
}
// Type 24 keeps its digits as wide characters inside the value area, not in a block. With 4-byte
// characters, eight digits take 32 of the 40 bytes, and the zeros left after them end the text.
Source InPlaceDate(const wchar_t* digits) {
    Source s;
    s.type = 24;
    std::memcpy(s.bytes, digits, std::wcslen(digits) * sizeof(wchar_t));
    return s;
}

// The destination as text: numbers in decimal (reals shortest), booleans 1/0, wide text in
// UTF-8, 8-bit text as its bytes, buffers in hex, records in their digit forms.
std::string DestText(int type, const unsigned char* d) {
    // Reads the pointer stored at the front of dest, for types whose result is a block or a plain
    // string pointer.
    auto ptr = [&] {
        void* p;
        std::memcpy(&p, d, sizeof p);
        return p;
    };
    // The argument only chooses the type. The value is copied out of dest with memcpy, so the byte
    // area is never read through a pointer of another type.
    auto load = [&](auto v) {
        std::memcpy(&v, d, sizeof v);
        return v;
    };
    switch (type) {
        case 1:
            return load(int32_t{}) ? "1" : "0";
        case 2:
            return std::to_string(load(uint8_t{}));
        case 4:
            return std::to_string(load(uint32_t{}));
        case 5:
            return std::to_string(load(uint64_t{}));
        case 6:
            return std::to_string(load(int8_t{}));
        case 8:
            return std::to_string(load(int32_t{}));
        case 9:
            return std::to_string(load(int64_t{}));
        case 11:
            return yvhost::RealToText(load(float{}));
        case 12:
            return yvhost::RealToText(load(double{}));
        case 10:
            return yvhost::MoneyToText(std::string(reinterpret_cast<const char*>(d), 10));
        case 16:
            return yvhost::WideToUtf8(yvhost::ReadWideBlock(ptr()));
        case 19:
            return yvhost::ReadByteBlock(ptr());
        case 28:
            return yvhost::ToHex(yvhost::ReadByteBlock(ptr()));
        // 110 and 18 are plain wide and 8-bit string pointers with no block header, so they are
        // read up to their terminator rather than through ReadWideBlock or ReadByteBlock.
        case 110:
            return yvhost::WideToUtf8(static_cast<const wchar_t*>(ptr()));
        case 18:
            return static_cast<const char*>(ptr());
        case 17:
            return std::string(1, load(char{}));
        case 81:
            return yvhost::WideToUtf8(std::wstring(1, load(wchar_t{})));
        // Dates (24) and times (25) are wide digits held in the value area itself, the same layout
        // InPlaceDate writes.
        case 24:
        case 25:
            return yvhost::WideToUtf8(reinterpret_cast<const wchar_t*>(d));
        case 26: {
            yvhost::DateTimeRecord r;
            std::memcpy(&r.dwDate, d, 4);
            std::memcpy(&r.dwMilli, d + 4, 4);
            return yvhost::DateTimeToText(r);
        }
        case 27:
            return std::to_string(load(int64_t{}));
        // An unlisted target gives "?", so an unexpected type fails the text comparison instead of
        // being misread.
        default:
            return "?";
    }
}

TEST(HostConversion, ConvertsBetweenTypes) {
    // Taken before the cases, so the final check counts only blocks made by the sources and their
    // conversions.
    const size_t before = yvhost::LiveBlocks();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Source from;
        int to;
        int code;
        std::string want;  // destination text when code < 100
    } cases[] = {
        // integers: exact or overflow (109)
        {Scalar(8, int32_t{42}), 16, 0, "42"},
        {Scalar(8, int32_t{-1}), 4, 109, ""},
        {Scalar(8, int32_t{-128}), 6, 0, "-128"},
        {Scalar(8, int32_t{-129}), 6, 109, ""},
        {Scalar(9, int64_t{1} << 40), 8, 109, ""},
        {Scalar(5, UINT64_MAX), 9, 109, ""},
        {Scalar(5, UINT64_MAX), 16, 0, "18446744073709551615"},
        {Scalar(1, int32_t{1}), 16, 0, "1"},
        {Scalar(8, int32_t{300}), 2, 109, ""},
        // reals: shortest text, truncation toward zero, overflow
        {Scalar(12, 0.1), 16, 0, "0.1"},
        {Scalar(12, -2.9), 8, 0, "-2"},
        {Scalar(12, nan), 8, 105, ""},
        {Scalar(12, 1e20), 9, 109, ""},
        {Scalar(12, 1e300), 11, 109, ""},
        {Scalar(12, 2.5), 10, 0, "2.5"},
        {Scalar(12, 1e30), 10, 109, ""},
        {Scalar(11, 0.5f), 12, 0, "0.5"},
        // currency
        {Money("-12.345"), 8, 0, "-12"},
        {Money("1.5"), 12, 0, "1.5"},
        {Money("-0.000001"), 16, 0, "-0.000001"},
        // text to numbers
        {Wide(L" 12 "), 8, 0, "12"},
        {Wide(L"0x10"), 8, 0, "16"},
        {Wide(L"3.7"), 8, 0, "3"},
        {Wide(L"12abc"), 8, 105, ""},
        {Wide(L"99999999999999999999"), 9, 109, ""},
        {Wide(L"1e3"), 12, 0, "1000"},
        {Wide(L"inf"), 12, 105, ""},
        {Wide(L""), 12, 105, ""},
        {Wide(L"12.3456789"), 10, 0, "12.345679"},
        {Wide(L"abc"), 10, 105, ""},
        {Wide(L"Vrai"), 1, 0, "1"},
        {Wide(L"faux"), 1, 0, "0"},
        {Wide(L"peut-\u00eatre"), 1, 105, ""},
        // dates, times, date-times, durations
        {Wide(L"20240229"), 24, 0, "20240229"},
        {Wide(L"20230229"), 24, 105, ""},
        {Wide(L"1230"), 25, 0, "123000000"},
        {Wide(L"12304599"), 25, 0, "123045990"},
        {Wide(L"20240701120000"), 26, 0, "20240701120000000"},
        {Wide(L"2024070112"), 26, 105, ""},
        {DateTime("20240701123456789"), 24, 0, "20240701"},
        {DateTime("20240701123456789"), 25, 0, "123456789"},
        {DateTime("20240701123456789"), 16, 0, "20240701123456789"},
        {DateTime("20240701123456789"), 12, 105, ""},
        {InPlaceDate(L"20240701"), 26, 0, "20240701000000000"},
        {Scalar(27, int64_t{-1}), 16, 0, "-1"},
        {Wide(L"-1500"), 27, 0, "-1500"},
        // wide and 8-bit text, buffers
        {Wide(L"\u00e9\u20ac"), 19, 0, "\xe9\x80"},
        {Wide(L"\u4e2d"), 19, 1, "?"},  // no byte in Windows-1252: replaced, with a warning
        {Ansi("\xe9"), 16, 0, "\u00e9"},
        {Ansi("\xe9"), 28, 0, "e9"},
        {Wide(L"\u00e9"), 28, 0, "c3a9"},
        {Buffer("\xc3\xa9"), 16, 0, "\u00e9"},
        {Wide(L"abc"), 110, 0, "abc"},
        {Ansi("abc"), 18, 0, "abc"},
        {Wide(L"x"), 81, 0, "x"},
        {Wide(L"xy"), 17, 105, ""},
        {Wide(L""), 16, 0, ""},
        // no value, no conversion
        {Source{}, 16, 102, ""},
        {Scalar(13, nullptr), 16, 105, ""},
    };
    for (auto& c : cases) {
        // Zeroed fresh for each case, so after a failure any non-zero byte shows that the
        // conversion wrote output it should not have.
        alignas(8) unsigned char dest[40] = {};
        const int code = nConversionDepassementExt(c.from.bytes, c.from.type, dest, c.to, 0, 0);
        EXPECT_EQ(code, c.code) << c.from.type << " -> " << c.to << " want " << c.want;
        // Only codes under 100 have output to read and free. The Windows-1252 row returns 1 and
        // still writes "?".
        if (code < 100) {
            EXPECT_EQ(DestText(c.to, dest), c.want) << c.from.type << " -> " << c.to;
            FinConversion(dest, c.to);
        } else {
            for (unsigned char b : dest) ASSERT_EQ(b, 0) << "a failed conversion wrote its output";
        }
        // The source block is given back by the test whether the conversion succeeded or not, so
        // the final count requires that conversions leave the source's reference alone.
        yvhost::ReleaseBlock(c.from.block);
    }
    EXPECT_EQ(yvhost::LiveBlocks(), before) << "a conversion result was not given back";
}

// ----------------------------------------------------------------------- calendar component
class Calendar : public ::testing::Test {
  protected:
    void SetUp() override {
        // Gets the library shop from the host's query entry, then asks its object slot for a
        // component by name. The second request differs only in the name and must return null, so
        // only that name is served.
        void* shop = reinterpret_cast<void*>(yvhost::Host::HostEntry(api::kHoteQuery, 7));
        ASSERT_NE(shop, nullptr);
        m_component = api::CallSlot<void*>(shop, api::libshop::kSlotObjet, 76, 59,
                                           L"DovuridIvavuvu", static_cast<void*>(nullptr));
        ASSERT_NE(m_component, nullptr);
        EXPECT_EQ(api::CallSlot<void*>(shop, api::libshop::kSlotObjet, 76, 59, L"Autre",
                                       static_cast<void*>(nullptr)),
                  nullptr);
    }
    // Each call creates a new interface from the component. Every caller releases it through
    // kSlotRelease when done.
    void* NewInterface() {
        return api::CallSlot<void*>(m_component, api::calendrier::kSlotInterface,
                                    static_cast<void*>(nullptr));
    }
    // Converts "YYYYMMDDHHMM" from one zone to another; "" when a step fails.
    std::string Convert(const wchar_t* from, const char* when, const wchar_t* to) {
        void* c = NewInterface();
        std::string out;
        const auto r = yvhost::ParseDateTime(when);
        // A time that does not parse still reaches the date slot, as the 30 February record, so
        // the refusal is tested in the calendar itself and not only in ParseDateTime.
        uint32_t rec[2] = {r ? r->dwDate : 0x07E8021Eu /* 30 February */, r ? r->dwMilli : 0};
        uint32_t res[2] = {};
        // The slots must be called in this order: source zone, date-time, target zone, result. &&
        // stops at the first slot that returns 0, which leaves out empty.
        if (api::CallSlot<int>(c, api::calendrier::kSlotZoneSource, from) &&
            api::CallSlot<int>(c, api::calendrier::kSlotDateHeure, static_cast<const void*>(rec)) &&
            api::CallSlot<int>(c, api::calendrier::kSlotZoneCible, to) &&
            api::CallSlot<int>(c, api::calendrier::kSlotResultat, static_cast<void*>(res)))
            out = yvhost::DateTimeToText({res[0], res[1]}).substr(0, 12);
        // Released on every path, including when a step failed.
        api::CallSlot<int>(c, api::calendrier::kSlotRelease);
        return out;
    }
    void* m_component = nullptr;
};

TEST_F(Calendar, ConvertsBetweenNamedZones) {
    // Expected values from the IANA rules: Paris CEST +2 / CET +1, New York EDT -4 (from 10 March
    // 2024) / EST -5, Los Angeles PST -8, Sydney AEDT +11, Kolkata +5:30, Tokyo +9, London GMT.
    struct Case {
        const wchar_t* from;
        const char* when;
        const wchar_t* to;
        const char* want;
    } cases[] = {
        {L"Europe/Paris", "202407011200", L"America/New_York", "202407010600"},
        {L"Europe/Paris", "202401151200", L"America/New_York", "202401150600"},
        {L"Europe/Paris", "202403201200", L"America/New_York", "202403200700"},  // US DST only
        {L"Europe/London", "202401150900", L"Asia/Tokyo", "202401151800"},
        {L"America/Los_Angeles", "202412312330", L"Australia/Sydney", "202501011830"},
        {L"UTC", "202407010000", L"Asia/Kolkata", "202407010530"},
        {L"Asia/Kolkata", "202407010000", L"UTC", "202406301830"},
        {L"Europe/Atlantis", "202407011200", L"UTC", ""},  // unknown zone
        {L"UTC", "202407011200", L"", ""},
        {L"UTC", "bad", L"UTC", ""},  // 30 February: refused
    };
    // For example, 23:30 on 31 December in Los Angeles at -8 is 07:30 UTC on 1 January, and +11
    // makes it 18:30 in Sydney, across the year boundary. On 20 March, Paris is still at +1 but
    // New York is already at -4, a five-hour gap.
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.from, c.when, c.to), c.want)
            << yvhost::WideToUtf8(c.from) << " " << c.when << " " << yvhost::WideToUtf8(c.to);
}

// Asking for the result after setting only the source zone returns 0. The date-time and target
// zone must be set first.
TEST_F(Calendar, ResultNeedsEveryStep) {
    void* c = NewInterface();
    uint32_t res[2] = {};
    EXPECT_EQ(api::CallSlot<int>(c, api::calendrier::kSlotZoneSource, L"Europe/Paris"), 1);
    EXPECT_EQ(api::CallSlot<int>(c, api::calendrier::kSlotResultat, static_cast<void*>(res)), 0);
    api::CallSlot<int>(c, api::calendrier::kSlotRelease);
}

// ------------------------------------------------------------------------ through the library
class HostServices : public yvtest::HostTest {};

TEST_F(HostServices, LibraryCastsThroughTheConversionService) {
    EXPECT_TRUE(m_host.ConversionBound());
    // A date-time variant has no numeric reading: the library asks the host for its text.
    const CallResult r = Call(L"NumeriqueVersChaine", {Value::RecordArg(26, L"202407011230")});
    ASSERT_TRUE(r.Ok()) << r.usage;
    EXPECT_EQ(r.value.text, L"20240701123000000");
}

TEST_F(HostServices, VariantsBothWays) {
    // Arguments typed from command-line text, read back by the library.
    struct Case {
        const wchar_t* text;
        const wchar_t* want;
    } cases[] = {
        {L"12", L"12"},   {L"4294967296", L"4294967296"}, {L"-0.5", L"-0.5"}, {L"true", L"1"},
        {L"abc", L"abc"},
    };
    // 4294967296 is one more than a 32-bit unsigned value can hold, so it must travel as a 64-bit
    // integer to come back unchanged. "true" reads back as 1.
    for (const auto& c : cases) {
        const CallResult r = Call(L"NumeriqueVersChaine", {Value::FromText(c.text)});
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.value.text, c.want) << yvhost::WideToUtf8(c.text);
    }
    EXPECT_EQ(Call(L"EstNumerique", {Value::FromText(L"12")}).value.integer, 1);
    EXPECT_EQ(Call(L"EstNumerique", {Value::FromText(L"douze")}).value.integer, 0);

    // A variant result carries one reference of its block, which the host gives back (the
    // fixture checks that no block is left).
    const std::string plain = "variant round trip";
    // Crypte on a buffer returns a variant (type 31) holding wide text (host type 16). That Value
    // is passed straight to Decrypte, which gives a variant holding the original buffer.
    CallResult sealed = Call(L"Crypte", {Value::FromBuffer(plain), Value::FromString(L"cle")});
    ASSERT_TRUE(sealed.Ok()) << sealed.usage;
    EXPECT_EQ(sealed.type, 31);
    ASSERT_EQ(sealed.value.kind, Value::Kind::String);
    EXPECT_EQ(sealed.value.hostType, 16);
    const CallResult opened = Call(L"Decrypte", {sealed.value, Value::FromString(L"cle")});
    ASSERT_TRUE(opened.Ok()) << opened.usage;
    EXPECT_EQ(opened.type, 31);
    ASSERT_EQ(opened.value.kind, Value::Kind::Buffer);
    EXPECT_EQ(opened.value.bytes, plain);
}

TEST_F(HostServices, MultipleValueResult) {
    const CallResult r = Call(L"Maintenant", {});
    ASSERT_TRUE(r.Ok()) << r.usage;
    // A multiple-value result of type 140 with four readings: time, date-time, date and time of
    // day.
    EXPECT_EQ(r.type, 140);
    ASSERT_EQ(r.readings.size(), 4u);
    const std::wstring time = r.readings[0].text;
    const Value& dateTime = r.readings[1];
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(r.value.text, time);  // the first reading stands for the value
    EXPECT_EQ(dateTime.hostType, 26);
    ASSERT_EQ(dateTime.text.size(), 17u);
    EXPECT_EQ(r.readings[2].hostType, 24);
    EXPECT_EQ(r.readings[2].text, dateTime.text.substr(0, 8));
    EXPECT_EQ(r.readings[3].hostType, 25);
    EXPECT_EQ(r.readings[3].text, dateTime.text.substr(8));
    // With a date-time of 20240701123456789, characters 8 to 15 are 12345678: hours, minutes,
    // seconds and the first two millisecond digits as hundredths.
    EXPECT_EQ(time, dateTime.text.substr(8, 8));  // HHMMSSCC: hundredths of the same reading
}

TEST_F(HostServices, ProcessObjects) {
    uint32_t h = 0;
    // h receives the new object's handle, and 0 would mean none was given.
    CallResult r = m_host.NewObject(L"Processus", &h);
    ASSERT_TRUE(r.Ok()) << r.usage;
    ASSERT_NE(h, 0u);
    EXPECT_EQ(m_host.ObjectClass(h), L"Processus");
    auto get = [&](const wchar_t* p) {
        const CallResult g = m_host.GetProperty(h, p);
        EXPECT_TRUE(g.Ok()) << g.usage;
        return g.value;
    };
    // After each change, nothing runs: ExecutionEnCours false, PID 0.
    struct Change {
        const wchar_t* property;
        Value value;
    } changes[] = {
        {L"Executable", Value::FromString(L"\"/opt/my tools/run\"  -a \"b c\"")},
        {L"LoginExecution", Value::FromString(L"alice")},
        {L"MotDePasseExecution", Value::FromString(L"secret")},
        {L"ExecutionInteractive", Value::FromBool(true)},
        {L"PID", Value::FromInt(1234)},
        {L"ValeurDeRetour", Value::FromInt(3)},
    };
    for (const auto& c : changes) {
        r = m_host.SetProperty(h, c.property, c.value);
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(get(L"ExecutionEnCours").integer, 0) << yvhost::WideToUtf8(c.property);
        EXPECT_EQ(get(L"PID").integer, 0) << yvhost::WideToUtf8(c.property);
    }
    // The quoted path loses its quotes and becomes Executable. What follows it, after the run of
    // spaces, becomes LigneDeCommande with its inner quotes kept.
    EXPECT_EQ(get(L"Executable").text, L"/opt/my tools/run");
    EXPECT_EQ(get(L"LigneDeCommande").text, L"-a \"b c\"");
    EXPECT_EQ(get(L"LoginExecution").text, L"alice");
    EXPECT_EQ(get(L"ExecutionInteractive").integer, 1);
    // PID was set to 1234 and ValeurDeRetour to 3, yet both read 0. These writes are accepted but
    // do not change what is read back.
    EXPECT_EQ(get(L"ValeurDeRetour").integer, 0);
    // Never set, so it reads as empty text.
    EXPECT_EQ(get(L"NomMachine").text, L"");

    // Access the property table refuses: write-only, read-only, unknown; nothing is called.
    EXPECT_EQ(m_host.GetProperty(h, L"MotDePasseExecution").status, Status::NoSyntax);
    EXPECT_EQ(m_host.SetProperty(h, L"ExecutionEnCours", Value::FromBool(true)).status,
              Status::NoSyntax);
    EXPECT_EQ(m_host.GetProperty(h, L"Couleur").status, Status::UnknownFunction);
    EXPECT_EQ(m_host.NewObject(L"Fenetre", nullptr).status, Status::UnknownFunction);

    std::string usage;
    // The first release succeeds and the second fails because the handle is gone. Any later access
    // through that handle gives BadArgument.
    EXPECT_TRUE(m_host.ReleaseObject(h, &usage));
    EXPECT_FALSE(m_host.ReleaseObject(h, &usage));
    EXPECT_EQ(m_host.GetProperty(h, L"PID").status, Status::BadArgument);
    // An object still held at unload is released by the host (LeakSanitizer would tell).
    ASSERT_TRUE(m_host.NewObject(L"Processus", &h).Ok());
}

TEST_F(HostServices, LanguageNumberConventions) {
    struct Case {
        const char* lang;
        const wchar_t* function;
        std::vector<Value> args;
        const wchar_t* want;
    } cases[] = {
        {"fr", L"TailleVersChaine", {Value::FromInt(1)}, L"1 octet"},
        {"fr", L"TailleVersChaine", {Value::FromInt(5)}, L"5 octets"},
        {"en", L"TailleVersChaine", {Value::FromInt(1)}, L"1 byte"},
        // Digit groups with an ordinary space in French, whatever ICU's data uses.
        {"fr",
         L"NumeriqueVersChaine",
         {Value::FromReal(1234567.5), Value::FromString(L"NumSystemMask")},
         L"1 234 567,5"},
    };
    for (const auto& c : cases) {
        // Set before every call, so one case's language never carries over to the next. The two
        // French size cases show the singular "octet" for 1 and the plural for 5.
        m_host.SetLanguage(c.lang);
        const CallResult r = m_host.Call(c.function, c.args);
        ASSERT_TRUE(r.Ok()) << r.usage;
        EXPECT_EQ(r.value.text, c.want) << c.lang << " " << yvhost::WideToUtf8(c.function);
    }
}

}  // namespace
