// The scene the default production's generator writes, read back by the
// scene importer: what the 3-D part relies on is really in the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "asx/asx_object.h"
#include "asx/asx_rot_track.h"
#include "asx/asx_scene.h"
#include "asx/asx_track.h"
#include "param/anim_track.h"
#include "param/parameter.h"
#include "plugin/class_registry.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "timeline/time_key.h"

namespace {

// KALINDRO_PRODUCTION_DIR is a build-supplied string; the scene read back is valley.asx in that
// folder.
const std::string SCENE = std::string(KALINDRO_PRODUCTION_DIR) + "/valley.asx";

// Pre-order search over the tree.
AsxNodeC* find(AsxNodeC* node, const std::string& name) {
  // A null child ends that branch. The first match in pre-order wins, so a later node with the
  // same name is never returned.
  if (!node) return nullptr;
  if (node->get_name() == name) return node;
  for (int i = 0; i < node->get_child_count(); ++i) {
    if (AsxNodeC* found = find(node->get_child(i), name)) return found;
  }
  return nullptr;
}

// The scene is imported once for the whole suite and shared by every test, so a test's evaluate
// calls leave their time behind; each test evaluates before it reads.
class QuirnScene : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pScene = new AsxSceneC();
    // An import failure stops the setup; the message names the scene path.
    ASSERT_TRUE(s_pScene->import_file(SCENE.c_str(), {})) << SCENE;
  }
  static void TearDownTestSuite() {
    delete s_pScene;
    s_pScene = nullptr;
  }
  // Roots are searched in order, each one depth first, and the first node found with that name is
  // returned.
  static AsxNodeC* node(const std::string& name) {
    for (AsxNodeC* root : s_pScene->get_roots()) {
      if (AsxNodeC* found = find(root, name)) return found;
    }
    return nullptr;
  }
  // Gives null for a node that exists but is not an object, which the callers' null checks then
  // report.
  static AsxObjectC* object(const std::string& name) { return dynamic_cast<AsxObjectC*>(node(name)); }
  static AsxSceneC* s_pScene;
};
AsxSceneC* QuirnScene::s_pScene = nullptr;

TEST_F(QuirnScene, TheValleyIsSeveralThousandTexturedFacesInTwoSmoothingGroups) {
  AsxObjectC* valley = object("Valley");
  ASSERT_NE(valley, nullptr);
  const AsxMeshC* mesh = s_pScene->get_mesh(valley->get_mesh_index());
  EXPECT_GE(mesh->get_face_count(), 5000);
  // Equal counts mean each face corner has its own texture index.
  EXPECT_EQ(mesh->get_tex_index_count(), mesh->get_index_count());
  std::set<int32_t> groups;
  for (int f = 0; f < mesh->get_face_count(); ++f) groups.insert(mesh->get_smoothing_group(f));
  // Exactly the two groups 1 and 2, no more and no fewer, across all faces.
  EXPECT_EQ(groups, (std::set<int32_t>{1, 2}));
  // Its material carries the picture it names.
  const AsxMaterialC* ground = s_pScene->get_material(valley->get_material_index());
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->get_texture_name(), "ground.png");
}

TEST_F(QuirnScene, TheCameraFliesOnSmoothPositionTargetAndRollTracks) {
  ASSERT_EQ(s_pScene->get_camera_count(), 1);
  AsxCameraC* camera = s_pScene->get_camera(0);
  EXPECT_EQ(camera->get_name(), "Flyer");
  auto expect_smooth = [](const auto* track, const char* what) {
    ASSERT_NE(track, nullptr) << what;
    EXPECT_GE(track->get_key_count(), 10) << what;
    EXPECT_EQ(track->get_interp(), INTERP_TCB) << what;  // every key line was complete
  };
  expect_smooth(camera->get_pos_track(), "position");
  expect_smooth(camera->get_target_track(), "target");
  expect_smooth(camera->get_roll_track(), "roll");
  // It moves along the valley and looks ahead, not at itself.
  camera->evaluate(0, 0);
  const Vec3C start = camera->get_position();
  EXPECT_GT((camera->get_target() - start).length(), 100.0f);
  // By time 76800 (480 × 160) the camera must lie over 1000 units from where it started.
  camera->evaluate(480 * 160, 0);
  EXPECT_GT((camera->get_position() - start).length(), 1000.0f);
}

