// The off-screen buffer: a frame-buffer object in the device's context with
// a texture that flush fills.
#include "opengl/opengl_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "support/null_device.h"

namespace {

struct BufferDeleterC {
  void operator()(RenderBufferC* b) const { b->release(); }
};
using BufferPtrT = std::unique_ptr<RenderBufferC, BufferDeleterC>;

OpenGLViewportC* viewport_of_buffer(RenderBufferC& buffer) {
  return static_cast<OpenGLViewportC*>(buffer.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
}

// Draws into the buffer what a "Scene to Image" would: the buffer as target,
// its layout and viewport over its whole size, a clear and the left half of
// the layout in `left`, then flush and back to the window.
void draw_into(OpenGLDeviceC& device, RenderBufferC& buffer, const RgbaColorC& background, const RgbC& left,
               bool flush = true) {
  RenderBufferC* previous = device.set_render_target(&buffer);
  ViewportInterfaceC* v = viewport_of(device);
  const Rect2C all = box(0, 0, static_cast<float>(v->get_width()), static_cast<float>(v->get_height()));
  v->set_layout(all);
  v->set_viewport(all);
  device.begin_draw();
  device.clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, background, 0.5f, 7);
  device.begin_effects();
  draw_quad_effect(device, all, box(0, 0, all.max.x * 0.5f, all.max.y), left);
  device.end_effects();
  device.end_draw();
  if (flush) device.flush();
  device.set_render_target(previous);
}

// Draws the bound texture over the whole 640 x 480 layout of the window.
void draw_texture_over_layout(OpenGLDeviceC& device, RenderBufferC& buffer) {
  viewport_of(device)->set_ortho(box(0, 0, 640, 480), 0, 640, 480, 0, -1, 1);
  glEnable(GL_TEXTURE_2D);
  buffer.bind_texture(&device, 0x30);
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(640, 0);
  glTexCoord2f(1, 1);
  glVertex2f(640, 480);
  glTexCoord2f(0, 1);
  glVertex2f(0, 480);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

GLint bound_texture() {
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

TEST(OpenGLBuffer, FreshBufferIsUnusableAndDoesNothing) {
  OpenGLDeviceC device;
  BufferPtrT buffer(device.create_graphics_buffer());
  ASSERT_NE(dynamic_cast<OpenGLBufferC*>(buffer.get()), nullptr);
  EXPECT_EQ(buffer->get_tag(), 1);
  EXPECT_EQ(buffer->get_family_id().m_ui32Family, FAMILY_GRAPHICS_BUFFER);
  EXPECT_TRUE(buffer->get_class_id() == ClassKeyC(0, 10003));
  EXPECT_STREQ(buffer->get_class_name(), "OpenGLBuffer");
  EXPECT_FALSE(buffer->is_driver());
  EXPECT_NE(buffer->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), nullptr);
  EXPECT_EQ(buffer->query_interface(ClassFamilyIdC(FAMILY_GUI_DRAW)), nullptr);
  buffer->flush();
  buffer->activate();
  uint8_t pixels[16] = {};
  EXPECT_FALSE(buffer->read_pixels(BUFFER_PIXELS_RGB, pixels, sizeof pixels));
}

TEST(OpenGLBuffer, InitFailuresLeaveTheBufferUnusable) {
  OpenGLDeviceC unopened;
  NullDeviceC impostor;  // poses as the OpenGL device but has no GL
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  struct CaseC {
    std::string m_sName;
    DeviceDriverC* m_pDevice;
    int m_i32Width;
    int m_i32Height;
  };
  const std::vector<CaseC> cases = {
      {"no device", nullptr, 32, 32},
      {"device without a window", &unopened, 32, 32},
      {"not the OpenGL device", &impostor, 32, 32},
      {"zero width", &device, 0, 32},
      {"negative height", &device, 32, -4},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    OpenGLBufferC buffer(c.m_pDevice);
    EXPECT_FALSE(buffer.init(BUFFER_MODE_TEXTURE, c.m_i32Width, c.m_i32Height));
    EXPECT_EQ(buffer.get_tag(), 1);
    EXPECT_EQ(buffer.get_texture(), 0u);
    uint8_t pixels[4096] = {};
    EXPECT_FALSE(buffer.read_pixels(BUFFER_PIXELS_RGB, pixels, sizeof pixels));
  }
}

TEST(OpenGLBuffer, InitReportsItsSizeAndTexture) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 100, 60));
  EXPECT_EQ(buffer.get_tag(), 0);
  EXPECT_EQ(viewport_of_buffer(buffer)->get_width(), 100);
  EXPECT_EQ(viewport_of_buffer(buffer)->get_height(), 60);
  const GLuint first = buffer.get_texture();
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(glIsTexture(first));
  GLint w = 0;
  glBindTexture(GL_TEXTURE_2D, first);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 100);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Again at another size: the old texture goes.
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 32, 16));
  EXPECT_EQ(viewport_of_buffer(buffer)->get_width(), 32);
  EXPECT_EQ(viewport_of_buffer(buffer)->get_height(), 16);
  EXPECT_NE(buffer.get_texture(), 0u);
  EXPECT_FALSE(glIsTexture(first) && first != buffer.get_texture());

  // Plain mode keeps no texture, and binding it binds nothing.
  ASSERT_TRUE(buffer.init(BUFFER_MODE_PLAIN, 32, 16));
  EXPECT_EQ(buffer.get_texture(), 0u);
  buffer.bind_texture(&device, 0);
  EXPECT_EQ(bound_texture(), 0);
}

