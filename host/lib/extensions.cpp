// Loading of the host's ICU and libzip modules on first use, and the forwarders that stand for
// their functions in libyvhost.so (see extensions.h).
#include "extensions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"

namespace yvhost::ext {

namespace {

std::atomic<bool> g_icuLoaded{false}, g_zipLoaded{false};

// The module beside libyvhost.so (build tree and installation alike), else by its bare name
// through the loader's search path.
std::string ModulePath(const char* file) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        if (const auto slash = self.rfind('/'); slash != std::string::npos) {
            std::string beside = self.substr(0, slash + 1) + file;
            if (access(beside.c_str(), F_OK) == 0) return beside;
        }
    }
    return file;
}

template <typename Table>
const Table* LoadModule(const char* file, const char* entry) {
    const std::string path = ModulePath(file);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "yvhost: cannot load %s: %s\n", path.c_str(), dlerror());
        std::fflush(stderr);
        std::abort();
    }
    using Entry = const Table* (*)();
    const auto get = reinterpret_cast<Entry>(dlsym(module, entry));
    const Table* table = get ? get() : nullptr;
    if (!table || table->version != kVersion) {
        std::fprintf(stderr, "yvhost: %s is not a module of this host (no %s version %u)\n",
                     path.c_str(), entry, kVersion);
        std::fflush(stderr);
        std::abort();
    }
    return table;
}

}  // namespace

const IcuServices& Icu() {
    static const IcuServices* const table = [] {
        const auto* t = LoadModule<IcuServices>(kIcuModule, kIcuEntry);
        g_icuLoaded = true;
        return t;
    }();
    return *table;
}

const ZipServices& Zip() {
    static const ZipServices* const table = [] {
        const auto* t = LoadModule<ZipServices>(kZipModule, kZipEntry);
        g_zipLoaded = true;
        return t;
    }();
    return *table;
}

bool IcuLoaded() {
    return g_icuLoaded;
}
bool ZipLoaded() {
    return g_zipLoaded;
}

}  // namespace yvhost::ext

namespace yvhost {

namespace {

namespace loc = ::yv::host::locale;

// A slot of the locale interface answered by the ICU module's own interface object.
template <unsigned Slot, typename R, typename... A>
R ForwardLocale(void*, A... args) {
    return ::yv::host::CallSlot<R>(ext::Icu().localeInterface(), Slot, args...);
}

}  // namespace

// The locale interface the library receives at initialisation (query item 12): the comparison,
// mapping and locale slots load the ICU module on their first call.
void* LocaleInterface() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::Locale, 16>();
        t.Set(loc::kSlotCompareW, &ForwardLocale<loc::kSlotCompareW, int, int, uint32_t,
                                                 const wchar_t*, int, const wchar_t*, int>);
        t.Set(loc::kSlotCompareA, &ForwardLocale<loc::kSlotCompareA, int, int, uint32_t,
                                                 const char*, int, const char*, int>);
        t.Set(
            loc::kSlotMapW,
            &ForwardLocale<loc::kSlotMapW, int, int, uint32_t, const wchar_t*, int, wchar_t*, int>);
        t.Set(loc::kSlotMapA,
              &ForwardLocale<loc::kSlotMapA, int, int, uint32_t, const char*, int, char*, int>);
        t.Set(loc::kSlotLocaleCourante, &ForwardLocale<loc::kSlotLocaleCourante, int>);
        t.Set(loc::kSlotCodePage, &LocaleCodePage);
        t.Set(loc::kSlotChangeCharset, &LocaleCharset);
        return t;
    }();
    static detail::Object object{table.slots.data()};
    return &object;
}

void* LibShopObject(void* shop, int kind, int version, const wchar_t* name, void* error) {
    return ext::Icu().libShopObject(shop, kind, version, name, error);
}

void* LibShopArchive(void* shop, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                     const wchar_t* name, intptr_t e, void* error) {
    return ext::Zip().libShopArchive(shop, a, b, c, d, name, e, error);
}

const yv::host::STInfoLangue* LanguageInfo(const std::string& language) {
    return ext::Icu().languageInfo(language);
}

int32_t UserLanguageIdentifier(const std::string& language) {
    return ext::Icu().userLanguageIdentifier(language);
}

}  // namespace yvhost

// The library's list of countries (src/datautil/hote_services.h), found by name in the host
// module.
extern "C" __attribute__((visibility("default"))) int yvhost_ListePays(const char* langue,
                                                                       wchar_t* dest,
                                                                       uint32_t capacity) {
    return yvhost::ext::Icu().listePays(langue, dest, capacity);
}
