/*
 * Implements the OpenGL device over SDL2: init creates the window and its context, go_fullscreen
 * or fit_to_drawable sizes it, and set_size turns each window size into a viewport rectangle over
 * the layout. Drawing goes to the window unless set_render_target has put a buffer in between;
 * flush and activate follow that choice. The window carries a pointer back to its device, so
 * events that one device pulls from SDL's process-wide queue can be passed to the device that owns
 * the window. set_fullscreen stores the windowed state, and set_windowed later restores it.
 */
#include "opengl/opengl_device.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opengl/display_mode.h"
#include "opengl/gl_fbo.h"
#include "opengl/gl_window.h"
#include "opengl/opengl_buffer.h"
#include "opengl/opengl_gui_draw.h"
#include "opengl/opengl_viewport.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "plugin/builtin_class_info.h"

// Descriptor through which the plugin system creates this device class.
PluginClass::SimpleClassDescC<OpenGLDeviceC> g_rOpenGLDeviceDesc{PluginClass::OPENGL_DEVICE_CLASS_INFO};

namespace {

constexpr const char* DEVICE_DATA_KEY = "kalindro.device";
constexpr const char* NO_MODE_TEXT = "Could not find proper display settigs for fullscreen display.";
constexpr const char* MODE_REFUSED_TEXT = "Cannot change to requested fullscreen display mode.";

// Finds the device that init attached to an SDL window id; null when the window is gone or has no
// device attached.
OpenGLDeviceC* device_of_window(uint32_t window_id) {
  SDL_Window* window = SDL_GetWindowFromID(window_id);
  return window ? static_cast<OpenGLDeviceC*>(SDL_GetWindowData(window, DEVICE_DATA_KEY)) : nullptr;
}

// Puts the chosen mode on the window and switches it to full screen. The
// window is first given the mode's size itself: without a window manager
// (Xvfb) nobody else resizes it.
bool enter_fullscreen(SDL_Window* window, const DisplayModeC& chosen) {
  SDL_SetWindowPosition(window, 0, 0);
  SDL_SetWindowSize(window, chosen.m_i32Width, chosen.m_i32Height);
  SDL_DisplayMode mode{};
  mode.format = chosen.m_ui32Format;
  mode.w = chosen.m_i32Width;
  mode.h = chosen.m_i32Height;
  mode.refresh_rate = chosen.m_i32RefreshRate;
  if (SDL_SetWindowDisplayMode(window, &mode) != 0) return false;
  return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

}  // namespace

// Vsync is on unless the variable is exactly "0": unset, empty or "false" all give true.
bool vsync_from_environment() {
  const char* value = std::getenv(VSYNC_VARIABLE);
  return !value || std::strcmp(value, "0") != 0;
}

// The viewport and GUI drawing interface exist from construction, so query_interface never returns
// a null viewport even before init.
OpenGLDeviceC::OpenGLDeviceC() : m_pViewport(new OpenGLViewportC()), m_pGUIDI(new OpenGLGUIDrawInterfaceC(this)) {}

// The window goes first so that destroy can leave full screen while the window still exists; the
// viewport and drawing interface are then released by reference, not deleted.
OpenGLDeviceC::~OpenGLDeviceC() {
  if (m_pWindow) destroy();
  m_pViewport->release();
  m_pGUIDI->release();
}

DeviceComponentC* OpenGLDeviceC::query_interface(const ClassFamilyIdC& family) {
  if (family.m_ui32Family == FAMILY_VIEWPORT) {
    // While a render target is set, viewport queries reach the buffer's own viewport, so GUI
    // drawing projects into the buffer.
    if (m_pRenderTarget) return m_pRenderTarget->query_interface(family);
    return m_pViewport;
  }
  if (family.m_ui32Family == FAMILY_GUI_DRAW) return m_pGUIDI;
  return nullptr;
}

bool OpenGLDeviceC::go_fullscreen(int width, int height, int bits_per_pixel) {
  // A depth of 0 means the desktop's current depth.
  if (bits_per_pixel == 0) bits_per_pixel = desktop_bits_per_pixel();
  const std::vector<DisplayModeC> modes = enumerate_display_modes();
  const int chosen = choose_display_mode(modes, width, height, bits_per_pixel);
  const char* failure = nullptr;
  // A negative index means no listed mode fits the request.
  if (chosen < 0) {
    failure = NO_MODE_TEXT;
  } else if (!enter_fullscreen(m_pWindow, modes[chosen])) {
    failure = MODE_REFUSED_TEXT;
  }
  // On any failure the window is destroyed as well, so init's caller gets no half-made full-screen
  // window.
  if (failure) {
    show_message_box("Error!", failure, MessageIconE::STOP);
    destroy_window();
    return false;
  }
  // init created the window hidden for full screen; it is shown only now, once it is on the new
  // mode, and a device set hidden stays hidden.
  if (!m_bHidden) {
    SDL_ShowWindow(m_pWindow);
    SDL_RaiseWindow(m_pWindow);
  }
  // Tells destroy that it must leave full screen first.
  m_bDisplayChanged = true;
  return true;
}

bool OpenGLDeviceC::init(void*, void*, int, int mode, int width, int height, int bits_per_pixel, void* host) {
  // Calling init again replaces any earlier window.
  if (m_pWindow) destroy();
  if (!DeviceGL::acquire_video()) return false;

  // Modes outside the window range still count as a device: the counter is advanced and mode and
  // host are stored, but there is no window or context, so make_current and flush do nothing.
  if (mode < DEVICE_MODE_CHILD || mode > DEVICE_MODE_EMBEDDED) {
    // No window in any other mode.
    DeviceGL::advance_window_counter();
    m_i32Mode = mode;
    m_pHost = host;
    return true;
  }

  char title[256];
  std::snprintf(title, sizeof title, "Kalindro Player %d", DeviceGL::window_counter());
  Uint32 flags = SDL_WINDOW_OPENGL;
  // A full-screen window stays hidden until go_fullscreen has switched the mode, so the desktop
  // never shows it at the wrong size.
  if (m_bHidden || mode == DEVICE_MODE_FULLSCREEN) flags |= SDL_WINDOW_HIDDEN;
  if (mode == DEVICE_MODE_WINDOWED) flags |= SDL_WINDOW_RESIZABLE;
  if (mode != DEVICE_MODE_WINDOWED) flags |= SDL_WINDOW_BORDERLESS;
  DeviceGL::set_window_attributes();
  // SDL needs a size of at least 1, so a zero or negative width or height becomes 1.
  m_pWindow = SDL_CreateWindow(title, 0, 0, width > 0 ? width : 1, height > 0 ? height : 1, flags);
  if (!m_pWindow) {
    debug_output("set pixel format failed.");
    return false;
  }
  m_pGLContext = DeviceGL::create_window_context(m_pWindow, m_ui32ContextSerial);
  if (!m_pGLContext) {
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    return false;
  }
  // Lets device_of_window find this device from event window ids.
  SDL_SetWindowData(m_pWindow, DEVICE_DATA_KEY, this);
  int double_buffer = 0;
  // The actual double-buffer setting is read back, because flush, refresh_drawable and
  // read_frame_bottom_up each act on it.
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffer);
  m_bDoubleBuffered = double_buffer != 0;
  // A refusal is harmless: frames are then shown as the driver likes.
  m_i32SwapInterval = DeviceGL::apply_swap_interval(m_bVsync, SDL_GL_SetSwapInterval);
  debug_output("Device Create\n");