TEST(OpenGLBuffer, RenderTargetRedirectsDrawingAndTheViewport) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 640, 480, 640, 480));
  begin_frame(device, RgbaColorC(0, 0, 1, 1));
  end_frame(device);
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 64, 32));
  OpenGLBufferC other(&device);
  ASSERT_TRUE(other.init(BUFFER_MODE_PLAIN, 8, 8));

  EXPECT_EQ(device.set_render_target(&buffer), nullptr);
  EXPECT_EQ(device.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), viewport_of_buffer(buffer));
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{0, 0, 64, 32}));
  EXPECT_EQ(device.set_render_target(&other), &buffer);
  EXPECT_EQ(device.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), viewport_of_buffer(other));
  EXPECT_EQ(device.set_render_target(nullptr), nullptr);
  EXPECT_EQ(device.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), viewport_of(device));
  EXPECT_EQ(device.set_render_target(nullptr), nullptr);

  draw_into(device, buffer, RgbaColorC(1, 0, 0, 1), GREEN);
  // The window kept its own picture.
  const FrameC f = read_frame(device);
  EXPECT_TRUE(row_is(f, 240, 0, 640, BLUE));
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{0, 0, 640, 480}));
}

struct ReadCaseC {
  std::string m_sName;
  int m_i32Kind;
  size_t m_uPixelSize;  // bytes
  std::vector<uint8_t> m_rLeftPixel;   // bytes of pixel (0, 0)
  std::vector<uint8_t> m_rRightPixel;  // bytes of pixel (63, 31)
};

