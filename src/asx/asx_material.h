#pragma once
// Material of a scene: colours, opacity and shine, each colour and the
// opacity optionally animated by a track, and the texture file it draws
// with (an imported file of the project, not owned).
#include <cstdint>
#include <memory>
#include <string>

#include "asx/asx_track.h"
#include "math/color.h"

class ChunkReaderC;
class ChunkWriterC;
class FileHandleC;

constexpr int ASX_TYPE_MATERIAL = 0x5000;

class AsxMaterialC {
 public:
  virtual ~AsxMaterialC() = default;
  virtual int get_type() const { return ASX_TYPE_MATERIAL; }

  // The tracks are owned; setting one destroys the one before.
  void set_opacity_track(std::unique_ptr<AsxFloatTrackC> track) { m_pOpacityTrack = std::move(track); }
  AsxFloatTrackC* get_opacity_track() const { return m_pOpacityTrack.get(); }
  void set_diffuse_track(std::unique_ptr<AsxVectorTrackC> track) { m_pDiffuseTrack = std::move(track); }
  AsxVectorTrackC* get_diffuse_track() const { return m_pDiffuseTrack.get(); }
  void set_ambient_track(std::unique_ptr<AsxVectorTrackC> track) { m_pAmbientTrack = std::move(track); }
  AsxVectorTrackC* get_ambient_track() const { return m_pAmbientTrack.get(); }
  void set_specular_track(std::unique_ptr<AsxVectorTrackC> track) { m_pSpecularTrack = std::move(track); }
  AsxVectorTrackC* get_specular_track() const { return m_pSpecularTrack.get(); }

  void set_ambient(const RgbaColorC& c) { m_cAmbient = c; }
  const RgbaColorC& get_ambient() const { return m_cAmbient; }
  void set_diffuse(const RgbaColorC& c) { m_cDiffuse = c; }
  const RgbaColorC& get_diffuse() const { return m_cDiffuse; }
  void set_specular(const RgbaColorC& c) { m_cSpecular = c; }
  const RgbaColorC& get_specular() const { return m_cSpecular; }
  void set_opacity(float v) { m_f32Opacity = v; }
  float get_opacity() const { return m_f32Opacity; }
  void set_shine(float v) { m_f32Shine = v; }
  float get_shine() const { return m_f32Shine; }
  void set_shine_factor(float v) { m_f32ShineFactor = v; }
  float get_shine_factor() const { return m_f32ShineFactor; }
  void set_texture_file(FileHandleC* file) { m_pTextureFile = file; }
  FileHandleC* get_texture_file() const { return m_pTextureFile; }
  // Known while importing only; not stored.
  void set_texture_name(const std::string& name) { m_sTextureName = name; }
  const std::string& get_texture_name() const { return m_sTextureName; }

  // 0x1001 version 2: the three colours as bytes (component × 255, cut to
  // 0..255), opacity, shine, shine factor, texture file index; then each
  // present track: 0x2000 diffuse, 0x2001 ambient, 0x2002 specular, 0x2003
  // opacity, version 2.
  uint32_t save(ChunkWriterC* writer) const;
  uint32_t load(ChunkReaderC* reader);
  // Colours (alpha 1) and opacity from the tracks present, in scene ticks.
  void evaluate(int32_t time);

 private:
  std::string m_sTextureName;
  std::unique_ptr<AsxFloatTrackC> m_pOpacityTrack;
  std::unique_ptr<AsxVectorTrackC> m_pAmbientTrack;
  std::unique_ptr<AsxVectorTrackC> m_pDiffuseTrack;
  std::unique_ptr<AsxVectorTrackC> m_pSpecularTrack;
  RgbaColorC m_cAmbient{1.0f, 1.0f, 1.0f, 1.0f};
  RgbaColorC m_cDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
  RgbaColorC m_cSpecular{1.0f, 1.0f, 1.0f, 1.0f};
  float m_f32Opacity = 1.0f;
  float m_f32Shine = 1.0f;
  float m_f32ShineFactor = 1.0f;
  FileHandleC* m_pTextureFile = nullptr;
};
