/*
 * Draws a sphere, textured or flat-coloured, that turns with time inside a perspective view fitted
 * to a placed 2-D rectangle. The constructor builds four groups (Transform, Attributes, Render,
 * Effect) and their parameters, then bind_params caches pointers to them. On each frame
 * eval_and_draw reads every parameter at the time, places the rectangle for hit_test and the
 * bounding box, and stops there if there is no GL viewport. Otherwise it sets up the perspective,
 * clears buffers and applies the render state, binds the picture in fill mode, builds the
 * rotations and draws in the chosen style. draw_sphere and the three drawing helpers depend on
 * mode, slices and stacks cached by eval_and_draw.
 */
#include "effects/rotosphere_effect.h"

#include <GL/gl.h>

#include <cmath>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "effects/render_group.h"
#include "effects/shown_picture.h"
#include "image/texture_pipeline.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/builtin_class_info.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

namespace {

// Chunk ids under which add_group stores the four groups.
constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x3000;
constexpr uint32_t RENDER_CHUNK = 0x4000;
constexpr uint32_t EFFECT_CHUNK = 0x5000;

// Half the side of the unplaced rectangle without and with an image; the
// placement scales it by 128.
constexpr float HALF_SIDE_PLAIN = 25.0f;
// With scale {1, 1} an image rectangle is 2 × 1 × 128 = 256 units across, and a plain one is 2 ×
// 25 × 128 = 6400.
constexpr float HALF_SIDE_IMAGE = 1.0f;
constexpr float PLACEMENT_SCALE = 128.0f;

// Near and far planes passed to set_perspective.
constexpr float NEAR_PLANE = 1.0f;
constexpr float FAR_PLANE = 100.0f;
// Speeds are in degrees per this many ticks.
constexpr float SPEED_TICKS = 4096.0f;
// Uniform scale applied after the spin, so the drawn radius is 5 × Sphere Size, by default 5.
constexpr float SPHERE_SCALE = 5.0f;
// Linear filtering, clamped coordinates.
constexpr uint32_t TEXTURE_FLAGS = TEXTURE_CLAMP | TEXTURE_LINEAR;

constexpr float PI = 3.14159265358979f;

// The unit direction serves as the normal and, scaled by radius, as the position; callers pass
// unit vectors, so the normals need no normalising.
void sphere_vertex(float x, float y, float z, float radius) {
  glNormal3f(x, y, z);
  glVertex3f(x * radius, y * radius, z * radius);
}

// Quad strips from the north pole down, texture t from 1 at the top.
void draw_filled(float radius, int32_t slices, int32_t stacks) {
  // A count of zero gives a step of zero instead of dividing by zero; with zero stacks the outer
  // loop draws nothing.
  const float d_theta = slices != 0 ? 2.0f * PI / static_cast<float>(slices) : 0.0f;
  const float d_rho = stacks != 0 ? PI / static_cast<float>(stacks) : 0.0f;
  const float ds = slices != 0 ? 1.0f / static_cast<float>(slices) : 0.0f;
  const float dt = stacks != 0 ? 1.0f / static_cast<float>(stacks) : 0.0f;
  float t = 1.0f;
  for (int32_t i = 0; i < stacks; ++i) {
    // rho is measured from the north pole (z = +1) at 0 down to pi at the south pole.
    const float rho = static_cast<float>(i) * d_rho;
    glBegin(GL_QUAD_STRIP);
    float s = 0.0f;
    for (int32_t j = 0; j <= slices; ++j) {
      // The last column closes the seam exactly at theta = 0.
      const float theta = j == slices ? 0.0f : static_cast<float>(j) * d_theta;
      const float sin_t = std::sin(theta), cos_t = std::cos(theta);
      glTexCoord2f(s, t);
      // Each column adds two vertices, one on this stack's upper ring and one on the ring d_rho
      // below, with t and t - dt.
      sphere_vertex(-sin_t * std::sin(rho), cos_t * std::sin(rho), std::cos(rho), radius);
      glTexCoord2f(s, t - dt);
      sphere_vertex(-sin_t * std::sin(rho + d_rho), cos_t * std::sin(rho + d_rho), std::cos(rho + d_rho), radius);
      // s runs from 0 to 1 across slices + 1 columns; 8 slices give steps of 0.125.
      s += ds;
    }
    glEnd();
    // t falls by 1/stacks per strip, from 1 at the north pole to 0 at the south pole.
    t -= dt;
  }
}

// Puts theta 0 on +x, while draw_filled puts it on +y with the opposite turning direction.
void line_vertex(float theta, float rho, float radius) {
  sphere_vertex(std::cos(theta) * std::sin(rho), std::sin(theta) * std::sin(rho), std::cos(rho), radius);
}

// Closed rings between the poles, then open meridians from pole to pole.
void draw_lines(float radius, int32_t slices, int32_t stacks) {
  const float d_theta = slices != 0 ? 2.0f * PI / static_cast<float>(slices) : 0.0f;
  const float d_rho = stacks != 0 ? PI / static_cast<float>(stacks) : 0.0f;
  // Rings run for i = 1 to stacks - 1, skipping both poles: 8 stacks give 7 rings of slices
  // vertices each.
  for (int32_t i = 1; i < stacks; ++i) {
    const float rho = static_cast<float>(i) * d_rho;
    glBegin(GL_LINE_LOOP);
    for (int32_t j = 0; j < slices; ++j) line_vertex(static_cast<float>(j) * d_theta, rho, radius);
    glEnd();
  }
  // Each meridian has stacks + 1 vertices, from rho 0 to pi, both poles included.
  for (int32_t i = 0; i < slices; ++i) {
    const float theta = static_cast<float>(i) * d_theta;
    glBegin(GL_LINE_STRIP);
    for (int32_t j = 0; j <= stacks; ++j) line_vertex(theta, static_cast<float>(j) * d_rho, radius);
    glEnd();
  }
}

// The two poles, then the rings; the ring next to the south pole is left out.
void draw_points(float radius, int32_t slices, int32_t stacks) {
  const float d_theta = slices != 0 ? 2.0f * PI / static_cast<float>(slices) : 0.0f;
  const float d_rho = stacks != 0 ? PI / static_cast<float>(stacks) : 0.0f;
  glBegin(GL_POINTS);
  // North pole through sphere_vertex; the south pole is written directly, with a normal of -z.
  sphere_vertex(0.0f, 0.0f, 1.0f, radius);
  glNormal3f(0.0f, 0.0f, -1.0f);
  glVertex3f(0.0f, 0.0f, -radius);
  // Stops before stacks - 1: with 8 stacks it draws rings 1 to 6.
  for (int32_t i = 1; i < stacks - 1; ++i) {
    const float rho = static_cast<float>(i) * d_rho;
    for (int32_t j = 0; j < slices; ++j) line_vertex(static_cast<float>(j) * d_theta, rho, radius);
  }
  glEnd();
}

}  // namespace

