#pragma once
// The "Render" group: the OpenGL render states an effect wants while it
// draws (lighting, shading, blending, alpha, depth and stencil tests, logic
// operation, colour masks, polygon offset, smoothing, line and point sizes,
// culling, normalisation) and optional buffer clears, as 48 animatable
// parameters. Most selections have a choice -1 "N/A" that leaves the GL
// state as it is.
//
// Use, once per frame: eval(t) with the effect's time, then at drawing time
// clear_buffers() and apply(). The device pushes and pops all GL attributes
// around the effects of a frame, so what apply() sets lasts until the next
// effect changes it or the frame ends.
//
// Persistent form (inside the owner's chunk), every chunk version 2: 0x1000
// the group head (name, flags), then one chunk per parameter in field order
// holding the parameter's own chunks (no type word), with the ids of
// render_group.cpp. Loading maps ids back to parameters and skips the rest.
//
// Ownership as every group of one chunk per parameter (ChunkedParamGroupC).
#include <cstdint>

#include "math/color.h"
#include "param/chunked_param_group.h"

class ParameterC;

// Fields in their fixed order (chunk order); get_param and get_member follow it.
enum RenderFieldE : int {
  RENDER_AMBIENT_COLOR,
  RENDER_LIGHTING,
  RENDER_FLAT_MODEL,
  RENDER_POLYGON_SMOOTH,
  RENDER_BLENDING,
  RENDER_SRC_BLEND,
  RENDER_DST_BLEND,
  RENDER_ALPHA_TEST,
  RENDER_ALPHA_FUNCTION,
  RENDER_ALPHA_COEF,
  RENDER_DEPTH_TEST,
  RENDER_DEPTH_FUNCTION,
  RENDER_SCISSOR_TEST,
  RENDER_STENCIL_TEST,
  RENDER_STENCIL_FUNCTION,
  RENDER_STENCIL_REF,
  RENDER_STENCIL_MASK,
  RENDER_STENCIL_SFAIL,
  RENDER_STENCIL_DPFAIL,
  RENDER_STENCIL_DPPASS,
  RENDER_LOGIC_OP,
  RENDER_LOGIC_OP_MODE,
  RENDER_CULL_FACE,
  RENDER_CULLING,
  RENDER_LINE_WIDTH,
  RENDER_POLYGON_OFFSET_FILL,
  RENDER_POLYGON_OFFSET_FACTOR,
  RENDER_POLYGON_OFFSET_UNITS,
  RENDER_NORMALIZE,
  RENDER_CLEAR_COLOR_BUFFER,
  RENDER_COLOR_VALUE,
  RENDER_RED_MASK,
  RENDER_GREEN_MASK,
  RENDER_BLUE_MASK,
  RENDER_ALPHA_MASK,
  RENDER_CLEAR_DEPTH_BUFFER,
  RENDER_DEPTH_VALUE,
  RENDER_DEPTH_MASK,
  RENDER_CLEAR_STENCIL_BUFFER,
  RENDER_STENCIL_VALUE,
  RENDER_POLYGON_OFFSET_LINE,
  RENDER_POLYGON_OFFSET_POINT,
  RENDER_LINE_SMOOTH,
  RENDER_POINT_SMOOTH,
  RENDER_LINE_STIPPLE,
  RENDER_POINT_SIZE,
  RENDER_LS_FACTOR,
  RENDER_LS_PATTERN,
  RENDER_FIELD_COUNT
};

// What eval() read, ready for apply(). -1 in a selection means "leave the
// GL state unchanged". Switches hold their value as a signed byte: 0 off,
// anything else but -1 on. Blend factors, comparison functions, stencil
// operations and the logic operation hold GL constants (a value outside its
// choice table is kept as read); the masks hold GL booleans (1 true, 0
// false).
struct RenderStateC {
  RgbaColorC m_rAmbientColor;
  int32_t m_i32Lighting = -1;
  int32_t m_i32FlatModel = -1;  // 1 flat, 0 smooth shading
  int32_t m_i32PolygonSmooth = -1;
  int32_t m_i32Blending = -1;
  int32_t m_i32SrcBlend = -1;
  int32_t m_i32DstBlend = -1;
  int32_t m_i32AlphaTest = -1;
  int32_t m_i32AlphaFunction = -1;
  float m_f32AlphaCoef = 0.0f;
  int32_t m_i32DepthTest = -1;
  int32_t m_i32DepthFunction = -1;
  int32_t m_i32ScissorTest = -1;
  int32_t m_i32StencilTest = -1;
  int32_t m_i32StencilFunction = -1;
  int32_t m_i32StencilRef = 0;
  int32_t m_i32StencilMask = -1;
  int32_t m_i32StencilSfail = -1;
  int32_t m_i32StencilDpfail = -1;
  int32_t m_i32StencilDppass = -1;
  int32_t m_i32LogicOp = -1;
  int32_t m_i32LogicOpMode = -1;
  int32_t m_i32CullFace = -1;
  int32_t m_i32Culling = -1;  // 0 culls back faces, 1 front faces
  float m_f32LineWidth = 1.0f;
  int32_t m_i32PolygonOffsetFill = -1;
  float m_f32PolygonOffsetFactor = 1.0f;
  float m_f32PolygonOffsetUnits = 1.0f;
  int32_t m_i32Normalize = -1;
  int32_t m_i32ClearColorBuffer = 0;
  RgbaColorC m_rColorValue;
  int32_t m_i32ColorMask[4] = {-1, -1, -1, -1};  // r, g, b, a
  int32_t m_i32ClearDepthBuffer = 0;
  float m_f32DepthValue = 1.0f;
  int32_t m_i32DepthMask = -1;
  int32_t m_i32ClearStencilBuffer = 0;
  int32_t m_i32StencilValue = 0;
  int32_t m_i32PolygonOffsetLine = -1;
  int32_t m_i32PolygonOffsetPoint = -1;
  int32_t m_i32LineSmooth = -1;
  int32_t m_i32PointSmooth = -1;
  int32_t m_i32LineStipple = -1;
  float m_f32PointSize = 1.0f;
  int32_t m_i32LsFactor = 1;
  uint16_t m_ui16LsPattern = 0;
};

class RenderGroupC : public ChunkedParamGroupC {
 public:
  // All parameters at their defaults, in field order; named "Render".
  RenderGroupC(EffectC* effect, int32_t group_id);

  // A default group with the same effect and id.
  RenderGroupC* create() const override;

  // Reads every parameter at `time` into the cached state.
  virtual void eval(int32_t time);
  // Clears the buffers the three clear switches select (within the current
  // scissor box, which is left alone).
  virtual void clear_buffers();
  // Sets the GL states from the cached state.
  virtual void apply();

  // The cached state; valid after the first eval.
  const RenderStateC& get_state() const { return m_rState; }

 private:
  RenderStateC m_rState;
};
