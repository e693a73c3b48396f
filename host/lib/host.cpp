// The substitute host: lifecycle of the library, the host's own entry point and services, and
// the call of one catalogue function (see yvhost/host.h).
#include "yvhost/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "frame/catalogue.h"
#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"
#include "yvhost/arguments.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

// --------------------------------------------------------------------------- process state

namespace {

// The Impl of the host that is loaded in this process, or null. Load sets it only after every
// required symbol resolves, Unload clears it, and Load refuses a second host while it is set.
// CurrentSettings reads settings through it.
Host::Impl* g_active = nullptr;
// The settings CurrentSettings answers while no host is loaded.
HostSettings g_defaultSettings;

// Under AddressSanitizer the library stays mapped after dlclose: the C++ runtime linked into it
// keeps an emergency exception pool for the life of the mapping, which LeakSanitizer would
// otherwise report as leaked at exit.
// Load-time numbers: the initialisation block's item count (the library shop is present
// from 12 on), the component's proxy number, and the conversion service's versions.
constexpr intptr_t kNombreInitBloc = 12;
// The number passed to pQueryProxy to get the component Load keeps.
constexpr int kProxyComposant = 60;
// Passed as both version arguments of bInitJXConvFromVM.
constexpr int kVersionConversion = 2;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
// Outside AddressSanitizer, Unload's dlclose may unmap the library unless
// settings.keepLibraryMapped asks for RTLD_NODELETE.
constexpr int kKeepMapped = 0;
#endif

// Stores the dlsym result, cast to the function pointer type, into out. A missing optional symbol
// leaves out null and still succeeds. A missing required one writes the message and fails, leaving
// error untouched otherwise.
template <typename Fn>
bool Resolve(void* library, const char* name, Fn* out, bool required, std::string* error) {
    *out = reinterpret_cast<Fn>(dlsym(library, name));
    if (!*out && required) {
        *error = std::string("the library does not export ") + name;
        return false;
    }
    return true;
}

// Arity test: a repeated last parameter takes one or more arguments.
bool ArityFits(const Syntax& s, size_t n) {
    // A repeated syntax with params (a, b) fits 2, 3, 4… arguments but not 1. A repeated syntax
    // with no params fits nothing. A non-repeated one needs exactly params.size().
    return s.repeated ? n >= s.params.size() && !s.params.empty() : n == s.params.size();
}

// Parameter code for argument i (extras take the code of the repeated parameter).
uint8_t ParamCode(const Syntax& s, size_t i) {
    // With codes (A, B) and a repeated last parameter, argument 3 takes B. An index past the
    // params is only reached for a repeated syntax, which ArityFits has already required to have
    // at least one param.
    return i < s.params.size() ? s.params[i].code : s.params.back().code;
}

}  // namespace

// Lets the host's services read settings without a Host object: the loaded host's settings, else
// the process defaults.
HostSettings& CurrentSettings() {
    return g_active ? g_active->settings : g_defaultSettings;
}

// ------------------------------------------------------------------------------ lifecycle
Host::Host() : m_impl(std::make_unique<Impl>()) {}
// Unload returns at once when nothing is loaded, so destroying an unloaded Host does nothing more.
Host::~Host() {
    Unload();
}

// Tried in this order: a non-empty YV_LIBRARY, then yv210std.so if it exists beside the host
// module, then the build-time YV_LIBRARY_PATH, else the bare name left to dlopen's search path.
std::string Host::DefaultLibraryPath() {
    if (const char* env = std::getenv("YV_LIBRARY"); env && *env) return env;
    // The library beside this host module: both live in one folder, in the build tree as
    // once installed.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HostExecution), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        if (auto slash = self.rfind('/'); slash != std::string::npos) {
            std::string beside = self.substr(0, slash + 1) + "yv210std.so";
            if (access(beside.c_str(), F_OK) == 0) return beside;
        }
    }
#ifdef YV_LIBRARY_PATH
    return YV_LIBRARY_PATH;
