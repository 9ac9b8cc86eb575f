#pragma once
// X-Image: one image as a textured, tinted quad, placed by the "Transform"
// group (position, pivot, rotation, scale and a shift for each corner),
// optionally framed by a solid border, drawn under the render-state group
// and repeated as a trail of time-shifted copies by the motion-trail group.
// Without an image it draws a plain 50 x 50 quad in the fill colour.
//
// The quad list, bounding box, selection and transform are rebuilt by every
// eval_and_draw; nothing but the parameters outlives a frame.
//
// Persistent form, all chunks version 1, any order: 0x1000 the effect base,
// 0x2000 "Transform", 0x3000 "Attributes", 0x4000 the render-state group,
// 0x5000 the border group, 0x6000 the motion-trail group; the groups'
// indices follow that order. Saving returns the writer's final status.
#include <cstdint>
#include <vector>

#include "effects/placement_params.h"
#include "math/affine2.h"
#include "math/color.h"
#include "math/crt_random.h"
#include "math/placed_quad.h"
#include "math/rect.h"
#include "math/vec.h"
#include "param/grouped_effect.h"
#include "plugin/class_desc.h"

class TrailGroupC;
class BorderGroupC;
class ColorParamC;
class FileParamC;
class TextureSourceC;
class IntParamC;
class RenderGroupC;
class Vec2ParamC;

// One drawn copy: the image's corners, the border's corners (both
// bottom-left first) and the copy's colour.
struct ImageQuadC {
  PlacedQuadC m_rImage;
  PlacedQuadC m_rBorder;
  RgbaColorC m_rColor;
};

class XImageEffectC : public GroupedEffectC {
 public:
  XImageEffectC();

  XImageEffectC* create() const override { return new XImageEffectC(); }
  ClassKeyC get_class_id() const override;
  const char* get_class_name() const override { return "X-Image"; }
  // Into "Image Source", with the effect's undo recorder lent for the call.
  void set_default_file(int32_t time, FileHandleC* file) override;
  // 1 "Position", 2 "Rotation", 3 "Scale", 4 "Pivot".
  ParameterC* get_default_param(int role) override;
  // Inside the image corners of the first quad of the last frame.
  bool hit_test(const Vec2C& point) override;
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override;
  // Empty (min above max) when the last frame had no visible copy.
  Rect2C get_bounding_box() const override { return m_rBoundingBox; }
  // The Transform group's matrix of the last copy placed.
  const void* get_transform() const override { return &m_rTransform; }

  // The quads of the last frame, in drawing order.
  const std::vector<ImageQuadC>& get_quads() const { return m_vQuads; }
  int32_t get_selection() const { return m_i32Selection; }
  RenderGroupC* get_render_group() const { return m_pRenderGroup; }
  BorderGroupC* get_border_group() const { return m_pBorderGroup; }
  TrailGroupC* get_trail_group() const { return m_pTrailGroup; }

 private:
  void bind_params() override;
  // Works out the quad list and the bounding box for time t; the trail's
  // random steps come from `random`, seeded with t.
  void build_quads(int32_t t, const Vec2C& half, CrtRandomC& random);
  // The texture coordinates of the corners: the whole picture, or the map
  // "Selection" names when there is an image and a maps file.
  void texture_coordinates(int32_t t, const TextureSourceC* image, Vec2C out[4]) const;

  RenderGroupC* m_pRenderGroup = nullptr;
  BorderGroupC* m_pBorderGroup = nullptr;
  TrailGroupC* m_pTrailGroup = nullptr;

  PlacementParamsC m_rPlacement;
  Vec2ParamC* m_pShift[4] = {};  // bottom-left, bottom-right, top-right, top-left
  ColorParamC* m_pFillColor = nullptr;
  FileParamC* m_pImageSource = nullptr;
  FileParamC* m_pImageMaps = nullptr;
  IntParamC* m_pSelection = nullptr;

  Affine2C m_rTransform;
  Rect2C m_rBoundingBox;
  int32_t m_i32Selection = -1;
  std::vector<ImageQuadC> m_vQuads;
};

namespace PluginClass {
extern SimpleClassDescC<XImageEffectC> XIMAGE_EFFECT_DESC;
}
