#include "asx/asx_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asx/asx_object.h"
#include "asx_test_support.h"
#include "io/chunk_reader.h"
#include "param/float_param.h"
#include "plugin/builtin_class_info.h"
#include "plugin/imported_file.h"
#include "timeline/time_base.h"

namespace {

AsxObjectC* named_object(const char* name, int32_t mesh = 0) {
  auto* object = new AsxObjectC();
  object->set_name(name);
  object->set_mesh_index(mesh);
  return object;
}

// Two roots with children, one of them a camera placeholder, and one of
// every list.
std::unique_ptr<AsxSceneC> sample_scene() {
  auto scene = std::make_unique<AsxSceneC>();
  scene->set_path("scenes/box.asx");
  scene->set_timing(30, 160, 0, 100);
  AsxObjectC* a = named_object("A", 1);
  AsxObjectC* a1 = named_object("A1");
  a1->set_parent_name("A");
  a1->add_attribute(new FloatParamC(nullptr, "speed", 0.0f, 0, 1, true, 0, 0, 0.01f));
  a->add_child(a1);
  auto* cam_node = new AsxCameraNodeC();
  cam_node->set_name("Camera01");
  a->add_child(cam_node);
  AsxObjectC* b = named_object("B");
  b->set_kind(2);
  b->add_child(named_object("B1"));
  scene->add_root(a);
  scene->add_root(b);
  auto* mesh = new AsxMeshC();
  for (const Vec3C& v : {Vec3C(0, 0, 0), Vec3C(1, 0, 0), Vec3C(0, 1, 0)}) mesh->add_vertex(v);
  for (int32_t i : {0, 1, 2}) mesh->add_vertex_index(i);
  mesh->compute_normals();
  scene->add_mesh(mesh);
  scene->add_material(new AsxMaterialC());
  auto* camera = new AsxCameraC();
  camera->set_name("Camera01");
  scene->add_camera(camera);
  auto* light = new AsxLightC();
  light->set_name("Omni01");
  light->create_light_group();
  scene->add_light(light);
  scene->number_all_nodes();
  return scene;
}

TEST(AsxScene, NumberingAndLookups) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  // Pre-order: A 0, A1 1, Camera01 2, B 3, B1 4.
  AsxNodeC* a = scene->get_root(0);
  EXPECT_EQ(a->get_index(), 0);
  EXPECT_EQ(a->get_child(1)->get_index(), 2);
  EXPECT_EQ(scene->get_root(1)->get_child(0)->get_index(), 4);
  EXPECT_EQ(a->get_child(0)->get_scene(), scene.get());
  EXPECT_EQ(AsxSceneC::find_node_by_index(scene->get_root(1), 4)->get_name(), "B1");
  EXPECT_EQ(AsxSceneC::find_node_by_index(a, 4), nullptr);
  EXPECT_EQ(scene->get_root(2), nullptr);
  EXPECT_EQ(scene->get_camera(1), nullptr);
  EXPECT_EQ(scene->get_mesh(7), scene->get_mesh(0));
  EXPECT_EQ(scene->get_mesh(-1)->get_vertex_count(), 0);
  EXPECT_STREQ(scene->get_info(), "2 nodes, 2 meshes, 1 cameras, 1 materials, 1 lights");
  EXPECT_STREQ(scene->get_class_name(), "ASX 3D Scene");
  EXPECT_EQ(scene->get_class_id(), ASX_SCENE_IMPORTER_CLASS_ID);
  EXPECT_EQ(scene->get_default_effect(), ASX_PLAYER_EFFECT_CLASS_ID);
  EXPECT_EQ(scene->get_family_id(), ClassFamilyIdC(FAMILY_SCENE_DATA));
  EXPECT_STREQ(scene->get_file_name(), "scenes/box.asx");
  EXPECT_EQ(scene->get_start_label(nullptr), 0.0f);
  EXPECT_EQ(scene->get_end_label(nullptr), 100.0f);
}

