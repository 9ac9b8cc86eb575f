// Embedded compositions drawn for real: Mesa under Xvfb, a 256 x 256 window
// over the layout (0, 0)-(256, 256), a layout unit to a pixel, pixels read
// back. The embedded scene is 64 x 64 with a blue layout colour and a red
// quad over its lower-left quarter (0, 0)-(32, 32).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "scene/scene_draw_support.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"

namespace {

constexpr RgbC YELLOW{255, 255, 0};

class SceneDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    ASSERT_TRUE(open_window(*m_pDevice, 256, 256, 256, 256));
    m_rScene.composition().set_layout_color({0, 0, 1, 1});
    add_layer(m_rScene.composition(), quad({0, 0}, {32, 32}, {1, 0, 0, 1}));
    m_rHost.set_size(256, 256);
  }

  FrameC frame(int32_t t) {
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, m_rHost, t, &m_rDevices, nullptr);
    return read_frame(*m_pDevice);
  }

  // Declared first: the device outlives the pictures' buffers.
  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  SceneFileC m_rScene{64, 64};
  CompositionC m_rHost;
};

// Scale 2 at (128, 128): the scene covers (64, 64)-(192, 192), its red
// quarter (64, 64)-(128, 128), the rest its blue layout colour.
TEST_F(SceneDrawTest, DrawsTheSceneIntoItsPlacedRectangle) {
  add_layer(m_rHost, scene_effect(m_rScene.file(), {128, 128}, {2, 2}));
  const FrameC f = frame(0);
  EXPECT_TRUE(row_is(f, 64, 64, 128, RED));
  EXPECT_TRUE(row_is(f, 127, 64, 128, RED));
  EXPECT_TRUE(row_is(f, 64, 128, 192, BLUE));
  EXPECT_TRUE(row_is(f, 191, 64, 192, BLUE));
  EXPECT_TRUE(row_is(f, 63, 0, 256, BLACK));
  EXPECT_TRUE(row_is(f, 192, 0, 256, BLACK));
  EXPECT_TRUE(column_is(f, 63, 0, 256, BLACK));
  EXPECT_TRUE(column_is(f, 192, 0, 256, BLACK));
  EXPECT_EQ(m_rDevices.get_draw_context().get_nesting_depth(), 0);
}

// At scale 1 and partly outside the host layout, what lies outside is cut off.
TEST_F(SceneDrawTest, AtItsOwnSizeAndPartlyOutsideTheLayout) {
  add_layer(m_rHost, scene_effect(m_rScene.file(), {240, 20}, {1, 1}));
  const FrameC f = frame(0);
  // Scene (0, 0)-(64, 64) lands on (208, -12)-(272, 52).
  EXPECT_TRUE(row_is(f, 0, 208, 240, RED));
  EXPECT_TRUE(row_is(f, 19, 208, 240, RED));
  EXPECT_TRUE(row_is(f, 20, 208, 256, BLUE));
  EXPECT_TRUE(row_is(f, 0, 240, 256, BLUE));
  EXPECT_TRUE(column_is(f, 207, 0, 256, BLACK));
  EXPECT_TRUE(row_is(f, 52, 0, 256, BLACK));
}

TEST_F(SceneDrawTest, WithoutASceneOrOutsideTheLayoutNothingIsDrawn) {
  const struct {
    const char* m_sName;
    bool m_bWithFile;
    Vec2C m_rPosition;
  } cases[] = {{"no scene file", false, {128, 128}}, {"placed beyond the right edge", true, {400, 128}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sName);
    CompositionC host;
    host.set_size(256, 256);
    auto* effect = scene_effect(c.m_bWithFile ? m_rScene.file() : nullptr, c.m_rPosition, {1, 1});
    add_layer(host, effect);
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, 0, &m_rDevices, nullptr);
    const FrameC f = read_frame(*m_pDevice);
    for (int y = 0; y < 256; y += 5) ASSERT_TRUE(row_is(f, y, 0, 256, BLACK));
    if (!c.m_bWithFile) {
      // The 50 x 50 box of an effect without a scene, centred on its position.
      EXPECT_EQ(effect->get_bounding_box(), Rect2C({103, 103}, {153, 153}));
    }
  }
}

