#pragma once
// The plasma's parameter groups: each has a fixed set of members, made by
// its constructor from the group id, stored one chunk per member (version
// 1) in the slot order below; get_param lists them in the editor's order,
// get_member in stored order.
#include <cstdint>

#include "param/chunked_param_group.h"

class ParameterC;

constexpr int32_t PLASMA_GROUP_TRANSFORM = 0;
constexpr int32_t PLASMA_GROUP_ATTRIBUTES = 1;
constexpr int32_t PLASMA_GROUP_RIPPLE = 2;
constexpr int32_t PLASMA_GROUP_WARP = 3;
constexpr int32_t PLASMA_GROUP_ROTATION = 4;
constexpr int32_t PLASMA_GROUP_COUNT = 5;

// Members by the order in which their group writes them.
enum PlasmaTransformSlotE { TRANSFORM_POSITION, TRANSFORM_PIVOT, TRANSFORM_ROTATION, TRANSFORM_SCALE };
enum PlasmaAttributeSlotE { ATTRIBUTE_COLOR, ATTRIBUTE_IMAGE, ATTRIBUTE_RENDER_MODE, ATTRIBUTE_TILE, ATTRIBUTE_SIZE };
// Ripple, warp and rotation share the first three; only ripple and warp
// have the fourth.
enum PlasmaMotionSlotE { MOTION_AMOUNT, MOTION_CENTER, MOTION_FREQUENCE, MOTION_SPEED };
// The rotation group has no frequency: its speed takes the third place.
constexpr int ROTATION_SPEED = 2;

constexpr int32_t PLASMA_RENDER_NORMAL = 0;
constexpr int32_t PLASMA_RENDER_ADD = 1;
constexpr int32_t PLASMA_RENDER_MULT = 2;

class PlasmaGroupC : public ChunkedParamGroupC {
 public:
  // A group id outside 0..4 gives an empty group.
  PlasmaGroupC(EffectC* effect, int32_t group_id);

  // The same members with their defaults.
  PlasmaGroupC* create() const override;
};
