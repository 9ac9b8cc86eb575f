// RotoSphere drawn for real under Mesa: pixels read back, and vertices
// counted through GL feedback.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device/gl_test_support.h"
#include "effects/gl_state.h"
#include "effects/rotosphere_test_support.h"
#include "image/png_importer.h"
#include "plugin/imported_file.h"
#include "support/null_device.h"
#include "timeline/device_list.h"

namespace {

using namespace rotosphere_test;
namespace fs = std::filesystem;

// ---- drawing ---------------------------------------------------------------

fs::path png_dir() { return fs::path(KALINDRO_TEST_DATA_DIR) / "png"; }

// A 640 x 480 window over a 640 x 480 layout (a pixel a unit), blue
// background; the sphere's standard place: an image (or, without one,
// Scale 0.04, which gives the same size) at (320, 240), so the box is
// (192, 112)-(448, 368); the sphere 20 units away, seen from outside (back
// faces culled), inside the effect's scissor box.
class RotoSphereFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    ASSERT_TRUE(open_window(*m_pDevice, 640, 480, 640, 480));
    begin_frame(*m_pDevice, {0, 0, 1, 1});
    m_bInFrame = true;
    m_rPicture.set_importable(&m_rImage);
    set_vec(&m_rSphere, POSITION, {320, 240});
    set_float(&m_rSphere, EFFECT, DISTANCE, -20);
    set_render(m_rSphere, RENDER_CULLING, 0);
    set_render(m_rSphere, RENDER_SCISSOR_TEST, -1);
  }
  void TearDown() override {
    if (m_bInFrame) end_frame(*m_pDevice);
  }

  void use_image(ImportableC* image) {
    m_rPicture.set_importable(image);
    m_rSphere.set_default_file(0, &m_rPicture);
  }
  void without_image() { set_vec(&m_rSphere, SCALE, {0.04f, 0.04f}); }

  FrameC draw(int32_t t = 0) {
    m_rSphere.eval_and_draw(t, &m_rDevices, nullptr);
    return read_frame(*m_pDevice);
  }

  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  bool m_bInFrame = false;
  // Made and released while the window's context exists.
  UpdatedImageC m_rImage;
  FileHandleC m_rPicture;
  RotoSphereEffectC m_rSphere;
};

const Rect2C BOX = box(192, 112, 448, 368);

// Pixels of the frame that are not the background, and how many of them
// lie outside `inside`.
struct CoverC {
  int m_i32Drawn = 0;
  int m_i32Outside = 0;
  std::set<std::tuple<int, int, int>> m_rColors;
};

CoverC cover(const FrameC& f, const Rect2C& inside) {
  CoverC c;
  for (int y = 0; y < f.m_i32Height; ++y) {
    for (int x = 0; x < f.m_i32Width; ++x) {
      const RgbC p = f.at(x, y);
      if (p == BLUE) continue;
      ++c.m_i32Drawn;
      c.m_rColors.insert({p.r, p.g, p.b});
      if (x < inside.min.x || x >= inside.max.x || y < inside.min.y || y >= inside.max.y) ++c.m_i32Outside;
    }
  }
  return c;
}

