// Room for large outputs, asked for once.
//
// A codec that writes tens of megabytes pays more for the first touch of each fresh 4 KiB page
// than for its own work on a busy machine.  ReserveGrand reserves the whole output at once and
// asks the kernel to back the untouched part with huge pages (MADV_HUGEPAGE, a hint: ignored
// where the kernel or the platform has none), so that the output is then written in order, in
// place, without reallocations and with few page faults.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace yv::codec {

// Reserves room for `n` more elements of a contiguous container of bytes or characters.
template <class Conteneur>
void ReserveGrand(Conteneur& c, size_t n) {
    constexpr size_t kSeuil = size_t(4) << 20, kPage = size_t(2) << 20;
    const size_t total = c.size() + n;
    if (total < c.size() || total > c.max_size()) return;  // the caller's resize reports it
    if (c.capacity() < total) c.reserve(total);
    if (total < kSeuil) return;
    const uintptr_t debut = reinterpret_cast<uintptr_t>(c.data());
    const uintptr_t a = (debut + c.size() + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t b = (debut + c.capacity()) & ~uintptr_t(kPage - 1);
    if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
}

}  // namespace yv::codec
