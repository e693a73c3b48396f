// Host services built into modules of their own, loaded on first use.
//
// The locale interface, the language record, the calendar component and the country list need
// ICU; the archive component needs libzip (and, through it, zlib, bzip2, OpenSSL...).  Loading
// those libraries costs more than most calls: they live in libyvhost_icu.so and libyvhost_zip.so,
// beside libyvhost.so, which opens them with dlopen the first time a service of theirs is asked
// for.  Each module exports one C function answering its table of entry points; everything else
// in a module is local to it (its link map), so its functions and the same-named forwarders of
// libyvhost.so never meet.  A module is never closed.
//
// The forwarders of libyvhost.so (extensions.cpp) keep the names and signatures the rest of the
// host and the tests use: LocaleInterface, LibShopObject, LibShopArchive, LanguageInfo,
// UserLanguageIdentifier and the exported yvhost_ListePays.
#pragma once

#include <cstdint>
#include <string>

namespace yv::host {
struct STInfoLangue;
}

namespace yvhost::ext {

// Raised whenever a table changes shape: a module of another build is refused.
inline constexpr uint32_t kVersion = 1;

struct IcuServices {
    uint32_t version;
    void* (*localeInterface)();
    void* (*libShopObject)(void* shop, int kind, int version, const wchar_t* name, void* error);
    const yv::host::STInfoLangue* (*languageInfo)(const std::string& language);
    int32_t (*userLanguageIdentifier)(const std::string& language);
    int (*listePays)(const char* langue, wchar_t* dest, uint32_t capacity);
};

struct ZipServices {
    uint32_t version;
    void* (*libShopArchive)(void* shop, intptr_t, intptr_t, intptr_t, intptr_t, const wchar_t* name,
                            intptr_t, void* error);
};

// The modules' entry points, and the file names they are looked up under.
inline constexpr const char* kIcuModule = "libyvhost_icu.so";
inline constexpr const char* kIcuEntry = "yvhost_icu_services";
inline constexpr const char* kZipModule = "libyvhost_zip.so";
inline constexpr const char* kZipEntry = "yvhost_zip_services";

// The tables, the module loaded on the first call.  A module that cannot be loaded is a broken
// installation: the host says which and aborts, as for any service it cannot give.
const IcuServices& Icu();
const ZipServices& Zip();

// Whether a module is loaded (tests of the lazy loading).
bool IcuLoaded();
bool ZipLoaded();

}  // namespace yvhost::ext
