// The procedural kinds: the factory, settings from custom attributes, the
// geometry they build, and what they draw under Mesa.
#include "asx_render/asx_procedural.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "asx/asx_attribute_group.h"
#include "asx/asx_object_kinds.h"
#include "asx_render/asx_render.h"
#include "asx_draw_support.h"
#include "effects/gl_state.h"
#include "image/image_gl_support.h"
#include "math/crt_random.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "scene/scene_test_support.h"

namespace {

using namespace asx_build;

ParameterC* int_attribute(const char* name, int32_t v) {
  return new IntParamC(nullptr, name, v, 0, PARAM_STYLE_PLAIN, true, 0, 0, 1);
}
ParameterC* float_attribute(const char* name, float v) {
  return new FloatParamC(nullptr, name, v, 0, PARAM_STYLE_PLAIN, true, 0, 0, 0.1f);
}
ParameterC* color_attribute(const char* name, const RgbaColorC& v) {
  return new ColorParamC(nullptr, name, v, 0, PARAM_STYLE_COLOR, true);
}

template <typename T>
std::unique_ptr<T> make_kind(uint8_t kind) {
  return std::unique_ptr<T>(dynamic_cast<T*>(create_object_of_kind(kind)));
}

TEST(AsxKinds, FactoryMakesTheClassOfEachKind) {
  const struct {
    uint8_t m_ui8Kind;
    const std::type_info& m_rType;
  } rows[] = {
      {0, typeid(AsxObjectC)},        {1, typeid(AsxBillboardC)}, {2, typeid(AsxStreamC)},
      {3, typeid(AsxWarpC)},          {4, typeid(AsxPNoiseC)},    {5, typeid(AsxCrossArrayC)},
      {6, typeid(AsxTextureObjectC)}, {7, typeid(AsxObjectC)},    {255, typeid(AsxObjectC)},
  };
  for (const auto& row : rows) {
    std::unique_ptr<AsxObjectC> object(create_object_of_kind(row.m_ui8Kind));
    EXPECT_EQ(typeid(*object), row.m_rType) << int(row.m_ui8Kind);
    EXPECT_EQ(object->get_kind(), row.m_ui8Kind);
  }
}

// Found by name ignoring case; read when the type matches; kept otherwise.
TEST(AsxKinds, SettingsComeFromAttributesOfTheirType) {
  auto board = make_kind<AsxBillboardC>(ASX_KIND_BILLBOARD);
  board->add_attribute(float_attribute("SIZE_X", 3.5f));
  board->add_attribute(int_attribute("size_y", 7));  // an integer where a float is read: ignored
  board->add_attribute(int_attribute("Color_On", 5));
  board->add_attribute(color_attribute("color_", {1, 0, 0, 1}));
  board->finish();
  EXPECT_EQ(board->get_setting_index("size_x"), 0);
  EXPECT_EQ(board->get_setting_index("angle"), -1);
  board->evaluate(0, 0);
  EXPECT_EQ(board->m_f32SizeX, 3.5f);
  EXPECT_EQ(board->m_f32SizeY, 100.0f);
  EXPECT_TRUE(board->m_bColorOn);
  EXPECT_EQ(board->m_cColor.r, 1.0f);
  EXPECT_EQ(board->m_cColor.g, 0.0f);
  EXPECT_EQ(board->m_f32Angle, 0.0f);

  // A stream reads its sizes as integers and keeps them as floats.
  auto stream = make_kind<AsxStreamC>(ASX_KIND_STREAM);
  stream->add_attribute(int_attribute("size_x", 12));
  stream->add_attribute(float_attribute("size_y", 9.0f));  // a float where an integer is read: ignored
  stream->finish();
  stream->evaluate(0, 0);
  EXPECT_EQ(stream->m_f32SizeX, 12.0f);
  EXPECT_EQ(stream->m_f32SizeY, 100.0f);
}

// After a re-import hands the node another group, an index that names
// nothing, or another attribute, is found again by name.
TEST(AsxKinds, IndicesAreResolvedAgainAfterTheGroupIsExchanged) {
  auto warp = make_kind<AsxWarpC>(ASX_KIND_WARP);
  warp->add_attribute(float_attribute("_param01", 1.0f));
  warp->add_attribute(float_attribute("_param02", 2.0f));
  warp->add_attribute(int_attribute("_function", 2));
  warp->finish();
  ASSERT_EQ(warp->get_setting_index("_function"), 2);

  AsxObjectC other;
  other.add_attribute(int_attribute("_function", 7));
  warp->swap_attribute_group(other);
  warp->evaluate(0, 0);
  EXPECT_EQ(warp->m_i32Function, 7);
  EXPECT_EQ(warp->get_setting_index("_function"), 0);
  // _param02 is gone: its setting keeps the last value read.
  EXPECT_EQ(warp->m_af32Params[1], 0.0f);
  // No group at all.
  warp->set_attribute_group(nullptr);
  warp->evaluate(0, 0);
  EXPECT_EQ(warp->m_i32Function, 7);
}

TEST(AsxSpriteGeometry, AxesFromTheModelViewTurnedByTheAngle) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Vec3C r, u;
  sprite_axes(identity, 0.0f, &r, &u);
  EXPECT_EQ(r, Vec3C(1, 0, 0));
  EXPECT_EQ(u, Vec3C(0, 1, 0));
  // 90 degrees: right becomes the old down, up the old right.
  sprite_axes(identity, 90.0f, &r, &u);
  EXPECT_NEAR(r.x, 0, 1e-6);
  EXPECT_NEAR(r.y, -1, 1e-6);
  EXPECT_NEAR(u.x, 1, 1e-6);
  EXPECT_NEAR(u.y, 0, 1e-6);
  // Default sizes: a 200 x 200 square, corners in drawing order.
  Vec3C c[4];
  sprite_corners({1, 0, 0}, {0, 1, 0}, 100, 100, c);
  EXPECT_EQ(c[0], Vec3C(-100, 100, 0));
  EXPECT_EQ(c[1], Vec3C(100, 100, 0));
  EXPECT_EQ(c[2], Vec3C(100, -100, 0));
  EXPECT_EQ(c[3], Vec3C(-100, -100, 0));
}

