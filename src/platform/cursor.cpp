#include "platform/cursor.h"

#include <SDL.h>

#include "platform/sdl_video.h"

namespace {

int g_i32DisplayCount = 0;

}  // namespace

int show_cursor(bool show) {
  g_i32DisplayCount += show ? 1 : -1;
  // SDL forgets a hidden cursor when its video part starts, so start it
  // here, before the player's windows do.
  start_sdl_video();
  SDL_ShowCursor(g_i32DisplayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_i32DisplayCount;
}