// The sphere's disk: radius 5 at distance 20 is asin(1/4) = 14.48 degrees
// off the axis; tan 14.48 / tan 22.5 of the half box (128) is 79.8 pixels.
// 48 slices and stacks make the outline close to a circle (99.7 % of its area).
TEST_F(RotoSphereFrameTest, FillWithoutImageIsADiskOfTheFillColour) {
  without_image();
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  set_fill(&m_rSphere, {1, 0.5f, 0, 1});
  const FrameC f = draw();
  const RgbC orange{255, 128, 0};
  EXPECT_EQ(f.at(320, 240), orange);
  EXPECT_TRUE(row_is(f, 240, 320 - 76, 320 + 76, orange));
  EXPECT_TRUE(column_is(f, 320, 240 - 76, 240 + 76, orange));
  EXPECT_EQ(f.at(320 + 84, 240), BLUE);
  EXPECT_EQ(f.at(320, 240 - 84), BLUE);
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  EXPECT_EQ(c.m_rColors.size(), 1u);
  // A disk of radius about 80: pi * 80^2 = 20100 pixels.
  EXPECT_NEAR(c.m_i32Drawn, 20100, 700);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// X Angle -90 turns the point (0, -1, 0) of the fill formula, theta = 180
// degrees on the equator, towards the viewer: texture coordinate (0.5, 0.5),
// the middle of the picture.
TEST_F(RotoSphereFrameTest, FillWearsTheImage) {
  PngImportableC png;
  ASSERT_TRUE(png.import_file((png_dir() / "basn2c08.png").string().c_str(), {}));
  use_image(&png);
  set_float(&m_rSphere, EFFECT, X_ANGLE, -90);
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  const FrameC f = draw();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  // The middle four texels of the picture as GL holds it.
  png.bind_texture(m_pDevice, 0x30);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 32);
  ASSERT_EQ(level.m_i32Height, 32);
  int mid[3] = {0, 0, 0};
  for (int y : {15, 16}) {
    for (int x : {15, 16}) {
      for (int k = 0; k < 3; ++k) mid[k] += level.m_rRgba[(static_cast<size_t>(y) * 32 + x) * 4 + k];
    }
  }
  const RgbC centre = f.at(320, 240);
  EXPECT_NEAR(centre.r, mid[0] / 4, 12);
  EXPECT_NEAR(centre.g, mid[1] / 4, 12);
  EXPECT_NEAR(centre.b, mid[2] / 4, 12);
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  EXPECT_NEAR(c.m_i32Drawn, 20100, 700);
  EXPECT_GT(c.m_rColors.size(), 200u);  // the picture, not one colour
}

// Rotation 0 and X Angle -90: half a radian north of the point facing the
// viewer, (0, -cos 0.5, sin 0.5) * 5 turns to (0, 2.397, -15.612) in front of
// the eye, 2.397 / 15.612 / tan 22.5 * 128 = 47.4 pixels above the centre,
// with t = 0.5 + 0.5 / pi = 0.659: texture rows 20 and 21 of 32 (GL's rows,
// t = 0 first). As far below: t = 0.341, rows 10 and 11. Rotation 180 swaps
// the two.
TEST_F(RotoSphereFrameTest, FillImageRunsFromTheNorthPoleDown) {
  PngImportableC png;
  ASSERT_TRUE(png.import_file((png_dir() / "basn2c08.png").string().c_str(), {}));
  use_image(&png);
  set_float(&m_rSphere, EFFECT, X_ANGLE, -90);
  set_int(&m_rSphere, EFFECT, SLICES, 48);
  set_int(&m_rSphere, EFFECT, STACKS, 48);
  png.bind_texture(m_pDevice, 0x30);
  const LevelC level = read_level(0);
  ASSERT_EQ(level.m_i32Width, 32);
  // The mean of texture rows `row` and `row + 1`, columns 15 and 16.
  auto rows = [&](int row) {
    int sum[3] = {0, 0, 0};
    for (int y : {row, row + 1}) {
      for (int x : {15, 16}) {
        for (int k = 0; k < 3; ++k) sum[k] += level.m_rRgba[(static_cast<size_t>(y) * 32 + x) * 4 + k];
      }
    }
    return RgbC{sum[0] / 4, sum[1] / 4, sum[2] / 4};
  };
  const RgbC upper = rows(20), lower = rows(10);
  ASSERT_GT(std::abs(upper.r - lower.r) + std::abs(upper.g - lower.g), 100);  // the picture tells them apart
  auto expect_near = [](const RgbC& actual, const RgbC& expected) {
    EXPECT_NEAR(actual.r, expected.r, 16);
    EXPECT_NEAR(actual.g, expected.g, 16);
    EXPECT_NEAR(actual.b, expected.b, 16);
  };
  for (const float rotation : {0.0f, 180.0f}) {
    SCOPED_TRACE(rotation);
    set_float(&m_rSphere, TRANSFORM, ROTATION, rotation);
    const FrameC f = draw();
    const bool upright = rotation == 0.0f;
    expect_near(f.at(320, 240 + 47), upright ? upper : lower);
    expect_near(f.at(320, 240 - 47), upright ? lower : upper);
  }
}