// The host's green below the scene shows through with "Clear Layout" off.
TEST_F(SceneDrawTest, ClearLayoutFillsTheRectangleWithTheSceneColourFirst) {
  const struct {
    int32_t m_i32Clear;
    RgbC m_rBesideTheQuad;
  } cases[] = {{0, GREEN}, {1, BLUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_i32Clear);
    CompositionC host;
    host.set_size(256, 256);
    add_layer(host, scene_effect(m_rScene.file(), {128, 128}, {2, 2}, c.m_i32Clear));
    add_layer(host, quad({0, 0}, {256, 256}, {0, 1, 0, 1}));
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, 0, &m_rDevices, nullptr);
    const FrameC f = read_frame(*m_pDevice);
    EXPECT_TRUE(row_is(f, 100, 64, 128, RED));
    EXPECT_TRUE(row_is(f, 150, 64, 192, c.m_rBesideTheQuad));
    EXPECT_TRUE(row_is(f, 30, 0, 256, GREEN));
  }
}

// The scene's layers run on the file time: its quad's layer is on over
// [0, 1000). Moved 5000 ticks on, the file time falls outside although the
// host's time (0) does not.
TEST_F(SceneDrawTest, ASceneLayerOffAtTheFileTimeIsSkipped) {
  SceneFileC scene(64, 64);
  scene.composition().set_layout_color({0, 0, 1, 1});
  add_layer(scene.composition(), quad({0, 0}, {32, 32}, {1, 0, 0, 1}), 0, 1000);
  const struct {
    int32_t m_i32Offset;
    RgbC m_rQuarter;
  } cases[] = {{0, RED}, {5000, BLUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_i32Offset);
    CompositionC host;
    host.set_size(256, 256);
    auto* effect = scene_effect(scene.file(), {128, 128}, {2, 2});
    param_of<FileParamC>(effect->get_param_group(1), SCENE_FILE)->set_frame_offset(0, c.m_i32Offset);
    add_layer(host, effect);
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, 0, &m_rDevices, nullptr);
    const FrameC f = read_frame(*m_pDevice);
    EXPECT_TRUE(row_is(f, 100, 64, 128, c.m_rQuarter));
    EXPECT_TRUE(row_is(f, 150, 64, 192, BLUE));
  }
}

// An X-Image of a "Scene to Image" of the scene, 64 x 64 around (128, 128):
// the scene's picture, its red quarter at the lower left; a green layer
// over it that is on from tick 500 shows up when the time gets there.
TEST_F(SceneDrawTest, AnXImageShowsTheLivePictureOfAScene) {
  add_layer(m_rScene.composition(), quad({0, 0}, {64, 64}, {0, 1, 0, 1}), 500, 1000);
  auto picture = picture_of(m_rScene.file());
  const std::unique_ptr<FileHandleC> picture_file = handle_for(picture.get());
  XImagePtrT image = image_showing(picture_file.get(), {128, 128});
  picture->initialize(1, &m_rDevices, nullptr);
  ASSERT_TRUE(picture->has_picture());

  auto* layer = new TimelineLayerC(&m_rHost);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(100000);
  image->get_time_segment()->add_key(0);
  image->get_time_segment()->add_key(100000);
  layer->add_effect(image.release());
  m_rHost.add_layer(layer);

  FrameC f = frame(100);
  EXPECT_TRUE(row_is(f, 98, 98, 126, RED));
  EXPECT_TRUE(row_is(f, 158, 98, 158, BLUE));
  EXPECT_TRUE(row_is(f, 110, 130, 158, BLUE));
  EXPECT_TRUE(row_is(f, 90, 0, 256, BLACK));
  // Layer 0 (the red quad) stays on top of the green.
  f = frame(700);
  EXPECT_TRUE(row_is(f, 98, 98, 126, RED));
  EXPECT_TRUE(row_is(f, 98, 130, 158, GREEN));
  EXPECT_TRUE(row_is(f, 158, 98, 158, GREEN));
  f = frame(1200);
  EXPECT_TRUE(row_is(f, 98, 98, 126, RED));
  // The host's own picture is back in place around it.
  EXPECT_TRUE(row_is(f, 200, 0, 256, BLACK));
}