#else
    return "yv210std.so";
#endif
}

// Steps, each undone on failure: open a handle to the host module and the library, resolve entry
// points, initialise the library, read the catalogue, send the initialisation command, bind
// conversion if offered, and get the component. A null error sends messages to a local string.
bool Host::Load(const std::string& path, std::string* error) {
    std::string dummy;
    if (!error) error = &dummy;
    Impl& m = *m_impl;
    if (m.library) {
        *error = "already loaded";
        return false;
    }
    // A single host per process, since g_active and the services that read it are process-wide.
    if (g_active) {
        *error = "another host is loaded in this process";
        return false;
    }
    // The host module: this very library, found from one of its own functions.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&HostExecution), &info) || !info.dli_fname) {
        *error = "cannot find the host module";
        return false;
    }
    // RTLD_NOLOAD only answers a handle to the host module already in memory, without loading a
    // second copy. It is the handle given to the library in the initialisation block and to
    // bInitJXConvFromVM, and Unload closes it.
    m.self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!m.self) {
        *error = std::string("cannot open the host module: ") + dlerror();
        return false;
    }
    // Lazy binding: the library's imports from the C library are resolved as they are first
    // called, not all of them at load.
    const int keep = m.settings.keepLibraryMapped ? RTLD_NODELETE : kKeepMapped;
    // RTLD_LOCAL keeps the library's own symbols out of the global namespace, so later loads
    // cannot bind to them.
    m.library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | keep);
    if (!m.library) {
        *error = std::string("cannot load ") + path + ": " + dlerror();
        dlclose(m.self);
        m.self = nullptr;
        return false;
    }
    // Five entry points are required. bInitJXConvFromVM is optional and stays null when absent.
    // g_active is not yet set, so failing here only closes both handles.
    if (!Resolve(m.library, "bInitLibrary", &m.bInitLibrary, true, error) ||
        !Resolve(m.library, "TermLibrary", &m.TermLibrary, true, error) ||
        !Resolve(m.library, "Execution", &m.Execution, true, error) ||
        !Resolve(m.library, "InfoComposante", &m.InfoComposante, true, error) ||
        !Resolve(m.library, "pQueryProxy", &m.pQueryProxy, true, error) ||
        !Resolve(m.library, "bInitJXConvFromVM", &m.bInitJXConvFromVM, false, error)) {
        dlclose(m.library);
        dlclose(m.self);
        m.library = m.self = nullptr;
        return false;
    }
    // Set before the library initialises, so from here on CurrentSettings answers this host's
    // settings. The failures below go through Unload, which clears it again.
    g_active = &m;
    AdoptUserLocale();
    m.bInitLibrary(m.library);

    std::string why;
    // The catalogue is read through InfoComposante. On failure Unload also runs TermLibrary,
    // because the library is already set.
    if (!ReadCatalogue(m.InfoComposante, &m.catalogue, &why)) {
        *error = "catalogue: " + why;
        Unload();
        return false;
    }
    SetEntryNames(&m.catalogue);

    // Item count, host module handle, two zero items, and the library shop interface. The
    // initialisation command is accepted only when Execution answers exactly 1.
    api::STInitBloc bloc{kNombreInitBloc, m.self, 0, 0, LibShopInterface()};
    m.initialised = m.Execution(api::kExecInitialisation, &bloc) == 1;
    if (!m.initialised) {
        *error = "the library refused the initialisation command";
        Unload();
        return false;
    }
    // Conversion is bound only when the optional entry exists and answers non-zero; its absence
    // never fails Load.
    m.conversionBound = m.bInitJXConvFromVM &&
                        m.bInitJXConvFromVM(m.self, kVersionConversion, kVersionConversion) != 0;

    m.component = m.pQueryProxy(kProxyComposant);
    if (!m.component) {
        *error = "the library gave no component";
        Unload();
        return false;
    }
    // Records the component's answer to its end-of-initialisation slot; a zero answer does not
    // fail Load.
    m.started = api::CallSlot<int>(m.component, api::compo::kSlotFinInit) != 0;
    return true;
}