// A picture that failed to load binds nothing: the sphere must not wear the
// texture an earlier effect left bound.
TEST_F(RotoSphereFrameTest, AFailedImageDoesNotWearAStaleTexture) {
  GLuint stale = 0;
  glGenTextures(1, &stale);
  glBindTexture(GL_TEXTURE_2D, stale);
  const GLubyte red[4] = {255, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  TestImageC broken(TexturePipelineE::PLAIN);
  broken.fail();
  use_image(&broken);
  const FrameC f = draw();
  EXPECT_EQ(f.at(320, 240), WHITE);
  glDeleteTextures(1, &stale);
}

struct StyleCase {
  const char* name;
  int32_t mode;
  int min_pixels;
  int max_pixels;
};

class RotoSphereStyleTest : public RotoSphereFrameTest, public ::testing::WithParamInterface<StyleCase> {};

// Lines and points take the fill colour and no texture, even with an image.
TEST_P(RotoSphereStyleTest, DrawnInTheFillColourInsideTheBox) {
  const StyleCase& s = GetParam();
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, s.mode);
  set_fill(&m_rSphere, {1, 0, 0, 1});
  const FrameC f = draw();
  const CoverC c = cover(f, BOX);
  EXPECT_EQ(c.m_i32Outside, 0);
  ASSERT_EQ(c.m_rColors.size(), 1u);
  EXPECT_EQ(*c.m_rColors.begin(), std::make_tuple(255, 0, 0));
  EXPECT_GE(c.m_i32Drawn, s.min_pixels);
  EXPECT_LE(c.m_i32Drawn, s.max_pixels);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// Points: at most 2 + 6 x 8 = 50 pixels (the poles share the middle one);
// lines: the outline of a disk of radius 80 alone is 500 pixels.
INSTANTIATE_TEST_SUITE_P(Modes, RotoSphereStyleTest,
                         ::testing::Values(StyleCase{"Lines", 1, 900, 6000}, StyleCase{"Points", 2, 30, 50}),
                         [](const ::testing::TestParamInfo<StyleCase>& p) { return std::string(p.param.name); });

// 8 units away the sphere (disk radius asin(5/8): 247 pixels) is larger
// than the box: the viewport's scissor box clips it unless the render
// group switches the scissor test off (its default).
TEST_F(RotoSphereFrameTest, TheScissorSwitchDecidesWhetherTheBoxClips) {
  set_int(&m_rSphere, EFFECT, MODE, 1);
  set_float(&m_rSphere, EFFECT, DISTANCE, -8);
  set_fill(&m_rSphere, {1, 0, 0, 1});
  use_image(&m_rImage);
  const CoverC clipped = cover(draw(), BOX);
  EXPECT_GT(clipped.m_i32Drawn, 500);
  EXPECT_EQ(clipped.m_i32Outside, 0);

  set_render(m_rSphere, RENDER_SCISSOR_TEST, 0);
  set_render(m_rSphere, RENDER_CLEAR_COLOR_BUFFER, 1);
  RgbaColorC blue{0, 0, 1, 1};
  dynamic_cast<ColorParamC*>(m_rSphere.get_render_group()->get_param(RENDER_COLOR_VALUE))->set_value(0, &blue);
  const CoverC open = cover(draw(), BOX);
  EXPECT_GT(open.m_i32Outside, 500);
}

// The clear is the render group's, inside the box only.
TEST_F(RotoSphereFrameTest, ClearsTheBoxBeforeDrawing) {
  without_image();
  set_render(m_rSphere, RENDER_CLEAR_COLOR_BUFFER, 1);
  RgbaColorC green{0, 1, 0, 1};
  dynamic_cast<ColorParamC*>(m_rSphere.get_render_group()->get_param(RENDER_COLOR_VALUE))->set_value(0, &green);
  const FrameC f = draw();
  EXPECT_EQ(f.at(320, 240), WHITE);
  EXPECT_EQ(f.at(195, 115), GREEN);
  EXPECT_EQ(f.at(445, 365), GREEN);
  EXPECT_EQ(f.at(190, 240), BLUE);
  EXPECT_EQ(f.at(320, 370), BLUE);
}

TEST_F(RotoSphereFrameTest, NoDeviceOrViewportMakesNoGlCall) {
  without_image();
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  DeviceListC empty, null_device;
  null_device.add(new NullDeviceC());  // poses as the OpenGL device, has no viewport
  const GlStateC before = read_gl_state();
  for (DeviceListC* devices : {static_cast<DeviceListC*>(nullptr), &empty, &null_device}) {
    m_rSphere.eval_and_draw(5, devices, nullptr);
    EXPECT_EQ(describe(changed(before, read_gl_state())), "nothing");
    EXPECT_EQ(m_rSphere.get_bounding_box(), BOX);
  }
  const CoverC c = cover(read_frame(*m_pDevice), box(0, 0, 0, 0));
  EXPECT_EQ(c.m_i32Drawn, 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
}

// ---- vertices through GL feedback -------------------------------------------

struct FeedbackC {
  int m_i32Points = 0;
  int m_i32Segments = 0;
  int m_i32Polygons = 0;
  std::vector<Vec2C> m_rPointPositions;
  std::vector<std::pair<Vec3C, Vec3C>> m_rSegments;

  // Runs of joined segments, and how many of them end where they began.
  std::pair<int, int> strips_and_loops() const {
    int strips = 0, loops = 0;
    size_t start = 0;
    for (size_t k = 0; k <= m_rSegments.size(); ++k) {
      if (k > 0 && (k == m_rSegments.size() || !(m_rSegments[k].first == m_rSegments[k - 1].second))) {
        ++strips;
        loops += m_rSegments[start].first == m_rSegments[k - 1].second;
        start = k;
      }
    }
    return {strips, loops};
  }
};

// Draws the sphere in feedback mode (window x, y, z per vertex).
FeedbackC feedback(RotoSphereEffectC& sphere, DeviceListC& devices, int32_t t) {
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  sphere.eval_and_draw(t, &devices, nullptr);
  const GLint n = glRenderMode(GL_RENDER);
  FeedbackC out;
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
    if (token == GL_POINT_TOKEN) {
      out.m_rPointPositions.push_back({buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i) + 1]});
      ++out.m_i32Points;
      i += 3;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      ++out.m_i32Segments;
      const GLfloat* v = &buffer[static_cast<size_t>(i)];
      out.m_rSegments.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
      i += 6;
    } else if (token == GL_POLYGON_TOKEN) {
      const auto count = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
      ++out.m_i32Polygons;
      i += 3 * count;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      ADD_FAILURE() << "unexpected token " << token;
      break;
    }
  }
  return out;
}

