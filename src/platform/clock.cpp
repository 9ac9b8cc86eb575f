/*
 * Clock built on std::chrono::steady_clock in nanoseconds, so the frequency is fixed and
 * monotonic_ns equals the counter.
 */
#include "platform/clock.h"

#include <chrono>

int64_t clock_counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t clock_frequency() { return 1000000000; }

int64_t monotonic_ns() { return clock_counter(); }
