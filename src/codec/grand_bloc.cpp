// The helper that maps an output area's pages ahead of its writer (see grand_bloc.h).
#include "codec/grand_bloc.h"

#include <algorithm>
#include <system_error>

namespace yv::codec {

namespace {

constexpr uintptr_t kPage = 4096;

}  // namespace

PreparateurSortie::PreparateurSortie(uint8_t* debut, size_t taille) {
#ifdef MADV_POPULATE_WRITE
    if (!debut || taille < kSeuil) return;
    m_debut = reinterpret_cast<uintptr_t>(debut);
    m_prepare = (m_debut + kPage - 1) & ~(kPage - 1);
    m_fin = (m_debut + taille) & ~(kPage - 1);
    try {
        m_fil = std::thread(&PreparateurSortie::Prepare, this);
    } catch (const std::system_error&) {
        // No thread to be had: the writer maps its pages itself.
    }
#else
    (void)debut;
    (void)taille;
#endif
}

PreparateurSortie::~PreparateurSortie() {
    if (!m_fil.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_arret = true;
    }
    m_signal.notify_one();
    m_fil.join();
}

void PreparateurSortie::Avance(size_t ecrits) {
    if (!m_fil.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_ecrits = ecrits;
    }
    m_signal.notify_one();
}

void PreparateurSortie::Prepare() {
#ifdef MADV_POPULATE_WRITE
    // Steps of one huge page: the area is backed by them where the kernel can.
    constexpr uintptr_t kPas = uintptr_t(2) << 20;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const uintptr_t cible = std::min(m_fin, (m_debut + m_ecrits + kAvance) & ~(kPage - 1));
        if (m_arret) return;
        if (m_prepare >= cible) {
            m_signal.wait(lock);
            continue;
        }
        const uintptr_t de = m_prepare;
        const uintptr_t a = std::min(cible, (de + kPas) & ~(kPas - 1));
        lock.unlock();
        const bool ok = ::madvise(reinterpret_cast<void*>(de), a - de, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        if (!ok) return;  // not supported here, or no memory: the writer faults on its own
        m_prepare = a;
    }
#endif
}

}  // namespace yv::codec
