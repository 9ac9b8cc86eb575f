// The "ASX Player" effect: descriptor, groups, the worked cases of its
// frame (scene time, rectangle, aspect, camera choice, exposed groups),
// chunks, and the border drawn with no camera.
#include "asx_render/asx_player_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "asx/asx_attribute_group.h"
#include "asx_test_support.h"
#include "asx_render/asx_render.h"
#include "param/file_index_map.h"
#include "asx_draw_support.h"
#include "effects/border_group.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "timeline/time_base.h"

namespace {

using namespace asx_build;

// Checks the static descriptor value by value: names, kind, class and family keys, help page, no
// extensions and exactly one driver requirement. It then checks that make_object yields an
// AsxPlayerEffectC carrying the same name and family.
TEST(AsxPlayerClass, Descriptor) {
  const PluginClass::ClassDescC& d = PluginClass::ASX_PLAYER_EFFECT_DESC;
  EXPECT_STREQ(d.get_name(), "ASX Player");
  EXPECT_STREQ(d.get_description(), "ASX Player");
  EXPECT_EQ(d.get_kind(), PluginClass::CLASS_KIND_EFFECT);
  EXPECT_EQ(d.get_class_id(), ClassKeyC(0x0b492400, 0x52474f00));
  EXPECT_EQ(d.get_family_id(), ClassFamilyIdC(0x01000000));
  EXPECT_STREQ(d.get_help_document(), "res://engine_help.html");
  EXPECT_EQ(d.get_extension_count(), 0);
  ASSERT_EQ(d.get_driver_requirement_count(), 1);
  EXPECT_EQ(d.get_driver_requirement(0), ClassKeyC(0, 10000));
  PluginObjectC* object = d.make_object();
  auto* player = dynamic_cast<AsxPlayerEffectC*>(object);
  ASSERT_NE(player, nullptr);
  EXPECT_STREQ(player->get_class_name(), "ASX Player");
  EXPECT_EQ(player->get_family_id(), ClassFamilyIdC(0x01000000));
  // make_object hands back a raw object, so it is given back with release rather than deleted.
  object->release();
}

TEST(AsxPlayerClass, FiveGroupsWithTheirParameters) {
  AsxPlayerPtrT player(new AsxPlayerEffectC());
  // Without a scene file only the five fixed groups exist; groups taken from a scene are appended
  // after them.
  ASSERT_EQ(player->get_param_group_count(), 5);
  const struct {
    const char* m_sGroup;
    std::vector<const char*> m_rParams;
  } groups[] = {
      {"Transform", {"Position", "Scale"}},
      {"Attributes", {"Size", "FPS", "Camera", "Mode", "Wireframe Color", "Scene"}},
      {"Render", {}},
      {"Fog", {"Mode", "Color", "Density", "Start", "End"}},
      {"Border", {}},
  };
  // Each group's id must equal its index, and each listed parameter's id its position in its
  // group, so lookups by id and by order agree.
  for (int g = 0; g < 5; ++g) {
    ParamGroupC* group = player->get_param_group(g);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->get_name(), groups[g].m_sGroup);
    EXPECT_EQ(group->get_group_id(), g);
    for (size_t i = 0; i < groups[g].m_rParams.size(); ++i) {
      ASSERT_NE(group->get_param(static_cast<int>(i)), nullptr);
      EXPECT_STREQ(group->get_param(static_cast<int>(i))->get_name(), groups[g].m_rParams[i]);
      EXPECT_EQ(group->get_param(static_cast<int>(i))->get_id(), static_cast<int32_t>(i));
    }
  }
  // One past the last group gives null rather than failing.
  EXPECT_EQ(player->get_param_group(5), nullptr);
  auto* mode = param_of<IntParamC>(player->get_param_group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_MODE);
  ASSERT_EQ(mode->get_label_count(), 9);
  EXPECT_STREQ(mode->get_label_name(2), "VA Wireframe (fill+wirecolor)");
  EXPECT_STREQ(mode->get_label_name(8), "VA Diffuse+Opacity");
  auto* fog = param_of<IntParamC>(player->get_param_group(ASX_GROUP_FOG), ASX_PARAM_FOG_MODE);
  ASSERT_EQ(fog->get_label_count(), 4);
  EXPECT_STREQ(fog->get_label_name(3), "GL_EXP2");
  // FPS must not carry the animatable flag.
  EXPECT_FALSE(param_of<IntParamC>(player->get_param_group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_FPS)->get_flags() &
               PARAM_ANIMATABLE);
  EXPECT_EQ(player->get_default_param(DEFAULT_PARAM_POSITION),
            player->get_param_group(ASX_GROUP_TRANSFORM)->find_param(ASX_PARAM_POSITION));
  EXPECT_EQ(player->get_default_param(DEFAULT_PARAM_SCALE),
            player->get_param_group(ASX_GROUP_TRANSFORM)->find_param(ASX_PARAM_SCALE));
  // Only position and scale are offered as default parameters; rotation has none.
  EXPECT_EQ(player->get_default_param(DEFAULT_PARAM_ROTATION), nullptr);
}

