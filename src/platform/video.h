#pragma once
// Starts SDL's video part (once; harmless when it runs). Where no Wayland
// display can be reached (no XDG_RUNTIME_DIR and no absolute
// WAYLAND_DISPLAY), SDL is told to skip its Wayland driver, whose library
// would otherwise print its own complaint on stderr while SDL probes it; a
// headless run then says nothing that is not ours. SDL_VIDEODRIVER, when
// set, still decides. False with SDL's error when no driver starts.
bool start_video();
