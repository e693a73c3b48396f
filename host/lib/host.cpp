// The substitute host: lifecycle of the library, the host's own entry point and services, and
// the call of one catalogue function (see yvhost/host.h).
#include "yvhost/host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "frame/catalogue.h"
#include "frame/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"
#include "yvhost/convert.h"
#include "yvhost/text.h"

namespace yvhost {

namespace api = ::yv::host;

// --------------------------------------------------------------------------- process state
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
    bool initialised = false;      // Execution(3985) answered 1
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

    // Runs one handler with a fresh call record made current on the component, then reads the
    // error object and the result into `r`.
    void RunHandler(::yv::cat::PFNHandler handler, void** argv, CallState& state, CallResult* r);
    // Runs the class's type-description handler to release an object.
    void ReleaseObjectAt(const Object& o);
};

namespace {

Host::Impl* g_active = nullptr;
HostSettings g_defaultSettings;
Host::Counters g_counters;
int g_multithread = 1;

// Under AddressSanitizer the library stays mapped after dlclose: the C++ runtime linked into it
// keeps an emergency exception pool for the life of the mapping, which LeakSanitizer would
// otherwise report as leaked at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

// Language numbers answered for query item 2 (primary language identifiers).
constexpr intptr_t kLangueFrancais = 12, kLangueAnglais = 9;
constexpr intptr_t kCodeProduit = 1;
constexpr intptr_t kVersionActive = 21;

// ------------------------------------------------------------------- small host objects
int SlotNiveauType(void*) {
    return 1;
}  // global factory slot 0: no type initialisation
void* SlotAucunObjet(void*) {
    return nullptr;
}

void* GlobalFactory() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::GlobalFactory, 16>();
        t.Set(0, &SlotNiveauType);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

// The currency service (library shop slot 11): the library only needs it to exist (its rates
// come from the object library's table, objlib.cpp), so every slot is a loud stub.
void* CurrencyService() {
    static const auto table = detail::StubTable<detail::Iface::Currency, 16>();
    static detail::Object object{table.slots.data()};
    return &object;
}
void* SlotServiceDevise(void*) {
    return CurrencyService();
}

// The library shop: slot 7 gives the calendar component (calendar.cpp) and null for any other
// name; the archive component (13) is not provided (null); the currency service (11) is the
// placeholder above.
void* LibShop() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::LibShop, 24>();
        t.Set(7, &LibShopObject);
        t.Set(11, &SlotServiceDevise);
        t.Set(13, &SlotAucunObjet);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

const wchar_t* SlotNomEntree(void*, const void* entry, intptr_t) {
    const wchar_t* name = NameOfEntry(entry);
    return name ? name : L"";
}

void* ComponentInfo() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::ComponentInfo, 8>();
        t.Set(1, &SlotNomEntree);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

intptr_t Query(intptr_t item) {
    ++g_counters.queries;
    const HostSettings& s = CurrentSettings();
    switch (item) {
        case api::kQueryCodeProduit:
            return kCodeProduit;
        case api::kQueryLangueInterne:
            return s.language == "en" ? kLangueAnglais : kLangueFrancais;
        case api::kQueryNomProduit:
            return reinterpret_cast<intptr_t>(L"Tovrin");
        case api::kQueryOptions:
            return 0;
        case api::kQueryCodeProduitReel:
            return kCodeProduit;
        case api::kQueryUtiliseNET:
            return 0;
        case api::kQueryLibShop:
            return reinterpret_cast<intptr_t>(LibShop());
        case api::kQueryVersionActive:
            return kVersionActive;
        case api::kQueryGlobalFactory:
            return reinterpret_cast<intptr_t>(GlobalFactory());
        case api::kQueryCollecteurTopo:
            return 0;
        case api::kQueryModeSmartphone:
            return 0;
        case api::kQueryInfoLocale:
            return reinterpret_cast<intptr_t>(LocaleInterface());
        case api::kQueryStrMemAlloc:
            return reinterpret_cast<intptr_t>(StringAllocatorInterface());
        case api::kQueryMultithread:
            return reinterpret_cast<intptr_t>(&g_multithread);
        case api::kQueryInfoComposante:
            return reinterpret_cast<intptr_t>(ComponentInfo());
        default:
            return 0;
    }
}

intptr_t HostExecution(uint32_t code, intptr_t argument) {
    switch (code) {
        case api::kHoteQuery:
            return Query(argument);
        case api::kHoteDechargement:
            ++g_counters.unloadNotices;
            return 1;
        case api::kHoteDebutThread:
            ++g_counters.threadStarts;
            return 1;
        case api::kHoteFinThread:
            ++g_counters.threadEnds;
            return 1;
        default:
            return 0;  // 3184 (native call stack) and anything else: nothing to give
    }
}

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
    return s.repeated ? n >= s.params.size() && !s.params.empty() : n == s.params.size();
}

