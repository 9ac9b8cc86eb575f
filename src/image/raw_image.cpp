/*
 * Builds zero-filled 8-bit pictures, marking alpha for 2 or 4 components, and releases their
 * memory.
 */
#include "image/raw_image.h"

RawImageC RawImageC::make(uint32_t width, uint32_t height, uint32_t components) {
  RawImageC image;
  image.m_ui32Width = width;
  image.m_ui32Height = height;
  image.m_ui32Depth = 8;
  image.m_ui32Components = components;
  image.m_ui32Alpha = (components == 2 || components == 4) ? 8 : 0;
  image.m_rData.assign(static_cast<size_t>(width) * height * components, 0);
  return image;
}

void RawImageC::clear() {
  // Swapping with empty vectors frees the capacity too.
  std::vector<uint8_t>().swap(m_rData);
  std::vector<uint8_t>().swap(m_rPalette);
}
