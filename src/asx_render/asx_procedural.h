#pragma once
// The procedural object kinds: sprites facing the camera at every mesh
// vertex (billboard), flowing threads of sprites (stream), a mesh deformed
// over time (warp), a seeded point cloud (pnoise), line markers at every
// face corner (crossarray) and a mesh textured from an animated file
// (texture). Each finds its settings among the node's custom attributes by
// name when the node is complete and reads them at every evaluation at the
// effect time; a missing attribute, or one of another type, leaves the
// setting as it was. Drawing happens under the node's transform and the
// state the render mode has set.
//
// The geometry is worked out in plain functions (below the classes) so it
// can be checked without GL; the draw operations only hand it to GL.
#include <cstdint>
#include <vector>

#include "asx/asx_object.h"
#include "effects/shown_picture.h"
#include "io/function_ref.h"
#include "math/color.h"
#include "math/vec.h"

// What one procedural object draws at most a frame, whatever its (keyable)
// settings ask: a stream's flares times threads, a point cloud's density.
constexpr int32_t ASX_STREAM_MAX_SPRITES = 1 << 18;
constexpr int32_t ASX_PNOISE_MAX_POINTS = 1 << 20;

class CrtRandomC;
class ParameterC;

// A kind with settings taken from custom attributes.
class AsxProceduralC : public AsxObjectC {
 public:
  // Every setting's attribute index by name (first match, ignoring case;
  // -1 when absent).
  void finish() override;
  // The plain evaluation, then every setting whose attribute has its type.
  void evaluate(int32_t scene_ticks, int32_t effect_time) override;
  // The attribute index of a setting (-1 none), for tests and tools.
  int32_t get_setting_index(const char* name) const;

 protected:
  enum class SettingKindE { INT, FLAG, INT_AS_FLOAT, FLOAT, COLOR, FILE_HANDLE };
  // The attribute type a setting of `kind` reads.
  static int32_t param_type_of(SettingKindE kind);
  // `value` points into the derived object and lives as long as it does
  // (a FILE_HANDLE setting's is a ShownPictureC, filled by update_pictures).
  void add_setting(const char* name, SettingKindE kind, void* value);
  // How the kinds' pictures are bound (TEXTURE_* flags).
  static constexpr uint32_t SPRITE_TEXTURE_FLAGS = 0x28;
  // Every FILE_HANDLE setting's picture at the frame's effect time, brought
  // to the file's own time, for this frame's draw_array to take.
  void update_pictures(const AsxDrawContextC& dc) override;
  // The attribute behind a setting. An index that no longer names the
  // setting's attribute (the group was exchanged by a re-import) is
  // resolved again by name, so it never reads a stranger or past the list.
  ParameterC* setting_param(const char* name);

 private:
  struct SettingC {
    const char* m_sName;
    SettingKindE m_eKind;
    void* m_pValue;
    int32_t m_i32Index = -1;
  };
  ParameterC* resolve(SettingC& setting);
  std::vector<SettingC> m_rSettings;
};

class AsxBillboardC : public AsxProceduralC {
 public:
  AsxBillboardC();
  // Refills (the morph flag stays set) under the current model-view, then draws.
  void draw_array(const AsxDrawContextC& dc) override;
  // Four array vertices per mesh vertex, as quads.
  void build_array() override;
  // Sprite corners at the current model-view; sets "color_" as the current
  // colour when "color_on".
  void fill_array(const AsxDrawContextC& dc) override;
  // The fill itself, for a given model-view matrix (column-major).
  void fill_for(const float model_view[16]);

  bool m_bColorOn = false;
  RgbaColorC m_cColor{1, 1, 1, 1};
  float m_f32SizeX = 100.0f;
  float m_f32SizeY = 100.0f;
  float m_f32Angle = 0.0f;
};

class AsxStreamC : public AsxProceduralC {
 public:
  AsxStreamC();
  // Threads of quads in immediate mode.
  void draw_array(const AsxDrawContextC& dc) override;
  // Immediate mode keeps no array.
  void build_array() override { free_array(); }
  void fill_array(const AsxDrawContextC&) override {}
  // Every sprite's four corners for the current settings at effect time
  // `time`, seen with sprite axes `right` and `up`, handed over one sprite
  // at a time (however many the settings ask for, nothing is stored).
  void for_each_quad(int32_t time, const Vec3C& right, const Vec3C& up, CrtRandomC& random,
                     FunctionRefC<void(const Vec3C* corners)> visit) const;
  // All of them in one list (tests).
  std::vector<Vec3C> build_quads(int32_t time, const Vec3C& right, const Vec3C& up, CrtRandomC& random) const;