// Teardown runs in reverse: held objects are released, then the component is terminated and
// released, then the termination command (only after a successful initialisation) and TermLibrary
// run, and only then are the handles closed. A second call finds no library and does nothing.
void Host::Unload() {
    Impl& m = *m_impl;
    if (!m.library) return;
    for (const auto& [handle, object] : m.objects) m.ReleaseObjectAt(object);
    m.objects.clear();
    if (m.component) {
        api::CallSlot<void>(m.component, api::compo::kSlotTerm);
        api::CallSlot<void>(m.component, api::compo::kSlotRelease);
        m.component = nullptr;
    }
    if (m.initialised) m.Execution(api::kExecTerminaison, nullptr);
    m.initialised = false;
    m.TermLibrary();
    // The library's threads are gone: no procedure or table can be reached any more.
    m.procedureObjects.clear();
    m.tables.clear();
    SetEntryNames(nullptr);
    m.catalogue = Catalogue{};
    m.started = false;
    m.conversionBound = false;
    dlclose(m.library);
    dlclose(m.self);
    m.library = m.self = nullptr;
    // Cleared only when it is this host's, so another Impl's registration is left alone.
    if (g_active == &m) g_active = nullptr;
}

bool Host::Loaded() const {
    return m_impl->library != nullptr;
}
const Catalogue& Host::catalogue() const {
    return m_impl->catalogue;
}
HostSettings& Host::settings() {
    return m_impl->settings;
}
bool Host::ComponentStarted() const {
    return m_impl->started;
}
bool Host::ConversionBound() const {
    return m_impl->conversionBound;
}
void* Host::LibraryHandle() const {
    return m_impl->library;
}
void* Host::Component() const {
    return m_impl->component;
}
Host::Counters Host::GetCounters() {
    return HostCounters();
}
intptr_t Host::HostEntry(uint32_t code, intptr_t argument) {
    return HostExecution(code, argument);
}

// Before Load the language is only stored. Once loaded, the library also gets the change-language
// command after the store.
void Host::SetLanguage(const std::string& language) {
    m_impl->settings.language = language;
    if (m_impl->library) m_impl->Execution(api::kExecChangeLangue, nullptr);
}

// Answers 0 while the entry point is unresolved, before Load or after Unload.
intptr_t Host::InfoComposante(uint32_t kind, uint32_t index) const {
    return m_impl->InfoComposante ? m_impl->InfoComposante(kind, index) : 0;
}

intptr_t Host::LibraryExecution(uint32_t code, void* argument) const {
    return m_impl->Execution ? m_impl->Execution(code, argument) : 0;
}