// A billboard fills four vertices per mesh vertex; colour vertices fewer
// than the vertices leave the rest white.
TEST(AsxSpriteGeometry, BillboardArrayAroundEveryVertex) {
  auto scene = empty_scene();
  auto* mesh = new AsxMeshC();
  mesh->add_vertex({1, 2, 3});
  mesh->add_vertex({-1, 0, 0});
  mesh->add_color_vertex({0, 0, 1, 1});
  scene->add_mesh(mesh);
  AsxBillboardC* board = static_cast<AsxBillboardC*>(create_object_of_kind(ASX_KIND_BILLBOARD));
  board->set_mesh_index(1);
  scene->add_root(board);
  scene->number_all_nodes();
  board->m_f32SizeX = 2;
  board->m_f32SizeY = 1;
  board->build_array();
  const AsxVertexArrayC& a = board->get_array();
  ASSERT_EQ(a.get_count(), 8);
  EXPECT_EQ(a.get_stride_bytes(), 48);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  board->fill_for(identity);
  EXPECT_EQ(a.get_position(0), Vec3C(-1, 3, 3));
  EXPECT_EQ(a.get_position(2), Vec3C(3, 1, 3));
  EXPECT_EQ(a.get_position(4), Vec3C(-3, 1, 0));
  const float* first = a.vertex(0);
  EXPECT_EQ(first[4], 1.0f);  // blue
  const float* beyond = a.vertex(4);
  EXPECT_EQ(beyond[2], 1.0f);  // white
  EXPECT_EQ(beyond[3], 1.0f);
  EXPECT_EQ(beyond[4], 1.0f);
}

