// X-Image drawn for real: Mesa under Xvfb, a 256 x 256 window over the
// layout (0, 0)-(256, 256), a layout unit to a pixel. The effect is moved to
// the middle (128, 128); the tests name points relative to it, so point
// (x, y) covers window pixel (x + 128, y + 128). Pixels read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "effects/trail_group.h"
#include "effects/ximage_test_support.h"
#include "image/jpeg_importer.h"
#include "image/png_importer.h"
#include "image/texture_source.h"
#include "support/test_importable.h"
#include "timeline/device_list.h"

namespace {

namespace fs = std::filesystem;

fs::path data_dir() { return fs::path(KALINDRO_TEST_DATA_DIR); }

constexpr RgbC YELLOW{255, 255, 0};
constexpr Vec2C MIDDLE{128, 128};

class XImageDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    ASSERT_TRUE(open_window(*m_pDevice, 256, 256, 256, 256));
    m_rImage.give(quarter_picture(128, 64));
    m_pImageFile = file_for(&m_rImage);
    m_pFx = make_ximage();
    place({0, 0});
  }

  // Position relative to the middle of the window.
  void place(Vec2C p) { set_vec2(group(TRANSFORM), POSITION, p + MIDDLE); }

  ParamGroupC* group(int index) { return m_pFx->get_param_group(index); }
  void show_picture() { set_file(*m_pFx, IMAGE_SOURCE, m_pImageFile.get()); }

  FrameC frame(int32_t t, const RgbaColorC& background = {0, 0, 0, 1}) {
    begin_frame(*m_pDevice, background);
    m_pFx->eval_and_draw(t, &m_rDevices, nullptr);
    end_frame(*m_pDevice);
    return read_frame(*m_pDevice);
  }

  // The pixel holding layout point p.
  static RgbC at(const FrameC& f, Vec2C p) {
    return f.at(static_cast<int>(std::floor(p.x)) + 128, static_cast<int>(std::floor(p.y)) + 128);
  }

  // Declared first: outlives the textures and the effect.
  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  TestImageC m_rImage{TexturePipelineE::PLAIN};
  std::unique_ptr<FileHandleC> m_pImageFile;
  XImagePtrT m_pFx;
};

struct ProbeC {
  Vec2C p;
  RgbC color;
};

// The 128 x 64 picture: texture coordinate (0, 0) at its bottom-left
// corner, exact pixel edges. In its default place it is centred on the
// layout origin, the window's lower left corner, where only its top-right
// quarter is inside the layout.
TEST_F(XImageDrawTest, DefaultPlacementAndTextureCoordinates) {
  show_picture();
  FrameC f = frame(0);
  EXPECT_TRUE(row_is(f, 96, 64, 128, QUARTER_BL));
  EXPECT_TRUE(row_is(f, 96, 128, 192, QUARTER_BR));
  EXPECT_TRUE(row_is(f, 159, 64, 128, QUARTER_TL));
  EXPECT_TRUE(row_is(f, 159, 128, 192, QUARTER_TR));
  EXPECT_TRUE(column_is(f, 63, 90, 166, BLACK));
  EXPECT_TRUE(column_is(f, 192, 90, 166, BLACK));
  EXPECT_TRUE(row_is(f, 95, 60, 196, BLACK));
  EXPECT_TRUE(row_is(f, 160, 60, 196, BLACK));

  set_vec2(group(TRANSFORM), POSITION, {0, 0});
  f = frame(0);
  EXPECT_TRUE(row_is(f, 0, 0, 64, QUARTER_TR));
  EXPECT_TRUE(row_is(f, 31, 0, 64, QUARTER_TR));
  EXPECT_TRUE(row_is(f, 32, 0, 70, BLACK));
  EXPECT_TRUE(column_is(f, 64, 0, 40, BLACK));
}

