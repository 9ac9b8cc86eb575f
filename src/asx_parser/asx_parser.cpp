/*
 * Reads a scene text file into an AsxSceneC through readers that share one line cursor, m_rLines.
 * asx_parse_file loads the bytes, and parse_text restarts the cursor and runs read_top_level.
 * read_top_level hands each block keyword to its reader, and every reader runs read_block with a
 * lambda that claims the lines it knows. Objects and cameras become nodes through link_node, which
 * finds parents by name among nodes already linked. So a parent, a mesh-reference target or a
 * material has to appear earlier in the text than whatever uses it. The frame timing fields fill
 * in as *SCENE is read and reach the scene only after the whole text.
 */
#include "asx_parser/asx_parser.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "asx/asx_object.h"
#include "asx/asx_object_kinds.h"
#include "asx_parser/asx_parser_blocks.h"
#include "math/quaternion.h"
#include "param/color_param.h"
#include "param/float_param.h"
#include "param/parameter.h"
#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "plugin/import_context.h"

namespace {

// Groups inside groups are read recursively; deeper ones are skipped.
constexpr int GROUP_DEPTH_LIMIT = 256;

}  // namespace

// Splits at the first "->". The word before it, matched without case, gives its position in KINDS
// plus one. An unknown word gives kind 0, but the name is still cut after the arrow. For example,
// "Warp->Sky" gives kind 3 and "Sky", while "fog->Sky" gives kind 0 and "Sky".
AsxNodeNameC asx_split_node_name(const std::string& quoted) {
  static const char* const KINDS[] = {"billboard", "stream", "warp", "pnoise", "crossarray", "texture"};
  const size_t arrow = quoted.find("->");
  if (arrow == std::string::npos) return {ASX_KIND_PLAIN, quoted};
  const std::string word = quoted.substr(0, arrow);
  uint8_t kind = ASX_KIND_PLAIN;
  for (size_t i = 0; i < std::size(KINDS); ++i) {
    if (strcasecmp(word.c_str(), KINDS[i]) == 0) kind = static_cast<uint8_t>(i + 1);
  }
  return {kind, quoted.substr(arrow + 2)};
}