// An undo copy shares every list of its scene and frees only the mesh 0
// it was made with; the scene restored from it keeps its own objects, and
// releasing the copy leaves them alone (the sanitizer tree reports the
// leaks and double frees this once had).
TEST(AsxScene, UndoCopySharesAndTheSceneKeepsItsOwn) {
  auto scene = sample_scene();
  auto* snapshot = static_cast<AsxSceneC*>(scene->clone_for_undo());
  EXPECT_STREQ(snapshot->get_file_name(), "scenes/box.asx");
  EXPECT_EQ(snapshot->get_mesh_count(), scene->get_mesh_count());
  for (int i = 0; i < scene->get_mesh_count(); ++i) EXPECT_EQ(snapshot->get_mesh(i), scene->get_mesh(i));
  EXPECT_EQ(snapshot->get_root(1), scene->get_root(1));
  EXPECT_EQ(snapshot->get_camera(0), scene->get_camera(0));
  EXPECT_EQ(snapshot->get_light(0), scene->get_light(0));
  EXPECT_EQ(snapshot->get_material(0), scene->get_material(0));

  AsxNodeC* root = scene->get_root(0);
  scene->restore_from(snapshot);
  EXPECT_EQ(scene->get_root(0), root);
  // Restoring the copy again from its source keeps sharing, freeing nothing.
  snapshot->restore_from(scene.get());
  snapshot->release();
  EXPECT_EQ(scene->get_root(0)->get_name(), "A");
  EXPECT_EQ(scene->get_mesh(1)->get_vertex_count(), 3);
  EXPECT_EQ(scene->get_light(0)->get_name(), "Omni01");
}

TEST(AsxScene, DurationIsTheFramesInEngineTicks) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  TimeBaseC time_base(120, 4, 0);
  EXPECT_EQ(scene->get_duration(&time_base), static_cast<int>(time_base.to_ticks(100, 30)));
  scene->set_timing(0, 160, 0, 100);  // no frame speed: no length rather than an overflow
  EXPECT_EQ(scene->get_duration(&time_base), 0);
}

// save → load → save gives the same bytes, and the tree comes back as it was.
TEST(AsxScene, StorageRoundTrip) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  const std::vector<uint8_t> saved = asx_saved_bytes(*scene);
  AsxSceneC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_STREQ(loaded.get_file_name(), "scenes/box.asx");
  int32_t timing[4] = {};
  loaded.get_timing(&timing[0], &timing[1], &timing[2], &timing[3]);
  EXPECT_EQ(timing[1], 160);
  EXPECT_EQ(timing[3], 100);
  ASSERT_EQ(loaded.get_root_count(), 2);
  ASSERT_EQ(loaded.get_root(0)->get_child_count(), 2);
  EXPECT_EQ(loaded.get_root(0)->get_child(1)->get_type(), ASX_TYPE_CAMERA_NODE);
  EXPECT_EQ(loaded.get_root(0)->get_child(0)->get_attribute_count(), 1);
  EXPECT_EQ(loaded.get_root(1)->get_kind(), 2);
  EXPECT_EQ(loaded.get_root(1)->get_child(0)->get_index(), 4);
  EXPECT_EQ(loaded.get_root(0)->get_scene(), &loaded);
  EXPECT_EQ(loaded.get_mesh_count(), 2);  // mesh 0 is not stored, so numbering holds
  EXPECT_EQ(loaded.get_mesh(1)->get_vertex_count(), 3);
  EXPECT_EQ(loaded.get_camera_count(), 1);
  EXPECT_EQ(loaded.get_light_count(), 1);
  EXPECT_EQ(loaded.get_material_count(), 1);
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
  // Mesh 0 is never stored: a scene with nothing else saves its head alone.
  AsxSceneC single;
  const std::vector<uint8_t> empty_scene = asx_saved_bytes(single);
  EXPECT_EQ(empty_scene.size(), 12u + 2u + 16u);  // the head alone
}

ByteBuilderC object_chunk(uint32_t version, int32_t parent, int32_t own, const char* name) {
  ByteBuilderC base;
  base.chunk(0x1000, 1, ByteBuilderC().chunk(0x1000, 2, ByteBuilderC().str(name).str("").u8(0)));
  ByteBuilderC payload;
  if (version == 2) payload.u8(0);
  payload.i32(parent).i32(own);
  payload.raw(base.bytes().data(), base.size());
  return ByteBuilderC().chunk(0x2000, version, payload);
}

