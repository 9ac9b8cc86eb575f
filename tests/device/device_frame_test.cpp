// The frame bracket of the device and the fit of the layout into its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/opengl_device.h"
#include "gl_test_support.h"

namespace {

constexpr RgbaColorC RED_CLEAR{1, 0, 0, 1};
constexpr RgbaColorC BLUE_CLEAR{0, 0, 1, 1};

struct FitCaseC {
  std::string m_sName;
  int m_i32Width;
  int m_i32Height;
  Rect2C m_rViewport;  // expected viewport rectangle for a 640 x 480 layout
  int32_t m_i32Scissor[4];  // scissor box of the whole layout
};

TEST(DeviceFit, LayoutCentredWithItsAspectKept) {
  const std::vector<FitCaseC> cases = {
      // 1280 / 640 = 2 >= 720 / 480: c = 1280 * 480 / 720 = 853.33, bars left and right.
      {"wider window", 1280, 720, box(-106.666664f, 0, 746.666687f, 480), {160, 0, 960, 720}},
      // 1 < 960 / 480: d = 960 * 640 / 640 = 960, bars at top and bottom.
      {"taller window", 640, 960, box(0, -240, 640, 720), {0, 240, 640, 480}},
      {"same aspect", 320, 240, box(0, 0, 640, 480), {0, 0, 320, 240}},
  };
  for (const FitCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    OpenGLDeviceC device;
    ASSERT_TRUE(open_window(device, c.m_i32Width, c.m_i32Height, 640, 480));
    OpenGLViewportC* viewport = viewport_of(device);
    EXPECT_EQ(viewport->get_width(), c.m_i32Width);
    EXPECT_EQ(viewport->get_height(), c.m_i32Height);
    const Rect2C v = viewport->get_viewport();
    EXPECT_NEAR(v.min.x, c.m_rViewport.min.x, 1e-3);
    EXPECT_NEAR(v.min.y, c.m_rViewport.min.y, 1e-3);
    EXPECT_NEAR(v.max.x, c.m_rViewport.max.x, 1e-3);
    EXPECT_NEAR(v.max.y, c.m_rViewport.max.y, 1e-3);
    EXPECT_EQ(viewport->get_layout(), box(0, 0, 640, 480));

    device.activate();
    viewport->set_ortho(box(0, 0, 640, 480), 0, 640, 480, 0, -1, 1);
    const int32_t* s = viewport->get_scissor_box();
    EXPECT_EQ(std::vector<int32_t>(s, s + 4), std::vector<int32_t>(c.m_i32Scissor, c.m_i32Scissor + 4));
  }
}

TEST(DeviceFit, EmptyWindowKeepsTheViewportRectangle) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 320, 240, 640, 480));
  device.set_size(0, 0, 0, 0);
  EXPECT_EQ(viewport_of(device)->get_viewport(), box(0, 0, 640, 480));
  EXPECT_EQ(viewport_of(device)->get_width(), 0);
}

// A quad over the whole layout lands exactly on the fitted area; the bars
// keep the clear colour.
TEST(DeviceFrame, LayoutQuadFillsTheFittedAreaOnly) {
  {
    OpenGLDeviceC device;
    ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
    begin_frame(device, RED_CLEAR);
    draw_quad_effect(device, box(0, 0, 640, 480), box(-1000, -1000, 1000, 1000), GREEN);
    end_frame(device);
    const FrameC f = read_frame(device);
    ASSERT_EQ(f.m_i32Width, 1280);
    ASSERT_EQ(f.m_i32Height, 720);
    for (int y : {0, 360, 719}) {
      EXPECT_TRUE(row_is(f, y, 0, 160, RED));
      EXPECT_TRUE(row_is(f, y, 160, 1120, GREEN));
      EXPECT_TRUE(row_is(f, y, 1120, 1280, RED));
    }
  }
  {
    OpenGLDeviceC device;
    ASSERT_TRUE(open_window(device, 640, 960, 640, 480));
    begin_frame(device, RED_CLEAR);
    draw_quad_effect(device, box(0, 0, 640, 480), box(-1000, -1000, 1000, 1000), GREEN);
    end_frame(device);
    const FrameC f = read_frame(device);
    for (int x : {0, 320, 639}) {
      EXPECT_TRUE(column_is(f, x, 0, 240, RED));
      EXPECT_TRUE(column_is(f, x, 240, 720, GREEN));
      EXPECT_TRUE(column_is(f, x, 720, 960, RED));
    }
  }
}