// The match is exact and case-sensitive, and the code is the position in CLASSES plus one. For
// example, "Tape" gives 3 and "tape" gives 0.
uint8_t asx_helper_class_code(const std::string& name) {
  static const char* const CLASSES[] = {"Dummy",     "PointHelper", "Tape",        "GridHelp",   "Protractor",
                                        "Compass",   "CylGizmo",    "BoxGyzmo",    "SphereGizmo"};
  for (size_t i = 0; i < std::size(CLASSES); ++i) {
    if (name == CLASSES[i]) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

// A null path or a file that cannot be opened answers false and leaves the parser untouched.
bool asx_parse_file(const char* path, AsxParserC& parser) {
  FILE* file = path ? open_file(path, "rb") : nullptr;
  if (!file) return false;
  // One read into a string of the file's size: growing it piece by piece
  // copied a large scene several times over.
  std::string text;
  // If seeking fails, or ftell gives 0 or -1, the string stays empty and the loop below reads the
  // whole file instead.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) text.resize(static_cast<size_t>(size));
    std::rewind(file);
  }
  // Shrinks the string to the bytes actually read, so a short read leaves no zero bytes behind.
  text.resize(std::fread(text.data(), 1, text.size(), file));
  // A file that grows while it is read (or cannot seek) gives the rest too.
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // On a read error nothing is parsed, so the scene keeps whatever it held before.
  if (failed) return false;
  parser.parse_text(std::move(text));
  return true;
}

void AsxParserC::parse_text(std::string text) {
  // Only the cursor and the warning flag are reset here. The scene, the node tables and the timing
  // fields carry over, so a second parse adds to the same scene.
  m_rLines = AsxLineReaderC(std::move(text));
  m_bWarnedTimeBase = false;
  // At depth 0 the group name is never used, because read_geom_object gets a null group.
  read_top_level(std::string(), 0);
  // Custom attributes convert their keys with the timing fields as they stand when the attributes
  // are read. A *SCENE block that comes after them therefore still leaves ticks-per-frame at 0,
  // and their keys are dropped.
  m_rScene.set_timing(m_i32FrameSpeed, m_i32TicksPerFrame, m_i32FirstFrame, m_i32LastFrame);
}

// Starts at depth 1 because the opening line has already been read. Each "{" line goes one level
// deeper and each line that is "}" alone comes back up. For example, "{", "{", "}", "}" returns
// after the second close. The end of the text also stops it.
void AsxParserC::skip_block() {
  int depth = 1;
  while (depth > 0 && m_rLines.read_line()) {
    if (m_rLines.has_open_brace()) {
      ++depth;
    } else if (m_rLines.is_close()) {
      --depth;
    }
  }
}

// Called on the line after a list's last counted item. Extra items up to the list's "}" are
// discarded, and nested blocks among them are skipped so that their own "}" is not taken as the
// end of the list.
void AsxParserC::skip_list_end() {
  if (m_rLines.is_close()) return;
  while (m_rLines.read_line()) {
    if (m_rLines.is_close()) return;
    if (m_rLines.has_open_brace()) skip_block();
  }
}

// ---- top level ---------------------------------------------------------------

AsxNodeC* AsxParserC::read_top_level(const std::string& group, int depth) {
  // Set through the reference by read_geom_object, so each later object and camera in this same
  // group sees it when linking.
  AsxNodeC* head = nullptr;
  while (m_rLines.read_line()) {
    AsxLineReaderC& l = m_rLines;
    if (l.is("*3DSMAX_ASCIIEXPORT")) {
      l.scan_ints(&m_i32Version, 1);
    } else if (l.is("*SCENE")) {
      read_scene_timing();
    } else if (l.is("*MATERIAL_LIST")) {
      read_material_list();
    } else if (l.is("*CAMERAOBJECT")) {
      read_camera(head);
    } else if (l.is("*LIGHTOBJECT")) {
      read_light();
    } else if (l.is("*GEOMOBJECT")) {
      // At depth 0 no group name is passed, so no helper there becomes a group head.
      read_geom_object(depth > 0 ? &group : nullptr, head, false);
    } else if (l.is("*GROUP")) {
      const std::string name = l.get_quoted();
      if (depth < GROUP_DEPTH_LIMIT) {
        // The nested call reads up to the group's "}". The head it returns is not used here.
        read_top_level(name, depth + 1);
      } else {
        debug_printf("ASX parser: group \"%s\" nested too deep; skipped\n", name.c_str());
        skip_block();
      }
    } else if (l.is("*HELPEROBJECT")) {
      read_geom_object(depth > 0 ? &group : nullptr, head, true);
    } else if (l.has_open_brace()) {
      skip_block();
    } else if (l.is_close()) {
      // At depth 0 a stray "}" also ends the loop, which ends the parse of the whole text at that
      // point.
      break;
    }
  }
  return head;
}

void AsxParserC::read_scene_timing() {
  read_block([&](AsxLineReaderC& l) {
    // Each known line writes straight into its member. The scene only receives these values in
    // parse_text.
    int32_t* target = l.is("*SCENE_FIRSTFRAME")       ? &m_i32FirstFrame
                      : l.is("*SCENE_LASTFRAME")      ? &m_i32LastFrame
                      : l.is("*SCENE_FRAMESPEED")     ? &m_i32FrameSpeed
                      : l.is("*SCENE_TICKSPERFRAME")  ? &m_i32TicksPerFrame
                                                      : nullptr;
    if (!target) return false;
    l.scan_ints(target, 1);
    return true;
  });
}

// ---- materials -----------------------------------------------------------------

void AsxParserC::read_material_list() {
  read_block([&](AsxLineReaderC& l) {
    // The material blocks follow the count line and are read inside this lambda, so the enclosing
    // read_block never sees their headers.
    if (!l.is("*MATERIAL_COUNT")) return false;
    int32_t count = 0;
    l.scan_ints(&count, 1);
    // Each material block's header line, then its lines; a count beyond
    // the materials present stops at the list's closing brace.
    for (int32_t i = 0; i < count; ++i) {
      // This line is the header of a material block. read_material then reads through to that
      // block's "}".
      if (!m_rLines.read_line()) return true;
      if (m_rLines.is_close()) {
        debug_printf("ASX parser: %d materials announced, %d found\n", count, i);
        // This "}" is the list's own close and has already been consumed. The flag makes the
        // enclosing read_block return instead of reading on past the list.
        m_bBlockClosed = true;
        return true;
      }
      // Materials are added in file order, so a *MATERIAL_REF index counts from 0 in that order.
      auto* material = new AsxMaterialC();
      read_material(*material);
      m_rScene.add_material(material);
    }
    return true;
  });
}

void AsxParserC::read_bitmap_path(std::string& path) {
  read_block([&](AsxLineReaderC& l) {
    // When a block has several *BITMAP lines, the last one wins.
    if (!l.is("*BITMAP")) return false;
    path = l.get_quoted();
    return true;
  });
}

void AsxParserC::read_material(AsxMaterialC& material) {
  std::string texture;
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*MAP_DIFFUSE")) {
      read_bitmap_path(texture);
    } else if (l.is("*MATERIAL_SHINE")) {
      float v = 0.0f;
      l.scan_floats(&v, 1);
      material.set_shine(v);
    } else if (l.is("*MATERIAL_SHINESTRENGTH")) {
      float v = 0.0f;
      l.scan_floats(&v, 1);
      // The strength is clamped to the range 0 to 1 and then scales the specular colour as it was
      // set so far, alpha included. For example, specular (1, 0.5, 0, 1) at 0.5 becomes (0.5,
      // 0.25, 0, 0.5), and a second such line scales it again.
      v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
      const RgbaColorC s = material.get_specular();
      material.set_specular({s.r * v, s.g * v, s.b * v, s.a * v});
    } else if (l.is("*CONTROL_MAT_AMBIENT")) {
      material.set_ambient_track(AsxTrackReaderC(*this).read_point3());
    } else if (l.is("*CONTROL_MAT_DIFFUSE")) {
      material.set_diffuse_track(AsxTrackReaderC(*this).read_point3());
    } else if (l.is("*CONTROL_MAT_SECULAR")) {
      material.set_specular_track(AsxTrackReaderC(*this).read_point3());
    } else if (l.is("*CONTROL_MAT_OPACITY")) {
      material.set_opacity_track(AsxTrackReaderC(*this).read_float());
    } else {
      return false;
    }
    return true;
  });
  // The name is set even when it is empty. A file lookup only happens when a bitmap was given.
  material.set_texture_name(texture);
  if (texture.empty()) return;
  FileHandleC* file = find_texture(texture);
  material.set_texture_file(file);
  if (!file) debug_output("NO texture HANDLE!!!\n");
}

