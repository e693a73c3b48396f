// Entry point of libyvhost_icu.so: the host's services that need ICU (see extensions.h).
#include "extensions.h"
#include "host_internal.h"
#include "yvhost/language.h"

extern "C" int yvhost_ListePays(const char* langue, wchar_t* dest, uint32_t capacity);

extern "C" __attribute__((visibility("default"))) const yvhost::ext::IcuServices*
yvhost_icu_services() {
    static const yvhost::ext::IcuServices table{
        yvhost::ext::kVersion, &yvhost::LocaleInterface,        &yvhost::LibShopObject,
        &yvhost::LanguageInfo, &yvhost::UserLanguageIdentifier, &yvhost_ListePays,
    };
    return &table;
}
