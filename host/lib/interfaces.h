// Host interface objects: a first word pointing to a table of functions, each taking the object
// first (the shape the library calls through, see abi/host_api.h).
//
// Every table starts filled with per-slot stubs generated from a template over the slot number:
// a slot the library calls but this host does not implement prints
//     yvhost: <interface> slot N not implemented
// and aborts, so a missing service shows at once instead of returning garbage.  The implemented
// slots are then written over the stubs.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace yvhost::detail {

enum class Iface {
    VM,
    Allocator,
    Locale,
    ComponentInfo,
    GlobalFactory,
    LibShop,
    Currency,
    CalendarComponent,
    Calendar,
    Variant,
    Procedure,
    TableControl,
    ArchiveComponent,
    ArchiveCompressor,
    ValueArray,
};

inline const char* IfaceName(Iface i) {
    switch (i) {
        case Iface::VM:
            return "VM";
        case Iface::Allocator:
            return "string allocator";
        case Iface::Locale:
            return "locale";
        case Iface::ComponentInfo:
            return "component information";
        case Iface::GlobalFactory:
            return "global factory";
        case Iface::LibShop:
            return "library shop";
        case Iface::Currency:
            return "currency service";
        case Iface::CalendarComponent:
            return "calendar component";
        case Iface::Calendar:
            return "calendar interface";
        case Iface::Variant:
            return "variant implementation table";
        case Iface::Procedure:
            return "procedure";
        case Iface::TableControl:
            return "table control";
        case Iface::ArchiveComponent:
            return "archive component";
        case Iface::ArchiveCompressor:
            return "archive compressor";
        case Iface::ValueArray:
            return "value array";
    }
    return "?";
}

template <Iface I, unsigned Slot>
[[noreturn, gnu::visibility("hidden")]] void MissingSlot(void*) {
    std::fprintf(stderr, "yvhost: %s slot %u not implemented\n", IfaceName(I), Slot);
    std::fflush(stderr);
    std::abort();
}

template <size_t N>
struct SlotTable {
    std::array<void*, N> slots;
    template <typename Fn>
    void Set(unsigned slot, Fn* fn) {
        slots.at(slot) = reinterpret_cast<void*>(fn);
    }
};

template <Iface I, size_t... S>
SlotTable<sizeof...(S)> MakeStubTable(std::index_sequence<S...>) {
    return SlotTable<sizeof...(S)>{{reinterpret_cast<void*>(&MissingSlot<I, S>)...}};
}

template <Iface I, size_t N>
SlotTable<N> StubTable() {
    return MakeStubTable<I>(std::make_index_sequence<N>());
}

// An interface object: the table pointer, then whatever the implementation needs.
struct Object {
    void* const* table;
};

}  // namespace yvhost::detail
