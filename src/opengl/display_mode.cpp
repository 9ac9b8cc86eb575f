/*
 * Reads display 0's modes from SDL and chooses a full-screen mode among them. choose_display_mode
 * relies on the order that enumerate_display_modes builds: the desktop mode at index 0, then the
 * rest sorted by depth, then width, then height.
 */
#include "opengl/display_mode.h"

#include <SDL.h>

#include <algorithm>

namespace {
DisplayModeC from_sdl(const SDL_DisplayMode& mode) {
  DisplayModeC m;
  m.m_i32Width = mode.w;
  m.m_i32Height = mode.h;
  // Depth is the bit count of SDL's pixel format; the format itself is kept as well.
  m.m_i32BitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  m.m_i32RefreshRate = mode.refresh_rate;
  m.m_ui32Format = mode.format;
  return m;
}
}  // namespace

int choose_display_mode(const std::vector<DisplayModeC>& modes, int width, int height, int bits_per_pixel) {
  // Because of the sorting, the first match is the smallest mode of that depth that is at least as
  // large as asked.
  for (size_t i = 1; i < modes.size(); ++i) {
    const DisplayModeC& m = modes[i];
    if (m.m_i32BitsPerPixel == bits_per_pixel && static_cast<uint32_t>(m.m_i32Width) >= static_cast<uint32_t>(width) &&
        static_cast<uint32_t>(m.m_i32Height) >= static_cast<uint32_t>(height)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<DisplayModeC> enumerate_display_modes() {
  std::vector<DisplayModeC> modes;
  SDL_DisplayMode mode;
  // Without a desktop mode the list stays empty, and choose_display_mode then gives -1.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return modes;
  modes.push_back(from_sdl(mode));
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    if (SDL_GetDisplayMode(0, i, &mode) == 0) modes.push_back(from_sdl(mode));
  }
  // SDL lists the largest first; walk smallest first so the first fit is
  // the closest one. Equal sizes keep SDL's order (highest refresh first).
  std::stable_sort(modes.begin() + 1, modes.end(), [](const DisplayModeC& a, const DisplayModeC& b) {
    if (a.m_i32BitsPerPixel != b.m_i32BitsPerPixel) return a.m_i32BitsPerPixel < b.m_i32BitsPerPixel;
    if (a.m_i32Width != b.m_i32Width) return a.m_i32Width < b.m_i32Width;
    return a.m_i32Height < b.m_i32Height;
  });
  return modes;
}

int desktop_bits_per_pixel() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}
