#pragma once
// The scene text parser: block readers over one shared line buffer that
// build the scene's object model (materials, meshes, cameras, lights and
// the node tree with its tracks and custom attributes) into a scene that
// the importer then takes over.
//
// It is forgiving: every block ignores lines it does not know, skips
// nested blocks it does not know and stops at the end of the text. What it
// cannot use (an index outside its list, a reference to a missing node) is
// dropped with a debug message.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "asx/asx_scene.h"
#include "asx_parser/asx_line_reader.h"
#include "math/mat4.h"
#include "math/quaternion.h"
#include "math/vec.h"

class AsxCameraC;
class AsxLightC;
class AsxMaterialC;
class AsxMeshC;
class AsxObjectC;
class AsxMorphTrackC;
class AsxRotTrackC;
class FileHandleC;
class ImportContextC;
class ParameterC;
class TimeBaseC;

class AsxParserC {
 public:
  explicit AsxParserC(ImportContextC* context = nullptr) : m_pImportContext(context) {}

  // Parses the whole text as the top-level block.
  void parse_text(std::string text);
  // The parsed scene: everything read so far, mesh 0 included.
  AsxSceneC& get_scene() { return m_rScene; }
  int32_t get_version() const { return m_i32Version; }

 private:
  friend class AsxTrackReaderC;
  friend class AsxMeshReaderC;

  // What a "*NODE_TM" block gives.
  struct NodeTmC {
    bool m_bTarget = false;  // its "*NODE_NAME" names a ".Target"
    Vec3C m_vPosition;
    Vec3C m_vScale;
    QuaternionC m_qRotation;
    QuaternionC m_qScaleAxis;
    Mat4C m_mMatrix = Mat4C::zero();
  };

  // The loop every block runs: `keyword` handles a line it knows (true);
  // other lines with "{" skip a nested block, "}" ends the block, and so
  // does the end of the text.
  template <class F>
  void read_block(F&& keyword) {
    while (m_rLines.read_line()) {
      if (keyword(m_rLines)) {
        if (m_bBlockClosed) {
          m_bBlockClosed = false;
          return;
        }
        continue;
      }
      if (m_rLines.has_open_brace()) {
        skip_block();
      } else if (m_rLines.is_close()) {
        return;
      }
    }
  }
  // Reads to the "}" that closes a block whose opening line was read.
  void skip_block();
  // A counted list after its keyword line: `count` lines, one `item` call
  // each, then its closing line. A list shorter than its count ends at its
  // "}", a longer one is read up to it. False when the text ended inside.
  template <class F>
  bool read_list(int32_t count, F&& item) {
    for (int32_t i = 0; i < count; ++i) {
      if (!m_rLines.read_line()) return false;
      if (m_rLines.is_close()) return true;
      item(m_rLines);
    }
    if (!m_rLines.read_line()) return false;
    skip_list_end();
    return true;
  }
  void skip_list_end();

  // The group head: the helper named like the group, if any.
  AsxNodeC* read_top_level(const std::string& group, int depth);
  void read_scene_timing();
  void read_material_list();
  void read_material(AsxMaterialC& material);
  void read_bitmap_path(std::string& path);
  // `group` is the enclosing group's name (null at the outermost level).
  void read_geom_object(const std::string* group, AsxNodeC*& group_head, bool helper);
  void read_camera(AsxNodeC* group_head);
  void read_light();
  void read_light_settings(AsxLightC& light);
  NodeTmC read_node_tm();
  void read_mesh_ref(AsxObjectC& object);
  void read_custom_attributes(AsxNodeC& node);
  // The production's timing for attribute keys; without one the default,
  // with a warning shown once per import.
  const TimeBaseC& attribute_time_base();

  void link_node(AsxNodeC* node, AsxNodeC* group_head);
  AsxNodeC* find_node(const std::string& name) const;
  // The file for a texture path through the import context, or null.
  FileHandleC* find_texture(const std::string& name);

  AsxLineReaderC m_rLines{std::string()};
  // Set by a keyword whose reader consumed the block's closing line.
  bool m_bBlockClosed = false;
  bool m_bWarnedTimeBase = false;
  int32_t m_i32Version = 0;
  AsxSceneC m_rScene;
  // Where each linked node sits, so the tree never grows deeper than the
  // walks over it can go, and the first node of each name (depth first) a
  // parent name finds, without a search.
  AsxTreePlacesC m_rPlaces;
  AsxFirstNodesC<std::string> m_rNamed;
  int32_t m_i32FrameSpeed = 0;
  int32_t m_i32TicksPerFrame = 0;
  int32_t m_i32FirstFrame = 0;
  int32_t m_i32LastFrame = 0;
  ImportContextC* m_pImportContext;
};

// Reads and parses a scene file; false when it cannot be read.
bool asx_parse_file(const char* path, AsxParserC& parser);

// Procedural naming: "billboard->Name" gives kind 1 and "Name"; a name
// without "->" stays whole with kind 0.
struct AsxNodeNameC {
  uint8_t m_ui8Kind;
  std::string m_sName;
};
AsxNodeNameC asx_split_node_name(const std::string& quoted);
// "Dummy" 1 .. "SphereGizmo" 9; 0 for others.
uint8_t asx_helper_class_code(const std::string& name);
