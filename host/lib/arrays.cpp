// Arrays handed to the library in a variant (type code 83, `tabany` in host_api.h): the host's
// stand-in for an array of the calling program.  The object holds a copy of the elements for the
// call; when the array came from a host variable passed by reference, the variable receives the
// elements after the call if the library changed them.
#include "abi/host_api.h"
#include "host_internal.h"
#include "interfaces.h"
#include "value_types.h"

namespace yvhost {

namespace api = ::yv::host;

namespace {

// A million elements: far beyond any group count, small enough to never exhaust memory.
constexpr int kMaxElements = 1 << 20;

HostArray* Self(void* self) {
    return static_cast<HostArray*>(self);
}
int SlotNombre(void* self) {
    return static_cast<int>(Self(self)->elements.size());
}
int SlotRedimensionne(void* self, int count) {
    if (count < 0) return 102;
    if (count > kMaxElements) return 108;
    Self(self)->elements.resize(static_cast<size_t>(count));
    Self(self)->changed = true;
    return 0;
}
int SlotAffecte(void* self, int index, const void* value, int type) {
    HostArray* a = Self(self);
    if (index < 1 || static_cast<size_t>(index) > a->elements.size()) return 102;
    if (!value || type < 0 || type > 255 || !TraitsOf(static_cast<uint8_t>(type)).decode)
        return 105;
    Value v;
    DecodeValue(value, type, &v);
    a->elements[static_cast<size_t>(index) - 1] = std::move(v);
    a->changed = true;
    return 0;
}

}  // namespace

void* const* ArrayTable() {
    static const auto table = [] {
        auto t = detail::StubTable<detail::Iface::ValueArray, 4>();
        t.Set(api::tabany::kSlotNombre, &SlotNombre);
        t.Set(api::tabany::kSlotRedimensionne, &SlotRedimensionne);
        t.Set(api::tabany::kSlotAffecte, &SlotAffecte);
        return t;
    }();
    return table.slots.data();
}

}  // namespace yvhost
