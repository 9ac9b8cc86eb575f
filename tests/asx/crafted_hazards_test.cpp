// Productions crafted to make one frame endless or wrong, drawn for real
// (Mesa under Xvfb, a 256 x 256 window over the layout (0, 0)-(256, 256)):
// each frame ends, GL reports no error, and the work and the picture stay
// what they should be.
#include <gtest/gtest.h>

#include <memory>

#include "asx/asx_object_kinds.h"
#include "asx_draw_support.h"
#include "asx_render/asx_procedural.h"
#include "asx_render/asx_render.h"
#include "scene/scene_draw_support.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"

namespace {

// Near the top of the integer range, as a keyed value can be.
constexpr int32_t HUGE_COUNT = 0x7ffffff0;

class CraftedHazardsTest;
struct HazardC {
  const char* m_sName;
  void (CraftedHazardsTest::*m_pRun)();
};

// Each row in a fixture of its own: a new window, player and device list.
class CraftedHazardsTest : public AsxDrawTest, public ::testing::WithParamInterface<HazardC> {
 public:
  // One frame of `host`; checks that GL reported no error.
  FrameC host_frame(const CompositionC& host) {
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, 0, &m_rDevices, nullptr);
    const GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "GL error 0x" << std::hex << error;
    EXPECT_EQ(m_rDevices.get_draw_context().get_nesting_depth(), 0);
    return read_frame(*m_pDevice);
  }

  void embeds_itself_ten_times_a_level() {
    // Without a bound on the whole frame: 1 + 10 + ... + 10^5 draws.
    SceneFileC a(64, 64);
    for (int i = 0; i < 10; ++i) add_layer(a.composition(), scene_effect(a.file(), {40, 40}, {0.5f, 0.5f}));
    auto* probe = new DepthProbeC();
    add_layer(a.composition(), probe);
    CompositionC host;
    host.set_size(256, 256);
    add_layer(host, scene_effect(a.file(), {128, 128}, {2, 2}));
    host_frame(host);
    EXPECT_EQ(probe->m_iDeepest, MAX_COMPOSITION_NESTING);
    EXPECT_GT(probe->m_iDraws, MAX_COMPOSITION_NESTING);
    EXPECT_LT(probe->m_iDraws, MAX_COMPOSITION_DRAWS_PER_FRAME);
  }

  void shows_a_picture_inside_another_of_its_size() {
    // Picture A (green) shows picture B (blue, a red corner) in its upper
    // right quarter; both would draw into one pool buffer of their size.
    SceneFileC a(64, 64), b(64, 64);
    a.composition().set_layout_color({0, 1, 0, 1});
    b.composition().set_layout_color({0, 0, 1, 1});
    add_layer(b.composition(), quad({0, 0}, {32, 32}, {1, 0, 0, 1}));
    auto inner = picture_of(b.file());
    const std::unique_ptr<FileHandleC> inner_file = handle_for(inner.get());
    add_layer(a.composition(), image_showing(inner_file.get(), {48, 48}, {0.5f, 0.5f}).release());
    auto outer = picture_of(a.file());
    const std::unique_ptr<FileHandleC> outer_file = handle_for(outer.get());
    CompositionC host;
    host.set_size(256, 256);
    add_layer(host, image_showing(outer_file.get(), {128, 128}, {2, 2}).release());
    inner->initialize(1, &m_rDevices, nullptr);
    outer->initialize(1, &m_rDevices, nullptr);
    const FrameC f = host_frame(host);
    // A covers (64, 64)-(192, 192); B's picture (128, 128)-(192, 192).
    EXPECT_TRUE(row_is(f, 80, 68, 188, GREEN));
    EXPECT_TRUE(row_is(f, 140, 68, 124, GREEN));
    EXPECT_TRUE(row_is(f, 140, 132, 156, RED));
    EXPECT_TRUE(row_is(f, 140, 164, 188, BLUE));
  }

  void lights_with_negative_attenuations() {
    AsxLightGroupC* lights = show_lit_cube();
    for (int32_t constant_linear_quadratic : {4, 5, 6}) set_float(lights, constant_linear_quadratic, -2.0f);
    frame();
  }

  void streams_huge_flares_in_huge_threads() {
    auto* stream = static_cast<AsxStreamC*>(&place(ASX_KIND_STREAM));
    stream->m_i32Flares = HUGE_COUNT;
    stream->m_i32Threads = HUGE_COUNT;
    frame(500);
    CrtRandomC random;
    int64_t quads = 0;
    stream->for_each_quad(500, {1, 0, 0}, {0, 0, 1}, random, [&](const Vec3C*) { ++quads; });
    EXPECT_EQ(quads, ASX_STREAM_MAX_SPRITES);
  }

  void scatters_a_huge_point_cloud() {
    auto* cloud = static_cast<AsxPNoiseC*>(&place(ASX_KIND_PNOISE));
    cloud->m_i32Density = HUGE_COUNT;
    frame(100);
    CrtRandomC random;
    int64_t points = 0;
    cloud->for_each_point(random, [&](const Vec3C&) { ++points; });
    EXPECT_EQ(points, ASX_PNOISE_MAX_POINTS);
  }
};

TEST_P(CraftedHazardsTest, TheFrameEndsDrawableAndBounded) { (this->*GetParam().m_pRun)(); }

const HazardC HAZARDS[] = {
    {"SceneEmbeddingItselfTenTimesALevel", &CraftedHazardsTest::embeds_itself_ten_times_a_level},
    {"PictureInsideAnotherOfItsSize", &CraftedHazardsTest::shows_a_picture_inside_another_of_its_size},
    {"LightsWithNegativeAttenuations", &CraftedHazardsTest::lights_with_negative_attenuations},
    {"StreamOf2To31FlaresIn2To31Threads", &CraftedHazardsTest::streams_huge_flares_in_huge_threads},
    {"PointCloudOfDensity2To31", &CraftedHazardsTest::scatters_a_huge_point_cloud},
};
INSTANTIATE_TEST_SUITE_P(Rows, CraftedHazardsTest, ::testing::ValuesIn(HAZARDS),
                         [](const ::testing::TestParamInfo<HazardC>& info) { return info.param.m_sName; });

}  // namespace
