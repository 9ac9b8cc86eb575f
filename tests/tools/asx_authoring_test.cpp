// "ASX Player" in descriptions and on the command line: every parameter of
// its own groups by name, a scene's light and node groups by their names,
// and a stored scene drawn by `kalindro render`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asx/asx_scene_builder.h"
#include "asx_render/asx_player_effect.h"
#include "asx_render/asx_render.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/vector_param.h"
#include "support/temp_dir.h"
#include "timeline/composition.h"
#include "timeline/timeline_layer.h"
#include "tools/authoring_support.h"
#include "tools/png_reader.h"
#include "tools/run_binary.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

using namespace asx_build;

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

const char* const PLAYER = R"({
  "composition": {"width": 256, "height": 256, "length": 4096},
  "layers": [{"name": "3D", "time": [0, 4096], "effects": [
    {"class": "ASX Player", "time": [0, 4096], "params": {
      "Transform": {"Position": [128, 128], "Scale": [1, 1]},
      "Attributes": {"Size": [256, 256], "FPS": 25, "Camera": 0, "Mode": "VA Material",
                     "Wireframe Color": [0, 0, 1, 0.5]},
      "Render": {"CullFace": 0},
      "Fog": {"Mode": "GL_EXP2", "Color": [0.5, 0.5, 0.5, 1], "Density": 0.2, "Start": 1, "End": 9},
      "Border": {"Border": 1, "Size": 3}
    }}]}]
})";

AsxPlayerEffectC* player_of(ProductionC& p) {
  return dynamic_cast<AsxPlayerEffectC*>(p.get_composition()->get_layer(0)->get_effect(0));
}

template <typename T, typename V>
V value_of(EffectC* e, int group, int32_t id, V v) {
  dynamic_cast<T*>(e->get_param_group(group)->find_param(id))->get_value(0, &v);
  return v;
}

TEST(AsxAuthoring, EveryParameterOfThePlayerByName) {
  ClassRegistryC registry;
  register_builtin_classes(registry);
  ProductionC p(&registry);
  ASSERT_EQ(build_text(PLAYER, p), "");
  AsxPlayerEffectC* player = player_of(p);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ((value_of<IntParamC>(player, ASX_GROUP_ATTRIBUTES, ASX_PARAM_MODE, int32_t{0})), ASX_MODE_MATERIAL);
  EXPECT_EQ((value_of<IntParamC>(player, ASX_GROUP_ATTRIBUTES, ASX_PARAM_FPS, int32_t{0})), 25);
  EXPECT_EQ((value_of<Vec2ParamC>(player, ASX_GROUP_ATTRIBUTES, ASX_PARAM_SIZE, Vec2C())), Vec2C(256, 256));
  EXPECT_EQ((value_of<ColorParamC>(player, ASX_GROUP_ATTRIBUTES, ASX_PARAM_WIRE_COLOR, RgbaColorC()).a), 0.5f);
  EXPECT_EQ((value_of<IntParamC>(player, ASX_GROUP_FOG, ASX_PARAM_FOG_MODE, int32_t{0})), 3);
  EXPECT_EQ((value_of<FloatParamC>(player, ASX_GROUP_FOG, ASX_PARAM_FOG_END, 0.0f)), 9.0f);

  TempDirC dir;
  JsonT description;
  EXPECT_EQ(rebuilt_bytes(p, dir, &description), saved_bytes(p));
  const JsonT& params = description["layers"][0]["effects"][0]["params"];
  EXPECT_EQ(params["Attributes"]["Mode"], "VA Material");
  EXPECT_EQ(params["Fog"]["Mode"], "GL_EXP2");
}

