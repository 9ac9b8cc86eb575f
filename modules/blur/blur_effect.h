#pragma once
// Blur: copies what is already drawn inside its placed rectangle into a
// texture, blacks the area out and adds the copy back in several offset
// passes whose weights sum to one. With feedback, the previous frame's copy
// is blended over the area first, which leaves a fading trail.
//
// The copy texture is owned by the effect (deleted by the destructor unless
// the object is an undo copy) and needs the device's GL context current.
#include <cstdint>

#include "blur_plan.h"
#include "math/affine2.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "math/vec.h"
#include "param/grouped_effect.h"
#include "plugin/class_key.h"

class FloatParamC;
class IntParamC;
class Vec2ParamC;

inline const ClassKeyC BLUR_EFFECT_CLASS_ID{0xc7826fd6, 0x4ab048d8};

class BlurEffectC : public GroupedEffectC {
 public:
  BlurEffectC();
  ~BlurEffectC() override;

  BlurEffectC* create() const override { return new BlurEffectC(); }
  ClassKeyC get_class_id() const override { return BLUR_EFFECT_CLASS_ID; }
  const char* get_class_name() const override { return "Blur"; }
  void set_default_file(int32_t, FileHandleC*) override {}
  ParameterC* get_default_param(int role) override;
  // Even-odd test over the corners of the last eval_and_draw.
  bool hit_test(const Vec2C& point) override;
  // Reason 2 drops the copy texture (the GL context was replaced).
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  Rect2C get_bounding_box() const override { return m_rBoundingBox; }
  const void* get_transform() const override { return &m_rTransform; }

  // Placed corners: bottom-left, bottom-right, top-right, top-left.
  const Vec2C* get_corners() const { return m_rQuad.corners; }
  uint32_t get_texture() const { return m_ui32Texture; }
  uint32_t get_texture_width() const { return m_ui32TextureWidth; }
  uint32_t get_texture_height() const { return m_ui32TextureHeight; }
  bool has_previous_copy() const { return m_bHasPreviousCopy; }

 private:
  void delete_texture();
  void bind_params() override;
  // Makes (or re-makes, when the size changed) and binds the copy texture.
  void bind_copy_texture(uint32_t width, uint32_t height);
  // Feedback, copy, black-out and the passes of one frame.
  void draw_passes(const BlurPlanC& plan, float feedback);

  Vec2ParamC* m_pPosition;
  Vec2ParamC* m_pPivot;
  Vec2ParamC* m_pScale;
  FloatParamC* m_pSize;
  IntParamC* m_pDirection;
  FloatParamC* m_pFeedback;

  Affine2C m_rTransform;
  Rect2C m_rBoundingBox;
  PlacedQuadC m_rQuad;
  uint32_t m_ui32Texture = 0;
  uint32_t m_ui32TextureWidth = 0;
  uint32_t m_ui32TextureHeight = 0;
  int32_t m_i32CopyWidth = 0;
  int32_t m_i32CopyHeight = 0;
  bool m_bHasPreviousCopy = false;
  float m_f32PreviousTexRect[4] = {0, 0, 0, 0};  // s0, t0, s1, t1
  int32_t m_i32PreviousArea[4] = {0, 0, 0, 0};   // x, y, width, height in pixels
};