// Where the quarters land under each placement (worked by hand from the
// corner rules: pivot first, then the turn, the scale and the position).
TEST_F(XImageDrawTest, PlacementPixels) {
  struct Case {
    const char* what;
    Vec2C position, pivot;
    float rotation;
    Vec2C scale, ul_shift;
    ProbeC probes[4];
  };
  const Case cases[] = {
      {"position", {50, 20}, {0, 0}, 0, {1, 1}, {0, 0},
       {{{18, 4}, QUARTER_BL}, {{110, 50}, QUARTER_TR}, {{-15, 20}, BLACK}, {{50, 53}, BLACK}}},
      {"rotation", {0, 0}, {0, 0}, 90, {1, 1}, {0, 0},
       {{{16, -32}, QUARTER_BL}, {{-16, 32}, QUARTER_TR}, {{-16, -32}, QUARTER_TL}, {{40, 0}, BLACK}}},
      {"pivot and rotation", {0, 0}, {64, 0}, 90, {1, 1}, {0, 0},
       {{{16, 32}, QUARTER_BL}, {{-16, 96}, QUARTER_TR}, {{16, -4}, BLACK}, {{-16, 4}, QUARTER_TL}}},
      {"scale after rotation", {0, 0}, {0, 0}, 90, {2, 1}, {0, 0},
       {{{-32, -16}, QUARTER_TL}, {{60, 40}, QUARTER_BR}, {{100, 20}, BLACK}, {{-60, -60}, QUARTER_TL}}},
      {"top-left shift", {0, 0}, {0, 0}, 0, {1, 1}, {-10, 10},
       {{{-70, 36}, QUARTER_TL}, {{66, 34}, BLACK}, {{60, 30}, QUARTER_TR}, {{-60, -30}, QUARTER_BL}}},
  };
  show_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place(c.position);
    set_vec2(group(TRANSFORM), PIVOT, c.pivot);
    set_float(group(TRANSFORM), ROTATION, c.rotation);
    set_vec2(group(TRANSFORM), SCALE, c.scale);
    set_vec2(group(TRANSFORM), UL_SHIFT, c.ul_shift);
    const FrameC f = frame(0);
    for (const ProbeC& p : c.probes) EXPECT_EQ(at(f, p.p), p.color) << p.p.x << ", " << p.p.y;
  }
}

// Real pictures through their importers: every pixel of the quad is the
// texel the corner coordinates put there, nearest filtering, bottom row of
// the texture at the bottom.
TEST_F(XImageDrawTest, RealPicturesPixelForPixel) {
  struct Case {
    const char* file;
    bool png;
  };
  for (const Case& c : {Case{"png/basn2c08.png", true}, Case{"jpeg/hopper.jpg", false}}) {
    SCOPED_TRACE(c.file);
    PngImportableC png;
    JpgJp2ImportableC jpeg;
    ImageImportableC* image = c.png ? static_cast<ImageImportableC*>(&png) : &jpeg;
    ASSERT_TRUE(image->import_file((data_dir() / c.file).string().c_str(), {}));
    auto file = file_for(image);
    set_file(*m_pFx, IMAGE_SOURCE, file.get());
    const int w = static_cast<int>(image->get_width()), h = static_cast<int>(image->get_height());
    const FrameC f = frame(0);
    image->bind_texture(m_pDevice, TEXTURE_CLAMP);
    const LevelC level = read_level(0);
    ASSERT_EQ(level.m_i32Width, w);
    ASSERT_EQ(level.m_i32Height, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* t = &level.m_rRgba[(static_cast<size_t>(y) * w + x) * 4];
        wrong += !(f.at(128 - w / 2 + x, 128 - h / 2 + y) == RgbC{t[0], t[1], t[2]});
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f.at(128 - w / 2 - 1, 128), BLACK);
    EXPECT_EQ(f.at(128 + w / 2, 128), BLACK);
    set_file(*m_pFx, IMAGE_SOURCE, nullptr);
    frame(0);  // leaves the picture unused before it goes
  }
}

// The fill colour tints the picture; with blending on its alpha mixes the
// picture with what is underneath, without it alpha is ignored.
TEST_F(XImageDrawTest, TintAndAlpha) {
  show_picture();
  set_color(group(ATTRIBUTES), FILL_COLOR, {1, 0.5f, 0, 1});
  FrameC f = frame(0);
  const RgbC white_tinted = at(f, {-32, 16});
  EXPECT_EQ(white_tinted.r, 255);
  EXPECT_NEAR(white_tinted.g, 128, 1);
  EXPECT_EQ(white_tinted.b, 0);
  EXPECT_EQ(at(f, {-32, -16}), QUARTER_BL);
  EXPECT_NEAR(at(f, {32, -16}).g, 128, 1);
  EXPECT_EQ(at(f, {32, 16}), BLACK);  // blue times no blue

  const RgbaColorC blue_background{0, 0, 1, 1};
  set_color(group(ATTRIBUTES), FILL_COLOR, {1, 1, 1, 0.5f});
  f = frame(0, blue_background);
  EXPECT_EQ(at(f, {-32, 16}), QUARTER_TL);
  set_render(*m_pFx, RENDER_ID_BLENDING, 1);
  f = frame(0, blue_background);
  const RgbC half = at(f, {-32, 16});
  EXPECT_NEAR(half.r, 128, 1);
  EXPECT_NEAR(half.g, 128, 1);
  EXPECT_EQ(half.b, 255);
  EXPECT_EQ(at(f, {100, 100}), BLUE);
}

