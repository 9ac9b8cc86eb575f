// Scenes in descriptions: a composition defined inline as a file entry, a
// picture of it, and the effects that show them, through build and dump.
#include <gtest/gtest.h>

#include <string>

#include "param/file_param.h"
#include "param/param_group.h"
#include "project/builtin_classes.h"
#include "scene/scene_effect.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"
#include "timeline/composition.h"
#include "timeline/timeline_layer.h"
#include "tools/authoring_support.h"

namespace {

// The picture of "Inner" in an X-Image; "Inner" itself, which shows "Leaf"
// (listed after it), in a Scene Effect.
const char* const SCENES = R"({
  "files": [
    {"scene": {"name": "Inner", "width": 64, "height": 64, "length": 4096, "background": [0, 0, 1, 1],
               "layers": [{"name": "Corner", "time": [0, 4096], "effects": [
                 {"class": "Scene Effect", "time": [0, 4096],
                  "params": {"Transform": {"Scale": [0.5, 0.5]}, "Attributes": {"Scene": "Leaf"}}}]}]}},
    {"scene_image": "Inner", "name": "Inner picture"},
    {"scene": {"name": "Leaf", "width": 32, "height": 32}},
    {"scene_image": null, "id": "unused picture"},
    {"file": "png/basn2c08.png"}
  ],
  "layers": [{"name": "Top", "time": [0, 4096], "effects": [
    {"class": "X-Image", "time": [0, 4096], "params": {"Attributes": {"Image Source": "Inner picture"}}},
    {"class": "Scene Effect", "time": [0, 4096],
     "params": {"Transform": {"Position": [320, 240]}, "Attributes": {"Scene": "Inner", "Clear Layout": "Off"}}}
  ]}]
})";

// Each test gets a fresh registry with the authoring and scene classes, and its productions are
// made against it.
class SceneAuthoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_authoring_classes(m_rRegistry);
    register_scene_classes(m_rRegistry);
  }
  ClassRegistryC m_rRegistry;
};

// Assumes the parameter at that group and index is a file parameter, and returns the first file it
// holds.
FileHandleC* file_of(EffectC* effect, int group, int index) {
  return static_cast<FileParamC*>(effect->get_param_group(group)->get_param(index))->get_file_at(0);
}

TEST_F(SceneAuthoringTest, ScenesAndTheirPicturesAreBuiltAndDumpedBack) {
  ProductionC p(&m_rRegistry);
  // An empty result means the build succeeded; otherwise the result is the error text.
  ASSERT_EQ(build_text(SCENES, p), "");
  ImportListC* files = p.get_file_list();
  // All five entries are kept in their listed order, the unused picture included.
  ASSERT_EQ(files->get_handle_count(), 5);
  const CompositionC* inner = scene_composition_of(files->get_handle(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->get_name(), "Inner");
  EXPECT_EQ(inner->get_width(), 64);
  EXPECT_EQ(inner->get_length(), 4096);
  ASSERT_EQ(inner->get_layer_count(), 1);
  auto* leaf_effect = dynamic_cast<SceneEffectC*>(inner->get_layer(0)->get_effect(0));
  ASSERT_NE(leaf_effect, nullptr);
  // Leaf is listed after Inner, yet the inner Scene Effect points at its handle, so names that
  // refer forward in the file list resolve.
  EXPECT_EQ(file_of(leaf_effect, 1, 0), files->get_handle(2));
  auto* picture = dynamic_cast<SceneImageImportableC*>(files->get_handle(1)->get_importable());
  ASSERT_NE(picture, nullptr);
  EXPECT_STREQ(picture->get_file_name(), "Inner picture");
  EXPECT_EQ(picture->get_scene_file(), files->get_handle(0));
  // A null scene_image builds a picture with no scene.
  EXPECT_EQ(static_cast<SceneImageImportableC*>(files->get_handle(3)->get_importable())->get_scene_file(), nullptr);

  const TimelineLayerC* top = p.get_composition()->get_layer(0);
  // The X-Image's file sits at group 1, index 1, and the Scene Effect's at group 1, index 0.
  EXPECT_EQ(file_of(top->get_effect(0), 1, 1), files->get_handle(1));
  EXPECT_EQ(file_of(top->get_effect(1), 1, 0), files->get_handle(0));

  TempDirC dir;
  JsonT description;
  // A dump and a rebuild must produce the same bytes as saving the original.
  EXPECT_EQ(rebuilt_bytes(p, dir, &description), saved_bytes(p));
  EXPECT_EQ(description["files"][0]["scene"]["name"], "Inner");
  EXPECT_EQ(description["files"][0]["scene"]["layers"][0]["effects"][0]["params"]["Attributes"]["Scene"], "Leaf");
  EXPECT_EQ(description["files"][1], JsonT::parse(R"({"scene_image": "Inner", "name": "Inner picture"})"));
  // The dump writes this entry with its null scene_image alone and no id.
  EXPECT_EQ(description["files"][3], JsonT::parse(R"({"scene_image": null})"));
}

TEST_F(SceneAuthoringTest, FaultsInSceneEntriesAreNamed) {
  const struct {
    const char* m_sDescription;
    const char* m_sError;
  } cases[] = {
      {R"({"files": [{"scene": {}, "file": "png/basn2c08.png"}]})",
       "/files/0: an entry is one of {\"file\": PATH}, {\"folder\": NAME}, {\"scene\": {...}} or {\"scene_image\": "
       "SCENE}"},
      {R"({"files": [{"file": "png/basn2c08.png"}, {"scene_image": "png/basn2c08.png"}]})",
       "/files/1/scene_image: \"png/basn2c08.png\" is not a scene"},
      {R"({"files": [{"scene": {"width": 0}}]})", "/files/0/scene/width: must be a positive whole number"},
      {R"({"files": [{"scene": {}}, {"scene_image": null}]})",
       "/files/1: \"\" already names entry 0; give one of them an \"id\""},
  };
  for (const auto& c : cases) {
    ProductionC production(&m_rRegistry);
    // Each description is built into a new production, and the error names the JSON pointer of the
    // faulty part; in the last case, both entries have empty names, so the clash is reported at
    // entry 1.
    EXPECT_EQ(build_text(c.m_sDescription, production), c.m_sError) << c.m_sDescription;
  }
}

}  // namespace
