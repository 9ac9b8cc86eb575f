#pragma once
// Object node: geometry, helper or procedural object. Position, rotation,
// scale and scale axis, each optionally animated by a track; indices of its
// material and its (shared) mesh in the scene; morph targets blended into
// the mesh by a morph track.
#include <cstdint>
#include <memory>
#include <vector>

#include "asx/asx_morph_track.h"
#include "asx/asx_node.h"
#include "asx/asx_rot_track.h"
#include "asx/asx_track.h"
#include "asx/asx_vertex_array.h"
#include "math/color.h"
#include "math/quaternion.h"

struct AsxDrawContextC;
class AsxMeshC;

class AsxObjectC : public AsxNodeC {
 public:
  int get_type() const override { return ASX_TYPE_OBJECT; }

  void set_position(const Vec3C& v) { m_vPosition = v; }
  const Vec3C& get_position() const { return m_vPosition; }
  void set_scale(const Vec3C& v) { m_vScale = v; }
  const Vec3C& get_scale() const { return m_vScale; }
  void set_scale_axis(const QuaternionC& q) { m_qScaleAxis = q; }
  const QuaternionC& get_scale_axis() const { return m_qScaleAxis; }
  void set_rotation(const QuaternionC& q) { m_qRotation = q; }
  const QuaternionC& get_rotation() const { return m_qRotation; }

  // Tracks are owned; setting one destroys the one before.
  void set_pos_track(std::unique_ptr<AsxVectorTrackC> t) { m_pPosTrack = std::move(t); }
  AsxVectorTrackC* get_pos_track() const { return m_pPosTrack.get(); }
  void set_rot_track(std::unique_ptr<AsxRotTrackC> t) { m_pRotTrack = std::move(t); }
  AsxRotTrackC* get_rot_track() const { return m_pRotTrack.get(); }
  void set_scale_track(std::unique_ptr<AsxVectorTrackC> t) { m_pScaleTrack = std::move(t); }
  AsxVectorTrackC* get_scale_track() const { return m_pScaleTrack.get(); }
  void set_scale_axis_track(std::unique_ptr<AsxRotTrackC> t) { m_pScaleAxisTrack = std::move(t); }
  AsxRotTrackC* get_scale_axis_track() const { return m_pScaleAxisTrack.get(); }
  void set_morph_track(std::unique_ptr<AsxMorphTrackC> t) { m_pMorphTrack = std::move(t); }
  AsxMorphTrackC* get_morph_track() const { return m_pMorphTrack.get(); }
  bool has_morph_track() const { return m_pMorphTrack != nullptr; }

  void set_wire_color(const RgbaColorC& c) { m_cWireColor = c; }
  const RgbaColorC& get_wire_color() const { return m_cWireColor; }
  void set_mesh_index(int32_t i) { m_i32Mesh = i; }
  int32_t get_mesh_index() const { return m_i32Mesh; }
  void set_material_index(int32_t i) { m_i32Material = i; }
  int32_t get_material_index() const { return m_i32Material; }
  void set_helper_class(uint8_t c) { m_ui8HelperClass = c; }
  uint8_t get_helper_class() const { return m_ui8HelperClass; }

  // Null out of range.
  const std::vector<Vec3C>* get_morph_target(int i) const;
  std::vector<std::vector<Vec3C>>& get_morph_targets() { return m_rMorphTargets; }
  const std::vector<std::vector<Vec3C>>& get_morph_targets() const { return m_rMorphTargets; }

  bool is_morph_dirty() const { return m_bMorphDirty; }
  void set_morph_dirty(bool dirty) { m_bMorphDirty = dirty; }

  // Evaluates at time 0 first, so the stored static values are those at the
  // start. Chunks: 0x1000 base, 0x1001 transform and wire colour (68 bytes),
  // 0x1003 material, 0x1006 mesh, 0x2000..0x2004 the tracks present, 0x1005
  // the morph targets after a morph track; version 1 throughout.
  uint32_t save(ChunkWriterC* writer) override;
  // Calls finish() after a successful load.
  uint32_t load(ChunkReaderC* reader) override;
  // The tracks present at the scene ticks. The morph track writes into the
  // mesh only through the scene, which owns the meshes.
  void evaluate(int32_t scene_ticks, int32_t effect_time) override;

  // Drawing, inside the scene drawing with the GL context current
  // (asx_object_draw.cpp). The procedural kinds replace some of these.
  virtual void prepare_draw() {}
  // Brings the pictures the object shows to the frame's time. Called for
  // every object before the scene sets its camera: bringing a scene's live
  // picture up to date draws a whole composition in between.
  virtual void update_pictures(const AsxDrawContextC&) {}
  // When the array is dirty or the morph flag is set: builds it if there is
  // none, fills it and clears the dirty flag (the morph flag stays, so a
  // morphing object refills every frame).
  virtual void update_array(const AsxDrawContextC& dc);
  // Draws the array when there is one.
  virtual void draw_array(const AsxDrawContextC& dc);
  // Frees an old array and lays out a new one for the mesh.
  virtual void build_array();
  // Releases the array; the next update builds it again.
  virtual void free_array();
  // One array vertex per vertex index of the mesh.
  virtual void fill_array(const AsxDrawContextC& dc);
  const AsxVertexArrayC& get_array() const { return m_rArray; }
  bool is_array_dirty() const { return m_bArrayDirty; }
  // The scene's mesh at the mesh index (mesh 0 out of range); null outside a scene.
  AsxMeshC* get_mesh() const;

 protected:
  AsxVertexArrayC& array() { return m_rArray; }

  Vec3C get_own_offset(int32_t time) const override {
    return m_pPosTrack ? m_pPosTrack->evaluate(time) : m_vPosition;
  }

 private:
  // Chunk readers of load: the placement, and the morph targets (sized only
  // as far as the chunk holds vertices).
  uint32_t load_transform(ChunkReaderC* reader);
  uint32_t load_morph_targets(ChunkReaderC* reader);
  Vec3C m_vPosition;
  Vec3C m_vScale;
  QuaternionC m_qScaleAxis;
  QuaternionC m_qRotation;
  std::unique_ptr<AsxVectorTrackC> m_pPosTrack;
  std::unique_ptr<AsxRotTrackC> m_pRotTrack;
  std::unique_ptr<AsxVectorTrackC> m_pScaleTrack;
  std::unique_ptr<AsxRotTrackC> m_pScaleAxisTrack;
  RgbaColorC m_cWireColor{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t m_i32Material = 0;
  uint8_t m_ui8HelperClass = 0;
  int32_t m_i32Mesh = 0;
  std::vector<std::vector<Vec3C>> m_rMorphTargets;
  std::unique_ptr<AsxMorphTrackC> m_pMorphTrack;
  bool m_bMorphDirty = false;
  AsxVertexArrayC m_rArray;
  bool m_bArrayDirty = true;
};
