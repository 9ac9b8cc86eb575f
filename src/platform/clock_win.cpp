#include "platform/clock.h"

#include <windows.h>

int64_t clock_counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t clock_frequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

int64_t monotonic_ns() {
  // Whole seconds and the rest apart, so the product cannot overflow.
  const int64_t counts = clock_counter(), frequency = clock_frequency();
  return counts / frequency * 1000000000 + counts % frequency * 1000000000 / frequency;
}
