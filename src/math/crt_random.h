#pragma once
// The C run-time's pseudo-random generator, reproduced exactly so that
// scattered and jittered effects look the same on every platform:
// next = next * 214013 + 2531011 (mod 2^32), value = (next >> 16) & 0x7FFF.
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

class CrtRandomC {
 public:
  explicit constexpr CrtRandomC(uint32_t seed = 1) : m_ui32Next(seed) {}
  constexpr void seed(uint32_t seed) { m_ui32Next = seed; }
  constexpr int next() {
    m_ui32Next = m_ui32Next * 214013u + 2531011u;
    return static_cast<int>((m_ui32Next >> 16) & 0x7FFFu);
  }

 private:
  uint32_t m_ui32Next;
};

// Each thread's own generator (the run-time's srand/rand pair).
CrtRandomC& crt_thread_generator();
void crt_srand(uint32_t seed);
int crt_rand();

// The generator objects draw from when they are made (a trail group's
// number, a "stream"'s seed): the one the innermost CrtMakingScopeC on this
// thread names (a production's own, while it loads or is built), else the
// thread's own. Drawing takes its generator from the production's draw
// context instead, so neither depends on what another production did.
CrtRandomC& crt_making_generator();

class CrtMakingScopeC {
 public:
  explicit CrtMakingScopeC(CrtRandomC& random);
  ~CrtMakingScopeC();
  CrtMakingScopeC(const CrtMakingScopeC&) = delete;
  CrtMakingScopeC& operator=(const CrtMakingScopeC&) = delete;

 private:
  CrtRandomC* m_pPrevious;
};
