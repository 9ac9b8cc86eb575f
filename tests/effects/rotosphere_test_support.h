#pragma once
// Shared by the RotoSphere tests: its parameters by group and id, and a
// picture that remembers the file times it was updated with.
#include <cstdint>
#include <vector>

#include "effects/render_group.h"
#include "effects/rotosphere_effect.h"
#include "image/image_gl_support.h"
#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"

namespace rotosphere_test {

template <typename ParamT>
ParamT* param(EffectC* effect, int group, int32_t id) {
  auto* list = dynamic_cast<ParamListGroupC*>(effect->get_param_group(group));
  return list ? dynamic_cast<ParamT*>(list->find_param(id)) : nullptr;
}

enum GroupE { TRANSFORM = 0, ATTRIBUTES = 1, RENDER = 2, EFFECT = 3 };

inline void set_vec(EffectC* e, int32_t id, Vec2C v) { param<Vec2ParamC>(e, TRANSFORM, id)->set_value(0, &v); }
inline void set_float(EffectC* e, int group, int32_t id, float v) {
  param<FloatParamC>(e, group, id)->set_value(0, &v);
}
inline void set_int(EffectC* e, int group, int32_t id, int32_t v) {
  param<IntParamC>(e, group, id)->set_value(0, &v);
}
inline void set_fill(EffectC* e, RgbaColorC c) { param<ColorParamC>(e, ATTRIBUTES, 0)->set_value(0, &c); }

// Render group fields by position.
inline void set_render(RotoSphereEffectC& e, int field, int32_t v) {
  dynamic_cast<IntParamC*>(e.get_render_group()->get_param(field))->set_value(0, &v);
}

// Transform ids.
constexpr int32_t POSITION = 0, PIVOT = 1, ROTATION = 2, SCALE = 3;
// Effect ids.
constexpr int32_t X_ANGLE = 0, FOV = 6, SPHERE_SIZE = 7, DISTANCE = 8, MODE = 9, SLICES = 10, STACKS = 11;

// A test picture that remembers the file times it was updated with.
class UpdatedImageC : public TestImageC {
 public:
  UpdatedImageC() : TestImageC(TexturePipelineE::PLAIN) { give(flat_picture(4, 4, {255, 255, 255})); }
  void update(int file_time, DeviceListC*, TimeBaseC*) override { m_rFileTimes.push_back(file_time); }
  std::vector<int> m_rFileTimes;
};

}  // namespace rotosphere_test
