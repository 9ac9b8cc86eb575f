/*
 * Checks how get_world_offset walks parent names, how children, file references and custom
 * attributes are kept on a node, and how objects, cameras and attribute groups are stored. The
 * round-trip tests save a node with asx_saved_bytes, load the bytes through AsxChunkSourceC into a
 * fresh node and compare fields, and most then save the loaded node again and expect the same
 * bytes. The corrupt-data tests build chunks with ByteBuilderC whose counts exceed the data that
 * follows, and expect STATUS_READ_ERROR with nothing kept. The offset tests build trees or flat
 * root lists with object_at, then ask with either a root vector or the scene's kept name list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "asx/asx_attribute_group.h"
#include "asx/asx_camera.h"
#include "asx/asx_object.h"
#include "asx/asx_scene.h"
#include "asx_test_support.h"
#include "param/float_param.h"
#include "param/parameter.h"
#include "param/text_param.h"

namespace {

// Builds a heap node with the given name and position, whose parent is looked up by the name
// parent. The tests never delete the result; it stays with the node or scene it is added to.
AsxObjectC* object_at(const char* name, const char* parent, const Vec3C& position) {
  auto* node = new AsxObjectC();
  node->set_name(name);
  node->set_parent_name(parent);
  node->set_position(position);
  return node;
}

// Parents are found by name anywhere under the roots; only positions add up.
TEST(AsxNode, WorldOffset) {
  AsxObjectC root;
  root.set_name("A");
  root.set_position({1, 0, 0});
  // The 1 radian turn about z plays no part in the offset: B's (0, 2, 0) is added unturned.
  root.set_rotation(QuaternionC::from_axis_angle({0, 0, 1}, 1.0f));
  AsxObjectC* b = object_at("B", "A", {0, 2, 0});
  root.add_child(b);
  AsxCameraC camera;
  camera.set_parent_name("B");
  camera.set_position({7, 7, 7});  // a camera's own part is zero
  AsxObjectC orphan;
  orphan.set_parent_name("nobody");
  orphan.set_position({3, 3, 3});
  AsxObjectC tracked;
  // A position track with one key at (5, 0, 0) supplies this node's own part.
  auto track = std::make_unique<AsxVectorTrackC>();
  AsxVectorKeyC* key = track->add_key();
  key->set_value({5, 0, 0});
  tracked.set_pos_track(std::move(track));
  tracked.set_parent_name("B");
  std::vector<AsxNodeC*> roots = {&root};
  // The camera adds nothing itself, so its offset is A's (1, 0, 0) plus B's (0, 2, 0). The
  // orphan's parent is never found, so its own (3, 3, 3) is all. The tracked node adds its key (5,
  // 0, 0) to the same chain, giving (6, 2, 0).
  EXPECT_EQ(camera.get_world_offset(roots, 0), Vec3C(1, 2, 0));
  EXPECT_EQ(orphan.get_world_offset(roots, 0), Vec3C(3, 3, 3));
  EXPECT_EQ(tracked.get_world_offset(roots, 0), Vec3C(6, 2, 0));  // the track wins over m_vPosition
  // With no roots, no node named B is found, and only the camera's own zero part remains.
  EXPECT_EQ(camera.get_world_offset({}, 0), Vec3C());
}

// Parents naming each other (or a node naming itself) end the walk instead
// of recursing without end.
TEST(AsxNode, WorldOffsetParentLoop) {
  // A names C as its parent and C names A, both in one tree, so following parents from A alone
  // would circle forever.
  AsxObjectC root;
  root.set_name("A");
  root.set_parent_name("C");
  root.set_position({1, 0, 0});
  root.add_child(object_at("C", "A", {0, 1, 0}));
  root.add_child(object_at("S", "S", {0, 0, 1}));
  std::vector<AsxNodeC*> roots = {&root};
  // A gives (1, 0, 0), C adds (0, 1, 0), and meeting A a second time ends the walk.
  const Vec3C a = root.get_world_offset(roots, 0);
  EXPECT_TRUE(std::isfinite(a.x));
  EXPECT_EQ(a, Vec3C(1, 1, 0));  // A, then C, then A again closes the loop
  EXPECT_EQ(root.get_child(1)->get_world_offset(roots, 0), Vec3C(0, 0, 1));  // S naming itself counts once
}

// Parent names in a scene of many nodes: loops end where they close, and
// long chains are followed without recursion (each drawn frame follows the
// camera's chain).
TEST(AsxNode, WorldOffsetOverLongChainsAndLoops) {
  // Each case builds a fresh scene and asks one root. The chain case asks its last node, N99999,
  // whose walk crosses all 100000 links, each adding x = 1.
  constexpr int MANY = 100000;
  struct CaseC {
    const char* m_sName;
    std::function<void(AsxSceneC&)> m_rBuild;
    int m_iAskedRoot;
    Vec3C m_vExpected;
  };
  // Adds MANY roots with empty parent names and zero positions, so they add nothing to any sum but
  // fill the name lookup.
  const auto padding = [](AsxSceneC& scene) {
    for (int i = 0; i < MANY; ++i) scene.add_root(object_at(("P" + std::to_string(i)).c_str(), "", {}));
  };
  const CaseC cases[] = {
      {"a node naming itself, first among many",
       [&](AsxSceneC& scene) {
         scene.add_root(object_at("S", "S", {0, 0, 1}));
         padding(scene);
       },
       0, {0, 0, 1}},
      {"two nodes naming each other",
       [&](AsxSceneC& scene) {
         scene.add_root(object_at("A", "B", {1, 0, 0}));
         scene.add_root(object_at("B", "A", {0, 1, 0}));
         padding(scene);
       },
       0, {1, 1, 0}},
      {"a chain of many names",
       [&](AsxSceneC& scene) {
         // N0 has no parent, and each later Ni names N(i-1). Asking N(MANY-1) therefore sums MANY
         // positions of (1, 0, 0).
         for (int i = 0; i < MANY; ++i) {
           const std::string parent = i > 0 ? "N" + std::to_string(i - 1) : "";
           scene.add_root(object_at(("N" + std::to_string(i)).c_str(), parent.c_str(), {1, 0, 0}));
         }
       },
       MANY - 1, {MANY, 0, 0}},
  };
  for (const CaseC& c : cases) {
    AsxSceneC scene;
    c.m_rBuild(scene);
    EXPECT_EQ(scene.get_root(c.m_iAskedRoot)->get_world_offset(scene.get_roots(), 0), c.m_vExpected) << c.m_sName;
  }
}

// The name list keeps which nodes a chain reaches, not their positions:
// asked again at another time, an animated ancestor moves the offset.
TEST(AsxNode, WorldOffsetFollowsAnimatedAncestorsThroughOneNameList) {
  // M's track has a key of x = 1 at time 0 and one of x = 4 at time 100; C sits at (0, 2, 0) under
  // M.
  AsxSceneC scene;
  AsxObjectC* moving = object_at("M", "", {});
  auto track = std::make_unique<AsxVectorTrackC>();
  for (const auto& [time, x] : {std::pair{0, 1.0f}, std::pair{100, 4.0f}}) {
    AsxVectorKeyC* key = track->add_key();
    key->set_time(time);
    key->set_value({x, 0, 0});
  }
  moving->set_pos_track(std::move(track));
  scene.add_root(moving);
  AsxObjectC* child = object_at("C", "M", {0, 2, 0});
  moving->add_child(child);
  // The list is taken once and asked at two times, giving (1, 2, 0) at 0 and (4, 2, 0) at 100, so
  // positions are read on each call and are not held in the list.
  const AsxNodeNamesC& names = scene.get_node_names();
  EXPECT_EQ(child->get_world_offset(names, 0), Vec3C(1, 2, 0));
  EXPECT_EQ(child->get_world_offset(names, 100), Vec3C(4, 2, 0));
  EXPECT_EQ(&scene.get_node_names(), &names);  // one list, kept between frames
}

TEST(AsxNode, ChildrenAndFileRefs) {
  AsxObjectC node;
  // A null child is not added, so the count stays 1 after two calls, and index 1 is past the end
  // and gives nullptr.
  node.add_child(nullptr);
  node.add_child(new AsxCameraNodeC());
  EXPECT_EQ(node.get_child_count(), 1);
  EXPECT_EQ(node.get_child(1), nullptr);
  // remove_child hands the child back, and the caller must delete it, as the unique_ptr does here.
  // Removing from an empty list returns nullptr.
  std::unique_ptr<AsxNodeC> child(node.remove_child(0));
  EXPECT_EQ(child->get_type(), ASX_TYPE_CAMERA_NODE);
  EXPECT_EQ(node.get_child_count(), 0);
  EXPECT_EQ(node.remove_child(0), nullptr);
  // A null file reference is likewise not stored, and index 0 of the empty list gives nullptr.
  node.add_file_ref(nullptr);
  EXPECT_EQ(node.get_file_ref_count(), 0);
  EXPECT_EQ(node.get_file_ref(0), nullptr);
}

TEST(AsxNode, Attributes) {
  AsxObjectC node;
  // No attribute group exists until the first attribute is added; the group then takes the node's
  // name.
  node.set_name("Box01");
  EXPECT_EQ(node.get_attribute_group(), nullptr);
  EXPECT_EQ(node.find_attribute("x"), -1);
  node.add_attribute(new FloatParamC(nullptr, "speed", 1.0f, 77, 1, true, 0, 0, 0.01f));
  node.add_attribute(new TextParamC(nullptr, "color_", "red", 77, 1));
  ASSERT_NE(node.get_attribute_group(), nullptr);
  EXPECT_STREQ(node.get_attribute_group()->get_name(), "Box01");
  // The parameter was built with a nullptr parent, so adding it is what makes the node's group its
  // parent.
  EXPECT_EQ(node.get_attribute(1)->get_id(), 1);
  EXPECT_EQ(node.get_attribute(1)->get_parent(), node.get_attribute_group());
  // find_attribute ignores letter case but needs the whole name, so "spee" gives -1.
  EXPECT_EQ(node.find_attribute("COLOR_"), 1);
  EXPECT_EQ(node.find_attribute("Speed"), 0);
  EXPECT_EQ(node.find_attribute("spee"), -1);
  // Removing index 0 leaves one attribute, and an index past the end gives nullptr.
  node.remove_attribute(0);
  EXPECT_EQ(node.get_attribute_count(), 1);
  EXPECT_EQ(node.get_attribute(5), nullptr);
}

// Custom attributes store their types, names and styles, so they come back
// whatever the node is.
TEST(AsxAttributeGroup, StorageRoundTrip) {
  // Makes one parameter of each type from PARAM_TYPE_INT to PARAM_TYPE_FILE, seven in all as the
  // loop below expects, with id type * 3 and style 5.
  AsxAttributeGroupC group("Sphere");
  for (int32_t type = PARAM_TYPE_INT; type <= PARAM_TYPE_FILE; ++type) {
    ParameterC* param = AsxAttributeGroupC::make_param(type, ("p" + std::to_string(type)).c_str(), type * 3, 5);
    ASSERT_NE(param, nullptr);
    param->set_parent(&group);
    group.add_param(param);
  }
  // Type 8 lies past the known types, so make_param returns nullptr.
  EXPECT_EQ(AsxAttributeGroupC::make_param(8, "x", 0, 0), nullptr);
  const float half = 0.5f;
  // Parameter 1 is the float one; setting 0.5 at time 0 checks that values are stored as well as
  // types.
  static_cast<FloatParamC*>(group.get_param(1))->set_value(0, &half);
  const std::vector<uint8_t> saved = asx_saved_bytes(group);
  // The constructor's name "other" is replaced by the stored "Sphere", and each loaded parameter's
  // parent becomes the loaded group.
  AsxAttributeGroupC loaded("other");
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_STREQ(loaded.get_name(), "Sphere");
  ASSERT_EQ(loaded.get_param_count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(loaded.get_param(i)->get_type(), i + 1);
    EXPECT_EQ(loaded.get_param(i)->get_id(), (i + 1) * 3);
    EXPECT_EQ(loaded.get_param(i)->get_style(), 5u);
    EXPECT_EQ(loaded.get_param(i)->get_parent(), &loaded);
  }
  float value = 0;
  static_cast<FloatParamC*>(loaded.get_param(1))->get_value(0, &value);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
}

TEST(AsxAttributeGroup, UnknownTypesAreSkipped) {
  ByteBuilderC chunks;
  // A parameter record of type 42, outside the known types, comes first. It is skipped, and the
  // following chunk is still read and gives the name N.
  chunks.chunk(0x2003, 1, ByteBuilderC().i32(42).str("odd").i32(1));
  chunks.chunk(0x1000, 1, ByteBuilderC().str("N").u32(0x40));
  AsxAttributeGroupC group("x");
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(group), STATUS_OK);
  EXPECT_EQ(group.get_param_count(), 0);
  EXPECT_STREQ(group.get_name(), "N");
}

// Builds an object with every stored part set, including a two-key rotation track and a morph
// track with two targets of unequal length.
std::unique_ptr<AsxObjectC> sample_object() {
  auto object = std::make_unique<AsxObjectC>();
  object->set_name("Teapot01");
  object->set_parent_name("Dummy01");
  object->set_kind(3);
  object->set_scale({1, 2, 3});
  object->set_wire_color({0.5f, 0.25f, 1.0f, 1.0f});
  object->set_mesh_index(4);
  object->set_material_index(2);
  object->add_attribute(new FloatParamC(nullptr, "size", 0.0f, 0, 1, true, 0, 0, 0.01f));
  auto rot = std::make_unique<AsxRotTrackC>();
  for (int i = 0; i < 2; ++i) {
    AsxRotKeyC* key = rot->add_key();
    key->set_time(i * 160);
    key->set_axis({0, 1, 0});
    key->set_angle(i * 1.0f);
  }
  rot->prepare(true);
  object->set_rot_track(std::move(rot));
  auto morph = std::make_unique<AsxMorphTrackC>();
  morph->add_key()->set_weights({1, 0});
  object->set_morph_track(std::move(morph));
  // Target 0 has two vertices and target 1 has one.
  object->get_morph_targets() = {{{0, 0, 0}, {1, 1, 1}}, {{2, 2, 2}}};
  return object;
}

TEST(AsxObject, StorageRoundTrip) {
  const std::unique_ptr<AsxObjectC> object = sample_object();
  const std::vector<uint8_t> saved = asx_saved_bytes(*object);
  AsxObjectC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_name(), "Teapot01");
  EXPECT_EQ(loaded.get_parent_name(), "Dummy01");
  EXPECT_EQ(loaded.get_kind(), 3);
  EXPECT_EQ(loaded.get_scale(), Vec3C(1, 2, 3));
  EXPECT_EQ(loaded.get_wire_color(), RgbaColorC(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(loaded.get_mesh_index(), 4);
  EXPECT_EQ(loaded.get_material_index(), 2);
  EXPECT_EQ(loaded.get_attribute_count(), 1);
  ASSERT_NE(loaded.get_rot_track(), nullptr);
  EXPECT_EQ(loaded.get_rot_track()->get_key_count(), 2);
  EXPECT_EQ(loaded.get_pos_track(), nullptr);
  ASSERT_TRUE(loaded.has_morph_track());
  ASSERT_EQ(loaded.get_morph_targets().size(), 2u);
  // Targets are stored with the first target's vertex count.
  EXPECT_EQ(*loaded.get_morph_target(1), (std::vector<Vec3C>{{2, 2, 2}, {0, 0, 0}}));
  // Index 2 is past the two targets, so it gives nullptr.
  EXPECT_EQ(loaded.get_morph_target(2), nullptr);
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
}

// Saving stores the values at time 0.
TEST(AsxObject, SaveEvaluatesAtTimeZero) {
  // The set position (9, 9, 9) differs from the track's only key.
  AsxObjectC object;
  object.set_position({9, 9, 9});
  auto track = std::make_unique<AsxVectorTrackC>();
  track->add_key()->set_value({1, 2, 3});
  object.set_pos_track(std::move(track));
  const std::vector<uint8_t> saved = asx_saved_bytes(object);
  // Saving changed the object itself: its position now holds the track's value at time 0.
  EXPECT_EQ(object.get_position(), Vec3C(1, 2, 3));
}

TEST(AsxObject, CorruptMorphTargetCounts) {
  struct CaseC {
    uint32_t targets, vertices;
  };
  // Every count pair must fail. The first two have huge target counts, and 2 targets of 1 vertex
  // need six floats where only three follow. In each case no target is kept.
  for (const CaseC& c : {CaseC{0xffffffff, 0xffffffff}, CaseC{0x10000, 0}, CaseC{2, 1}}) {
    SCOPED_TRACE(testing::Message() << c.targets << " x " << c.vertices);
    ByteBuilderC chunks;
    chunks.chunk(0x1005, 1, ByteBuilderC().u32(c.targets).u32(c.vertices).f32(1).f32(2).f32(3));
    AsxObjectC object;
    AsxChunkSourceC source(chunks);
    EXPECT_EQ(source.load(object), STATUS_READ_ERROR);
    EXPECT_TRUE(object.get_morph_targets().empty());
  }
}

TEST(AsxObject, FileRefsArePatched) {
  ByteBuilderC base;
  // The inner chunk, at version 1, carries only the name n and an empty parent name.
  base.chunk(0x1000, 1, ByteBuilderC().str("n").str(""));  // version 1: no kind
  // A 16-bit count of 3 is followed by the indices 5, -1 and 0. -1 asks for no file, so only two
  // patches are queued, and patch 1 belongs to reference 2.
  base.chunk(0x3000, 2, ByteBuilderC().u16(3).i32(5).i32(-1).i32(0));
  ByteBuilderC chunks;
  chunks.chunk(0x1000, 1, base);
  AsxObjectC object;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(object), STATUS_OK);
  EXPECT_EQ(object.get_name(), "n");
  ASSERT_EQ(object.get_file_ref_count(), 3);
  // Patch slots point into the object's reference list: writing slot 1 fills reference 2, while
  // reference 1, which came from -1, stays nullptr.
  ChunkReaderC& reader = source.reader();
  ASSERT_EQ(reader.get_file_patch_count(), 2);
  EXPECT_EQ(reader.get_file_patch_index(0), 5);
  EXPECT_EQ(reader.get_file_patch_index(1), 0);
  auto* file = reinterpret_cast<FileHandleC*>(&object);  // any address stands for a handle here
  *reader.get_file_patch_slot(1) = file;
  EXPECT_EQ(object.get_file_ref(2), file);
  EXPECT_EQ(object.get_file_ref(1), nullptr);

  ByteBuilderC lying;
  // A count of 0xffff with only one index behind it fails the read and leaves no references.
  lying.chunk(0x1000, 1, ByteBuilderC().chunk(0x3000, 2, ByteBuilderC().u16(0xffff).i32(1)));
  AsxObjectC other;
  AsxChunkSourceC source2(lying);
  EXPECT_EQ(source2.load(other), STATUS_READ_ERROR);
  EXPECT_EQ(other.get_file_ref_count(), 0);
}

TEST(AsxCamera, StorageRoundTrip) {
  AsxCameraC camera;
  // A new camera targets (0, 0, 1) with a far value of 1; the round trip must keep that default
  // target along with the set fov, near and name.
  EXPECT_EQ(camera.get_target(), Vec3C(0, 0, 1));
  EXPECT_EQ(camera.get_far(), 1.0f);
  camera.set_name("Camera01");
  camera.set_fov(0.75f);
  camera.set_near(2.0f);
  auto roll = std::make_unique<AsxFloatTrackC>();
  roll->add_key()->set_value(0.25f);
  camera.set_roll_track(std::move(roll));
  const std::vector<uint8_t> saved = asx_saved_bytes(camera);
  AsxCameraC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_name(), "Camera01");
  EXPECT_EQ(loaded.get_fov(), 0.75f);
  EXPECT_EQ(loaded.get_near(), 2.0f);
  EXPECT_EQ(loaded.get_target(), Vec3C(0, 0, 1));
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
  // The roll track's one key is 0.25, so evaluating at time 100 gives 0.25.
  loaded.evaluate(100, 0);
  EXPECT_EQ(loaded.get_roll(), 0.25f);

  AsxCameraNodeC node;
  // A camera node stores its camera index, here 3, which must survive a save and load.
  node.set_camera_index(3);
  AsxCameraNodeC node_loaded;
  AsxChunkSourceC source2(asx_saved_bytes(node));
  ASSERT_EQ(source2.load(node_loaded), STATUS_OK);
  EXPECT_EQ(node_loaded.get_camera_index(), 3);
}

}  // namespace
