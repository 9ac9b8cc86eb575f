#pragma once
// An imported 3-D scene as the project holds it: the node tree, the flat
// lists of cameras, lights, materials and meshes, and the scene's timing.
// The player only ever loads it from its chunk form; importing the text
// file fills it in the editor.
//
// Ownership: the scene owns every list's objects (mesh 0, the empty mesh,
// included), except an undo copy, which shares its source's.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_material.h"
#include "asx/asx_mesh.h"
#include "asx/asx_node.h"
#include "asx/asx_tree_places.h"
#include "plugin/class_desc.h"
#include "plugin/imported_file.h"
#include "plugin/owned_or_shared.h"

constexpr int ASX_MAX_TREE_DEPTH = 1024;

class AsxSceneC : public ImportableC {
 public:
  AsxSceneC();
  ~AsxSceneC() override;
  AsxSceneC(const AsxSceneC&) = delete;
  AsxSceneC& operator=(const AsxSceneC&) = delete;

  AsxSceneC* create() const override { return new AsxSceneC(); }
  // A clone is an empty scene.
  void copy_from(const EditObjectC*) override {}
  // Path, timing and the lists, sharing the objects (an undo copy's
  // restore_from; an ordinary scene restored keeps its own).
  void share_from(const EditObjectC* other) override;
  // 0x1000 path and timing; 0x3000 cameras, 0x5000 materials, 0x7000 meshes
  // from 1 on, 0x4000 lights, then the node tree: 0x2000 (version 2) objects
  // and 0x6000 camera nodes, each with its parent's number and its own.
  uint32_t save(ChunkWriterC* writer) override;
  // Appends what it reads; nodes attach to the stored parent number, or
  // become roots when no node has it, or when the tree would grow deeper
  // than ASX_MAX_TREE_DEPTH (every walk over the tree recurses).
  uint32_t load(ChunkReaderC* reader) override;

  const char* get_file_name() const override { return m_sPath.c_str(); }
  // Parses the scene file at `path` into the production of the options'
  // context (its textures, timing and re-import answer; none without one).
  // False, with the scene unchanged, when the file cannot be read.
  bool import_file(const char* path, const ImportOptionsC& options) override;
  bool create_new(void*) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  // Built on first request after each import: per node in pre-order its own
  // file references, then (objects) its material's texture file.
  int get_reference_file_count() const override;
  FileHandleC* get_reference_file(int index) const override;
  ClassFamilyIdC get_family_id() const override;
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "ASX 3D Scene"; }
  // "%d nodes, %d meshes, %d cameras, %d materials, %d lights", counting the
  // roots and mesh 0; a process-wide buffer.
  const char* get_info() override;
  void update(int, DeviceListC*, TimeBaseC*) override {}
  // last frame − first frame at the frame speed, in engine ticks.
  int get_duration(TimeBaseC* time_base) override;
  float get_start_label(TimeBaseC*) override { return static_cast<float>(m_i32FirstFrame); }
  float get_end_label(TimeBaseC*) override { return static_cast<float>(m_i32LastFrame); }
  ClassKeyC get_default_effect() const override;

  int get_root_count() const { return static_cast<int>(m_rRoots.size()); }
  AsxNodeC* get_root(int i) const { return at(m_rRoots, i); }
  std::span<AsxNodeC* const> get_roots() const { return m_rRoots.span(); }
  // Parent names resolved over the roots, built on first request after each
  // import, load or added root.
  const AsxNodeNamesC& get_node_names() const;
  int get_camera_count() const { return static_cast<int>(m_rCameras.size()); }
  AsxCameraC* get_camera(int i) const { return at(m_rCameras, i); }
  int get_material_count() const { return static_cast<int>(m_rMaterials.size()); }
  AsxMaterialC* get_material(int i) const { return at(m_rMaterials, i); }
  int get_mesh_count() const { return static_cast<int>(m_rMeshes.size()); }
  // Mesh 0 for an index outside the list.
  AsxMeshC* get_mesh(int i) const { return at(m_rMeshes, i) ? at(m_rMeshes, i) : m_rMeshes[0]; }
  int get_light_count() const { return static_cast<int>(m_rLights.size()); }
  AsxLightC* get_light(int i) const { return at(m_rLights, i); }
  void get_timing(int32_t* frame_speed, int32_t* ticks_per_frame, int32_t* first_frame, int32_t* last_frame) const;
  void set_timing(int32_t frame_speed, int32_t ticks_per_frame, int32_t first_frame, int32_t last_frame);
  void set_path(const std::string& path) { m_sPath = path; }

  // Building a scene (the importer, tests); each takes ownership.
  void add_root(AsxNodeC* node) {
    m_rRoots.push_back(node);
    m_pNames.reset();
  }
  void add_camera(AsxCameraC* camera) { m_rCameras.push_back(camera); }
  void add_material(AsxMaterialC* material) { m_rMaterials.push_back(material); }
  void add_mesh(AsxMeshC* mesh) { m_rMeshes.push_back(mesh); }
  void add_light(AsxLightC* light) { m_rLights.push_back(light); }
  // The end of an import: takes over everything `parsed` holds (its mesh 0
  // included; `parsed` is left empty), sets the path, numbers the nodes
  // (unless `renumber` is false: a loaded scene keeps its stored numbers).
  // Unless `file_attributes`, every old node first hands its custom
  // attributes to the first new node of the same name (pre-order), taking
  // that node's in exchange, so re-importing keeps the attributes and their
  // keys by node name.
  void take_parsed(AsxSceneC& parsed, const std::string& path, bool file_attributes, bool renumber = true);
  // Numbers every node 0, 1, 2, … in pre-order over the roots and makes
  // this scene their owner; the reference list is rebuilt on next request.
  void number_all_nodes();

  // `node` when its index matches, else the first match in its subtree.
  static AsxNodeC* find_node_by_index(AsxNodeC* node, int32_t index);
  // Gives the node the counter's value, counts on, sets this scene as its
  // owner, then numbers its children.
  void number_nodes(AsxNodeC* node, int32_t& counter);

 private:
  template <class T>
  using ListT = OwnedOrSharedListC<T*, DeleteChildC>;
  template <class T>
  static T* at(const ListT<T>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
  }
  void destroy_contents();
  void save_node(ChunkWriterC* writer, AsxNodeC* node, int32_t parent);
  uint32_t load_node(ChunkReaderC* reader, AsxNodeC* node);
  void attach(AsxNodeC* node, int32_t parent);
  // During a load: where each node sits (its depth is what the limit is
  // checked against), and the node a parent number names, the first of that
  // number in depth-first order.
  AsxTreePlacesC m_rLoadPlaces;
  AsxFirstNodesC<int32_t> m_rLoadNodes;
  void build_refs(const AsxNodeC* node) const;

  std::string m_sPath;
  mutable bool m_bRefsBuilt = false;
  mutable std::unique_ptr<AsxNodeNamesC> m_pNames;
  mutable std::vector<FileHandleC*> m_rRefFiles;
  ListT<AsxMaterialC> m_rMaterials;
  ListT<AsxMeshC> m_rMeshes;
  ListT<AsxNodeC> m_rRoots;
  ListT<AsxCameraC> m_rCameras;
  ListT<AsxLightC> m_rLights;
  int32_t m_i32FrameSpeed = 0;
  int32_t m_i32TicksPerFrame = 0;
  int32_t m_i32FirstFrame = 0;
  int32_t m_i32LastFrame = 0;
};

namespace PluginClass {
extern SimpleClassDescC<AsxSceneC> ASX_SCENE_IMPORTER_DESC;
}  // namespace PluginClass