TEST(AsxStreamGeometry, SameTimeSameQuadsAndBoundedOddCases) {
  auto stream = make_kind<AsxStreamC>(ASX_KIND_STREAM);
  stream->m_i32Threads = 3;
  stream->m_i32Flares = 5;
  CrtRandomC random;
  const auto first = stream->build_quads(1000, {1, 0, 0}, {0, 1, 0}, random);
  ASSERT_EQ(first.size(), 3u * 5u * 4u);
  random.seed(12345);
  EXPECT_EQ(stream->build_quads(1000, {1, 0, 0}, {0, 1, 0}, random), first);
  EXPECT_NE(stream->build_quads(1500, {1, 0, 0}, {0, 1, 0}, random), first);

  // 20 threads: the table starts again; a length below 0.1 keeps every
  // sprite at the start of its thread; nothing is NaN.
  stream->m_i32Threads = 20;
  stream->m_f32Length = 0.05f;
  stream->m_f32SizeX = stream->m_f32SizeY = 0;
  const auto odd = stream->build_quads(1000, {1, 0, 0}, {0, 1, 0}, random);
  ASSERT_EQ(odd.size(), 20u * 5u * 4u);
  for (size_t k = 0; k < odd.size(); ++k) {
    ASSERT_TRUE(std::isfinite(odd[k].x) && std::isfinite(odd[k].y) && std::isfinite(odd[k].z)) << k;
    const int32_t thread = static_cast<int32_t>(k / 20);
    EXPECT_FLOAT_EQ(odd[k].z, stream_thread_offset(thread).y * 0.01f) << k;
  }
  EXPECT_EQ(stream_thread_offset(16), stream_thread_offset(0));
  EXPECT_EQ(stream_thread_offset(15), Vec2C(2, -31));
}

// Seed 0 gives 38, 7719, 21238 (signs +, -, +) then 2437, 8855, 11797.
TEST(AsxPointNoise, SeededCloudInsideItsBox) {
  auto noise = make_kind<AsxPNoiseC>(ASX_KIND_PNOISE);
  noise->m_i32ScaleZ = 100;
  CrtRandomC random;
  const auto points = noise->build_points(random);
  ASSERT_EQ(points.size(), 100u);
  EXPECT_NEAR(points[0].x, 7.43736f, 1e-4f);
  EXPECT_NEAR(points[0].y, -27.02414f, 1e-4f);
  EXPECT_NEAR(points[0].z, 36.00268f, 1e-4f);
  for (const Vec3C& p : points) {
    EXPECT_LE(std::fabs(p.x), 100.0f);
    EXPECT_LE(std::fabs(p.z), 100.0f);
  }
  EXPECT_EQ(noise->build_points(random), points);
  noise->m_i32Density = -3;
  EXPECT_TRUE(noise->build_points(random).empty());
}

TEST(AsxWarpGeometry, WaveMovesOnlyZ) {
  auto warp = make_kind<AsxWarpC>(ASX_KIND_WARP);
  const Vec3C p{0.25f, 1, 2};
  EXPECT_EQ(warp->warp(p, 500), p);  // function 1
  warp->m_i32Function = 2;
  warp->m_af32Params[0] = 3;  // amplitude
  warp->m_af32Params[1] = 1;  // wave length
  warp->m_f32Speed = 0;
  const Vec3C w = warp->warp(p, 500);
  EXPECT_EQ(w.x, p.x);
  EXPECT_EQ(w.y, p.y);
  EXPECT_NEAR(w.z, 2 + 3 * std::sin(0.25f * 6.2831855f), 1e-5f);
  // Wave length 0: no NaN, the spatial term is dropped.
  warp->m_af32Params[1] = 0;
  warp->m_f32Speed = 1;
  warp->m_i32TimeShift = 100;
  EXPECT_NEAR(warp->warp(p, 600).z, 2 + 3 * std::sin(500 * 0.002f), 1e-4f);
  // A shift after the time counts as an unsigned difference (e = 2^32 - 100).
  warp->m_i32TimeShift = 600;
  EXPECT_NEAR(warp->warp(p, 500).z, 2 + 3 * std::sin(4294967196.0f * 0.002f), 1e-3f);
}

