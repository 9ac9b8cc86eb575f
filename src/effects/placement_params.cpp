/*
 * Builds, binds and reads the four placing parameters of a transform group, and turns their values
 * into a 2-D matrix. add_to creates the parameters under ids 0–3, bind later finds them again by
 * those ids, and values_at reads whichever were found at a time, leaving the rest at
 * PlacementValuesC's defaults.
 */
#include "effects/placement_params.h"

#include "param/float_param.h"
#include "param/grouped_effect.h"
#include "param/param_group.h"
#include "param/vector_param.h"

namespace {

enum : int32_t { POSITION = 0, PIVOT = 1, ROTATION = 2, SCALE = 3 };
// Degrees times this give radians, so a Rotation of 90 becomes about 1.5708.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

}  // namespace

// Multiplies, in this order, the pivot translation, the optional rotation, the scale (times
// scale_factor) and the position translation; a scale_factor of 128 turns a scale of {1, 1} into
// {128, 128}.
Affine2C PlacementValuesC::matrix(bool with_rotation, float scale_factor) const {
  Affine2C m = Affine2C::translation(m_rPivot);
  if (with_rotation) m = m * Affine2C::rotation(m_f32Rotation * DEGREES_TO_RADIANS);
  return m * Affine2C::scale(m_rScale * scale_factor) * Affine2C::translation(m_rPosition);
}

void PlacementParamsC::add_to(ParamListGroupC* g, float rotation_default) {
  g->add_param(new Vec2ParamC(g, "Position", {0, 0}, POSITION, PARAM_STYLE_POSITION, true, {0, 0}, {0, 0}, 0.1f));
  g->add_param(new Vec2ParamC(g, "Pivot", {0, 0}, PIVOT, PARAM_STYLE_PIVOT, true, {0, 0}, {0, 0}, 0.1f));
  g->add_param(new FloatParamC(g, "Rotation", rotation_default, ROTATION, PARAM_STYLE_ANGLE, true, 0, 0, 1));
  g->add_param(new Vec2ParamC(g, "Scale", {1, 1}, SCALE, PARAM_STYLE_SCALE, true, {0, 0}, {0, 0}, 0.01f));
}

void PlacementParamsC::bind(const ParamListGroupC* g) {
  // dynamic_cast leaves a pointer null when the id is absent or holds another parameter type, and
  // values_at then skips that field.
  m_pPosition = dynamic_cast<Vec2ParamC*>(g->find_param(POSITION));
  m_pPivot = dynamic_cast<Vec2ParamC*>(g->find_param(PIVOT));
  m_pRotation = dynamic_cast<FloatParamC*>(g->find_param(ROTATION));
  m_pScale = dynamic_cast<Vec2ParamC*>(g->find_param(SCALE));
}

PlacementValuesC PlacementParamsC::values_at(int32_t t) const {
  PlacementValuesC v;
  if (m_pPosition) m_pPosition->get_value(t, &v.m_rPosition);
  if (m_pPivot) m_pPivot->get_value(t, &v.m_rPivot);
  if (m_pRotation) m_pRotation->get_value(t, &v.m_f32Rotation);
  if (m_pScale) m_pScale->get_value(t, &v.m_rScale);
  return v;
}

ParameterC* PlacementParamsC::default_param(int role) const {
  // Passes the parameters in the order position, rotation, scale, pivot; any of them may be null
  // if bind did not find it.
  return GroupedEffectC::pick_default_param(role, m_pPosition, m_pRotation, m_pScale, m_pPivot);
}
