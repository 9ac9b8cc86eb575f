/*
 * Draws a blur over whatever is already in the window under a placed square. eval_and_draw places
 * the square from Position, Pivot and Scale, asks plan_blur for the copy area, the texture size
 * and the passes, makes or reuses the copy texture with bind_copy_texture, and then has
 * draw_passes do the GL work. The texture name and size, and the last frame's texture rectangle
 * and area, stay in members between frames. draw_passes relies on them for feedback, so the
 * previous copy has to be drawn before the new copy overwrites the texture.
 */
#include "blur_effect.h"

#include <GL/gl.h>
// GL 1.2 names such as GL_CLAMP_TO_EDGE: Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "io/status.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "timeline/device_list.h"

namespace {

constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x3000;

// Half the side of the unplaced rectangle, and the margin copied around it
// so that offset passes pull in what lies just outside (layout units).
constexpr float HALF_SIDE = 25.0f;
// With the unplaced square running from -25 to 25, the copied area runs from -42 to 42 layout
// units on each axis before placement and conversion to pixels.
constexpr float COPY_MARGIN = 17.0f;

}  // namespace

// Group 0 holds the transform and group 1 the attributes. bind_params finds them again by these
// indices, and it finds each parameter by the number that follows its default here (0, 1, 2).
BlurEffectC::BlurEffectC() {
  auto* transform = new ParamListGroupC(this, "Transform", 0);
  auto* attributes = new ParamListGroupC(this, "Attributes", 1);
  add_group(transform, TRANSFORM_CHUNK);
  add_group(attributes, ATTRIBUTES_CHUNK);

  m_pPosition = new Vec2ParamC(transform, "Position", {0, 0}, 0, PARAM_STYLE_POSITION, true, {0, 0}, {0, 0}, 0.1f);
  m_pPivot = new Vec2ParamC(transform, "Pivot", {0, 0}, 1, PARAM_STYLE_PIVOT, true, {0, 0}, {0, 0}, 0.1f);
  m_pScale = new Vec2ParamC(transform, "Scale", {1, 1}, 2, PARAM_STYLE_SCALE, true, {0, 0}, {0, 0}, 0.01f);
  transform->add_param(m_pPosition);
  transform->add_param(m_pPivot);
  transform->add_param(m_pScale);

  // Size ranges from 0 to 32. Any value whose ceiling is below 1 makes eval_and_draw return before
  // it draws.
  m_pSize = new FloatParamC(attributes, "Size", 1.0f, 0, PARAM_STYLE_PLAIN, true, 0.0f, 32.0f, 0.1f);
  // The choice values 0 to 2 are the BLUR_ constants that plan_blur switches on.
  m_pDirection = new IntParamC(attributes, "Direction", 0, 1, PARAM_STYLE_CHOICE, true, 0, 2, 1);
  m_pDirection->add_label(BLUR_HORIZONTAL, "Horizontal");
  m_pDirection->add_label(BLUR_VERTICAL, "Vertical");
  m_pDirection->add_label(BLUR_BOTH, "Both");
  // Values at or below 0.01 draw no trail at all.
  m_pFeedback = new FloatParamC(attributes, "Feedback", 0.0f, 2, PARAM_STYLE_SCALE, true, 0.0f, 1.0f, 0.01f);
  attributes->add_param(m_pSize);
  attributes->add_param(m_pDirection);
  attributes->add_param(m_pFeedback);
}

BlurEffectC::~BlurEffectC() {
  // Undo copies leave the texture alone, so only the original object deletes it.
  if (!is_undo_copy()) delete_texture();
}

void BlurEffectC::delete_texture() {
  // Zero means there is no texture, so a second call does nothing. Resetting the name to 0 makes
  // bind_copy_texture create a fresh texture next time.
  if (m_ui32Texture == 0) return;
  const GLuint name = m_ui32Texture;
  glDeleteTextures(1, &name);
  m_ui32Texture = 0;
}

