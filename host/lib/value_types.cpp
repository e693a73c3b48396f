// The one table of host type codes: for each, its words and what the host does with a value of
// that type (see value_types.h).  Adding a kind of value is one entry here.
#include "value_types.h"

#include <array>

#include "abi/host_api.h"
#include "interfaces.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

constexpr TypeTraits kTypes[] = {
    // code                  words               parameter            decoder
    //   held result, reading, further argument
    {api::kTypeNone, "nothing"},
    {api::kTypeBool, "boolean", &kParamBool, DecodeBool, false, true, ExtraScalar},
    {api::kTypeInt, "integer", &kParamInt32, DecodeInt32, false, true, ExtraScalar},
    {api::kTypeInt64, "8-byte integer", &kParamInt64, DecodeInt64, false, true, ExtraScalar},
    {api::kTypeMoney, "currency", &kParamMoney, DecodeMoney, false, true},
    {api::kTypeReal, "real", &kParamReal, DecodeReal, false, true, ExtraScalar},
    {api::kTypeStringA, "8-bit string", &kParamAnsi, DecodeByteBlock, true, false, ExtraBlock},
    {api::kTypeDate, "date", nullptr, DecodeDateOrTime, false, true},
    {api::kTypeTime, "time", nullptr, DecodeDateOrTime, false, true},
    {api::kTypeDateTime, "date-time", &kParamDateTime, DecodeDateTime, false, true},
    {api::kTypeDuration, "duration", &kParamDuration, DecodeDuration, false, true},
    {api::kTypeBuffer, "buffer", &kParamBuffer, DecodeByteBlock, true, false, ExtraBlock},
    {api::kTypeVariant, "variant", &kParamVariant, DecodeVariant},
    {api::kTypeIntArray, "integer array"},
    {api::kTypeProcedure, "procedure", &kParamProcedure},
    {api::kTypeStringOrBuffer, "string or buffer", &kParamManip},
    {api::kTypePlainWide, "string", nullptr, DecodePlainWide},
    {api::kTypeObject, "object", nullptr, DecodeObject},
    {api::kTypeString, "string", &kParamWideBlock, DecodeWideBlock, true, true, ExtraBlock},
    {api::kTypeStringParam, "string", &kParamWidePointer, nullptr, false, false, ExtraBlock},
    {api::kTypeString126, "string", &kParamWideBlock, DecodeWideBlock, true},
    {api::kTypeStringParam127, "string", &kParamWidePointer},
    {api::kTypeString130, "string", &kParamWideBlock, DecodeWideBlock, true},
    {api::kTypeStringParam131, "string", &kParamWidePointer},
    {api::kTypeNow, "time value"},
};

// Index of the table by code (codes without an entry get a bare one).
const std::array<TypeTraits, 256>& Index() {
    static const auto index = [] {
        std::array<TypeTraits, 256> a{};
        for (unsigned c = 0; c < a.size(); ++c) a[c].code = static_cast<uint8_t>(c);
        for (const TypeTraits& t : kTypes) a[t.code] = t;
        return a;
    }();
    return index;
}

}  // namespace

const TypeTraits& TraitsOf(uint8_t code) {
    return Index()[code];
}

std::string TypeWords(uint8_t code) {
    const TypeTraits& t = TraitsOf(code);
    return t.words ? t.words : "type " + std::to_string(code);
}

// The implementation table of the variants the host builds: the library reads them by layout,
// so any call through it is a fault and aborts loudly.
const void* const* HostAnyTable() {
    static const auto table = detail::StubTable<detail::Iface::Variant, 40>();
    return table.slots.data();
}

}  // namespace yvhost
