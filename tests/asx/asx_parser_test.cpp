/*
 * Drives AsxParserC over inline scene text and temporary files, then checks the AsxSceneC it
 * builds. The checks cover kind prefixes in node names, helpers, materials, meshes, tracks,
 * morphs, cameras, lights, and custom attributes turned into engine parameters. Import contexts
 * stand in for the production: TimingContextC supplies a time base and a fixed re-import answer,
 * and RecordingContextC hands out image handles and records each path asked for. DebugCaptureC
 * routes debug text into g_sDebug so tests can look for warnings, and a message sink counts
 * warning boxes. Malformed input, such as counts beyond their lists, indices out of range or deep
 * nesting, must still leave a usable scene.
 */
#include "asx_parser/asx_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "asx/asx_attribute_group.h"
#include "asx/asx_object.h"
#include "asx/asx_object_kinds.h"
#include "asx_test_support.h"
#include "param/anim_track.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "plugin/import_context.h"
#include "plugin/imported_file.h"
#include "timeline/time_base.h"

namespace {

// Parses the text with an optional import context. The parser holds the resulting scene, so
// callers keep the parser alive while they read get_scene().
std::unique_ptr<AsxParserC> parse(const std::string& text, ImportContextC* context = nullptr) {
  auto parser = std::make_unique<AsxParserC>(context);
  parser->parse_text(text);
  return parser;
}

// The timing and re-import answer of the production a scene is imported
// into, with no other files.
class TimingContextC : public ImportContextC {
 public:
  explicit TimingContextC(int32_t beats_per_minute, ReimportE answer = REIMPORT_KEEP)
      : m_rTimeBase(beats_per_minute, 4, 2), m_eAnswer(answer) {}
  // Never finds a file, so textures and file attributes stay unresolved under this context.
  FileHandleC* find_or_import(const char*, ClassFamilyIdC) override { return nullptr; }
  const TimeBaseC* get_time_base() const override { return &m_rTimeBase; }
  ReimportE answer_reimport() override { return m_eAnswer; }

