// Shared pieces of the substitute host's implementation (not part of its API).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "yvhost/arguments.h"
#include "yvhost/host.h"

namespace yvhost {

// Settings of the loaded host (defaults when none is loaded).
HostSettings& CurrentSettings();

// The host entry point and its services (services.cpp).
intptr_t HostExecution(uint32_t code, intptr_t argument);
Host::Counters& HostCounters();
void* LibShopInterface();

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

namespace yvhost {

// ------------------------------------------------------------------------- the loaded host
struct Host::Impl {
    void* library = nullptr;  // dlopen handle of yv210std.so
    void* self = nullptr;     // dlopen handle of libyvhost.so (the host module)
    int (*bInitLibrary)(void*) = nullptr;
    void (*TermLibrary)() = nullptr;
    intptr_t (*Execution)(uint32_t, void*) = nullptr;
    intptr_t (*InfoComposante)(uint32_t, uint32_t) = nullptr;
    void* (*pQueryProxy)(int) = nullptr;
    int (*bInitJXConvFromVM)(void*, int, int) = nullptr;
    void* component = nullptr;
    bool started = false;
    bool initialised = false;      // the initialisation command answered 1
    bool conversionBound = false;  // bInitJXConvFromVM answered true
    Catalogue catalogue;
    HostSettings settings;
    // Objects of the catalogue's class, by handle.
    struct Object {
        const ClassInfo* cls = nullptr;
        void* address = nullptr;
    };

    std::map<uint32_t, Object> objects;
    uint32_t nextObject = 1;

    // A call in three steps: choose the syntax (by number, or by how well the arguments fit),
    // convert the arguments to the parameters' host forms, run the handler.
    struct ConvertedArgs {
        std::vector<std::unique_ptr<ConvertedArg>> storage;
        std::vector<void*> argv;
    };

    const Syntax* ChooseSyntax(std::wstring_view name, std::span<const Value> args,
                               int syntaxNumber, CallResult* r) const;
    bool ConvertArguments(const Syntax& syntax, std::span<const Value> args, int stringMode,
                          ConvertedArgs* out, CallResult* r) const;
    // Runs one handler with a fresh call record made current on the component, then reads the
    // error object and the result into `r`.
    void RunHandler(::yv::cat::PFNHandler handler, void** argv, CallState& state, CallResult* r);
    // Runs the class's type-description handler to release an object.
    void ReleaseObjectAt(const Object& o);
};

}  // namespace yvhost