struct CountCase {
  const char* name;
  int32_t mode;
  int32_t slices;
  int32_t stacks;
  int points;
  int segments;
  int strips;
  int loops;
};

const CountCase COUNT_CASES[] = {
    // 2 + 6 x 8: the ring next to the south pole is left out.
    {"Points8x8", 2, 8, 8, 50, 0, 0, 0},
    {"Points5x4", 2, 5, 4, 12, 0, 0, 0},
    {"PointsStacks2", 2, 8, 2, 2, 0, 0, 0},
    {"PointsStacks1", 2, 8, 1, 2, 0, 0, 0},
    // 7 closed rings of 8 vertices (8 segments each), 8 open meridians of 9
    // vertices (8 segments each).
    {"Lines8x8", 1, 8, 8, 0, 7 * 8 + 8 * 8, 7 + 8, 7},
    {"Lines3x2", 1, 3, 2, 0, 3 + 3 * 2, 1 + 3, 1},
    {"LinesNoSlices", 1, 0, 8, 0, 0, 0, 0},
    {"LinesNegativeStacks", 1, 8, -3, 0, 0, 0, 0},
    {"FillNoStacks", 0, 8, 0, 0, 0, 0, 0},
    // Outside the labelled range (a stored value without clamping): nothing.
    {"UnknownMode", 3, 8, 8, 0, 0, 0, 0},
};

