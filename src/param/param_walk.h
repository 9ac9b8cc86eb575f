#pragma once
// A parameter group's parameters in index order, empty slots passed over,
// as {index, parameter}: the last level of the walks of
// timeline/composition_walk.h.
#include "param/param_group.h"
#include "timeline/composition_walk.h"

inline auto params_of(const ParamGroupC& group) {
  return ChildRangeC<ParamGroupC, ParameterC, &ParamGroupC::get_param_count, &ParamGroupC::get_param>(group);
}
