// The substitute host: loads yv210std.so and plays the runtime around it.
//
// Lifecycle (Load / Unload), exactly as the runtime does it:
//   dlopen(library) -> bInitLibrary(handle) -> read the catalogue through InfoComposante
//   -> Execution(3985, {12, host module, 0, 0, library shop}) -> bInitJXConvFromVM(host, 2, 2)
//   -> pQueryProxy(60) = component -> component slot 17 (bFinInitJXL)
//   ...calls...
//   component slot 18 (TermJXL) -> slot 6 (Release) -> Execution(4875, 0) -> TermLibrary()
//   -> dlclose.
// The host module handed to the library is libyvhost.so itself: the library finds the host's
// exported `Execution` in it and asks it for the host services (string allocator, locale and
// component-information interfaces, library shop, global factory, product and language data).
//
// A call (Host::Call): the function is found by name (several catalogue entries may share a
// name), a syntax is chosen by arity and by how well each argument fits the parameter types
// (or forced by number), the arguments are converted to the parameter's host form, the call
// record is made current on the component (slot 21), the handler runs, the previous record is
// restored, and the component's error object (slot 15) is read.  The result arrives through VM
// slot 149 and is decoded by type code.
//
// Syntax numbers count every syntax of every entry of the name, in catalogue order, from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yvhost {

// ------------------------------------------------------------------------------- values
// An argument given to a call, or a decoded result.
struct Value {
    enum class Kind : uint8_t {
        Null,    // the Null value
        Text,    // untyped command-line text, converted by the parameter's type
        String,  // Unicode string
        Ansi,    // 8-bit string (Windows-1252 bytes)
        Int,     // integer (32 or 64 bits)
        Real,
        Bool,
        Buffer,    // bytes
        Raw,       // a value of a host type without a C++ form of its own, see hostType
        Variable,  // an argument passed by reference: the host variable named by `text`
        Array,     // a Korvane array: `elements`, from element 1
    };
    Kind kind = Kind::Null;
    std::wstring text;    // Text, String; Raw: the value's text form (when it has one)
    std::string bytes;    // Ansi, Buffer; Raw: the value's bytes (when it has them)
    int64_t integer = 0;  // Int; Bool as 0/1; Raw 27: milliseconds, Raw 111: object address
    double real = 0;
    // Host type code of a Raw value: 10 currency (text: decimal), 26 date-time (text: 17
    // digits), 27 duration (integer: milliseconds), 24 date and 25 time (text: YYYYMMDD,
    // HHMMSSmmm), 111 object (integer: address); 0 unknown (bytes only).  For an argument, a Raw
    // value of type 10, 26 or 27 is a typed record given by its text (see RecordArg).  A value
    // decoded from a variant also keeps the variant's own type code here (8 or 9 for Int, ...).
    uint16_t hostType = 0;
    std::vector<Value> elements;  // Array

    static Value Null() { return {}; }
    static Value FromText(std::wstring t) {
        Value v;
        v.kind = Kind::Text;
        v.text = std::move(t);
        return v;
    }
    static Value FromString(std::wstring t) {
        Value v;
        v.kind = Kind::String;
        v.text = std::move(t);
        return v;
    }
    static Value FromAnsi(std::string b) {
        Value v;
        v.kind = Kind::Ansi;
        v.bytes = std::move(b);
        return v;
    }
    static Value FromInt(int64_t n) {
        Value v;
        v.kind = Kind::Int;
        v.integer = n;
        return v;
    }
    static Value FromReal(double d) {
        Value v;
        v.kind = Kind::Real;
        v.real = d;
        return v;
    }
    static Value FromBool(bool b) {
        Value v;
        v.kind = Kind::Bool;
        v.integer = b;
        return v;
    }
    static Value FromBuffer(std::string b) {
        Value v;
        v.kind = Kind::Buffer;
        v.bytes = std::move(b);
        return v;
    }
    // The host variable `name` passed by reference: the function receives its value and may
    // assign it (VM slot 147); unset variables hold the Null value.
    static Value Variable(std::wstring name) {
        Value v;
        v.kind = Kind::Variable;
        v.text = std::move(name);
        return v;
    }
    // An array value.  Passed in a host variable to a variant parameter, it reaches the library
    // as an array (variant type 83) the function may resize and fill; the variable then holds
    // the new elements.
    static Value Array(std::vector<Value> items) {
        Value v;
        v.kind = Kind::Array;
        v.elements = std::move(items);
        return v;
    }
    // A currency (decimal text), date-time (YYYYMMDD[HHMM[SS[mmm]]]), duration (milliseconds),
    // date (YYYYMMDD) or time (HHMMSS[mmm]) argument: `type` 10, 26, 27, 24 or 25.  A parameter
    // of that type (or a variant) takes it exactly; other parameters read its text.
    static Value RecordArg(uint16_t type, std::wstring t) {
        Value v;
        v.kind = Kind::Raw;
        v.hostType = type;
        v.text = std::move(t);
        return v;
    }
};