// Re-points the parameter pointers at the groups' current parameters. The group indices and
// parameter numbers must match the constructor's, or the casts land on the wrong parameters.
void BlurEffectC::bind_params() {
  const auto* transform = group_at<ParamListGroupC>(0);
  const auto* attributes = group_at<ParamListGroupC>(1);
  m_pPosition = static_cast<Vec2ParamC*>(transform->find_param(0));
  m_pPivot = static_cast<Vec2ParamC*>(transform->find_param(1));
  m_pScale = static_cast<Vec2ParamC*>(transform->find_param(2));
  m_pSize = static_cast<FloatParamC*>(attributes->find_param(0));
  m_pDirection = static_cast<IntParamC*>(attributes->find_param(1));
  m_pFeedback = static_cast<FloatParamC*>(attributes->find_param(2));
}

ParameterC* BlurEffectC::get_default_param(int role) {
  // nullptr fills the rotation role, because this effect has no rotation parameter.
  return pick_default_param(role, m_pPosition, nullptr, m_pScale, m_pPivot);
}

// Tests against the quad placed by the most recent eval_and_draw.
bool BlurEffectC::hit_test(const Vec2C& p) { return m_rQuad.hit_test(p); }

void BlurEffectC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  // Only reason 2 with a device list has any effect.
  if (reason != 2 || !devices) return;
  DeviceDriverC* device = devices->find_by_class(OPENGL_DEVICE_CLASS_ID);
  // The texture is dropped only when the GL device reports tag 2 and a texture exists. A later
  // frame then creates a new one.
  if (device && device->get_tag() == 2 && m_ui32Texture != 0) delete_texture();
}

void BlurEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC*) {
  Vec2C position, pivot, scale;
  m_pPosition->get_value(t, &position);
  m_pPivot->get_value(t, &pivot);
  m_pScale->get_value(t, &scale);
  // The transform, quad and box are updated before any early return, so hit_test and
  // get_bounding_box follow the parameters even when nothing is drawn.
  m_rTransform = Affine2C::translation(pivot) * Affine2C::scale(scale) * Affine2C::translation(position);

  m_rQuad = PlacedQuadC::place({HALF_SIDE, HALF_SIDE}, m_rTransform);
  m_rBoundingBox = m_rQuad.bounding_box();

  float size = 0, feedback = 0;
  int32_t direction = 0;
  m_pSize->get_value(t, &size);
  m_pDirection->get_value(t, &direction);
  m_pFeedback->get_value(t, &feedback);

  DeviceDriverC* device = nullptr;
  ViewportInterfaceC* viewport = find_gl_viewport(devices, &device);
  if (!viewport) return;
  // ceil(0.4) is 1, so a size of 0.4 still draws. ceil(0) is 0, so a size of 0 draws nothing.
  if (std::ceil(size) < 1.0f) return;

  viewport->set_ortho_pixel(m_rBoundingBox, -1, 1);
  // The copied area is the box and a margin around it.
  const BlurPlanC plan = plan_blur({size, direction, viewport->get_width(), viewport->get_height(),
                                    viewport->layout_to_client(m_rBoundingBox.min - Vec2C{COPY_MARGIN, COPY_MARGIN}),
                                    viewport->layout_to_client(m_rBoundingBox.max + Vec2C{COPY_MARGIN, COPY_MARGIN}),
                                    viewport->delta_layout_to_client({1, 1})});
  // Runs before the m_bDraws check, so the texture is sized to the window even when the area lies
  // outside it. For example, an 800×600 window gives a 1024×1024 texture.
  bind_copy_texture(plan.m_ui32TextureWidth, plan.m_ui32TextureHeight);
  if (!plan.m_bDraws) return;
  m_i32CopyWidth = plan.m_i32Width;
  m_i32CopyHeight = plan.m_i32Height;
  draw_passes(plan, feedback);
}