  if (mode == DEVICE_MODE_FULLSCREEN && !go_fullscreen(width, height, bits_per_pixel)) return false;
  // Stored before the first fit so that set_size works by the new mode.
  m_i32Mode = mode;
  // A child window is placed and sized by its host through set_size, so it is not fitted here.
  if (mode != DEVICE_MODE_CHILD) fit_to_drawable();

  DeviceGL::advance_window_counter();
  m_pHost = host;
  return true;
}

void OpenGLDeviceC::refresh_drawable() {
  // Mesa's software rasteriser takes a new window size only at a swap; the
  // picture of a window that just changed size is undefined anyway.
  if (m_bDoubleBuffered && make_current()) SDL_GL_SwapWindow(m_pWindow);
}

void OpenGLDeviceC::fit_to_drawable() {
  refresh_drawable();
  int w = 0;
  int h = 0;
  // The drawable size in pixels can differ from the window size on scaled displays, so the
  // viewport follows the drawable.
  SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
  m_pViewport->set_dimension(0, 0, w, h);
  set_size(0, 0, w, h);
}

void OpenGLDeviceC::destroy_window() {
  if (!m_pWindow) return;
  DeviceGL::destroy_window_context(m_pGLContext);
  SDL_DestroyWindow(m_pWindow);
  m_pWindow = nullptr;
  m_pGLContext = nullptr;
  // A serial of 0 tells buffers made in this context that their frame buffer is gone.
  m_ui32ContextSerial = 0;
  debug_output("Device Destroy\n");
}

