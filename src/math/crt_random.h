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

// The process-wide generator (the run-time's srand/rand pair); main thread
// only. Code that draws passes it on explicitly, so what shares its
// sequence is visible at the call.
CrtRandomC& crt_process_generator();
void crt_srand(uint32_t seed);
int crt_rand();