// Parameter code for argument i (extras take the code of the repeated parameter).
uint8_t ParamCode(const Syntax& s, size_t i) {
    return i < s.params.size() ? s.params[i].code : s.params.back().code;
}

}  // namespace

HostSettings& CurrentSettings() {
    return g_active ? g_active->settings : g_defaultSettings;
}

// ------------------------------------------------------------------------------ lifecycle
Host::Host() : m_impl(std::make_unique<Impl>()) {}
Host::~Host() {
    Unload();
}

std::string Host::DefaultLibraryPath() {
    if (const char* env = std::getenv("YV_LIBRARY"); env && *env) return env;
#ifdef YV_LIBRARY_PATH
    return YV_LIBRARY_PATH;
#else
    return "yv210std.so";
#endif
}

bool Host::Load(const std::string& path, std::string* error) {
    std::string dummy;
    if (!error) error = &dummy;
    Impl& m = *m_impl;
    if (m.library) {
        *error = "already loaded";
        return false;
    }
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
    m.self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!m.self) {
        *error = std::string("cannot open the host module: ") + dlerror();
        return false;
    }
    m.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!m.library) {
        *error = std::string("cannot load ") + path + ": " + dlerror();
        dlclose(m.self);
        m.self = nullptr;
        return false;
    }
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
    g_active = &m;
    m.bInitLibrary(m.library);

    std::string why;
    if (!ReadCatalogue(m.InfoComposante, &m.catalogue, &why)) {
        *error = "catalogue: " + why;
        Unload();
        return false;
    }
    SetEntryNames(&m.catalogue);

    api::STInitBloc bloc{12, m.self, 0, 0, LibShop()};
    m.initialised = m.Execution(3985, &bloc) == 1;
    if (!m.initialised) {
        *error = "the library refused the initialisation command";
        Unload();
        return false;
    }
    m.conversionBound = m.bInitJXConvFromVM && m.bInitJXConvFromVM(m.self, 2, 2) != 0;

    m.component = m.pQueryProxy(60);
    if (!m.component) {
        *error = "the library gave no component";
        Unload();
        return false;
    }
    m.started = api::CallSlot<int>(m.component, api::compo::kSlotFinInit) != 0;
    return true;
}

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
    if (m.initialised) m.Execution(4875, nullptr);
    m.initialised = false;
    m.TermLibrary();
    SetEntryNames(nullptr);
    m.catalogue = Catalogue{};
    m.started = false;
    m.conversionBound = false;
    dlclose(m.library);
    dlclose(m.self);
    m.library = m.self = nullptr;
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
    return g_counters;
}
intptr_t Host::HostEntry(uint32_t code, intptr_t argument) {
    return HostExecution(code, argument);
}

void Host::SetLanguage(const std::string& language) {
    m_impl->settings.language = language;
    if (m_impl->library) m_impl->Execution(4879, nullptr);
}

intptr_t Host::InfoComposante(uint32_t kind, uint32_t index) const {
    return m_impl->InfoComposante ? m_impl->InfoComposante(kind, index) : 0;
}

intptr_t Host::LibraryExecution(uint32_t code, void* argument) const {
    return m_impl->Execution ? m_impl->Execution(code, argument) : 0;
}

