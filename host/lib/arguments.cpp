// Argument conversion for handler calls (see yvhost/arguments.h).
#include "yvhost/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "abi/host_api.h"
#include "host_internal.h"
#include "value_types.h"
#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

using K = Value::Kind;
namespace api = ::yv::host;

bool IsRecordArg(const Value& v) {
    if (v.kind != K::Raw) return false;
    switch (v.hostType) {
        case api::kTypeMoney:
        case api::kTypeDate:
        case api::kTypeTime:
        case api::kTypeDateTime:
        case api::kTypeDuration:
            return true;
        default:
            return false;
    }
}

// A typed record argument given to a parameter of another type is read as its text, and fits
// at best as a conversion (score 1).  Variants and parameters of the record's own type take it
// as it is.
struct Effective {
    const Value* value;
    bool capped;
};
Effective EffectiveArg(const Value& v, uint8_t code, Value* scratch) {
    if (!IsRecordArg(v) || code == api::kTypeVariant || code == v.hostType) return {&v, false};
    *scratch = Value::FromText(v.text);
    return {scratch, true};
}

bool IsFileRef(const Value& v) {
    return v.kind == K::Text && v.text.size() > 1 && v.text[0] == L'@';
}
bool IsHexRef(const Value& v) {
    return v.kind == K::Text && v.text.rfind(L"hex:", 0) == 0;
}

std::string Narrow(const std::wstring& w) {
    return WideToUtf8(w);
}

std::optional<int64_t> AsInteger(const Value& v, int bits, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return 0;
        case K::Int: {
            *score = 2;
            if (bits == 32 && (v.integer < INT32_MIN || v.integer > INT32_MAX)) {
                // A JSON integer that only fits unsigned 32 bits keeps its bit pattern.
                if (v.integer > INT32_MAX && v.integer <= 0xFFFFFFFFll)
                    return static_cast<int32_t>(static_cast<uint32_t>(v.integer));
                return std::nullopt;
            }
            return v.integer;
        }
        case K::Bool:
            *score = 1;
            return v.integer;
        case K::Text:
            *score = 2;
            return ParseInteger(Narrow(v.text), bits);
        case K::String:
            *score = 1;
            return ParseInteger(Narrow(v.text), bits);
        default:
            return std::nullopt;
    }
}

std::optional<bool> AsBool(const Value& v, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return false;
        case K::Bool:
            *score = 2;
            return v.integer != 0;
        case K::Int:
            *score = 1;
            return v.integer != 0;
        case K::Text:
            *score = 2;
            return ParseBool(Narrow(v.text));
        case K::String:
            *score = 1;
            return ParseBool(Narrow(v.text));
        default:
            return std::nullopt;
    }
}

