#pragma once
// The OpenGL device driver over SDL2: owns its window, the window's GL
// context, its viewport and its GUI drawing interface. Every device window's
// context shares textures and display lists with one process-wide main
// context that lives as long as at least one device window does.
// Single-threaded: everything runs on the thread that called init.
#include <cstdint>
#include <vector>

#include "device/device_driver.h"
#include "math/rect.h"
#include "plugin/class_desc.h"

class OpenGLViewportC;
class OpenGLGUIDrawInterfaceC;
struct SDL_Window;
union SDL_Event;

class OpenGLDeviceC final : public DeviceDriverC {
 public:
  OpenGLDeviceC();
  // Destroys the window if it still exists; a render target is not released.
  ~OpenGLDeviceC() override;
  OpenGLDeviceC(const OpenGLDeviceC&) = delete;
  OpenGLDeviceC& operator=(const OpenGLDeviceC&) = delete;

  OpenGLDeviceC* create() const override { return new OpenGLDeviceC(); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_DEVICE_DRIVER); }
  ClassKeyC get_class_id() const override { return OPENGL_DEVICE_CLASS_ID; }
  const char* get_class_name() const override { return "OpenGL Device Driver"; }
  bool is_driver() const override { return true; }
  // FAMILY_VIEWPORT: the render target's viewport while one is set, else the
  // device's; FAMILY_GUI_DRAW: the drawing interface; anything else null.
  DeviceComponentC* query_interface(const ClassFamilyIdC& family) override;
  uint32_t save(ChunkWriterC*) override { return 0; }
  uint32_t load(ChunkReaderC*) override { return 0; }

  // `instance` and `host` are opaque and only stored; `parent_window` is
  // unused (SDL windows are never embedded). Mode 2: a window of
  // width x height titled "Kalindro Player %d"; mode 3: full screen over the
  // chosen display mode; modes 1 and 4: a borderless window that set_size
  // places. False when no window with a current context could be made.
  bool init(void* instance, void* parent_window, int child_id, int mode, int width, int height,
            int bits_per_pixel, void* host) override;
  void destroy() override;
  void flush() override;
  void activate() override;
  // The SDL_Window, or null.
  void* get_hwnd() override;
  // No dialog on this platform: writes the GL strings to the debug output.
  bool configure() override;
  bool set_fullscreen(int width, int height, int bits_per_pixel) override;
  bool set_windowed() override;
  void clear_device(uint32_t flags, const RgbaColorC& color, float depth, int32_t stencil) override;
  void begin_draw() override {}
  void end_draw() override {}
  void begin_effects() override;
  void end_effects() override;
  void set_size(int x, int y, int width, int height) override;
  RenderBufferC* create_graphics_buffer() override;
  RenderBufferC* set_render_target(RenderBufferC* target) override;
  // The drawable: the SDL_Window, or null.
  void* get_hdc() override;
  // The window's SDL_GLContext, or null.
  void* get_gl_context() const { return m_pGLContext; }

  // Set before init: the window is created hidden. Under an X server it still
  // has a full GL context; read_frame_rgb reads what was drawn.
  void set_hidden(bool hidden) { m_bHidden = hidden; }
  // Set before init: frames go to the screen in step with its refresh (swap
  // interval 1, adaptive where the driver offers it) instead of at once
  // (0, the default: for rendering and measuring).
  void set_vsync(bool vsync) { m_bVsync = vsync; }
  // The swap interval the driver took at init, or
  // DeviceGL::SWAP_INTERVAL_REFUSED.
  int get_swap_interval() const { return m_i32SwapInterval; }
  // Takes at most one pending window event and handles it. DEVICE_MESSAGE_NONE
  // means nothing was pending. Events are process-wide on SDL: key and close
  // events of another window come back as DEVICE_MESSAGE_OTHER.
  DeviceMessageC pump_message() override;
  // Reads the window's current drawing buffer (before flush), 8-bit RGB,
  // top row first, after finishing all drawing. Makes the window's context
  // current. False without a window.
  bool read_frame_rgb(std::vector<uint8_t>& rgb, int& width, int& height);
  // The same with the rows bottom first, as GL holds them: no copy to turn
  // the picture over, for writers that take rows in either order.
  bool read_frame_bottom_up(std::vector<uint8_t>& rgb, int& width, int& height);
  // Makes the window's context current without touching viewport or
  // frame-buffer binding; false without a context.
  bool make_current();
  // Changes whenever the window gets a new context; 0 without one.
  uint32_t get_context_serial() const { return m_ui32ContextSerial; }
  bool is_double_buffered() const { return m_bDoubleBuffered; }
  int get_mode() const { return m_i32Mode; }

  // Process-wide state, for the host and for tests.
  static int get_window_counter();
  static void* get_main_context();
  static int get_share_count();

 private:
  DeviceMessageC handle_event(const SDL_Event& event);
  // Releases the context (and the main context with the last window) and
  // destroys the window; the display mode is left alone.
  void destroy_window();
  // The display mode nearest the asked one, the window shown on it; false,
  // with the error shown and the window gone, when there is none.
  bool go_fullscreen(int width, int height, int bits_per_pixel);
  // Sets the size from the drawable SDL actually gave.
  void fit_to_drawable();
  void refresh_drawable();

  SDL_Window* m_pWindow = nullptr;
  void* m_pGLContext = nullptr;
  uint32_t m_ui32ContextSerial = 0;
  bool m_bDoubleBuffered = false;
  bool m_bHidden = false;
  bool m_bVsync = false;
  int32_t m_i32SwapInterval = 0;
  // Saved by set_fullscreen for set_windowed.
  uint32_t m_ui32SavedFlags = 0;
  int32_t m_i32SavedMode = 0;
  int32_t m_i32SavedRect[4] = {0, 0, 0, 0};
  Rect2C m_rSavedViewport;
  int32_t m_i32Mode = 0;
  bool m_bDisplayChanged = false;
  OpenGLViewportC* m_pViewport;
  OpenGLGUIDrawInterfaceC* m_pGUIDI;
  void* m_pHost = nullptr;
  RenderBufferC* m_pRenderTarget = nullptr;
};

// What a player wants for its window: synced to the display unless the
// environment variable KALINDRO_VSYNC is "0".
constexpr const char* VSYNC_VARIABLE = "KALINDRO_VSYNC";
bool vsync_from_environment();

// Descriptor of the OpenGL device; the host registers it.
extern PluginClass::SimpleClassDescC<OpenGLDeviceC> g_rOpenGLDeviceDesc;