void OpenGLDeviceC::destroy() {
  if (m_bDisplayChanged) {
    // Full screen is left before the window is destroyed, so SDL can give the display back its
    // desktop mode.
    if (m_pWindow) SDL_SetWindowFullscreen(m_pWindow, 0);
    m_bDisplayChanged = false;
  }
  destroy_window();
}

void OpenGLDeviceC::flush() {
  // With a render target set, the target flushes and the window is not swapped.
  if (m_pRenderTarget) {
    m_pRenderTarget->flush();
  } else if (m_pWindow && m_pGLContext) {
    // A single-buffered surface (SDL's offscreen driver) only renders when
    // the commands are finished.
    if (m_bDoubleBuffered) {
      SDL_GL_SwapWindow(m_pWindow);
    } else {
      glFinish();
    }
  }
}

bool OpenGLDeviceC::make_current() {
  if (!m_pWindow || !m_pGLContext) return false;
  return SDL_GL_MakeCurrent(m_pWindow, m_pGLContext) == 0;
}

void OpenGLDeviceC::activate() {
  // When the context cannot be made current, any current context is released, so later GL calls do
  // not draw into another device's window.
  if (!make_current()) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return;
  }
  // Frame buffer 0 is bound so that drawing goes to the window and not to an off-screen buffer
  // left bound by a render target.
  if (const GLFramebufferApiC* api = gl_framebuffer_api()) api->m_pBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, m_pViewport->get_width(), m_pViewport->get_height());
  m_pViewport->activate();
}

void* OpenGLDeviceC::get_hwnd() { return m_pWindow; }

void* OpenGLDeviceC::get_hdc() { return m_pWindow; }

