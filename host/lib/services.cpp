// The host's own entry point and the services it answers for query items (code 3053): one
// registry of query items, each answered by one small function; the library shop, the global
// factory, the currency placeholder and the component-information interface live here too.
#include <array>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "yvhost/blocks.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

Host::Counters g_counters;
int g_multithread = 1;

// Language numbers answered for query item 2 (primary language identifiers).
constexpr intptr_t kLangueFrancais = 12, kLangueAnglais = 9;
constexpr intptr_t kCodeProduit = 1;
constexpr intptr_t kVersionActive = 21;

// ------------------------------------------------------------------- small host objects
// Global factory slot 0: the type level (1: no type initialisation).
constexpr unsigned kSlotNiveauType = 0;
int SlotNiveauType(void*) {
    return 1;
}

void* GlobalFactory() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::GlobalFactory, 16>();
        t.Set(kSlotNiveauType, &SlotNiveauType);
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
void* SlotServiceDevise(void*, intptr_t, void* /*error*/) {
    return CurrencyService();
}

// The library shop: slot 7 gives the calendar component (calendar.cpp) and null for any other
// name; slot 13 the archive component (archive.cpp); the currency service (11) is the
// placeholder above.
void* LibShop() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::LibShop, 24>();
        t.Set(api::libshop::kSlotObjet, &LibShopObject);
        t.Set(api::libshop::kSlotDevise, &SlotServiceDevise);
        t.Set(api::libshop::kSlotComposant, &LibShopArchive);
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
        t.Set(api::compinfo::kSlotNom, &SlotNomEntree);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

intptr_t Address(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

// The query items the host answers; items without an entry answer 0.
struct QueryService {
    intptr_t item;
    intptr_t (*answer)();
};
const QueryService kQueries[] = {
    {api::kQueryCodeProduit, [] { return kCodeProduit; }},
    {api::kQueryLangueInterne,
     [] { return CurrentSettings().language == "en" ? kLangueAnglais : kLangueFrancais; }},
    {api::kQueryNomProduit, [] { return Address(L"Tovrin"); }},
    {api::kQueryOptions, [] { return intptr_t{0}; }},
    {api::kQueryCodeProduitReel, [] { return kCodeProduit; }},
    {api::kQueryUtiliseNET, [] { return intptr_t{0}; }},
    {api::kQueryLibShop, [] { return Address(LibShop()); }},
    {api::kQueryVersionActive, [] { return kVersionActive; }},
    {api::kQueryGlobalFactory, [] { return Address(GlobalFactory()); }},
    {api::kQueryCollecteurTopo, [] { return intptr_t{0}; }},
    {api::kQueryModeSmartphone, [] { return intptr_t{0}; }},
    {api::kQueryInfoLocale, [] { return Address(LocaleInterface()); }},
    {api::kQueryStrMemAlloc, [] { return Address(StringAllocatorInterface()); }},
    {api::kQueryMultithread, [] { return Address(&g_multithread); }},
    {api::kQueryInfoComposante, [] { return Address(ComponentInfo()); }},
    {api::kQueryChaine8, [] { return api::kReponseChaine8; }},
};

intptr_t Query(intptr_t item) {
    ++g_counters.queries;
    for (const QueryService& q : kQueries)
        if (q.item == item) return q.answer();
    return 0;
}

// The commands of the host entry point; others (3184, the native call stack...) answer 0.
struct HostCommand {
    uint32_t code;
    intptr_t (*run)(intptr_t argument);
};
const HostCommand kCommands[] = {
    {api::kHoteQuery, [](intptr_t item) { return Query(item); }},
    {api::kHoteDechargement, [](intptr_t) { return ++g_counters.unloadNotices, intptr_t{1}; }},
    {api::kHoteDebutThread, [](intptr_t) { return ++g_counters.threadStarts, intptr_t{1}; }},
    {api::kHoteFinThread, [](intptr_t) { return ++g_counters.threadEnds, intptr_t{1}; }},
};

intptr_t RunHostCommand(uint32_t code, intptr_t argument) {
    for (const HostCommand& c : kCommands)
        if (c.code == code) return c.run(argument);
    return 0;
}

}  // namespace

Host::Counters& HostCounters() {
    return g_counters;
}

void* LibShopInterface() {
    return LibShop();
}

intptr_t HostExecution(uint32_t code, intptr_t argument) {
    return RunHostCommand(code, argument);
}

}  // namespace yvhost

// The host's own entry point, looked up by name in the host module by the library.
extern "C" __attribute__((visibility("default"))) intptr_t Execution(uint32_t nCode,
                                                                     intptr_t nArgument) {
    return yvhost::HostExecution(nCode, nArgument);
}