// The marker of each type; type 8 and beyond: nothing.
TEST(AsxCrossArray, MarkerShapes) {
  const struct {
    int32_t m_i32Type;
    size_t m_uiVertices;
  } rows[] = {{0, 1}, {1, 2}, {2, 6}, {3, 8}, {4, 24}, {5, 6}, {6, 4}, {7, 4}, {8, 0}, {-1, 0}};
  for (const auto& row : rows) {
    std::vector<Vec3C> out;
    cross_marker(row.m_i32Type, {1, 2, 3}, 2, out);
    EXPECT_EQ(out.size(), row.m_uiVertices) << row.m_i32Type;
  }
  std::vector<Vec3C> arrow;
  cross_marker(5, {0, 0, 0}, 2, arrow);
  EXPECT_EQ(arrow[3], Vec3C(1, 1, 0));
  std::vector<Vec3C> v;
  cross_marker(7, {0, 0, 0}, 1, v);
  EXPECT_EQ(v[0], Vec3C(1, 1, 0));
  EXPECT_EQ(v[1], Vec3C(0, 0, 0));
}

// ---- drawn -----------------------------------------------------------------

class AsxKindDrawTest : public AsxDrawTest {
 protected:
  // Two threads of 20 sparks flying past the camera.
  AsxObjectC& place_stream() {
    AsxObjectC& stream = place(ASX_KIND_STREAM);
    stream.set_position({5, 20, -2});
    for (ParameterC* p : {int_attribute("threads", 2), int_attribute("flares", 20), int_attribute("size_x", 1),
                          int_attribute("size_y", 1), float_attribute("length_", 8.0f)}) {
      stream.add_attribute(p);
    }
    return stream;
  }

  // Lit pixels of `f`, each expected to be `colour`.
  static int lit_pixels_all(const FrameC& f, RgbC colour) {
    int lit = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const RgbC c = f.at(x, y);
        if (c == BLACK) continue;
        ++lit;
        EXPECT_EQ(c, colour) << x << ", " << y;
        if (!(c == colour)) return lit;
      }
    }
    return lit;
  }
};

// A billboard of half size 0.5 faces the camera: 32 pixels square seen
// head on and still 32 square from 45 degrees aside.
TEST_F(AsxKindDrawTest, BillboardFacesTheCamera) {
  AsxObjectC& board = place(ASX_KIND_BILLBOARD);
  board.add_attribute(float_attribute("size_x", 0.5f));
  board.add_attribute(float_attribute("size_y", 0.5f));
  board.finish();
  for (Vec3C eye : {Vec3C(0, -4, 0), Vec3C(2.828427f, -2.828427f, 0)}) {
    SCOPED_TRACE(eye.x);
    m_pScene->get_camera(0)->set_position(eye);
    const FrameC f = frame();
    const auto [left, right] = lit_span(f, 128);
    EXPECT_NEAR(left, 112, 1.5);
    EXPECT_NEAR(right, 143, 1.5);
    EXPECT_EQ(f.at(128, 128), (RgbC{255, 0, 0}));
    EXPECT_EQ(f.at(128, 140), (RgbC{255, 0, 0}));
    EXPECT_EQ(f.at(128, 146), BLACK);
  }
  // "color_on" paints every sprite in "color_".
  board.add_attribute(int_attribute("color_on", 1));
  board.add_attribute(color_attribute("color_", {0, 1, 0, 1}));
  board.finish();
  EXPECT_EQ(frame().at(128, 128), GREEN);
}

