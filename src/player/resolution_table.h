#pragma once
// The full-screen resolutions the viewer can pick: the setup dialog lists
// their texts in this order and start-up takes the size by the same index.
#include <cstdint>

struct ResolutionC {
  const char* m_sText;
  int32_t m_i32Width;
  int32_t m_i32Height;
};

inline constexpr int32_t RESOLUTION_COUNT = 9;
inline constexpr ResolutionC RESOLUTION_TABLE[RESOLUTION_COUNT] = {
    {"400 x 300", 400, 300},   {"512 x 384", 512, 384},     {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},   {"1024 x 768", 1024, 768},   {"1152 x 864", 1152, 864},
    {"1280 x 960", 1280, 960}, {"1280 x 1024", 1280, 1024}, {"1600 x 1200", 1600, 1200},
};

// "800 x 600": selected when the dialog opens.
inline constexpr int32_t DEFAULT_RESOLUTION_INDEX = 3;

// The entry at `index`, or null outside the table (start-up then keeps its
// own fallback size).
inline constexpr const ResolutionC* find_resolution(int32_t index) {
  return index >= 0 && index < RESOLUTION_COUNT ? &RESOLUTION_TABLE[index] : nullptr;
}
