// Decoding of values handed to the host (results of slot 149, readings of slot 274, variants),
// one decoder per kind of value representation; the table of lib/value_types.cpp says which
// decoder serves which type code.  Dynamic blocks are read, not kept: the caller's reference
// stays the caller's.  A block the allocator did not hand out aborts loudly.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/host_api.h"
#include "host_internal.h"
#include "value_types.h"
#include "yvhost/blocks.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "yvhost: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

template <typename T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void* PointerAt(const void* value) {
    return Load<void*>(value);
}

const void* CheckedBlock(const void* value, const char* what) {
    const void* p = PointerAt(value);
    if (p && !IsLiveBlock(p)) Fault(what);
    return p;
}

Value RawRecord(uint8_t type, const void* value, size_t size) {
    Value v;
    v.kind = Value::Kind::Raw;
    v.hostType = type;
    v.bytes.assign(static_cast<const char*>(value), size);
    return v;
}

// Text held in place in a value storage of `bytes` bytes (terminated, or filling it).
template <typename C>
std::basic_string<C> InPlace(const void* p, size_t bytes) {
    C buf[64];
    const size_t n = bytes / sizeof(C);
    std::memcpy(buf, p, n * sizeof(C));
    size_t len = 0;
    while (len < n && buf[len]) ++len;
    return std::basic_string<C>(buf, len);
}

}  // namespace

// The scalars are set field by field (`out` is a Value just made): the results of most calls.
void DecodeBool(const void* value, uint8_t, Value* out) {
    out->kind = Value::Kind::Bool;
    out->integer = Load<int32_t>(value) != 0;
}
void DecodeInt32(const void* value, uint8_t, Value* out) {
    out->kind = Value::Kind::Int;
    out->integer = Load<int32_t>(value);
}
void DecodeInt64(const void* value, uint8_t, Value* out) {
    out->kind = Value::Kind::Int;
    out->integer = Load<int64_t>(value);
}
void DecodeReal(const void* value, uint8_t, Value* out) {
    out->kind = Value::Kind::Real;
    out->real = Load<double>(value);
}
void DecodePlainWide(const void* value, uint8_t, Value* out) {
    const auto* s = static_cast<const wchar_t*>(PointerAt(value));
    *out = Value::FromString(s ? s : L"");
}
void DecodeWideBlock(const void* value, uint8_t, Value* out) {
    const void* p = CheckedBlock(value, "a string result the allocator did not hand out");
    *out = Value::FromString(ReadWideBlock(p));
}
void DecodeByteBlock(const void* value, uint8_t code, Value* out) {
    const void* p = CheckedBlock(value, "a string or buffer result the allocator did not hand out");
    *out = code == api::kTypeStringA ? Value::FromAnsi(ReadByteBlock(p))
                                     : Value::FromBuffer(ReadByteBlock(p));
}
// Date and time as wide dynamic strings (YYYYMMDD, HHMMSSmmm).
void DecodeDateOrTime(const void* value, uint8_t code, Value* out) {
    const void* p = CheckedBlock(value, "a date or time the allocator did not hand out");
    Value v;
    v.kind = Value::Kind::Raw;
    v.hostType = code;
    v.text = ReadWideBlock(p);
    *out = std::move(v);
}
// Currency: five 16-bit words, kept as they are, and shown as decimal text.
void DecodeMoney(const void* value, uint8_t code, Value* out) {
    *out = RawRecord(code, value, 10);
    out->text = Utf8ToWide(MoneyToText(out->bytes));
}
// Date-time record, shown as YYYYMMDDHHMMSSmmm.
void DecodeDateTime(const void* value, uint8_t code, Value* out) {
    DateTimeRecord d;
    std::memcpy(&d.dwDate, value, 4);
    std::memcpy(&d.dwMilli, static_cast<const char*>(value) + 4, 4);
    *out = RawRecord(code, value, 8);
    out->text = Utf8ToWide(DateTimeToText(d));
}
// Duration record, shown as milliseconds.
void DecodeDuration(const void* value, uint8_t code, Value* out) {
    const uint32_t lo = Load<uint32_t>(value);
    const uint32_t hi = Load<uint32_t>(static_cast<const char*>(value) + 4);
    *out = RawRecord(code, value, 8);
    out->integer = static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
    out->text = std::to_wstring(out->integer);
}
// An object of the catalogue's class: its address.
void DecodeObject(const void* value, uint8_t code, Value* out) {
    Value v;
    v.kind = Value::Kind::Raw;
    v.hostType = code;
    v.integer = static_cast<int64_t>(reinterpret_cast<intptr_t>(PointerAt(value)));
    *out = std::move(v);
}

