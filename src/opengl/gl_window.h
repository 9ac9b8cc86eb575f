#pragma once
// Process-wide SDL and GL plumbing behind every device window: the video
// subsystem, the window counter, and the main context that all device
// contexts share textures and display lists with. Main thread only.
#include <cstdint>

struct SDL_Window;

namespace DeviceGL {

// Starts SDL's video subsystem unless it runs; writes "class ok\n" the
// first time. False when SDL has no video.
bool acquire_video();

int window_counter();
void advance_window_counter();

// Sets the attributes every device window is made with: RGBA8, depth 24,
// stencil 8, double buffer, compatibility profile.
void set_window_attributes();

// The window's own context, sharing with the main context (made from this
// window when none exists yet) and current on the window; null on failure,
// with the failure in the debug output. `serial` gets a number unique to
// this context.
void* create_window_context(SDL_Window* window, uint32_t& serial);
// Deletes a context made by create_window_context; the main context goes
// with the last one.
void destroy_window_context(void* context);

void* main_context();
int share_count();

// What apply_swap_interval answers when the driver took no interval (Xvfb
// takes none and does not throttle swaps).
constexpr int SWAP_INTERVAL_REFUSED = -100;
// Asks the current context for its swap interval through `set_interval`
// (SDL_GL_SetSwapInterval's form: 0 when taken): with `synced` adaptive
// (-1) where the driver offers it, else 1; otherwise 0. The interval taken,
// or SWAP_INTERVAL_REFUSED.
int apply_swap_interval(bool synced, int (*set_interval)(int));

}  // namespace DeviceGL
