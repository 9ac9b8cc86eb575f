/*
 * Holds a border's switch, colour, size and four corner shifts as parameters, and caches them for
 * one time in eval. It turns picture corners into frame corners and draws the frames. The owner
 * calls eval before grow_corner or draw, since both read only the cache.
 */
#include "effects/border_group.h"

#include <GL/gl.h>

#include "param/color_param.h"
#include "param/int_param.h"
#include "param/vector_param.h"

namespace {

enum : int32_t { BORDER = 0, COLOR = 1, BORDER_SIZE = 2, UL_SHIFT = 3, UR_SHIFT = 4, BR_SHIFT = 5, BL_SHIFT = 6 };

constexpr uint32_t BORDER_CHUNK_VERSION = 2;

// Which way each corner's frame grows: bottom-left first.
constexpr Vec2C GROW_DIRECTION[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

}  // namespace

BorderGroupC::BorderGroupC(EffectC* effect, int32_t group_id)
    : ChunkedParamGroupC(effect, "Border", group_id, BORDER_CHUNK_VERSION) {
  auto* on = new IntParamC(this, "Border", 0, BORDER, PARAM_STYLE_CHOICE, true, 0, 1, 1);
  on->add_label(0, "Disabled");
  on->add_label(1, "Enabled");
  add_param(on, 0x5000);
  add_param(new ColorParamC(this, "Color", {0, 0, 0, 1}, COLOR, PARAM_STYLE_COLOR, true), 0x3000);
  add_param(new IntParamC(this, "Size", 2, BORDER_SIZE, PARAM_STYLE_PLAIN, true, 0, 10000, 1), 0x7000);
  // Listed clockwise from the upper left, stored with the lower two swapped.
  struct ShiftC {
    const char* m_sName;
    int32_t m_i32Id;
    uint32_t m_ui32Chunk;
    int m_iEditorIndex;
  };
  // Chunk ids run UL, UR, BL, BR, while the editor indices 3, 4, 6, 5 keep the on-screen order.
  const ShiftC shifts[] = {{"UL Shift", UL_SHIFT, 0x8000, 3},
                           {"UR Shift", UR_SHIFT, 0x8001, 4},
                           {"BL Shift", BL_SHIFT, 0x8002, 6},
                           {"BR Shift", BR_SHIFT, 0x8003, 5}};
  for (const ShiftC& shift : shifts) {
    add_param(new Vec2ParamC(this, shift.m_sName, {0, 0}, shift.m_i32Id, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f),
              shift.m_ui32Chunk, shift.m_iEditorIndex);
  }
}

BorderGroupC* BorderGroupC::create() const { return new BorderGroupC(get_effect(), get_group_id()); }

void BorderGroupC::eval(int32_t time) {
  int32_t on = 0;
  if (auto* p = param<IntParamC>(BORDER)) p->get_value(time, &on);
  m_bEnabled = on != 0;
  // When the border is off, colour, size and shifts keep the values from the last eval that had it
  // on.
  if (!m_bEnabled) return;
  if (auto* p = param<ColorParamC>(COLOR)) p->get_value(time, &m_rColor);
  if (auto* p = param<IntParamC>(BORDER_SIZE)) p->get_value(time, &m_i32Size);
  // Cached bottom-left first, like the corners they move.
  const int32_t corner_ids[4] = {BL_SHIFT, BR_SHIFT, UR_SHIFT, UL_SHIFT};
  for (int i = 0; i < 4; ++i) {
    if (auto* p = param<Vec2ParamC>(corner_ids[i])) p->get_value(time, &m_rShift[i]);
  }
}

Vec2C BorderGroupC::grow_corner(int corner, const Vec2C& picture_corner, const Vec2C& moved) const {
  if (!m_bEnabled) return picture_corner + moved;
  // corner & 3 keeps any index inside the tables. With size 2 and no shift, a bottom-left corner
  // at (10, 10) becomes (8, 8) and a top-right corner at (100, 50) becomes (102, 52).
  return picture_corner + get_shift(corner) + moved + GROW_DIRECTION[corner & 3] * static_cast<float>(m_i32Size);
}

void BorderGroupC::draw(int count, FunctionRefC<const PlacedQuadC&(int)> frame) const {
  if (!m_bEnabled) return;
  // These states are set and not restored, so the caller's later drawing inherits them.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
  // With the scissor test off, the frame is not clipped to the box the projection set around the
  // effect's rectangle.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glColor4f(m_rColor.r, m_rColor.g, m_rColor.b, m_rColor.a);
  glBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    for (const Vec2C& c : frame(i).corners) glVertex2f(c.x, c.y);
  }
  glEnd();
}
