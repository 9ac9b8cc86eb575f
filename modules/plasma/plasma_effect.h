#pragma once
// Plasma: a placed rectangle drawn as a grid of 40 x 30 textured cells whose
// texture coordinates are bent every frame (see plasma_grid.h), showing an
// image from the file list or a plain colour, blended in one of three modes.
// Nothing but the parameters lasts from one frame to the next.
//
// Groups (indices as in plasma_group.h) and their chunks, all version 1, in
// saving order: "Transform" 0x2000, "Attributes" 0x6000, "Ripple" 0x3000,
// "Warp" 0x4000, "Rotation" 0x5000.
#include <cstdint>

#include "math/affine2.h"
#include "math/color.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "math/vec.h"
#include "param/grouped_effect.h"
#include "plasma_grid.h"
#include "plasma_group.h"
#include "plugin/class_key.h"

inline const ClassKeyC PLASMA_EFFECT_CLASS_ID{0, 101};

class PlasmaEffectC : public GroupedEffectC {
 public:
  PlasmaEffectC();

  PlasmaEffectC* create() const override { return new PlasmaEffectC(); }
  ClassKeyC get_class_id() const override { return PLASMA_EFFECT_CLASS_ID; }
  const char* get_class_name() const override { return "Plasma Effect"; }
  // Sets "Image", lending the effect's undo recorder to the parameter.
  void set_default_file(int32_t time, FileHandleC* file) override;
  ParameterC* get_default_param(int role) override;
  // Even-odd test over the corners of the last eval_and_draw.
  bool hit_test(const Vec2C& point) override { return m_rQuad.hit_test(point); }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  Rect2C get_bounding_box() const override { return m_rBoundingBox; }
  const void* get_transform() const override { return &m_rTransform; }

  // Placed corners: bottom-left, bottom-right, top-right, top-left.
  const Vec2C* get_corners() const { return m_rQuad.corners; }
  // What the last frame drew with.
  const RgbaColorC& get_color() const { return m_rColor; }
  int32_t get_render_mode() const { return m_i32RenderMode; }
  const PlasmaWarpC& get_warp() const { return m_rWarp; }

 private:
  // Reads colour, mode and distortions at `t` into the last-frame values.
  void read_frame_values(int32_t t, const Vec2C& size);

  Affine2C m_rTransform;
  Rect2C m_rBoundingBox;
  PlacedQuadC m_rQuad;
  RgbaColorC m_rColor{0, 0, 0, 1};
  int32_t m_i32RenderMode = 0;
  PlasmaWarpC m_rWarp;
};