std::optional<double> AsReal(const Value& v, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return 0.0;
        case K::Real:
            *score = 2;
            return v.real;
        case K::Int:
            *score = 1;
            return static_cast<double>(v.integer);
        case K::Text:
        case K::String: {
            *score = v.kind == K::Text ? 2 : 1;
            const std::string t = Narrow(v.text);
            if (const auto d = ParseReal(t)) return d;
            if (const auto n = ParseInteger(t, 64)) return static_cast<double>(*n);  // 0x hex
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::wstring> AsWide(const Value& v, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return std::wstring();
        case K::String:
            *score = 2;
            return v.text;
        case K::Text:
            *score = 1;
            return v.text;
        case K::Ansi:
            *score = 1;
            return Cp1252ToWide(v.bytes);
        case K::Int:
            *score = 1;
            return std::to_wstring(v.integer);
        case K::Real: {
            *score = 1;
            const std::string t = RealToText(v.real);
            return std::wstring(t.begin(), t.end());
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> AsAnsi(const Value& v, int* score) {
    switch (v.kind) {
        case K::Ansi:
            *score = 2;
            return v.bytes;
        case K::Null:
        case K::String:
        case K::Text:
        case K::Int:
        case K::Real: {
            const auto wide = AsWide(v, score);
            if (!wide) return std::nullopt;
            if (v.kind != K::Null) *score = 1;
            return WideToCp1252Strict(*wide);
        }
        default:
            return std::nullopt;
    }
}

// Bytes of a buffer argument (an "@path" argument reads as empty here: see BytesBlock).
std::optional<std::string> AsBytes(const Value& v, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return std::string();
        case K::Buffer:
            *score = 2;
            return v.bytes;
        case K::Ansi:
            *score = 1;
            return v.bytes;
        case K::Text: {
            if (IsHexRef(v)) {
                *score = 2;
                return ParseHex(Narrow(v.text.substr(4)));
            }
            if (IsFileRef(v)) {  // the file itself is read by BytesBlock
                *score = 2;
                return std::string();
            }
            *score = 0;  // plain text as its UTF-8 bytes: the last resort
            return Narrow(v.text);
        }
        default:
            return std::nullopt;
    }
}

// A new block with the bytes of a buffer argument: the file of an "@path" argument is read
// straight into it.  `*empty` tells an empty value; null with a reason when it cannot be made
// (`*unreadable` then says whether a named file could not be read).
void* BytesBlock(const Value& v, bool* empty, std::string* error, bool* unreadable) {
    if (IsFileRef(v)) {
        std::string why;
        void* p = NewFileBlock(Narrow(v.text.substr(1)), &why);
        if (!p) {
            if (error && error->empty()) *error = why;
            if (unreadable) *unreadable = true;
            return nullptr;
        }
        *empty = HeaderOf(p)->nLength == 0;
        return p;
    }
    int score = -1;
    const auto bytes = AsBytes(v, &score);
    if (!bytes) {
        if (error && error->empty()) *error = "not a buffer";
        return nullptr;
    }
    *empty = bytes->empty();
    void* p = NewByteBlock(*bytes);
    if (!p && error && error->empty()) *error = "out of memory";
    return p;
}

// Kind of a string-or-buffer argument: 16 wide, 19 8-bit, 28 buffer; 0 when it does not fit.
uint16_t ManipKind(const Value& v, int stringMode, int* score) {
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return 16;
        case K::Buffer:
            *score = 2;
            return 28;
        case K::Ansi:
            *score = 2;
            return 19;
        case K::String:
            *score = 2;
            return 16;
        case K::Int:
        case K::Real:
            *score = 1;
            return stringMode == 1 || stringMode == 2 ? 19 : 16;
        case K::Text:
            if (IsHexRef(v) || IsFileRef(v)) {
                *score = 2;
                return 28;
            }
            *score = 1;
            return stringMode == 1 || stringMode == 2 ? 19 : 16;
        default:
            return 0;
    }
}

// A currency from a real, through its text with six decimals (null when out of range).
std::optional<std::string> MoneyFromReal(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    char buf[512];  // six decimals of the largest double: 309 digits and 7 more
    // to_chars: "." whatever the process locale.
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::fixed, 6).ptr;
    *end = '\0';
    return ParseMoney(buf);
}

// Number text as a user types it: a number when it has a digit and reads as an integer (decimal
// or 0x) or a real (1e3, 2.5E-1).
std::optional<double> NumberText(const std::string& t) {
    if (t.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    if (const auto n = ParseInteger(t, 64)) return static_cast<double>(*n);
    return ParseReal(t);
}

// Currency from decimal text, or from any other number text within the currency range.
std::optional<std::string> MoneyFromText(const std::string& t) {
    if (auto m = ParseMoney(t)) return m;
    if (const auto n = ParseInteger(t, 64)) return ParseMoney(std::to_string(*n));
    if (const auto d = NumberText(t)) return MoneyFromReal(*d);
    return std::nullopt;
}

// Text arguments fit these records only as a conversion (score 1), so that a syntax taking a
// string wins over one taking a record when both could read the text.
std::optional<std::string> AsMoney(const Value& v, int* score) {
    if (v.kind == K::Raw && v.hostType == api::kTypeMoney) {
        *score = 2;
        return ParseMoney(Narrow(v.text));
    }
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return std::string(10, '\0');
        case K::Text:
        case K::String:
            *score = 1;
            return MoneyFromText(Narrow(v.text));
        case K::Int:
            *score = 1;
            return ParseMoney(std::to_string(v.integer));
        case K::Real:
            *score = 1;
            return MoneyFromReal(v.real);
        default:
            return std::nullopt;
    }
}

// A number outside the currency range still names a currency syntax (score 0, below any
// syntax that takes it as it is), whose conversion then says what is wrong.
bool IsNumber(const Value& v) {
    switch (v.kind) {
        case K::Int:
        case K::Real:
            return true;
        case K::Text:
        case K::String:
            return NumberText(Narrow(v.text)).has_value();
        default:
            return false;
    }
}

int AcceptMoney(const Value& v) {
    int score = -1;
    if (AsMoney(v, &score)) return score;
    return IsNumber(v) ? 0 : -1;
}

std::optional<DateTimeRecord> AsDateTime(const Value& v, int* score) {
    if (v.kind == K::Raw && v.hostType == api::kTypeDateTime) {
        *score = 2;
        return ParseDateTime(Narrow(v.text));
    }
    switch (v.kind) {
        case K::Null:
            *score = 1;
            return DateTimeRecord{};
        case K::Text:
        case K::String:
            *score = 1;
            return ParseDateTime(Narrow(v.text));
        default:
            return std::nullopt;
    }
}

std::optional<int64_t> AsDuration(const Value& v, int* score) {
    if (v.kind == K::Raw && v.hostType == api::kTypeDuration) {
        *score = 2;
        return ParseInteger(Narrow(v.text), 64);
    }
    const auto n = AsInteger(v, 64, score);
    *score = 1;
    return n;
}

// A variant's wide dynamic string (the CAny code; 121 is the parameter and result code).
constexpr uint8_t kAnyWide = 16;
constexpr uint8_t kAnyArray = 83;  // an array of values (`tabany` in host_api.h)

bool AllDigits(std::wstring_view t) {
    for (wchar_t c : t)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// What a variant parameter receives for an argument, by the argument's own type: command-line
// text is read as an integer (8, or 9 beyond 32 bits), a real (12, when the text has a digit),
// true/false (1), hex:/@path (28), else a wide string (16).
struct VariantPlan {
    uint16_t type = 0;
    int64_t integer = 0;
    double real = 0;
    std::wstring text;  // 16, 24, 25
    std::string bytes;  // 19, 28 (hex: and @path bytes are made by BytesBlock), 10 currency
    DateTimeRecord record{};
};

bool HasDigit(std::wstring_view t) {
    for (wchar_t c : t)
        if (c >= L'0' && c <= L'9') return true;
    return false;
}

std::optional<VariantPlan> PlanVariant(const Value& v, std::string* error) {
    VariantPlan p;
    auto integer = [&](int64_t n) {
        p.type = n >= INT32_MIN && n <= INT32_MAX ? api::kTypeInt : api::kTypeInt64;
        p.integer = n;
        return p;
    };
    switch (v.kind) {
        case K::Null:
            return p;
        case K::Bool:
            p.type = api::kTypeBool;
            p.integer = v.integer != 0;
            return p;
        case K::Int:
            return integer(v.integer);
        case K::Real:
            p.type = api::kTypeReal;
            p.real = v.real;
            return p;
        case K::String:
            p.type = kAnyWide;
            p.text = v.text;
            return p;
        case K::Ansi:
            p.type = api::kTypeStringA;
            p.bytes = v.bytes;
            return p;
        case K::Buffer:
            p.type = api::kTypeBuffer;
            p.bytes = v.bytes;
            return p;
        case K::Text: {
            const std::string t = Narrow(v.text);
            if (IsHexRef(v) || IsFileRef(v)) {  // the bytes are made by BytesBlock
                int score = 0;
                if (!AsBytes(v, &score)) {
                    if (error && error->empty()) *error = "not a hexadecimal buffer";
                    return std::nullopt;
                }
                p.type = api::kTypeBuffer;
                return p;
            }
            if (const auto n = ParseInteger(t, 64)) return integer(*n);
            if (HasDigit(v.text))
                if (const auto d = ParseReal(t)) {
                    p.type = api::kTypeReal;
                    p.real = *d;
                    return p;
                }
            if (t == "true" || t == "false") {
                p.type = api::kTypeBool;
                p.integer = t == "true";
                return p;
            }
            p.type = kAnyWide;
            p.text = v.text;
            return p;
        }
        case K::Variable:  // resolved by the host before the call
            break;
        case K::Array:
            p.type = kAnyArray;
            return p;
        case K::Raw:
            switch (v.hostType) {
                case api::kTypeMoney:
                    if (auto m = ParseMoney(Narrow(v.text))) {
                        p.type = api::kTypeMoney;
                        p.bytes = std::move(*m);
                        return p;
                    }
                    if (error) *error = "not a currency value";
                    return std::nullopt;
                case api::kTypeDateTime:
                    if (const auto d = ParseDateTime(Narrow(v.text))) {
                        p.type = api::kTypeDateTime;
                        p.record = *d;
                        return p;
                    }
                    if (error) *error = "not a date-time (YYYYMMDD[HHMM[SS[mmm]]])";
                    return std::nullopt;
                case api::kTypeDuration:
                    if (const auto n = ParseInteger(Narrow(v.text), 64)) {
                        p.type = api::kTypeDuration;
                        p.integer = *n;
                        return p;
                    }
                    if (error) *error = "not a duration (milliseconds)";
                    return std::nullopt;
                case api::kTypeDate:
                case api::kTypeTime:
                    if (AllDigits(v.text) &&
                        (v.hostType == api::kTypeDate ? v.text.size() == 8
                                                      : v.text.size() >= 4 && v.text.size() <= 9)) {
                        p.type = v.hostType;
                        p.text = v.text;
                        return p;
                    }
                    if (error)
                        *error = v.hostType == api::kTypeDate ? "not a date (YYYYMMDD)"
                                                              : "not a time (HHMM[SS[mmm]])";
                    return std::nullopt;
                default:
                    break;
            }
            break;
    }
    if (error) *error = "this value cannot be given as a variant";
    return std::nullopt;
}

// ------------------------------------------------------------------------ parameter forms
// Each form reads the argument through the helpers above; `Accept*` gives the score, `Build*`
// fills the storage and points the argument at it.
template <typename T, std::optional<T> (*As)(const Value&, int*)>
int AcceptWith(const Value& v) {
    int score = -1;
    return As(v, &score) ? score : -1;
}

std::optional<int64_t> AsInt32(const Value& v, int* score) {
    return AsInteger(v, 32, score);
}
std::optional<int64_t> AsInt64(const Value& v, int* score) {
    return AsInteger(v, 64, score);
}
std::optional<std::string> AsBufferNoRead(const Value& v, int* score) {
    return AsBytes(v, score);
}

bool Fail(std::string* error, const std::string& why) {
    if (error && error->empty()) *error = why;
    return false;
}

// Hands a new block to the argument (null for an empty value when `nullWhenEmpty`).
bool GiveBlock(ConvertedArg* out, void* p, bool empty, std::string* error) {
    if (!p) return Fail(error, "out of memory");
    if (empty) {
        ReleaseBlock(p);
        p = nullptr;
    }
    out->TakeBlock(p);
    out->ptr = p;
    return true;
}

bool BuildBool(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto b = AsBool(v, &score);
    if (!b) return Fail(error, "not a boolean");
    out->i32 = *b ? 1 : 0;
    out->SetPointer(&out->i32);
    return true;
}

bool BuildInt32(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto n = AsInteger(v, 32, &score);
    if (!n) return Fail(error, "not a 32-bit integer");
    out->i32 = static_cast<int32_t>(*n);
    out->SetPointer(&out->i32);
    return true;
}

bool BuildInt64(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto n = AsInteger(v, 64, &score);
    if (!n) return Fail(error, "not a 64-bit integer");
    out->i64 = *n;
    out->SetPointer(&out->i64);
    return true;
}

bool BuildReal(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto d = AsReal(v, &score);
    if (!d) return Fail(error, "not a real");
    out->real = *d;
    out->SetPointer(&out->real);
    return true;
}

bool BuildAnsi(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto a = AsAnsi(v, &score);
    if (!a) return Fail(error, "not representable as an 8-bit (Windows-1252) string");
    out->SetPointer(&out->ptr);
    return GiveBlock(out, NewByteBlock(*a), a->empty(), error);
}

bool BuildBuffer(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    bool empty = false;
    void* p = BytesBlock(v, &empty, error, &out->unreadable);
    if (!p) return false;
    out->SetPointer(&out->ptr);
    return GiveBlock(out, p, empty, error);
}

// A string given by dynamic block is null when empty; one given by pointer never is (the empty
// string is a block of length 0).
template <bool kNullWhenEmpty>
bool BuildWide(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto w = AsWide(v, &score);
    if (!w) return Fail(error, "not a string");
    out->SetPointer(&out->ptr);
    return GiveBlock(out, NewWideBlock(*w), kNullWhenEmpty && w->empty(), error);
}

int AcceptManip(const Value& v) {
    int score = -1;
    const uint16_t kind = ManipKind(v, 0, &score);
    const bool ok = kind != 0 && (!IsHexRef(v) || ParseHex(Narrow(v.text.substr(4))).has_value());
    return ok ? score : -1;
}

bool BuildManip(uint8_t, const Value& v, int stringMode, ConvertedArg* out, std::string* error) {
    int score = -1;
    const uint16_t kind = ManipKind(v, stringMode, &score);
    void* p = nullptr;
    bool empty = false;
    if (kind == api::kTypeBuffer) {
        p = BytesBlock(v, &empty, error, &out->unreadable);
        if (!p) return false;
    } else if (kind == api::kTypeStringA) {
        const auto bytes = AsAnsi(v, &score);
        if (!bytes) return Fail(error, "not representable as an 8-bit (Windows-1252) string");
        p = NewByteBlock(*bytes);
        empty = bytes->empty();
    } else if (kind == kAnyWide) {
        const auto w = AsWide(v, &score);
        if (!w) return Fail(error, "not a string");
        p = NewWideBlock(*w);
        empty = w->empty();
    } else {
        return Fail(error, "not a string or buffer");
    }
    if (!GiveBlock(out, p, empty, error)) return false;
    out->manip = ManipAUB{out->ptr, kind};
    out->SetPointer(&out->manip);
    return true;
}

bool BuildMoney(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto m = AsMoney(v, &score);
    if (!m && IsNumber(v))
        return Fail(error,
                    "outside the range of a currency value (about -6.04e17 to 6.04e17, six "
                    "decimals)");
    if (!m) return Fail(error, "not a currency value");
    std::memcpy(out->record, m->data(), 10);
    out->SetPointer(out->record);
    return true;
}

void StoreDateTime(unsigned char* to, const DateTimeRecord& d) {
    std::memcpy(to, &d.dwDate, 4);
    std::memcpy(to + 4, &d.dwMilli, 4);
}
void StoreDuration(unsigned char* to, int64_t ms) {
    const auto u = static_cast<uint64_t>(ms);
    const uint32_t lo = static_cast<uint32_t>(u), hi = static_cast<uint32_t>(u >> 32);
    std::memcpy(to, &lo, 4);
    std::memcpy(to + 4, &hi, 4);
}

bool BuildDateTime(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto d = AsDateTime(v, &score);
    if (!d) return Fail(error, "not a date-time (YYYYMMDD[HHMM[SS[mmm]]])");
    StoreDateTime(out->record, *d);
    out->SetPointer(out->record);
    return true;
}

bool BuildDuration(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    int score = -1;
    const auto n = AsDuration(v, &score);
    if (!n) return Fail(error, "not a duration (milliseconds)");
    StoreDuration(out->record, *n);
    out->SetPointer(out->record);
    return true;
}

// A variant takes anything, as the last resort: a syntax whose parameter has the argument's own
// type (or converts it) is preferred.
int AcceptVariant(const Value& v) {
    return PlanVariant(v, nullptr) ? 0 : -1;
}

bool BuildVariant(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    std::string why;
    auto plan = PlanVariant(v, &why);
    if (!plan) return Fail(error, why);
    api::STAnyHote& any = out->any;
    any = {};
    any.pVtbl = const_cast<void*>(static_cast<const void*>(HostAnyTable()));
    any.nType = plan->type;
    out->SetPointer(&any);
    switch (plan->type) {
        case api::kTypeBool:
        case api::kTypeInt: {
            const auto n = static_cast<int32_t>(plan->integer);
            std::memcpy(any.abyValeur, &n, sizeof n);
            return true;
        }
        case api::kTypeInt64:
            std::memcpy(any.abyValeur, &plan->integer, sizeof plan->integer);
            return true;
        case api::kTypeReal:
            std::memcpy(any.abyValeur, &plan->real, sizeof plan->real);
            return true;
        case api::kTypeMoney:
            std::memcpy(any.abyValeur, plan->bytes.data(), 10);
            return true;
        case api::kTypeDateTime:
            StoreDateTime(any.abyValeur, plan->record);
            return true;
        case api::kTypeDuration:
            StoreDuration(any.abyValeur, plan->integer);
            return true;
        case kAnyWide:
        case api::kTypeStringA:
        case api::kTypeBuffer: {
            // The value lends the host's reference for the call (null when empty).
            const bool wide = plan->type == kAnyWide;
            bool empty = wide ? plan->text.empty() : plan->bytes.empty();
            void* p = nullptr;
            if (v.kind == K::Text && plan->type == api::kTypeBuffer) {  // hex: or @path
                p = BytesBlock(v, &empty, error, &out->unreadable);
                if (!p) return false;
            } else {
                p = wide ? NewWideBlock(plan->text) : NewByteBlock(plan->bytes);
            }
            if (!GiveBlock(out, p, empty, error)) return false;
            std::memcpy(any.abyValeur, &out->ptr, sizeof out->ptr);
            return true;
        }
        case kAnyArray: {
            // A pointer to the host's array object, which holds a copy of the elements.
            out->array = std::make_shared<HostArray>(HostArray{ArrayTable(), v.elements});
            HostArray* a = out->array.get();
            std::memcpy(any.abyValeur, &a, sizeof a);
            return true;
        }
        case api::kTypeDate:
        case api::kTypeTime: {
            // The digits in place, terminated (at most 9 characters: checked by the plan).
            const size_t n = std::min<size_t>(plan->text.size(), 9);
            std::memcpy(any.abyValeur, plan->text.data(), n * sizeof(wchar_t));
            return true;
        }
        default:
            return true;  // the Null value
    }
}

// A procedure of the calling program is named by its text; the argument holds a pointer to the
// name (null-terminated, never null), which the library looks up through the host.  Command-line
// text that reads as an integer fits only as a conversion (score 1), so that a syntax taking an
// integer there wins over one taking a procedure.
int AcceptProcedure(const Value& v) {
    switch (v.kind) {
        case K::Text:
            if (v.text.empty()) return -1;
            return ParseInteger(Narrow(v.text), 64) ? 1 : 2;
        case K::String:
            return v.text.empty() ? -1 : 2;
        default:
            return -1;
    }
}

bool BuildProcedure(uint8_t, const Value& v, int, ConvertedArg* out, std::string* error) {
    if (AcceptProcedure(v) < 0) return Fail(error, "a procedure is given by its name");
    out->SetPointer(&out->ptr);
    return GiveBlock(out, NewWideBlock(v.text), false, error);
}

}  // namespace

const ParamForm kParamBool{AcceptWith<bool, AsBool>, BuildBool};
const ParamForm kParamInt32{AcceptWith<int64_t, AsInt32>, BuildInt32};
const ParamForm kParamInt64{AcceptWith<int64_t, AsInt64>, BuildInt64};
const ParamForm kParamReal{AcceptWith<double, AsReal>, BuildReal};
const ParamForm kParamAnsi{AcceptWith<std::string, AsAnsi>, BuildAnsi};
const ParamForm kParamBuffer{AcceptWith<std::string, AsBufferNoRead>, BuildBuffer};
const ParamForm kParamWideBlock{AcceptWith<std::wstring, AsWide>, BuildWide<true>};
const ParamForm kParamWidePointer{AcceptWith<std::wstring, AsWide>, BuildWide<false>};
const ParamForm kParamManip{AcceptManip, BuildManip};
const ParamForm kParamMoney{AcceptMoney, BuildMoney};
const ParamForm kParamDateTime{AcceptWith<DateTimeRecord, AsDateTime>, BuildDateTime};
const ParamForm kParamDuration{AcceptWith<int64_t, AsDuration>, BuildDuration};
const ParamForm kParamVariant{AcceptVariant, BuildVariant};
const ParamForm kParamProcedure{AcceptProcedure, BuildProcedure};

bool SupportedParam(uint8_t code) {
    return TraitsOf(code).param != nullptr;
}

int Accepts(uint8_t code, const Value& arg) {
    const ParamForm* form = TraitsOf(code).param;
    if (!form) return -1;
    Value scratch;
    const Effective e = EffectiveArg(arg, code, &scratch);
    const int score = form->accepts(*e.value);
    return e.capped && score > 1 ? 1 : score;
}

ConvertedArg::~ConvertedArg() {
    ReleaseBlock(m_block);
}

void ConvertedArg::TakeBlock(void* block) {
    ReleaseBlock(m_block);
    m_block = block;
}

bool ConvertArg(uint8_t code, const Value& arg, int stringMode, ConvertedArg* out,
                std::string* error) {
    out->code = code;
    const ParamForm* form = TraitsOf(code).param;
    if (!form)
        return Fail(error,
                    "parameters of type " + TypeWords(code) + " cannot be given by this host");
    Value scratch;
    return form->build(code, *EffectiveArg(arg, code, &scratch).value, stringMode, out, error);
}

// ------------------------------------------------------------------------ further arguments
int ExtraScalar(const Value& v, uint8_t code, void* out) {
    int score = -1;
    switch (code) {
        case api::kTypeBool: {
            const auto b = AsBool(v, &score);
            if (!b) return 105;
            *static_cast<int32_t*>(out) = *b;
            return 0;
        }
        case api::kTypeInt: {
            const auto n = AsInteger(v, 32, &score);
            if (!n) return 105;
            *static_cast<int32_t*>(out) = static_cast<int32_t>(*n);
            return 0;
        }
        case api::kTypeInt64: {
            const auto n = AsInteger(v, 64, &score);
            if (!n) return 105;
            *static_cast<int64_t*>(out) = *n;
            return 0;
        }
        case api::kTypeReal: {
            const auto d = AsReal(v, &score);
            if (!d) return 105;
            *static_cast<double*>(out) = *d;
            return 0;
        }
        default:
            return 105;
    }
}

// 8-bit strings, buffers and wide strings: a new dynamic block the caller owns (null if empty).
int ExtraBlock(const Value& v, uint8_t code, void* out) {
    int score = -1;
    void* p = nullptr;
    bool empty = false;
    if (code == api::kTypeBuffer) {
        if (!IsFileRef(v) && !AsBytes(v, &score)) return 105;
        p = BytesBlock(v, &empty, nullptr, nullptr);
        if (!p) return IsFileRef(v) ? 105 : 108;
        if (empty) {
            ReleaseBlock(p);
            p = nullptr;
        }
    } else if (code == api::kTypeStringA) {
        const auto b = AsAnsi(v, &score);
        if (!b) return 105;
        empty = b->empty();
        if (!empty) p = NewByteBlock(*b);
    } else {
        const auto w = AsWide(v, &score);
        if (!w) return 105;
        empty = w->empty();
        if (!empty) p = NewWideBlock(*w);
    }
    if (!empty && !p) return 108;
    *static_cast<void**>(out) = p;
    return 0;
}

int ConvertExtra(const Value& arg, int type, void* out) {
    if (type < 0 || type > 255) return 105;
    const TypeTraits& t = TraitsOf(static_cast<uint8_t>(type));
    if (!t.extra) return 105;
    Value scratch;
    const Value& v = IsRecordArg(arg) ? (scratch = Value::FromText(arg.text)) : arg;
    return t.extra(v, static_cast<uint8_t>(type), out);
}

}  // namespace yvhost