// Without a picture: a plain 50 x 50 quad of the fill colour.
TEST_F(XImageDrawTest, PlainQuadWithoutPicture) {
  set_color(group(ATTRIBUTES), FILL_COLOR, {0, 1, 0, 1});
  const FrameC f = frame(0);
  EXPECT_TRUE(row_is(f, 103, 103, 153, GREEN));
  EXPECT_TRUE(row_is(f, 152, 103, 153, GREEN));
  EXPECT_TRUE(row_is(f, 102, 100, 156, BLACK));
  EXPECT_TRUE(column_is(f, 153, 100, 156, BLACK));
}

// The render group's own defaults cull front faces, and the quads are
// counter-clockwise: the picture disappears.
TEST_F(XImageDrawTest, RenderDefaultsCullTheQuad) {
  show_picture();
  XImagePtrT plain(new XImageEffectC());
  set_file(*plain, IMAGE_SOURCE, m_pImageFile.get());
  m_pFx = std::move(plain);
  place({0, 0});
  const FrameC f = frame(0);
  EXPECT_EQ(at(f, {-32, -16}), BLACK);
  EXPECT_EQ(at(f, {32, 16}), BLACK);
}

TEST_F(XImageDrawTest, Border) {
  show_picture();
  set_int(group(BORDER), 0, 1);
  set_color(group(BORDER), 1, {1, 1, 0, 1});
  FrameC f = frame(0);
  // Image 64..191 x 96..159; border two pixels all round.
  EXPECT_TRUE(row_is(f, 128, 62, 64, YELLOW));
  EXPECT_TRUE(row_is(f, 128, 192, 194, YELLOW));
  EXPECT_TRUE(column_is(f, 100, 94, 96, YELLOW));
  EXPECT_TRUE(column_is(f, 100, 160, 162, YELLOW));
  EXPECT_EQ(f.at(61, 128), BLACK);
  EXPECT_EQ(f.at(194, 128), BLACK);
  EXPECT_EQ(f.at(64, 110), QUARTER_BL);

  // Two trail copies 20 apart: the newer copy's left border lies on the
  // older copy's picture, and every border is drawn before any picture.
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  set_int(trail, TRAIL_ID_TIME, 1);
  set_int(trail, TRAIL_ID_TIME + 3, TRAIL_STEP_LINEAR);
  set_float(trail, TRAIL_ID_TIME + 4, 0);
  auto* position = param_of<Vec2ParamC>(group(TRANSFORM), POSITION);
  position->add_flags(PARAM_ANIMATED);
  const Vec2C older = Vec2C{-20, 0} + MIDDLE, newer = MIDDLE;
  position->set_value(840, &older);
  position->set_value(1000, &newer);
  f = frame(1000);
  EXPECT_EQ(at(f, {-65, -10}), QUARTER_BL);  // newer's left border under older's picture
  EXPECT_EQ(at(f, {-85, 0}), YELLOW);      // older's left border
  EXPECT_EQ(at(f, {65, 0}), YELLOW);       // newer's right border
}

