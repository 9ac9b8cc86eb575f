// The editor drawing interface, drawn for real.
#include "opengl/opengl_gui_draw.h"

#include <gtest/gtest.h>

#include "gl_test_support.h"

namespace {

// Asks the device for its GUI drawing companion by family. The static cast relies on the device
// answering that family with a GUIDrawInterfaceC.
GUIDrawInterfaceC* gui_of(DeviceDriverC& device) {
  return static_cast<GUIDrawInterfaceC*>(device.query_interface(ClassFamilyIdC(FAMILY_GUI_DRAW)));
}

// 640 x 480 layout in a 1280 x 720 window: the layout is pixels 160..1120.
class GUIDrawTest : public ::testing::Test {
 protected:
  // Every test starts with blue over the whole 1280 x 720 window and begin_draw already called. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(open_window(m_rDevice, 1280, 720, 640, 480));
    m_rDevice.activate();
    m_rDevice.clear_device(CLEAR_COLOR, RgbaColorC(0, 0, 1, 1), 1, 0);
    m_pGui = gui_of(m_rDevice);
    m_pGui->begin_draw();
  }

  // The device is owned by the fixture. m_pGui comes from the device and is used only while the
  // device lives.
  OpenGLDeviceC m_rDevice;
  GUIDrawInterfaceC* m_pGui = nullptr;
};

TEST_F(GUIDrawTest, IdentityAndCompanionOfTheDevice) {
  EXPECT_STREQ(m_pGui->get_class_name(), "OpenGL GUIDI");
  EXPECT_TRUE(m_pGui->get_class_id() == ClassKeyC(0, 10002));
  EXPECT_EQ(m_pGui->get_family_id().m_ui32Family, FAMILY_GUI_DRAW);
  EXPECT_FALSE(m_pGui->is_driver());
  EXPECT_EQ(m_pGui->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), nullptr);
  // create returns a new component of the same class, which the caller must release.
  DeviceComponentC* copy = m_pGui->create();
  EXPECT_STREQ(copy->get_class_name(), "OpenGL GUIDI");
  copy->release();
}

// begin_draw switches off scissor, depth, blending and texturing. It projects over the whole
// 853.33-unit viewport rectangle, bars included, so the x scale is 2 / 853.33.
TEST_F(GUIDrawTest, BeginDrawProjectsOverTheViewportRectangleWithStatesOff) {
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  EXPECT_NEAR(m[0], 2.0 / 853.333333, 1e-6);
}

// fill_layout covers exactly the layout, and not the bars.
TEST_F(GUIDrawTest, FillLayoutCoversTheLayoutOnly) {
  // fill_layout must leave depth writes on after it has drawn.
  m_pGui->fill_layout(RgbaColorC(0, 1, 0, 1));
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  const FrameC f = read_frame(m_rDevice);
  EXPECT_TRUE(row_is(f, 360, 150, 160, BLUE));
  EXPECT_TRUE(row_is(f, 360, 160, 1120, GREEN));
  EXPECT_TRUE(row_is(f, 360, 1120, 1130, BLUE));
}

// At scale 1.5 with 160-pixel bars, layout (100, 100) maps to pixel (160 + 150, 150) = (310, 150).
// A point of size 4 reaches 2 pixels either side, so pixel 316 stays blue.
TEST_F(GUIDrawTest, BoxLinesAndPointsLandOnTheLayoutPixels) {
  m_pGui->set_color(RgbaColorC(1, 1, 1, 1));
  m_pGui->set_point_size(4);
  m_pGui->draw_point(Vec2C(100, 100));  // pixel (310, 150)
  // Edges through pixel centres: 160 + 1.5 x 200.2 = 460.3, 1.5 x 200.2 = 300.3.
  m_pGui->draw_box(Vec2C(200.2f, 200.2f), Vec2C(300.2f, 300.2f));
  const FrameC f = read_frame(m_rDevice);
  EXPECT_EQ(f.at(310, 150), WHITE);
  EXPECT_EQ(f.at(316, 150), BLUE);
  EXPECT_EQ(f.at(535, 300), WHITE);   // bottom edge
  EXPECT_EQ(f.at(535, 375), BLUE);    // inside
  EXPECT_EQ(f.at(460, 375), WHITE);   // left edge
}

// The check runs along row 300, the box's bottom edge. Every one of the 130 pixels from 470 to 599
// must be either inverted or left blue, and stippling and blending must be off again afterwards.
TEST_F(GUIDrawTest, SelectionBoxInvertsWhatIsUnderneath) {
  m_pGui->draw_selection_box(Vec2C(200.2f, 200.2f), Vec2C(300.2f, 300.2f));
  const FrameC f = read_frame(m_rDevice);
  // One-minus-destination over blue is yellow; the stipple leaves gaps.
  int yellow = 0;
  int blue = 0;
  for (int x = 470; x < 600; ++x) {
    yellow += f.at(x, 300) == RgbC{255, 255, 0} ? 1 : 0;
    blue += f.at(x, 300) == BLUE ? 1 : 0;
  }
  EXPECT_GT(yellow, 40);
  EXPECT_GT(blue, 40);
  EXPECT_EQ(yellow + blue, 130);
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// Layout crossing (100, 100) lands on pixel (310, 150) and (200, 100) on (460, 150). Scanning the
// whole frame for exactly two white pixels also shows that each point is a single pixel.
TEST_F(GUIDrawTest, GridPointsAtInnerCrossingsOnly) {
  m_pGui->set_color(RgbaColorC(1, 1, 1, 1));
  // 3 columns and 2 rows of 100 units: crossings (100, 100) and (200, 100) only.
  m_pGui->draw_grid(300, 250, 100);
  const FrameC f = read_frame(m_rDevice);
  int white = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) white += f.at(x, y) == WHITE ? 1 : 0;
  }
  EXPECT_EQ(white, 2);
  EXPECT_EQ(f.at(310, 150), WHITE);
  EXPECT_EQ(f.at(460, 150), WHITE);
}

// Drawing text with no font set, and again with an explicit null font, must leave the area blue
// and raise no GL error.
TEST_F(GUIDrawTest, TextWithoutAFontDrawsNothing) {
  m_pGui->set_color(RgbaColorC(1, 1, 1, 1));
  m_pGui->draw_text(Vec2C(100, 100), "Kalindro");
  m_pGui->set_font(nullptr);
  m_pGui->draw_text(Vec2C(100, 100), "Kalindro");
  const FrameC f = read_frame(m_rDevice);
  EXPECT_TRUE(row_is(f, 150, 300, 400, BLUE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Layout (320, 240) maps to pixel (160 + 480, 360). The 40-unit radius times 1.5 gives 60 pixels,
// so the top of the circle is tested at row 419.
TEST_F(GUIDrawTest, MarkerIsACircleWithACross) {
  m_pGui->set_color(RgbaColorC(1, 1, 1, 1));
  m_pGui->draw_marker(Vec2C(320, 240), 40);  // centre pixel (640, 360), radius 60 pixels
  const FrameC f = read_frame(m_rDevice);
  EXPECT_EQ(f.at(640, 360), WHITE);  // the cross
  EXPECT_EQ(f.at(640, 419), WHITE);  // top of the circle, p0
  EXPECT_EQ(f.at(640, 390), BLUE);   // inside, off the cross
}

}  // namespace