// ----------------------------------------------------------------------------------- calls
CallResult Host::Call(std::wstring_view name, std::span<const Value> args, int syntaxNumber) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const std::string nameUtf8 = WideToUtf8(name);
    const auto entries = m.catalogue.Find(name);
    if (entries.empty()) {
        r.status = CallResult::Status::UnknownFunction;
        r.usage = "unknown function: " + nameUtf8;
        return r;
    }

    // Choose the syntax.
    const Function* chosenFn = nullptr;
    const Syntax* chosen = nullptr;
    bool anyAvailable = false;
    for (const Function* f : entries) anyAvailable |= f->Available();
    std::string reason;
    if (syntaxNumber >= 0) {
        for (const Function* f : entries)
            for (const Syntax& s : f->syntaxes)
                if (s.number == static_cast<unsigned>(syntaxNumber)) chosenFn = f, chosen = &s;
        if (!chosen) {
            r.status = CallResult::Status::NoSyntax;
            r.usage = nameUtf8 + " has no syntax number " + std::to_string(syntaxNumber);
            return r;
        }
        if (!ArityFits(*chosen, args.size())) {
            r.status = CallResult::Status::NoSyntax;
            r.usage = "syntax " + std::to_string(syntaxNumber) + " of " + nameUtf8 + " takes " +
                      std::to_string(chosen->params.size()) + (chosen->repeated ? " or more" : "") +
                      " arguments";
            return r;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const uint8_t code = ParamCode(*chosen, i);
            if (Accepts(code, args[i]) < 0) {
                r.status = CallResult::Status::NoSyntax;
                r.usage = "argument " + std::to_string(i + 1) +
                          " does not fit a parameter of type " + TypeWords(code) +
                          (SupportedParam(code) ? "" : " (not supported by this host)");
                return r;
            }
        }
    } else {
        int best = -1;
        const Syntax* bestUnavailable = nullptr;
        for (const Function* f : entries)
            for (const Syntax& s : f->syntaxes) {
                if (!ArityFits(s, args.size())) continue;
                int score = 0;
                for (size_t i = 0; i < args.size() && score >= 0; ++i) {
                    const uint8_t code = ParamCode(s, i);
                    const int a = Accepts(code, args[i]);
                    if (a < 0 && !SupportedParam(code) && reason.empty())
                        reason = " (parameters of type " + TypeWords(code) +
                                 " are not supported by this host)";
                    score = a < 0 ? -1 : score + a;
                }
                if (score < 0) continue;
                if (!s.available) {
                    if (!bestUnavailable) bestUnavailable = &s;
                    continue;
                }
                if (score > best) best = score, chosenFn = f, chosen = &s;
            }
        if (!chosen && (bestUnavailable || !anyAvailable)) {
            r.status = CallResult::Status::Unavailable;
            r.usage = nameUtf8 + " is not available on this platform";
            return r;
        }
        if (!chosen) {
            r.status = CallResult::Status::NoSyntax;
            r.usage = "no syntax of " + nameUtf8 + " takes these " + std::to_string(args.size()) +
                      " arguments" + reason;
            return r;
        }
    }
    r.function = chosenFn;
    r.syntax = chosen;
    if (!chosen->available) {
        r.status = CallResult::Status::Unavailable;
        r.usage = nameUtf8 + " is not available on this platform";
        return r;
    }

    // Convert the declared arguments; the others are read through VM slots 143/146.
    CallState state;
    state.stringMode = m.settings.stringMode;
    const size_t declared = chosen->params.size();
    std::vector<std::unique_ptr<ConvertedArg>> storage;
    std::vector<void*> argv;
    for (size_t i = 0; i < declared; ++i) {
        auto arg = std::make_unique<ConvertedArg>();
        std::string why;
        if (!ConvertArg(chosen->params[i].code, args[i], state.stringMode, arg.get(), &why)) {
            r.status = CallResult::Status::BadArgument;
            r.usage = "argument " + std::to_string(i + 1) + ": " + why;
            return r;
        }
        argv.push_back(arg->Pointer());
        storage.push_back(std::move(arg));
    }
    if (args.size() > declared) state.extras = args.subspan(declared);
    argv.push_back(nullptr);  // never read: keeps data() valid for a syntax without parameters

    m.RunHandler(static_cast<const ::yv::cat::STSyntaxe*>(chosen->record)->pfnHandler, argv.data(),
                 state, &r);
    return r;
}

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
    ReleaseBlock(state.heldBlock);
    state.heldBlock = nullptr;
}