// ----------------------------------------------------------------------------------- calls
namespace {

// A repeated syntax of 2 params reads "2 or more arguments".
std::string ArityWords(const Syntax& s) {
    return std::to_string(s.params.size()) + (s.repeated ? " or more" : "") + " arguments";
}

// The syntax forced by number: it must exist, take this many arguments and accept each one.
// `name` is converted for the messages only: a call that finds its syntax never pays for it.
const Syntax* ForcedSyntax(const std::vector<const Function*>& entries, std::wstring_view name,
                           std::span<const Value> args, int number, const Function** fn,
                           CallResult* r) {
    // Every function of the name is scanned. If several syntaxes share the number, the last one
    // found wins. Availability is not checked here; ChooseSyntax does that afterwards.
    const Syntax* chosen = nullptr;
    for (const Function* f : entries)
        for (const Syntax& s : f->syntaxes)
            if (s.number == static_cast<unsigned>(number)) *fn = f, chosen = &s;
    // Set before any check, so each early return reports NoSyntax. On success it stays NoSyntax
    // until RunHandler sets Ok.
    r->status = CallResult::Status::NoSyntax;
    if (!chosen) {
        r->usage = WideToUtf8(name) + " has no syntax number " + std::to_string(number);
        return nullptr;
    }
    if (!ArityFits(*chosen, args.size())) {
        r->usage = "syntax " + std::to_string(number) + " of " + WideToUtf8(name) + " takes " +
                   ArityWords(*chosen);
        return nullptr;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const uint8_t code = ParamCode(*chosen, i);
        // A negative score is a refusal. The message adds a note only when the host cannot handle
        // that parameter type at all.
        if (Accepts(code, args[i]) < 0) {
            r->usage = "argument " + std::to_string(i + 1) + " does not fit a parameter of type " +
                       TypeWords(code) +
                       (SupportedParam(code) ? "" : " (not supported by this host)");
            return nullptr;
        }
    }
    return chosen;
}

// The best syntax for the arguments: the highest sum of acceptance scores among the available
// syntaxes of a fitting arity; ties go to the earlier syntax.
const Syntax* BestSyntax(const std::vector<const Function*>& entries, std::wstring_view name,
                         std::span<const Value> args, const Function** fn, CallResult* r) {
    // best starts at -1, so a fitting syntax scoring 0 is still chosen. The strict > keeps the
    // earlier of equal scores: with scores 3 then 3, the first wins.
    const Syntax* chosen = nullptr;
    const Syntax* unavailable = nullptr;
    bool anyAvailable = false;
    std::string reason;
    int best = -1;
    for (const Function* f : entries) {
        anyAvailable |= f->Available();
        for (const Syntax& s : f->syntaxes) {
            if (!ArityFits(s, args.size())) continue;
            int score = 0;
            // The loop stops at the first refusal, because score becomes -1. reason keeps only the
            // first unsupported type met across all syntaxes.
            for (size_t i = 0; i < args.size() && score >= 0; ++i) {
                const uint8_t code = ParamCode(s, i);
                const int a = Accepts(code, args[i]);
                if (a < 0 && !SupportedParam(code) && reason.empty())
                    reason = " (parameters of type " + TypeWords(code) +
                             " are not supported by this host)";
                score = a < 0 ? -1 : score + a;
            }
            if (score < 0) continue;
            // A syntax that fits but is unavailable is remembered, never chosen, so the failure
            // below can report it as unavailable.
            if (!s.available) {
                if (!unavailable) unavailable = &s;
                continue;
            }
            if (score > best) best = score, *fn = f, chosen = &s;
        }
    }
    if (chosen) return chosen;
    // Unavailable when a fitting syntax was unavailable or no function of the name is available at
    // all. Otherwise NoSyntax, with the argument count and any unsupported-type note.
    if (unavailable || !anyAvailable) {
        r->status = CallResult::Status::Unavailable;
        r->usage = WideToUtf8(name) + " is not available on this platform";
    } else {
        r->status = CallResult::Status::NoSyntax;
        r->usage = "no syntax of " + WideToUtf8(name) + " takes these " +
                   std::to_string(args.size()) + " arguments" + reason;
    }
    return nullptr;
}

}  // namespace

const Syntax* Host::Impl::ChooseSyntax(std::wstring_view name, std::span<const Value> args,
                                       int syntaxNumber, CallResult* r) const {
    // Several functions may share the name; each is searched.
    const auto entries = catalogue.Find(name);
    if (entries.empty()) {
        r->status = CallResult::Status::UnknownFunction;
        r->usage = "unknown function: " + WideToUtf8(name);
        return nullptr;
    }
    const Function* fn = nullptr;
    const Syntax* chosen = syntaxNumber >= 0
                               ? ForcedSyntax(entries, name, args, syntaxNumber, &fn, r)
                               : BestSyntax(entries, name, args, &fn, r);
    if (!chosen) return nullptr;
    r->function = fn;
    r->syntax = chosen;
    // Only a forced number can reach an unavailable syntax. r still records the function and
    // syntax chosen.
    if (!chosen->available) {
        r->status = CallResult::Status::Unavailable;
        r->usage = WideToUtf8(name) + " is not available on this platform";
        return nullptr;
    }
    return chosen;
}

