#pragma once
// RotoSphere: a sphere spinning about three axes at constant speeds, seen
// through a perspective whose window is the bounding box of a rectangle
// placed with the usual "Transform" parameters. In fill mode it is wrapped
// with an image from the project's files; in line and point mode it is a
// wire frame or a point cloud in the fill colour. The "Render" group decides
// blending, depth testing and buffer clears around the drawing.
//
// The sphere is generated in immediate mode every frame. Without an OpenGL
// device or viewport the placement (matrix, corners, box) is still worked
// out and no GL call is made.
//
// Groups and their chunks, all version 1: 0 "Transform" 0x2000,
// 1 "Attributes" 0x3000, 2 "Render" 0x4000, 3 "Effect" 0x5000.
#include <cstdint>

#include "effects/placement_params.h"
#include "math/affine2.h"
#include "math/color.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "math/vec.h"
#include "param/grouped_effect.h"
#include "plugin/builtin_class_info.h"
#include "plugin/class_desc.h"
#include "plugin/class_key.h"

class ColorParamC;
class FileParamC;
class FloatParamC;
class IntParamC;
class RenderGroupC;

// "Mode" values.
constexpr int32_t ROTOSPHERE_FILL = 0;
constexpr int32_t ROTOSPHERE_LINES = 1;
constexpr int32_t ROTOSPHERE_POINTS = 2;

class RotoSphereEffectC : public GroupedEffectC {
 public:
  RotoSphereEffectC();

  RotoSphereEffectC* create() const override { return new RotoSphereEffectC(); }
  ClassKeyC get_class_id() const override { return ROTOSPHERE_EFFECT_CLASS_ID; }
  const char* get_class_name() const override { return "RotoSphere"; }
  // Onto "Source", with this effect's undo object lent for the call.
  void set_default_file(int32_t time, FileHandleC* file) override;
  // Position, Rotation, Scale, Pivot; null for other roles.
  ParameterC* get_default_param(int role) override;
  // Even-odd test over the corners of the last eval_and_draw.
  bool hit_test(const Vec2C& point) override;
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  Rect2C get_bounding_box() const override { return m_rBoundingBox; }
  // An Affine2C.
  const void* get_transform() const override { return &m_rTransform; }

  // Placed corners of the last eval_and_draw: bottom-left, bottom-right,
  // top-right, top-left.
  const Vec2C* get_corners() const { return m_rQuad.corners; }
  int32_t get_last_time() const { return m_i32LastTime; }
  RenderGroupC* get_render_group() const { return m_pRenderGroup; }

 private:
  void bind_params() override;
  // The sphere of radius `radius` in the current "Mode".
  void draw_sphere(float radius) const;

  RenderGroupC* m_pRenderGroup;

  PlacementParamsC m_rPlacement;
  ColorParamC* m_pFillColor;
  FileParamC* m_pSource;
  FloatParamC* m_pAngle[3];
  FloatParamC* m_pSpeed[3];
  FloatParamC* m_pFov;
  FloatParamC* m_pSphereSize;
  FloatParamC* m_pSphereDistance;
  IntParamC* m_pMode;
  IntParamC* m_pSlices;
  IntParamC* m_pStacks;

  Affine2C m_rTransform;
  Rect2C m_rBoundingBox;
  int32_t m_i32LastTime = 0;
  PlacedQuadC m_rQuad;

  // The values of the last eval_and_draw.
  RgbaColorC m_rFillColor{0, 0, 0, 1};
  PlacementValuesC m_rPlacementValues;
  float m_f32Angle[3] = {0, 0, 0};
  float m_f32Speed[3] = {0, 0, 0};
  float m_f32Fov = 0;
  float m_f32SphereSize = 0;
  float m_f32SphereDistance = 0;
  int32_t m_i32Mode = 0;
  int32_t m_i32Slices = 0;
  int32_t m_i32Stacks = 0;
};

namespace PluginClass {
extern SimpleClassDescC<RotoSphereEffectC> ROTOSPHERE_EFFECT_DESC;
}  // namespace PluginClass