TEST_F(QuirnScene, TheTowerCarriesARingThatTurnsWithItsLampsAndTheSparks) {
  AsxNodeC* tower = node("Tower");
  ASSERT_NE(tower, nullptr);
  std::set<std::string> children;
  for (int i = 0; i < tower->get_child_count(); ++i) children.insert(tower->get_child(i)->get_name());
  EXPECT_EQ(children, (std::set<std::string>{"Column", "Ring", "Sparks"}));
  AsxObjectC* ring = object("Ring");
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(ring->get_child_count(), 1);
  EXPECT_EQ(ring->get_child(0)->get_name(), "Lamps");
  ASSERT_NE(ring->get_rot_track(), nullptr);
  EXPECT_EQ(ring->get_rot_track()->get_interp(), INTERP_TCB);
  ring->evaluate(0, 0);
  const QuaternionC first = ring->get_rotation();
  ring->evaluate(90 * 160, 0);
  // q and -q are the same rotation, so the absolute dot product is used; a value near 1 would mean
  // the ring has hardly turned between times 0 and 14400.
  EXPECT_LT(std::abs(first.dot(ring->get_rotation())), 0.99f);
}

TEST_F(QuirnScene, TwoLightsOneOfThemMoving) {
  ASSERT_EQ(s_pScene->get_light_count(), 2);
  EXPECT_EQ(s_pScene->get_light(0)->get_name(), "Sun");
  // The sun's light group is what the project test below finds keyed.
  EXPECT_NE(s_pScene->get_light(0)->get_light_group(), nullptr);
  // A position track on the second light is what makes it the moving one.
  EXPECT_NE(s_pScene->get_light(1)->get_pos_track(), nullptr);
}

// Attribute keys are written in scene ticks and land on the effect's
// timeline: the file's last frame (32 seconds in) at 65536 ticks.
TEST_F(QuirnScene, ProceduralNodesCarryTheirKeyedAttributes) {
  const struct {
    const char* node;
    uint8_t kind;
    const char* keyed;
  } cases[] = {{"Lamps", 1, "size_x"}, {"Sparks", 2, "color_"}, {"Sea", 3, "_param01"}, {"Stars", 4, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    AsxNodeC* n = node(c.node);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->get_kind(), c.kind);
    EXPECT_GE(n->get_attribute_count(), 4);
    if (!c.keyed) continue;
    const int index = n->find_attribute(c.keyed);
    ASSERT_GE(index, 0);
    ParameterC* p = n->get_attribute(index);
    ASSERT_TRUE(p->is_animated());
    const AnimTrackC* track = p->get_track();
    ASSERT_NE(track, nullptr);
    ASSERT_GE(track->get_key_count(), 3);
    EXPECT_EQ(track->get_key(0)->get_time(), 0);
    // The first key lies at 0 and the last at 65536, so the keys span the effect's timeline from
    // start to end.
    EXPECT_EQ(track->get_key(track->get_key_count() - 1)->get_time(), 65536);
  }
}

// The production keys the sun through its light group on the player's
// timeline; the project built from the description keeps those keys.
TEST(QuirnProject, TheSunIsKeyedThroughItsLightGroup) {
  // Modules are loaded from the module folder and built-in classes added before the production is
  // loaded, so its classes resolve.
  ClassRegistryC registry;
  registry.load_modules(KALINDRO_MODULE_DIR);
  register_builtin_classes(registry);
  ProductionC production(&registry);
  // The load returns 0 on success.
  ASSERT_EQ(production.load_from_file((std::string(KALINDRO_PRODUCTION_DIR) + "/demo.dmo").c_str()), 0u);
  const AsxSceneC* scene = nullptr;
  const ImportListC* files = production.get_file_list();
  // Folders are skipped; the loop stops at the first file entry whose importable is a scene.
  for (int i = 0; i < files->get_handle_count() && !scene; ++i) {
    const FileHandleC* handle = files->get_handle(i);
    if (handle && !handle->is_folder()) scene = dynamic_cast<const AsxSceneC*>(handle->get_importable());
  }
  ASSERT_NE(scene, nullptr);
  AsxLightC* sun = scene->get_light(0);
  ASSERT_NE(sun, nullptr);
  const AsxLightGroupC* group = sun->get_light_group();
  ASSERT_NE(group, nullptr);
  int keyed = 0;
  for (int i = 0; i < group->get_param_count(); ++i) {
    const ParameterC* p = group->get_param(i);
    if (std::strcmp(p->get_name(), "Diffuse") != 0 && std::strcmp(p->get_name(), "Intensity") != 0) continue;
    EXPECT_TRUE(p->is_animated()) << p->get_name();
    // A missing track counts as zero keys, so the check fails instead of dereferencing null.
    EXPECT_GE(p->get_track() ? p->get_track()->get_key_count() : 0, 3) << p->get_name();
    ++keyed;
  }
  // Diffuse and Intensity must both be present, and only those two are counted.
  EXPECT_EQ(keyed, 2);
  // Its colour changes over the flight.
  sun->evaluate(0, 0);
  const RgbaColorC start = sun->get_diffuse();
  // Here the second argument carries the time; 49152 is three quarters of 65536.
  sun->evaluate(0, 49152);
  // Red and blue together must move by more than 0.2 between the two times.
  EXPECT_GT(std::fabs(sun->get_diffuse().r - start.r) + std::fabs(sun->get_diffuse().b - start.b), 0.2f);
}

}  // namespace
