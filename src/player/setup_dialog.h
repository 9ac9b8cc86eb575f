#pragma once
// The setup dialog shown before anything loads: full screen or window, the
// full-screen resolution, and "play", "exit" or "www" (the production's web
// page). Modal; it runs its own event loop on the calling thread.
#include <cstdint>

#include "player/resolution_table.h"

// The production's web page, opened by "www".
inline constexpr const char* PRODUCTION_WEB_ADDRESS = "https://kalindro.example/quirn";

struct SetupChoiceC {
  bool m_bFullscreen = false;
  int32_t m_i32ResolutionIndex = DEFAULT_RESOLUTION_INDEX;
};

// Shows the dialog with "Fullscreen" ticked and the entry at
// choice.m_i32ResolutionIndex selected (none when outside the table).
// "play" writes the box and the selection (-1 for none) into `choice` and
// answers true; "exit", Esc and closing the window answer false and leave
// `choice` alone. Enter presses the push button with the focus, else "play".
//
// When no dialog can be shown (see dialog_windows_available: headless or no
// display) it answers true at once and leaves `choice` as it came, so
// scripts and tests play in a window at the caller's resolution.
bool show_setup_dialog(SetupChoiceC& choice);
