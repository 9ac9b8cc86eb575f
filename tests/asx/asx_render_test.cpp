// Scenes drawn for real under Mesa: where the camera puts things, what each
// render mode shows, fog, lights and textures. See asx_draw_support.h for
// the picture's geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "asx_render/asx_procedural.h"
#include "asx_render/asx_render.h"
#include "asx_draw_support.h"
#include "effects/border_group.h"
#include "image/image_gl_support.h"
#include "math/crt_random.h"
#include "math/quaternion.h"
#include "param/int_param.h"
#include "platform/debug_output.h"

namespace {

using namespace asx_build;

constexpr RgbC RED_PIXEL{255, 0, 0};

// The cube's front face, 3 units from the camera, spans 128 +- 42.7 in both
// directions; its back face, 5 units away, 128 +- 25.6.
TEST_F(AsxDrawTest, CubeLandsWhereTheProjectionSays) {
  show(cube_scene());
  set_mode(ASX_MODE_MATERIAL);
  const FrameC f = frame();
  EXPECT_EQ(f.at(128, 128), RED_PIXEL);
  for (int y : {100, 128, 160}) {
    const auto [left, right] = lit_span(f, y);
    EXPECT_NEAR(left, 85.3, 1.5) << "row " << y;
    EXPECT_NEAR(right, 170.7, 1.5) << "row " << y;
  }
  const auto [bottom, top] = [&] {
    int lo = -1, hi = -1;
    for (int y = 0; y < 256; ++y) {
      if (f.at(128, y) == BLACK) continue;
      if (lo < 0) lo = y;
      hi = y;
    }
    return std::pair{lo, hi};
  }();
  EXPECT_NEAR(bottom, 85.3, 1.5);
  EXPECT_NEAR(top, 170.7, 1.5);
}

// Moving the camera moves the picture the other way; the world offset of a
// parent named by the camera counts as well.
TEST_F(AsxDrawTest, CameraPositionAndRollPlaceThePicture) {
  AsxSceneC& scene = show(cube_scene());
  set_mode(ASX_MODE_MATERIAL);
  AsxCameraC* camera = scene.get_camera(0);
  camera->set_position({1, -4, 0});
  camera->set_target({1, 0, 0});
  FrameC f = frame();
  // The cube now spans x from -1 to 1 against an eye at x = 1: pixels 42.7 to 128.
  auto [left, right] = lit_span(f, 128);
  EXPECT_NEAR(left, 42.7, 1.5);
  EXPECT_NEAR(right, 128, 1.5);

  // A quarter turn of roll turns the picture a quarter turn clockwise: what
  // lay left of the middle now lies above it.
  camera->set_roll(1.5707963f);
  f = frame();
  EXPECT_EQ(f.at(128, 128 + 60), RED_PIXEL);
  EXPECT_EQ(f.at(128, 128 - 60), BLACK);
  EXPECT_EQ(f.at(128 + 60, 128), BLACK);
}

// The object's transform: position, then rotation, then scale.
TEST_F(AsxDrawTest, NodeTransformMovesRotatesAndScales) {
  AsxSceneC& scene = show(cube_scene());
  set_mode(ASX_MODE_MATERIAL);
  auto* cube = static_cast<AsxObjectC*>(scene.get_root(0));
  cube->set_position({1.5f, 0, 0});
  cube->set_scale({0.5f, 1, 0.5f});
  FrameC f = frame();
  // x from 1 to 2: the left side seen at the back (distance 5), the right
  // at the front (distance 3): pixels 153.6 to 213.3.
  auto [left, right] = lit_span(f, 128);
  EXPECT_NEAR(left, 153.6, 1.5);
  EXPECT_NEAR(right, 213.3, 1.5);
  // A quarter turn about y (the view axis) keeps a square a square.
  cube->set_position({0, 0, 0});
  cube->set_scale({1, 1, 0.25f});
  cube->set_rotation(QuaternionC::from_axis_angle({0, 1, 0}, 1.5707963f));
  f = frame();
  std::tie(left, right) = lit_span(f, 128);
  EXPECT_NEAR(left, 128 - 10.7, 1.5);
  EXPECT_NEAR(right, 128 + 10.7, 1.5);
}

// What each mode shows of the cube. Pixels: the middle (on the front face's
// diagonal, so on a line in the wire modes), a point inside the front face
// away from every line, the front face's left edge, and the back face's
// left edge (hidden behind the front face when hidden lines work).
TEST_F(AsxDrawTest, EachRenderModeShowsItsFeature) {
  const RgbaColorC wire{0, 0, 1, 1};
  const struct {
    int32_t m_i32Mode;
    RgbC m_rInside;     // at (110, 140)
    RgbC m_rFrontEdge;  // on the front face's left edge, row 140
    bool m_bBackEdge;   // anything drawn at the back face's left edge
  } rows[] = {
      {ASX_MODE_WIRE_OWN_COLOR, BLACK, GREEN, true},
      {ASX_MODE_WIRE_COLOR, BLACK, BLUE, true},
      {ASX_MODE_WIRE_HIDDEN, BLACK, BLUE, false},
      {ASX_MODE_MATERIAL, RED_PIXEL, RED_PIXEL, true},
      {ASX_MODE_CARTOON, RED_PIXEL, GREEN, true},
      {ASX_MODE_DIFFUSE_OPACITY, RED_PIXEL, RED_PIXEL, true},
  };
  show(cube_scene());
  set_color(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_WIRE_COLOR, wire);
  // The cartoon's fill is pushed behind its outline.
  set_render(RENDER_ID_POLYGON_OFFSET_FILL, 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_i32Mode);
    set_mode(row.m_i32Mode);
    const FrameC f = frame();
    EXPECT_EQ(f.at(110, 140), row.m_rInside);
    bool front = false;
    for (int x = 84; x <= 87; ++x) front = front || f.at(x, 140) == row.m_rFrontEdge;
    EXPECT_TRUE(front) << "left edge " << f.at(85, 140) << " " << f.at(86, 140);
    // Only the wire modes show lines inside the front face.
    if (row.m_i32Mode > ASX_MODE_WIRE_HIDDEN) continue;
    bool back = false;
    for (int x = 101; x <= 104; ++x) back = back || !(f.at(x, 140) == BLACK);
    EXPECT_EQ(back, row.m_bBackEdge);
  }
}

