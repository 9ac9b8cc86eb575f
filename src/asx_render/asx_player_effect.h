#pragma once
// "ASX Player": shows an imported scene in a placed rectangle of the layout.
// Effect time maps to scene ticks through "FPS"; "Camera" picks the camera,
// "Mode" the render mode; fog, lights and an optional border as set. Besides
// its five groups it exposes the scene's light groups and the nodes' custom
// attribute groups, so the effect's timeline animates them; those belong to
// the scene, and only the five are stored with the effect.
//
// Groups and chunks, all version 1, any order: 0x1000 the effect base,
// 0x2000 "Transform" (0), 0x3000 "Attributes" (1), 0x4000 "Render" (2),
// 0x5000 "Fog" (3), 0x6000 "Border" (4). The exposed groups follow from id 5
// on: lights in scene order, then node groups depth-first. They are listed
// again when "Scene" changes and on the first frame after a load.
#include <cstdint>
#include <vector>

#include "math/affine2.h"
#include "math/color.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "math/vec.h"
#include "param/grouped_effect.h"
#include "plugin/class_desc.h"

class AsxCameraC;
class AsxSceneC;
class BorderGroupC;
class ColorParamC;
class FileParamC;
class FloatParamC;
class IntParamC;
class RenderGroupC;
class Vec2ParamC;

// Group indices and parameter ids.
enum AsxPlayerGroupE : int { ASX_GROUP_TRANSFORM, ASX_GROUP_ATTRIBUTES, ASX_GROUP_RENDER, ASX_GROUP_FOG, ASX_GROUP_BORDER };
enum AsxPlayerTransformE : int32_t { ASX_PARAM_POSITION = 0, ASX_PARAM_SCALE = 1 };
enum AsxPlayerAttributeE : int32_t {
  ASX_PARAM_SIZE = 0,
  ASX_PARAM_FPS = 1,
  ASX_PARAM_CAMERA = 2,
  ASX_PARAM_MODE = 3,
  ASX_PARAM_WIRE_COLOR = 4,
  ASX_PARAM_SCENE = 5,
};
enum AsxPlayerFogE : int32_t {
  ASX_PARAM_FOG_MODE = 0,
  ASX_PARAM_FOG_COLOR = 1,
  ASX_PARAM_FOG_DENSITY = 2,
  ASX_PARAM_FOG_START = 3,
  ASX_PARAM_FOG_END = 4,
};
constexpr int ASX_PLAYER_FIXED_GROUPS = 5;

class AsxPlayerEffectC : public GroupedEffectC {
 public:
  AsxPlayerEffectC();
  // Destroys the five groups only; the exposed ones belong to the scene.
  ~AsxPlayerEffectC() override;

  AsxPlayerEffectC* create() const override { return new AsxPlayerEffectC(); }
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "ASX Player"; }
  // Into "Scene", with this effect's undo recorder lent for the call.
  void set_default_file(int32_t time, FileHandleC* file) override;
  // 1 "Position", 3 "Scale", null for other roles.
  ParameterC* get_default_param(int role) override;
  bool hit_test(const Vec2C& point) override;
  // Records the time context for the scene importer; nothing else.
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  Rect2C get_bounding_box() const override { return m_rBounds; }
  // An Affine2C.
  const void* get_transform() const override { return &m_mTransform; }
  // The model-view matrix right after the camera was placed (16 floats).
  const float* get_model_view() const { return m_af32ModelView; }
  // The groups as stored; then sets the flag that lists the exposed groups
  // again on the next frame.
  uint32_t load(ChunkReaderC* reader) override;

  // 5 fixed groups, then the light groups, then the node groups.
  int get_param_group_count() const override;
  ParamGroupC* get_param_group(int index) const override;

  // What "Attributes" does when one of its parameters changed: "Scene"
  // lists the exposed groups again and relabels "Camera"; "FPS" sets the
  // scene file's speed.
  void attributes_changed(int32_t param_id, int32_t time);

  // The current frame, as the last eval_and_draw left it.
  int32_t get_scene_ticks() const { return m_i32SceneTicks; }
  float get_aspect() const { return m_f32Aspect; }
  AsxCameraC* get_camera() const { return m_pCamera; }
  int32_t get_mode() const { return m_i32Mode; }
  const Vec2C* get_corners() const { return m_rCorners.corners; }
  const Vec3C& get_eye() const { return m_vEye; }
  RenderGroupC* get_render_group() const { return m_pRender; }
  BorderGroupC* get_border_group() const { return m_pBorder; }
  // The scene the "Scene" parameter holds at `time`, or null.
  AsxSceneC* scene_at(int32_t time) const;

 private:
  // The "Fog" group at effect time t.
  void eval_fog(int32_t t);
  void bind_params() override;
  void list_exposed_groups(int32_t time);
  void release_exposed_groups();

  Vec2ParamC* m_pPosition = nullptr;
  Vec2ParamC* m_pScale = nullptr;
  Vec2ParamC* m_pSize = nullptr;
  IntParamC* m_pFps = nullptr;
  IntParamC* m_pCameraParam = nullptr;
  IntParamC* m_pModeParam = nullptr;
  ColorParamC* m_pWireColor = nullptr;
  FileParamC* m_pScene = nullptr;
  IntParamC* m_pFogMode = nullptr;
  ColorParamC* m_pFogColor = nullptr;
  FloatParamC* m_pFogDensity = nullptr;
  FloatParamC* m_pFogStart = nullptr;
  FloatParamC* m_pFogEnd = nullptr;
  RenderGroupC* m_pRender = nullptr;
  BorderGroupC* m_pBorder = nullptr;

  std::vector<ParamGroupC*> m_rLightGroups;
  std::vector<ParamGroupC*> m_rNodeGroups;
  int32_t m_i32SceneTicks = 0;
  float m_f32Aspect = 1.0f;
  AsxCameraC* m_pCamera = nullptr;
  int32_t m_i32Mode = 0;
  RgbaColorC m_cWire{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t m_eFogMode = 0;
  RgbaColorC m_cFog{1.0f, 1.0f, 1.0f, 1.0f};
  float m_f32FogDensity = 0.05f;
  float m_f32FogStart = 100.0f;
  float m_f32FogEnd = 1000.0f;
  Affine2C m_mTransform;
  Rect2C m_rBounds;
  PlacedQuadC m_rCorners;
  Vec3C m_vEye;
  int32_t m_i32Time = 0;
  bool m_bJustLoaded = false;
  float m_af32ModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

namespace PluginClass {
extern SimpleClassDescC<AsxPlayerEffectC> ASX_PLAYER_EFFECT_DESC;
}
