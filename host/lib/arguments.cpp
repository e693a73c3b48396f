// Argument conversion for handler calls (see yvhost/convert.h).
#include "yvhost/convert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace yvhost {

namespace {

using K = Value::Kind;

enum class Form {
    Bool,
    Int32,
    Int64,
    Real,
    Ansi,
    Buffer,
    WideBlock,
    WidePointer,
    Manip,
    Money,
    DateTime,
    Duration,
    Variant,
    None
};

Form FormOf(uint8_t code) {
    switch (code) {
        case 1:
            return Form::Bool;
        case 8:
            return Form::Int32;
        case 9:
            return Form::Int64;
        case 12:
            return Form::Real;
        case 19:
            return Form::Ansi;
        case 28:
            return Form::Buffer;
        case 121:
        case 126:
        case 130:
            return Form::WideBlock;
        case 122:
        case 127:
        case 131:
            return Form::WidePointer;
        case 80:
            return Form::Manip;
        case 10:
            return Form::Money;
        case 26:
            return Form::DateTime;
        case 27:
            return Form::Duration;
        case 31:
            return Form::Variant;
        default:
            return Form::None;
    }
}

bool IsRecordArg(const Value& v) {
    return v.kind == K::Raw && (v.hostType == 10 || v.hostType == 24 || v.hostType == 25 ||
                                v.hostType == 26 || v.hostType == 27);
}

// The record type a parameter form takes exactly (0: none).
uint16_t RecordOfForm(Form f) {
    switch (f) {
        case Form::Money:
            return 10;
        case Form::DateTime:
            return 26;
        case Form::Duration:
            return 27;
        default:
            return 0;
    }
}

// A typed record argument given to a parameter of another type is read as its text, and fits
// at best as a conversion (score 1).
struct Effective {
    const Value* value;
    bool capped;
};
Effective EffectiveArg(const Value& v, Form f, Value* scratch) {
    if (!IsRecordArg(v) || f == Form::Variant || RecordOfForm(f) == v.hostType) return {&v, false};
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

// Bytes of a buffer argument.  The file of an "@path" argument is read only when `read` is set.
std::optional<std::string> AsBytes(const Value& v, int* score, bool read, std::string* error) {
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
            if (IsFileRef(v)) {
                *score = 2;
                if (!read) return std::string();
                const std::string path = Narrow(v.text.substr(1));
                std::ifstream in(path, std::ios::binary);
                if (!in) {
                    if (error) *error = "cannot read " + path;
                    return std::nullopt;
                }
                std::string data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
                if (in.bad()) {
                    if (error) *error = "cannot read " + path;
                    return std::nullopt;
                }
                return data;
            }
            *score = 0;  // plain text as its UTF-8 bytes: the last resort
            return Narrow(v.text);
        }
        default:
            return std::nullopt;
    }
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

// Text arguments fit these records only as a conversion (score 1), so that a syntax taking a
// string wins over one taking a record when both could read the text.
std::optional<std::string> AsMoney(const Value& v, int* score) {
    if (v.kind == K::Raw && v.hostType == 10) {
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
            return ParseMoney(Narrow(v.text));
        case K::Int:
            *score = 1;
            return ParseMoney(std::to_string(v.integer));
        case K::Real: {
            *score = 1;
            if (!std::isfinite(v.real)) return std::nullopt;
            char buf[512];
            std::snprintf(buf, sizeof buf, "%.6f", v.real);
            return ParseMoney(buf);
        }
        default:
            return std::nullopt;
    }
}

std::optional<DateTimeRecord> AsDateTime(const Value& v, int* score) {
    if (v.kind == K::Raw && v.hostType == 26) {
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
    if (v.kind == K::Raw && v.hostType == 27) {
        *score = 2;
        return ParseInteger(Narrow(v.text), 64);
    }
    const auto n = AsInteger(v, 64, score);
    *score = 1;
    return n;
}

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
    std::string bytes;  // 19, 28 (the file is read only when asked), 10 currency bytes
    DateTimeRecord record{};
};

bool HasDigit(std::wstring_view t) {
    for (wchar_t c : t)
        if (c >= L'0' && c <= L'9') return true;
    return false;
}

std::optional<VariantPlan> PlanVariant(const Value& v, bool read, std::string* error) {
    VariantPlan p;
    auto integer = [&](int64_t n) {
        p.type = n >= INT32_MIN && n <= INT32_MAX ? 8 : 9;
        p.integer = n;
        return p;
    };
    switch (v.kind) {
        case K::Null:
            return p;
        case K::Bool:
            p.type = 1;
            p.integer = v.integer != 0;
            return p;
        case K::Int:
            return integer(v.integer);
        case K::Real:
            p.type = 12;
            p.real = v.real;
            return p;
        case K::String:
            p.type = 16;
            p.text = v.text;
            return p;
        case K::Ansi:
            p.type = 19;
            p.bytes = v.bytes;
            return p;
        case K::Buffer:
            p.type = 28;
            p.bytes = v.bytes;
            return p;
        case K::Text: {
            const std::string t = Narrow(v.text);
            if (IsHexRef(v) || IsFileRef(v)) {
                int score = 0;
                auto b = AsBytes(v, &score, read, error);
                if (!b) {
                    if (error && error->empty()) *error = "not a hexadecimal buffer";
                    return std::nullopt;
                }
                p.type = 28;
                p.bytes = std::move(*b);
                return p;
            }
            if (const auto n = ParseInteger(t, 64)) return integer(*n);
            if (HasDigit(v.text))
                if (const auto d = ParseReal(t)) {
                    p.type = 12;
                    p.real = *d;
                    return p;
                }
            if (t == "true" || t == "false") {
                p.type = 1;
                p.integer = t == "true";
                return p;
            }
            p.type = 16;
            p.text = v.text;
            return p;
        }
        case K::Raw:
            switch (v.hostType) {
                case 10:
                    if (auto m = ParseMoney(Narrow(v.text))) {
                        p.type = 10;
                        p.bytes = std::move(*m);
                        return p;
                    }
                    if (error) *error = "not a currency value";
                    return std::nullopt;
                case 26:
                    if (const auto d = ParseDateTime(Narrow(v.text))) {
                        p.type = 26;
                        p.record = *d;
                        return p;
                    }
                    if (error) *error = "not a date-time (YYYYMMDD[HHMM[SS[mmm]]])";
                    return std::nullopt;
                case 27:
                    if (const auto n = ParseInteger(Narrow(v.text), 64)) {
                        p.type = 27;
                        p.integer = *n;
                        return p;
                    }
                    if (error) *error = "not a duration (milliseconds)";
                    return std::nullopt;
                case 24:
                case 25:
                    if (AllDigits(v.text) &&
                        (v.hostType == 24 ? v.text.size() == 8
                                          : v.text.size() >= 4 && v.text.size() <= 9)) {
                        p.type = v.hostType;
                        p.text = v.text;
                        return p;
                    }
                    if (error)
                        *error = v.hostType == 24 ? "not a date (YYYYMMDD)"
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

}  // namespace

bool SupportedParam(uint8_t code) {
    return FormOf(code) != Form::None;
}

int Accepts(uint8_t code, const Value& arg) {
    int score = -1;
    bool ok = false;
    Value scratch;
    const Effective e = EffectiveArg(arg, FormOf(code), &scratch);
    const Value& v = *e.value;
    switch (FormOf(code)) {
        case Form::Bool:
            ok = AsBool(v, &score).has_value();
            break;
        case Form::Int32:
            ok = AsInteger(v, 32, &score).has_value();
            break;
        case Form::Int64:
            ok = AsInteger(v, 64, &score).has_value();
            break;
        case Form::Real:
            ok = AsReal(v, &score).has_value();
            break;
        case Form::Ansi:
            ok = AsAnsi(v, &score).has_value();
            break;
        case Form::Buffer:
            ok = AsBytes(v, &score, false, nullptr).has_value();
            break;
        case Form::WideBlock:
        case Form::WidePointer:
            ok = AsWide(v, &score).has_value();
            break;
        case Form::Manip: {
            const uint16_t kind = ManipKind(v, 0, &score);
            ok = kind != 0 && (!IsHexRef(v) || ParseHex(Narrow(v.text.substr(4))).has_value());
            break;
        }
        case Form::Money:
            ok = AsMoney(v, &score).has_value();
            break;
        case Form::DateTime:
            ok = AsDateTime(v, &score).has_value();
            break;
        case Form::Duration:
            ok = AsDuration(v, &score).has_value();
            break;
        case Form::Variant:
            // A variant takes anything, as the last resort: a syntax whose parameter has the
            // argument's own type (or converts it) is preferred.
            ok = PlanVariant(v, false, nullptr).has_value();
            score = 0;
            break;
        case Form::None:
            return -1;
    }
    if (ok && e.capped && score > 1) score = 1;
    return ok ? score : -1;
}

ConvertedArg::~ConvertedArg() {
    ReleaseBlock(m_block);
}

void* ConvertedArg::Pointer() {
    switch (FormOf(code)) {
        case Form::Bool:
        case Form::Int32:
            return &i32;
        case Form::Int64:
            return &i64;
        case Form::Real:
            return &real;
        case Form::Manip:
            return &manip;
        case Form::Money:
        case Form::DateTime:
        case Form::Duration:
            return record;
        case Form::Variant:
            return &variant;
        default:
            return &ptr;
    }
}

bool ConvertArg(uint8_t code, const Value& arg, int stringMode, ConvertedArg* out,
                std::string* error) {
    out->code = code;
    Value scratch;
    const Value& v = *EffectiveArg(arg, FormOf(code), &scratch).value;
    int score = -1;
    auto fail = [&](const std::string& why) {
        if (error && error->empty()) *error = why;
        return false;
    };
    auto block = [&](void* p, bool empty) {
        if (!p) return fail("out of memory");
        if (empty) {
            ReleaseBlock(p);
            p = nullptr;
        }
        out->m_block = p;
        out->ptr = p;
        return true;
    };
    switch (FormOf(code)) {
        case Form::Bool: {
            const auto b = AsBool(v, &score);
            if (!b) return fail("not a boolean");
            out->i32 = *b ? 1 : 0;
            return true;
        }
        case Form::Int32:
        case Form::Int64: {
            const bool narrow = FormOf(code) == Form::Int32;
            const auto n = AsInteger(v, narrow ? 32 : 64, &score);
            if (!n) return fail(narrow ? "not a 32-bit integer" : "not a 64-bit integer");
            out->i32 = static_cast<int32_t>(*n);
            out->i64 = *n;
            return true;
        }
        case Form::Real: {
            const auto d = AsReal(v, &score);
            if (!d) return fail("not a real");
            out->real = *d;
            return true;
        }
        case Form::Ansi: {
            const auto a = AsAnsi(v, &score);
            if (!a) return fail("not representable as an 8-bit (Windows-1252) string");
            return block(NewByteBlock(*a), a->empty());
        }
        case Form::Buffer: {
            const auto b = AsBytes(v, &score, true, error);
            if (!b) return fail("not a buffer");
            return block(NewByteBlock(*b), b->empty());
        }
        case Form::WideBlock:
        case Form::WidePointer: {
            const auto w = AsWide(v, &score);
            if (!w) return fail("not a string");
            // A string parameter given by pointer is never null: the empty string is a block of
            // length 0.
            return block(NewWideBlock(*w), FormOf(code) == Form::WideBlock && w->empty());
        }
        case Form::Manip: {
            const uint16_t kind = ManipKind(v, stringMode, &score);
            std::optional<std::string> bytes;
            void* p = nullptr;
            bool empty = false;
            if (kind == 28) {
                bytes = AsBytes(v, &score, true, error);
                if (!bytes) return fail("not a buffer");
                p = NewByteBlock(*bytes);
                empty = bytes->empty();
            } else if (kind == 19) {
                bytes = AsAnsi(v, &score);
                if (!bytes) return fail("not representable as an 8-bit (Windows-1252) string");
                p = NewByteBlock(*bytes);
                empty = bytes->empty();
            } else if (kind == 16) {
                const auto w = AsWide(v, &score);
                if (!w) return fail("not a string");
                p = NewWideBlock(*w);
                empty = w->empty();
            } else {
                return fail("not a string or buffer");
            }
            if (!block(p, empty)) return false;
            out->manip = ManipAUB{out->ptr, kind};
            return true;
        }
        case Form::Money: {
            const auto m = AsMoney(v, &score);
            if (!m) return fail("not a currency value");
            std::memcpy(out->record, m->data(), 10);
            return true;
        }
        case Form::DateTime: {
            const auto d = AsDateTime(v, &score);
            if (!d) return fail("not a date-time (YYYYMMDD[HHMM[SS[mmm]]])");
            std::memcpy(out->record, &d->dwDate, 4);
            std::memcpy(out->record + 4, &d->dwMilli, 4);
            return true;
        }
        case Form::Duration: {
            const auto n = AsDuration(v, &score);
            if (!n) return fail("not a duration (milliseconds)");
            const auto u = static_cast<uint64_t>(*n);
            const uint32_t lo = static_cast<uint32_t>(u), hi = static_cast<uint32_t>(u >> 32);
            std::memcpy(out->record, &lo, 4);
            std::memcpy(out->record + 4, &hi, 4);
            return true;
        }
        case Form::Variant: {
            std::string why;
            auto plan = PlanVariant(v, true, &why);
            if (!plan) return fail(why);
            auto& st = out->variant;
            st = {};
            st.nType = plan->type;
            switch (plan->type) {
                case 1:
                case 8:
                    st.v.n = static_cast<int32_t>(plan->integer);
                    break;
                case 9:
                    st.v.n64 = plan->integer;
                    break;
                case 12:
                    st.v.d = plan->real;
                    break;
                case 10:
                    std::memcpy(st.v.aby, plan->bytes.data(), 10);
                    break;
                case 26:
                    std::memcpy(st.v.aby, &plan->record.dwDate, 4);
                    std::memcpy(st.v.aby + 4, &plan->record.dwMilli, 4);
                    break;
                case 27: {
                    const auto u = static_cast<uint64_t>(plan->integer);
                    const uint32_t lo = static_cast<uint32_t>(u),
                                   hi = static_cast<uint32_t>(u >> 32);
                    std::memcpy(st.v.aby, &lo, 4);
                    std::memcpy(st.v.aby + 4, &hi, 4);
                    break;
                }
                case 16:
                case 19:
                case 28: {
                    // The record lends the host's reference for the call (null when empty).
                    const bool wide = plan->type == 16;
                    const bool empty = wide ? plan->text.empty() : plan->bytes.empty();
                    if (!block(wide ? NewWideBlock(plan->text) : NewByteBlock(plan->bytes), empty))
                        return false;
                    st.v.pDyn = out->ptr;
                    break;
                }
                case 24:
                case 25:
                    // Date and time text: a wide dynamic block, never null.
                    if (!block(NewWideBlock(plan->text), false)) return false;
                    st.v.pDyn = out->ptr;
                    break;
                default:
                    break;  // the Null value
            }
            return true;
        }
        case Form::None:
            break;
    }
    return fail("parameters of type " + TypeWords(code) + " cannot be given by this host");
}

int ConvertExtra(const Value& arg, int type, void* out) {
    int score = -1;
    Value scratch;
    const Value& v = IsRecordArg(arg) ? (scratch = Value::FromText(arg.text)) : arg;
    switch (type) {
        case 1: {
            const auto b = AsBool(v, &score);
            if (!b) return 105;
            *static_cast<int32_t*>(out) = *b;
            return 0;
        }
        case 8:
        case 9: {
            const auto n = AsInteger(v, type == 8 ? 32 : 64, &score);
            if (!n) return 105;
            if (type == 8)
                *static_cast<int32_t*>(out) = static_cast<int32_t>(*n);
            else
                *static_cast<int64_t*>(out) = *n;
            return 0;
        }
        case 12: {
            const auto d = AsReal(v, &score);
            if (!d) return 105;
            *static_cast<double*>(out) = *d;
            return 0;
        }
        case 19:
        case 28: {
            const auto b = type == 19 ? AsAnsi(v, &score) : AsBytes(v, &score, true, nullptr);
            if (!b) return 105;
            void* p = b->empty() ? nullptr : NewByteBlock(*b);
            if (!b->empty() && !p) return 108;
            *static_cast<void**>(out) = p;
            return 0;
        }
        case 121:
        case 122: {
            const auto w = AsWide(v, &score);
            if (!w) return 105;
            void* p = w->empty() ? nullptr : NewWideBlock(*w);
            if (!w->empty() && !p) return 108;
            *static_cast<void**>(out) = p;
            return 0;
        }
        default:
            return 105;
    }
}

}  // namespace yvhost
