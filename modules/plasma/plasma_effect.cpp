/*
 * Draws a placed rectangle as a 40×30 grid whose texture coordinates are recomputed every frame.
 * eval_and_draw reads the transform and places the quad, then read_frame_values scales the colour,
 * mode and distortion parameters into m_rWarp. compute_plasma_grid bends the grid points,
 * set_blending and the colour choose how the picture is combined, and draw_grid emits the strips.
 * The five groups are created in index order and reached through group_at with slot constants.
 */
#include "plasma_effect.h"

#include <GL/gl.h>

#include <numbers>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "effects/shown_picture.h"
#include "image/texture_pipeline.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/vector_param.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

namespace {

constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t RIPPLE_CHUNK = 0x3000;
constexpr uint32_t WARP_CHUNK = 0x4000;
constexpr uint32_t ROTATION_CHUNK = 0x5000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x6000;

// The chunk of each group, by group index (which is also the order they are written in).
constexpr uint32_t GROUP_CHUNKS[PLASMA_GROUP_COUNT] = {TRANSFORM_CHUNK, ATTRIBUTES_CHUNK, RIPPLE_CHUNK, WARP_CHUNK,
                                                       ROTATION_CHUNK};

// Stored units to the units the distortions work in.
constexpr float RIPPLE_AMOUNT_SCALE = 0.01f;
// Example: the default Amount and Speed of 30 become 0.3.
constexpr float SPEED_SCALE = 0.01f;
constexpr float WARP_AMOUNT_SCALE = 0.01f;
// The default warp Frequence of 30 becomes 7.5.
constexpr float WARP_FREQUENCY_SCALE = 0.25f;
// The default rotation Amount of 30 becomes 3.
constexpr float ROTATION_AMOUNT_SCALE = 0.1f;

template <typename ParamT>
ParamT* member(const PlasmaGroupC* group, int slot) {
  // An unchecked cast, so the slot must hold a ParamT.
  return static_cast<ParamT*>(group->get_member(slot));
}

float read_float(const PlasmaGroupC* group, int slot, int32_t t) {
  float value = 0;
  member<FloatParamC>(group, slot)->get_value(t, &value);
  return value;
}

Vec2C read_vec2(const PlasmaGroupC* group, int slot, int32_t t) {
  Vec2C value;
  member<Vec2ParamC>(group, slot)->get_value(t, &value);
  return value;
}

// Normal is alpha-over and Add is additive. Mult and any other value multiply the destination by
// the source colour and keep (1 − alpha) of it.
void set_blending(int32_t render_mode) {
  switch (render_mode) {
    case PLASMA_RENDER_NORMAL:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case PLASMA_RENDER_ADD:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    default:
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

}  // namespace

PlasmaEffectC::PlasmaEffectC() {
  // Each group is built with its index as its id and saved under its chunk from GROUP_CHUNKS.
  for (int32_t i = 0; i < PLASMA_GROUP_COUNT; ++i) add_group(new PlasmaGroupC(this, i), GROUP_CHUNKS[i]);
}

void PlasmaEffectC::set_default_file(int32_t time, FileHandleC* file) {
  const PlasmaGroupC* attributes = group_at<PlasmaGroupC>(PLASMA_GROUP_ATTRIBUTES);
  // Goes through set_file_with_undo rather than setting the parameter directly.
  set_file_with_undo(member<FileParamC>(attributes, ATTRIBUTE_IMAGE), time, file);
}

ParameterC* PlasmaEffectC::get_default_param(int role) {
  const PlasmaGroupC* transform = group_at<PlasmaGroupC>(PLASMA_GROUP_TRANSFORM);
  return pick_default_param(role, transform->get_member(TRANSFORM_POSITION), transform->get_member(TRANSFORM_ROTATION),
                            transform->get_member(TRANSFORM_SCALE), transform->get_member(TRANSFORM_PIVOT));
}

void PlasmaEffectC::read_frame_values(int32_t t, const Vec2C& size) {
  const PlasmaGroupC* attributes = group_at<PlasmaGroupC>(PLASMA_GROUP_ATTRIBUTES);
  member<ColorParamC>(attributes, ATTRIBUTE_COLOR)->get_value(t, &m_rColor);
  member<IntParamC>(attributes, ATTRIBUTE_RENDER_MODE)->get_value(t, &m_i32RenderMode);
  m_rWarp.m_rTile = read_vec2(attributes, ATTRIBUTE_TILE, t);

  const PlasmaGroupC* ripple = group_at<PlasmaGroupC>(PLASMA_GROUP_RIPPLE);
  m_rWarp.m_f32RippleAmount = read_float(ripple, MOTION_AMOUNT, t) * RIPPLE_AMOUNT_SCALE;
  // Centres are stored relative to the rectangle's middle. Example: (80, 0) in a 320×240 rectangle
  // becomes (0.75, 0.5).
  m_rWarp.m_rRippleCenter = normalise_plasma_center(read_vec2(ripple, MOTION_CENTER, t), size);
  m_rWarp.m_f32RippleFrequency = read_float(ripple, MOTION_FREQUENCE, t);
  m_rWarp.m_f32RippleSpeed = read_float(ripple, MOTION_SPEED, t) * SPEED_SCALE;

  const PlasmaGroupC* warp = group_at<PlasmaGroupC>(PLASMA_GROUP_WARP);
  m_rWarp.m_rWarpAmount = read_vec2(warp, MOTION_AMOUNT, t) * WARP_AMOUNT_SCALE;
  m_rWarp.m_rWarpCenter = normalise_plasma_center(read_vec2(warp, MOTION_CENTER, t), size);
  m_rWarp.m_rWarpFrequency = read_vec2(warp, MOTION_FREQUENCE, t) * WARP_FREQUENCY_SCALE;
  m_rWarp.m_rWarpSpeed = read_vec2(warp, MOTION_SPEED, t) * SPEED_SCALE;

  const PlasmaGroupC* rotation = group_at<PlasmaGroupC>(PLASMA_GROUP_ROTATION);
  m_rWarp.m_f32RotationAmount = read_float(rotation, MOTION_AMOUNT, t) * ROTATION_AMOUNT_SCALE;
  m_rWarp.m_rRotationCenter = normalise_plasma_center(read_vec2(rotation, MOTION_CENTER, t), size);
  m_rWarp.m_rRotationSpeed = read_vec2(rotation, ROTATION_SPEED, t) * SPEED_SCALE;
}

namespace {

// The quad as strips of grid cells, each corner at its warped texture
// coordinate.
void draw_grid(const PlacedQuadC& quad, const Vec2C* coords) {
  const Vec2C* corner = quad.corners;
  // Corners 0, 1, 2 are bottom-left, bottom-right and top-right, so the column step runs along the
  // bottom edge and the row step up the right edge.
  const Vec2C column_step = (corner[1] - corner[0]) / static_cast<float>(PLASMA_COLUMNS);
  const Vec2C row_step = (corner[2] - corner[1]) / static_cast<float>(PLASMA_ROWS);
  Vec2C row_start = corner[0];
  for (int j = 0; j < PLASMA_ROWS; ++j) {
    // Each strip joins row j of the coordinates to row j+1, pairing 41 lower and 41 upper
    // vertices.
    const Vec2C* lower = coords + j * PLASMA_GRID_WIDTH;
    const Vec2C* upper = lower + PLASMA_GRID_WIDTH;
    Vec2C p = row_start;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < PLASMA_GRID_WIDTH; ++i) {
      glTexCoord2f(lower[i].x, lower[i].y);
      glVertex2f(p.x, p.y);
      glTexCoord2f(upper[i].x, upper[i].y);
      glVertex2f(p.x + row_step.x, p.y + row_step.y);
      p += column_step;
    }
    glEnd();
    row_start += row_step;
  }
}

}  // namespace

void PlasmaEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  const PlasmaGroupC* transform = group_at<PlasmaGroupC>(PLASMA_GROUP_TRANSFORM);
  const Vec2C position = read_vec2(transform, TRANSFORM_POSITION, t);
  const Vec2C pivot = read_vec2(transform, TRANSFORM_PIVOT, t);
  const float degrees = read_float(transform, TRANSFORM_ROTATION, t);
  const Vec2C scale = read_vec2(transform, TRANSFORM_SCALE, t);
  // Converts degrees to radians; for example, 90 becomes about 1.571.
  const float radians = degrees * (1.0f / 180.0f) * std::numbers::pi_v<float>;
  m_rTransform = Affine2C::translation(pivot) * Affine2C::rotation(radians) * Affine2C::scale(scale) *
                 Affine2C::translation(position);