class RotoSphereCountTest : public RotoSphereFrameTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RotoSphereCountTest, VerticesOfEachStyle) {
  const CountCase& c = GetParam();
  use_image(&m_rImage);
  auto* mode = param<IntParamC>(&m_rSphere, EFFECT, MODE);
  mode->set_range(0, 0);
  set_int(&m_rSphere, EFFECT, MODE, c.mode);
  set_int(&m_rSphere, EFFECT, SLICES, c.slices);
  set_int(&m_rSphere, EFFECT, STACKS, c.stacks);
  const FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  EXPECT_EQ(fb.m_i32Points, c.points);
  EXPECT_EQ(fb.m_i32Segments, c.segments);
  EXPECT_EQ(fb.strips_and_loops(), std::make_pair(c.strips, c.loops));
  EXPECT_EQ(fb.m_i32Polygons, 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, RotoSphereCountTest, ::testing::ValuesIn(COUNT_CASES),
                         [](const ::testing::TestParamInfo<CountCase>& p) { return std::string(p.param.name); });

TEST_F(RotoSphereFrameTest, FillDrawsQuadStripsWithNoPoleCaps) {
  use_image(&m_rImage);
  set_render(m_rSphere, RENDER_CULL_FACE, 0);
  set_int(&m_rSphere, EFFECT, SLICES, 6);
  set_int(&m_rSphere, EFFECT, STACKS, 4);
  const FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  // 4 strips of 6 quads; a quad may come back as one polygon or two triangles,
  // and those touching a pole are degenerate on one side.
  EXPECT_GE(fb.m_i32Polygons, 24);
  EXPECT_LE(fb.m_i32Polygons, 48);
  EXPECT_EQ(fb.m_i32Points + fb.m_i32Segments, 0);
}

// The north pole is the first point. Worked numbers: at 4096 ticks the
// speeds have turned the sphere by 45 degrees about x and 30 about y, so the
// pole (0, 0, 5) is at (2.5, -3.062, 3.062), 16.938 in front of the eye
// after the distance of 20. The rotation of 180 (default) turns that to
// (-2.5, 3.062); 90 to (3.062, 2.5). On screen: x / 16.938 / tan 22.5 *
// 128 pixels from the box centre, i.e. (-45.6, 55.9) and (55.9, 45.6).
TEST_F(RotoSphereFrameTest, SpeedsTurnTheSphereAndRotationTurnsThePicture) {
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, 2);
  struct Case {
    int32_t t;
    float rotation;
    Vec2C offset;
  };
  const Case cases[] = {{0, 180, {0, 0}}, {4096, 180, {-45.6f, 55.9f}}, {4096, 90, {55.9f, 45.6f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " ticks, rotation " + std::to_string(c.rotation));
    set_float(&m_rSphere, TRANSFORM, ROTATION, c.rotation);
    const FeedbackC fb = feedback(m_rSphere, m_rDevices, c.t);
    ASSERT_EQ(fb.m_i32Points, 50);
    const Vec2C pole = fb.m_rPointPositions[0];
    EXPECT_NEAR(pole.x, 320.5f + c.offset.x, 1.0f);
    EXPECT_NEAR(pole.y, 240.5f + c.offset.y, 1.0f);
  }
}

// A wider field of view shows the same sphere smaller.
TEST_F(RotoSphereFrameTest, FieldOfViewSpansTheBoxWidth) {
  use_image(&m_rImage);
  set_int(&m_rSphere, EFFECT, MODE, 2);
  // X Angle 90 turns the pole (0, 0, 5) to (0, -5, 0), level with the
  // sphere's middle: 5 / 20 / tan 22.5 * 128 = 77.3 pixels below the centre.
  set_float(&m_rSphere, EFFECT, X_ANGLE, 90);
  set_float(&m_rSphere, TRANSFORM, ROTATION, 0);
  FeedbackC fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].x, 320.5f, 1.0f);
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 77.3f, 1.0f);
  // FOV 90: tan 45 = 1, so 5 / 20 * 128 = 32 pixels.
  set_float(&m_rSphere, EFFECT, FOV, 90);
  fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 32.0f, 1.0f);
  // And a sphere twice the size sits twice as far from the middle.
  set_float(&m_rSphere, EFFECT, SPHERE_SIZE, 2);
  fb = feedback(m_rSphere, m_rDevices, 0);
  ASSERT_FALSE(fb.m_rPointPositions.empty());
  EXPECT_NEAR(fb.m_rPointPositions[0].y, 240.5f - 64.0f, 1.0f);
}

}  // namespace