// The worked cases, each on a fresh player showing a scene of 160 ticks a
// frame, at 2048 ticks a second (120 beats per minute, 4 units per beat).
TEST(AsxPlayerFrame, WorkedCases) {
  TimeBaseC time_base(120, 4, 2);
  const struct {
    const char* m_sCase;
    int32_t m_i32Fps;
    int32_t m_i32FirstFrame;
    int32_t m_i32Time;
    Vec2C m_rScale;
    Vec2C m_rSize;
    int32_t m_i32Camera;
    int32_t m_i32Ticks;
    float m_f32Width, m_f32Height, m_f32Aspect;
    bool m_bCamera;
  } rows[] = {
      {"FPS 10 at one second", 10, 0, 2048, {1, 1}, {320, 200}, 0, 1600, 320, 200, 1, true},
      {"FPS 0 freezes the first frame", 0, 5, 4096, {1, 1}, {320, 200}, 0, 800, 320, 200, 1, true},
      {"first frame added", 25, 2, 1024, {1, 1}, {320, 200}, 1, 2000 + 320, 320, 200, 1, true},
      {"Scale (2, 1), Size (320, 200)", 10, 0, 0, {2, 1}, {320, 200}, 0, 0, 640, 200, 2, true},
      {"a zero scale gives aspect 1", 10, 0, 0, {0, 3}, {320, 200}, 0, 0, 0, 600, 1, true},
      {"camera past the list", 10, 0, 0, {1, 1}, {320, 200}, 3, 0, 320, 200, 1, false},
  };
  // Scene ticks follow (time / 2048 × FPS + first frame) × 160. In the third row, 1024 ticks is
  // half a second, and 0.5 × 25 = 12.5 frames gives 2000 ticks; adding first frame 2 × 160 = 320
  // gives 2320. With FPS 0 only the first frame counts: 5 × 160 = 800.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_sCase);
    auto scene = cube_scene();
    // A second camera makes index 1 select Camera02 and leaves index 3 past both cameras.
    scene->add_camera(camera(8.0f, "Camera02"));
    // Only the first-frame argument varies between rows.
    scene->set_timing(30, 160, row.m_i32FirstFrame, 100);
    FileHandleC file;
    // The handle is declared before the player, so it outlives the player that reads the scene
    // through it.
    file.set_importable(scene.get());
    AsxPlayerPtrT player(new AsxPlayerEffectC());
    ParamGroupC* a = player->get_param_group(ASX_GROUP_ATTRIBUTES);
    param_of<FileParamC>(a, ASX_PARAM_SCENE)->set_file(0, &file);
    set_int(a, ASX_PARAM_FPS, row.m_i32Fps);
    set_int(a, ASX_PARAM_CAMERA, row.m_i32Camera);
    set_vec2(a, ASX_PARAM_SIZE, row.m_rSize);
    // The box is Size times Scale: (320, 200) × (2, 1) gives 640 × 200. Aspect is scale x over
    // scale y, here 2. A zero scale x gives width 0 and height 600, and aspect falls back to 1
    // instead of 0.
    set_vec2(player->get_param_group(ASX_GROUP_TRANSFORM), ASX_PARAM_SCALE, row.m_rScale);
    player->eval_and_draw(row.m_i32Time, nullptr, &time_base);
    EXPECT_EQ(player->get_scene_ticks(), row.m_i32Ticks);
    EXPECT_FLOAT_EQ(player->get_bounding_box().width(), row.m_f32Width);
    EXPECT_FLOAT_EQ(player->get_bounding_box().height(), row.m_f32Height);
    EXPECT_FLOAT_EQ(player->get_aspect(), row.m_f32Aspect);
    // With camera index 3 get_camera is null; otherwise it must be the very camera object the
    // scene holds at that index.
    EXPECT_EQ(player->get_camera() != nullptr, row.m_bCamera);
    if (row.m_bCamera) {
      EXPECT_EQ(player->get_camera(), scene->get_camera(row.m_i32Camera));
    }
  }
}