// A stream with "color_on" 0 is white whatever "color_" says, and the same
// at the same time, whatever was drawn between.
TEST_F(AsxKindDrawTest, StreamIsWhiteAndRepeatsAtTheSameTime) {
  AsxObjectC& stream = place_stream();
  stream.add_attribute(color_attribute("color_", {1, 0, 0, 1}));
  stream.finish();
  const FrameC first = frame(500);
  EXPECT_GT(lit_pixels_all(first, WHITE), 100);
  frame(700);
  m_rDevices.get_draw_context().get_random().seed(99);
  EXPECT_EQ(frame(500).m_rRgb, first.m_rRgb);
}

TEST_F(AsxKindDrawTest, PointCloudRepeatsAtTheSameTime) {
  AsxObjectC& noise = place(ASX_KIND_PNOISE);
  noise.add_attribute(int_attribute("scale_x", 1));
  noise.add_attribute(int_attribute("scale_y", 1));
  noise.add_attribute(int_attribute("scale_z", 1));
  noise.add_attribute(color_attribute("color_", {0, 1, 0, 1}));
  noise.finish();
  const FrameC first = frame(100);
  int lit = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) lit += first.at(x, y) == GREEN;
  }
  EXPECT_GT(lit, 50);
  m_rDevices.get_draw_context().get_random().seed(7);
  EXPECT_EQ(frame(100).m_rRgb, first.m_rRgb);
}

// Warp function 1 draws the quad as it is; function 2 bends it.
TEST_F(AsxKindDrawTest, WarpFunctionOneLeavesTheMesh) {
  AsxObjectC& warp = place(ASX_KIND_WARP, true);
  set_mode(ASX_MODE_MATERIAL);
  warp.add_attribute(int_attribute("_function", 1));
  warp.add_attribute(float_attribute("_param01", 0.5f));
  warp.add_attribute(float_attribute("_param02", 4.0f));
  warp.finish();
  const FrameC plain = frame();
  // The quad (half side 1 at distance 4): pixels 96 to 160.
  EXPECT_NEAR(lit_span(plain, 128).first, 96, 1.5);
  EXPECT_NEAR(lit_span(plain, 128).second, 159, 1.5);
  set_int(warp.get_attribute_group(), 0, 2);
  const FrameC bent = frame();
  EXPECT_NE(bent.m_rRgb, plain.m_rRgb);
  // Only z moves: the quad's sides stay where they were.
  EXPECT_NEAR(lit_span(bent, 128).first, 96, 1.5);
}

// Type 8 draws nothing and leaves the GL state as it was; type 6 draws.
TEST_F(AsxKindDrawTest, CrossArrayTypeEightDrawsNothingAndKeepsTheState) {
  AsxObjectC& cross = place(ASX_KIND_CROSSARRAY, true);
  cross.add_attribute(int_attribute("type_", 8));
  cross.add_attribute(float_attribute("size_", 0.2f));
  cross.finish();
  const FrameC nothing = frame();
  EXPECT_EQ(lit_span(nothing, 96).first, -1);
  for (int y = 0; y < 256; y += 4) EXPECT_EQ(lit_span(nothing, y).first, -1) << y;

  begin_frame(*m_pDevice, {0, 0, 0, 1});
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  cross.evaluate(0, 0);
  const GlStateC before = read_gl_state();
  cross.draw_array(AsxDrawContextC{m_pDevice, 0, 0, &m_rDevices, nullptr});
  EXPECT_EQ(describe(changed(before, read_gl_state())), "nothing");
  end_frame(*m_pDevice);

  set_int(cross.get_attribute_group(), 0, 6);
  const FrameC crosses = frame();
  // A diagonal cross at the quad's corner (-1, 0, -1): pixel (96, 96).
  EXPECT_FALSE(crosses.at(96, 96) == BLACK);
}

