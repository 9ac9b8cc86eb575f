/*
 * Chooses SDL's video driver from the environment before starting SDL video: x11 when DISPLAY is
 * set, otherwise SDL's list less wayland when no Wayland socket looks reachable, otherwise SDL's
 * own choice.
 */
#include "platform/video.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

bool wayland_reachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  // An absolute WAYLAND_DISPLAY is taken as reachable; otherwise only the existence of
  // XDG_RUNTIME_DIR as a folder is checked.
  if (display && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat folder {};
  return runtime && runtime[0] == '/' && ::stat(runtime, &folder) == 0 && S_ISDIR(folder.st_mode);
}

std::string drivers_without_wayland() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    // Builds a comma-separated list in SDL's order, such as "x11,offscreen,dummy".
    if (name != "wayland") drivers += (drivers.empty() ? "" : ",") + name;
  }
  return drivers;
}

}  // namespace

bool start_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Hints at default priority give way to SDL_VIDEODRIVER.
  const char* x_display = std::getenv("DISPLAY");
  if (x_display && *x_display) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
  } else if (!wayland_reachable()) {
    const std::string drivers = drivers_without_wayland();
    // An empty list means wayland was SDL's only driver, so no hint is set.
    if (!drivers.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
