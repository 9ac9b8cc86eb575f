#pragma once
// Off-screen drawing surface of a device. The tag (get_tag) is 1 while the
// buffer is unusable and 0 after a successful init. The caller owns the
// buffer and takes it out of the device (set_render_target(null)) before
// releasing it.
#include <cstddef>

#include "device/device_driver.h"

// init modes
constexpr int BUFFER_MODE_PLAIN = 0;
constexpr int BUFFER_MODE_TEXTURE = 1;  // flush copies the picture into a texture

// read_pixels kinds
constexpr int BUFFER_PIXELS_RGB = 1;      // 3 bytes a pixel
constexpr int BUFFER_PIXELS_RGBA = 2;     // 4 bytes a pixel
constexpr int BUFFER_PIXELS_ALPHA = 3;    // 1 byte a pixel
constexpr int BUFFER_PIXELS_DEPTH = 4;    // 1 float a pixel
constexpr int BUFFER_PIXELS_STENCIL = 5;  // 1 byte a pixel

class RenderBufferC : public DeviceComponentC {
 public:
  virtual void set_device(DeviceDriverC* device) = 0;
  // (Re)creates the surface. The size actually obtained is the size of the
  // buffer's viewport afterwards. False leaves the buffer unusable.
  virtual bool init(int mode, int width, int height) = 0;
  // Finishes drawing; in BUFFER_MODE_TEXTURE copies the picture into the texture.
  virtual void flush() = 0;
  // Binds the texture; nothing unless `device` is the OpenGL device and a
  // texture exists. `flags` is ignored.
  virtual void bind_texture(DeviceDriverC* device, int flags) = 0;
  // Reads the whole buffer, bottom row first, into `destination` of
  // `capacity` bytes. Reads nothing and returns false for an unknown kind, an
  // unusable buffer or a destination smaller than width x height x the
  // kind's size.
  virtual bool read_pixels(int kind, void* destination, size_t capacity) = 0;
  // Makes the buffer the drawing surface and applies its viewport.
  virtual void activate() = 0;
};