// The four groups are added in this order, and bind_params expects them at positions 0 to 3; the
// Render group gets group id 0 and the others ids 0, 1 and 3.
RotoSphereEffectC::RotoSphereEffectC() {
  auto* transform = new ParamListGroupC(this, "Transform", 0);
  auto* attributes = new ParamListGroupC(this, "Attributes", 1);
  auto* effect = new ParamListGroupC(this, "Effect", 3);
  add_group(transform, TRANSFORM_CHUNK);
  add_group(attributes, ATTRIBUTES_CHUNK);
  add_group(new RenderGroupC(this, 0), RENDER_CHUNK);
  add_group(effect, EFFECT_CHUNK);

  // The placement's Rotation starts at 180 degrees.
  PlacementParamsC::add_to(transform, 180.0f);

  ParamListGroupC* g = attributes;
  g->add_param(new ColorParamC(g, "Fill Color", {1, 1, 1, 1}, 0, PARAM_STYLE_COLOR, true));
  g->add_param(new FileParamC(g, "Source", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), 1, PARAM_STYLE_FILE, true));

  g = effect;
  const char* const angle_names[3] = {"X Angle", "Y Angle", "Z Angle"};
  const char* const speed_names[3] = {"X Speed", "Y Speed", "Z Speed"};
  // Default spin: X 45 and Y 30 degrees per 4096 ticks, Z still.
  const float speeds[3] = {45.0f, 30.0f, 0.0f};
  for (int i = 0; i < 3; ++i)
    g->add_param(new FloatParamC(g, angle_names[i], 0.0f, i, PARAM_STYLE_ANGLE, true, 0, 0, 1));
  for (int i = 0; i < 3; ++i)
    g->add_param(new FloatParamC(g, speed_names[i], speeds[i], 3 + i, PARAM_STYLE_ANGLE, true, 0, 0, 1));
  g->add_param(new FloatParamC(g, "FOV", 45.0f, 6, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  g->add_param(new FloatParamC(g, "Sphere Size", 1.0f, 7, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  g->add_param(new FloatParamC(g, "Sphere Distance", -5.0f, 8, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  // Clamped to 0 to 2, the three styles that draw_sphere handles.
  auto* mode = new IntParamC(g, "Mode", ROTOSPHERE_FILL, 9, PARAM_STYLE_CHOICE, true, 0, 2, 1);
  mode->add_label(ROTOSPHERE_FILL, "Fill");
  mode->add_label(ROTOSPHERE_LINES, "Lines");
  mode->add_label(ROTOSPHERE_POINTS, "Points");
  g->add_param(mode);
  // Slices and Stacks pass limits 0 and 0, so zero is accepted; the drawing helpers guard their
  // divisions against it.
  g->add_param(new IntParamC(g, "Slices", 8, 10, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  g->add_param(new IntParamC(g, "Stacks", 8, 11, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  // Must come after every parameter is added, since it looks each one up by id.
  bind_params();
}

// The static_casts assume each id holds the type the constructor created there; only the placement
// uses dynamic_cast and null checks.
void RotoSphereEffectC::bind_params() {
  const auto* transform = group_at<ParamListGroupC>(0);
  const auto* attributes = group_at<ParamListGroupC>(1);
  m_pRenderGroup = group_at<RenderGroupC>(2);
  const auto* effect = group_at<ParamListGroupC>(3);
  m_rPlacement.bind(transform);
  m_pFillColor = static_cast<ColorParamC*>(attributes->find_param(0));
  m_pSource = static_cast<FileParamC*>(attributes->find_param(1));
  for (int i = 0; i < 3; ++i) {
    m_pAngle[i] = static_cast<FloatParamC*>(effect->find_param(i));
    m_pSpeed[i] = static_cast<FloatParamC*>(effect->find_param(3 + i));
  }
  m_pFov = static_cast<FloatParamC*>(effect->find_param(6));
  m_pSphereSize = static_cast<FloatParamC*>(effect->find_param(7));
  m_pSphereDistance = static_cast<FloatParamC*>(effect->find_param(8));
  m_pMode = static_cast<IntParamC*>(effect->find_param(9));
  m_pSlices = static_cast<IntParamC*>(effect->find_param(10));
  m_pStacks = static_cast<IntParamC*>(effect->find_param(11));
}

void RotoSphereEffectC::set_default_file(int32_t time, FileHandleC* file) {
  // Assigns the file to the Source parameter at the given time through set_file_with_undo.
  set_file_with_undo(m_pSource, time, file);
}

ParameterC* RotoSphereEffectC::get_default_param(int role) {
  return m_rPlacement.default_param(role);
}

// Uses the quad from the last eval_and_draw, even when that call found no viewport.
bool RotoSphereEffectC::hit_test(const Vec2C& p) { return m_rQuad.hit_test(p); }

void RotoSphereEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  // The full placement values are cached because their Rotation is still needed below for
  // glRotatef.
  m_rPlacementValues = m_rPlacement.values_at(t);
  // The rotation turns the sphere's picture, never the placed rectangle.
  m_rTransform = m_rPlacementValues.matrix(false, PLACEMENT_SCALE);

  // Must run before clear_buffers and apply, which send what it cached.
  m_pRenderGroup->eval(t);

  for (int i = 0; i < 3; ++i) {
    m_pAngle[i]->get_value(t, &m_f32Angle[i]);
    m_pSpeed[i]->get_value(t, &m_f32Speed[i]);
  }
  m_pFov->get_value(t, &m_f32Fov);
  m_pSphereSize->get_value(t, &m_f32SphereSize);
  m_pSphereDistance->get_value(t, &m_f32SphereDistance);
  m_pMode->get_value(t, &m_i32Mode);
  m_pSlices->get_value(t, &m_i32Slices);
  m_pStacks->get_value(t, &m_i32Stacks);

  const ShownPictureC shown = look_up_picture(m_pSource, t, devices, time_base);
  // The half side depends only on whether the picture has an importable, not on its pixel size.
  const float half = shown.m_pImportable ? HALF_SIDE_IMAGE : HALF_SIDE_PLAIN;
  m_pFillColor->get_value(t, &m_rFillColor);

  // Placed before the viewport check, so hit_test, the bounding box and m_i32LastTime stay current
  // even when nothing is drawn.
  m_rQuad = PlacedQuadC::place({half, half}, m_rTransform);
  m_rBoundingBox = m_rQuad.bounding_box();
  m_i32LastTime = t;

  DeviceDriverC* device = nullptr;
  ViewportInterfaceC* viewport = find_gl_viewport(devices, &device);
  if (!viewport) return;

  const float width = std::fabs(m_rBoundingBox.max.x - m_rBoundingBox.min.x);
  const float height = std::fabs(m_rBoundingBox.max.y - m_rBoundingBox.min.y);
  // Aspect is width / height: a 256 × 256 box gives 1, and zero height gives 0.
  viewport->set_perspective(m_rBoundingBox, m_f32Fov, height != 0.0f ? width / height : 0.0f, NEAR_PLANE, FAR_PLANE);
  m_pRenderGroup->clear_buffers();
  m_pRenderGroup->apply();

  // Only fill mode is textured; lines and points pass nullptr.
  bind_picture(m_i32Mode == ROTOSPHERE_FILL ? shown.m_pSource : nullptr, device, TEXTURE_FLAGS);

  // Issued first, so in vertex order it comes last: the sphere is spun, moved to Sphere Distance,
  // then turned about the view axis by the placement's Rotation.
  glRotatef(m_rPlacementValues.m_f32Rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(0.0f, 0.0f, m_f32SphereDistance);
  // Angle = t / 4096 × speed + base angle: at t = 8192 the default X speed of 45 gives 90 degrees
  // on top of X Angle.
  const float f = static_cast<float>(t) * (1.0f / SPEED_TICKS);
  glRotatef(f * m_f32Speed[0] + m_f32Angle[0], 1.0f, 0.0f, 0.0f);
  glRotatef(f * m_f32Speed[1] + m_f32Angle[1], 0.0f, 1.0f, 0.0f);
  glRotatef(f * m_f32Speed[2] + m_f32Angle[2], 0.0f, 0.0f, 1.0f);
  glScalef(SPHERE_SCALE, SPHERE_SCALE, SPHERE_SCALE);

  glColor4f(m_rFillColor.r, m_rFillColor.g, m_rFillColor.b, m_rFillColor.a);
  // Always fill mode; the line and point styles differ by the primitives they emit, not by polygon
  // mode.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  draw_sphere(m_f32SphereSize);
  // Texturing is switched off after every draw, whether or not bind_picture switched it on.
  glDisable(GL_TEXTURE_2D);
}

void RotoSphereEffectC::draw_sphere(float radius) const {
  switch (m_i32Mode) {
    case ROTOSPHERE_FILL:
      draw_filled(radius, m_i32Slices, m_i32Stacks);
      break;
    case ROTOSPHERE_LINES:
      draw_lines(radius, m_i32Slices, m_i32Stacks);
      break;
    case ROTOSPHERE_POINTS:
      draw_points(radius, m_i32Slices, m_i32Stacks);
      break;
    default:
      // Only a stored value with clamping switched off gets here: no style, no sphere.
      break;
  }
}

namespace PluginClass {
// Registers the effect class with its class info.
SimpleClassDescC<RotoSphereEffectC> ROTOSPHERE_EFFECT_DESC{ROTOSPHERE_EFFECT_CLASS_INFO};
}  // namespace PluginClass
