#pragma once
// Lights of a scene (in the scene's light list, not in the tree). Their
// switch, colours, intensity and attenuation are engine parameters in a
// "Light: <name>" group, animated on the effect's timeline; only the
// position comes from the scene's own track.
#include <cstdint>
#include <memory>

#include "asx/asx_node.h"
#include "asx/asx_track.h"
#include "math/color.h"
#include "param/chunked_param_group.h"

// Chunks, version 1: 0x1000 head, 0x3000 "Enabled", 0x2001 "Diffuse",
// 0x2002 "Specular", 0x4000 "Intensity", 0x5000 "Constant Attenuation",
// 0x6000 "Linear Attenuation", 0x7000 "Quadratic Attenuation".
class AsxLightGroupC : public ChunkedParamGroupC {
 public:
  explicit AsxLightGroupC(const char* light_name, EffectC* effect = nullptr, int32_t group_id = 0);
  AsxLightGroupC* create() const override;

  // Caches the switch and, when on, the other values at `time`; when off
  // they keep what they held.
  void eval(int32_t time);
  bool is_enabled() const { return m_bEnabled; }
  const RgbaColorC& get_diffuse() const { return m_cDiffuse; }
  const RgbaColorC& get_specular() const { return m_cSpecular; }
  float get_intensity() const { return m_f32Intensity; }
  float get_constant_attenuation() const { return m_f32Constant; }
  float get_linear_attenuation() const { return m_f32Linear; }
  float get_quadratic_attenuation() const { return m_f32Quadratic; }

 private:
  AsxLightGroupC(EffectC* effect, int32_t group_id);

  bool m_bEnabled = true;
  RgbaColorC m_cDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
  RgbaColorC m_cSpecular{1.0f, 1.0f, 1.0f, 1.0f};
  float m_f32Intensity = 1.0f;
  float m_f32Constant = 1.0f;
  float m_f32Linear = 0.0f;
  float m_f32Quadratic = 0.0f;
};

class AsxLightC : public AsxNodeC {
 public:
  int get_type() const override { return ASX_TYPE_LIGHT; }

  void set_position(const Vec3C& v) { m_vPosition = v; }
  const Vec3C& get_position() const { return m_vPosition; }
  void set_diffuse(const RgbaColorC& c) { m_cDiffuse = c; }
  const RgbaColorC& get_diffuse() const { return m_cDiffuse; }
  void set_specular(const RgbaColorC& c) { m_cSpecular = c; }
  const RgbaColorC& get_specular() const { return m_cSpecular; }
  int get_enabled() const { return m_iEnabled; }
  float get_intensity() const { return m_f32Intensity; }
  float get_constant_attenuation() const { return m_f32Constant; }
  float get_linear_attenuation() const { return m_f32Linear; }
  float get_quadratic_attenuation() const { return m_f32Quadratic; }
  void set_pos_track(std::unique_ptr<AsxVectorTrackC> t) { m_pPosTrack = std::move(t); }
  AsxVectorTrackC* get_pos_track() const { return m_pPosTrack.get(); }
  AsxLightGroupC* get_light_group() const { return m_pGroup.get(); }
  // Takes ownership.
  void set_light_group(AsxLightGroupC* group) { m_pGroup.reset(group); }
  // A new group named after the light as it is named now.
  void create_light_group() { m_pGroup = std::make_unique<AsxLightGroupC>(get_name().c_str()); }

  // 0x1000 base, 0x1001 position, 0x2000 position track (when present),
  // 0x3000 light group (when present); version 2.
  uint32_t save(ChunkWriterC* writer) override;
  // Makes the group before reading (the stored head then restores its name)
  // and evaluates the light at time 0 afterwards.
  uint32_t load(ChunkReaderC* reader) override;
  // The group's values at the effect time, the position at the scene ticks.
  void evaluate(int32_t scene_ticks, int32_t effect_time) override;

 private:
  int m_iEnabled = 1;
  Vec3C m_vPosition;
  RgbaColorC m_cDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
  RgbaColorC m_cSpecular{1.0f, 1.0f, 1.0f, 1.0f};
  float m_f32Intensity = 1.0f;
  float m_f32Constant = 1.0f;
  float m_f32Linear = 0.0f;
  float m_f32Quadratic = 0.0f;
  std::unique_ptr<AsxVectorTrackC> m_pPosTrack;
  std::unique_ptr<AsxLightGroupC> m_pGroup;
};
