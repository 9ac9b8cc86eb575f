// The viewport's scale factors, conversions, scissor boxes and projections.
#include "opengl/opengl_viewport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_test_support.h"

namespace {

// Copies the viewport's own scissor box in the x, y, width, height order the expected vectors use,
// so a vector compare prints all four values on failure.
std::vector<int32_t> scissor_of(const OpenGLViewportC& v) {
  const int32_t* s = v.get_scissor_box();
  return {s[0], s[1], s[2], s[3]};
}

// Reads the box GL itself holds, so a test can tell whether a call reached the context or only the
// viewport's copy; needs a current context.
std::vector<int32_t> gl_scissor() {
  GLint s[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, s);
  return {s[0], s[1], s[2], s[3]};
}

// Each axis is compared to within 1e-3, which absorbs float rounding in the 1.5 and 0.5 scale
// factors.
void expect_vec(const Vec2C& actual, float x, float y) {
  EXPECT_NEAR(actual.x, x, 1e-3) << "x";
  EXPECT_NEAR(actual.y, y, 1e-3) << "y";
}

// The six projection bounds are checked in the order left, right, bottom, top, near, far, each to
// within 1e-4.
void expect_bounds(const OpenGLViewportC& v, const std::vector<double>& expected) {
  const double* b = v.get_projection_bounds();
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], 1e-4) << "bound " << i;
}

// A 1280 x 720 area over a 640 x 480 layout: bars of 106.67 units each side,
// 1.5 pixels a unit.
OpenGLViewportC barred_viewport() {
  OpenGLViewportC v;
  v.set_layout(box(0, 0, 640, 480));
  // The viewport rectangle is 853.33 units wide so that 853.33 : 480 matches 1280 : 720; the
  // layout's 640 units then sit 106.67 units in from each side.
  v.set_viewport(box(-106.666667f, 0, 746.666667f, 480));
  v.set_dimension(0, 0, 1280, 720);
  return v;
}

// Layout to client subtracts the rectangle's min corner and multiplies by the scale: x 0 gives (0
// + 106.67) x 1.5 = 160, and x 640 gives 746.67 x 1.5 = 1120. Client to layout divides and adds
// the corner back. The delta forms scale without the offset, so 10 units become 15 pixels.
TEST(ViewportConversion, BothWaysThroughTheScaleFactors) {
  const OpenGLViewportC v = barred_viewport();
  expect_vec(v.layout_to_client(Vec2C(0, 0)), 160, 0);
  expect_vec(v.layout_to_client(Vec2C(320, 240)), 640, 360);
  expect_vec(v.layout_to_client(Vec2C(640, 480)), 1120, 720);
  expect_vec(v.client_to_layout(Vec2C(0, 0)), -106.666667f, 0);
  expect_vec(v.client_to_layout(Vec2C(1280, 720)), 746.666667f, 480);
  expect_vec(v.client_to_layout(Vec2C(160, 360)), 0, 240);
  expect_vec(v.delta_layout_to_client(Vec2C(10, -20)), 15, -30);
  expect_vec(v.delta_client_to_layout(Vec2C(15, -30)), 10, -20);
}

// A drawing area one pixel wide or high, or a viewport rectangle with no width or no height, gives
// zero for both scales, even where a plain ratio such as 1 / 640 would not be zero. Every point
// and delta then maps to client 0, and every client point maps to the rectangle's min corner.
TEST(ViewportConversion, DegenerateAreasGiveZeroScale) {
  struct CaseC {
    std::string m_sName;
    int m_i32Width;
    int m_i32Height;
    Rect2C m_rViewport;
  };
  const std::vector<CaseC> cases = {
      {"1 x 1 pixel area", 1, 1, box(0, 0, 640, 480)},
      {"one pixel wide", 1, 480, box(0, 0, 640, 480)},
      {"zero-width viewport rectangle", 640, 480, box(5, 7, 5, 480)},
      {"zero-height viewport rectangle", 640, 480, box(5, 7, 640, 7)},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    OpenGLViewportC v;
    v.set_viewport(c.m_rViewport);
    v.set_dimension(0, 0, c.m_i32Width, c.m_i32Height);
    expect_vec(v.layout_to_client(Vec2C(300, 200)), 0, 0);
    expect_vec(v.delta_layout_to_client(Vec2C(300, 200)), 0, 0);
    expect_vec(v.client_to_layout(Vec2C(300, 200)), c.m_rViewport.min.x, c.m_rViewport.min.y);
    expect_vec(v.delta_client_to_layout(Vec2C(300, 200)), 0, 0);
  }
}

