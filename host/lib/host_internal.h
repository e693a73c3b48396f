// Shared pieces of the substitute host's implementation (not part of its API).
#pragma once

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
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

// Library shop slot 13 (archive.cpp): the archive component for L"RadoDor", else null.
void* LibShopArchive(void* shop, intptr_t, intptr_t, intptr_t, intptr_t, const wchar_t* name,
                     intptr_t, void* error);

// The code page and character-set slots of the locale interface answer constants: the library
// asks for them in ordinary text conversions, which must not load ICU (extensions.cpp forwards
// the other slots to the ICU module, locale.cpp is that module's table).
inline int LocaleCodePage(void*) {
    return 1252;
}
inline int LocaleCharset(void*) {
    return 0;
}

// Language information record of the host language (VM slot 278).
}  // namespace yvhost
namespace yv::host {
struct STInfoLangue;
}
namespace yvhost {
const yv::host::STInfoLangue* LanguageInfo(const std::string& language);

// The process takes the user's conventions for numbers and money from the environment (LC_ALL,
// LC_NUMERIC / LC_MONETARY, LANG), as the runtime does at its start (user_locale.cpp).
void AdoptUserLocale();

// "fr_be.UTF-8@euro" -> {"fr", "BE"}; false when the text is no locale name (user_locale.cpp).
bool SplitLocale(std::string_view text, std::string* language, std::string* country);

// Reads the catalogue through the library's InfoComposante; false with a reason on a table
// that does not hold together.
using InfoFn = intptr_t (*)(uint32_t, uint32_t);
bool ReadCatalogue(InfoFn info, Catalogue* out, std::string* error);

// Name of a catalogue entry (function, constant, variable, class or property) by its address.
const wchar_t* NameOfEntry(const void* entry);
void SetEntryNames(const Catalogue* catalogue);

// The VM interface object of one call.
struct CallState {
    Host::Impl* host = nullptr;
    std::span<const Value> extras;  // arguments beyond the declared ones (repeated parameter)
    // For each argument of the call, the host variable it was passed by reference (or empty).
    std::vector<std::wstring> references;
    int stringMode = 0;
    bool hasResult = false;
    uint8_t type = 0;
    Value value;
    void* heldBlock = nullptr;  // reference taken on a dynamic block result
    bool keepBlock = false;     // the result is read from heldBlock, not from value's content
    std::vector<Warning> warnings;
    // Multiple-value results made with VM slot 273 (the handle is the vector's address) and
    // the readings of the one handed over with type code 140.
    std::list<std::vector<Value>> multiples;  // (a list allocates nothing while empty)
    std::vector<Value> readings;
};
// An array handed to the library in a variant (arrays.cpp): the interface table, then the
// elements the call works on.
struct HostArray {
    void* const* table;
    std::vector<Value> elements;
    bool changed = false;
};
void* const* ArrayTable();

struct VmObject {
    void* const* table;
    CallState* state;
};
void* const* VmTable();

// Decodes a value handed over with a host type code (VM slots 149 and 274) into `out`, a Value
// just made (Null).  Dynamic blocks are read, not kept: the caller's reference stays the
// caller's.  False for a type without a decoding (`out` then holds a Raw value with the type
// only).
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
// A procedure handed to the library (VM slot 150): its interface object.
struct ProcedureObject {
    void* const* table;
    Host::Impl* host;
    std::wstring name;
    Procedure procedure;
    int calls = 0;
    bool records = false;  // a built-in procedure: its calls are recorded
};
// A table control read from a CSV or TSV file (VM slot 151).
struct TableControl {
    void* const* table;
    std::vector<std::wstring> titles;
    std::vector<std::vector<std::wstring>> rows;
};

// VM slots of the second-wave services (procedures.cpp, tables.cpp, variables.cpp).
void* FindProcedure(Host::Impl* host, const wchar_t* name);
void* FindTable(Host::Impl* host, const wchar_t* name);
int AssignArgument(CallState* state, int index, const void* value, int type);
// Reads a CSV or TSV text (see Host::OpenTable); false with a reason.
bool ParseTable(std::string_view text, TableControl* out, std::string* error);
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

    // Host variables (arguments by reference) and the catalogue variables the host keeps.
    std::map<std::wstring, Value, std::less<>> variables;
    std::map<uint32_t, Value> keptVariables;

    // Procedures (procedures.cpp): those defined, the objects handed to the library (kept until
    // unload) and the calls recorded by the built-in ones.
    std::recursive_mutex procedureMutex;  // serialises procedure calls, from any thread
    std::mutex recordMutex;
    std::condition_variable recorded;
    std::map<std::wstring, Procedure, std::less<>> procedures;
    std::deque<ProcedureObject> procedureObjects;
    std::vector<ProcedureCall> calls;

    // Table controls by name (tables.cpp).
    std::map<std::wstring, std::unique_ptr<TableControl>, std::less<>> tables;

    // The arguments of one call as the handler takes them.  Most calls have a few: those are
    // kept in place, without an allocation.
    struct ConvertedArgs {
        static constexpr size_t kInPlace = 4;
        ConvertedArg inPlace[kInPlace];
        std::unique_ptr<ConvertedArg[]> more;  // all of them, for a call with more
        ConvertedArg* storage = inPlace;
        void* inPlaceArgv[kInPlace + 1] = {};
        std::vector<void*> moreArgv;
        void** argv = inPlaceArgv;  // one pointer an argument, then a null one
    };

    // A call in three steps: choose the syntax (by number, or by how well the arguments fit),
    // convert the arguments to the parameters' host forms, run the handler.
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