TEST(AsxScene, LoadingAttachesByParentNumber) {
  ByteBuilderC chunks;
  for (const ByteBuilderC& c : {object_chunk(2, -1, 0, "root"), object_chunk(2, 0, 1, "child"),
                                object_chunk(2, 57, 2, "orphan"), object_chunk(1, 1, 3, "old")}) {
    chunks.raw(c.bytes().data(), c.size());
  }
  AsxSceneC scene;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(scene), STATUS_OK);
  ASSERT_EQ(scene.get_root_count(), 2);
  EXPECT_EQ(scene.get_root(1)->get_name(), "orphan");  // its parent number names no node
  AsxNodeC* child = scene.get_root(0)->get_child(0);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->get_child_count(), 1);
  AsxNodeC* old = child->get_child(0);
  EXPECT_EQ(old->get_name(), "old");  // version 1: a plain object without a kind byte
  EXPECT_EQ(old->get_kind(), 0);
  EXPECT_EQ(old->get_index(), 3);
  EXPECT_EQ(old->get_scene(), &scene);
}

TEST(AsxScene, ReferenceFiles) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  EXPECT_EQ(scene->get_reference_file_count(), 0);
  auto* texture = reinterpret_cast<FileHandleC*>(scene.get());  // addresses stand for handles here
  auto* other = reinterpret_cast<FileHandleC*>(scene.get() + 1);
  scene->get_material(0)->set_texture_file(texture);
  scene->get_root(1)->add_file_ref(other);
  EXPECT_EQ(scene->get_reference_file_count(), 0);  // built once, until the next numbering
  scene->number_all_nodes();
  // Pre-order: A (material 0), A1 (material 0), camera node, B (ref, material 0), B1 (material 0).
  ASSERT_EQ(scene->get_reference_file_count(), 5);
  EXPECT_EQ(scene->get_reference_file(0), texture);
  EXPECT_EQ(scene->get_reference_file(2), other);
  EXPECT_EQ(scene->get_reference_file(3), texture);
  EXPECT_EQ(scene->get_reference_file(5), nullptr);
}

// An object chunk of older files carries its own mesh, which joins the
// scene's meshes, and colour data for it.
TEST(AsxScene, OlderObjectsCarryTheirMesh) {
  ByteBuilderC mesh = ByteBuilderC()
                          .u32(3).i32(0).i32(1).i32(2)
                          .u32(0)
                          .u32(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0)
                          .u32(0)
                          .u32(1).i32(1);
  ByteBuilderC colors = ByteBuilderC().u32(1).i32(0).u32(1).f32(0.5f).f32(0.25f).f32(1);
  ByteBuilderC object;
  object.i32(-1).i32(0);
  object.chunk(0x1002, 3, mesh).chunk(0x1004, 1, colors);
  ByteBuilderC chunks;
  chunks.chunk(0x2000, 1, object);
  AsxSceneC scene;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(scene), STATUS_OK);
  ASSERT_EQ(scene.get_mesh_count(), 2);
  auto* loaded = static_cast<AsxObjectC*>(scene.get_root(0));
  EXPECT_EQ(loaded->get_mesh_index(), 1);
  EXPECT_EQ(scene.get_mesh(1)->get_face_count(), 1);
  EXPECT_EQ(scene.get_mesh(1)->get_index_normal(0), Vec3C(0, 0, 1));
  EXPECT_EQ(scene.get_mesh(1)->get_color_vertex(0), RgbaColorC(0.5f, 0.25f, 1, 1));
}

TEST(AsxScene, MorphTrackWritesTheSharedMesh) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  auto* object = static_cast<AsxObjectC*>(scene->get_root(0));
  auto morph = std::make_unique<AsxMorphTrackC>();
  morph->add_key()->set_weights({0, 1});
  object->set_morph_track(std::move(morph));
  object->get_morph_targets() = {{{9, 9, 9}}, {{1, 2, 3}, {4, 5, 6}}};
  object->evaluate(0, 0);
  EXPECT_TRUE(object->is_morph_dirty());
  EXPECT_EQ(scene->get_mesh(1)->get_vertex(0), Vec3C(1, 2, 3));
  EXPECT_EQ(scene->get_mesh(1)->get_vertex(1), Vec3C(4, 5, 6));
  EXPECT_EQ(scene->get_mesh(1)->get_vertex(2), Vec3C(0, 0, 0));
}

