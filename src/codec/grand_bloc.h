// Room for large outputs, asked for once.
//
// A codec that writes tens of megabytes pays more for the first touch of each fresh 4 KiB page
// than for its own work on a busy machine.  ReserveGrand reserves the whole output at once and
// asks the kernel to back the untouched part with huge pages (MADV_HUGEPAGE, a hint: ignored
// where the kernel or the platform has none), so that the output is then written in order, in
// place, without reallocations and with few page faults.
#pragma once

#include <sys/mman.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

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

// Maps the pages of a large output area ahead of its one writer, from a second thread.  A
// writer that produces tens of megabytes one code after another would otherwise stop at each
// fresh page for the kernel to clear it, which costs most where the memory had been handed back
// to a virtual machine's host; the second processor takes those faults instead.  The writer
// tells how far it has written (Avance); the helper keeps kAvance bytes mapped beyond that, never
// past the area.  MADV_POPULATE_WRITE maps without changing a byte, so the helper never races
// with the writer on the contents.  Areas under kSeuil get no helper, nor do kernels without
// MADV_POPULATE_WRITE: the helper stops at the first refusal, and the writer faults as before.
class PreparateurSortie {
  public:
    static constexpr size_t kSeuil = size_t(16) << 20, kAvance = size_t(8) << 20;

    PreparateurSortie(uint8_t* debut, size_t taille);
    ~PreparateurSortie();
    PreparateurSortie(const PreparateurSortie&) = delete;
    PreparateurSortie& operator=(const PreparateurSortie&) = delete;

    // The writer has written the area's first `ecrits` bytes.
    void Avance(size_t ecrits);

  private:
    void Prepare();

    uintptr_t m_prepare = 0, m_fin = 0;  // pages mapped up to m_prepare; the area ends at m_fin
    uintptr_t m_debut = 0;
    size_t m_ecrits = 0;
    bool m_arret = false;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::thread m_fil;
};

}  // namespace yv::codec