// Placement: scale, then move; the box is normalised and hit-tested.
TEST(AsxPlayerFrame, PlacementAndHitTest) {
  AsxPlayerPtrT player(new AsxPlayerEffectC());
  // A negative x scale flips the rectangle, and the box is normalised so min stays below max. The
  // width is 320 × |-1| = 320 around x 100, giving -60..260; the height is 200 × 0.5 = 100 around
  // y 50, giving 0..100.
  set_vec2(player->get_param_group(ASX_GROUP_TRANSFORM), ASX_PARAM_SCALE, {-1, 0.5f});
  set_vec2(player->get_param_group(ASX_GROUP_TRANSFORM), ASX_PARAM_POSITION, {100, 50});
  player->eval_and_draw(0, nullptr, nullptr);
  const Rect2C box = player->get_bounding_box();
  EXPECT_EQ(box.min, Vec2C(-60, 0));
  EXPECT_EQ(box.max, Vec2C(260, 100));
  // Both corners hit, so the test includes the edges; one pixel past the right edge misses.
  EXPECT_TRUE(player->hit_test({-60, 0}));
  EXPECT_TRUE(player->hit_test({260, 100}));
  EXPECT_FALSE(player->hit_test({261, 50}));
  // Scale comes before translation: (10, 10) scaled by (-1, 0.5) is (-10, 5), then moved by (100,
  // 50) is (90, 55).
  const auto* transform = static_cast<const Affine2C*>(player->get_transform());
  EXPECT_EQ(transform->transform_point({10, 10}), Vec2C(90, 55));
  // With no scene file there is no camera, and scene time stays 0.
  EXPECT_EQ(player->get_camera(), nullptr);
  EXPECT_EQ(player->get_scene_ticks(), 0);
}

