// Shared pieces of the substitute host's implementation (not part of its API).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "yvhost/host.h"

namespace yvhost {

// Settings of the loaded host (defaults when none is loaded).
HostSettings& CurrentSettings();

void* LocaleInterface();

// Library shop slot 7 (calendar.cpp): the calendar component for L"DovuridIvavuvu", else null.
void* LibShopObject(void* shop, int kind, int version, const wchar_t* name, void* error);

// Language information record of the host language (VM slot 278).
}  // namespace yvhost
namespace yv::host {
struct STInfoLangue;
}
namespace yvhost {
const yv::host::STInfoLangue* LanguageInfo(const std::string& language);

// Reads the catalogue through the library's InfoComposante; false with a reason on a table
// that does not hold together.
using InfoFn = intptr_t (*)(uint32_t, uint32_t);
bool ReadCatalogue(InfoFn info, Catalogue* out, std::string* error);

// Name of a catalogue entry (function, constant, variable, class or property) by its address.
const wchar_t* NameOfEntry(const void* entry);
void SetEntryNames(const Catalogue* catalogue);

// The VM interface object of one call.
struct CallState {
    std::span<const Value> extras;  // arguments beyond the declared ones (repeated parameter)
    int stringMode = 0;
    bool hasResult = false;
    uint8_t type = 0;
    Value value;
    void* heldBlock = nullptr;  // reference taken on a dynamic block result
    std::vector<Warning> warnings;
    // Multiple-value results made with VM slot 273 (the handle is the vector's address) and
    // the readings of the one handed over with type code 140.
    std::deque<std::vector<Value>> multiples;
    std::vector<Value> readings;
};
struct VmObject {
    void* const* table;
    CallState* state;
};
void* const* VmTable();

// Decodes a value handed over with a host type code (VM slots 149 and 274).  Dynamic blocks are
// read, not kept: the caller's reference stays the caller's.  False for a type without a
// decoding (`out` then holds a Raw value with the type only).
bool DecodeValue(const void* value, int type, Value* out);

}  // namespace yvhost

namespace yvhost {

// The first fields of the library's error object, as the host reads them.
struct ErrorView {
    void* vtable;
    int32_t nRefCount;
    int32_t nLevel;  // 1 no error
    uint32_t nUserCode;
    const wchar_t* pszUserMessage;   // may be null
    const wchar_t* pszDebugMessage;  // may be null
};

}  // namespace yvhost