// Maps pick a part of the picture, in picture pixels from the bottom-left;
// coordinates beyond the picture are clamped, never repeated.
TEST_F(XImageDrawTest, ImageMapsAndClamping) {
  show_picture();
  TestMapsC maps;
  maps.m_vMaps = {{64, 32, 128, 32, 128, 64, 64, 64},  // top-right quarter
                  {0, 0, 256, 0, 256, 64, 0, 64}};    // twice the width
  auto maps_file = file_for(&maps);
  set_file(*m_pFx, IMAGE_MAPS, maps_file.get());

  struct Case {
    int32_t selection;
    ProbeC probes[3];
  };
  const Case cases[] = {
      // "whole image" whatever the maps say.
      {-1, {{{-32, -16}, QUARTER_BL}, {{32, 16}, QUARTER_TR}, {{-32, 16}, QUARTER_TL}}},
      {0, {{{-60, -30}, QUARTER_TR}, {{60, 30}, QUARTER_TR}, {{0, 0}, QUARTER_TR}}},
      // s = 1.25 at x = 16: clamped to the last column (green), not the
      // first quarter again (red) as repeating would give.
      {1, {{{16, -16}, QUARTER_BR}, {{60, 16}, QUARTER_TR}, {{-60, -16}, QUARTER_BL}}},
      // No such map: the whole picture.
      {7, {{{-32, -16}, QUARTER_BL}, {{32, 16}, QUARTER_TR}, {{32, -16}, QUARTER_BR}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    maps.m_i32Calls = 0;
    set_int(group(ATTRIBUTES), SELECTION, c.selection);
    const FrameC f = frame(0);
    EXPECT_EQ(m_pFx->get_selection(), c.selection);
    EXPECT_EQ(maps.m_i32Calls, c.selection == -1 ? 0 : 1);
    for (const ProbeC& p : c.probes) EXPECT_EQ(at(f, p.p), p.color) << p.p.x << ", " << p.p.y;
  }
  // Without a picture the maps are not asked.
  set_file(*m_pFx, IMAGE_SOURCE, nullptr);
  maps.m_i32Calls = 0;
  frame(0);
  EXPECT_EQ(maps.m_i32Calls, 0);
}

// Three frames of "Time" (step 160, linear, alpha step 0.1): the copies at
// t - 320, t - 160 and t sit at x = -40, -20 and 0 with alphas 0.8, 0.9
// and 1. Blending with a destination factor of zero keeps only the last
// copy drawn on every pixel, which shows the order: copy 0 on top.
TEST_F(XImageDrawTest, TimeTrailOrderAndAlpha) {
  auto* position = param_of<Vec2ParamC>(group(TRANSFORM), POSITION);
  position->add_flags(PARAM_ANIMATED);
  const Vec2C xs[3] = {{-40, 0}, {-20, 0}, {0, 0}};
  const int32_t keys[3] = {680, 840, 1000};
  for (int i = 0; i < 3; ++i) {
    const Vec2C p = xs[i] + MIDDLE;
    position->set_value(keys[i], &p);
  }
  ParamGroupC* trail = group(BLUR);
  set_int(trail, TRAIL_ID_ENABLED, 1);
  set_int(trail, TRAIL_ID_TIME, 1);
  set_int(trail, TRAIL_ID_TIME + 1, 3);
  set_int(trail, TRAIL_ID_TIME + 3, TRAIL_STEP_LINEAR);
  set_int(trail, TRAIL_ID_TIME + 5, TRAIL_STEP_LINEAR);
  set_render(*m_pFx, RENDER_ID_BLENDING, 1);
  set_render(*m_pFx, RENDER_ID_DST_BLEND, 0);

  const FrameC f = frame(1000);
  struct Probe {
    float x;
    int grey;
  };
  // Copy 2 spans -65..-15, copy 1 -45..5, copy 0 -25..25.
  for (const Probe& p : {Probe{-60, 204}, Probe{-35, 229}, Probe{-20, 255}, Probe{0, 255}, Probe{20, 255},
                         Probe{30, 0}, Probe{-70, 0}}) {
    const RgbC c = at(f, {p.x, 0});
    EXPECT_NEAR(c.r, p.grey, 1) << p.x;
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.r, c.b);
  }
}

// A trail without visible copies draws nothing, not even the render
// group's buffer clears.
TEST_F(XImageDrawTest, NoVisibleCopyDrawsNothing) {
  show_picture();
  set_int(group(BORDER), 0, 1);
  set_int(group(BLUR), TRAIL_ID_ENABLED, 1);
  set_int(group(BLUR), TRAIL_ID_TIME, 1);
  set_int(group(BLUR), TRAIL_ID_TIME + 1, -2);
  const FrameC f = frame(0, {0, 0, 1, 1});
  EXPECT_TRUE(row_is(f, 128, 0, 256, BLUE));
}

// Any importable that offers a texture source is shown, not only decoded
// images: here a 40 x 20 source whose texture is one yellow texel.
class SolidSourceC : public TestImportableC, public TextureSourceC {
 public:
  ~SolidSourceC() override {
    if (m_uiTexture != 0) glDeleteTextures(1, &m_uiTexture);
  }
  float get_width() const override { return 40.0f; }
  float get_height() const override { return 20.0f; }
  bool has_picture() const override { return true; }
  void bind_texture(DeviceDriverC*, uint32_t) override {
    if (m_uiTexture == 0) {
      const uint8_t texel[4] = {255, 255, 0, 255};
      glGenTextures(1, &m_uiTexture);
      glBindTexture(GL_TEXTURE_2D, m_uiTexture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
  }

 private:
  GLuint m_uiTexture = 0;
};

TEST_F(XImageDrawTest, ShowsAnyTextureSourceAtItsSize) {
  SolidSourceC source;
  const std::unique_ptr<FileHandleC> file = file_for(&source);
  set_file(*m_pFx, IMAGE_SOURCE, file.get());
  const FrameC f = frame(0);
  EXPECT_TRUE(row_is(f, 128, 108, 148, YELLOW));
  EXPECT_TRUE(column_is(f, 128, 118, 138, YELLOW));
  EXPECT_TRUE(row_is(f, 128, 100, 107, BLACK));
  EXPECT_TRUE(row_is(f, 128, 148, 156, BLACK));
  EXPECT_TRUE(column_is(f, 128, 110, 117, BLACK));
  EXPECT_TRUE(column_is(f, 128, 138, 146, BLACK));
  set_file(*m_pFx, IMAGE_SOURCE, nullptr);
}

}  // namespace