// Mode 2 still hides lines when the render state leaves depth testing as it
// is (255), and draws them all when it is off.
TEST_F(AsxDrawTest, HiddenLinePassFollowsTheDepthTestSetting) {
  show(cube_scene());
  set_mode(ASX_MODE_WIRE_HIDDEN);
  const auto back_edge_drawn = [&] {
    const FrameC f = frame();
    for (int x = 101; x <= 104; ++x) {
      if (!(f.at(x, 140) == BLACK)) return true;
    }
    return false;
  };
  set_render(RENDER_ID_DEPTH_TEST, -1);
  // Left as it is: the device's frame bracket has depth testing on.
  glEnable(GL_DEPTH_TEST);
  EXPECT_FALSE(back_edge_drawn());
  set_render(RENDER_ID_DEPTH_TEST, 0);
  EXPECT_TRUE(back_edge_drawn());
}

// Unlit colour from diffuse and opacity: half opacity over black blends to half red.
TEST_F(AsxDrawTest, DiffuseOpacityModeBlendsByOpacityTimesWireAlpha) {
  AsxSceneC& scene = show(cube_scene());
  scene.get_material(0)->set_opacity(0.5f);
  set_render(RENDER_ID_BLENDING, 1);
  set_mode(ASX_MODE_DIFFUSE_OPACITY);
  EXPECT_TRUE(is_near(frame().at(110, 140), {128, 0, 0}));
  // The wire colour's alpha scales the opacity.
  set_color(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_WIRE_COLOR, {1, 1, 1, 0.5f});
  EXPECT_TRUE(is_near(frame().at(110, 140), {64, 0, 0}));
}

