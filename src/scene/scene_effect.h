#pragma once
// "Scene Effect": draws a "Scene" file's composition into a placed rectangle
// of the host layout. The rectangle is the composition's size, scaled and
// then moved by the "Transform" parameters; the composition's layers are
// drawn at the file time with the host's devices, its own layout mapped
// onto the rectangle, optionally over a fill of its layout colour.
//
// Groups and their chunks, all version 1: 0 "Transform" 0x2000,
// 1 "Attributes" 0x3000 (after the effect base in 0x1000).
#include <cstdint>

#include "math/affine2.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "param/grouped_effect.h"
#include "plugin/builtin_class_info.h"
#include "plugin/class_desc.h"

class CompositionC;
class FileParamC;
class IntParamC;
class Vec2ParamC;

// Half the side of the rectangle shown without a composition.
constexpr float SCENE_EFFECT_EMPTY_HALF_SIDE = 25.0f;

class SceneEffectC : public GroupedEffectC {
 public:
  SceneEffectC();

  SceneEffectC* create() const override { return new SceneEffectC(); }
  ClassKeyC get_class_id() const override { return SCENE_EFFECT_CLASS_ID; }
  const char* get_class_name() const override { return "Scene Effect"; }
  // Onto "Scene", with this effect's undo object lent for the call.
  void set_default_file(int32_t time, FileHandleC* file) override;
  // Position and Scale; null for other roles.
  ParameterC* get_default_param(int role) override;
  // Even-odd test over the corners of the last eval_and_draw.
  bool hit_test(const Vec2C& point) override { return m_rQuad.hit_test(point); }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  Rect2C get_bounding_box() const override { return m_rBoundingBox; }
  // An Affine2C.
  const void* get_transform() const override { return &m_rTransform; }

  // Placed corners of the last eval_and_draw: bottom-left, bottom-right,
  // top-right, top-left.
  const Vec2C* get_corners() const { return m_rQuad.corners; }

 private:
  void bind_params() override;
  // Maps the composition's layout onto the box and draws its layers.
  void draw_scene(const CompositionC& composition, int32_t file_time, int32_t clear_layout, DeviceListC* devices,
                  TimeBaseC* time_base) const;

  Vec2ParamC* m_pPosition;
  Vec2ParamC* m_pScale;
  FileParamC* m_pScene;
  IntParamC* m_pClearLayout;

  Affine2C m_rTransform;
  Rect2C m_rBoundingBox;
  PlacedQuadC m_rQuad;
};

namespace PluginClass {
extern SimpleClassDescC<SceneEffectC> SCENE_EFFECT_DESC;
}  // namespace PluginClass
