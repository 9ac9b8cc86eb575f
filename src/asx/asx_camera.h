#pragma once
// Cameras of a scene (in the scene's camera list) and the nodes that stand
// for them in the tree.
#include <cstdint>
#include <memory>

#include "asx/asx_node.h"
#include "asx/asx_track.h"

class AsxCameraC : public AsxNodeC {
 public:
  int get_type() const override { return ASX_TYPE_CAMERA; }

  void set_position(const Vec3C& v) { m_vPosition = v; }
  const Vec3C& get_position() const { return m_vPosition; }
  void set_target(const Vec3C& v) { m_vTarget = v; }
  const Vec3C& get_target() const { return m_vTarget; }
  void set_roll(float radians) { m_f32Roll = radians; }
  float get_roll() const { return m_f32Roll; }
  // Radians, across the width of the drawing rectangle.
  void set_fov(float radians) { m_f32Fov = radians; }
  float get_fov() const { return m_f32Fov; }
  void set_near(float v) { m_f32Near = v; }
  float get_near() const { return m_f32Near; }
  void set_far(float v) { m_f32Far = v; }
  float get_far() const { return m_f32Far; }
  void set_pos_track(std::unique_ptr<AsxVectorTrackC> t) { m_pPosTrack = std::move(t); }
  AsxVectorTrackC* get_pos_track() const { return m_pPosTrack.get(); }
  void set_target_track(std::unique_ptr<AsxVectorTrackC> t) { m_pTargetTrack = std::move(t); }
  AsxVectorTrackC* get_target_track() const { return m_pTargetTrack.get(); }
  void set_roll_track(std::unique_ptr<AsxFloatTrackC> t) { m_pRollTrack = std::move(t); }
  AsxFloatTrackC* get_roll_track() const { return m_pRollTrack.get(); }
  // The target's matrix from the scene file; not stored.
  void set_target_matrix(const Mat4C& m) { m_mTargetMatrix = m; }
  const Mat4C& get_target_matrix() const { return m_mTargetMatrix; }

  // 0x1000 base, 0x1001 position, target, roll, fov, near, far (40 bytes),
  // 0x2000..0x2002 the tracks present; version 2 throughout.
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;
  void evaluate(int32_t scene_ticks, int32_t effect_time) override;

 private:
  Vec3C m_vPosition;
  Vec3C m_vTarget{0.0f, 0.0f, 1.0f};
  float m_f32Roll = 0.0f;
  float m_f32Fov = 0.0f;
  float m_f32Near = 0.0f;
  float m_f32Far = 1.0f;
  std::unique_ptr<AsxVectorTrackC> m_pPosTrack;
  std::unique_ptr<AsxVectorTrackC> m_pTargetTrack;
  std::unique_ptr<AsxFloatTrackC> m_pRollTrack;
  Mat4C m_mTargetMatrix = Mat4C::zero();
};

class AsxCameraNodeC : public AsxNodeC {
 public:
  int get_type() const override { return ASX_TYPE_CAMERA_NODE; }
  void set_camera_index(int32_t i) { m_i32Camera = i; }
  int32_t get_camera_index() const { return m_i32Camera; }

  // 0x1000 base, 0x1001 camera index; version 1.
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;
  void evaluate(int32_t, int32_t) override {}

 private:
  int32_t m_i32Camera = 0;
};