  TimeBaseC m_rTimeBase;
  ReimportE m_eAnswer;
};

// Returns the root as an object, or nullptr when there is no node or the node has another type,
// such as a camera node.
AsxObjectC* object_at(const AsxSceneC& scene, int root) {
  AsxNodeC* node = scene.get_root(root);
  return node && node->get_type() == ASX_TYPE_OBJECT ? static_cast<AsxObjectC*>(node) : nullptr;
}

// Written by capture_debug and cleared by DebugCaptureC, so only one capture can be active at a
// time.
std::string g_sDebug;
void capture_debug(const char* text) { g_sDebug += text; }

// Debug texts written while it lives.
class DebugCaptureC {
 public:
  // Clears text left by earlier tests before routing debug output here; the destructor unhooks the
  // sink so later output is not collected.
  DebugCaptureC() {
    g_sDebug.clear();
    set_debug_sink(capture_debug);
  }
  ~DebugCaptureC() { set_debug_sink(nullptr); }
  const std::string& text() const { return g_sDebug; }
};

TEST(AsxParser, ProceduralNaming) {
  const struct {
    const char* m_sQuoted;
    uint8_t m_ui8Kind;
    const char* m_sName;
  } cases[] = {
      {"Stream->Sparks", ASX_KIND_STREAM, "Sparks"},
      {"Sparks", ASX_KIND_PLAIN, "Sparks"},
      {"foo->bar", ASX_KIND_PLAIN, "bar"},
      {"BILLBOARD->b", ASX_KIND_BILLBOARD, "b"},
      {"warp->w->x", ASX_KIND_WARP, "w->x"},
      {"pnoise->", ASX_KIND_PNOISE, ""},
      {"crossarray->c", ASX_KIND_CROSSARRAY, "c"},
      {"Texture->t", ASX_KIND_TEXTURE, "t"},
  };
  // The prefix before the first "->" picks the kind in any letter case. An unknown prefix such as
  // foo gives ASX_KIND_PLAIN but is still cut off, and text without an arrow is kept whole as the
  // name.
  for (const auto& c : cases) {
    const AsxNodeNameC name = asx_split_node_name(c.m_sQuoted);
    EXPECT_EQ(name.m_ui8Kind, c.m_ui8Kind) << c.m_sQuoted;
    EXPECT_EQ(name.m_sName, c.m_sName) << c.m_sQuoted;
  }
  // The kind reaches the node through the one factory.
  auto parser = parse("*GEOMOBJECT {\n*NODE_NAME \"stream->Sparks\"\n}\n");
  ASSERT_EQ(parser->get_scene().get_root_count(), 1);
  EXPECT_EQ(parser->get_scene().get_root(0)->get_kind(), ASX_KIND_STREAM);
  EXPECT_EQ(parser->get_scene().get_root(0)->get_name(), "Sparks");
}

TEST(AsxParser, HelperClasses) {
  // Class names match only with exact case, so "dummy" gives 0.
  EXPECT_EQ(asx_helper_class_code("Dummy"), 1);
  EXPECT_EQ(asx_helper_class_code("BoxGyzmo"), 8);
  EXPECT_EQ(asx_helper_class_code("SphereGizmo"), 9);
  EXPECT_EQ(asx_helper_class_code("dummy"), 0);
}

// Holds a group whose child is listed before the group's head, a helper with a transform, a
// material reference past the list, a one-face mesh, and scale samples out of order. It also holds
// a light and a camera, each with a target transform, and a camera whose parent is Box.
const char* const SMALL_SCENE = R"(*3DSMAX_ASCIIEXPORT	200
*SCENE {
	*SCENE_FIRSTFRAME 0
	*SCENE_LASTFRAME 100
	*SCENE_FRAMESPEED 30
	*SCENE_TICKSPERFRAME 160
}
*MATERIAL_LIST {
	*MATERIAL_COUNT 3
	*MATERIAL 0 {
		*MATERIAL_SHINE 0.25
		*MATERIAL_SHINESTRENGTH 2.0
	}
	*MATERIAL 1 {
		*MATERIAL_SHINESTRENGTH 0.5
		*MAP_DIFFUSE {
			*BITMAP "maps\wall.png"
		}
	}
	*MATERIAL 2 {
	}
}
*GROUP "Crate" {
	*GEOMOBJECT {
		*NODE_NAME "Early"
		*NODE_PARENT "Crate"
	}
	*HELPEROBJECT {
		*NODE_NAME "Crate"
		*HELPER_CLASS "Dummy"
		*NODE_TM {
			*NODE_NAME "Crate"
			*TM_POS 1 2 3
			*TM_SCALE 1 1 1
			*TM_FLIP 1
		}
	}
	*GEOMOBJECT {
		*NODE_NAME "Lid"
		*NODE_PARENT "Crate"
		*MATERIAL_REF 5
	}
}
*GEOMOBJECT {
	*NODE_NAME "Box"
	*MATERIAL_REF 1
	*WIREFRAME_COLOR 0.5 0.25 1
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX 0 0 0 0
			*MESH_VERTEX 1 1 0 0
			*MESH_VERTEX 2 0 1 0
		}
		*MESH_FACE_LIST {
			*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 SG: 4
		}
		*MESH_NORMALS {
			*MESH_FACENORMAL 0 0 0 1
		}
	}
	*TM_ANIMATION {
		*NODE_NAME "Box"
		*CONTROL_SCALE_TRACK {
			*CONTROL_SCALE_SAMPLE 160 2 2 2
			*CONTROL_SCALE_SAMPLE 0 1 1 1 0 0 1 0.5
		}
	}
}
*LIGHTOBJECT {
	*NODE_NAME "Omni01"
	*NODE_TM {
		*NODE_NAME "Omni01"
		*TM_POS 5 6 7
	}
	*NODE_TM {
		*NODE_NAME "Omni01.Target"
		*TM_POS 9 9 9
	}
	*LIGHT_SETTINGS {
		*LIGHT_COLOR 1 0.5 0
		*LIGHT_INTENS 2.5
	}
}
*CAMERAOBJECT {
	*NODE_NAME "Camera01"
	*NODE_PARENT "Box"
	*NODE_TM {
		*NODE_NAME "Camera01"
		*TM_POS 0 -10 0
	}
	*NODE_TM {
		*NODE_NAME "Camera01.Target"
		*TM_POS 0 0 0
	}
	*CAMERA_SETTINGS {
		*CAMERA_NEAR 1
		*CAMERA_FAR 500
		*CAMERA_FOV 0.7854
	}
}
)";