// A 640 x 480 rectangle over 320 x 240 pixels gives 0.5 pixels a unit. The point (0, 0) lies 640
// units left of the stored corner (640, 480), so it lands at -640 x 0.5 = -320.
TEST(ViewportConversion, InvertedViewportRectangleUsesItsSize) {
  OpenGLViewportC v;
  v.set_viewport(box(640, 480, 0, 0));
  v.set_dimension(0, 0, 320, 240);
  // Sizes are absolute; the origin is the stored min corner.
  expect_vec(v.layout_to_client(Vec2C(640, 480)), 0, 0);
  expect_vec(v.layout_to_client(Vec2C(0, 0)), -320, -240);
}

// One scissor case: the effect rectangle in layout units, and the pixel box x, y, width, height it
// must produce.
struct ScissorCaseC {
  std::string m_sName;
  Rect2C m_rRect;
  std::vector<int32_t> m_rBox;
};

// 1280 x 960 over a 640 x 480 layout and viewport: 2 pixels a unit, no bars.
TEST(ViewportScissor, EffectRectangleClippedToTheLayoutAndRounded) {
  // At 2 pixels a unit the edges double, then clamp and round. A rectangle entirely right but
  // inside vertically keeps y 100 x 2 = 200 and height (200 - 100) x 2 = 200, but it is pinned to
  // x 1280 with zero width. The last size, (10.5 - 0.25) x 2 = 20.5, rounds to 21.
  const std::vector<ScissorCaseC> cases = {
      {"inside: corner (20.4, 40.6) and size (181.0, 59.6) rounded", box(10.2f, 20.3f, 100.7f, 50.1f),
       {20, 41, 181, 60}},
      {"inverted: same as normalised", box(100.7f, 50.1f, 10.2f, 20.3f), {20, 41, 181, 60}},
      {"partly left and below: clamped", box(-20, -20, 30, 40), {0, 0, 60, 80}},
      {"larger than the layout: the layout", box(-100, -100, 1000, 1000), {0, 0, 1280, 960}},
      {"entirely left and below: zero size on the lower left corner", box(-100, -50, -10, -5), {0, 0, 0, 0}},
      {"entirely right and above: zero size on the upper right corner", box(700, 500, 800, 600),
       {1280, 960, 0, 0}},
      {"entirely right, inside vertically", box(650, 100, 700, 200), {1280, 200, 0, 200}},
      {"rounds 0.5 up", box(0.25f, 0.25f, 10.5f, 10.5f), {1, 1, 21, 21}},
  };
  OpenGLDeviceC device;
  // The device's own viewport is used here, and the checks below expect set_ortho to write its box
  // into GL and turn the scissor test on, not only to store it.
  ASSERT_TRUE(open_window(device, 1280, 960, 640, 480));
  device.activate();
  OpenGLViewportC* v = viewport_of(device);
  for (const ScissorCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    v->set_ortho(c.m_rRect, 0, 1, 1, 0, -1, 1);
    EXPECT_EQ(scissor_of(*v), c.m_rBox);
    EXPECT_EQ(gl_scissor(), c.m_rBox);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  }
}

TEST(ViewportScissor, DrawingAreaPositionIsAdded) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 640, 480));
  device.activate();
  OpenGLViewportC v;
  v.set_layout(box(0, 0, 640, 480));
  v.set_viewport(box(0, 0, 640, 480));
  // The drawing area starts at pixel (5, 7). The box (10, 20)-(30, 40) at 2 pixels a unit gives x
  // 10 x 2 + 5 = 25, y 20 x 2 + 7 = 47, and a 40 x 40 size.
  v.set_dimension(5, 7, 1280, 960);
  v.set_ortho_pixel(box(10, 20, 30, 40), -1, 1);
  EXPECT_EQ(scissor_of(v), (std::vector<int32_t>{25, 47, 40, 40}));
}