bool OpenGLDeviceC::configure() {
  if (!make_current()) return false;
  auto text_of = [](GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  std::string extensions = text_of(GL_EXTENSIONS);
  // One extension per line in the message box.
  for (char& c : extensions) {
    if (c == ' ') c = '\n';
  }
  const std::string text = "VENDOR:\n" + text_of(GL_VENDOR) + "\n\nRENDERER:\n" + text_of(GL_RENDERER) +
                           "\n\nVERSION:\n" + text_of(GL_VERSION) + "\n\nEXTENSIONS:\n" + extensions;
  show_message_box("OpenGL Device Driver", text.c_str(), MessageIconE::INFORMATION);
  return true;
}

// The window's position, size and flags are read before the switch but stored only after it
// succeeds, so a refused mode keeps any earlier saved state.
bool OpenGLDeviceC::set_fullscreen(int width, int height, int bits_per_pixel) {
  if (!m_pWindow) return false;
  if (bits_per_pixel == 0) bits_per_pixel = desktop_bits_per_pixel();
  const std::vector<DisplayModeC> modes = enumerate_display_modes();
  const int chosen = choose_display_mode(modes, width, height, bits_per_pixel);
  if (chosen < 0) {
    show_message_box("Error!", NO_MODE_TEXT, MessageIconE::STOP);
    return false;
  }
  int32_t rect[4];
  SDL_GetWindowPosition(m_pWindow, &rect[0], &rect[1]);
  SDL_GetWindowSize(m_pWindow, &rect[2], &rect[3]);
  const Uint32 flags = SDL_GetWindowFlags(m_pWindow);
  if (!enter_fullscreen(m_pWindow, modes[chosen])) {
    show_message_box("Error!", MODE_REFUSED_TEXT, MessageIconE::STOP);
    return false;
  }
  m_bDisplayChanged = true;
  m_rSavedViewport = m_pViewport->get_viewport();
  m_i32SavedMode = m_i32Mode;
  m_i32Mode = DEVICE_MODE_FULLSCREEN;
  m_ui32SavedFlags = flags;
  for (int i = 0; i < 4; ++i) m_i32SavedRect[i] = rect[i];
  SDL_ShowWindow(m_pWindow);
  SDL_RaiseWindow(m_pWindow);
  fit_to_drawable();
  return true;
}

bool OpenGLDeviceC::set_windowed() {
  if (!m_pWindow) return false;
  // Returns to the desktop mode first, then restores the border, position, size, viewport and mode
  // saved by set_fullscreen.
  if (m_bDisplayChanged) {
    SDL_SetWindowFullscreen(m_pWindow, 0);
    m_bDisplayChanged = false;
  }
  m_i32Mode = m_i32SavedMode;
  SDL_SetWindowBordered(m_pWindow, (m_ui32SavedFlags & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowPosition(m_pWindow, m_i32SavedRect[0], m_i32SavedRect[1]);
  SDL_SetWindowSize(m_pWindow, m_i32SavedRect[2], m_i32SavedRect[3]);
  m_pViewport->set_dimension(0, 0, m_i32SavedRect[2], m_i32SavedRect[3]);
  m_pViewport->set_viewport(m_rSavedViewport);
  // A window that was hidden before full screen stays hidden.
  if (!(m_ui32SavedFlags & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(m_pWindow);
  fit_to_drawable();
  return true;
}

void OpenGLDeviceC::clear_device(uint32_t flags, const RgbaColorC& color, float depth, int32_t stencil) {
  if (!m_pGLContext) return;
  GLbitfield mask = 0;
  if (flags & CLEAR_COLOR) {
    glClearColor(color.r, color.g, color.b, color.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & CLEAR_DEPTH) {
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & CLEAR_STENCIL) {
    glClearStencil(stencil);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // The scissor test would limit glClear to its box, so it is switched off for the clear and
  // switched back on only if it was on.
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glDisable(GL_SCISSOR_TEST);
  if (mask) glClear(mask);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Must be paired with end_effects: the pushed attributes and both matrices are popped there, and
// both calls leave MODELVIEW current.
void OpenGLDeviceC::begin_effects() {
  if (!m_pGLContext) return;
  glDepthMask(GL_TRUE);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void OpenGLDeviceC::end_effects() {
  if (!m_pGLContext) return;
  glDepthMask(GL_FALSE);
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void OpenGLDeviceC::set_size(int x, int y, int width, int height) {
  // A child window is sized by its host, so the picture keeps its scale and shows more or less of
  // the layout as the window changes.
  if (m_i32Mode == DEVICE_MODE_CHILD) {
    if (m_pWindow) {
      SDL_SetWindowPosition(m_pWindow, x, y);
      SDL_SetWindowSize(m_pWindow, width > 0 ? width : 1, height > 0 ? height : 1);
      refresh_drawable();
    }
    // The picture keeps its scale and grows symmetrically.
    const Vec2C growth = m_pViewport->delta_client_to_layout(
        Vec2C((width - m_pViewport->get_width()) * 0.5f, (height - m_pViewport->get_height()) * 0.5f));
    Rect2C v = m_pViewport->get_viewport();
    v.min -= growth;
    v.max += growth;
    m_pViewport->set_viewport(v);
  } else {
    // Fit the layout into the window, centred, aspect kept; the rest are bars.
    const Rect2C layout = m_pViewport->get_layout();
    const double lw = std::abs(static_cast<double>(layout.max.x) - layout.min.x);
    const double lh = std::abs(static_cast<double>(layout.max.y) - layout.min.y);
    // An empty layout or window (minimised) has nothing to fit.
    if (lw > 0.0 && lh > 0.0 && width > 0 && height > 0) {
      double c = 0.0;
      double d = 0.0;
      // The dimension with more room gets bars. For an 800x600 window and a 400x400 layout,
      // 800/400 ≥ 600/400 gives c = 800*400/600 ≈ 533.3 and d = 400; then f ≈ 66.7 and g = 0, so
      // the viewport runs from about (-66.7, 0) to (466.7, 400), with bars left and right.
      if (width / lw >= height / lh) {
        c = width * lh / height;
        d = lh;
      } else {
        c = lw;
        d = height * lw / width;
      }
      const double f = c * 0.5 - lw * 0.5;
      const double g = d * 0.5 - lh * 0.5;
      m_pViewport->set_viewport(Rect2C(Vec2C(static_cast<float>(-f), static_cast<float>(-g)),
                                       Vec2C(static_cast<float>(c - f), static_cast<float>(d - g))));
    }
  }
  // glViewport is called only when this device's context is current, so another device's viewport
  // is never changed.
  if (m_pGLContext && SDL_GL_GetCurrentContext() == m_pGLContext) glViewport(0, 0, width, height);
  m_pViewport->set_dimension(x, y, width, height);
}

RenderBufferC* OpenGLDeviceC::create_graphics_buffer() { return new OpenGLBufferC(this); }

// Returns the earlier target so the caller can restore it; clearing the target returns null and
// puts drawing back on the window.
RenderBufferC* OpenGLDeviceC::set_render_target(RenderBufferC* target) {
  if (target) {
    RenderBufferC* previous = m_pRenderTarget;
    m_pRenderTarget = target;
    target->activate();
    return previous;
  }
  m_pRenderTarget = nullptr;
  activate();
  return nullptr;
}

DeviceMessageC OpenGLDeviceC::pump_message() {
  SDL_Event event;
  // Without SDL video, or with an empty queue, the default message is returned.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_PollEvent(&event) == 0) return {};
  return handle_event(event);
}

DeviceMessageC OpenGLDeviceC::handle_event(const SDL_Event& event) {
  DeviceMessageC message;
  message.m_ui32Message = DEVICE_MESSAGE_OTHER;
  const uint32_t own_id = m_pWindow ? SDL_GetWindowID(m_pWindow) : 0;
  // A child window belongs to a host: quit, close and Escape never end it.
  const bool editor_child = m_i32Mode == DEVICE_MODE_CHILD;
  switch (event.type) {
    case SDL_QUIT:
      if (!editor_child) message.m_ui32Message = DEVICE_QUIT_MESSAGE;
      break;
    case SDL_WINDOWEVENT:
      // SDL has one event queue for the process, so this device may pull a resize meant for
      // another device's window; that device handles it.
      if (event.window.windowID != own_id) {
        // Another device's window: let it follow its own size.
        OpenGLDeviceC* other = device_of_window(event.window.windowID);
        if (other && other != this && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          other->handle_event(event);
        }
        break;
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !editor_child) {
        fit_to_drawable();
      } else if (event.window.event == SDL_WINDOWEVENT_CLOSE && !editor_child) {
        message.m_ui32Message = DEVICE_QUIT_MESSAGE;
      }
      break;
    case SDL_KEYDOWN:
      // Keys sent to an unfocused window carry no window id.
      if (event.key.repeat || (event.key.windowID != own_id && event.key.windowID != 0)) break;
      if (event.key.keysym.sym == SDLK_ESCAPE && !editor_child) {
        message.m_ui32Message = DEVICE_QUIT_MESSAGE;
      } else {
        message.m_ui32Message = DEVICE_MESSAGE_KEY;
        message.m_i32Key = event.key.keysym.sym;
      }
      break;
    default:
      break;
  }
  return message;
}

bool OpenGLDeviceC::read_frame_bottom_up(std::vector<uint8_t>& rgb, int& width, int& height) {
  if (!make_current()) return false;
  SDL_GL_GetDrawableSize(m_pWindow, &width, &height);
  if (width <= 0 || height <= 0) return false;
  const GLFramebufferApiC* api = gl_framebuffer_api();
  GLint framebuffer = 0;
  if (api) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Binds the window's frame buffer for the read and restores the earlier binding afterwards.
    api->m_pBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glFinish();
  GLint read_buffer = 0;
  GLint alignment = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Double-buffered frames are still in the back buffer before flush swaps them.
  glReadBuffer(m_bDoubleBuffered ? GL_BACK : GL_FRONT);
  // Rows are packed without padding so that the vector's width*3 bytes per row match; for width 5
  // a row is 15 bytes, which the default alignment of 4 would pad to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  rgb.resize(static_cast<size_t>(width) * 3 * height);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glReadBuffer(static_cast<GLenum>(read_buffer));
  if (api) api->m_pBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  return true;
}

bool OpenGLDeviceC::read_frame_rgb(std::vector<uint8_t>& rgb, int& width, int& height) {
  std::vector<uint8_t> bottom_up;
  if (!read_frame_bottom_up(bottom_up, width, height)) return false;
  const size_t row = static_cast<size_t>(width) * 3;
  rgb.resize(bottom_up.size());
  for (int y = 0; y < height; ++y) {
    // Output row y comes from input row height-1-y; for a height of 3, row 0 takes row 2 and row 2
    // takes row 0.
    std::copy_n(bottom_up.begin() + static_cast<ptrdiff_t>(row * (height - 1 - y)), row,
                rgb.begin() + static_cast<ptrdiff_t>(row * y));
  }
  return true;
}

int OpenGLDeviceC::get_window_counter() { return DeviceGL::window_counter(); }
void* OpenGLDeviceC::get_main_context() { return DeviceGL::main_context(); }
int OpenGLDeviceC::get_share_count() { return DeviceGL::share_count(); }
