#pragma once
// SDL's video part, started once per process and kept.

// Starts it unless it runs already; false, with SDL's error set, when no
// video driver starts. With an X display named in DISPLAY and no driver
// chosen through SDL_VIDEODRIVER, only SDL's x11 driver is tried: a display
// that cannot be reached fails here, as it should, instead of SDL falling
// through Wayland to its off-screen driver, whose EGL start loads Mesa's
// GL driver and unloads it again, leaving allocations behind that the leak
// checker can only report from frames it cannot name.
bool start_sdl_video();