// Two lights and a node with custom attributes (under a root without):
// eight groups, lights first; the node's group gets id 7 and reports to
// the player; "Camera" is labelled with the camera names.
TEST(AsxPlayerGroups, LightAndNodeGroupsAreExposed) {
  auto scene = cube_scene();
  scene->add_light(light("Omni01", {0, 0, 0}));
  scene->add_light(light("Omni02", {0, 0, 0}));
  AsxObjectC* child = object("Flare", 1, 0);
  // A node gets an attribute group only when it carries custom attributes; the root has none and
  // adds no group.
  child->add_attribute(new FloatParamC(nullptr, "size_x", 1.0f, 0, PARAM_STYLE_PLAIN, true, 0, 0, 0.1f));
  scene->get_root(0)->add_child(child);
  scene->add_camera(camera(9.0f, "Side"));
  scene->number_all_nodes();
  FileHandleC file;
  file.set_importable(scene.get());
  AsxPlayerPtrT player(new AsxPlayerEffectC());
  // Setting the scene file rebuilds the group list at once: the 5 fixed groups, then lights in
  // scene order, then node groups, 8 in all.
  player->set_default_file(0, &file);
  ASSERT_EQ(player->get_param_group_count(), 8);
  EXPECT_STREQ(player->get_param_group(5)->get_name(), "Light: Omni01");
  EXPECT_STREQ(player->get_param_group(6)->get_name(), "Light: Omni02");
  ParamGroupC* node_group = player->get_param_group(7);
  // The node's own attribute group is exposed, not a copy. It is renumbered to its slot and
  // pointed back at the player.
  EXPECT_EQ(node_group, child->get_attribute_group());
  EXPECT_EQ(node_group->get_group_id(), 7);
  EXPECT_EQ(node_group->get_effect(), player.get());
  EXPECT_EQ(player->get_param_group(5)->get_group_id(), 5);
  EXPECT_EQ(player->get_param_group(8), nullptr);
  auto* camera_param = param_of<IntParamC>(player->get_param_group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_CAMERA);
  ASSERT_EQ(camera_param->get_label_count(), 2);
  EXPECT_STREQ(camera_param->get_label_name(0), "Camera01");
  EXPECT_STREQ(camera_param->get_label_name(1), "Side");
  // Labels are the scene's camera names in order; the test expects a maximum of 2 with two
  // cameras.
  EXPECT_EQ(camera_param->get_max(), 2);
  // Another scene: the first one's groups no longer report to the player.
  auto other = empty_scene();
  FileHandleC other_file;
  other_file.set_importable(other.get());
  // Switching files detaches every group of the old scene, so their effect becomes null, and the
  // list drops back to the five fixed groups.
  player->set_default_file(0, &other_file);
  EXPECT_EQ(player->get_param_group_count(), 5);
  EXPECT_EQ(node_group->get_effect(), nullptr);
  EXPECT_EQ(scene->get_light(0)->get_light_group()->get_effect(), nullptr);
  // The player goes first, the scene after it.
  player.reset();
}

// "FPS" sets the scene file's speed: frame speed / FPS, or 1 for 0.
TEST(AsxPlayerGroups, FpsSetsTheFileSpeed) {
  auto scene = cube_scene();
  FileHandleC file;
  file.set_importable(scene.get());
  AsxPlayerPtrT player(new AsxPlayerEffectC());
  ParamGroupC* a = player->get_param_group(ASX_GROUP_ATTRIBUTES);
  auto* scene_param = param_of<FileParamC>(a, ASX_PARAM_SCENE);
  scene_param->set_file(0, &file);
  set_int(a, ASX_PARAM_FPS, 10);
  // Speed is frame speed over FPS; the expected 3 at FPS 10 implies a frame speed of 30.
  EXPECT_FLOAT_EQ(scene_param->get_speed(0), 3.0f);
  set_int(a, ASX_PARAM_FPS, 0);
  // FPS 0 would divide by zero, so speed 1 is used instead.
  EXPECT_FLOAT_EQ(scene_param->get_speed(0), 1.0f);
}

// Every file is number 0 of the saved list.
class OneFileMapC : public FileIndexMapC {
 public:
  // A null file maps to -1 and any other to index 0, so the one scene file is saved as reference
  // 0.
  int32_t get_file_index(const FileHandleC* file) const override { return file ? 0 : -1; }
};