TEST(AsxParser, SmallScene) {
  auto parser = parse(SMALL_SCENE);
  AsxSceneC& scene = parser->get_scene();
  EXPECT_EQ(parser->get_version(), 200);
  // first starts at -1, so reading 0 shows that get_timing wrote it.
  int32_t speed = 0, tpf = 0, first = -1, last = 0;
  scene.get_timing(&speed, &tpf, &first, &last);
  EXPECT_EQ(speed, 30);
  EXPECT_EQ(tpf, 160);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 100);

  ASSERT_EQ(scene.get_material_count(), 3);
  EXPECT_FLOAT_EQ(scene.get_material(0)->get_shine(), 0.25f);
  // The shine strength is clamped to 1 and scales the specular colour.
  EXPECT_FLOAT_EQ(scene.get_material(0)->get_specular().g, 1.0f);
  EXPECT_FLOAT_EQ(scene.get_material(1)->get_specular().a, 0.5f);
  // The backslash in the BITMAP path is kept as a character, not read as an escape.
  EXPECT_EQ(scene.get_material(1)->get_texture_name(), "maps\\wall.png");

  // Roots: "Early" (its group head came after it), the helper "Crate", "Box";
  // the light is no node, the camera's node hangs under "Box".
  ASSERT_EQ(scene.get_root_count(), 3);
  EXPECT_EQ(scene.get_root(0)->get_name(), "Early");
  AsxObjectC* crate = object_at(scene, 1);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->get_helper_class(), 1);
  // A helper has no mesh and keeps index 0, the entry a scene has before any mesh is read. The
  // class Dummy reads as 1.
  EXPECT_EQ(crate->get_mesh_index(), 0);
  EXPECT_EQ(crate->get_position(), Vec3C(1, 2, 3));
  // TM_POS sets both the position and the translation row of the matrix.
  EXPECT_EQ(crate->get_matrix().row[3], Vec3C(1, 2, 3));
  ASSERT_EQ(crate->get_child_count(), 1);
  auto* lid = static_cast<AsxObjectC*>(crate->get_child(0));
  EXPECT_EQ(lid->get_name(), "Lid");
  // Material 5 of three is ignored; a geometry object without a mesh keeps mesh 0.
  EXPECT_EQ(lid->get_material_index(), 0);
  EXPECT_EQ(lid->get_mesh_index(), 0);

  AsxObjectC* box = object_at(scene, 2);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_material_index(), 1);
  // The wireframe colour gives three components, and alpha comes out as 1.
  EXPECT_EQ(box->get_wire_color().g, 0.25f);
  EXPECT_EQ(box->get_wire_color().a, 1.0f);
  // Index 0 is the scene's initial mesh, so the first mesh read, Box's, lands at 1.
  ASSERT_EQ(box->get_mesh_index(), 1);
  const AsxMeshC* mesh = scene.get_mesh(1);
  EXPECT_EQ(mesh->get_vertex_count(), 3);
  EXPECT_EQ(mesh->get_face_count(), 1);
  // SG: 4 is kept as the face's mask, and each corner of the one face gets an index normal, 3 in
  // all.
  EXPECT_EQ(mesh->get_smoothing_group(0), 4);
  EXPECT_EQ(mesh->get_index_normal_count(), 3);
  EXPECT_EQ(mesh->get_face_normal(0), Vec3C(0, 0, 1));

  // A short scale key makes both tracks linear; keys are sorted.
  ASSERT_NE(box->get_scale_track(), nullptr);
  ASSERT_NE(box->get_scale_axis_track(), nullptr);
  EXPECT_EQ(box->get_scale_track()->get_interp(), INTERP_LINEAR);
  EXPECT_EQ(box->get_scale_axis_track()->get_interp(), INTERP_LINEAR);
  EXPECT_EQ(box->get_scale_track()->get_key(0)->get_time(), 0);
  // The samples came as 160 then 0, so after sorting key 0 is at time 0, and time 160 gives (2, 2,
  // 2). The trailing 0 0 1 0.5 of the second sample gives the axis (0, 0, 1).
  EXPECT_EQ(box->get_scale_track()->evaluate(160), Vec3C(2, 2, 2));
  EXPECT_EQ(box->get_scale_axis_track()->get_key(0)->get_axis(), Vec3C(0, 0, 1));

  ASSERT_EQ(box->get_child_count(), 1);
  ASSERT_EQ(box->get_child(0)->get_type(), ASX_TYPE_CAMERA_NODE);
  // The camera object becomes camera 0 in the scene's list, and a camera node under Box points at
  // it.
  EXPECT_EQ(static_cast<AsxCameraNodeC*>(box->get_child(0))->get_camera_index(), 0);
  ASSERT_EQ(scene.get_camera_count(), 1);
  const AsxCameraC* camera = scene.get_camera(0);
  EXPECT_EQ(camera->get_position(), Vec3C(0, -10, 0));
  // The second NODE_TM, named with .Target, sets the target rather than the position.
  EXPECT_EQ(camera->get_target(), Vec3C(0, 0, 0));
  EXPECT_FLOAT_EQ(camera->get_fov(), 0.7854f);
  EXPECT_FLOAT_EQ(camera->get_far(), 500.0f);

  ASSERT_EQ(scene.get_light_count(), 1);
  const AsxLightC* light = scene.get_light(0);
  EXPECT_EQ(light->get_position(), Vec3C(5, 6, 7));
  ASSERT_NE(light->get_light_group(), nullptr);
  // A light's attribute group is named "Light: " followed by the node name.
  EXPECT_STREQ(light->get_light_group()->get_name(), "Light: Omni01");
  EXPECT_FLOAT_EQ(light->get_intensity(), 2.5f);
  EXPECT_FLOAT_EQ(light->get_diffuse().g, 0.5f);
}