// A 1 x 1 area gives zero scale, so both projection kinds collapse their scissor box to zero size
// at the origin, and building either projection raises no GL error.
TEST(ViewportScissor, OneByOneAreaGivesZeroSizeBoxes) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 640, 480));
  device.activate();
  OpenGLViewportC v;
  v.set_layout(box(0, 0, 640, 480));
  v.set_viewport(box(0, 0, 640, 480));
  v.set_dimension(0, 0, 1, 1);
  v.set_ortho(box(100, 100, 300, 300), 100, 300, 300, 100, -1, 1);
  EXPECT_EQ(scissor_of(v), (std::vector<int32_t>{0, 0, 0, 0}));
  v.set_perspective(box(100, 100, 300, 300), 60, 1, 1, 100);
  EXPECT_EQ(scissor_of(v), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ViewportProjection, OrthoWithTheRectangleEdgesSpansTheViewportRectangle) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 640, 480));
  device.activate();
  OpenGLViewportC v = barred_viewport();
  // Given the rectangle's own edges as coordinates, the bounds widen by the bars out to the
  // viewport rectangle. The scissor box is the layout in pixels: x 160, width 640 x 1.5 = 960,
  // height 480 x 1.5 = 720.
  v.set_ortho(box(0, 0, 640, 480), 0, 640, 480, 0, -1, 1);
  EXPECT_EQ(v.get_projection_kind(), PROJECTION_ORTHO);
  expect_bounds(v, {-106.666667, 746.666667, 0, 480, -1, 1});
  EXPECT_EQ(scissor_of(v), (std::vector<int32_t>{160, 0, 960, 720}));

  // Other coordinates on the rectangle's edges: 100 units are 1 across, 80
  // units 1 up; the bars extend that linearly.
  v.set_ortho(box(100, 40, 200, 120), 0, 1, 1, 0, -2, 3);
  // Across, 100 units make 1, so the left bar edge is (-106.67 - 100) / 100 = -2.0667. Vertically,
  // y 40 is 0 and y 120 is 1, so y 0 gives -40 / 80 = -0.5 and y 480 gives 440 / 80 = 5.5.
  expect_bounds(v, {-2.0666667, 6.4666667, -0.5, 5.5, -2, 3});
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  // These are the ortho scale terms 2 / (right - left), 2 / (top - bottom) and -2 / (far - near),
  // taken from the bounds above with spans 8.5333, 6 and 5.
  EXPECT_NEAR(m[0], 2.0 / 8.5333333, 1e-6);
  EXPECT_NEAR(m[5], 2.0 / 6.0, 1e-6);
  EXPECT_NEAR(m[10], -2.0 / 5.0, 1e-6);
  // The modelview matrix stays at identity; only the projection carries the mapping.
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  EXPECT_DOUBLE_EQ(m[12], 0.0);
  EXPECT_DOUBLE_EQ(m[0], 1.0);
}

// One perspective case: the effect rectangle, the near plane, the pixel aspect ratio and the six
// bounds expected.
struct PerspectiveCaseC {
  std::string m_sName;
  Rect2C m_rRect;
  float m_f32Near;
  float m_f32PixelAspect;
  std::vector<double> m_rBounds;
};

// 640 x 480 pixels over a 640 x 480 layout, fov 90, aspect 1.
TEST(ViewportProjection, PerspectiveCentredOnTheEffectRectangle) {
  // The third case shows how the inputs scale the bounds. Near 2 doubles all four edges of the
  // first case, and a pixel aspect of 2 doubles the vertical pair again, so -0.7503914 becomes
  // -3.0015658.
  const std::vector<PerspectiveCaseC> cases = {
      // l = 639 / 640, m = 0.75; the centre sits half a pixel off the middle.
      {"whole layout", box(0, 0, 640, 480), 1, 1, {-1.0, 0.996875, -0.7503914, 0.7472648, 1, 100}},
      // l = 639 / 320; shifted right: hx = (1 - 960 / 639) l = -1.003125.
      {"right half", box(320, 0, 640, 480), 1, 1, {-3.0, 0.99375, -1.5007829, 1.4945296, 1, 100}},
      {"near 2 and pixel aspect 2", box(0, 0, 640, 480), 2, 2, {-2.0, 1.99375, -3.0015658, 2.9890592, 2, 100}},
  };
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 640, 480, 640, 480));
  device.activate();
  OpenGLViewportC* v = viewport_of(device);
  for (const PerspectiveCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    v->set_pixel_aspect_ratio(c.m_f32PixelAspect);
    EXPECT_EQ(v->get_pixel_aspect_ratio(), c.m_f32PixelAspect);
    // Field of view 90, aspect 1 and far 100 stay fixed; only the rectangle, near plane and pixel
    // aspect vary between cases.
    v->set_perspective(c.m_rRect, 90, 1, c.m_f32Near, 100);
    EXPECT_EQ(v->get_projection_kind(), PROJECTION_PERSPECTIVE);
    expect_bounds(*v, c.m_rBounds);
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    const std::vector<double>& b = c.m_rBounds;
    // m[0] must equal the frustum term 2 x near / (right - left) of the stored bounds, and m[11] =
    // -1 marks a perspective matrix rather than an ortho one.
    EXPECT_NEAR(m[0], 2 * b[4] / (b[1] - b[0]), 1e-6);
    EXPECT_NEAR(m[11], -1.0, 1e-7);
  }
  // The scissor box left over is the last case's: the whole layout at one pixel a unit.
  EXPECT_EQ(scissor_of(*v), (std::vector<int32_t>{0, 0, 640, 480}));
}

