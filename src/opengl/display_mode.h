#pragma once
// Choice of the full-screen display mode.
#include <cstdint>
#include <vector>

struct DisplayModeC {
  int m_i32Width = 0;
  int m_i32Height = 0;
  int m_i32BitsPerPixel = 0;
  int m_i32RefreshRate = 0;
  uint32_t m_ui32Format = 0;  // SDL pixel format
};

// Index of the first mode after index 0 whose depth equals `bits_per_pixel`
// and whose width and height are both at least the requested ones (compared
// unsigned); -1 when there is none. Index 0 is never a candidate.
int choose_display_mode(const std::vector<DisplayModeC>& modes, int width, int height, int bits_per_pixel);

// The modes of display 0 in enumeration order: the current desktop mode
// first, then every mode SDL lists, fewest bits and smallest first. The
// desktop entry takes the never-chosen index 0, so no real mode is lost.
std::vector<DisplayModeC> enumerate_display_modes();

// Bits per pixel of the desktop mode, 0 when unknown.
int desktop_bits_per_pixel();