FileHandleC* AsxParserC::find_texture(const std::string& name) {
  std::string path = name;
  // If "!atx." occurs anywhere in the name, the path becomes the text before the first "!" plus
  // ".atx". For example, "sky!atx.2" becomes "sky.atx".
  if (name.rfind("!atx.") != std::string::npos) path = name.substr(0, name.find('!')) + ".atx";
  // Without an import context there is no texture file at all.
  return m_pImportContext ? m_pImportContext->find_or_import(path.c_str(), ClassFamilyIdC(FAMILY_IMAGE_DATA))
                          : nullptr;
}

// ---- node transforms -----------------------------------------------------------

AsxParserC::NodeTmC AsxParserC::read_node_tm() {
  NodeTmC tm;
  Vec3C rot_axis;
  Vec3C scale_axis;
  float rot_angle = 0.0f;
  float scale_axis_angle = 0.0f;
  float flip = 0.0f;
  read_block([&](AsxLineReaderC& l) {
    const auto vec = [&](Vec3C& v) {
      float f[3] = {};
      l.scan_floats(f, 3);
      v = {f[0], f[1], f[2]};
    };
    if (l.is("*NODE_NAME")) {
      // Any ".Target" on the line marks the transform as the target's, quotes included.
      tm.m_bTarget = std::strstr(l.get_line(), ".Target") != nullptr;
    } else if (l.is("*TM_POS")) {
      vec(tm.m_vPosition);
    } else if (l.is("*TM_ROTAXIS")) {
      vec(rot_axis);
    } else if (l.is("*TM_SCALE")) {
      vec(tm.m_vScale);
    } else if (l.is("*TM_SCALEAXIS")) {
      vec(scale_axis);
    } else if (l.is("*TM_ROTANGLE")) {
      l.scan_floats(&rot_angle, 1);
    } else if (l.is("*TM_SCALEAXISANG")) {
      l.scan_floats(&scale_axis_angle, 1);
    } else if (l.is("*TM_FLIP")) {
      l.scan_floats(&flip, 1);
    } else {
      return false;
    }
    return true;
  });
  // The transform is built after the whole block, so the order of its lines does not matter, and a
  // field that is missing keeps its default.
  tm.m_qRotation = QuaternionC::from_axis_angle(rot_axis, rot_angle);
  tm.m_qScaleAxis = QuaternionC::from_axis_angle(scale_axis, scale_axis_angle);
  const Mat4C axis = tm.m_qScaleAxis.to_matrix();
  // Row order: scale about the scale axis (turn into the axis, scale, turn back), then the
  // rotation, then a uniform scale by flip on all three axes, then the translation.
  tm.m_mMatrix = axis.inverse() * Mat4C::scale(tm.m_vScale) * axis * tm.m_qRotation.to_matrix() *
                 Mat4C::scale({flip, flip, flip}) * Mat4C::translation(tm.m_vPosition);
  return tm;
}