// ---------------------------------------------------------------------------- catalogue
struct SigEntry {
    uint8_t code = 0;  // host type code
    uint8_t modifiers[3] = {};
};

struct Syntax {
    unsigned number = 0;     // across all entries of the name, from 0
    bool available = false;  // has a handler
    bool repeated = false;   // last parameter may be repeated
    SigEntry result;
    std::vector<SigEntry> params;
    const void* record = nullptr;  // the library's syntax record
};

struct Function {
    std::wstring_view name;  // in the catalogue's names, followed by a zero
    uint32_t nameNumber = 0;
    unsigned index = 0;  // index in the function table
    uint32_t flags = 0;
    std::vector<Syntax> syntaxes;
    const void* entry = nullptr;  // the library's function entry
    bool Available() const;
};

struct Constant {
    std::wstring_view name;  // in the catalogue's names, followed by a zero
    uint32_t nameNumber = 0;
    uint32_t id = 0;
    static constexpr uint32_t kInteger = 0x0808, kWideString = 0x7A08, kUntyped = 0x0008;
    uint32_t type = 0;  // kInteger, kWideString or kUntyped
    int64_t integer = 0;
    std::wstring text;
    const void* entry = nullptr;
};

struct Variable {
    std::wstring_view name;  // in the catalogue's names, followed by a zero
    uint32_t nameNumber = 0;
    uint8_t type = 0;
    unsigned number = 0;
    const void* entry = nullptr;
};

struct Property {
    std::wstring_view name;  // in the catalogue's names, followed by a zero
    uint32_t nameNumber = 0;
    uint32_t id = 0;
    const void* entry = nullptr;
};

struct ClassInfo {
    std::wstring_view name;  // in the catalogue's names, followed by a zero
    uint32_t nameNumber = 0;
    uint32_t id = 0;
    std::string typeRef;
    std::vector<Property> properties;
    const void* entry = nullptr;
};

struct Catalogue {
    std::vector<Function> functions;
    std::vector<Constant> constants;
    std::vector<Variable> variables;
    std::vector<std::string> typeRefs;
    std::vector<ClassInfo> classes;
    // names[n - 1] is the name of name number n; the characters live in nameText, each name
    // followed by a zero.  A catalogue is moved, never copied: the names would point into the
    // copied one.
    std::vector<std::wstring_view> names;
    std::vector<wchar_t> nameText;
    Catalogue() = default;
    Catalogue(Catalogue&&) = default;
    Catalogue& operator=(Catalogue&&) = default;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;
    // Every entry with this name (several functions may share one), in table order, through the
    // index by name once IndexFunctions has seen the current function table.
    std::vector<const Function*> Find(std::wstring_view name) const;
    void IndexFunctions();
    struct NameHash {
        size_t operator()(std::wstring_view s) const noexcept {
            return std::hash<std::wstring_view>{}(s);
        }
    };
    // The first position in `functions` of each name, and for each position the next one with
    // the same name (kNoNext after the last).
    static constexpr uint32_t kNoNext = UINT32_MAX;
    std::unordered_map<std::wstring_view, uint32_t, NameHash> byName;
    std::vector<uint32_t> nextSameName;
    size_t indexed = 0;  // size of `functions` when it was indexed
};