// The wire modes leave the material as a shaded frame evaluated it: an
// opacity key reaching 0 later does not fade the lines.
TEST_F(AsxDrawTest, WireModesKeepTheOpacityLastEvaluated) {
  AsxSceneC& scene = show(cube_scene());
  auto opacity = std::make_unique<AsxFloatTrackC>();
  opacity->add_key()->set_value(1.0f);
  AsxFloatKeyC* faded = opacity->add_key();
  faded->set_time(1000);
  faded->set_value(0.0f);
  scene.get_material(0)->set_opacity_track(std::move(opacity));
  set_render(RENDER_ID_BLENDING, 1);
  const auto lit_pixels = [](const FrameC& f) {
    int n = 0;
    for (int y = 0; y < f.m_i32Height; ++y) {
      for (int x = 0; x < f.m_i32Width; ++x) n += !(f.at(x, y) == BLACK);
    }
    return n;
  };
  set_mode(ASX_MODE_MATERIAL);
  ASSERT_GT(lit_pixels(frame(0)), 0);
  set_mode(ASX_MODE_WIRE_COLOR);
  const FrameC late = frame(1000000);
  EXPECT_GT(lit_pixels(late), 100);
  // A shaded frame at the late time does evaluate the key: nothing shows.
  set_mode(ASX_MODE_MATERIAL);
  EXPECT_EQ(lit_pixels(frame(1000000)), 0);
}

// Vertex colours: mode 7 paints the mesh's colour vertices, not the material.
TEST_F(AsxDrawTest, VertexColorModeUsesTheColourVertices) {
  auto scene = empty_scene();
  AsxMeshC* mesh = quad_mesh(1.0f, false);
  mesh->add_color_vertex({0, 1, 0, 1});
  mesh->add_color_vertex({1, 1, 0, 1});
  for (int k : {0, 0, 0, 1, 1, 1}) mesh->add_color_vertex_index(k);
  scene->add_mesh(mesh);
  scene->add_material(material({0, 0, 1, 1}));
  scene->add_camera(camera(2.0f));
  scene->add_root(object("Quad", 1, 0));
  scene->number_all_nodes();
  show(std::move(scene));
  set_mode(ASX_MODE_VERTEX_COLOR);
  FrameC f = frame();
  // Below the diagonal the first face (green), above it the second (yellow).
  EXPECT_EQ(f.at(180, 100), GREEN);
  EXPECT_EQ(f.at(100, 180), (RgbC{255, 255, 0}));
  // The same colours reach the array in mode 6 (colour material).
  set_mode(ASX_MODE_MATERIAL_VERTEX_COLOR);
  f = frame();
  EXPECT_EQ(f.at(180, 100), GREEN);
  // The flat mode paints the material's colour.
  set_mode(ASX_MODE_FLAT);
  EXPECT_EQ(frame().at(180, 100), BLUE);
}

// A tent of two faces meeting at a ridge, lit from the camera: flat
// shading gives each face one colour, smooth shading a gradient.
TEST_F(AsxDrawTest, FlatModeShadesFacesEvenlyWhereSmoothModesBlend) {
  auto scene = empty_scene();
  auto* mesh = new AsxMeshC();
  for (Vec3C v : {Vec3C(-1, 0, -1), Vec3C(0, -1, -1), Vec3C(0, -1, 1), Vec3C(-1, 0, 1), Vec3C(1, 0, -1),
                  Vec3C(1, 0, 1)}) {
    mesh->add_vertex(v);
  }
  for (int k : {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2}) mesh->add_vertex_index(k);
  for (int i = 0; i < 4; ++i) mesh->add_smoothing_group(1);
  mesh->compute_normals();
  scene->add_mesh(mesh);
  scene->add_material(material({1, 1, 1, 1}));
  scene->add_camera(camera(5.0f));
  scene->add_light(light("Omni01", {-400, -1000, 0}));
  scene->add_root(object("Tent", 1, 0));
  scene->number_all_nodes();
  show(std::move(scene));
  set_render(RENDER_ID_LIGHTING, 1);
  // Two points on the left face, one near its outer edge, one near the ridge.
  const auto spread = [&](int32_t mode) {
    set_mode(mode);
    const FrameC f = frame();
    return std::abs(f.at(110, 128).r - f.at(127 - 24, 128).r) + std::abs(f.at(127 - 2, 128).r - f.at(110, 128).r);
  };
  EXPECT_LE(spread(ASX_MODE_FLAT), 2);
  EXPECT_GE(spread(ASX_MODE_MATERIAL), 10);
}