// ---- objects and helpers ---------------------------------------------------------

void AsxParserC::read_geom_object(const std::string* group, AsxNodeC*& group_head, bool helper) {
  // The object is created at the first *NODE_NAME, with the type its kind selects. Later names
  // only rename it.
  AsxObjectC* object = nullptr;
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*NODE_NAME")) {
      const std::string quoted = l.get_quoted();
      const AsxNodeNameC name = asx_split_node_name(quoted);
      if (!object) {
        object = create_object_of_kind(name.m_ui8Kind);
        object->set_kind(name.m_ui8Kind);
      }
      object->set_name(name.m_sName);
      // The test uses the whole quoted name, before any "kind->" prefix is cut. Only a helper can
      // become the group head.
      if (helper && group && quoted == *group) group_head = object;
      return true;
    }
    // Lines before the name have no node to go to: unknown lines then.
    if (!object) return false;
    if (l.is("*NODE_PARENT")) {
      object->set_parent_name(l.get_quoted());
    } else if (l.is("*NODE_TM")) {
      const NodeTmC tm = read_node_tm();
      object->set_position(tm.m_vPosition);
      object->set_rotation(tm.m_qRotation);
      object->set_scale(tm.m_vScale);
      object->set_scale_axis(tm.m_qScaleAxis);
      object->set_matrix(tm.m_mMatrix);
    } else if (l.is("*CUSTOM_ATTRIBUTES")) {
      read_custom_attributes(*object);
    } else if (l.is("*TM_ANIMATION")) {
      AsxTrackReaderC(*this).read_object_animation(*object);
    } else if (helper) {
      if (!l.is("*HELPER_CLASS")) return false;
      object->set_helper_class(asx_helper_class_code(l.get_quoted()));
    } else if (l.is("*MESH")) {
      // The mesh is added before it is read, so its index is the count minus one. The reader then
      // fills it in place.
      auto* mesh = new AsxMeshC();
      m_rScene.add_mesh(mesh);
      object->set_mesh_index(m_rScene.get_mesh_count() - 1);
      AsxMeshReaderC(*this).read_mesh(*mesh);
    } else if (l.is("*MESH_REF")) {
      read_mesh_ref(*object);
    } else if (l.is("*MORPH")) {
      AsxMeshReaderC(*this).read_morph(*object);
    } else if (l.is("*MATERIAL_REF")) {
      int32_t index = 0;
      l.scan_ints(&index, 1);
      // Checked against the materials read so far. A *MATERIAL_LIST that comes later does not
      // count.
      if (index >= 0 && index < m_rScene.get_material_count()) {
        object->set_material_index(index);
      } else {
        debug_printf("ASX parser: \"%s\" names material %d of %d; ignored\n", object->get_name().c_str(), index,
                     m_rScene.get_material_count());
      }
    } else if (l.is("*WIREFRAME_COLOR")) {
      float c[3] = {};
      l.scan_floats(c, 3);
      object->set_wire_color({c[0], c[1], c[2], 1.0f});
    } else {
      return false;
    }
    return true;
  });
  if (!object) {
    debug_output("ASX parser: an object block without *NODE_NAME was skipped\n");
    return;
  }
  // Finished before linking, so link_node sees the final name and parent name.
  object->finish();
  link_node(object, group_head);
}