// Stored: the base and the five groups, version 1, in this order; a load
// brings the values back, and the first frame after it lists the scene's
// groups (the file arrives by patching, which tells no one).
TEST(AsxPlayerChunks, SaveLoadAndTheFirstFrameAfter) {
  auto scene = cube_scene();
  scene->add_light(light("Omni01", {0, 0, 0}));
  FileHandleC file;
  file.set_importable(scene.get());
  AsxPlayerPtrT player(new AsxPlayerEffectC());
  player->set_default_file(0, &file);
  set_int(player->get_param_group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_MODE, 5);
  set_float(player->get_param_group(ASX_GROUP_FOG), ASX_PARAM_FOG_END, 42.0f);
  OneFileMapC map;
  FileIndexWriterC<MemoryChunkWriterC> writer;
  writer.set_file_index_map(&map);
  // Save writes six chunks, one for the base and one per fixed group; scene groups such as the
  // light's get no chunk.
  ASSERT_EQ(player->save(&writer), STATUS_OK);
  const std::vector<ChunkHeadC> heads = chunk_heads(writer.get_data());
  ASSERT_EQ(heads.size(), 6u);
  const uint32_t ids[] = {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000};
  for (size_t i = 0; i < 6; ++i) {
    // Both the order of the chunk ids and each version are checked exactly.
    EXPECT_EQ(heads[i].m_ui32Id, ids[i]);
    EXPECT_EQ(heads[i].m_ui32Version, 1u);
  }

  AsxPlayerPtrT loaded(new AsxPlayerEffectC());
  AsxChunkSourceC source(writer.get_data());
  EXPECT_TRUE(status_succeeded(source.load(*loaded)));
  int32_t mode = 0;
  param_of<IntParamC>(loaded->get_param_group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_MODE)->get_value(0, &mode);
  EXPECT_EQ(mode, 5);
  float end = 0;
  param_of<FloatParamC>(loaded->get_param_group(ASX_GROUP_FOG), ASX_PARAM_FOG_END)->get_value(0, &end);
  EXPECT_EQ(end, 42.0f);
  // The scene file comes back as one pending patch, not a live reference. Filling the slot
  // directly leaves the player unaware of the file.
  ASSERT_EQ(source.reader().get_file_patch_count(), 1);
  *source.reader().get_file_patch_slot(0) = &file;
  // The player has not yet seen the file, so only the five fixed groups are listed.
  EXPECT_EQ(loaded->get_param_group_count(), 5);
  loaded->eval_and_draw(0, nullptr, nullptr);
  // The first eval_and_draw notices the file and builds the scene groups: one light gives six.
  ASSERT_EQ(loaded->get_param_group_count(), 6);
  EXPECT_STREQ(loaded->get_param_group(5)->get_name(), "Light: Omni01");
  EXPECT_EQ(loaded->get_param_group(5)->get_effect(), loaded.get());
}

// A camera index past the list draws only the border.
TEST_F(AsxDrawTest, CameraPastTheListDrawsOnlyTheBorder) {
  show(cube_scene());
  set_mode(ASX_MODE_MATERIAL);
  set_vec2(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_SIZE, {128, 128});
  // Border ids: 0 the switch, 1 the colour, 2 the size.
  ParamGroupC* border = group(ASX_GROUP_BORDER);
  // Switches the border on, in blue, 4 pixels wide.
  set_int(border, 0, 1);
  set_color(border, 1, {0, 0, 1, 1});
  set_int(border, 2, 4);
  FrameC f = frame();
  // With camera 0 the cube is drawn, and its centre is red.
  EXPECT_EQ(f.at(128, 128), (RgbC{255, 0, 0}));
  // Index 3 lies past the cameras of cube_scene, so no camera is chosen.
  set_int(group(ASX_GROUP_ATTRIBUTES), ASX_PARAM_CAMERA, 3);
  f = frame();
  // The rectangle is 64..192; the border grows 4 beyond it all round.
  EXPECT_EQ(f.at(128, 128), BLUE);
  EXPECT_EQ(f.at(61, 128), BLUE);
  EXPECT_EQ(f.at(59, 128), BLACK);
  EXPECT_EQ(f.at(128, 194), BLUE);
  EXPECT_EQ(f.at(128, 197), BLACK);
}

}  // namespace