// set_ortho_pixel stores only near and far; activate still rebuilds the
// pixel projection rather than the stale bounds.
TEST(ViewportProjection, PixelOrthoSurvivesActivate) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
  device.activate();
  OpenGLViewportC* v = viewport_of(device);
  v->set_ortho(box(0, 0, 640, 480), 0, 640, 480, 0, -1, 1);
  v->set_ortho_pixel(box(0, 0, 640, 480), -5, 5);
  EXPECT_EQ(v->get_projection_kind(), PROJECTION_ORTHO_PIXEL);
  // Left, right, bottom and top are still the values from the earlier set_ortho; only near and far
  // are replaced, by -5 and 5.
  expect_bounds(*v, {-106.666667, 746.666667, 0, 480, -5, 5});
  // Loading identity first means the matrix checked below can only come from activate rebuilding
  // it.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  device.activate();
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  // The rebuilt matrix spans the 1280 x 720 pixels. It has 2 / 1280 across, 2 / 720 up and -2 / 10
  // for near -5 to far 5, and its x translation of -1 puts pixel 0 at the left edge.
  EXPECT_NEAR(m[0], 2.0 / 1280, 1e-7);
  EXPECT_NEAR(m[5], 2.0 / 720, 1e-7);
  EXPECT_NEAR(m[10], -2.0 / 10, 1e-7);
  EXPECT_NEAR(m[12], -1.0, 1e-7);

  // Drawn in pixels, clipped to the layout's 160..1120 columns.
  device.clear_device(CLEAR_COLOR, RgbaColorC(0, 0, 1, 1), 1, 0);
  glColor3ub(0, 255, 0);
  glBegin(GL_QUADS);
  glVertex2f(100, 10);
  glVertex2f(200, 10);
  glVertex2f(200, 20);
  glVertex2f(100, 20);
  glEnd();
  const FrameC f = read_frame(device);
  // Rows 10 to 19, from column 160 up to 200, come out green. Columns 150 to 159 lie in the left
  // bar, outside the scissor, and stay blue.
  EXPECT_TRUE(row_is(f, 15, 150, 160, BLUE));
  EXPECT_TRUE(row_is(f, 15, 160, 200, GREEN));
  EXPECT_TRUE(row_is(f, 15, 200, 210, BLUE));
  EXPECT_TRUE(row_is(f, 9, 150, 210, BLUE));
  EXPECT_TRUE(row_is(f, 10, 160, 200, GREEN));
  EXPECT_TRUE(row_is(f, 20, 150, 210, BLUE));
}

TEST(ViewportProjection, ActivateWithNothingSetUsesTheInitialBounds) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLViewportC fresh;
  // A viewport never configured starts with ortho bounds of -1 to 1 on all three axes, a 1 x 1
  // scissor box, an empty rectangle and zero width.
  EXPECT_EQ(fresh.get_projection_kind(), PROJECTION_ORTHO);
  expect_bounds(fresh, {-1, 1, -1, 1, -1, 1});
  EXPECT_EQ(scissor_of(fresh), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(fresh.get_viewport(), Rect2C());
  EXPECT_EQ(fresh.get_width(), 0);
  device.make_current();
  // Activating it sends those defaults to GL. The -1..1 ortho gives m[0] = 2 / 2 = 1 and m[10] =
  // -2 / 2 = -1.
  fresh.activate();
  EXPECT_EQ(gl_scissor(), (std::vector<int32_t>{0, 0, 1, 1}));
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  EXPECT_DOUBLE_EQ(m[0], 1.0);
  EXPECT_DOUBLE_EQ(m[10], -1.0);
}

}  // namespace