TEST(AsxParser, LineFeedAndCarriageReturnFilesReadTheSame) {
  std::string cr = SMALL_SCENE;
  std::string crlf;
  // cr turns each LF into CR in place, while crlf is built alongside with a CR LF pair for each
  // LF.
  for (char& c : cr) {
    if (c == '\n') {
      c = '\r';
      crlf += "\r\n";
    } else {
      crlf += c;
    }
  }
  // All three line-ending forms must give the same counts and texture name.
  for (const std::string& text : {std::string(SMALL_SCENE), cr, crlf}) {
    auto parser = parse(text);
    AsxSceneC& scene = parser->get_scene();
    EXPECT_EQ(scene.get_root_count(), 3);
    EXPECT_EQ(scene.get_material_count(), 3);
    EXPECT_EQ(scene.get_mesh(1)->get_face_count(), 1);
    EXPECT_EQ(scene.get_camera_count(), 1);
    EXPECT_EQ(scene.get_light_count(), 1);
    EXPECT_EQ(scene.get_material(1)->get_texture_name(), "maps\\wall.png");
  }
}

TEST(AsxParser, IndicesOutsideTheirListsAreDropped) {
  DebugCaptureC debug;
  // The announced counts, 1000000 materials and 2000000000 colour vertices, far exceed the one
  // entry each list holds; reading must not depend on them.
  auto parser = parse(R"(*MATERIAL_LIST {
*MATERIAL_COUNT 1000000
*MATERIAL 0 {
}
}
*GEOMOBJECT {
*NODE_NAME "Bad"
*MATERIAL_REF -1
*MESH {
*MESH_NUMVERTEX 3
*MESH_NUMFACES 4
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
*MESH_VERTEX 2 0 1 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 2
*MESH_FACE 1: A: 0 B: 3 C: 2
*MESH_FACE 2: A: -1 B: 1 C: 2
*MESH_FACE 3: A: 2 B: 1 C: 0
}
*MESH_NUMTVERTEX 1
*MESH_TVERTLIST {
*MESH_TVERT 0 0 0 0
}
*MESH_NUMTVFACES 4
*MESH_TFACELIST {
*MESH_TFACE 0 0 0 0
*MESH_TFACE 1 0 0 0
*MESH_TFACE 2 0 0 0
*MESH_TFACE 3 0 0 7
}
*MESH_NUMCVERTEX 2000000000
*MESH_CVERTLIST {
*MESH_VERTCOL 0 1 0 0
}
*MESH_NUMCVFACES 4
*MESH_CFACELIST {
*MESH_CFACE 0 0 0 0
*MESH_CFACE 1 0 0 0
*MESH_CFACE 2 0 0 0
*MESH_CFACE 3 0 0 0
}
}
}
*GEOMOBJECT {
*NODE_NAME "After"
}
)");
  AsxSceneC& scene = parser->get_scene();
  // The counts announced more than the lists held; the rest still reads.
  EXPECT_EQ(scene.get_material_count(), 1);
  ASSERT_EQ(scene.get_root_count(), 2);
  EXPECT_EQ(scene.get_root(1)->get_name(), "After");
  AsxObjectC* bad = object_at(scene, 0);
  // MATERIAL_REF -1 is outside the list, so the object keeps material 0.
  EXPECT_EQ(bad->get_material_index(), 0);
  const AsxMeshC* mesh = scene.get_mesh(bad->get_mesh_index());
  // Faces 1 and 2 name vertices 3 and -1: dropped with their colour faces.
  ASSERT_EQ(mesh->get_face_count(), 2);
  // Face 3 (2, 1, 0) moved up to second place, so index 3 is its first vertex, 2.
  EXPECT_EQ(mesh->get_vertex_index(3), 2);
  // The two kept faces give two smoothing masks and 2 × 3 = 6 colour indices, though four colour
  // faces were listed.
  EXPECT_EQ(mesh->get_smoothing_group_count(), 2);
  EXPECT_EQ(mesh->get_color_vertex_count(), 1);
  EXPECT_EQ(mesh->get_color_index_count(), 6);
  // Texture face 3 names texture vertex 7 of one: no texture faces at all.
  EXPECT_EQ(mesh->get_tex_index_count(), 0);
  EXPECT_NE(debug.text().find("face 1 names a vertex"), std::string::npos);
  EXPECT_NE(debug.text().find("texture face 3"), std::string::npos);
}

