/*
 * Keeps process-wide GL window state in file-local globals: whether video has been announced, a
 * window counter, the main context, how many window contexts share it, and the next context
 * serial. create_window_context and destroy_window_context must be paired, because the share count
 * they keep decides when the main context is deleted. apply_swap_interval keeps no state and works
 * on whichever context is current.
 */
#include "opengl/gl_window.h"

#include <SDL.h>

#include "platform/debug_output.h"
#include "platform/video.h"

namespace DeviceGL {

namespace {
// Never cleared, so "class ok" is written only once per process.
bool g_bClassReady = false;
int g_i32WindowCounter = 0;
SDL_GLContext g_pMainContext = nullptr;
int g_i32ShareCount = 0;
// Starts at 1, so handed-out serials stay nonzero until the counter wraps.
uint32_t g_ui32NextSerial = 1;
}  // namespace

bool acquire_video() {
  // Started once and kept, like a registered window class: closing the
  // display would unload the GL driver under objects that may still refer
  // to it. A host that quit SDL gets it started again.
  if (!start_video()) {
    debug_printf("SDL video: %s\n", SDL_GetError());
    return false;
  }
  if (!g_bClassReady) {
    g_bClassReady = true;
    debug_output("class ok\n");
  }
  return true;
}

int window_counter() { return g_i32WindowCounter; }
void advance_window_counter() { ++g_i32WindowCounter; }

void set_window_attributes() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void* create_window_context(SDL_Window* window, uint32_t& serial) {
  set_window_attributes();
  // The first window also makes the main context, which is created without sharing.
  if (!g_pMainContext) {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    g_pMainContext = SDL_GL_CreateContext(window);
    if (!g_pMainContext) {
      debug_output("m_rMainGLRC wglCreateContext failed.");
      return nullptr;
    }
  }
  // SDL shares with whatever context is current: make it the main one.
  if (SDL_GL_MakeCurrent(window, g_pMainContext) != 0) {
    debug_output("wglMakeCurrent failed");
    return nullptr;
  }
  // Sharing is switched on just for this creation, so a later main context is not made shared.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!context) {
    debug_output("wglCreateContext failed.");
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return nullptr;
  }
  // The context is counted as soon as it exists, so the failure path below can go through
  // destroy_window_context, which lowers the count again.
  ++g_i32ShareCount;
  SDL_GL_MakeCurrent(nullptr, nullptr);
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    debug_output("wglMakeCurrent failed");
    destroy_window_context(context);
    return nullptr;
  }
  serial = g_ui32NextSerial++;
  return context;
}

void destroy_window_context(void* context) {
  SDL_GL_MakeCurrent(nullptr, nullptr);
  if (context) SDL_GL_DeleteContext(context);
  // A count already at zero stays there; the main context goes once the count reaches zero.
  if (g_i32ShareCount != 0) --g_i32ShareCount;
  if (g_i32ShareCount == 0 && g_pMainContext) {
    SDL_GL_DeleteContext(g_pMainContext);
    g_pMainContext = nullptr;
  }
}

int apply_swap_interval(bool synced, int (*set_interval)(int)) {
  static constexpr int SYNCED[] = {-1, 1};
  if (!synced) return set_interval(0) == 0 ? 0 : SWAP_INTERVAL_REFUSED;
  // Adaptive is tried first: a driver that refuses -1 but takes 1 yields 1.
  for (const int interval : SYNCED) {
    if (set_interval(interval) == 0) return interval;
  }
  return SWAP_INTERVAL_REFUSED;
}

void* main_context() { return g_pMainContext; }
int share_count() { return g_i32ShareCount; }

}  // namespace DeviceGL
