#pragma once
// SDL's video part, started once per process and kept.
//
// Starts it unless it runs already; false, with SDL's error set, when no
// driver starts. Unless SDL_VIDEODRIVER names a driver (it always decides):
// - with an X display named in DISPLAY, only SDL's x11 driver is tried, so a
//   display that cannot be reached fails here, as it should, instead of SDL
//   falling through Wayland to its off-screen driver, whose EGL start loads
//   Mesa's GL driver and unloads it again, leaving allocations behind that
//   the leak checker can only report from frames it cannot name;
// - otherwise, where no Wayland display can be reached (no XDG_RUNTIME_DIR
//   and no absolute WAYLAND_DISPLAY), SDL's own order less Wayland, whose
//   library would print its own complaint on stderr while SDL probes it; a
//   headless run then says nothing that is not ours.
bool start_video();
