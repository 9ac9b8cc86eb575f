#pragma once
// Off-screen buffer of the OpenGL device: a frame-buffer object (colour and
// depth/stencil renderbuffers) living in the device's context, plus, in
// BUFFER_MODE_TEXTURE, a texture that flush copies the picture into. The
// texture is shared with every device context; the frame buffer is not, so
// the buffer always works in its device's context.
#include <cstdint>

#include "device/render_buffer.h"

class OpenGLViewportC;
class OpenGLDeviceC;

class OpenGLBufferC final : public RenderBufferC {
 public:
  // `device` is not owned. The buffer starts unusable (tag 1).
  explicit OpenGLBufferC(DeviceDriverC* device = nullptr);
  ~OpenGLBufferC() override;
  OpenGLBufferC(const OpenGLBufferC&) = delete;
  OpenGLBufferC& operator=(const OpenGLBufferC&) = delete;

  OpenGLBufferC* create() const override { return new OpenGLBufferC(m_pDevice); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_GRAPHICS_BUFFER); }
  ClassKeyC get_class_id() const override { return ClassKeyC(0, 10003); }
  const char* get_class_name() const override { return "OpenGLBuffer"; }
  bool is_driver() const override { return false; }
  // FAMILY_VIEWPORT: the buffer's own viewport; anything else null.
  DeviceComponentC* query_interface(const ClassFamilyIdC& family) override;
  uint32_t save(ChunkWriterC*) override { return 0; }
  uint32_t load(ChunkReaderC*) override { return 0; }

  void set_device(DeviceDriverC* device) override { m_pDevice = device; }
  bool init(int mode, int width, int height) override;
  void flush() override;
  void bind_texture(DeviceDriverC* device, int flags) override;
  bool read_pixels(int kind, void* destination, size_t capacity) override;
  void activate() override;

  // GL name of the texture, 0 when none.
  uint32_t get_texture() const { return m_ui32Texture; }
  int get_mode() const { return m_i32Mode; }

 private:
  // The device as the OpenGL device, when it is one and has a context.
  OpenGLDeviceC* gl_device() const;
  // Makes the device's context current; false when the frame buffer is gone
  // with the context it was made in (it is then forgotten).
  bool enter_context();
  void release_surface();

  DeviceDriverC* m_pDevice;
  OpenGLViewportC* m_pViewport;
  uint32_t m_ui32Framebuffer = 0;
  uint32_t m_ui32ColorBuffer = 0;
  uint32_t m_ui32DepthStencilBuffer = 0;
  uint32_t m_ui32ContextSerial = 0;  // device context the frame buffer lives in
  int32_t m_i32Mode = BUFFER_MODE_PLAIN;
  uint32_t m_ui32Texture = 0;
};