void BlurEffectC::bind_copy_texture(uint32_t width, uint32_t height) {
  // A change in window size gives a new plan size. The old texture is deleted, and the branch
  // below recreates it.
  if (width != m_ui32TextureWidth || height != m_ui32TextureHeight) delete_texture();
  if (m_ui32Texture == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    m_ui32Texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    m_ui32TextureWidth = width;
    m_ui32TextureHeight = height;
    // Passing nullptr only allocates the storage. Its contents stay undefined until the first
    // glCopyTexSubImage2D.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
  } else {
    glBindTexture(GL_TEXTURE_2D, m_ui32Texture);
  }
  // With GL_MODULATE, the grey and alpha set by glColor4ub scale each texel. This is how each
  // pass's weight and the feedback alpha take effect.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Offset passes sample past the copied area's edge: repeat the edge
  // pixels there rather than blend in the border colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

namespace {

// Corners of the quad (x0, y0)-(x1, y1) with the texture rectangle
// {s0, t0, s1, t1} on them, inside glBegin(GL_QUADS).
void textured_quad(float x0, float y0, float x1, float y1, const float* tex) {
  glTexCoord2f(tex[0], tex[1]);
  glVertex2f(x0, y0);
  glTexCoord2f(tex[2], tex[1]);
  glVertex2f(x1, y0);
  glTexCoord2f(tex[2], tex[3]);
  glVertex2f(x1, y1);
  glTexCoord2f(tex[0], tex[3]);
  glVertex2f(x0, y1);
}

}  // namespace

// Runs in a fixed order: feedback quad, copy, black-out, then additive passes. Reordering the
// first two would make the feedback show the new copy instead of last frame's.
void BlurEffectC::draw_passes(const BlurPlanC& plan, float feedback) {
  const int32_t x0 = plan.m_i32X, y0 = plan.m_i32Y, w = plan.m_i32Width, h = plan.m_i32Height;
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);

  // The bound texture still holds last frame's copy. It is drawn over last frame's area with alpha
  // equal to feedback; for example, 0.5 gives alpha 127.
  if (m_bHasPreviousCopy && feedback > 0.01f) {
    const float* r = m_f32PreviousTexRect;
    const int32_t* a = m_i32PreviousArea;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 255, static_cast<GLubyte>(feedback * 255.0f));
    glBegin(GL_QUADS);
    textured_quad(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[0] + a[2]),
                  static_cast<float>(a[1] + a[3]), r);
    glEnd();
  }

  // Copies the window, now including the feedback, into the texture's lower-left corner.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x0, y0, plan.m_i32CopyWidth, plan.m_i32CopyHeight);

  // Black out the area, then add the copy back pass by pass.
  glBlendFunc(GL_ZERO, GL_ZERO);
  // Blend factors of zero make every covered pixel black and transparent, whatever the vertex
  // colour is.
  glBegin(GL_QUADS);
  glVertex2i(x0, y0);
  glVertex2i(x0 + w, y0);
  glVertex2i(x0 + w, y0 + h);
  glVertex2i(x0, y0 + h);
  glEnd();
  // Additive blending: each pass adds its weighted share onto the blacked-out area.
  glBlendFunc(GL_ONE, GL_ONE);

  // Where the copy lies in the texture.
  const float copied[4] = {0.0f, 0.0f, plan.m_f32S1, plan.m_f32T1};
  glBegin(GL_QUADS);
  for (int32_t i = 0; i < plan.m_i32PassCount; ++i) {
    const BlurPassC& pass = plan.m_rPass[i];
    // The weights sum to 255, so the passes together restore the original brightness. A 4-pass
    // plan, for example, uses 66, 63, 63, 63.
    glColor4ub(pass.m_ui8Weight, pass.m_ui8Weight, pass.m_ui8Weight, pass.m_ui8Weight);
    // The offset moves only the quad, in pixels. The texture rectangle stays the same, which is
    // what shifts the image.
    const float fx0 = static_cast<float>(x0) + pass.m_f32OffsetX, fy0 = static_cast<float>(y0) + pass.m_f32OffsetY;
    const float fx1 = static_cast<float>(x0 + w) + pass.m_f32OffsetX;
    const float fy1 = static_cast<float>(y0 + h) + pass.m_f32OffsetY;
    textured_quad(fx0, fy0, fx1, fy1, copied);
  }
  glEnd();

  // Kept so the next frame can draw this copy as its feedback.
  std::copy(std::begin(copied), std::end(copied), m_f32PreviousTexRect);
  const int32_t area[4] = {x0, y0, w, h};
  std::copy(std::begin(area), std::end(area), m_i32PreviousArea);
  m_bHasPreviousCopy = true;

  // Sets fixed values rather than restoring what was set before the call.
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
