// Pseudo-random numbers (see hasard_core.h).
#include "datautil/hasard_core.h"

#include <cstdlib>
#include <new>

#include "runtime/portability.h"

namespace yv::hasard {

int64_t nTirage(int64_t n) {
    int64_t r = rand() & 0x7FFF;
    // Below 65536, r * n stays under 32767 * 65535 = 2147385345, which fits 32 bits. With n = 10
    // and r = 32767, the result is 327670 / 32768 = 9.
    if (n > 65535) return (r * n) >> 15;
    return static_cast<int32_t>(r * n) / 32768;
}

double dReel() {
    // Dividing by 32767 rather than 32768 lets r = 32767 give exactly 1.
    return static_cast<double>(rand() & 0x7FFF) / 32767.0;
}

int32_t nEntre(int32_t a, int32_t b) {
    // Working in 64 bits keeps haut - bas + 1 from overflowing. INT32_MIN..INT32_MAX gives 2^32,
    // which takes the 64-bit path of nTirage.
    int64_t bas = a < b ? a : b, haut = a < b ? b : a;
    return static_cast<int32_t>(nTirage(haut - bas + 1) + bas);
}

void Initialise(uint32_t nGraine) {
    srand(nGraine);
    (void)rand();
}

void InitialiseHorloge() {
    DWORD t0 = GetTickCount(), t;
    while ((t = GetTickCount()) == t0) {
    }
    // The multiplier, 1 to 10, is drawn from the generator's current state. The product wraps
    // modulo 2^32.
    Initialise(static_cast<uint32_t>(nTirage(10) + 1) * static_cast<uint32_t>(t));
}

int CHasard::Release() {
    int n = --m_nRefs;
    // The object is deleted when the count reaches 0, so it must not be touched after a 0 answer.
    if (n == 0) delete this;
    return n;
}

int CHasard::AddRef() {
    return ++m_nRefs;
}

int CHasard::nHasard(int a, int b) {
    return nEntre(a, b);
}

CHasard* pCreeHasard() {
    return new (std::nothrow) CHasard;
}

}  // namespace yv::hasard
