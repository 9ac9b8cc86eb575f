#pragma once
// The graphics device as the engine sees it: a pure interface, so timeline
// and effect code never depend on a window system. The OpenGL device and its
// companions (viewport, GUI drawing interface, off-screen buffer) implement it.
#include <cstdint>

#include "math/color.h"
#include "plugin/class_key.h"
#include "plugin/plugin_object.h"

class ChunkReaderC;
class ChunkWriterC;
class RenderBufferC;

// Shared base of a device driver and its companion objects.
class DeviceComponentC : public PluginObjectC {
 public:
  DeviceComponentC* create() const override = 0;
  virtual ClassFamilyIdC get_family_id() const = 0;
  virtual ClassKeyC get_class_id() const = 0;
  virtual const char* get_class_name() const = 0;
  virtual bool is_driver() const = 0;
  // An int held for the owner.
  virtual int get_tag() const { return m_i32Tag; }
  virtual void set_tag(int tag) { m_i32Tag = tag; }
  // Companion object of the given family, or null.
  virtual DeviceComponentC* query_interface(const ClassFamilyIdC& family) = 0;
  virtual uint32_t save(ChunkWriterC* writer) = 0;
  virtual uint32_t load(ChunkReaderC* reader) = 0;

 private:
  int m_i32Tag = 0;
};

// clear_device flags; other bits are ignored.
constexpr uint32_t CLEAR_COLOR = 1;
constexpr uint32_t CLEAR_DEPTH = 2;
constexpr uint32_t CLEAR_STENCIL = 4;

// Window modes of init.
constexpr int DEVICE_MODE_CHILD = 1;
constexpr int DEVICE_MODE_WINDOWED = 2;
constexpr int DEVICE_MODE_FULLSCREEN = 3;
constexpr int DEVICE_MODE_EMBEDDED = 4;

// What pump_message hands back.
constexpr uint32_t DEVICE_MESSAGE_NONE = 0;      // nothing was pending: draw a frame
constexpr uint32_t DEVICE_MESSAGE_OTHER = 1;     // an event, handled inside the device
constexpr uint32_t DEVICE_MESSAGE_KEY = 0x0100;  // a key press (not a repeat); m_i32Key holds it
constexpr uint32_t DEVICE_QUIT_MESSAGE = 0x806E;  // Esc or window close: stop playing

struct DeviceMessageC {
  uint32_t m_ui32Message = DEVICE_MESSAGE_NONE;
  int32_t m_i32Key = 0;  // SDL keycode (SDLK_*) of a DEVICE_MESSAGE_KEY
};

class DeviceDriverC : public DeviceComponentC {
 public:
  // Opens the window and context. `parent_window` and `host` are opaque.
  virtual bool init(void* instance, void* parent_window, int child_id, int mode, int width, int height,
                    int bits_per_pixel, void* host) = 0;
  virtual void destroy() = 0;
  // Shows the frame (or finishes the render target's).
  virtual void flush() = 0;
  // Makes the device's context current and sets its viewport.
  virtual void activate() = 0;
  virtual void* get_hwnd() = 0;
  virtual bool configure() = 0;
  virtual bool set_fullscreen(int width, int height, int bits_per_pixel) = 0;
  virtual bool set_windowed() = 0;
  virtual void clear_device(uint32_t flags, const RgbaColorC& color, float depth, int32_t stencil) = 0;
  virtual void begin_draw() = 0;
  virtual void end_draw() = 0;
  // Saves the GL state once around all effects of a frame.
  virtual void begin_effects() = 0;
  virtual void end_effects() = 0;
  virtual void set_size(int x, int y, int width, int height) = 0;
  // New off-screen buffer bound to this device; the caller owns it.
  virtual RenderBufferC* create_graphics_buffer() = 0;
  // Returns the previous target; null draws to the window again.
  virtual RenderBufferC* set_render_target(RenderBufferC* target) = 0;
  virtual void* get_hdc() = 0;

  // Takes at most one pending window event and handles it; the main loop
  // draws a frame only when this answers DEVICE_MESSAGE_NONE and stops at
  // DEVICE_QUIT_MESSAGE. A driver without a window has nothing pending.
  virtual DeviceMessageC pump_message() { return {}; }
};
