// The plasma module drawing under Mesa: its effect made by the player's
// registry, drawn in a layer over a plain quad, pixels read back. One
// layout unit is one pixel (640 x 480 window and composition).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "device/gl_test_support.h"
#include "image/image_gl_support.h"
#include "image/png_importer.h"
#include "io/status.h"
#include "modules/module_frame_support.h"
#include "modules/plasma_support.h"
#include "opengl/opengl_device.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/int_param.h"
#include "player/player.h"
#include "player/run_session.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "support/null_device.h"
#include "support/quad_effect.h"
#include "support/test_importable.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/timeline_layer.h"

namespace {

std::string png_path(const char* name) { return std::string(KALINDRO_TEST_DATA_DIR) + "/png/" + name; }

bool near(const RgbC& got, const RgbC& want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

// The plasma drawn over a quad that fills the window with `m_rBackground`.
class PlasmaFrameTest : public PlasmaModuleFixtureC {
 protected:
  void SetUp() override {
    PlasmaModuleFixtureC::SetUp();
    if (HasFatalFailure()) return;
    m_rFrame.start(m_pDesc, PLASMA_ID, 4096);
    if (HasFatalFailure()) return;
    m_pPlayer = m_rFrame.m_pPlayer.get();
    m_pDevice = m_rFrame.m_pDevice;
    m_pLayer = m_rFrame.m_pLayer;
    m_pQuad = m_rFrame.m_pQuad;
    m_pPlasma = m_rFrame.m_pEffect;
    const Vec2C quad_size{640, 480};
    m_pQuad->m_pSize->set_value(0, &quad_size);
    set_background({0, 0, 0, 1});
  }
  void TearDown() override { m_rFrame.stop(); }

  void set_background(const RgbaColorC& color) { m_pQuad->m_pColor->set_value(0, &color); }

  // The plasma's rectangle: 256 x 192 with its lower left corner at
  // (32.5, 16.5), so that pixel centres meet texel centres exactly.
  void place_plasma() {
    set_vec2(m_pPlasma, 0, 0, {160.5f, 112.5f});
    set_vec2(m_pPlasma, 1, 0, {256, 192});
  }

  void set_color(const RgbaColorC& color) {
    plasma_param<ColorParamC>(m_pPlasma, 1, 1)->set_value(0, &color);
  }
  void set_mode(int32_t mode) { plasma_param<IntParamC>(m_pPlasma, 1, 2)->set_value(0, &mode); }
  FileParamC* image_param() { return plasma_param<FileParamC>(m_pPlasma, 1, 4); }

  FileHandleC* add_file(ImportableC* importable) {
    return m_pPlayer->get_production().get_file_list()->add_importable(importable, nullptr);
  }

  FrameC frame(int32_t t) {
    m_rFrame.m_pSession->draw(t);
    FrameC f = read_frame(*m_pDevice);
    m_pDevice->flush();
    return f;
  }

  ModuleFrameC m_rFrame;
  PlayerC* m_pPlayer = nullptr;
  OpenGLDeviceC* m_pDevice = nullptr;
  TimelineLayerC* m_pLayer = nullptr;
  QuadEffectC* m_pQuad = nullptr;
  EffectC* m_pPlasma = nullptr;
};

// All amounts 0: texture (0, 0) at the lower left corner and (tile.x,
// tile.y) at the upper right, linear in between. Every texel centre of
// every repeat is compared with the texture itself.
TEST_F(PlasmaFrameTest, WithoutAmountsTheImageShowsUndistortedAndTiled) {
  auto* png = new PngImportableC();
  ASSERT_TRUE(png->import_file(png_path("basn2c08.png").c_str(), {}));
  image_param()->set_file(0, add_file(png));
  ASSERT_NE(image_param()->get_file_at(0), nullptr);
  place_plasma();
  set_amounts_zero(m_pPlasma);

  struct Case {
    Vec2C tile;
    int32_t t;
  };
  for (const Case& c : {Case{{1, 1}, 0}, Case{{2, 3}, 700}}) {
    SCOPED_TRACE(::testing::Message() << "tile " << c.tile.x << " x " << c.tile.y << " at " << c.t);
    set_vec2(m_pPlasma, 1, 3, c.tile);
    const FrameC f = frame(c.t);
    glBindTexture(GL_TEXTURE_2D, png->get_texture_name());
    const LevelC level = read_level(0);
    ASSERT_EQ(level.m_i32Width, 32);
    ASSERT_EQ(level.m_i32Height, 32);
    const auto texel = [&](int s, int t) {
      const size_t i = (static_cast<size_t>(t) * 32 + s) * 4;
      return RgbC{level.m_rRgba[i], level.m_rRgba[i + 1], level.m_rRgba[i + 2]};
    };
    // Pixels per texel along each axis.
    const int px = static_cast<int>(256 / (32 * c.tile.x));
    const int py = static_cast<int>(192 / (32 * c.tile.y));
    std::set<int> seen;
    int wrong = 0;
    for (int j = 0; j < 32 * static_cast<int>(c.tile.y); ++j) {
      for (int i = 0; i < 32 * static_cast<int>(c.tile.x); ++i) {
        const int x = 32 + px * i + px / 2, y = 16 + py * j + py / 2;
        const RgbC want = texel(i % 32, j % 32);
        seen.insert(want.r << 16 | want.g << 8 | want.b);
        if (!near(f.at(x, y), want, 2) && ++wrong <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << f.at(x, y) << ", texel (" << i % 32 << ", "
                        << j % 32 << ") is " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(seen.size(), 50u);  // the picture varies enough to show a shift
    // Around the rectangle the black quad is left alone.
    EXPECT_EQ(f.at(30, 100), BLACK);
    EXPECT_EQ(f.at(290, 100), BLACK);
    EXPECT_EQ(f.at(150, 14), BLACK);
    EXPECT_EQ(f.at(150, 210), BLACK);
  }
}

// With the distortions on, the same image comes out bent, already at t = 0
// (warp and ripple bend through their position terms), and it moves.
TEST_F(PlasmaFrameTest, DistortionsBendTheImageAndMove) {
  auto* png = new PngImportableC();
  ASSERT_TRUE(png->import_file(png_path("basn2c08.png").c_str(), {}));
  image_param()->set_file(0, add_file(png));
  place_plasma();
  const auto differing = [](const FrameC& a, const FrameC& b) {
    int count = 0;
    for (int y = 20; y < 205; ++y)
      for (int x = 36; x < 285; ++x) count += !near(a.at(x, y), b.at(x, y), 8);
    return count;
  };
  set_amounts_zero(m_pPlasma);
  const FrameC plain = frame(0);
  set_float(m_pPlasma, 2, 0, 30);
  set_vec2(m_pPlasma, 3, 0, {30, 30});
  set_float(m_pPlasma, 4, 0, 30);
  const FrameC bent = frame(0);
  const FrameC later = frame(1000);
  const int area = 185 * 249;
  EXPECT_GT(differing(plain, bent), area / 4);
  EXPECT_GT(differing(bent, later), area / 4);
}

// Untextured: the colour blended over the quad (0.8, 0.4, 0.6) in each
// render mode. Expected values worked by hand from the blend functions.
TEST_F(PlasmaFrameTest, RenderModesBlendTheColour) {
  set_background({0.8f, 0.4f, 0.6f, 1});
  place_plasma();
  struct Case {
    int32_t mode;
    RgbaColorC color;
    RgbC want;
  };
  const Case cases[] = {
      // Normal: c * a + d * (1 - a).
      {0, {1, 0.5f, 0, 0.5f}, {230, 115, 77}},
      {0, {1, 0.5f, 0, 1}, {255, 128, 0}},
      // Add: c * a + d.
      {1, {1, 0.5f, 0, 0.5f}, {255, 166, 153}},
      // Mult sends the colour times its alpha: (0.5, 0.5, 0.5, 0.5) for
      // (1, 1, 1, 0.5), and then c * d + d * (1 - a) leaves d as it was.
      {2, {1, 1, 1, 0.5f}, {204, 102, 153}},
      {2, {1, 0.5f, 0, 0.5f}, {204, 77, 77}},
      {2, {1, 1, 1, 1}, {204, 102, 153}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " colour (" << c.color.r << ", " << c.color.g << ", "
                                      << c.color.b << ", " << c.color.a << ")");
    set_mode(c.mode);
    set_color(c.color);
    const FrameC f = frame(100);
    for (const Vec2C p : {Vec2C{40, 20}, Vec2C{160, 112}, Vec2C{280, 200}}) {
      const RgbC got = f.at(static_cast<int>(p.x), static_cast<int>(p.y));
      EXPECT_TRUE(near(got, c.want, 2)) << "at (" << p.x << ", " << p.y << "): " << got << ", want " << c.want;
    }
    EXPECT_EQ(f.at(20, 100), (RgbC{204, 102, 153}));
  }
}

// A file that gives no picture draws like no file at all: the plain colour,
// not whatever texture an effect drawn earlier in the frame left bound.
TEST_F(PlasmaFrameTest, WithoutAPictureTheColourIsDrawn) {
  auto* png = new PngImportableC();
  ASSERT_TRUE(png->import_file(png_path("basn2c08.png").c_str(), {}));
  FileHandleC* picture = add_file(png);
  FileHandleC* not_an_image = add_file(new TestImportableC());
  auto* broken = new TestImageC(TexturePipelineE::PLAIN);
  broken->fail();
  FileHandleC* failed = add_file(broken);

  // Drawn first, out of sight: binds the picture's texture.
  auto* earlier_layer = new TimelineLayerC(m_pPlayer->get_production().get_composition());
  earlier_layer->get_time_segment()->add_key(0);
  earlier_layer->get_time_segment()->add_key(4096);
  auto* earlier = dynamic_cast<EffectC*>(m_pPlayer->get_registry().create_object(PLASMA_ID));
  ASSERT_NE(earlier, nullptr);
  earlier->get_time_segment()->add_key(0);
  earlier->get_time_segment()->add_key(4096);
  set_vec2(earlier, 0, 0, {5000, 5000});
  plasma_param<FileParamC>(earlier, 1, 4)->set_file(0, picture);
  earlier_layer->add_effect(earlier);
  m_pPlayer->get_production().get_composition()->add_layer(earlier_layer);  // index 1: drawn before index 0

  place_plasma();
  set_amounts_zero(m_pPlasma);
  set_color({1, 0.5f, 0, 1});
  image_param()->set_file(0, picture);
  const FrameC textured = frame(100);
  EXPECT_FALSE(row_is(textured, 100, 36, 285, RgbC{255, 128, 0}));
  for (FileHandleC* file : {static_cast<FileHandleC*>(nullptr), not_an_image, failed}) {
    SCOPED_TRACE(file ? file->get_importable()->get_class_name() : "no file");
    image_param()->set_file(0, file);
    EXPECT_EQ(image_param()->get_file_at(0), file);
    const FrameC f = frame(100);
    for (int y = 30; y < 200; y += 17) EXPECT_TRUE(row_is(f, y, 36, 285, RgbC{255, 128, 0})) << y;
  }
}

const PluginClass::ClassInfoC QUAD_INFO{"Quad", "Quad for tests", PluginClass::CLASS_KIND_EFFECT,
                                        QUAD_EFFECT_ID, FAMILY_EFFECT, "", nullptr, true};
PluginClass::SimpleClassDescC<QuadEffectC> g_rQuadDesc(QUAD_INFO);

// The production saved and loaded by a second player with the module's
// class registered: the layer finds "Plasma Effect" again, "Image" its file,
// and the rectangle draws as before.
TEST_F(PlasmaFrameTest, SavedProductionLoadsAndDrawsTheSame) {
  auto* png = new PngImportableC();
  ASSERT_TRUE(png->import_file(png_path("basn2c08.png").c_str(), {}));
  // A folder first, so that the picture is not the first entry.
  m_pPlayer->get_production().get_file_list()->add_folder("Pictures", nullptr);
  image_param()->set_file(0, add_file(png));
  place_plasma();
  set_amounts_zero(m_pPlasma);
  set_vec2(m_pPlasma, 1, 3, {2, 3});
  set_float(m_pPlasma, 0, 2, 10);
  m_pPlasma->set_name("swirl");
  const FrameC before = frame(700);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(m_pPlayer->get_production().save_to_memory(bytes), STATUS_OK);
  m_rFrame.stop();
  m_pPlayer = nullptr;
  m_pDevice = nullptr;

  PlayerC player;
  register_builtin_classes(player.get_registry());
  player.get_registry().add_descriptor(&g_rQuadDesc);
  player.get_registry().add_descriptor(m_pDesc);
  ASSERT_EQ(player.load_from_memory(bytes.data(), bytes.size()), STATUS_OK);
  const TimelineLayerC* layer = player.get_production().get_composition()->get_layer(0);
  ASSERT_NE(layer, nullptr);
  EffectC* plasma = layer->get_effect(0);
  ASSERT_NE(plasma, nullptr);
  EXPECT_STREQ(plasma->get_class_name(), "Plasma Effect");
  EXPECT_STREQ(plasma->get_name(), "swirl");
  FileHandleC* file = plasma_param<FileParamC>(plasma, 1, 4)->get_file_at(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file, player.get_production().get_file_list()->get_handle(1));

  player.set_window_size(640, 480);
  player.set_hidden_window(true);
  RunSessionC session(player);
  ASSERT_TRUE(session.is_begun());
  auto* device = dynamic_cast<OpenGLDeviceC*>(session.start());
  ASSERT_NE(device, nullptr);
  session.draw(700);
  const FrameC after = read_frame(*device);
  device->flush();
  // The rectangle, turned by 10 degrees, stays clear of the unsaved quad.
  int differing = 0;
  std::set<int> colours;
  for (int y = 40; y < 185; ++y) {
    for (int x = 60; x < 260; ++x) {
      const RgbC c = before.at(x, y);
      colours.insert(c.r << 16 | c.g << 8 | c.b);
      differing += !(after.at(x, y) == c);
    }
  }
  EXPECT_GT(colours.size(), 50u);
  EXPECT_EQ(differing, 0);
}

// Drawn inside a frame, with its projection set, by an effect that hands the
// plasma a device list without a usable OpenGL device.
class ForwardingEffectC : public QuadEffectC {
 public:
  void eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) override {
    QuadEffectC::eval_and_draw(t, devices, time_base);
    m_pTarget->eval_and_draw(t, m_pDevices, time_base);
  }
  EffectC* m_pTarget = nullptr;
  DeviceListC* m_pDevices = nullptr;
};

TEST_F(PlasmaFrameTest, WithoutADeviceNothingIsDrawn) {
  EffectPtrC plasma = make_plasma();
  set_vec2(plasma.get(), 0, 0, {160, 112});  // white, untextured: plain to see if drawn
  auto* forwarding = new ForwardingEffectC();
  const Vec2C position{0, 0}, size{640, 480};
  const RgbaColorC grey{0.5f, 0.5f, 0.5f, 1};
  forwarding->m_pPosition->set_value(0, &position);
  forwarding->m_pSize->set_value(0, &size);
  forwarding->m_pColor->set_value(0, &grey);
  forwarding->get_time_segment()->add_key(0);
  forwarding->get_time_segment()->add_key(4096);
  forwarding->m_pTarget = plasma.get();
  // The layer's own plasma draws out of sight.
  set_vec2(m_pPlasma, 0, 0, {5000, 5000});
  m_pLayer->add_effect(forwarding);

  DeviceListC empty;
  DeviceListC no_viewport;
  no_viewport.add(new NullDeviceC());  // answers as the OpenGL device, without a viewport
  for (DeviceListC* devices : {&empty, &no_viewport}) {
    forwarding->m_pDevices = devices;
    const FrameC f = frame(100);
    for (int y = 0; y < 480; y += 40) EXPECT_TRUE(row_is(f, y, 0, 640, RgbC{128, 128, 128})) << y;
    // The placement is worked out all the same: 320 x 240 around (160, 112).
    EXPECT_EQ(plasma->get_bounding_box(), Rect2C({0, -8}, {320, 232}));
  }
}

}  // namespace