// A variant: a CAny read by its layout (abi/host_api.h), whoever built it.  The value keeps
// the variant's own type code in `hostType`.
void DecodeVariant(const void* value, uint8_t, Value* out) {
    api::STAnyHote any;
    std::memcpy(&any, value, sizeof any);
    const uint8_t type = static_cast<uint8_t>(any.nType & 0xFF);
    const void* s = any.abyValeur;
    Value v;
    switch (type) {
        case 0:
            break;
        case api::kTypeBool:
            DecodeBool(s, type, &v);
            break;
        case 2:  // unsigned 8, 16, 32, 64 bits
            v = Value::FromInt(Load<uint8_t>(s));
            break;
        case 3:
            v = Value::FromInt(Load<uint16_t>(s));
            break;
        case 4:
            v = Value::FromInt(Load<uint32_t>(s));
            break;
        case 5:
            v = Value::FromInt(static_cast<int64_t>(Load<uint64_t>(s)));
            break;
        case 6:  // signed 8 and 16 bits
            v = Value::FromInt(Load<int8_t>(s));
            break;
        case 7:
            v = Value::FromInt(Load<int16_t>(s));
            break;
        case api::kTypeInt:
            DecodeInt32(s, type, &v);
            break;
        case api::kTypeInt64:
            DecodeInt64(s, type, &v);
            break;
        case 14:  // unsigned pointer-sized
            v = Value::FromInt(static_cast<int64_t>(Load<uintptr_t>(s)));
            break;
        case 11:
            v = Value::FromReal(Load<float>(s));
            break;
        case api::kTypeReal:
            DecodeReal(s, type, &v);
            break;
        case api::kTypeMoney:
            DecodeMoney(s, type, &v);
            break;
        case api::kTypeDateTime:
            DecodeDateTime(s, type, &v);
            break;
        case api::kTypeDuration:
            DecodeDuration(s, type, &v);
            break;
        case 16:  // wide dynamic strings
        case 148:
        case 149:
            DecodeWideBlock(s, type, &v);
            break;
        case api::kTypeStringA:
        case api::kTypeBuffer:
            DecodeByteBlock(s, type, &v);
            break;
        case api::kTypePlainWide:
            DecodePlainWide(s, type, &v);
            break;
        case 18: {  // owned 8-bit text
            const auto* a = static_cast<const char*>(PointerAt(s));
            v = Value::FromAnsi(a ? a : "");
            break;
        }
        case 17:  // one 8-bit character, one wide character
            v = Value::FromAnsi(std::string(1, Load<char>(s)));
            break;
        case 81:
            v = Value::FromString(std::wstring(1, Load<wchar_t>(s)));
            break;
        case api::kTypeDate:  // date and time text in place, wide or 8-bit
        case api::kTypeTime:
            v.kind = Value::Kind::Raw;
            v.text = InPlace<wchar_t>(s, sizeof any.abyValeur);
            break;
        case 128:
        case 129: {
            v.kind = Value::Kind::Raw;
            const std::string a = InPlace<char>(s, sizeof any.abyValeur);
            v.text.assign(a.begin(), a.end());
            break;
        }
        default:  // a type the host does not read: its bytes only
            v.kind = Value::Kind::Raw;
            v.bytes.assign(reinterpret_cast<const char*>(s), sizeof any.abyValeur);
            break;
    }
    v.hostType = type;
    if (type == 128) v.hostType = api::kTypeDate;
    if (type == 129) v.hostType = api::kTypeTime;
    *out = std::move(v);
}

bool DecodeValue(const void* value, int type, Value* out) {
    const TypeTraits& t = TraitsOf(static_cast<uint8_t>(type));
    if (type != api::kTypeNone && t.decode) t.decode(value, static_cast<uint8_t>(type), out);
    if (type != api::kTypeNone && !t.decode) out->kind = Value::Kind::Raw;
    if (out->kind == Value::Kind::Raw && type != api::kTypeVariant)
        out->hostType = static_cast<uint16_t>(type);
    return type == api::kTypeNone || t.decode != nullptr;
}

}  // namespace yvhost