TEST(AsxParser, MeshReferencesAndMorphs) {
  DebugCaptureC debug;
  // Each MORPH_CONTROLER line holds three words, a time, seven coefficients and one weight per
  // target, and the second line is split by tabs. The second vertex list is one entry short of the
  // mesh.
  auto parser = parse(R"(*GEOMOBJECT {
*NODE_NAME "Source"
*MESH {
*MESH_NUMVERTEX 2
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 1 1
}
}
*MORPH {
*MORPH_NUMKEYS 2
*MORPH_NUMVERTICES 2
*MORPH_CONTROLER {
a b c 0 1 2 3 4 5 6 7 1 0
a	b	c	160 1 2 3 4 5 6 7 0 1
}
*MORPH_VERTEX_LIST {
*MORPH_VERTEX 0 1 2 3
*MORPH_VERTEX 1 4 5 6
}
*MORPH_VERTEX_LIST {
*MORPH_VERTEX 0 7 8 9
}
}
}
*GEOMOBJECT {
*NODE_NAME "Copy"
*MESH_REF {
*REF_TARGET "Source"
}
}
*GEOMOBJECT {
*NODE_NAME "Orphan"
*MESH_REF {
*REF_TARGET "Nobody"
}
}
)");
  AsxSceneC& scene = parser->get_scene();
  ASSERT_EQ(scene.get_root_count(), 3);
  AsxObjectC* source = object_at(scene, 0);
  // MESH_REF shares the referenced node's mesh index. An unknown target leaves mesh 0 and puts the
  // missing name, quoted, in the debug text.
  EXPECT_EQ(object_at(scene, 1)->get_mesh_index(), source->get_mesh_index());
  EXPECT_EQ(object_at(scene, 2)->get_mesh_index(), 0);
  EXPECT_NE(debug.text().find("\"Nobody\""), std::string::npos);

  ASSERT_TRUE(source->has_morph_track());
  const AsxMorphTrackC* morph = source->get_morph_track();
  ASSERT_EQ(morph->get_key_count(), 2);
  EXPECT_EQ(morph->get_key(1)->get_time(), 160);
  // Coefficient index 6 is the seventh number after the time, 7.
  EXPECT_EQ(morph->get_key(1)->get_coefficient(6), 7.0f);
  EXPECT_EQ(morph->get_key(1)->get_weights(), (std::vector<float>{0.0f, 1.0f}));
  ASSERT_EQ(source->get_morph_targets().size(), 2u);
  // Target 0 comes from the first MORPH_VERTEX_LIST, where vertex 1 is (4, 5, 6).
  EXPECT_EQ(source->get_morph_targets()[0][1], Vec3C(4, 5, 6));
  // A target list shorter than the mesh holds what it has.
  EXPECT_EQ(source->get_morph_targets()[1].size(), 1u);
}

TEST(AsxParser, BlocksBeforeTheNameAndDeepTreesAreSafe) {
  // The MESH block comes before NODE_NAME, so no node exists yet to take it.
  std::string text = "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 1\n}\n*NODE_NAME \"Late\"\n}\n";
  // A chain of parents deeper than any walk may recurse.
  for (int i = 0; i < ASX_MAX_TREE_DEPTH + 10; ++i) {
    // Each helper Ni names N(i-1) as its parent, giving a chain ASX_MAX_TREE_DEPTH + 10 long.
    text += "*HELPEROBJECT {\n*NODE_NAME \"N" + std::to_string(i) + "\"\n";
    if (i > 0) text += "*NODE_PARENT \"N" + std::to_string(i - 1) + "\"\n";
    text += "}\n";
  }
  // Groups inside groups without end.
  for (int i = 0; i < 5000; ++i) text += "*GROUP \"g\" {\n";
  // The 5000 groups are never closed, yet parsing must finish.
  auto parser = parse(text);
  AsxSceneC& scene = parser->get_scene();
  ASSERT_GE(scene.get_root_count(), 3);
  // The mesh came before the node existed: skipped.
  EXPECT_EQ(object_at(scene, 0)->get_mesh_index(), 0);
  EXPECT_EQ(scene.get_mesh_count(), 1);
  EXPECT_EQ(scene.get_root(1)->get_name(), "N0");
  // Root 1 is N0, the head of the chain. Root 2 is the node at depth ASX_MAX_TREE_DEPTH, which
  // becomes a root instead of a child of its named parent.
  EXPECT_EQ(scene.get_root(2)->get_name(), "N" + std::to_string(ASX_MAX_TREE_DEPTH));
}