// Only the declared parameters are converted; extra arguments of a repeated syntax are left for
// the VM slots. Up to kInPlace arguments use the in-place storage. Beyond that, heap arrays are
// used, with one more argv entry for the terminating null. The arity check in ChooseSyntax
// guarantees args.size() >= declared.
bool Host::Impl::ConvertArguments(const Syntax& syntax, std::span<const Value> args, int stringMode,
                                  ConvertedArgs* out, CallResult* r) const {
    const size_t declared = syntax.params.size();
    if (declared > ConvertedArgs::kInPlace) {
        out->more = std::make_unique<ConvertedArg[]>(declared);
        out->storage = out->more.get();
        out->moreArgv.resize(declared + 1);
        out->argv = out->moreArgv.data();
    }
    for (size_t i = 0; i < declared; ++i) {
        ConvertedArg* arg = &out->storage[i];
        std::string why;
        if (!ConvertArg(syntax.params[i].code, args[i], stringMode, arg, &why)) {
            // The converter marks whether the value could not be read at all or just does not suit
            // the parameter.
            r->status =
                arg->unreadable ? CallResult::Status::Unreadable : CallResult::Status::BadArgument;
            r->usage = "argument " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        out->argv[i] = arg->Pointer();
    }
    out->argv[declared] = nullptr;
    return true;
}

CallResult Host::Call(std::wstring_view name, std::span<const Value> args, int syntaxNumber) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    // Variables passed by reference give their values; the call may assign them (slot 147).
    std::vector<Value> resolved;
    CallState state;
    state.host = &m;
    state.stringMode = m.settings.stringMode;
    // The first Variable copies all arguments into resolved. Each variable's name is kept at its
    // own index in references and its value is substituted. Indices that are not variables keep an
    // empty name.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].kind == Value::Kind::Variable) {
            if (resolved.empty()) resolved.assign(args.begin(), args.end());
            state.references.resize(resolved.size());
            state.references[i] = resolved[i].text;
            resolved[i] = GetVariable(resolved[i].text);
        }
    if (!resolved.empty()) args = resolved;
    const Syntax* syntax = m.ChooseSyntax(name, args, syntaxNumber, &r);
    if (!syntax) return r;
    Impl::ConvertedArgs converted;
    if (!m.ConvertArguments(*syntax, args, state.stringMode, &converted, &r)) return r;
    // The arguments beyond the declared ones are read through VM slots 143/146.
    if (args.size() > syntax->params.size()) state.extras = args.subspan(syntax->params.size());
    m.RunHandler(static_cast<const ::yv::cat::STSyntaxe*>(syntax->record)->pfnHandler,
                 converted.argv, state, &r);
    // An array variable the library changed takes the new elements.
    for (size_t i = 0; i < state.references.size() && i < syntax->params.size(); ++i) {
        const HostArray* a = converted.storage[i].array.get();
        if (a && a->changed && !state.references[i].empty())
            m.variables[state.references[i]] = Value::Array(a->elements);
    }
    // Every variable passed by reference is reported with its value after the call, whether or not
    // the call changed it.
    for (const std::wstring& v : state.references)
        if (!v.empty()) r.variables.emplace_back(v, GetVariable(v));
    r.calls = TakeProcedureCalls();
    return r;
}

// Holds the copied arguments, so the extras span built at each Run stays valid. It also holds the
// arguments converted once at Prepare and the result each Run overwrites.
struct PreparedCall::State {
    Host::Impl* host = nullptr;
    std::vector<Value> args;
    size_t declared = 0;
    Host::Impl::ConvertedArgs converted;
    ::yv::cat::PFNHandler handler = nullptr;
    CallResult result;
};

PreparedCall::~PreparedCall() = default;

