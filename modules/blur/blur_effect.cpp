#include "blur_effect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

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
constexpr float COPY_MARGIN = 17.0f;

constexpr int MIN_PASSES = 2;
constexpr int MAX_PASSES = 15;

// Offsets of the "Both" passes, in order; only the first MAX_PASSES are used.
constexpr float BOTH_OFFSETS[16][2] = {
    {-0.257f, 0.542f}, {-0.766f, 0.74f},  {0.258f, 0.451f},  {-0.634f, 0.788f}, {0.804f, 0.071f},  {0.93f, 0.56f},
    {0.803f, -0.605f}, {0.907f, 0.595f},  {0.781f, 0.698f},  {-0.629f, 0.257f}, {-0.47f, 0.234f},  {0.464f, -0.499f},
    {-0.658f, 0.576f}, {-0.038f, 0.428f}, {0.613f, -0.837f}, {-0.751f, 0.711f}};

// Smallest power of two not below n; 0 for 0.
uint32_t pow2(uint32_t n) {
  if (n == 0) return 0;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Clips the span [origin, origin + size) to [0, limit); false when nothing is left.
bool clip_span(int32_t& origin, int32_t& size, int32_t limit) {
  if (origin >= limit) return false;
  if (origin < 0) {
    size += origin;
    origin = 0;
  }
  if (origin + size >= limit) size = limit - origin;
  return size > 0;
}

}  // namespace

BlurEffectC::BlurEffectC() {
  auto* transform = new ParamListGroupC(this, "Transform", 0);
  auto* attributes = new ParamListGroupC(this, "Attributes", 1);
  add_group(transform, TRANSFORM_CHUNK);
  add_group(attributes, ATTRIBUTES_CHUNK);

  m_pPosition = new Vec2ParamC(transform, "Position", {0, 0}, 0, 129, true, {0, 0}, {0, 0}, 0.1f);
  m_pPivot = new Vec2ParamC(transform, "Pivot", {0, 0}, 1, 769, true, {0, 0}, {0, 0}, 0.1f);
  m_pScale = new Vec2ParamC(transform, "Scale", {1, 1}, 2, 33, true, {0, 0}, {0, 0}, 0.01f);
  transform->add_param(m_pPosition);
  transform->add_param(m_pPivot);
  transform->add_param(m_pScale);

  m_pSize = new FloatParamC(attributes, "Size", 1.0f, 0, 1, true, 0.0f, 32.0f, 0.1f);
  m_pDirection = new IntParamC(attributes, "Direction", 0, 1, 2, true, 0, 2, 1);
  m_pDirection->add_label(BLUR_HORIZONTAL, "Horizontal");
  m_pDirection->add_label(BLUR_VERTICAL, "Vertical");
  m_pDirection->add_label(BLUR_BOTH, "Both");
  m_pFeedback = new FloatParamC(attributes, "Feedback", 0.0f, 2, 33, true, 0.0f, 1.0f, 0.01f);
  attributes->add_param(m_pSize);
  attributes->add_param(m_pDirection);
  attributes->add_param(m_pFeedback);
}

BlurEffectC::~BlurEffectC() {
  if (!is_undo_copy()) delete_texture();
}

void BlurEffectC::delete_texture() {
  if (m_ui32Texture == 0) return;
  const GLuint name = m_ui32Texture;
  glDeleteTextures(1, &name);
  m_ui32Texture = 0;
}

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
  return pick_default_param(role, m_pPosition, nullptr, m_pScale, m_pPivot);
}

bool BlurEffectC::hit_test(const Vec2C& p) { return m_rQuad.hit_test(p); }

void BlurEffectC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  if (reason != 2 || !devices) return;
  DeviceDriverC* device = devices->find_by_class(OPENGL_DEVICE_CLASS_ID);
  if (device && device->get_tag() == 2 && m_ui32Texture != 0) delete_texture();
}

void BlurEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC*) {
  Vec2C position, pivot, scale;
  m_pPosition->get_value(t, &position);
  m_pPivot->get_value(t, &pivot);
  m_pScale->get_value(t, &scale);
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
  const float size_ceil = std::ceil(size);
  if (size_ceil < 1.0f) return;

  viewport->set_ortho_pixel(m_rBoundingBox, -1, 1);
  const int32_t window_w = viewport->get_width();
  const int32_t window_h = viewport->get_height();

  const uint32_t want_w = pow2(static_cast<uint32_t>(std::max(window_w, 0)));
  const uint32_t want_h = pow2(static_cast<uint32_t>(std::max(window_h, 0)));
  if (want_w != m_ui32TextureWidth || want_h != m_ui32TextureHeight) delete_texture();
  if (m_ui32Texture == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    m_ui32Texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    m_ui32TextureWidth = want_w;
    m_ui32TextureHeight = want_h;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, static_cast<GLsizei>(want_w), static_cast<GLsizei>(want_h), 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
  } else {
    glBindTexture(GL_TEXTURE_2D, m_ui32Texture);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Offset passes sample past the copied area's edge: repeat the edge
  // pixels there rather than blend in the border colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // The copied area: the box and a margin around it, in window pixels.
  const Vec2C lo = viewport->layout_to_client(m_rBoundingBox.min - Vec2C{COPY_MARGIN, COPY_MARGIN});
  const Vec2C hi = viewport->layout_to_client(m_rBoundingBox.max + Vec2C{COPY_MARGIN, COPY_MARGIN});
  int32_t x0 = static_cast<int32_t>(std::floor(std::min(lo.x, hi.x)));
  int32_t y0 = static_cast<int32_t>(std::floor(std::min(lo.y, hi.y)));
  int32_t w = static_cast<int32_t>(std::ceil(std::fabs(hi.x - lo.x)));
  int32_t h = static_cast<int32_t>(std::ceil(std::fabs(hi.y - lo.y)));
  if (!clip_span(x0, w, window_w) || !clip_span(y0, h, window_h)) return;
  m_i32CopyWidth = w;
  m_i32CopyHeight = h;

  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);

  if (m_bHasPreviousCopy && feedback > 0.01f) {
    const float* r = m_f32PreviousTexRect;
    const int32_t* a = m_i32PreviousArea;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 255, static_cast<GLubyte>(feedback * 255.0f));
    glBegin(GL_QUADS);
    glTexCoord2f(r[0], r[1]);
    glVertex2i(a[0], a[1]);
    glTexCoord2f(r[2], r[1]);
    glVertex2i(a[0] + a[2], a[1]);
    glTexCoord2f(r[2], r[3]);
    glVertex2i(a[0] + a[2], a[1] + a[3]);
    glTexCoord2f(r[0], r[3]);
    glVertex2i(a[0], a[1] + a[3]);
    glEnd();
  }

  // The copy stays inside the window: pixels past its edge have no defined value.
  const int32_t copy_w = std::min({static_cast<int32_t>(pow2(static_cast<uint32_t>(w))),
                                   static_cast<int32_t>(m_ui32TextureWidth), window_w - x0});
  const int32_t copy_h = std::min({static_cast<int32_t>(pow2(static_cast<uint32_t>(h))),
                                   static_cast<int32_t>(m_ui32TextureHeight), window_h - y0});
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x0, y0, copy_w, copy_h);

  const float s1 = static_cast<float>(w) / static_cast<float>(m_ui32TextureWidth);
  const float t1 = static_cast<float>(h) / static_cast<float>(m_ui32TextureHeight);
  const Vec2C q = viewport->delta_layout_to_client({1, 1});

  glBlendFunc(GL_ZERO, GL_ZERO);
  glBegin(GL_QUADS);
  glVertex2i(x0, y0);
  glVertex2i(x0 + w, y0);
  glVertex2i(x0 + w, y0 + h);
  glVertex2i(x0, y0 + h);
  glEnd();
  glBlendFunc(GL_ONE, GL_ONE);

  const int32_t whole = static_cast<int32_t>(size_ceil);
  const int32_t passes =
      std::clamp(direction == BLUR_BOTH ? whole * whole : whole, MIN_PASSES, MAX_PASSES);
  const int32_t weight = 255 / passes;
  const float step = (size - 1.0f) / static_cast<float>(passes) * q.x;
  const float start = (size - 1.0f) * q.x * -0.5f;

  glBegin(GL_QUADS);
  for (int32_t i = 0; i < passes; ++i) {
    float ox = 0, oy = 0;
    if (direction == BLUR_BOTH) {
      ox = q.x * BOTH_OFFSETS[i][0] * size * 0.25f;
      oy = q.y * BOTH_OFFSETS[i][1] * size * 0.25f;
    } else {
      const float offset = start + step * static_cast<float>(i);
      (direction == BLUR_HORIZONTAL ? ox : oy) = offset;
    }
    const int32_t c = i == 0 ? 255 - (passes - 1) * weight : weight;
    const GLubyte cb = static_cast<GLubyte>(c);
    glColor4ub(cb, cb, cb, cb);
    const float fx0 = static_cast<float>(x0) + ox, fy0 = static_cast<float>(y0) + oy;
    const float fx1 = static_cast<float>(x0 + w) + ox, fy1 = static_cast<float>(y0 + h) + oy;
    glTexCoord2f(0, 0);
    glVertex2f(fx0, fy0);
    glTexCoord2f(s1, 0);
    glVertex2f(fx1, fy0);
    glTexCoord2f(s1, t1);
    glVertex2f(fx1, fy1);
    glTexCoord2f(0, t1);
    glVertex2f(fx0, fy1);
  }
  glEnd();

  m_f32PreviousTexRect[0] = 0;
  m_f32PreviousTexRect[1] = 0;
  m_f32PreviousTexRect[2] = s1;
  m_f32PreviousTexRect[3] = t1;
  m_i32PreviousArea[0] = x0;
  m_i32PreviousArea[1] = y0;
  m_i32PreviousArea[2] = w;
  m_i32PreviousArea[3] = h;
  m_bHasPreviousCopy = true;

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
