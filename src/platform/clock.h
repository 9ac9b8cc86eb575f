#pragma once
// Monotonic high-resolution clock: counts and a fixed frequency, like a
// performance counter, so callers convert with their own arithmetic.
#include <cstdint>

int64_t clock_counter();
int64_t clock_frequency();  // counts per second