// Words for a type code ("integer", "Unicode string", ...).
std::string TypeWords(uint8_t code);

// ---------------------------------------------------------------------------- procedures
// A procedure of the calling program (parameters of type 67), called by the library with the
// values it passes; it answers Null (no result), a boolean or an integer.  It may be called from
// a library thread after the call that named it has returned; the host serialises its calls.
using Procedure = std::function<Value(std::span<const Value> args)>;

// One recorded call of a procedure (the built-in procedures record theirs).
struct ProcedureCall {
    std::wstring procedure;
    std::vector<Value> args;
    Value answer;
};

// --------------------------------------------------------------------------- call result
struct Warning {
    int32_t level = 0;
    uint32_t code = 0;
    std::wstring message;
};

struct CallResult {
    enum class Status : uint8_t {
        Ok,  // the handler ran; see level for the function's own outcome
        UnknownFunction,
        NoSyntax,     // no syntax takes these arguments
        Unavailable,  // the chosen syntax has no handler on this platform
        BadArgument,  // an argument cannot be converted (unreadable file, bad text...)
        NotLoaded,
        Unreadable,  // a file named by an argument (@path) cannot be read
    };
    Status status = Status::NotLoaded;
    std::string usage;  // what went wrong, for every status but Ok

    const Function* function = nullptr;
    const Syntax* syntax = nullptr;

    bool hasResult = false;       // slot 149 was called
    uint8_t type = 0;             // result type code given to slot 149 (0: none)
    Value value;                  // type 140: the first reading
    std::vector<Value> readings;  // type 140: every reading of the multiple-value result
    // With HostSettings::holdResultBlocks, a string or buffer result (also one inside a
    // variant) stays in its dynamic block, held here; `value` then only gives its kind (String:
    // wide characters, Ansi or Buffer: bytes) and its text and bytes stay empty.
    std::shared_ptr<void> block;

    int32_t level = 1;  // error object after the call: 1 no error
    uint32_t code = 0;
    std::wstring message;           // user message
    std::wstring debug;             // debug message
    std::vector<Warning> warnings;  // errors reported through VM slot 193
    // The variables passed by reference, with their values after the call, in argument order.
    std::vector<std::pair<std::wstring, Value>> variables;
    // Calls of procedures recorded since the previous call (see Host::Procedure).
    std::vector<ProcedureCall> calls;

    bool Ok() const { return status == Status::Ok; }
    bool Failed() const { return status == Status::Ok && level >= 2; }
};

// ---------------------------------------------------------------------------------- host
struct HostSettings {
    int stringMode = 0;  // answered by VM slot 238 (1 and 2: the caller's strings are 8-bit)
    std::string language = "fr";     // "fr" or "en"
    bool accessDiagnostics = false;  // answered by VM slot 218 (access-time warnings wanted)
    // String and buffer results are held in their block (CallResult::block), not copied.
    bool holdResultBlocks = false;
    // Unload runs the library's termination but leaves it mapped until the process ends: for a
    // process that exits right after (yv), whose whole memory the system releases at once.  Read
    // by Load.
    bool keepLibraryMapped = false;
};

// A call prepared once and run many times, for a host that calls one function in a loop: the
// syntax is chosen and the arguments converted once, and each Run only runs the handler and
// reads its result and error object (as Host::Call does; arguments by reference and procedure
// calls are not part of it).  It belongs to the Host that made it and must go before it unloads.
class PreparedCall {
  public:
    ~PreparedCall();
    const CallResult& Run();

  private:
    friend class Host;
    PreparedCall() = default;
    struct State;
    std::unique_ptr<State> m_state;
};

class Host {
  public:
    Host();
    ~Host();  // unloads
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Library path: YV_LIBRARY in the environment, else the build's yv210std.so.
    static std::string DefaultLibraryPath();

    // Loads the library and starts one component.  One Host may be loaded per process at a time.
    bool Load(const std::string& libraryPath, std::string* error);
    bool Load(std::string* error) { return Load(DefaultLibraryPath(), error); }
    void Unload();
    bool Loaded() const;