// Cut anywhere, a stored scene loads what it can: never a crash, and what
// loaded stays in the scene.
TEST(AsxScene, TruncatedAnywhere) {
  const std::unique_ptr<AsxSceneC> scene = sample_scene();
  const std::vector<uint8_t> saved = asx_saved_bytes(*scene);
  for (size_t cut = 0; cut < saved.size(); cut += 3) {
    const std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<long>(cut));
    AsxSceneC loaded;
    AsxChunkSourceC source(part);
    source.load(loaded);
    EXPECT_LE(loaded.get_root_count(), 2) << cut;
    EXPECT_GE(loaded.get_mesh_count(), 1) << cut;
  }
}

}  // namespace

namespace {

// Re-importing: the new nodes keep the custom attributes (with their keys)
// of the old nodes of the same name, unless the file's are asked for.
TEST(AsxScene, ReimportKeepsAttributesByNodeName) {
  for (bool file_attributes : {false, true}) {
    SCOPED_TRACE(file_attributes);
    const std::unique_ptr<AsxSceneC> scene = sample_scene();
    const float edited = 42.0f;
    AsxNodeC* old_a1 = scene->get_root(0)->get_child(0);
    static_cast<FloatParamC*>(old_a1->get_attribute(0))->set_value(0, &edited);
    AsxSceneC parsed;
    parsed.set_timing(25, 80, 1, 50);
    AsxObjectC* root = named_object("R");
    AsxObjectC* a1 = named_object("A1");
    a1->add_attribute(new FloatParamC(nullptr, "speed", 1.0f, 0, 1, true, 0, 0, 0.01f));
    root->add_child(a1);
    root->add_child(named_object("new"));
    parsed.add_root(root);
    scene->take_parsed(parsed, "again.asx", file_attributes);
    EXPECT_STREQ(scene->get_file_name(), "again.asx");
    EXPECT_EQ(scene->get_root_count(), 1);
    EXPECT_EQ(scene->get_mesh_count(), 1);
    EXPECT_EQ(scene->get_camera_count(), 0);
    EXPECT_EQ(scene->get_end_label(nullptr), 50.0f);
    EXPECT_EQ(parsed.get_root_count(), 0);
    EXPECT_NE(parsed.get_mesh(0), nullptr);
    AsxNodeC* new_a1 = scene->get_root(0)->get_child(0);
    EXPECT_EQ(new_a1->get_index(), 1);
    EXPECT_EQ(new_a1->get_scene(), scene.get());
    float value = 0;
    static_cast<FloatParamC*>(new_a1->get_attribute(0))->get_value(0, &value);
    EXPECT_EQ(value, file_attributes ? 1.0f : 42.0f);
    EXPECT_EQ(scene->get_root(0)->get_child(1)->get_attribute_count(), 0);  // no namesake
  }
}

}  // namespace

namespace {

// A stored chain of nodes each under the one before stops growing at the
// depth limit, so no walk over the tree runs out of stack.
TEST(AsxScene, StoredTreeDepthIsBounded) {
  const int chain = ASX_MAX_TREE_DEPTH + 10;
  ByteBuilderC chunks;
  for (int i = 0; i < chain; ++i) {
    const ByteBuilderC c = object_chunk(2, i - 1, i, "n");
    chunks.raw(c.bytes().data(), c.size());
  }
  AsxSceneC scene;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(scene), STATUS_OK);
  int depth = 0;
  for (const AsxNodeC* node = scene.get_root(0); node->get_child_count() > 0; node = node->get_child(0)) ++depth;
  EXPECT_EQ(depth, ASX_MAX_TREE_DEPTH - 1);
  EXPECT_EQ(scene.get_root_count(), 2);  // the rest carries on under a new root
  EXPECT_EQ(scene.get_root(1)->get_index(), ASX_MAX_TREE_DEPTH);
}

