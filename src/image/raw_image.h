#pragma once
// A decoded picture: tightly packed rows of 8-bit samples, owned.
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest decoded picture a decoder accepts, in bytes (after its
// transformations). Fuzzing builds take less: a few header bytes can ask for
// the full size, and filling it would take the fuzzer's time from the paths.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr size_t MAX_PICTURE_BYTES = size_t{1} << 22;
#else
constexpr size_t MAX_PICTURE_BYTES = size_t{1} << 28;
#endif

class RawImageC {
 public:
  // Allocates width x height x components zero bytes; no palette.
  static RawImageC make(uint32_t width, uint32_t height, uint32_t components);

  size_t get_row_bytes() const { return static_cast<size_t>(m_ui32Width) * m_ui32Components; }
  bool is_empty() const { return m_rData.empty(); }
  bool has_palette() const { return !m_rPalette.empty(); }
  uint32_t get_palette_entries() const { return static_cast<uint32_t>(m_rPalette.size() / 3); }
  uint8_t* get_pixel(uint32_t x, uint32_t y) { return m_rData.data() + y * get_row_bytes() + x * m_ui32Components; }
  const uint8_t* get_pixel(uint32_t x, uint32_t y) const {
    return m_rData.data() + y * get_row_bytes() + x * m_ui32Components;
  }
  // Drops pixels and palette, keeping nothing allocated.
  void clear();

  uint32_t m_ui32Width = 0;
  uint32_t m_ui32Height = 0;
  uint32_t m_ui32Depth = 0;       // bit depth as decoded (PNG: bits per sample; JPEG: 24)
  uint32_t m_ui32Alpha = 0;       // 8 when the texture has an alpha channel, else 0
  uint32_t m_ui32Components = 0;  // bytes per pixel of m_rData
  std::vector<uint8_t> m_rData;
  // RGB triples; only for an unexpanded palette picture, whose data then
  // holds one index byte per pixel (components 1).
  std::vector<uint8_t> m_rPalette;
};