    const Catalogue& catalogue() const;
    HostSettings& settings();
    // Changes the language and tells the library (Execution 4879).
    void SetLanguage(const std::string& language);
    // Whether bFinInitJXL answered true.
    bool ComponentStarted() const;

    // `syntaxNumber` < 0: choose by the arguments.
    CallResult Call(std::wstring_view name, std::span<const Value> args, int syntaxNumber = -1);
    // The call prepared for repeated runs; null with the reason in `failure` (as Call gives it)
    // when no syntax fits, an argument does not convert or is a variable by reference.
    std::unique_ptr<PreparedCall> Prepare(std::wstring_view name, std::span<const Value> args,
                                          int syntaxNumber, CallResult* failure);

    // Objects of the catalogue's class.  A handle names an object this host holds (from 1); it
    // stays valid until ReleaseObject or Unload.  NewObject runs the class constructor;
    // GetProperty and SetProperty run a property's getter or setter (the value is given to the
    // setter as text: numbers in decimal, booleans 1/0).  Reading a property without getter or
    // writing one without setter, an unknown class, property or handle: status NoSyntax or
    // UnknownFunction with `usage` set, nothing called.
    CallResult NewObject(std::wstring_view className, uint32_t* handle);
    CallResult GetProperty(uint32_t handle, std::wstring_view property);
    CallResult SetProperty(uint32_t handle, std::wstring_view property, const Value& value);
    bool ReleaseObject(uint32_t handle, std::string* usage);
    // Class name of an object handle (empty when the handle is unknown).
    std::wstring ObjectClass(uint32_t handle) const;

    // Host variables, passed to functions by reference with Value::Variable(name).
    void SetVariable(std::wstring_view name, Value value);
    Value GetVariable(std::wstring_view name) const;  // Null when unset

    // Procedures the library may look up by name.  Besides those defined here, the host knows
    // three built-in ones, each recording its calls (CallResult::calls, TakeProcedureCalls):
    //   record            answers true;
    //   after:N[:VALUE]   answers true to its first N calls, then VALUE (an integer) or false;
    //   progress          answers true and draws a progress line on stderr when it is a terminal.
    void DefineProcedure(std::wstring name, Procedure procedure);
    // Recorded calls not yet handed out; waits up to `waitMs` for at least one when none is there.
    std::vector<ProcedureCall> TakeProcedureCalls(int waitMs = 0);

    // Component variables by name, as the runtime reads and writes them: variables the
    // component serves go through its variable entries (address, then the write notice); the
    // others are kept by the host.  Reading answers like a call (type: the variable's type code).
    // Writing takes text, numbers or booleans for integer, boolean and string variables.
    CallResult ReadVariable(std::wstring_view name);
    bool WriteVariable(std::wstring_view name, const Value& value, std::string* usage);

    // A table control built from a CSV or TSV file whose first line holds the column titles
    // (tab-separated when the first line holds a tab, else comma-separated, with RFC 4180
    // quotes; UTF-8).  `name` receives the control's name (the path as given), which functions
    // taking a table control are given as text.  False with a reason when the file does not read,
    // is not a regular file or holds more than 256 MiB.
    bool OpenTable(const std::string& path, std::wstring* name, std::string* usage);

    // Whether the library bound the host's conversion service (bInitJXConvFromVM answered true).
    bool ConversionBound() const;

    // Raw access for lifecycle tests.
    void* LibraryHandle() const;
    void* Component() const;
    intptr_t InfoComposante(uint32_t kind, uint32_t index) const;
    intptr_t LibraryExecution(uint32_t code, void* argument) const;

    // Counters of what the library asked of the host.
    struct Counters {
        int unloadNotices = 0;  // Execution(3052)
        int threadStarts = 0;   // Execution(3645)
        int threadEnds = 0;     // Execution(3795)
        int queries = 0;        // Execution(3053, k)
    };
    static Counters GetCounters();
    // The host's own entry point, as the library reaches it (query items: code 3053).
    static intptr_t HostEntry(uint32_t code, intptr_t argument);

    struct Impl;  // defined in the implementation
    // The implementation, for the host's own files and its tests.
    Impl& impl() { return *m_impl; }

  private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace yvhost