// ---------------------------------------------------------------------------------- objects
namespace {

constexpr int32_t kOperationLibere = 1;  // type-description handler: release the object
constexpr uint8_t kTypeObjet = 111;      // the constructor's result: the object's address

const Property* FindProperty(const ClassInfo& c, std::wstring_view name) {
    for (const Property& p : c.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// The text a setter receives for a value (numbers in decimal, booleans 1/0).
std::optional<std::wstring> SetterText(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null:
            return std::wstring();
        case Value::Kind::Text:
        case Value::Kind::String:
            return v.text;
        case Value::Kind::Ansi:
            return Cp1252ToWide(v.bytes);
        case Value::Kind::Int:
            return std::to_wstring(v.integer);
        case Value::Kind::Bool:
            return std::wstring(v.integer ? L"1" : L"0");
        case Value::Kind::Real:
            return Utf8ToWide(RealToText(v.real));
        case Value::Kind::Raw:
            if (!v.text.empty()) return v.text;
            break;
        case Value::Kind::Buffer:
            break;
    }
    return std::nullopt;
}

}  // namespace

void Host::Impl::ReleaseObjectAt(const Object& o) {
    const auto* c = static_cast<const ::yv::cat::STClasse*>(o.cls->entry);
    if (!c->pfnDescriptionType || !component) return;
    int32_t operation = kOperationLibere;
    void* argv[3] = {&operation, o.address, nullptr};
    CallState state;
    CallResult ignored;
    RunHandler(c->pfnDescriptionType, argv, state, &ignored);
}

CallResult Host::NewObject(std::wstring_view className, uint32_t* handle) {
    CallResult r;
    Impl& m = *m_impl;
    if (handle) *handle = 0;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const ClassInfo* cls = nullptr;
    for (const ClassInfo& c : m.catalogue.classes)
        if (c.name == className) cls = &c;
    if (!cls) {
        r.status = CallResult::Status::UnknownFunction;
        r.usage = "unknown class: " + WideToUtf8(className);
        return r;
    }
    const auto* c = static_cast<const ::yv::cat::STClasse*>(cls->entry);
    if (!c->pfnConstructeur || !c->pfnDescriptionType) {
        r.status = CallResult::Status::Unavailable;
        r.usage = "class " + WideToUtf8(className) + " is not available on this platform";
        return r;
    }
    CallState state;
    state.stringMode = m.settings.stringMode;
    void* argv[1] = {nullptr};
    m.RunHandler(c->pfnConstructeur, argv, state, &r);
    if (!r.hasResult || r.type != kTypeObjet || r.value.integer == 0) {
        r.status = CallResult::Status::BadArgument;
        r.usage = "the constructor of " + WideToUtf8(className) + " gave no object";
        return r;
    }
    const uint32_t n = m.nextObject++;
    m.objects[n] =
        Impl::Object{cls, reinterpret_cast<void*>(static_cast<intptr_t>(r.value.integer))};
    r.value = Value::FromInt(n);
    if (handle) *handle = n;
    return r;
}

namespace {
// Finds an object and one of its class's properties, or says why not.
template <typename Objects>
auto FindObjectProperty(Objects& objects, uint32_t handle, std::wstring_view property,
                        CallResult* r)
    -> std::pair<decltype(&objects.begin()->second), const Property*> {
    const auto it = objects.find(handle);
    if (it == objects.end()) {
        r->status = CallResult::Status::BadArgument;
        r->usage = "no object with handle " + std::to_string(handle);
        return {nullptr, nullptr};
    }
    const Property* p = FindProperty(*it->second.cls, property);
    if (!p) {
        r->status = CallResult::Status::UnknownFunction;
        r->usage = "class " + WideToUtf8(it->second.cls->name) + " has no property " +
                   WideToUtf8(property);
        return {nullptr, nullptr};
    }
    return {&it->second, p};
}
}  // namespace

CallResult Host::GetProperty(uint32_t handle, std::wstring_view property) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const auto [object, p] = FindObjectProperty(m.objects, handle, property, &r);
    if (!p) return r;
    const auto* entry = static_cast<const ::yv::cat::STPropriete*>(p->entry);
    if (!entry->pfnGet) {
        r.status = CallResult::Status::NoSyntax;
        r.usage = "property " + WideToUtf8(property) + " is write-only";
        return r;
    }
    CallState state;
    state.stringMode = m.settings.stringMode;
    void* argv[2] = {object->address, nullptr};
    m.RunHandler(entry->pfnGet, argv, state, &r);
    return r;
}

CallResult Host::SetProperty(uint32_t handle, std::wstring_view property, const Value& value) {
    CallResult r;
    Impl& m = *m_impl;
    if (!m.component) {
        r.usage = "the library is not loaded";
        return r;
    }
    const auto [object, p] = FindObjectProperty(m.objects, handle, property, &r);
    if (!p) return r;
    const auto* entry = static_cast<const ::yv::cat::STPropriete*>(p->entry);
    if (!entry->pfnSet) {
        r.status = CallResult::Status::NoSyntax;
        r.usage = "property " + WideToUtf8(property) + " is read-only";
        return r;
    }
    const auto text = SetterText(value);
    if (!text) {
        r.status = CallResult::Status::BadArgument;
        r.usage = "property " + WideToUtf8(property) + " takes text, a number or a boolean";
        return r;
    }
    CallState state;
    state.stringMode = m.settings.stringMode;
    const wchar_t* psz = text->c_str();
    void* argv[3] = {object->address, &psz, nullptr};
    m.RunHandler(entry->pfnSet, argv, state, &r);
    return r;
}

bool Host::ReleaseObject(uint32_t handle, std::string* usage) {
    Impl& m = *m_impl;
    const auto it = m.objects.find(handle);
    if (it == m.objects.end()) {
        if (usage) *usage = "no object with handle " + std::to_string(handle);
        return false;
    }
    const Impl::Object o = it->second;
    m.objects.erase(it);
    m.ReleaseObjectAt(o);
    return true;
}

std::wstring Host::ObjectClass(uint32_t handle) const {
    const auto it = m_impl->objects.find(handle);
    return it == m_impl->objects.end() ? std::wstring() : it->second.cls->name;
}

}  // namespace yvhost

// The host's own entry point, looked up by name in the host module by the library.
extern "C" __attribute__((visibility("default"))) intptr_t Execution(uint32_t nCode,
                                                                     intptr_t nArgument) {
    return yvhost::HostExecution(nCode, nArgument);
}