// Linear fog from 2 to 4 units: the front face, 3 units away, is half fog.
TEST_F(AsxDrawTest, LinearFogMixesByDistance) {
  show(cube_scene());
  set_mode(ASX_MODE_MATERIAL);
  ParamGroupC* fog = group(ASX_GROUP_FOG);
  set_int(fog, ASX_PARAM_FOG_MODE, 1);
  set_color(fog, ASX_PARAM_FOG_COLOR, {0, 0, 1, 1});
  set_float(fog, ASX_PARAM_FOG_START, 2.0f);
  set_float(fog, ASX_PARAM_FOG_END, 4.0f);
  EXPECT_TRUE(is_near(frame().at(110, 140), {128, 0, 128}, 4)) << frame().at(110, 140);
  set_int(fog, ASX_PARAM_FOG_MODE, 0);
  EXPECT_EQ(frame().at(110, 140), RED_PIXEL);
}

// A white light at the camera lights the red face; its "Enabled" key set
// to "False" at tick 1000 switches it off from then on, leaving the face
// black (nothing ambient).
TEST_F(AsxDrawTest, LightSwitchedOffByItsEnabledKey) {
  AsxLightGroupC* lights = show_lit_cube();
  auto* enabled = param_of<IntParamC>(lights, 0);
  enabled->add_flags(PARAM_ANIMATED);
  const int32_t on = 1, off = 0;
  enabled->set_value(0, &on);
  enabled->set_value(1000, &off);
  const int full = frame(0).at(128, 128).r;
  EXPECT_GT(full, 200);
  EXPECT_EQ(frame(1000).at(128, 128), BLACK);
  EXPECT_EQ(frame(2000).at(128, 128), BLACK);
  // "Diffuse" times "Intensity" is the light's colour while it is on.
  set_color(lights, 1, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_NEAR(frame(0).at(128, 128).r, full / 2, 2);
  set_float(lights, 3, 2.0f);
  EXPECT_NEAR(frame(0).at(128, 128).r, full, 2);
}

// More lights than GL has: the first ones light the scene, the rest are
// skipped (no invalid enum), reported once.
TEST_F(AsxDrawTest, LightsBeyondTheGlLimitAreSkipped) {
  static std::vector<std::string> s_rMessages;
  s_rMessages.clear();
  set_debug_sink([](const char* text) { s_rMessages.emplace_back(text); });
  auto scene = cube_scene();
  GLint limit = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &limit);
  for (int i = 0; i < limit + 3; ++i) scene->add_light(light(("Omni" + std::to_string(i)).c_str(), {0, -4, 0}));
  show(std::move(scene));
  set_mode(ASX_MODE_MATERIAL);
  set_render(RENDER_ID_LIGHTING, 1);
  EXPECT_GT(frame().at(128, 128).r, 200);
  frame();
  set_debug_sink(nullptr);
  int reports = 0;
  for (const std::string& m : s_rMessages) reports += m.find("lights") != std::string::npos;
  EXPECT_LE(reports, 1);
}

// A textured quad: the picture's four quarters land on the quad's four
// quarters (texture coordinate (0, 0) at the bottom left).
TEST_F(AsxDrawTest, TexturedMeshShowsItsPicture) {
  TestImageC picture(TexturePipelineE::PLAIN);
  // Quarters, rows top first: white, blue over red, green.
  RawImageC raw = RawImageC::make(16, 16, 3);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const RgbC c = y < 8 ? (x < 8 ? WHITE : BLUE) : (x < 8 ? RED_PIXEL : GREEN);
      uint8_t* p = raw.get_pixel(x, y);
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
    }
  }
  picture.give(std::move(raw));
  FileHandleC picture_file;
  picture_file.set_importable(&picture);

  auto scene = empty_scene();
  scene->add_mesh(quad_mesh(1.0f, true));
  scene->add_mesh(quad_mesh(1.0f, false));
  AsxMaterialC* m = material({1, 1, 1, 1});
  m->set_texture_file(&picture_file);
  scene->add_material(m);
  scene->add_camera(camera(2.0f));
  scene->add_root(object("Quad", 1, 0));
  scene->number_all_nodes();
  AsxSceneC& shown = show(std::move(scene));
  set_mode(ASX_MODE_MATERIAL);
  FrameC f = frame();
  EXPECT_EQ(f.at(90, 90), RED_PIXEL);
  EXPECT_EQ(f.at(166, 90), GREEN);
  EXPECT_EQ(f.at(166, 166), BLUE);
  EXPECT_EQ(f.at(90, 166), WHITE);
  // Without texture vertices mode 3 draws it untextured.
  static_cast<AsxObjectC*>(shown.get_root(0))->set_mesh_index(2);
  static_cast<AsxObjectC*>(shown.get_root(0))->free_array();
  f = frame();
  EXPECT_EQ(f.at(90, 90), WHITE);
  EXPECT_EQ(f.at(166, 166), WHITE);
}