void AsxParserC::read_mesh_ref(AsxObjectC& object) {
  read_block([&](AsxLineReaderC& l) {
    if (!l.is("*REF_TARGET")) return false;
    const std::string name = l.get_quoted();
    const AsxNodeC* target = find_node(name);
    // Only object nodes carry a mesh index. A camera or a missing name leaves the mesh index
    // unset.
    if (target && target->get_type() == ASX_TYPE_OBJECT) {
      object.set_mesh_index(static_cast<const AsxObjectC*>(target)->get_mesh_index());
    } else {
      debug_printf("ASX parser: mesh reference to \"%s\", which is no object; ignored\n", name.c_str());
    }
    return true;
  });
}

// ---- cameras and lights ------------------------------------------------------------

void AsxParserC::read_camera(AsxNodeC* group_head) {
  // Created before its block is read, so each *CAMERAOBJECT adds a camera and a node even without
  // *NODE_NAME.
  auto* camera = new AsxCameraC();
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*NODE_NAME")) {
      camera->set_name(l.get_quoted());
    } else if (l.is("*NODE_PARENT")) {
      camera->set_parent_name(l.get_quoted());
    } else if (l.is("*NODE_TM")) {
      const NodeTmC tm = read_node_tm();
      // A camera's "*NODE_TM" blocks are told apart by ".Target": the target's transform fills the
      // target fields, and any other fills the camera's own.
      if (tm.m_bTarget) {
        camera->set_target(tm.m_vPosition);
        camera->set_target_matrix(tm.m_mMatrix);
      } else {
        camera->set_position(tm.m_vPosition);
        camera->set_matrix(tm.m_mMatrix);
      }
    } else if (l.is("*CAMERA_SETTINGS")) {
      read_block([&](AsxLineReaderC& s) {
        float v = 0.0f;
        if (s.is("*CAMERA_NEAR")) {
          s.scan_floats(&v, 1);
          camera->set_near(v);
        } else if (s.is("*CAMERA_FAR")) {
          s.scan_floats(&v, 1);
          camera->set_far(v);
        } else if (s.is("*CAMERA_FOV")) {
          s.scan_floats(&v, 1);
          camera->set_fov(v);
        } else {
          return false;
        }
        return true;
      });
    } else if (l.is("*CUSTOM_ATTRIBUTES")) {
      read_custom_attributes(*camera);
    } else if (l.is("*TM_ANIMATION")) {
      AsxTrackReaderC(*this).read_camera_animation(*camera);
    } else {
      return false;
    }
    return true;
  });
  camera->finish();
  m_rScene.add_camera(camera);
  // The tree gets its own node that points to the scene camera by index and copies the camera's
  // matrix after finish.
  auto* node = new AsxCameraNodeC();
  node->set_name(camera->get_name());
  node->set_parent_name(camera->get_parent_name());
  node->set_matrix(camera->get_matrix());
  node->set_camera_index(m_rScene.get_camera_count() - 1);
  link_node(node, group_head);
}

