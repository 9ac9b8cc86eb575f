#include "platform/sdl_video.h"

#include <SDL.h>

#include <cstdlib>

bool start_sdl_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const char* display = std::getenv("DISPLAY");
  // Default priority: a driver named in the environment still wins.
  if (display != nullptr && *display != '\0') SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
