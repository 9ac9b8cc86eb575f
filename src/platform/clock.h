#pragma once
// Monotonic high-resolution clock: counts and a fixed frequency, like a
// performance counter, so callers convert with their own arithmetic.
#include <cstdint>
#include <functional>

int64_t clock_counter();
int64_t clock_frequency();  // counts per second

// Nanoseconds of the same clock.
int64_t monotonic_ns();

// A reading of a monotonic clock in nanoseconds: monotonic_ns unless a test
// puts its own clock in.
using MonotonicClockT = std::function<int64_t()>;
