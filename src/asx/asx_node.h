#pragma once
// Base of the scene's nodes: the tree of objects, helpers, procedural
// objects and camera placeholders, and of the cameras and lights that live
// in the scene's flat lists. A node owns its children and its custom
// attributes; the files it refers to belong to the project.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "math/mat4.h"
#include "math/vec.h"

class AsxAttributeGroupC;
class AsxNodeNamesC;
class AsxSceneC;
class ChunkReaderC;
class ChunkWriterC;
class FileHandleC;
class ParameterC;

constexpr int ASX_TYPE_OBJECT = 0x1000;
constexpr int ASX_TYPE_CAMERA = 0x2000;
constexpr int ASX_TYPE_LIGHT = 0x3000;
constexpr int ASX_TYPE_CAMERA_NODE = 0x4000;

class AsxNodeC {
 public:
  AsxNodeC();
  virtual ~AsxNodeC();
  AsxNodeC(const AsxNodeC&) = delete;
  AsxNodeC& operator=(const AsxNodeC&) = delete;

  virtual int get_type() const = 0;

  // Takes ownership; null is ignored.
  void add_child(AsxNodeC* child);
  int get_child_count() const { return static_cast<int>(m_rChildren.size()); }
  // Null out of range.
  AsxNodeC* get_child(int i) const;
  // Takes the child out of the list without destroying it; the caller owns
  // the returned node (null out of range).
  AsxNodeC* remove_child(int i);

  // Makes the group on first use (named after the node), gives the
  // parameter the group's current count as id and the group as parent, and
  // appends it (owned). Null is ignored.
  void add_attribute(ParameterC* param);
  int get_attribute_count() const;
  ParameterC* get_attribute(int i) const;
  // Destroys the parameter; out of range does nothing.
  void remove_attribute(int i);
  // First attribute whose name equals `name` ignoring ASCII case; -1 if none.
  int find_attribute(const char* name) const;
  AsxAttributeGroupC* get_attribute_group() const { return m_pAttributes.get(); }
  // Takes ownership (null removes the group).
  void set_attribute_group(AsxAttributeGroupC* group);
  // Exchanges the two nodes' groups (re-import keeping the old attributes).
  void swap_attribute_group(AsxNodeC& other) { std::swap(m_pAttributes, other.m_pAttributes); }

  // Null is ignored.
  void add_file_ref(FileHandleC* file);
  int get_file_ref_count() const { return static_cast<int>(m_apFileRefs.size()); }
  FileHandleC* get_file_ref(int i) const;
  void remove_file_ref(int i);

  void set_name(const std::string& name) { m_sName = name; }
  const std::string& get_name() const { return m_sName; }
  void set_parent_name(const std::string& name) { m_sParentName = name; }
  const std::string& get_parent_name() const { return m_sParentName; }
  void set_matrix(const Mat4C& m) { m_mMatrix = m; }
  const Mat4C& get_matrix() const { return m_mMatrix; }
  uint8_t get_kind() const { return m_ui8Kind; }
  void set_kind(uint8_t kind) { m_ui8Kind = kind; }
  int32_t get_index() const { return m_i32Index; }
  void set_index(int32_t index) { m_i32Index = index; }
  AsxSceneC* get_scene() const { return m_pScene; }
  void set_scene(AsxSceneC* scene) { m_pScene = scene; }

  // Own position part plus the world offset of the parent found by name
  // (depth-first through `roots`, each root before its children). Only
  // positions add up. A chain of parents that loops back counts each node
  // of the loop once.
  Vec3C get_world_offset(std::span<AsxNodeC* const> roots, int32_t time) const;
  // The same with the names looked up in `names` (built once per tree).
  Vec3C get_world_offset(const AsxNodeNamesC& names, int32_t time) const;

  virtual uint32_t save(ChunkWriterC* writer) = 0;
  virtual uint32_t load(ChunkReaderC* reader) = 0;
  // The node is complete (end of its block when importing, end of a load).
  virtual void finish() {}
  // Tracks at the scene ticks, engine parameters at the effect time.
  virtual void evaluate(int32_t scene_ticks, int32_t effect_time) = 0;

 protected:
  // What get_world_offset adds for this node itself.
  virtual Vec3C get_own_offset(int32_t) const { return {}; }
  // The base data: 0x1000 (name, parent name, kind), 0x2000 (the attribute
  // group, when there is one) and 0x3000 (file references), version 2, as
  // the chunks inside the chunk the class opens for them.
  uint32_t save_base(ChunkWriterC* writer) const;
  uint32_t load_base(ChunkReaderC* reader);

 private:
  std::vector<std::unique_ptr<AsxNodeC>> m_rChildren;
  std::string m_sName;
  std::string m_sParentName;
  int32_t m_i32Index = 0;
  Mat4C m_mMatrix = Mat4C::zero();
  uint8_t m_ui8Kind = 0;
  std::unique_ptr<AsxAttributeGroupC> m_pAttributes;
  // Loading registers the addresses of these slots for file patching, so the
  // list is sized once per load and not grown before the patches are applied.
  std::vector<FileHandleC*> m_apFileRefs;
  AsxSceneC* m_pScene = nullptr;
};