// A texture object shows its "texture" file, updated to the file's time.
TEST_F(AsxKindDrawTest, TextureObjectShowsItsFile) {
  class UpdatedImageC : public TestImageC {
   public:
    UpdatedImageC() : TestImageC(TexturePipelineE::PLAIN) { give(flat_picture(4, 4, {0, 255, 0})); }
    void update(int file_time, DeviceListC*, TimeBaseC*) override { m_i32LastTime = file_time; }
    int m_i32LastTime = -1;
  } picture;
  FileHandleC picture_file;
  picture_file.set_importable(&picture);
  AsxObjectC& textured = place(ASX_KIND_TEXTURE, true);
  set_mode(ASX_MODE_MATERIAL);
  m_pScene->get_material(0)->set_diffuse({1, 1, 1, 1});
  EXPECT_EQ(frame().at(128, 128), WHITE);
  auto* file_param = new FileParamC(nullptr, "texture", ClassFamilyIdC(), ClassKeyC(), 0, PARAM_STYLE_FILE, true);
  textured.add_attribute(file_param);
  file_param->set_file(0, &picture_file);
  textured.finish();
  EXPECT_EQ(frame(300).at(128, 128), GREEN);
  EXPECT_EQ(picture.m_i32LastTime, 300);
  m_pPlayer.reset();
  m_pScene.reset();
}

// The texture kind and the stream show whatever picture their file offers,
// a scene's live picture ("Scene to Image") included, brought to the frame's
// time. A file without a picture draws untextured, not with the material's
// texture or one an earlier draw left bound; without a file the texture
// kind keeps its material's texture.
TEST_F(AsxKindDrawTest, KindsBindAnyPictureAndNoneWithoutOne) {
  SceneFileC green_scene(16, 16);
  green_scene.composition().set_layout_color({0, 1, 0, 1});
  TestImageC red(TexturePipelineE::PLAIN);
  red.give(flat_picture(4, 4, {255, 0, 0}));
  TestImageC blue(TexturePipelineE::PLAIN);
  blue.give(flat_picture(4, 4, {0, 0, 255}));
  TestImageC undecoded(TexturePipelineE::PLAIN);
  const auto red_file = handle_for(&red);
  const auto blue_file = handle_for(&blue);
  const auto undecoded_file = handle_for(&undecoded);

  for (const uint8_t kind : {ASX_KIND_STREAM, ASX_KIND_TEXTURE}) {
    const bool texture_kind = kind == ASX_KIND_TEXTURE;
    // Never drawn before this kind's first frame: only the kind's own update shows it.
    const auto live = picture_of(green_scene.file());
    live->initialize(1, &m_rDevices, nullptr);
    ASSERT_TRUE(live->has_picture());
    const auto live_file = handle_for(live.get());
    const struct {
      const char* m_sName;
      FileHandleC* m_pFile;
      RgbC m_rShown;
    } rows[] = {{"Scene to Image", live_file.get(), GREEN},
                {"image", red_file.get(), RED},
                {"image that failed to decode", undecoded_file.get(), WHITE},
                {"image", red_file.get(), RED},
                {"Scene (no picture)", green_scene.file(), WHITE},
                {"no file", nullptr, texture_kind ? BLUE : WHITE}};

    AsxObjectC& object = texture_kind ? place(kind, true) : place_stream();
    if (texture_kind) set_mode(ASX_MODE_MATERIAL);
    AsxMaterialC* material = m_pScene->get_material(0);
    material->set_diffuse({1, 1, 1, 1});
    material->set_texture_file(blue_file.get());
    auto* file_param = new FileParamC(nullptr, "texture", ClassFamilyIdC(), ClassKeyC(), 0, PARAM_STYLE_FILE, true);
    object.add_attribute(file_param);
    object.finish();
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(texture_kind ? "texture kind, " : "stream, ") + row.m_sName);
      file_param->set_file(0, row.m_pFile);
      const FrameC f = frame(500);
      if (texture_kind) {
        EXPECT_EQ(f.at(128, 128), row.m_rShown);
      } else {
        EXPECT_GT(lit_pixels_all(f, row.m_rShown), 100);
      }
    }
  }
  m_pPlayer.reset();
  m_pScene.reset();
}

}  // namespace