// Shared numbers of the drawing.
TEST(AsxRenderNumbers, QuaternionRotationAndShininess) {
  float degrees = 0;
  Vec3C axis;
  quaternion_to_gl_rotation(QuaternionC::from_axis_angle({0, 0, 1}, 1.5707963f), &degrees, &axis);
  EXPECT_NEAR(degrees, 90.0f, 1e-3f);
  EXPECT_NEAR(axis.z, 1.0f, 1e-5f);
  quaternion_to_gl_rotation(QuaternionC(), &degrees, &axis);
  EXPECT_EQ(degrees, 0.0f);
  EXPECT_EQ(axis, Vec3C(1, 0, 0));
  // A w a hair above 1 (rounding) gives no NaN angle.
  quaternion_to_gl_rotation(QuaternionC(0, 0, 0, 1.0000001f), &degrees, &axis);
  EXPECT_EQ(degrees, 0.0f);

  const struct {
    float m_f32Shine;
    int32_t m_i32Expected;
  } shine[] = {{0.0f, 2}, {0.5f, 65}, {1.0f, 128}, {2.0f, 128}, {-1.0f, 0}};
  for (const auto& row : shine) EXPECT_EQ(shininess_of(row.m_f32Shine), row.m_i32Expected) << row.m_f32Shine;
}

}  // namespace

namespace {

// Crafted or keyed values that once froze or upset a frame: negative light
// attenuations (GL_INVALID_VALUE), and procedural counts near 2^31 (billions
// of GL calls). Each row draws a frame with GL reporting no error, and what
// the procedural objects make stays within their caps.
TEST_F(AsxDrawTest, CraftedValuesKeepTheFrameDrawable) {
  constexpr int32_t HUGE_COUNT = 0x7ffffff0;
  struct RowC {
    const char* m_sName;
    int32_t m_i32Param;  // of the light's group
  };
  const RowC rows[] = {
      {"negative constant attenuation", 4},
      {"negative linear attenuation", 5},
      {"negative quadratic attenuation", 6},
  };
  AsxLightGroupC* lights = show_lit_cube();
  for (const RowC& row : rows) {
    set_float(lights, row.m_i32Param, -2.0f);
    SCOPED_TRACE(row.m_sName);
    frame();  // checks that GL reported no error
  }
  AsxStreamC stream;
  stream.m_i32Flares = HUGE_COUNT;
  stream.m_i32Threads = HUGE_COUNT;
  int64_t quads = 0;
  stream.for_each_quad(0, {1, 0, 0}, {0, 0, 1}, crt_thread_generator(), [&](const Vec3C*) { ++quads; });
  EXPECT_EQ(quads, ASX_STREAM_MAX_SPRITES);
  stream.m_i32Threads = 3;
  quads = 0;
  stream.for_each_quad(0, {1, 0, 0}, {0, 0, 1}, crt_thread_generator(), [&](const Vec3C*) { ++quads; });
  EXPECT_EQ(quads, 3 * (ASX_STREAM_MAX_SPRITES / 3));
  AsxPNoiseC cloud;
  cloud.m_i32Density = HUGE_COUNT;
  int64_t points = 0;
  cloud.for_each_point(crt_thread_generator(), [&](const Vec3C&) { ++points; });
  EXPECT_EQ(points, ASX_PNOISE_MAX_POINTS);
}

}  // namespace