// Node numbers held by several nodes: the parent a number names is its first
// node in depth-first order, and the depth limit is that parent's own depth,
// whatever the depth of the number's other nodes. Here each number also
// names a later root, which once kept the depth counted per number at 1
// while the chain under the first root grew without end.
TEST(AsxScene, DepthLimitHoldsWithRepeatedNodeNumbers) {
  const int chain = ASX_MAX_TREE_DEPTH + 50;
  ByteBuilderC chunks;
  const auto add = [&](int32_t parent, int32_t own) {
    const ByteBuilderC c = object_chunk(2, parent, own, "n");
    chunks.raw(c.bytes().data(), c.size());
  };
  add(-1, 0);
  for (int i = 1; i <= chain; ++i) {
    add(i - 1, i);
    add(-1, i);
  }
  AsxSceneC scene;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(scene), STATUS_OK);
  int deepest = 0;
  std::vector<std::pair<const AsxNodeC*, int>> stack;
  for (const AsxNodeC* root : scene.get_roots()) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (int i = 0; i < node->get_child_count(); ++i) stack.emplace_back(node->get_child(i), depth + 1);
  }
  EXPECT_EQ(deepest, ASX_MAX_TREE_DEPTH - 1);
  // The chain hangs from the first root as far as the limit allows.
  const AsxNodeC* node = scene.get_root(0);
  for (int i = 1; i < ASX_MAX_TREE_DEPTH; ++i) {
    ASSERT_EQ(node->get_child_count(), 1) << i;
    node = node->get_child(0);
    EXPECT_EQ(node->get_index(), i);
  }
}

// A node's base chunk, or its file-reference chunk, given twice with more
// references the second time: the first is kept and the repeat skipped, so
// the slots registered for file patching stay where they were. The patches
// are written through afterwards, as a project load does.
TEST(AsxScene, RepeatedNodeChunksKeepPatchSlotsValid) {
  const auto files = [](std::initializer_list<int32_t> indices) {
    ByteBuilderC payload;
    payload.u16(static_cast<uint16_t>(indices.size()));
    for (int32_t i : indices) payload.i32(i);
    return ByteBuilderC().chunk(0x3000, 2, payload);
  };
  const ByteBuilderC names = ByteBuilderC().chunk(0x1000, 2, ByteBuilderC().str("n").str("").u8(0));
  const auto base = [&](const ByteBuilderC& refs, const ByteBuilderC& more) {
    ByteBuilderC inner;
    inner.raw(names.bytes().data(), names.size()).raw(refs.bytes().data(), refs.size());
    inner.raw(more.bytes().data(), more.size());
    return ByteBuilderC().chunk(0x1000, 1, inner);
  };
  const ByteBuilderC many = files({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  struct CaseC {
    const char* m_sName;
    ByteBuilderC m_rNode;
  };
  const ByteBuilderC none;
  const ByteBuilderC twice_files = base(files({0}), many);
  ByteBuilderC twice_base = base(files({0}), none);
  const ByteBuilderC second = base(many, none);
  twice_base.raw(second.bytes().data(), second.size());
  const CaseC cases[] = {{"file-reference chunk repeated", twice_files}, {"base chunk repeated", twice_base}};
  for (const CaseC& c : cases) {
    ByteBuilderC payload;
    payload.u8(0).i32(-1).i32(0).raw(c.m_rNode.bytes().data(), c.m_rNode.size());
    AsxSceneC scene;
    AsxChunkSourceC source(ByteBuilderC().chunk(0x2000, 2, payload));
    ASSERT_EQ(source.load(scene), STATUS_OK) << c.m_sName;
    ChunkReaderC& reader = source.reader();
    FileHandleC entry;
    for (int i = 0; i < reader.get_file_patch_count(); ++i)
      *reinterpret_cast<FileHandleC**>(reader.get_file_patch_slot(i)) = &entry;
    ASSERT_EQ(scene.get_root_count(), 1) << c.m_sName;
    EXPECT_EQ(scene.get_root(0)->get_file_ref_count(), 1) << c.m_sName;
    EXPECT_EQ(scene.get_root(0)->get_file_ref(0), &entry) << c.m_sName;
  }
}

}  // namespace
