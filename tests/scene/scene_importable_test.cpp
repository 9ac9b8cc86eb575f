// The "Scene" file: its composition, the files that composition refers to,
// its labels, and its storage inside a project together with "Scene to
// Image" files and "Scene Effect"s that point at it.
#include <gtest/gtest.h>

#include <vector>

#include "param/file_param.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "scene/scene_effect.h"
#include "scene/scene_test_support.h"
#include "support/sample_production.h"
#include "timeline/timeline_layer.h"

namespace {

FileParamC* scene_param(EffectC& effect) {
  return static_cast<FileParamC*>(static_cast<ParamListGroupC*>(effect.get_param_group(1))->find_param(0));
}

SceneEffectC* add_scene_effect(CompositionC& composition, int layer_index) {
  while (composition.get_layer_count() <= layer_index) composition.add_layer(new TimelineLayerC(&composition));
  auto* effect = new SceneEffectC();
  composition.get_layer(layer_index)->add_effect(effect);
  return effect;
}

TEST(SceneImportable, ListsTheFilesItsCompositionRefersToInWalkOrder) {
  SceneFileC host(640, 480), f1(10, 10), f2(20, 20), f3(30, 30);
  CompositionC& c = host.composition();
  // A layer's effects are added on top (index 0), so each layer is filled
  // from its last effect up.
  // Animated: every key with a file counts, in key order; a key without
  // one does not.
  FileParamC* animated = scene_param(*add_scene_effect(c, 0));
  animated->add_flags(PARAM_ANIMATED);
  animated->set_file(0, f2.file());
  animated->set_file(100, f3.file());
  animated->set_file(200, nullptr);
  scene_param(*add_scene_effect(c, 0))->set_file(0, f1.file());
  // Referred to again further on: listed again.
  add_scene_effect(c, 1);  // no file
  scene_param(*add_scene_effect(c, 1))->set_file(0, f1.file());

  const std::vector<FileHandleC*> expected = {f1.file(), f2.file(), f3.file(), f1.file()};
  ASSERT_EQ(host.m_rScene.get_reference_file_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(host.m_rScene.get_reference_file(i), expected[i]) << i;
  EXPECT_EQ(host.m_rScene.get_reference_file(4), nullptr);
  EXPECT_EQ(host.m_rScene.get_reference_file(-1), nullptr);
}

TEST(SceneImportable, DescribesItsComposition) {
  SceneFileC scene(320, 200);
  add_scene_effect(scene.composition(), 1);
  EXPECT_TRUE(scene.m_rScene.create_new(nullptr));
  EXPECT_STREQ(scene.m_rScene.get_file_name(), "Scene");
  EXPECT_STREQ(scene.m_rScene.get_info(), "320 x 200, 2 layers");
  EXPECT_TRUE(scene.m_rScene.is_generated());
  EXPECT_EQ(scene.m_rScene.get_default_effect(), SCENE_EFFECT_CLASS_ID);
  EXPECT_EQ(scene.m_rScene.get_family_id(), ClassFamilyIdC(FAMILY_SCENE_DATA));

  // The end label: length x third time value / 256, truncated toward zero.
  const struct {
    int32_t m_i32Length, m_i32TimeB;
    float m_f32End;
  } cases[] = {{0x5000, 2, 160.0f}, {300, 3, 3.0f}, {-300, 3, -3.0f}, {0x7fffffff, 256, 2147483647.0f}};
  for (const auto& k : cases) {
    scene.composition().set_length(k.m_i32Length);
    scene.composition().set_time_param_b(k.m_i32TimeB);
    EXPECT_EQ(scene.m_rScene.get_duration(nullptr), k.m_i32Length);
    EXPECT_EQ(scene.m_rScene.get_end_label(nullptr), k.m_f32End) << k.m_i32Length;
    EXPECT_EQ(scene.m_rScene.get_start_label(nullptr), 0.0f);
  }

  auto picture = picture_of(scene.file());
  EXPECT_TRUE(picture->create_new(nullptr));
  EXPECT_STREQ(picture->get_file_name(), "Scene to Image");
  EXPECT_STREQ(picture->get_info(), "320 x 200");
  EXPECT_EQ(picture->get_width(), 320.0f);
  EXPECT_EQ(picture->get_height(), 200.0f);
  EXPECT_EQ(picture->get_end_label(nullptr), scene.m_rScene.get_end_label(nullptr));
  EXPECT_EQ(picture->get_reference_file_count(), 1);
  EXPECT_EQ(picture->get_reference_file(0), scene.file());
  EXPECT_FALSE(picture->equals(picture.get()));
  EXPECT_EQ(picture->get_default_effect(), ClassKeyC(0, 100));
}

TEST(SceneImportable, CopiesOwnTheirLayersAndUndoCopiesShareThem) {
  SceneFileC scene(64, 64);
  add_scene_effect(scene.composition(), 0);
  SceneImportableC copy;
  copy.copy_from(&scene.m_rScene);
  ASSERT_EQ(copy.get_composition()->get_layer_count(), 1);
  EXPECT_NE(copy.get_composition()->get_layer(0), scene.composition().get_layer(0));

  auto* undo = static_cast<SceneImportableC*>(scene.m_rScene.clone_for_undo());
  ASSERT_EQ(undo->get_composition()->get_layer_count(), 1);
  EXPECT_EQ(undo->get_composition()->get_layer(0), scene.composition().get_layer(0));
  undo->release();
  // The shared layer outlived the undo copy.
  EXPECT_EQ(scene.composition().get_layer(0)->get_effect_count(), 1);
}

// A project with two scenes, a picture of the first and, inside the first,
// a Scene Effect showing the second (stored after it) survives a save and
// a load with every reference in place, and saves back to the same bytes.
TEST(SceneImportable, TravelsInsideAProjectWithItsReferences) {
  ClassRegistryC registry;
  register_sample_classes(registry);
  register_scene_classes(registry);

  ProductionC original(&registry);
  original.reset();
  original.get_device_list()->add(new NullDeviceC());
  ImportListC* files = original.get_file_list();
  auto* inner = new SceneImportableC();
  inner->get_composition()->set_name("Inner");
  inner->get_composition()->set_size(320, 200);
  auto* picture = new SceneImageImportableC();
  picture->set_name("Inner picture");
  auto* leaf = new SceneImportableC();
  leaf->get_composition()->set_name("Leaf");
  FileHandleC* inner_file = files->add_importable(inner, nullptr);
  files->add_importable(picture, nullptr);
  FileHandleC* leaf_file = files->add_importable(leaf, nullptr);
  picture->set_scene_file(inner_file);
  SceneEffectC* effect = add_scene_effect(*inner->get_composition(), 0);
  effect->set_name("Leaf here");
  scene_param(*effect)->set_file(0, leaf_file);

  std::vector<uint8_t> first, second;
  ASSERT_EQ(original.save_to_memory(first), STATUS_OK);
  ProductionC loaded(&registry);
  ASSERT_EQ(loaded.load_from_memory(first.data(), first.size()), STATUS_OK);
  EXPECT_TRUE(loaded.get_load_errors().empty());

  ImportListC* list = loaded.get_file_list();
  ASSERT_EQ(list->get_handle_count(), 3);
  const CompositionC* inner_again = scene_composition_of(list->get_handle(0));
  ASSERT_NE(inner_again, nullptr);
  EXPECT_STREQ(inner_again->get_name(), "Inner");
  EXPECT_EQ(inner_again->get_width(), 320);
  ASSERT_EQ(inner_again->get_layer_count(), 1);
  auto* effect_again = dynamic_cast<SceneEffectC*>(inner_again->get_layer(0)->get_effect(0));
  ASSERT_NE(effect_again, nullptr);
  EXPECT_STREQ(effect_again->get_name(), "Leaf here");
  EXPECT_EQ(scene_param(*effect_again)->get_file_at(0), list->get_handle(2));
  auto* picture_again = dynamic_cast<SceneImageImportableC*>(list->get_handle(1)->get_importable());
  ASSERT_NE(picture_again, nullptr);
  EXPECT_STREQ(picture_again->get_file_name(), "Inner picture");
  EXPECT_EQ(picture_again->get_scene_file(), list->get_handle(0));
  EXPECT_STREQ(scene_composition_of(list->get_handle(2))->get_name(), "Leaf");

  ASSERT_EQ(loaded.save_to_memory(second), STATUS_OK);
  EXPECT_EQ(first, second);
}

}  // namespace
