// What the host does with a value of each host type code, in one table.
//
// A type code meets the host in five places: as a parameter the host builds for a handler, as
// a result handed to VM slot 149, as a reading of a multiple-value result (slot 274), as a
// further argument read through slot 146, and as words in listings and messages.  Each of these
// looks the code up here instead of switching on it, so a new kind of value (a file handle, a
// procedure, a table control, another object) is one entry in `kTypes` (value_types.cpp) plus
// the functions that entry names.
#pragma once

#include <cstdint>
#include <string>

#include "yvhost/host.h"

namespace yvhost {

class ConvertedArg;

// How the host builds a parameter of one type (arguments.cpp).
struct ParamForm {
    // Acceptance score of an argument: 2 exact, 1 converts, 0 last resort, -1 does not fit.
    int (*accepts)(const Value& v);
    // Builds the argument; false with a reason.  `stringMode` is the caller's string mode.
    bool (*build)(uint8_t code, const Value& v, int stringMode, ConvertedArg* out,
                  std::string* error);
};

struct TypeTraits {
    uint8_t code = 0;
    const char* words = nullptr;  // "integer", "Unicode string", ...
    // Parameters: null when this host cannot give an argument of this type.
    const ParamForm* param = nullptr;
    // Results and readings: decodes the value representation (null: kept as a type code only).
    void (*decode)(const void* value, uint8_t code, Value* out) = nullptr;
    // A result held by reference (a dynamic block): the host takes a reference for the call.
    bool heldResult = false;
    // Accepted as a reading of a multiple-value result (slot 274).
    bool reading = false;
    // Further arguments (slot 146): converts into the caller's storage; answers 0, 105 or 108.
    int (*extra)(const Value& v, uint8_t code, void* out) = nullptr;
};

// The entry of a type code (an entry with only `code` set for codes the host does not know).
const TypeTraits& TraitsOf(uint8_t code);

// Implementation table of the variants (CAny) the host builds.
const void* const* HostAnyTable();

// Parameter forms (arguments.cpp).
extern const ParamForm kParamBool, kParamInt32, kParamInt64, kParamReal, kParamAnsi, kParamBuffer,
    kParamWideBlock, kParamWidePointer, kParamManip, kParamMoney, kParamDateTime, kParamDuration,
    kParamVariant, kParamProcedure;

// Further-argument converters (arguments.cpp).
int ExtraScalar(const Value& v, uint8_t code, void* out);
int ExtraBlock(const Value& v, uint8_t code, void* out);

// Decoders (value_decoding.cpp).
void DecodeBool(const void* value, uint8_t code, Value* out);
void DecodeInt32(const void* value, uint8_t code, Value* out);
void DecodeInt64(const void* value, uint8_t code, Value* out);
void DecodeReal(const void* value, uint8_t code, Value* out);
void DecodePlainWide(const void* value, uint8_t code, Value* out);
void DecodeWideBlock(const void* value, uint8_t code, Value* out);
void DecodeByteBlock(const void* value, uint8_t code, Value* out);
void DecodeDateOrTime(const void* value, uint8_t code, Value* out);
void DecodeMoney(const void* value, uint8_t code, Value* out);
void DecodeDateTime(const void* value, uint8_t code, Value* out);
void DecodeDuration(const void* value, uint8_t code, Value* out);
void DecodeVariant(const void* value, uint8_t code, Value* out);
void DecodeObject(const void* value, uint8_t code, Value* out);

}  // namespace yvhost
