// The scene test files against an independent reading: the Debian assimp
// library where it reads the same thing, a keyword count where it does not.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "asx/asx_object.h"
#include "asx_parser/asx_parser.h"
#include "asx_test_support.h"
#include "platform/debug_output.h"

namespace fs = std::filesystem;

namespace {

// Only this top level is listed by scene_files(); the "edge" and "invalid" files below it are
// reached by explicit paths in the tests further down.
const fs::path ASE_DIR = fs::path(KALINDRO_TEST_DATA_DIR) / "ase";

// Reads in binary so line endings and UTF-16 bytes reach the parser unchanged; a file that cannot
// be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// directory_iterator neither recurses nor promises an order, so the list is sorted to keep test
// output and traces in the same order on every run.
std::vector<fs::path> scene_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(ASE_DIR)) {
    // Everything but the licence and source notes.
    if (entry.is_regular_file() && entry.path().extension() != ".txt")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One shape for all three readings (the importer, the keyword scan and assimp's); fields start at
// zero, so a count a reading never fills compares as zero.
struct CountsC {
  int m_iNodes = 0;
  int m_iMeshes = 0;
  int m_iFaces = 0;
  int m_iVertices = 0;
  int m_iCameras = 0;
  int m_iLights = 0;
  int m_iMaterials = 0;
};

// Pre-order recursion that counts the node and every descendant once.
void count_tree(const AsxSceneC& scene, const AsxNodeC* node, CountsC& c) {
  ++c.m_iNodes;
  for (int i = 0; i < node->get_child_count(); ++i) count_tree(scene, node->get_child(i), c);
}

CountsC counts_of(const AsxSceneC& scene) {
  CountsC c;
  for (int i = 0; i < scene.get_root_count(); ++i) count_tree(scene, scene.get_root(i), c);
  // Every scene holds mesh 0, the empty mesh, before any of its own, so it is left out: an empty
  // file gives a mesh count of 1 and so 0 meshes here.
  c.m_iMeshes = scene.get_mesh_count() - 1;
  for (int i = 1; i < scene.get_mesh_count(); ++i) {
    c.m_iFaces += scene.get_mesh(i)->get_face_count();
    c.m_iVertices += scene.get_mesh(i)->get_vertex_count();
  }
  c.m_iCameras = scene.get_camera_count();
  c.m_iLights = scene.get_light_count();
  c.m_iMaterials = scene.get_material_count();
  return c;
}

// Counts by the first word of each line, without any block structure:
// object blocks, mesh blocks and the counts they announce.
CountsC keyword_counts(const std::string& text) {
  CountsC c;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    // A failed number read leaves value at 0, so a keyword line without a number adds nothing to
    // the face or vertex sums.
    long value = 0;
    words >> word >> value;
    // A camera object counts both as a node and as a camera, while a light object counts only as a
    // light.
    if (word == "*GEOMOBJECT" || word == "*HELPEROBJECT" || word == "*CAMERAOBJECT") ++c.m_iNodes;
    if (word == "*MESH") ++c.m_iMeshes;
    if (word == "*MESH_NUMFACES") c.m_iFaces += static_cast<int>(value);
    if (word == "*MESH_NUMVERTEX") c.m_iVertices += static_cast<int>(value);
    if (word == "*CAMERAOBJECT") ++c.m_iCameras;
    if (word == "*LIGHTOBJECT") ++c.m_iLights;
    // Only the first *MATERIAL_COUNT line counts; any later one is ignored.
    if (word == "*MATERIAL_COUNT" && c.m_iMaterials == 0) c.m_iMaterials = static_cast<int>(value);
  }
  return c;
}

// EXPECT rather than ASSERT: a failed import is reported, but the partly filled scene is still
// returned so the counts can be compared.
std::unique_ptr<AsxSceneC> import_scene(const fs::path& path) {
  auto scene = std::make_unique<AsxSceneC>();
  EXPECT_TRUE(scene->import_file(path.string().c_str(), {})) << path;
  return scene;
}

TEST(AsxSceneFiles, CountsAgreeWithAnIndependentReading) {
  int compared_with_assimp = 0;
  for (const fs::path& path : scene_files()) {
    SCOPED_TRACE(path.filename().string());
    const std::unique_ptr<AsxSceneC> scene = import_scene(path);
    const CountsC ours = counts_of(*scene);
    const CountsC words = keyword_counts(read_bytes(path));
    // Every listed file must yield at least one face.
    EXPECT_GT(ours.m_iFaces, 0);
    // Nodes and vertices: assimp adds a root node and nodes for lights and
    // camera targets, and gives every face corner a vertex of its own.
    EXPECT_EQ(ours.m_iNodes, words.m_iNodes);
    EXPECT_EQ(ours.m_iVertices, words.m_iVertices);
    EXPECT_EQ(ours.m_iMeshes, words.m_iMeshes);
    EXPECT_EQ(ours.m_iFaces, words.m_iFaces);
    EXPECT_EQ(ours.m_iMaterials, words.m_iMaterials);

    Assimp::Importer importer;
    // Flags 0 ask assimp for no post-processing, so its mesh and face counts stay those of the
    // file.
    const aiScene* reference = importer.ReadFile(path.string(), 0);
    // assimp gives up on the "-1.#IND" texture coordinates of the two
    // TonneTest files; they are read as numbers up to the "#" here.
    if (!reference) continue;
    ++compared_with_assimp;
    int faces = 0;
    // Faces are summed over all of assimp's meshes to match the sum over our meshes 1 and up.
    for (unsigned i = 0; i < reference->mNumMeshes; ++i) faces += static_cast<int>(reference->mMeshes[i]->mNumFaces);
    EXPECT_EQ(ours.m_iMeshes, static_cast<int>(reference->mNumMeshes));
    EXPECT_EQ(ours.m_iFaces, faces);
    EXPECT_EQ(ours.m_iCameras, static_cast<int>(reference->mNumCameras));
    EXPECT_EQ(ours.m_iLights, static_cast<int>(reference->mNumLights));
    // assimp adds a default material to a scene that has none.
    EXPECT_EQ(ours.m_iMaterials == 0 ? 1 : ours.m_iMaterials, static_cast<int>(reference->mNumMaterials));
  }
  // Pins how many files both readers accept, so a file assimp newly rejects or accepts shows up
  // here.
  EXPECT_EQ(compared_with_assimp, 12);
}

TEST(AsxSceneFiles, WhatTheFilesHold) {
  // Hierarchy: the child objects hang under the camera's parent chain.
  const std::unique_ptr<AsxSceneC> child = import_scene(ASE_DIR / "CameraRollAnimWithChildObject.ase");
  int children = 0;
  // Sums only the direct children of each root.
  for (int i = 0; i < child->get_root_count(); ++i) children += child->get_root(i)->get_child_count();
  EXPECT_GT(children, 0);

  // Position, rotation and scale tracks; timing; target camera; lights.
  const std::unique_ptr<AsxSceneC> anim = import_scene(ASE_DIR / "anim2.ASE");
  int32_t speed = 0, tpf = 0, first = -1, last = 0;
  anim->get_timing(&speed, &tpf, &first, &last);
  EXPECT_EQ(speed, 30);
  EXPECT_EQ(tpf, 160);
  EXPECT_EQ(last, 100);
  int pos = 0, rot = 0, scale = 0;
  for (int i = 0; i < anim->get_root_count(); ++i) {
    // Only root nodes of object type are looked at; the camera's tracks are checked through
    // get_camera(0) below.
    if (anim->get_root(i)->get_type() != ASX_TYPE_OBJECT) continue;
    const auto* o = static_cast<const AsxObjectC*>(anim->get_root(i));
    pos += o->get_pos_track() != nullptr;
    rot += o->get_rot_track() != nullptr;
    scale += o->get_scale_track() != nullptr;
  }
  // Box02 moves, turns and scales; the camera and its target move (a
  // camera's rotation track is not one the camera reads).
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(rot, 1);
  EXPECT_NE(anim->get_camera(0)->get_pos_track(), nullptr);
  EXPECT_NE(anim->get_camera(0)->get_target_track(), nullptr);
  EXPECT_EQ(scale, 1);
  EXPECT_NE(anim->get_camera(0)->get_target(), anim->get_camera(0)->get_position());

  // Texture names reach the materials.
  const std::unique_ptr<AsxSceneC> regal = import_scene(ASE_DIR / "regal_dirt.ase");
  int textured = 0;
  // A material counts as textured when its texture name is not empty.
  for (int i = 0; i < regal->get_material_count(); ++i) textured += !regal->get_material(i)->get_texture_name().empty();
  EXPECT_EQ(textured, 3);
}

TEST(AsxSceneFiles, Utf16FilesReadLikeTheirEightBitOriginal) {
  // The eight-bit file sits in the top directory, its two UTF-16 copies under "edge"; all three
  // must give equal counts.
  const CountsC original = counts_of(*import_scene(ASE_DIR / "ThreeCubesGreen.ASE"));
  for (const char* name : {"ThreeCubesGreen_UTF16LE.ASE", "ThreeCubesGreen_UTF16BE.ASE"}) {
    SCOPED_TRACE(name);
    const CountsC c = counts_of(*import_scene(ASE_DIR / "edge" / name));
    EXPECT_EQ(c.m_iNodes, original.m_iNodes);
    EXPECT_EQ(c.m_iMeshes, original.m_iMeshes);
    EXPECT_EQ(c.m_iFaces, original.m_iFaces);
    EXPECT_EQ(c.m_iVertices, original.m_iVertices);
    EXPECT_EQ(c.m_iMaterials, original.m_iMaterials);
  }
}

// Every index a mesh or node holds points into its list.
void expect_indices_inside(const AsxSceneC& scene) {
  // Starts at mesh 0, so the empty mesh is checked too.
  for (int m = 0; m < scene.get_mesh_count(); ++m) {
    const AsxMeshC* mesh = scene.get_mesh(m);
    for (int i = 0; i < mesh->get_index_count(); ++i) {
      ASSERT_GE(mesh->get_vertex_index(i), 0);
      ASSERT_LT(mesh->get_vertex_index(i), mesh->get_vertex_count());
    }
    for (int i = 0; i < mesh->get_tex_index_count(); ++i) {
      ASSERT_GE(mesh->get_tex_vertex_index(i), 0);
      ASSERT_LT(mesh->get_tex_vertex_index(i), mesh->get_tex_vertex_count());
    }
    for (int i = 0; i < mesh->get_color_index_count(); ++i) {
      ASSERT_GE(mesh->get_color_vertex_index(i), 0);
      ASSERT_LT(mesh->get_color_vertex_index(i), mesh->get_color_vertex_count());
    }
  }
  // An explicit stack rather than recursion, so a deep parsed tree cannot exhaust the call stack
  // here.
  std::vector<const AsxNodeC*> stack(scene.get_roots().begin(), scene.get_roots().end());
  while (!stack.empty()) {
    const AsxNodeC* node = stack.back();
    stack.pop_back();
    if (node->get_type() == ASX_TYPE_OBJECT) {
      const auto* o = static_cast<const AsxObjectC*>(node);
      ASSERT_GE(o->get_mesh_index(), 0);
      ASSERT_LT(o->get_mesh_index(), scene.get_mesh_count());
      ASSERT_GE(o->get_material_index(), 0);
      // Material index 0 passes even when the scene has no materials.
      ASSERT_TRUE(o->get_material_index() == 0 || o->get_material_index() < scene.get_material_count());
    } else if (node->get_type() == ASX_TYPE_CAMERA_NODE) {
      const auto* c = static_cast<const AsxCameraNodeC*>(node);
      ASSERT_GE(c->get_camera_index(), 0);
      ASSERT_LT(c->get_camera_index(), scene.get_camera_count());
    }
    for (int i = 0; i < node->get_child_count(); ++i) stack.push_back(node->get_child(i));
  }
}

// Scoped guard: construction installs a sink that discards debug messages, destruction resets it
// to nullptr, so the warnings broken input causes stay off the output only while the test runs.
class QuietDebugC {
 public:
  QuietDebugC() { set_debug_sink([](const char*) {}); }
  ~QuietDebugC() { set_debug_sink(nullptr); }
};

TEST(AsxSceneFiles, BrokenFilesImportPartially) {
  QuietDebugC quiet;
  // The empty file is an empty scene; the bad texture index is dropped.
  const std::unique_ptr<AsxSceneC> empty = import_scene(ASE_DIR / "invalid" / "empty.ase");
  // The empty file keeps only mesh 0, hence a mesh count of 1.
  EXPECT_EQ(empty->get_root_count(), 0);
  EXPECT_EQ(empty->get_mesh_count(), 1);
  const std::unique_ptr<AsxSceneC> uv = import_scene(ASE_DIR / "invalid" / "InvalidUVIndex.ase");
  // Mesh 0 plus the file's single mesh.
  ASSERT_EQ(uv->get_mesh_count(), 2);
  EXPECT_EQ(uv->get_mesh(1)->get_face_count(), 1);
  EXPECT_EQ(uv->get_mesh(1)->get_tex_index_count(), 0);
  expect_indices_inside(*uv);

  // Cut at every tenth byte: whatever was read before the cut stays.
  for (const char* name : {"anim2.ASE", "TonneTest_LoD5.ase", "CameraRollAnimWithChildObject.ase"}) {
    SCOPED_TRACE(name);
    const std::string text = read_bytes(ASE_DIR / name);
    // The cut starts at 0, an empty text, and stays below the size, so the whole file is never
    // parsed by this loop.
    for (size_t cut = 0; cut < text.size(); cut += 10) {
      AsxParserC parser;
      parser.parse_text(text.substr(0, cut));
      expect_indices_inside(parser.get_scene());
      // An ASSERT inside the helper only leaves the helper; this check ends the test at the first
      // fatal failure rather than repeating it for every later cut.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(AsxSceneFiles, CorruptedIndicesAreDroppedEverywhere) {
  QuietDebugC quiet;
  // Each pattern is replaced at every match in the whole file; "$1" keeps the face number of a
  // texture face and corrupts only the index after it, and 2147483647 is the largest 32-bit int.
  const struct {
    const char* m_sPattern;
    const char* m_sReplacement;
  } corruptions[] = {
      {"A:\\s+\\d+", "A: 2147483647"},
      {"C:\\s+\\d+", "C: -5"},
      {"\\*MESH_TFACE (\\d+)\\s+\\d+", "*MESH_TFACE $1 99999"},
      {"\\*MATERIAL_REF \\d+", "*MATERIAL_REF 12345"},
      {"\\*MESH_NUMVERTEX \\d+", "*MESH_NUMVERTEX 2000000000"},
      {"\\*MESH_NUMFACES \\d+", "*MESH_NUMFACES 1"},
      {"\\*MESH_NUMTVERTEX \\d+", "*MESH_NUMTVERTEX 3"},
      {"\\*MATERIAL_COUNT \\d+", "*MATERIAL_COUNT 99999"},
      {"\\*NODE_PARENT \"[^\"]*\"", "*NODE_PARENT \"nobody\""},
  };
  for (const fs::path& path : scene_files()) {
    const std::string text = read_bytes(path);
    for (const auto& c : corruptions) {
      SCOPED_TRACE(path.filename().string() + " " + c.m_sPattern);
      AsxParserC parser;
      // A fresh parser per corruption; its result is not checked, only that every index left in
      // the scene stays within its list.
      parser.parse_text(std::regex_replace(text, std::regex(c.m_sPattern), c.m_sReplacement));
      expect_indices_inside(parser.get_scene());
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(AsxSceneFiles, ImportSaveLoadSaveGivesTheSameBytes) {
  for (const fs::path& path : scene_files()) {
    SCOPED_TRACE(path.filename().string());
    const std::unique_ptr<AsxSceneC> scene = import_scene(path);
    // The first save of the imported scene is the reference, since the source is a text file and
    // not our stored format.
    const std::vector<uint8_t> saved = asx_saved_bytes(*scene);
    AsxSceneC loaded;
    AsxChunkSourceC source(saved);
    ASSERT_TRUE(status_succeeded(source.load(loaded)));
    EXPECT_EQ(asx_saved_bytes(loaded), saved);
    // Copied into a std::string so that the comparison below is by content and not by pointer.
    const std::string info = scene->get_info();
    EXPECT_EQ(std::string(loaded.get_info()), info);
  }
}

}  // namespace
