// Entry point of libyvhost_zip.so: the archive component, built on libzip (see extensions.h).
#include "extensions.h"
#include "host_internal.h"

extern "C" __attribute__((visibility("default"))) const yvhost::ext::ZipServices*
yvhost_zip_services() {
    static const yvhost::ext::ZipServices table{yvhost::ext::kVersion, &yvhost::LibShopArchive};
    return &table;
}
