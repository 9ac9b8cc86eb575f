/*
 * Builds the parameters of one plasma group, chosen by group id. Each parameter is added with its
 * save chunk and a final number. The order of adding differs from those numbers, as in Attributes,
 * which adds Color first at 1 and Size last at 0. The group name comes from the id, and create
 * builds a fresh group through the same constructor.
 */
#include "plasma_group.h"

#include "math/color.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/parameter.h"
#include "param/vector_param.h"

namespace {

constexpr const char* GROUP_NAMES[PLASMA_GROUP_COUNT] = {"Transform", "Attributes", "Ripple", "Warp", "Rotation"};

constexpr uint32_t PLASMA_CHUNK_VERSION = 1;

const char* group_name(int32_t group_id) {
  // Ids outside the table get an empty name rather than reading past GROUP_NAMES.
  return group_id >= 0 && group_id < PLASMA_GROUP_COUNT ? GROUP_NAMES[group_id] : "";
}

const Vec2C NO_LIMIT{0, 0};

}  // namespace

PlasmaGroupC::PlasmaGroupC(EffectC* effect, int32_t group_id)
    : ChunkedParamGroupC(effect, group_name(group_id), group_id, PLASMA_CHUNK_VERSION) {
  switch (group_id) {
    case PLASMA_GROUP_TRANSFORM:
      add_param(new Vec2ParamC(this, "Position", {0, 0}, 1, PARAM_STYLE_POSITION, true, NO_LIMIT, NO_LIMIT, 0.1f),
                0x2000, 0);
      add_param(new Vec2ParamC(this, "Pivot", {0, 0}, 2, PARAM_STYLE_PIVOT, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000, 1);
      // Rotation is in degrees; eval_and_draw converts it to radians.
      add_param(new FloatParamC(this, "Rotation", 0, 3, PARAM_STYLE_ANGLE, true, 0, 0, 1), 0x4000, 2);
      add_param(new Vec2ParamC(this, "Scale", {1, 1}, 4, PARAM_STYLE_SCALE, true, NO_LIMIT, NO_LIMIT, 0.01f), 0x5000,
                3);
      break;
    case PLASMA_GROUP_ATTRIBUTES: {
      add_param(new ColorParamC(this, "Color", RgbaColorC(1, 1, 1, 1), 5, PARAM_STYLE_COLOR, true), 0x2000, 1);
      add_param(
          new FileParamC(this, "Image", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 9, PARAM_STYLE_FILE, true),
          0x4000, 4);
      auto* mode = new IntParamC(this, "Render mode", PLASMA_RENDER_NORMAL, 7, PARAM_STYLE_CHOICE, true, 0, 2, 1);
      mode->add_label(PLASMA_RENDER_NORMAL, "Normal");
      mode->add_label(PLASMA_RENDER_ADD, "Add");
      mode->add_label(PLASMA_RENDER_MULT, "Mult");
      add_param(mode, 0x3000, 2);
      // "Tile" and "Size" share an id; their chunks tell them apart.
      add_param(new Vec2ParamC(this, "Tile", {1, 1}, 6, PARAM_STYLE_PLAIN, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x5000, 3);
      // Default 320×240; halved, it sets the quad's extent.
      add_param(new Vec2ParamC(this, "Size", {320, 240}, 6, PARAM_STYLE_PLAIN, true, NO_LIMIT, NO_LIMIT, 1), 0x6000, 0);
      break;
    }
    case PLASMA_GROUP_RIPPLE:
      // Range 0 to 100. After RIPPLE_AMOUNT_SCALE, 100 becomes a ripple of 1.
      add_param(new FloatParamC(this, "Amount", 30, 1, PARAM_STYLE_PLAIN, true, 0, 100, 1), 0x2000, 0);
      add_param(new Vec2ParamC(this, "Center", {0, 0}, 2, PARAM_STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000,
                1);
      add_param(new FloatParamC(this, "Frequence", 30, 3, PARAM_STYLE_PLAIN, true, 0, 100, 1), 0x4000, 2);
      add_param(new FloatParamC(this, "Speed", 30, 4, PARAM_STYLE_PLAIN, true, -100, 100, 1), 0x5000, 3);
      break;
    case PLASMA_GROUP_WARP:
      add_param(new Vec2ParamC(this, "Amount", {30, 30}, 1, PARAM_STYLE_PLAIN, true, {0, 0}, {100, 100}, 1), 0x2000, 0);
      add_param(new Vec2ParamC(this, "Center", {0, 0}, 2, PARAM_STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000,
                1);
      add_param(new Vec2ParamC(this, "Frequence", {30, 30}, 3, PARAM_STYLE_PLAIN, true, {0, 0}, {100, 100}, 1), 0x4000,
                2);
      add_param(new Vec2ParamC(this, "Speed", {30, 30}, 4, PARAM_STYLE_PLAIN, true, {-100, -100}, {100, 100}, 1),
                0x5000, 3);
      break;
    case PLASMA_GROUP_ROTATION:
      add_param(new FloatParamC(this, "Amount", 30, 1, PARAM_STYLE_PLAIN, true, 0, 100, 1), 0x2000, 0);
      add_param(new Vec2ParamC(this, "Center", {0, 0}, 2, PARAM_STYLE_CENTER, true, NO_LIMIT, NO_LIMIT, 0.1f), 0x3000,
                1);
      // Rotation has no Frequence, so Speed takes chunk 0x4000 and final number 2.
      add_param(new Vec2ParamC(this, "Speed", {30, 30}, 4, PARAM_STYLE_PLAIN, true, {-100, -100}, {100, 100}, 1),
                0x4000, 2);
      break;
    default:
      break;
  }
}

// The new group comes from the constructor, so it starts with the same parameter set and defaults
// for the same effect and id.
PlasmaGroupC* PlasmaGroupC::create() const { return new PlasmaGroupC(get_effect(), get_group_id()); }
