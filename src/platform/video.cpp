#include "platform/video.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

bool wayland_reachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat folder {};
  return runtime && runtime[0] == '/' && ::stat(runtime, &folder) == 0 && S_ISDIR(folder.st_mode);
}

}  // namespace

bool start_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (!wayland_reachable()) {
    // SDL's own order, less Wayland; a hint at normal priority gives way
    // to SDL_VIDEODRIVER.
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string name = SDL_GetVideoDriver(i);
      if (name != "wayland") drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