TEST(AsxParser, CustomAttributesBecomeEngineParameters) {
  // 120 beats a minute, 4 units: 2048 engine ticks a second.
  TimingContextC context(120);
  // Type names match in any case (type_float, TYPE_INT), and keys listed 3200 before 1600 end up
  // sorted by time.
  auto parser = parse(R"(*SCENE {
*SCENE_FIRSTFRAME 10
*SCENE_FRAMESPEED 32
*SCENE_TICKSPERFRAME 160
}
*GEOMOBJECT {
*NODE_NAME "billboard->Sprites"
*CUSTOM_ATTRIBUTES {
*CA_NAME "size_x" {
*CA_TYPE "type_float"
*CA_VALUE 12.5
*CONTROL_FLOAT_LINEAR {
*CONTROL_FLOAT_KEY 3200 1.0
*CONTROL_FLOAT_KEY 1600 2.0
}
}
*CA_NAME "mode" {
*CA_TYPE "TYPE_INT"
*CA_VALUE 2.9
*CA_VALUE_NAMES ("Fill", "Lines", "Points")
}
*CA_NAME "on" {
*CA_TYPE "TYPE_BOOL"
*CA_VALUE 1
*CONTROL_FLOAT_TCB {
*CONTROL_TCB_FLOAT_KEY 1600 1 0 0 0 0 0
}
}
*CA_NAME "color_" {
*CA_TYPE "TYPE_COLOR"
*CA_COLOR_VALUE 1 0.5 0.25
*CONTROL_COLOR_LINEAR {
*CONTROL_COLOR_KEY 1600 0 1 0
}
}
*CA_NAME "target" {
*CA_TYPE "TYPE_INODE"
*NODE_NAME "Box"
}
*CA_NAME "count" {
*CA_TYPE "TYPE_INT"
*CA_VALUE -3.7
}
}
}
)",
                      &context);
  AsxNodeC* node = parser->get_scene().get_root(0);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->get_attribute_group(), nullptr);
  // The group takes the node's name after its billboard-> prefix is cut off.
  EXPECT_STREQ(node->get_attribute_group()->get_name(), "Sprites");
  // The node attribute is dropped.
  ASSERT_EQ(node->get_attribute_count(), 5);

  auto* size = dynamic_cast<FloatParamC*>(node->get_attribute(0));
  ASSERT_NE(size, nullptr);
  EXPECT_STREQ(size->get_name(), "size_x");
  EXPECT_TRUE(size->get_flags() & PARAM_ANIMATED);
  ASSERT_EQ(size->get_track()->get_key_count(), 2);
  // Frame (1600 - 1600) / 160 = 0 -> tick 0; frame 10 at 32 fps -> 640 ticks.
  EXPECT_EQ(size->get_track()->get_key(0)->get_time(), 0);
  EXPECT_EQ(size->get_track()->get_key(1)->get_time(), 640);
  // Linear keys are marked KEY_LINEAR. At tick 640 the value is the 3200 key's 1.0, not CA_VALUE
  // 12.5.
  EXPECT_EQ(size->get_track()->get_key(0)->get_key_flags(), KEY_LINEAR);
  float v = 0.0f;
  size->get_value(640, &v);
  EXPECT_FLOAT_EQ(v, 1.0f);

  auto* mode = dynamic_cast<IntParamC*>(node->get_attribute(1));
  ASSERT_NE(mode, nullptr);
  // Three CA_VALUE_NAMES give three labels and a range from 1 to 3, and CA_VALUE 2.9 is cut to 2.
  EXPECT_EQ(mode->get_label_count(), 3);
  EXPECT_STREQ(mode->get_label_name(2), "Points");
  EXPECT_EQ(mode->get_min(), 1);
  EXPECT_EQ(mode->get_max(), 3);
  int32_t i = 0;
  mode->get_value(0, &i);
  EXPECT_EQ(i, 2);

  auto* on = dynamic_cast<IntParamC*>(node->get_attribute(2));
  ASSERT_NE(on, nullptr);
  // A bool becomes an int parameter whose label 1 is "true", and its TCB key becomes a hold key.
  EXPECT_STREQ(on->get_label_name(1), "true");
  EXPECT_EQ(on->get_track()->get_key(0)->get_key_flags(), KEY_HOLD);

  auto* color = dynamic_cast<ColorParamC*>(node->get_attribute(3));
  ASSERT_NE(color, nullptr);
  RgbaColorC c;
  // The colour key at frame 10, tick 0, gives g = 1 over CA_COLOR_VALUE's 0.5.
  color->get_value(0, &c);
  EXPECT_EQ(c.g, 1.0f);

  auto* count = dynamic_cast<IntParamC*>(node->get_attribute(4));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->get_label_count(), 0);
  count->get_value(0, &i);
  // With no value names there are no labels, and -3.7 is cut toward zero to -3.
  EXPECT_EQ(i, -3);
}

TEST(AsxParser, EachImportConvertsKeysWithItsOwnProductionsTiming) {
  const std::string text = R"(*SCENE {
*SCENE_FIRSTFRAME 0
*SCENE_FRAMESPEED 32
*SCENE_TICKSPERFRAME 160
}
*GEOMOBJECT {
*NODE_NAME "A"
*CUSTOM_ATTRIBUTES {
*CA_NAME "x" {
*CONTROL_FLOAT_LINEAR {
*CONTROL_FLOAT_KEY 1600 1.0
}
}
}
}
)";
  // Frame 10 at 32 frames a second is 0.3125 s: 640 ticks at 120 beats a
  // minute, 1280 at 240, whichever import ran before.
  TimingContextC slow(120), fast(240);
  const struct {
    TimingContextC* m_pContext;
    int32_t m_i32Tick;
  } cases[] = {{&fast, 1280}, {&slow, 640}, {&fast, 1280}};
  // The order fast, slow, fast checks that each parse uses its own context's time base, with
  // nothing carried over from the parse before.
  for (const auto& c : cases) {
    auto parser = parse(text, c.m_pContext);
    const ParameterC* x = parser->get_scene().get_root(0)->get_attribute(0);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->get_track()->get_key_count(), 1);
    EXPECT_EQ(x->get_track()->get_key(0)->get_time(), c.m_i32Tick);
  }
}

