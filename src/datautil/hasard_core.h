// Pseudo-random numbers on the C library's rand() sequence, so that a program that seeds the
// generator gets the same numbers every run.
//
//   draw(n)      r = rand() & 0x7FFF; (r * n) >> 15 in 64 bits when n > 65535, else
//                (r * n) / 32768 in 32 bits: a number from 0 to n - 1
//   Hasard()     (rand() & 0x7FFF) / 32767, from 0 to 1 inclusive
//   Hasard(n)    draw(n) + 1
//   Hasard(a, b) draw(|b - a| + 1) + min(a, b)
#pragma once

#include <cstdint>

namespace yv::hasard {

int64_t nTirage(int64_t n);
double dReel();
// Hasard(a, b) without checks (a <= b expected; the bounds are put in order).
int32_t nEntre(int32_t a, int32_t b);
// Seeds and draws one number.
void Initialise(uint32_t nGraine);
// Waits for the millisecond tick to change, then seeds with (draw(10) + 1) * tick.
void InitialiseHorloge();

// The random-number object handed to other components: slot 0 Release, slot 1 AddRef,
// slot 2 nHasard(a, b).
class CHasard {
  public:
    virtual int Release();
    virtual int AddRef();
    virtual int nHasard(int a, int b);
    virtual ~CHasard() = default;

  private:
    int m_nRefs = 1;
};
// A new object holding one reference (null when memory runs out).
CHasard* pCreeHasard();

}  // namespace yv::hasard
