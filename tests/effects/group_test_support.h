#pragma once
// Setting and reading the parameters of the effects' groups by id, and the
// chunk headers a save wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"

// Render-group parameter ids the drawing tests change.
constexpr int32_t RENDER_ID_LIGHTING = 1, RENDER_ID_BLENDING = 3, RENDER_ID_DST_BLEND = 5, RENDER_ID_DEPTH_TEST = 15,
                  RENDER_ID_POLYGON_OFFSET_FILL = 33, RENDER_ID_CULL_FACE = 45;

template <typename ParamT>
ParamT* param_of(ParamGroupC* group, int32_t id) {
  return dynamic_cast<ParamT*>(group->find_param(id));
}

inline void set_int(ParamGroupC* group, int32_t id, int32_t v) {
  auto* p = param_of<IntParamC>(group, id);
  ASSERT_NE(p, nullptr) << "int " << id;
  p->set_value(0, &v);
}
inline void set_float(ParamGroupC* group, int32_t id, float v) {
  auto* p = param_of<FloatParamC>(group, id);
  ASSERT_NE(p, nullptr) << "float " << id;
  p->set_value(0, &v);
}
inline void set_vec2(ParamGroupC* group, int32_t id, Vec2C v) {
  auto* p = param_of<Vec2ParamC>(group, id);
  ASSERT_NE(p, nullptr) << "vec2 " << id;
  p->set_value(0, &v);
}
inline void set_color(ParamGroupC* group, int32_t id, RgbaColorC v) {
  auto* p = param_of<ColorParamC>(group, id);
  ASSERT_NE(p, nullptr) << "colour " << id;
  p->set_value(0, &v);
}

struct ChunkHeadC {
  uint32_t m_ui32Id;
  uint32_t m_ui32Version;
  uint32_t m_ui32Size;  // header included
  size_t m_uiOffset;    // of the header
};

// The top-level chunk headers of `bytes`, in order; fails the test when the
// sizes do not add up to the whole.
inline std::vector<ChunkHeadC> chunk_heads(const std::vector<uint8_t>& bytes) {
  std::vector<ChunkHeadC> heads;
  size_t at = 0;
  while (at + 12 <= bytes.size()) {
    uint32_t h[3];
    std::memcpy(h, bytes.data() + at, sizeof h);
    heads.push_back({h[0], h[1], h[2], at});
    if (h[2] < 12) break;
    at += h[2];
  }
  EXPECT_EQ(at, bytes.size());
  return heads;
}