namespace {
template <class T>
T* group_param(AsxLightGroupC& group, const char* name) {
  // The first parameter with that exact name decides. If its type differs, dynamic_cast gives null
  // and the search does not look further.
  for (int i = 0; i < group.get_param_count(); ++i) {
    ParameterC* p = group.get_param(i);
    if (p && std::strcmp(p->get_name(), name) == 0) return dynamic_cast<T*>(p);
  }
  return nullptr;
}
}  // namespace

void AsxParserC::read_light_settings(AsxLightC& light) {
  // The group is created before the block is read. A colour or intensity line whose parameter is
  // missing is read and dropped.
  light.create_light_group();
  AsxLightGroupC& group = *light.get_light_group();
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*LIGHT_COLOR")) {
      float c[3] = {};
      l.scan_floats(c, 3);
      const RgbaColorC color{c[0], c[1], c[2], 1.0f};
      if (auto* p = group_param<ColorParamC>(group, "Diffuse")) p->set_value(0, &color);
    } else if (l.is("*LIGHT_INTENS")) {
      float v = 0.0f;
      l.scan_floats(&v, 1);
      if (auto* p = group_param<FloatParamC>(group, "Intensity")) p->set_value(0, &v);
    } else if (l.is("*CUSTOM_ATTRIBUTES")) {
      read_custom_attributes(light);
    } else {
      return false;
    }
    return true;
  });
}

void AsxParserC::read_light() {
  auto* light = new AsxLightC();
  read_block([&](AsxLineReaderC& l) {
    if (l.is("*NODE_NAME")) {
      light->set_name(l.get_quoted());
    } else if (l.is("*NODE_TM")) {
      const NodeTmC tm = read_node_tm();
      // A target transform is ignored for lights.
      if (!tm.m_bTarget) light->set_position(tm.m_vPosition);
    } else if (l.is("*LIGHT_SETTINGS")) {
      read_light_settings(*light);
    } else if (l.is("*TM_ANIMATION")) {
      AsxTrackReaderC(*this).read_light_animation(*light);
    } else {
      return false;
    }
    return true;
  });
  light->finish();
  // Named only after finish, as "Light: " plus the light's name.
  if (AsxLightGroupC* group = light->get_light_group()) group->set_name(("Light: " + light->get_name()).c_str());
  light->evaluate(0, 0);
  // Lights go into the scene's light list only. No node is linked for them.
  m_rScene.add_light(light);
}

// ---- the node tree -------------------------------------------------------------------

AsxNodeC* AsxParserC::find_node(const std::string& name) const { return m_rNamed.find(name); }

void AsxParserC::link_node(AsxNodeC* node, AsxNodeC* group_head) {
  const std::string& parent_name = node->get_parent_name();
  AsxNodeC* parent = nullptr;
  if (!parent_name.empty()) {
    // A group head whose name matches is preferred over the name table. The test against node
    // keeps a helper that names itself as parent from becoming its own child.
    parent = group_head && group_head != node && group_head->get_name() == parent_name ? group_head
                                                                                        : find_node(parent_name);
  }
  // Every walk over the tree recurses: a chain deeper than the limit goes on
  // from a new root.
  if (parent && m_rPlaces.depth(parent) + 1 < ASX_MAX_TREE_DEPTH) {
    parent->add_child(node);
  } else {
    if (parent) debug_printf("ASX parser: \"%s\" is too deep in the tree; kept as a root\n", node->get_name().c_str());
    m_rScene.add_root(node);
    // Cleared so the depth table records the node as a root.
    parent = nullptr;
  }
  // Placed before it is offered, because the name table ranks this node against an earlier one of
  // the same name through m_rPlaces.
  m_rPlaces.place(node, parent);
  m_rNamed.offer(node->get_name(), node, m_rPlaces);
}