TEST(OpenGLBuffer, ReadPixelsInEveryKind) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_PLAIN, 64, 32));
  // Red at alpha 0.6 (153) with depth 0.5 and stencil 7; the left half green.
  draw_into(device, buffer, RgbaColorC(1, 0, 0, 0.6f), GREEN);

  const std::vector<ReadCaseC> cases = {
      {"RGB", BUFFER_PIXELS_RGB, 3, {0, 255, 0}, {255, 0, 0}},
      {"RGBA", BUFFER_PIXELS_RGBA, 4, {0, 255, 0, 255}, {255, 0, 0, 153}},
      {"alpha", BUFFER_PIXELS_ALPHA, 1, {255}, {153}},
      {"stencil", BUFFER_PIXELS_STENCIL, 1, {7}, {7}},
  };
  for (const ReadCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    std::vector<uint8_t> pixels(64 * 32 * c.m_uPixelSize + 1, 0xAB);
    ASSERT_TRUE(buffer.read_pixels(c.m_i32Kind, pixels.data(), pixels.size() - 1));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + c.m_uPixelSize), c.m_rLeftPixel);
    const size_t last = (64 * 32 - 1) * c.m_uPixelSize;
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + last, pixels.begin() + last + c.m_uPixelSize),
              c.m_rRightPixel);
    EXPECT_EQ(pixels.back(), 0xAB) << "wrote past the picture";
    // One byte short: nothing read.
    std::vector<uint8_t> small(64 * 32 * c.m_uPixelSize - 1, 0xCD);
    EXPECT_FALSE(buffer.read_pixels(c.m_i32Kind, small.data(), small.size()));
    EXPECT_EQ(small[0], 0xCD);
  }
  // Depth as floats: the cleared 0.5, to the depth buffer's 24 bits.
  std::vector<float> depth(64 * 32, -1.0f);
  ASSERT_TRUE(buffer.read_pixels(BUFFER_PIXELS_DEPTH, depth.data(), depth.size() * sizeof(float)));
  EXPECT_NEAR(depth.front(), 0.5f, 1e-6);
  EXPECT_NEAR(depth.back(), 0.5f, 1e-6);
  EXPECT_FALSE(buffer.read_pixels(BUFFER_PIXELS_DEPTH, depth.data(), depth.size() * sizeof(float) - 1));

  uint8_t pixels[64 * 32 * 4];
  EXPECT_FALSE(buffer.read_pixels(0, pixels, sizeof pixels));
  EXPECT_FALSE(buffer.read_pixels(6, pixels, sizeof pixels));
}

// Drawn into the buffer, flushed, then its texture drawn over the window's layout.
TEST(OpenGLBuffer, FlushedPictureIsTheTexture) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 640, 480, 640, 480));
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 64, 32));
  draw_into(device, buffer, RgbaColorC(1, 0, 0, 1), GREEN);
  // Drawn again without flush: the texture keeps the flushed picture.
  draw_into(device, buffer, RgbaColorC(0, 0, 1, 1), WHITE, false);

  begin_frame(device, RgbaColorC(0, 0, 0, 1));
  draw_texture_over_layout(device, buffer);
  end_frame(device);
  const FrameC f = read_frame(device);
  // Left half green, right half red, away from the columns that linear
  // filtering blends (the middle, and both edges, which repeat wraps).
  EXPECT_TRUE(row_is(f, 5, 20, 300, GREEN));
  EXPECT_TRUE(row_is(f, 475, 20, 300, GREEN));
  EXPECT_TRUE(row_is(f, 240, 340, 620, RED));
  EXPECT_TRUE(column_is(f, 100, 0, 480, GREEN));
}

TEST(OpenGLBuffer, BindTextureOnlyForTheOpenGLDevice) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 16, 16));
  NullDeviceC other(ClassKeyC(0, 4711));
  buffer.bind_texture(&other, 0);
  EXPECT_EQ(bound_texture(), 0);
  buffer.bind_texture(nullptr, 0);
  EXPECT_EQ(bound_texture(), 0);
  buffer.bind_texture(&device, 0);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(buffer.get_texture()));
  GLint filter = 0;
  GLint wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(filter, GL_LINEAR);
  EXPECT_EQ(wrap, GL_REPEAT);
}

// A buffer whose frame buffer died with its device's context is made again
// by activate, at the same size, with its picture gone.
TEST(OpenGLBuffer, ActivateRebuildsABufferLostWithItsContext) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLBufferC buffer(&device);
  ASSERT_TRUE(buffer.init(BUFFER_MODE_TEXTURE, 40, 20));
  device.destroy();
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  draw_into(device, buffer, RgbaColorC(0, 0, 1, 1), GREEN);
  EXPECT_EQ(buffer.get_tag(), 0);
  EXPECT_EQ(viewport_of_buffer(buffer)->get_width(), 40);
  std::vector<uint8_t> rgb(40 * 20 * 3);
  ASSERT_TRUE(buffer.read_pixels(BUFFER_PIXELS_RGB, rgb.data(), rgb.size()));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(rgb.end() - 3, rgb.end()), (std::vector<uint8_t>{0, 0, 255}));
}

}  // namespace