// Drawn in layout units and clipped to the effect's rectangle: with a scale
// of 1.5 and bars of 160 pixels, layout x 100..200 is pixels 310..460.
TEST(DeviceFrame, EffectQuadLandsOnItsPixelsAndIsClippedToItsRectangle) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
  begin_frame(device, BLUE_CLEAR);
  // The quad reaches past the rectangle on every side; the scissor keeps it in.
  draw_quad_effect(device, box(100, 40, 200, 120), box(50, 0, 400, 300), GREEN);
  end_frame(device);
  const FrameC f = read_frame(device);
  // Rectangle: x 160 + 1.5 * 100 = 310 to 160 + 1.5 * 200 = 460, y 60 to 180.
  EXPECT_TRUE(row_is(f, 60, 310, 460, GREEN));
  EXPECT_TRUE(row_is(f, 179, 310, 460, GREEN));
  EXPECT_TRUE(row_is(f, 120, 300, 310, BLUE));
  EXPECT_TRUE(row_is(f, 120, 460, 470, BLUE));
  EXPECT_TRUE(row_is(f, 59, 300, 470, BLUE));
  EXPECT_TRUE(row_is(f, 180, 300, 470, BLUE));
}

// The clear covers the bars even while an effect's scissor box is set, and
// leaves the scissor test as it found it.
TEST(DeviceFrame, ClearCoversTheBarsAndKeepsTheScissorState) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
  device.activate();
  viewport_of(device)->set_ortho(box(0, 0, 10, 10), 0, 10, 10, 0, -1, 1);
  ASSERT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  device.clear_device(CLEAR_COLOR, RED_CLEAR, 1.0f, 0);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  FrameC f = read_frame(device);
  EXPECT_TRUE(row_is(f, 0, 0, 1280, RED));
  EXPECT_TRUE(row_is(f, 719, 0, 1280, RED));

  glDisable(GL_SCISSOR_TEST);
  device.clear_device(CLEAR_COLOR, BLUE_CLEAR, 1.0f, 0);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  f = read_frame(device);
  EXPECT_TRUE(row_is(f, 360, 0, 1280, BLUE));
}

struct ClearCaseC {
  std::string m_sName;
  uint32_t m_ui32Flags;
  RgbC m_rColor;
  float m_f32Depth;
  int m_i32Stencil;
};

// Starting from red, depth 0.25 and stencil 3, each flag clears only its buffer.
TEST(DeviceFrame, ClearFlagsSelectTheBuffers) {
  const std::vector<ClearCaseC> cases = {
      {"flag 8 alone clears nothing", 8, RED, 0.25f, 3},
      {"colour", CLEAR_COLOR, BLUE, 0.25f, 3},
      {"depth only", CLEAR_DEPTH, RED, 0.75f, 3},
      {"stencil only", CLEAR_STENCIL, RED, 0.25f, 9},
      {"all with the ignored bit", CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL | 8, BLUE, 0.75f, 9},
  };
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  for (const ClearCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    device.activate();
    device.clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, RED_CLEAR, 0.25f, 3);
    device.clear_device(c.m_ui32Flags, BLUE_CLEAR, 0.75f, 9);
    EXPECT_EQ(read_frame(device).at(10, 10), c.m_rColor);
    float depth = 0;
    GLubyte stencil = 0;
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_NEAR(depth, c.m_f32Depth, 1e-6);
    EXPECT_EQ(stencil, c.m_i32Stencil);
  }
}

// begin_effects / end_effects put back every attribute and both matrices,
// whatever the effects changed in between.
TEST(DeviceFrame, EffectsBracketRestoresTheState) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  device.activate();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  device.begin_effects();
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  glEnable(GL_BLEND);
  viewport_of(device)->set_perspective(box(0, 0, 64, 48), 60, 1, 1, 100);
  glTranslatef(5, 5, 5);
  device.end_effects();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint matrix_mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  EXPECT_EQ(matrix_mode, GL_MODELVIEW);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_FLOAT_EQ(m[12], 1);
  EXPECT_FLOAT_EQ(m[13], 2);
  EXPECT_FLOAT_EQ(m[14], 3);
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  // The orthographic projection of activate (identity viewport over 64 x 48).
  EXPECT_FLOAT_EQ(m[11], 0);
  // The attribute pop put the depth writes back as they were at the push.
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

TEST(DeviceFrame, ActivateSetsTheViewportAndTheLastProjection) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
  device.activate();
  viewport_of(device)->set_ortho(box(100, 40, 200, 120), 100, 200, 120, 40, -1, 1);
  glViewport(0, 0, 5, 5);
  glScissor(0, 0, 1, 1);
  glDisable(GL_SCISSOR_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  device.activate();
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{0, 0, 1280, 720}));
  GLint sc[4];
  glGetIntegerv(GL_SCISSOR_BOX, sc);
  EXPECT_EQ(std::vector<GLint>(sc, sc + 4), (std::vector<GLint>{310, 60, 150, 120}));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  // Orthographic over the viewport rectangle (-106.67 .. 746.67): x scale 2 / 853.33.
  EXPECT_NEAR(m[0], 2.0 / 853.333333, 1e-6);
  EXPECT_NEAR(m[5], 2.0 / 480.0, 1e-6);
}

}  // namespace