// A picture of scene A that shows, inside A, the picture of scene B of the
// same texture size: the two would share one pool buffer, and B's update in
// the middle of A's frame would clear what A had drawn into it. B gets a
// buffer of its own, so A's green and B's picture both show.
TEST_F(SceneDrawTest, APictureInsideAnotherOfItsSizeKeepsItsHostsFrame) {
  SceneFileC a(64, 64);
  a.composition().set_layout_color({0, 1, 0, 1});
  auto inner = picture_of(m_rScene.file());
  const std::unique_ptr<FileHandleC> inner_file = handle_for(inner.get());
  add_layer(a.composition(), image_showing(inner_file.get(), {48, 48}, {0.5f, 0.5f}).release());

  auto outer = picture_of(a.file());
  const std::unique_ptr<FileHandleC> outer_file = handle_for(outer.get());
  add_layer(m_rHost, image_showing(outer_file.get(), {128, 128}, {2, 2}).release());
  inner->initialize(1, &m_rDevices, nullptr);
  outer->initialize(1, &m_rDevices, nullptr);
  ASSERT_TRUE(inner->has_picture());
  ASSERT_TRUE(outer->has_picture());

  // A covers (64, 64)-(192, 192); B's picture its upper right quarter,
  // (128, 128)-(192, 192), with B's red corner at (128, 128)-(160, 160).
  const FrameC f = frame(100);
  EXPECT_TRUE(row_is(f, 80, 68, 188, GREEN));
  EXPECT_TRUE(row_is(f, 140, 68, 124, GREEN));
  EXPECT_TRUE(row_is(f, 140, 132, 156, RED));
  EXPECT_TRUE(row_is(f, 140, 164, 188, BLUE));
  EXPECT_TRUE(row_is(f, 175, 132, 188, BLUE));
}

// A scene that shows itself, straight or through another scene or its own
// picture, is drawn down to the nesting limit and the frame ends.
TEST_F(SceneDrawTest, ASceneEmbeddingItselfEndsAtTheNestingLimit) {
  enum class WayE { SCENE_EFFECT, THROUGH_ANOTHER, OWN_PICTURE, PICTURE_OF_ANOTHER };
  const struct {
    const char* m_sName;
    WayE m_eWay;
  } cases[] = {{"itself by Scene Effect", WayE::SCENE_EFFECT},
               {"A in B in A by Scene Effect", WayE::THROUGH_ANOTHER},
               {"its own picture in an X-Image", WayE::OWN_PICTURE},
               {"the picture of a scene that shows it", WayE::PICTURE_OF_ANOTHER}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sName);
    SceneFileC a(64, 64), b(64, 64);
    a.composition().set_layout_color({0, 0, 1, 1});
    auto picture = std::make_unique<SceneImageImportableC>();
    const std::unique_ptr<FileHandleC> picture_file = handle_for(picture.get());
    // Index 0 draws on top: the embedding goes first so the red corner of
    // every level stays visible.
    switch (c.m_eWay) {
      case WayE::SCENE_EFFECT:
        add_layer(a.composition(), scene_effect(a.file(), {40, 40}, {0.5f, 0.5f}));
        break;
      case WayE::THROUGH_ANOTHER:
        add_layer(a.composition(), scene_effect(b.file(), {40, 40}, {0.5f, 0.5f}));
        add_layer(b.composition(), scene_effect(a.file(), {32, 32}, {1, 1}));
        break;
      case WayE::OWN_PICTURE:
      case WayE::PICTURE_OF_ANOTHER: {
        picture->set_scene_file(c.m_eWay == WayE::OWN_PICTURE ? a.file() : b.file());
        if (c.m_eWay == WayE::PICTURE_OF_ANOTHER) add_layer(b.composition(), scene_effect(a.file(), {32, 32}, {1, 1}));
        add_layer(a.composition(), image_showing(picture_file.get(), {48, 48}, {0.5f, 0.5f}).release());
        picture->initialize(1, &m_rDevices, nullptr);
        break;
      }
    }
    auto* corner = new DepthProbeC();
    const RgbaColorC red{1, 0, 0, 1};
    const Vec2C corner_size{16, 16};
    corner->m_pSize->set_value(0, &corner_size);
    corner->m_pColor->set_value(0, &red);
    add_layer(a.composition(), corner);
    CompositionC host;
    host.set_size(256, 256);
    add_layer(host, scene_effect(a.file(), {128, 128}, {2, 2}));
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, 0, &m_rDevices, nullptr);
    EXPECT_EQ(m_rDevices.get_draw_context().get_nesting_depth(), 0);
    const FrameC f = read_frame(*m_pDevice);
    // The outermost level: its red corner and its blue beside it, away
    // from the nested copy in its upper right; the corner was drawn at
    // every level down to the limit.
    EXPECT_TRUE(row_is(f, 70, 64, 96, RED));
    EXPECT_TRUE(row_is(f, 70, 100, 128, BLUE));
    EXPECT_TRUE(row_is(f, 40, 0, 256, BLACK));
    EXPECT_TRUE(row_is(f, 100, 130, 190, BLUE));
    EXPECT_EQ(corner->m_iDeepest, MAX_COMPOSITION_NESTING);
  }
}

}  // namespace