TEST(AsxParser, CustomAttributesWithoutAPlayerWarnOnceAndUseTheDefaultTiming) {
  // The lambda captures nothing, so it reaches the count through this static, which is reset
  // before use.
  static int s_iBoxes = 0;
  s_iBoxes = 0;
  set_message_sink([](const char* caption, const char*) { s_iBoxes += std::string(caption) == "Warning"; });
  // No frame speed: keys get no time and are dropped, never divided by zero.
  const char* text = R"(*GEOMOBJECT {
*NODE_NAME "A"
*CUSTOM_ATTRIBUTES {
*CA_NAME "x" {
*CONTROL_FLOAT_TCB {
*CONTROL_TCB_FLOAT_KEY 1600 1 0 0 0 0 0
}
}
}
}
*GEOMOBJECT {
*NODE_NAME "B"
*CUSTOM_ATTRIBUTES {
*CA_NAME "y" {
}
}
}
)";
  // Two objects carry custom attributes, yet only one warning box opens. The TCB key is dropped
  // because there is no frame speed.
  auto parser = parse(text);
  EXPECT_EQ(s_iBoxes, 1);
  ASSERT_EQ(parser->get_scene().get_root(0)->get_attribute_count(), 1);
  EXPECT_EQ(parser->get_scene().get_root(0)->get_attribute(0)->get_track()->get_key_count(), 0);

  // A context without timing takes the warning itself: no box opens.
  class UntimedContextC : public ImportContextC {
   public:
    // This context overrides warn but not the time base. Its single warning goes to warn, and no
    // box is counted.
    FileHandleC* find_or_import(const char*, ClassFamilyIdC) override { return nullptr; }
    void warn(const char* warning) override { m_vWarnings.emplace_back(warning); }
    std::vector<std::string> m_vWarnings;
  } untimed;
  s_iBoxes = 0;
  parse(text, &untimed);
  set_message_sink(nullptr);
  EXPECT_EQ(s_iBoxes, 0);
  ASSERT_EQ(untimed.m_vWarnings.size(), 1u);
  EXPECT_NE(untimed.m_vWarnings[0].find("Custom Attributes"), std::string::npos);
}

// An image entry of a project, as far as the parser looks at one.
class FakeImageC : public ImportableC {
 public:
  // Reports the image family and a file name; its storage, timing and update methods do nothing.
  FakeImageC* create() const override { return new FakeImageC(); }
  void copy_from(const EditObjectC*) override {}
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  const char* get_file_name() const override { return "fake.png"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_IMAGE_DATA); }
  ClassKeyC get_class_id() const override { return {}; }
  const char* get_class_name() const override { return "fake"; }
  const char* get_info() override { return ""; }
  void update(int, DeviceListC*, TimeBaseC*) override {}
  int get_duration(TimeBaseC*) override { return -1; }
  float get_start_label(TimeBaseC*) override { return 0.0f; }
  float get_end_label(TimeBaseC*) override { return 0.0f; }
  ClassKeyC get_default_effect() const override { return {}; }
};

// A context that hands out image entries it owns, one per path asked for.
class RecordingContextC : public ImportContextC {
 public:
  // Deletes each handle it made along with the FakeImageC set into it.
  ~RecordingContextC() override {
    for (FileHandleC* h : m_rHandles) {
      delete h->get_importable();
      delete h;
    }
  }
  // Records every request, failed ones included. A path containing "missing" yields nullptr and
  // any other path a new handle, so m_rHandles holds only the successful requests, in order.
  FileHandleC* find_or_import(const char* path, ClassFamilyIdC family) override {
    m_rPaths.push_back(path);
    m_rFamilies.push_back(family.m_ui32Family);
    if (std::string(path).find("missing") != std::string::npos) return nullptr;
    m_rHandles.push_back(new FileHandleC());
    m_rHandles.back()->set_importable(new FakeImageC());
    return m_rHandles.back();
  }
  std::vector<std::string> m_rPaths;
  std::vector<uint32_t> m_rFamilies;
  std::vector<FileHandleC*> m_rHandles;
};