  const Vec2C size = read_vec2(group_at<PlasmaGroupC>(PLASMA_GROUP_ATTRIBUTES), ATTRIBUTE_SIZE, t);
  // Size is the full extent and the quad is placed by half-extents, so the default 320×240 spans
  // ±160 and ±120 before the transform.
  m_rQuad = PlacedQuadC::place({size.x * 0.5f, size.y * 0.5f}, m_rTransform);
  m_rBoundingBox = m_rQuad.bounding_box();
  // Runs before the viewport check, so the getters reflect this frame even when nothing is drawn.
  read_frame_values(t, size);

  DeviceDriverC* device = nullptr;
  ViewportInterfaceC* viewport = find_gl_viewport(devices, &device);
  if (!viewport) return;
  const Rect2C& box = m_rBoundingBox;
  viewport->set_ortho(box, box.min.x, box.max.x, box.max.y, box.min.y, -1, 1);

  // A handle without a picture to show (no importable, not an image, or
  // one that failed to decode) is drawn like no file: in the plain colour.
  const ShownPictureC shown = look_up_picture(
      member<FileParamC>(group_at<PlasmaGroupC>(PLASMA_GROUP_ATTRIBUTES), ATTRIBUTE_IMAGE), t, devices, time_base);
  // Linear filtering; without the clamp bit the coordinates repeat, which "Tile" needs.
  bind_picture(shown.m_pSource, device, TEXTURE_LINEAR);

  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);

  Vec2C coords[PLASMA_GRID_POINTS];
  compute_plasma_grid(m_rWarp, t, coords);

  set_blending(m_i32RenderMode);
  const RgbaColorC& c = m_rColor;
  // In Mult mode the colour is premultiplied by alpha. With alpha 0 the destination stays
  // unchanged, and with alpha 1 it is multiplied by the picture and colour.
  if (m_i32RenderMode == PLASMA_RENDER_MULT) {
    glColor4f(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  } else {
    glColor4f(c.r, c.g, c.b, c.a);
  }

  draw_grid(m_rQuad, coords);
  // Only depth writes are restored; depth test and blending are left as set above.
  glDepthMask(GL_TRUE);
}
