#pragma once
// The four placing parameters of a 2-D effect's "Transform" group, ids 0-3:
// "Position", "Pivot", "Rotation" and "Scale".
#include <cstdint>

#include "math/affine2.h"
#include "math/vec.h"

class FloatParamC;
class ParamListGroupC;
class ParameterC;
class Vec2ParamC;

struct PlacementValuesC {
  Vec2C m_rPosition{0, 0};
  Vec2C m_rPivot{0, 0};
  Vec2C m_rScale{1, 1};
  float m_f32Rotation = 0;  // degrees

  // pivot * rotation * scale * position, the rotation left out when
  // `with_rotation` is false.
  Affine2C matrix(bool with_rotation, float scale_factor = 1.0f) const;
};

class PlacementParamsC {
 public:
  // Adds the four parameters to `group` (rotation starting at
  // `rotation_default` degrees).
  static void add_to(ParamListGroupC* group, float rotation_default);
  // Points at the group's four parameters; a missing one keeps its default.
  void bind(const ParamListGroupC* group);
  PlacementValuesC values_at(int32_t t) const;
  // The effect's get_default_param answer for `role`.
  ParameterC* default_param(int role) const;

 private:
  Vec2ParamC* m_pPosition = nullptr;
  Vec2ParamC* m_pPivot = nullptr;
  FloatParamC* m_pRotation = nullptr;
  Vec2ParamC* m_pScale = nullptr;
};