// Each Run clears the error fields and held block of the previous run. level restarts at 1, and
// RunHandler overwrites it only when the component gives an error object. The returned reference
// is overwritten by the next Run.
const CallResult& PreparedCall::Run() {
    State& s = *m_state;
    CallState state;
    state.host = s.host;
    state.stringMode = s.host->settings.stringMode;
    if (s.args.size() > s.declared) state.extras = std::span(s.args).subspan(s.declared);
    CallResult& r = s.result;
    r.level = 1;
    r.code = 0;
    r.message.clear();
    r.debug.clear();
    r.block.reset();
    s.host->RunHandler(s.handler, s.converted.argv, state, &r);
    return r;
}

// failure is reset first and, on success, holds the chosen function and syntax. Variables are
// refused because Run has no step that writes them back.
std::unique_ptr<PreparedCall> Host::Prepare(std::wstring_view name, std::span<const Value> args,
                                            int syntaxNumber, CallResult* failure) {
    Impl& m = *m_impl;
    *failure = CallResult{};
    if (!m.component) {
        failure->usage = "the library is not loaded";
        return nullptr;
    }
    for (const Value& a : args)
        if (a.kind == Value::Kind::Variable) {
            failure->status = CallResult::Status::BadArgument;
            failure->usage = "a prepared call takes no variable by reference";
            return nullptr;
        }
    const Syntax* syntax = m.ChooseSyntax(name, args, syntaxNumber, failure);
    if (!syntax) return nullptr;
    std::unique_ptr<PreparedCall> call(new PreparedCall);
    call->m_state = std::make_unique<PreparedCall::State>();
    PreparedCall::State& s = *call->m_state;
    s.host = &m;
    s.args.assign(args.begin(), args.end());
    s.declared = syntax->params.size();
    // Converted from the call's own copy of the arguments, not from the caller's span.
    if (!m.ConvertArguments(*syntax, s.args, m.settings.stringMode, &s.converted, failure))
        return nullptr;
    s.handler = static_cast<const ::yv::cat::STSyntaxe*>(syntax->record)->pfnHandler;
    s.result.function = failure->function;
    s.result.syntax = failure->syntax;
    return call;
}

// The handler runs with a VM object over state set as the component's context. The previous
// context is restored afterwards, so a call made while another is running gives back the outer
// one's context.
void Host::Impl::RunHandler(::yv::cat::PFNHandler handler, void** argv, CallState& state,
                            CallResult* r) {
    VmObject vm{VmTable(), &state};
    api::STJXAppel record{&vm, nullptr, 0, 0, &state};
    void* previous = api::CallSlot<void*>(component, api::compo::kSlotChangeContexte, &record);
    handler(&record, static_cast<CComposanteStandard*>(component), argv);
    api::CallSlot<void*>(component, api::compo::kSlotChangeContexte, previous);

    // The error object stays as the call left it; the library clears it at its next raise.
    const auto* error =
        static_cast<const ErrorView*>(api::CallSlot<void*>(component, api::compo::kSlotGetError));
    r->status = CallResult::Status::Ok;
    if (error) {
        r->level = error->nLevel;
        r->code = error->nUserCode;
        if (error->pszUserMessage) r->message = error->pszUserMessage;
        if (error->pszDebugMessage) r->debug = error->pszDebugMessage;
    }
    r->hasResult = state.hasResult;
    r->type = state.type;
    r->value = std::move(state.value);
    r->readings = std::move(state.readings);
    r->warnings = std::move(state.warnings);
    // A kept block is handed to the result as a shared_ptr that runs ReleaseBlock when its last
    // owner goes; otherwise it is released at once. Clearing heldBlock ends state's hold on it.
    if (state.keepBlock && state.heldBlock)
        r->block = std::shared_ptr<void>(state.heldBlock, ReleaseBlock);
    else
        ReleaseBlock(state.heldBlock);
    state.heldBlock = nullptr;
}

}  // namespace yvhost
