#include "platform/video.h"

#include <SDL.h>

// Windows has one video driver worth trying; SDL_VIDEODRIVER still decides.
bool start_video() { return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