  int32_t m_i32Flares = 100;
  int32_t m_i32Speed = 40;
  int32_t m_i32Threads = 8;
  bool m_bColorOn = false;
  RgbaColorC m_cColor{1, 1, 1, 1};
  float m_f32SizeX = 100.0f;
  float m_f32SizeY = 100.0f;
  float m_f32Angle = 0.0f;
  float m_f32Length = 500.0f;
  float m_f32Radius = 1.0f;
  ShownPictureC m_rTexture;  // this frame's, taken by draw_array
  float m_f32TimeScale = 1.0f;
  float m_f32TimeShift = 0.0f;
  // Drawn from the shared generator at construction; not stored.
  int32_t m_i32Seed = 0;
};

class AsxWarpC : public AsxProceduralC {
 public:
  AsxWarpC();
  // The plain fill with every position deformed around the origin.
  void fill_array(const AsxDrawContextC& dc) override;
  // The deformed position of `p` at effect time `time`.
  Vec3C warp(const Vec3C& p, int32_t time) const;

  int32_t m_i32Function = 1;
  Vec3C m_vOrigin;
  int32_t m_i32TimeShift = 0;
  float m_f32Speed = 1.0f;
  float m_af32Params[8] = {};
};

class AsxPNoiseC : public AsxProceduralC {
 public:
  AsxPNoiseC();
  void draw_array(const AsxDrawContextC& dc) override;
  void build_array() override { free_array(); }
  void fill_array(const AsxDrawContextC&) override {}
  // The cloud's points one at a time; reseeds `random` and leaves it where
  // the points end.
  void for_each_point(CrtRandomC& random, FunctionRefC<void(const Vec3C&)> visit) const;
  // All of them in one list (tests).
  std::vector<Vec3C> build_points(CrtRandomC& random) const;

  int32_t m_i32ScaleX = 100;
  int32_t m_i32ScaleY = 100;
  int32_t m_i32ScaleZ = 0;
  int32_t m_i32Seed = 0;
  int32_t m_i32Density = 100;
  RgbaColorC m_cColor{1, 1, 1, 1};
};

class AsxCrossArrayC : public AsxProceduralC {
 public:
  AsxCrossArrayC();
  void draw_array(const AsxDrawContextC& dc) override;
  void build_array() override { free_array(); }
  void fill_array(const AsxDrawContextC&) override {}

  RgbaColorC m_cColor{1, 1, 1, 1};
  float m_f32Size = 1.0f;
  int32_t m_i32Type = 0;
};

class AsxTextureObjectC : public AsxProceduralC {
 public:
  AsxTextureObjectC();
  // Binds the "texture" file's picture, then the plain drawing.
  void draw_array(const AsxDrawContextC& dc) override;
  // Only the plain evaluation: the file is looked up by update_pictures.
  void evaluate(int32_t scene_ticks, int32_t effect_time) override { AsxObjectC::evaluate(scene_ticks, effect_time); }

 private:
  ShownPictureC m_rTexture;  // this frame's, taken by draw_array
};

// ---- geometry --------------------------------------------------------------

// Sprite axes from a model-view matrix (column-major): right and up as the
// camera sees them, turned by `degrees` (clockwise as seen from the camera).
void sprite_axes(const float model_view[16], float degrees, Vec3C* right, Vec3C* up);
// The four corners A, B, C, D (texture coordinates (0, 0), (1, 0), (1, 1),
// (0, 1)) of a sprite of half sizes (sx, sy).
void sprite_corners(const Vec3C& right, const Vec3C& up, float sx, float sy, Vec3C out[4]);
// The vertices of a cross-array marker of `type` (0..7) at p with half size
// s, appended to `out`; other types append nothing. Type 0 is a point, the
// others pairs of line ends.
void cross_marker(int32_t type, const Vec3C& p, float s, std::vector<Vec3C>& out);
// Offsets of the stream's threads (x, z), 16 of them.
Vec2C stream_thread_offset(int32_t thread);
