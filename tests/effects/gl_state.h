/*
 * Captures the fixed-function GL state that effect drawing touches, as a map from a readable name
 * to its values stored as doubles. read_gl_state queries switches with glIsEnabled, plus single
 * integers and floats, the colour mask, the ambient light and a few multi-value vectors; it needs
 * a current context. A test takes one snapshot before a call and one after and passes both to
 * changed. It then compares describe of the result with describe of an expected map, so a mismatch
 * prints both lists.
 */
#pragma once
// The GL states the render group sets, read back with glGet, so tests can
// say exactly which of them a call changed.
#include <SDL_opengl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using GlStateC = std::map<std::string, std::vector<double>>;

inline GlStateC read_gl_state() {
  GlStateC s;
  const std::pair<const char*, GLenum> switches[] = {
      {"lighting", GL_LIGHTING},
      {"scissor test", GL_SCISSOR_TEST},
      {"blend", GL_BLEND},
      {"alpha test", GL_ALPHA_TEST},
      {"depth test", GL_DEPTH_TEST},
      {"stencil test", GL_STENCIL_TEST},
      {"logic op", GL_COLOR_LOGIC_OP},
      {"cull face", GL_CULL_FACE},
      {"polygon smooth", GL_POLYGON_SMOOTH},
      {"offset fill", GL_POLYGON_OFFSET_FILL},
      {"offset line", GL_POLYGON_OFFSET_LINE},
      {"offset point", GL_POLYGON_OFFSET_POINT},
      {"line smooth", GL_LINE_SMOOTH},
      {"point smooth", GL_POINT_SMOOTH},
      {"line stipple", GL_LINE_STIPPLE},
      {"normalize", GL_NORMALIZE},
      {"texture 2d", GL_TEXTURE_2D},
  };
  // Each switch becomes a one-element vector, 1 when enabled and 0 when not.
  for (const auto& [name, cap] : switches) s[name] = {glIsEnabled(cap) ? 1.0 : 0.0};
  const std::pair<const char*, GLenum> ints[] = {
      {"shade model", GL_SHADE_MODEL},
      {"blend src", GL_BLEND_SRC},
      {"blend dst", GL_BLEND_DST},
      {"alpha func", GL_ALPHA_TEST_FUNC},
      {"depth func", GL_DEPTH_FUNC},
      {"depth mask", GL_DEPTH_WRITEMASK},
      {"stencil func", GL_STENCIL_FUNC},
      {"stencil ref", GL_STENCIL_REF},
      {"stencil fail", GL_STENCIL_FAIL},
      {"stencil dpfail", GL_STENCIL_PASS_DEPTH_FAIL},
      {"stencil dppass", GL_STENCIL_PASS_DEPTH_PASS},
      {"logic op mode", GL_LOGIC_OP_MODE},
      {"cull face mode", GL_CULL_FACE_MODE},
      {"stipple pattern", GL_LINE_STIPPLE_PATTERN},
      {"stipple factor", GL_LINE_STIPPLE_REPEAT},
  };
  // Enums and integer settings are stored as their numeric value, so expected maps can write GL
  // constants directly.
  for (const auto& [name, query] : ints) {
    GLint v = 0;
    glGetIntegerv(query, &v);
    s[name] = {static_cast<double>(v)};
  }
  const std::pair<const char*, GLenum> floats[] = {
      {"alpha ref", GL_ALPHA_TEST_REF},
      {"line width", GL_LINE_WIDTH},
      {"point size", GL_POINT_SIZE},
      {"offset factor", GL_POLYGON_OFFSET_FACTOR},
      {"offset units", GL_POLYGON_OFFSET_UNITS},
  };
  for (const auto& [name, query] : floats) {
    GLfloat v = 0;
    glGetFloatv(query, &v);
    s[name] = {static_cast<double>(v)};
  }
  // The four colour mask booleans become 0 or 1, in red, green, blue, alpha order.
  GLboolean mask[4] = {0, 0, 0, 0};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  s["color mask"] = {double(mask[0]), double(mask[1]), double(mask[2]), double(mask[3])};
  GLfloat ambient[4] = {0, 0, 0, 0};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  s["ambient"] = {ambient[0], ambient[1], ambient[2], ambient[3]};
  // What an effect's drawing sets besides the render states.
  const std::pair<const char*, std::pair<GLenum, int>> vectors[] = {
      {"scissor box", {GL_SCISSOR_BOX, 4}},       {"current color", {GL_CURRENT_COLOR, 4}},
      {"clear color", {GL_COLOR_CLEAR_VALUE, 4}}, {"polygon mode", {GL_POLYGON_MODE, 2}},
      {"modelview", {GL_MODELVIEW_MATRIX, 16}},   {"projection", {GL_PROJECTION_MATRIX, 16}},
      {"texture binding", {GL_TEXTURE_BINDING_2D, 1}},
  };
  // Each query writes into a zeroed 16-float buffer, large enough for a matrix, and only that
  // query's own count of values is kept.
  for (const auto& [name, query] : vectors) {
    GLfloat v[16] = {};
    glGetFloatv(query.first, v);
    s[name] = std::vector<double>(v, v + query.second);
  }
  return s;
}

// The entries of `after` that differ from `before`.
inline GlStateC changed(const GlStateC& before, const GlStateC& after) {
  // Keys come from after and are looked up in before with at, so both maps must come from
  // read_gl_state to hold the same keys.
  GlStateC out;
  for (const auto& [name, value] : after) {
    std::vector<double> rounded;
    // Reported values pass through float, so they print like the float and integer literals of an
    // expected map.
    for (double v : value) rounded.push_back(static_cast<float>(v));
    if (before.at(name) != value) out[name] = rounded;
  }
  return out;
}

// Writes each entry as name = values; in key order; an empty map reads as nothing, so no change
// compares equal to an empty expected map.
inline std::string describe(const GlStateC& s) {
  std::string out;
  for (const auto& [name, value] : s) {
    out += name + " =";
    for (double v : value) out += " " + std::to_string(v);
    out += "; ";
  }
  return out.empty() ? "nothing" : out;
}