// The scene is added in code (its text form is read by the importer); the
// player's exposed groups take keys by their names like its own, and the
// stored project draws through `kalindro render`: a red cube in the middle,
// its front face 85 pixels wide, with the light on it.
TEST(AsxAuthoring, RenderDrawsAStoredScene) {
  ClassRegistryC registry;
  register_builtin_classes(registry);
  ProductionC p(&registry);
  ASSERT_EQ(build_text(PLAYER, p), "");
  AsxPlayerEffectC* player = player_of(p);
  ASSERT_NE(player, nullptr);
  // No fog or border here: a plain picture to measure.
  auto* fog_mode = dynamic_cast<IntParamC*>(player->get_param_group(ASX_GROUP_FOG)->find_param(ASX_PARAM_FOG_MODE));
  const int32_t off = 0;
  fog_mode->set_value(0, &off);
  dynamic_cast<IntParamC*>(player->get_param_group(ASX_GROUP_BORDER)->get_param(0))->set_value(0, &off);
  const RgbaColorC opaque{1, 1, 1, 1};
  dynamic_cast<ColorParamC*>(player->get_param_group(ASX_GROUP_ATTRIBUTES)->find_param(ASX_PARAM_WIRE_COLOR))
      ->set_value(0, &opaque);

  auto scene = cube_scene();
  scene->add_light(light("Omni01", {0, -4, 0}));
  scene->get_root(0)->add_attribute(new FloatParamC(nullptr, "size_x", 1.0f, 0, PARAM_STYLE_PLAIN, true, 0, 0, 0.1f));
  FileHandleC* file = p.get_file_list()->add_importable(scene.release(), nullptr);
  player->set_default_file(0, file);
  ASSERT_EQ(player->get_param_group_count(), 7);
  EXPECT_STREQ(player->get_param_group(5)->get_name(), "Light: Omni01");
  EXPECT_STREQ(player->get_param_group(6)->get_name(), "Box01");
  // Lit in red: the light's group switches it on for the stored project.
  const RgbaColorC red{1, 0, 0, 1};
  dynamic_cast<ColorParamC*>(player->get_param_group(5)->find_param(1))->set_value(0, &red);

  TempDirC dir;
  const std::string project = dir.file("scene.dmo");
  ASSERT_EQ(p.save_to_file(project.c_str()), 0u);
  const RunResultC r =
      run_binary(KALINDRO, {"render", project, "--at", "0", "--out", dir.file("frames")}, dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  PictureC picture;
  ASSERT_TRUE(read_png(dir.file("frames/tick_0.png"), picture));
  ASSERT_EQ(picture.m_i32Width, 256);
  const auto red_at = [&](int x, int y_from_top) {
    const size_t i = (static_cast<size_t>(y_from_top) * 256 + static_cast<size_t>(x)) * 3;
    return picture.m_rRgb[i] > 128 && picture.m_rRgb[i + 1] == 0 && picture.m_rRgb[i + 2] == 0;
  };
  EXPECT_TRUE(red_at(128, 128));
  EXPECT_TRUE(red_at(88, 128));
  EXPECT_TRUE(red_at(168, 128));
  EXPECT_FALSE(red_at(82, 128));
  EXPECT_FALSE(red_at(174, 128));
}

// Every real scene file goes through the tool as a user's would: a
// description naming it and a player showing it, `kalindro build`, then
// `kalindro render` at the start and later in the animation.
TEST(AsxAuthoring, EveryTestSceneBuildsAndRenders) {
  namespace fs = std::filesystem;
  int rendered = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(KALINDRO_TEST_DATA_DIR) / "ase")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TempDirC dir;
    fs::copy_file(entry.path(), dir.path() / "scene.ase");
    dir.write("demo.json", bytes_of(R"({
      "composition": {"width": 160, "height": 120, "length": 8192},
      "files": [{"file": "scene.ase", "importer": "ASX 3D Scene"}],
      "layers": [{"name": "3D", "time": [0, 8192], "effects": [
        {"class": "ASX Player", "time": [0, 8192], "params": {
          "Transform": {"Position": [80, 60]},
          "Attributes": {"Scene": "scene.ase", "Size": [160, 120], "Mode": "VA Material"}}}]}]
    })"));
    const RunResultC built = run_binary(KALINDRO, {"build", "demo.json", "-o", "demo.dmo"}, dir.path().string());
    ASSERT_EQ(built.m_i32ExitCode, 0) << built.m_sOutput;
    const RunResultC r = run_binary(KALINDRO, {"render", "demo.dmo", "--at", "0,4096", "--out", "frames"},
                                    dir.path().string());
    ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
    for (const char* frame : {"frames/tick_0.png", "frames/tick_4096.png"}) {
      PictureC picture;
      EXPECT_TRUE(read_png(dir.file(frame), picture)) << frame;
      EXPECT_EQ(picture.m_i32Width, 160);
    }
    ++rendered;
  }
  EXPECT_GE(rendered, 14);
}

}  // namespace