TEST(AsxParser, TexturesAreFoundThroughTheImportContext) {
  DebugCaptureC debug;
  RecordingContextC context;
  // Material 0's BITMAP is asked for as tex/anim.atx, as the recorded paths show. Material 1's
  // path contains missing and gets no handle, and material 2 has no map and asks for nothing.
  auto parser = parse(R"(*MATERIAL_LIST {
*MATERIAL_COUNT 3
*MATERIAL 0 {
*MAP_DIFFUSE {
*BITMAP "tex/anim!frame!atx.png"
}
}
*MATERIAL 1 {
*MAP_DIFFUSE {
*BITMAP "missing.png"
}
}
*MATERIAL 2 {
}
}
*GEOMOBJECT {
*NODE_NAME "texture->T"
*CUSTOM_ATTRIBUTES {
*CA_NAME "texture" {
*CA_TYPE "TYPE_TEXMAP"
*MAP_DIFFUSE {
*BITMAP "pic.jpg"
}
}
}
}
)",
                      &context);
  AsxSceneC& scene = parser->get_scene();
  EXPECT_EQ(context.m_rPaths, (std::vector<std::string>{"tex/anim.atx", "missing.png", "pic.jpg"}));
  for (uint32_t family : context.m_rFamilies) EXPECT_EQ(family, FAMILY_IMAGE_DATA);
  // Handle 0 is material 0's texture; handle 1 went to pic.jpg, since the missing path made no
  // handle.
  EXPECT_EQ(scene.get_material(0)->get_texture_file(), context.m_rHandles[0]);
  EXPECT_EQ(scene.get_material(1)->get_texture_file(), nullptr);
  // A material left without a texture handle writes this line to the debug output.
  EXPECT_NE(debug.text().find("NO texture HANDLE!!!\n"), std::string::npos);
  // A TYPE_TEXMAP attribute becomes a FileParamC whose file at time 0 is the handle made for
  // pic.jpg.
  auto* file = dynamic_cast<FileParamC*>(scene.get_root(0)->get_attribute(0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_file_at(0), context.m_rHandles[1]);
}

std::string write_temp(const std::string& name, const std::string& text) {
  // Writes the text unchanged, in binary mode, to a file in the temporary directory and returns
  // the file's path.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(AsxParser, ImportAndReimportKeepAttributesByName) {
  TimingContextC keep(120), take(120, ImportContextC::REIMPORT_TAKE_FILE);
  const std::string first = write_temp("kalindro_asx_first.ase", R"(*GEOMOBJECT {
*NODE_NAME "A"
*CUSTOM_ATTRIBUTES {
*CA_NAME "old" {
}
}
}
)");
  const std::string second = write_temp("kalindro_asx_second.ase", R"(*GEOMOBJECT {
*NODE_NAME "B"
}
*GEOMOBJECT {
*NODE_NAME "A"
*CUSTOM_ATTRIBUTES {
*CA_NAME "new" {
}
}
}
)");
  AsxSceneC scene;
  // A file that cannot be opened makes import_file return false.
  EXPECT_FALSE(scene.import_file("/nonexistent/scene.ase", {.m_pContext = &keep}));
  ASSERT_TRUE(scene.import_file(first.c_str(), {.m_pContext = &keep}));
  EXPECT_EQ(std::string(scene.get_file_name()), first);
  ASSERT_TRUE(scene.import_file(second.c_str(), {.m_pContext = &keep}));
  // The second file adds B before A, so A keeps its attributes and now reports index 1.
  ASSERT_EQ(scene.get_root_count(), 2);
  // Without an editor to ask, the old attributes stay.
  EXPECT_STREQ(scene.get_root(1)->get_attribute(0)->get_name(), "old");
  EXPECT_EQ(scene.get_root(1)->get_index(), 1);
  // With no context, as with REIMPORT_KEEP, the old attribute stays; only REIMPORT_TAKE_FILE takes
  // the file's new one.
  ASSERT_TRUE(scene.import_file(second.c_str(), {}));
  EXPECT_STREQ(scene.get_root(1)->get_attribute(0)->get_name(), "old");
  ASSERT_TRUE(scene.import_file(second.c_str(), {.m_pContext = &take}));
  EXPECT_STREQ(scene.get_root(1)->get_attribute(0)->get_name(), "new");
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

TEST(AsxParser, NamesSurviveStorage) {
  // The node and parent names carry escaped high bytes, which must come back byte for byte after
  // take_parsed, save and load.
  auto parser = parse("*GEOMOBJECT {\n*NODE_NAME \"K\xc3\xb6rper \xe4\"\n*NODE_PARENT \"\xe9t\xe9\"\n}\n");
  AsxSceneC scene;
  // Hands the parsed scene to a fresh scene under the file name s.ase before it is saved.
  scene.take_parsed(parser->get_scene(), "s.ase", true);
  AsxSceneC loaded;
  AsxChunkSourceC source(asx_saved_bytes(scene));
  ASSERT_TRUE(status_succeeded(source.load(loaded)));
  ASSERT_EQ(loaded.get_root_count(), 1);
  EXPECT_EQ(loaded.get_root(0)->get_name(), "K\xc3\xb6rper \xe4");
  EXPECT_EQ(loaded.get_root(0)->get_parent_name(), "\xe9t\xe9");
}

}  // namespace
