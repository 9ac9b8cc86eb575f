/*
 * Holds the OpenGL render-state parameters of an effect, built from the FIELDS table, and pushes
 * their values into GL. The constructor makes one parameter per table row through make_param and
 * stores it under the row's chunk id. eval reads every parameter at a time into m_rState, turning
 * choice indices into GL constants through the *_GL tables. clear_buffers and apply then send that
 * cached state to GL, so eval must run first in each frame. A value of -1 in a selection makes
 * apply skip that GL call.
 */
#include "effects/render_group.h"

#include <GL/gl.h>

#include <initializer_list>

#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"

namespace {

// Passed to ChunkedParamGroupC as the version of the group's chunks.
constexpr uint32_t RENDER_CHUNK_VERSION = 2;

// SEL and INT both become IntParamC; only SEL gets the choice style by default, and only a row
// with labels gets label entries.
enum class KindE { SEL, INT, FLOAT, COLOR };

// Choice labels: consecutive values from `first`, null-terminated names.
struct LabelSetC {
  // The value given to the first name; each later name gets the next value.
  int32_t m_i32First;
  // Null-terminated array of names; a null pointer here means the parameter gets no labels.
  const char* const* m_ppNames;
};

const char* const NA_DISABLED_ENABLED[] = {"N/A", "Disabled", "Enabled", nullptr};
const char* const OFF_ON[] = {"Off", "On", nullptr};
const char* const NA_TRUE_FALSE[] = {"N/A", "GL_TRUE", "GL_FALSE", nullptr};
const char* const NA_FRONT_BACK[] = {"N/A", "GL_FRONT", "GL_BACK", nullptr};
const char* const SRC_FACTOR_NAMES[] = {"N/A",          "GL_ZERO",      "GL_ONE",
                                        "GL_DST_COLOR", "GL_ONE_MINUS_DST_COLOR", "GL_SRC_ALPHA_SATURATE",
                                        "GL_SRC_ALPHA", "GL_ONE_MINUS_SRC_ALPHA", "GL_DST_ALPHA",
                                        "GL_ONE_MINUS_DST_ALPHA", nullptr};
const char* const DST_FACTOR_NAMES[] = {"N/A",          "GL_ZERO",      "GL_ONE",
                                        "GL_SRC_COLOR", "GL_ONE_MINUS_SRC_COLOR", "GL_SRC_ALPHA",
                                        "GL_ONE_MINUS_SRC_ALPHA", "GL_DST_ALPHA", "GL_ONE_MINUS_DST_ALPHA",
                                        nullptr};
const char* const COMPARE_NAMES[] = {"N/A",        "GL_NEVER",   "GL_LESS",   "GL_EQUAL", "GL_LEQUAL",
                                     "GL_GREATER", "GL_NOTEQUAL", "GL_GEQUAL", "GL_ALWAYS", nullptr};
const char* const STENCIL_OP_NAMES[] = {"N/A",     "GL_ZERO", "GL_KEEP",  "GL_REPLACE",
                                        "GL_INCR", "GL_DECR", "GL_INVERT", nullptr};
const char* const LOGIC_OP_NAMES[] = {
    "N/A",     "GL_CLEAR",  "GL_AND",         "GL_AND_REVERSE", "GL_COPY",        "GL_AND_INVERTED",
    "GL_NOOP", "GL_XOR",    "GL_OR",          "GL_NOR",         "GL_EQUIV",       "GL_INVERT",
    "GL_OR_REVERSE", "GL_COPY_INVERTED", "GL_OR_INVERTED", "GL_NAND", "GL_SET", nullptr};

// Starting at -1 puts "N/A" on -1, the value that apply treats as "leave unchanged", so a switch
// reads -1 N/A, 0 Disabled, 1 Enabled.
constexpr LabelSetC SWITCH{-1, NA_DISABLED_ENABLED};
// The clear switches start at 0 and so have no "N/A" entry: 0 is "Off" and 1 is "On".
constexpr LabelSetC CLEAR{0, OFF_ON};
// -1 "N/A", 0 "GL_TRUE", 1 "GL_FALSE"; translate_mask depends on exactly this numbering.
constexpr LabelSetC MASK{-1, NA_TRUE_FALSE};
// -1 "N/A", 0 "GL_FRONT", 1 "GL_BACK"; apply reads these values through m_i32Culling.
constexpr LabelSetC FACE{-1, NA_FRONT_BACK};
constexpr LabelSetC SRC_FACTORS{-1, SRC_FACTOR_NAMES};
constexpr LabelSetC DST_FACTORS{-1, DST_FACTOR_NAMES};
constexpr LabelSetC COMPARE{-1, COMPARE_NAMES};
constexpr LabelSetC STENCIL_OPS{-1, STENCIL_OP_NAMES};
constexpr LabelSetC LOGIC_OPS{-1, LOGIC_OP_NAMES};
// No labels: used by colour, float and plain integer rows.
constexpr LabelSetC NO_LABELS{0, nullptr};

// GL constants of the choice tables, indexed by the parameter value.
constexpr GLenum SRC_FACTORS_GL[] = {GL_ZERO,      GL_ONE,
                                     GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA};
// Entry k pairs with label value k, which is name index k + 1 because "N/A" takes -1: Dst Blend
// Factor's default 5 gives GL_ONE_MINUS_SRC_ALPHA, the same as its label. The same pairing holds
// for the source table, where default 5 gives GL_SRC_ALPHA.
constexpr GLenum DST_FACTORS_GL[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,  GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
// Eight entries, so the comparison rows allow 0 to 7: Depth Function's default 3 gives GL_LEQUAL
// and Stencil Function's default 7 gives GL_ALWAYS.
constexpr GLenum COMPARE_GL[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Six entries, matching the stencil-operation rows' maximum of 5.
constexpr GLenum STENCIL_OPS_GL[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
// Sixteen entries, matching LogicOpMode's maximum of 15.
constexpr GLenum LOGIC_OPS_GL[] = {GL_CLEAR,   GL_AND,          GL_AND_REVERSE, GL_COPY,
                                   GL_AND_INVERTED, GL_NOOP,     GL_XOR,         GL_OR,
                                   GL_NOR,     GL_EQUIV,        GL_INVERT,      GL_OR_REVERSE,
                                   GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND,   GL_SET};

// One parameter: how it is made and where it is stored. Selections take
// style 2 and increment 1, ints style 1 (unless given), floats style 1 and
// increment 0.01, colours style 16; equal limits mean no limits.
struct FieldInfoC {
  // The parameter's own id, which differs from the row's position: "Polygon Smooth" sits fourth
  // but has id 32.
  int32_t m_i32Id;
  const char* m_sName;
  KindE m_eKind;
  // Stored as float for every kind; make_param truncates it for integer kinds, so -1 stays -1.
  float m_f32Default;
  float m_f32Min;
  float m_f32Max;
  LabelSetC m_rLabels;
  // The chunk id under which add_param stores this parameter.
  uint32_t m_ui32Chunk;
  // When nonzero, replaces the kind's usual style; only "Stencil Value" sets it, taking the choice
  // style although it is INT.
  uint32_t m_ui32Style = 0;  // 0: the kind's usual style
};

// The ids of the parameter chunks run in decimal-looking steps, and
// "Culling" was given an id after the rest.
const FieldInfoC FIELDS[RENDER_FIELD_COUNT] = {
    {0, "Ambient Color", KindE::COLOR, 0, 0, 0, NO_LABELS, 0x3000},
    {1, "Lighting", KindE::SEL, 0, -1, 1, SWITCH, 0x5000},
    {2, "Flat Model", KindE::SEL, 0, -1, 1, SWITCH, 0x7000},
    {32, "Polygon Smooth", KindE::SEL, -1, -1, 1, SWITCH, 0x8000},
    {3, "Blending", KindE::SEL, 0, -1, 1, SWITCH, 0x9000},
    {4, "Src Blend Factor", KindE::SEL, 5, -1, 8, SRC_FACTORS, 0x9001},
    {5, "Dst Blend Factor", KindE::SEL, 5, -1, 7, DST_FACTORS, 0x9002},
    {26, "Alpha Test", KindE::SEL, -1, -1, 1, SWITCH, 0x9003},
    {27, "Alpha Function", KindE::SEL, -1, -1, 7, COMPARE, 0x9004},
    {28, "Alpha Coef", KindE::FLOAT, 0, 0, 1, NO_LABELS, 0x9005},
    {15, "Depth Test", KindE::SEL, 1, -1, 1, SWITCH, 0x9006},
    {16, "Depth Function", KindE::SEL, 3, -1, 7, COMPARE, 0x9007},
    {31, "Scissor Test", KindE::SEL, 0, -1, 1, SWITCH, 0x9008},
    {19, "Stencil Test", KindE::SEL, 0, -1, 1, SWITCH, 0x9009},
    {20, "Stencil Function", KindE::SEL, 7, -1, 7, COMPARE, 0x9010},
    {21, "Stencil Ref", KindE::INT, 0, 0, 0, NO_LABELS, 0x9011},
    {22, "Stencil Mask", KindE::INT, -1, 0, 0, NO_LABELS, 0x9012},
    {23, "Stencil sfail", KindE::SEL, -1, -1, 5, STENCIL_OPS, 0x9013},
    {24, "Stencil dpfail", KindE::SEL, -1, -1, 5, STENCIL_OPS, 0x9014},
    {25, "Stencil dppass", KindE::SEL, -1, -1, 5, STENCIL_OPS, 0x9015},
    {29, "LogicOp", KindE::SEL, 0, -1, 1, SWITCH, 0x9016},
    {30, "LogicOpMode", KindE::SEL, -1, -1, 15, LOGIC_OPS, 0x9017},
    {45, "CullFace", KindE::SEL, 1, -1, 1, SWITCH, 0x9018},
    {46, "Culling", KindE::SEL, 1, -1, 1, FACE, 0x9043},
    {39, "Line Width", KindE::FLOAT, 1, 0, 0, NO_LABELS, 0x9019},
    {33, "Polygon Offset Fill", KindE::SEL, -1, -1, 1, SWITCH, 0x9020},
    {36, "Polygon Offset Factor", KindE::FLOAT, 1, 0, 0, NO_LABELS, 0x9021},
    {37, "Polygon Offset Units", KindE::FLOAT, 1, 0, 0, NO_LABELS, 0x9022},
    {47, "Normalize", KindE::SEL, 1, -1, 1, SWITCH, 0x9023},
    {6, "Clear Color Buffer", KindE::SEL, 0, 0, 1, CLEAR, 0x9024},
    {7, "Color Value", KindE::COLOR, 0, 0, 0, NO_LABELS, 0x9025},
    {8, "Red Color Mask", KindE::SEL, 0, -1, 1, MASK, 0x9026},
    {9, "Green Color Mask", KindE::SEL, 0, -1, 1, MASK, 0x9027},
    {10, "Blue Color Mask", KindE::SEL, 0, -1, 1, MASK, 0x9028},
    {11, "Alpha Color Mask", KindE::SEL, 0, -1, 1, MASK, 0x9029},
    {12, "Clear Depth Buffer", KindE::SEL, 1, 0, 1, CLEAR, 0x9030},
    {13, "Depth Value", KindE::FLOAT, 1, 0, 1, NO_LABELS, 0x9031},
    {14, "Depth Mask", KindE::SEL, 0, -1, 1, MASK, 0x9032},
    {17, "Clear Stencil Buffer", KindE::SEL, 0, 0, 1, CLEAR, 0x9033},
    {18, "Stencil Value", KindE::INT, 0, 0, 0, NO_LABELS, 0x9034, PARAM_STYLE_CHOICE},
    {34, "Polygon Offset Line", KindE::SEL, -1, -1, 1, SWITCH, 0x9035},
    {35, "Polygon Offset Point", KindE::SEL, -1, -1, 1, SWITCH, 0x9036},
    {38, "Line Smooth", KindE::SEL, -1, -1, 1, SWITCH, 0x9037},
    {43, "Point Smooth", KindE::SEL, -1, -1, 1, SWITCH, 0x9038},
    {40, "Line Stipple", KindE::SEL, -1, -1, 1, SWITCH, 0x9039},
    {44, "Point Size", KindE::FLOAT, 1, 0, 0, NO_LABELS, 0x9040},
    {41, "LS Factor", KindE::INT, 1, 1, 255, NO_LABELS, 0x9041},
    {42, "LS Pattern", KindE::INT, -1, 0, 65535, NO_LABELS, 0x9042},
};

// Default of the row with id 0 (Ambient Color); every other colour row gets DEFAULT_CLEAR_COLOR.
constexpr RgbaColorC DEFAULT_AMBIENT{0.2f, 0.2f, 0.2f, 1.0f};
constexpr RgbaColorC DEFAULT_CLEAR_COLOR{0.0f, 0.0f, 0.0f, 1.0f};

// Makes one newly allocated parameter for a FIELDS row; it returns nullptr only for a kind outside
// the four cases.
ParameterC* make_param(ParamGroupC* group, const FieldInfoC& f) {
  switch (f.m_eKind) {
    case KindE::COLOR:
      // Colour rows ignore the float default and limits and choose their default by id alone.
      return new ColorParamC(group, f.m_sName, f.m_i32Id == 0 ? DEFAULT_AMBIENT : DEFAULT_CLEAR_COLOR, f.m_i32Id,
                             PARAM_STYLE_COLOR, true);
    case KindE::FLOAT:
      // Floats step by 0.01 and pass the row's limits; Line Width passes 0 and 0, which the
      // FieldInfoC comment reads as unlimited.
      return new FloatParamC(group, f.m_sName, f.m_f32Default, f.m_i32Id, PARAM_STYLE_PLAIN, true, f.m_f32Min,
                             f.m_f32Max, 0.01f);
    case KindE::INT:
    case KindE::SEL: {
      const bool sel = f.m_eKind == KindE::SEL;
      // Example: "Stencil Value" has style PARAM_STYLE_CHOICE, "Stencil Ref" has none and gets
      // PARAM_STYLE_PLAIN, and every SEL row gets PARAM_STYLE_CHOICE.
      const uint32_t style = f.m_ui32Style ? f.m_ui32Style : (sel ? PARAM_STYLE_CHOICE : PARAM_STYLE_PLAIN);
      // Default and limits are truncated from float: "LS Pattern" becomes default -1 with range 0
      // to 65535.
      auto* p = new IntParamC(group, f.m_sName, static_cast<int32_t>(f.m_f32Default), f.m_i32Id, style, true,
                              static_cast<int32_t>(f.m_f32Min), static_cast<int32_t>(f.m_f32Max), 1);
      if (f.m_rLabels.m_ppNames) {
        // With SWITCH this adds -1 "N/A", 0 "Disabled" and 1 "Enabled", stopping at the null
        // terminator.
        int32_t value = f.m_rLabels.m_i32First;
        for (const char* const* name = f.m_rLabels.m_ppNames; *name; ++name) p->add_label(value++, *name);
      }
      return p;
    }
  }
  return nullptr;
}

// A choice value through its GL table; values outside the table are kept.
template <size_t N>
int32_t translate(int32_t value, const GLenum (&table)[N]) {
  // Example with COMPARE_GL: 3 gives GL_LEQUAL, -1 stays -1 so apply skips the call, and 8 stays 8
  // because the table has only eight entries.
  return value >= 0 && static_cast<size_t>(value) < N ? static_cast<int32_t>(table[value]) : value;
}

// Label 0 "GL_TRUE" and 1 "GL_FALSE" to GL booleans; -1 (and anything
// else) kept.
int32_t translate_mask(int32_t value) {
  // Label value 0 is "GL_TRUE" because MASK begins at -1, so the default 0 of every mask row
  // yields GL_TRUE.
  if (value == 0) return GL_TRUE;
  if (value == 1) return GL_FALSE;
  return value;
}

void set_capability(GLenum capability, int32_t on) {
  // -1 leaves the capability as it is; any other nonzero value enables it, and 0 disables it.
  if (on == -1) return;
  if (on != 0) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// Turns any nonzero value into GL_TRUE, so the GL_TRUE (1) and GL_FALSE (0) stored by
// translate_mask map back to themselves.
GLboolean as_boolean(int32_t value) { return value != 0 ? GL_TRUE : GL_FALSE; }

}  // namespace

// The base class gets the group name "Render" and chunk version 2.
RenderGroupC::RenderGroupC(EffectC* effect, int32_t group_id)
    : ChunkedParamGroupC(effect, "Render", group_id, RENDER_CHUNK_VERSION) {
  // Adds parameters in FIELDS order, which is what makes get_member(RENDER_X) return row X; if the
  // rows are reordered without changing RenderFieldE, the casts in eval point at the wrong
  // parameters.
  for (const FieldInfoC& field : FIELDS) add_param(make_param(this, field), field.m_ui32Chunk);
}

// A fresh group with default values; it copies no parameter values from this one.
RenderGroupC* RenderGroupC::create() const { return new RenderGroupC(get_effect(), get_group_id()); }

void RenderGroupC::eval(int32_t t) {
  // The static_cast assumes the member is an IntParamC; that holds only for rows whose kind is SEL
  // or INT.
  auto sel = [&](RenderFieldE field) {
    int32_t v = 0;
    static_cast<IntParamC*>(get_member(field))->get_value(t, &v);
    return v;
  };
  // On/off switches are signed bytes: a stored 256 reads as 0 (off) and 255
  // as -1 ("N/A"). Loaded values are not clamped to the range again.
  auto on_off = [&](RenderFieldE field) { return static_cast<int32_t>(static_cast<int8_t>(sel(field))); };
  // Used only for FLOAT rows; the cast assumes a FloatParamC.
  auto real = [&](RenderFieldE field) {
    float v = 0;
    static_cast<FloatParamC*>(get_member(field))->get_value(t, &v);
    return v;
  };
  // Used only for the two COLOR rows.
  auto color = [&](RenderFieldE field) {
    RgbaColorC v;
    static_cast<ColorParamC*>(get_member(field))->get_value(t, &v);
    return v;
  };

  // Every field is overwritten on each call, so nothing from an earlier time or an earlier apply
  // survives.
  RenderStateC& s = m_rState;
  s.m_rAmbientColor = color(RENDER_AMBIENT_COLOR);
  s.m_i32Lighting = on_off(RENDER_LIGHTING);
  s.m_i32FlatModel = on_off(RENDER_FLAT_MODEL);
  s.m_i32PolygonSmooth = on_off(RENDER_POLYGON_SMOOTH);
  s.m_i32Blending = on_off(RENDER_BLENDING);
  // Passes the raw choice value through the table: the default 5 becomes GL_SRC_ALPHA and -1 stays
  // -1.
  s.m_i32SrcBlend = translate(sel(RENDER_SRC_BLEND), SRC_FACTORS_GL);
  s.m_i32DstBlend = translate(sel(RENDER_DST_BLEND), DST_FACTORS_GL);
  s.m_i32AlphaTest = on_off(RENDER_ALPHA_TEST);
  s.m_i32AlphaFunction = translate(sel(RENDER_ALPHA_FUNCTION), COMPARE_GL);
  s.m_f32AlphaCoef = real(RENDER_ALPHA_COEF);
  s.m_i32DepthTest = on_off(RENDER_DEPTH_TEST);
  s.m_i32DepthFunction = translate(sel(RENDER_DEPTH_FUNCTION), COMPARE_GL);
  s.m_i32ScissorTest = on_off(RENDER_SCISSOR_TEST);
  s.m_i32StencilTest = on_off(RENDER_STENCIL_TEST);
  s.m_i32StencilFunction = translate(sel(RENDER_STENCIL_FUNCTION), COMPARE_GL);
  // Reference and mask are plain integers with no translation; the mask's default -1 becomes all
  // bits set when apply casts it to GLuint.
  s.m_i32StencilRef = sel(RENDER_STENCIL_REF);
  s.m_i32StencilMask = sel(RENDER_STENCIL_MASK);
  s.m_i32StencilSfail = translate(sel(RENDER_STENCIL_SFAIL), STENCIL_OPS_GL);
  s.m_i32StencilDpfail = translate(sel(RENDER_STENCIL_DPFAIL), STENCIL_OPS_GL);
  s.m_i32StencilDppass = translate(sel(RENDER_STENCIL_DPPASS), STENCIL_OPS_GL);
  s.m_i32LogicOp = on_off(RENDER_LOGIC_OP);
  s.m_i32LogicOpMode = translate(sel(RENDER_LOGIC_OP_MODE), LOGIC_OPS_GL);
  s.m_i32CullFace = on_off(RENDER_CULL_FACE);
  // Kept as the raw choice (-1, 0 or 1) without the signed-byte step; apply maps it to a GL face.
  s.m_i32Culling = sel(RENDER_CULLING);
  s.m_f32LineWidth = real(RENDER_LINE_WIDTH);
  s.m_i32PolygonOffsetFill = on_off(RENDER_POLYGON_OFFSET_FILL);
  s.m_f32PolygonOffsetFactor = real(RENDER_POLYGON_OFFSET_FACTOR);
  s.m_f32PolygonOffsetUnits = real(RENDER_POLYGON_OFFSET_UNITS);
  s.m_i32Normalize = on_off(RENDER_NORMALIZE);
  s.m_i32ClearColorBuffer = on_off(RENDER_CLEAR_COLOR_BUFFER);
  s.m_rColorValue = color(RENDER_COLOR_VALUE);
  // Example: a red mask of 0 ("GL_TRUE") is stored as 1 and a value of 1 ("GL_FALSE") as 0.
  s.m_i32ColorMask[0] = translate_mask(sel(RENDER_RED_MASK));
  s.m_i32ColorMask[1] = translate_mask(sel(RENDER_GREEN_MASK));
  s.m_i32ColorMask[2] = translate_mask(sel(RENDER_BLUE_MASK));
  s.m_i32ColorMask[3] = translate_mask(sel(RENDER_ALPHA_MASK));
  s.m_i32ClearDepthBuffer = on_off(RENDER_CLEAR_DEPTH_BUFFER);
  s.m_f32DepthValue = real(RENDER_DEPTH_VALUE);
  s.m_i32DepthMask = translate_mask(sel(RENDER_DEPTH_MASK));
  s.m_i32ClearStencilBuffer = on_off(RENDER_CLEAR_STENCIL_BUFFER);
  // Read with sel, not on_off, so the full integer reaches glClearStencil.
  s.m_i32StencilValue = sel(RENDER_STENCIL_VALUE);
  s.m_i32PolygonOffsetLine = on_off(RENDER_POLYGON_OFFSET_LINE);
  s.m_i32PolygonOffsetPoint = on_off(RENDER_POLYGON_OFFSET_POINT);
  s.m_i32LineSmooth = on_off(RENDER_LINE_SMOOTH);
  s.m_i32PointSmooth = on_off(RENDER_POINT_SMOOTH);
  s.m_i32LineStipple = on_off(RENDER_LINE_STIPPLE);
  s.m_f32PointSize = real(RENDER_POINT_SIZE);
  s.m_i32LsFactor = sel(RENDER_LS_FACTOR);
  // Keeps the low 16 bits: the default -1 becomes 0xffff, a pattern with every bit set.
  s.m_ui16LsPattern = static_cast<uint16_t>(sel(RENDER_LS_PATTERN) & 0xffff);
}

// Sets the clear value only for each buffer whose switch is on, then issues a single glClear with
// the combined bits, and no glClear at all when no switch is on.
void RenderGroupC::clear_buffers() {
  const RenderStateC& s = m_rState;
  GLbitfield mask = 0;
  if (s.m_i32ClearColorBuffer != 0) {
    glClearColor(s.m_rColorValue.r, s.m_rColorValue.g, s.m_rColorValue.b, s.m_rColorValue.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (s.m_i32ClearDepthBuffer != 0) {
    glClearDepth(s.m_f32DepthValue);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (s.m_i32ClearStencilBuffer != 0) {
    glClearStencil(s.m_i32StencilValue);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask != 0) glClear(mask);
}

// Uses the state from the last eval; with no eval yet it sends RenderStateC's defaults, which
// mostly are -1 and so are skipped.
void RenderGroupC::apply() {
  RenderStateC& s = m_rState;
  const int32_t* m = s.m_i32ColorMask;
  // The colour mask is set only when all four channels are set; a single -1 skips the call for
  // every channel.
  if (m[0] != -1 && m[1] != -1 && m[2] != -1 && m[3] != -1) {
    glColorMask(as_boolean(m[0]), as_boolean(m[1]), as_boolean(m[2]), as_boolean(m[3]));
  }
  set_capability(GL_SCISSOR_TEST, s.m_i32ScissorTest);
  // Any nonzero value other than -1 selects flat shading and 0 selects smooth shading.
  if (s.m_i32FlatModel != -1) glShadeModel(s.m_i32FlatModel != 0 ? GL_FLAT : GL_SMOOTH);

  set_capability(GL_BLEND, s.m_i32Blending);
  // The blend function is set only when both factors are set; the Blending switch is handled
  // separately.
  if (s.m_i32SrcBlend != -1 && s.m_i32DstBlend != -1) {
    // The drawing surface has no destination alpha: read it as one.
    for (int32_t* factor : {&s.m_i32SrcBlend, &s.m_i32DstBlend}) {
      // Rewrites the factor in m_rState itself, so get_state() after apply shows GL_ONE until the
      // next eval reads the parameter again.
      if (*factor == GL_DST_ALPHA || *factor == GL_ONE_MINUS_DST_ALPHA) *factor = GL_ONE;
    }
    glBlendFunc(static_cast<GLenum>(s.m_i32SrcBlend), static_cast<GLenum>(s.m_i32DstBlend));
  }

  set_capability(GL_ALPHA_TEST, s.m_i32AlphaTest);
  // Sends the alpha function together with the current Alpha Coef; the coefficient alone is never
  // sent.
  if (s.m_i32AlphaFunction != -1) glAlphaFunc(static_cast<GLenum>(s.m_i32AlphaFunction), s.m_f32AlphaCoef);

  set_capability(GL_DEPTH_TEST, s.m_i32DepthTest);
  if (s.m_i32DepthFunction != -1) glDepthFunc(static_cast<GLenum>(s.m_i32DepthFunction));
  // Only "N/A" is skipped: GL_TRUE (1) or GL_FALSE (0) goes straight to glDepthMask.
  if (s.m_i32DepthMask != -1) glDepthMask(as_boolean(s.m_i32DepthMask));

  set_capability(GL_STENCIL_TEST, s.m_i32StencilTest);
  // Sent whenever the function is set, whatever the Stencil Test switch says, with the reference
  // and mask read as plain integers.
  if (s.m_i32StencilFunction != -1) {
    glStencilFunc(static_cast<GLenum>(s.m_i32StencilFunction), s.m_i32StencilRef,
                  static_cast<GLuint>(s.m_i32StencilMask));
  }
  // All three operations must be set; a single -1 leaves the whole stencil operation unchanged.
  if (s.m_i32StencilSfail != -1 && s.m_i32StencilDpfail != -1 && s.m_i32StencilDppass != -1) {
    glStencilOp(static_cast<GLenum>(s.m_i32StencilSfail), static_cast<GLenum>(s.m_i32StencilDpfail),
                static_cast<GLenum>(s.m_i32StencilDppass));
  }

  set_capability(GL_COLOR_LOGIC_OP, s.m_i32LogicOp);
  if (s.m_i32LogicOpMode != -1) glLogicOp(static_cast<GLenum>(s.m_i32LogicOpMode));

  // The labels name the face that stays: 0 "GL_FRONT" culls back faces.
  if (s.m_i32Culling != -1) glCullFace(s.m_i32Culling == 0 ? GL_BACK : GL_FRONT);
  // The face is chosen before the capability switch, and either step can be skipped on its own.
  set_capability(GL_CULL_FACE, s.m_i32CullFace);

  set_capability(GL_POLYGON_SMOOTH, s.m_i32PolygonSmooth);

  set_capability(GL_POLYGON_OFFSET_FILL, s.m_i32PolygonOffsetFill);
  set_capability(GL_POLYGON_OFFSET_LINE, s.m_i32PolygonOffsetLine);
  set_capability(GL_POLYGON_OFFSET_POINT, s.m_i32PolygonOffsetPoint);
  // The offset, line width, point size and stipple have no "N/A" and are sent on every call; the
  // offset defaults are 1 and 1.
  glPolygonOffset(s.m_f32PolygonOffsetFactor, s.m_f32PolygonOffsetUnits);

  set_capability(GL_LINE_SMOOTH, s.m_i32LineSmooth);
  glLineWidth(s.m_f32LineWidth);
  set_capability(GL_POINT_SMOOTH, s.m_i32PointSmooth);
  glPointSize(s.m_f32PointSize);
  set_capability(GL_LINE_STIPPLE, s.m_i32LineStipple);
  // LS Factor is limited to 1 to 255, and the pattern uses the 16 bits taken in eval.
  glLineStipple(s.m_i32LsFactor, s.m_ui16LsPattern);

  set_capability(GL_NORMALIZE, s.m_i32Normalize);
  const GLfloat ambient[4] = {s.m_rAmbientColor.r, s.m_rAmbientColor.g, s.m_rAmbientColor.b, s.m_rAmbientColor.a};
  // The ambient colour is always sent, by default 0.2, 0.2, 0.2, 1; the Lighting switch is applied
  // last.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  set_capability(GL_LIGHTING, s.m_i32Lighting);
}
