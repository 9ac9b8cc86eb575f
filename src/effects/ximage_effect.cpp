/*
 * Implements the X-Image effect. The constructor builds five groups and their parameters, and
 * bind_params finds them again by group index and parameter id. Each frame, eval_and_draw
 * evaluates the render, border and trail groups and looks up the picture. build_quads then places
 * every visible trail copy and grows the bounding box. Only when a GL viewport exists are the
 * borders and image quads drawn. hit_test, get_bounding_box and get_transform read what the last
 * frame left behind.
 */
#include "effects/ximage_effect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "effects/border_group.h"
#include "effects/render_group.h"
#include "effects/shown_picture.h"
#include "effects/trail_group.h"
#include "image/image_maps.h"
#include "image/texture_pipeline.h"
#include "image/texture_source.h"
#include "param/color_param.h"
#include "param/file_param.h"
#include "param/float_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/builtin_class_info.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

namespace PluginClass {
SimpleClassDescC<XImageEffectC> XIMAGE_EFFECT_DESC{XIMAGE_EFFECT_CLASS_INFO};
}

namespace {

constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x3000;
constexpr uint32_t RENDER_CHUNK = 0x4000;
constexpr uint32_t BORDER_CHUNK = 0x5000;
constexpr uint32_t TRAIL_CHUNK = 0x6000;

enum : int32_t { UL_SHIFT = 4, UR_SHIFT = 5, BR_SHIFT = 6, BL_SHIFT = 7 };
// Parameter ids within the "Attributes" group.
enum : int32_t { FILL_COLOR = 0, IMAGE_SOURCE = 1, IMAGE_MAPS = 2, SELECTION = 3 };

// Half the side of the quad drawn without an image (layout units).
constexpr float HALF_SIDE_WITHOUT_IMAGE = 25.0f;

}  // namespace

// The group indices 0 to 4 given here are the ones bind_params looks up with group_at.
XImageEffectC::XImageEffectC() {
  auto* t = new ParamListGroupC(this, "Transform", 0);
  auto* a = new ParamListGroupC(this, "Attributes", 1);
  add_group(t, TRANSFORM_CHUNK);
  add_group(a, ATTRIBUTES_CHUNK);
  add_group(new RenderGroupC(this, 2), RENDER_CHUNK);
  add_group(new BorderGroupC(this, 3), BORDER_CHUNK);
  add_group(new TrailGroupC(this, 4), TRAIL_CHUNK);
  set_save_returns_writer_status(true);

  PlacementParamsC::add_to(t, 0.0f);
  t->add_param(new Vec2ParamC(t, "UL Shift", {0, 0}, UL_SHIFT, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f));
  t->add_param(new Vec2ParamC(t, "UR Shift", {0, 0}, UR_SHIFT, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f));
  t->add_param(new Vec2ParamC(t, "BR Shift", {0, 0}, BR_SHIFT, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f));
  t->add_param(new Vec2ParamC(t, "BL Shift", {0, 0}, BL_SHIFT, PARAM_STYLE_PLAIN, true, {0, 0}, {0, 0}, 1.0f));

  a->add_param(new ColorParamC(a, "Fill Color", {1, 1, 1, 1}, FILL_COLOR, PARAM_STYLE_COLOR, true));
  a->add_param(new FileParamC(a, "Image Source", ClassFamilyIdC(FAMILY_IMAGE_DATA), ClassKeyC(), IMAGE_SOURCE, 8,
                              true));
  a->add_param(new FileParamC(a, "Image Maps", ClassFamilyIdC(FAMILY_IMAGE_MAPS), ClassKeyC(), IMAGE_MAPS,
                              PARAM_STYLE_FILE, true));
  // -1, "whole image", keeps the unit-square texture coordinates; any other value names a map in
  // the "Image Maps" file.
  auto* selection = new IntParamC(a, "Selection", -1, SELECTION, PARAM_STYLE_CHOICE, true, 0, 0, 1);
  selection->add_label(-1, "whole image");
  a->add_param(selection);
  bind_params();
}

// A parameter that is missing or of another type leaves its pointer null through dynamic_cast;
// build_quads and texture_coordinates test those pointers before use.
void XImageEffectC::bind_params() {
  m_pRenderGroup = group_at<RenderGroupC>(2);
  m_pBorderGroup = group_at<BorderGroupC>(3);
  m_pTrailGroup = group_at<TrailGroupC>(4);
  auto* t = group_at<ParamListGroupC>(0);
  m_rPlacement.bind(t);
  // Bottom-left first, to match the corner order of `base` in build_quads.
  const int32_t shift_ids[4] = {BL_SHIFT, BR_SHIFT, UR_SHIFT, UL_SHIFT};
  for (int j = 0; j < 4; ++j) m_pShift[j] = dynamic_cast<Vec2ParamC*>(t->find_param(shift_ids[j]));
  auto* a = group_at<ParamListGroupC>(1);
  m_pFillColor = dynamic_cast<ColorParamC*>(a->find_param(FILL_COLOR));
  m_pImageSource = dynamic_cast<FileParamC*>(a->find_param(IMAGE_SOURCE));
  m_pImageMaps = dynamic_cast<FileParamC*>(a->find_param(IMAGE_MAPS));
  m_pSelection = dynamic_cast<IntParamC*>(a->find_param(SELECTION));
}

ClassKeyC XImageEffectC::get_class_id() const { return PluginClass::XIMAGE_EFFECT_CLASS_INFO.m_rClassId; }

void XImageEffectC::set_default_file(int32_t time, FileHandleC* file) {
  set_file_with_undo(m_pImageSource, time, file);
}

ParameterC* XImageEffectC::get_default_param(int role) {
  return m_rPlacement.default_param(role);
}

// front() is the first quad built, i.e. the highest-index visible copy; with the trail off it is
// the only quad.
bool XImageEffectC::hit_test(const Vec2C& point) {
  return !m_vQuads.empty() && m_vQuads.front().m_rImage.hit_test(point);
}

void XImageEffectC::build_quads(int32_t t, const Vec2C& half, CrtRandomC& random) {
  // Corners centred on the origin, bottom-left first and counter-clockwise: a 640 x 480 image
  // gives (-320, -240), (320, -240), (320, 240), (-320, 240).
  const Vec2C base[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  m_vQuads.clear();
  RgbaColorC fill{1, 1, 1, 1};
  // Without a fill-colour parameter the quads are white.
  if (m_pFillColor) m_pFillColor->get_value(t, &fill);
  m_i32Selection = -1;
  if (m_pSelection) m_pSelection->get_value(t, &m_i32Selection);

  // The trail's random steps repeat exactly for the same frame time.
  random.seed(static_cast<uint32_t>(t));
  // The copy count is capped, so a very large trail grid still draws at most
  // TRAIL_MAX_DRAWN_COPIES quads.
  const int count = std::min(m_pTrailGroup->get_copy_count(), TRAIL_MAX_DRAWN_COPIES);
  // Starts inverted so the first extend sets it; with no visible copy it stays empty.
  Rect2C box({FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX});

  // Highest copy first: copy 0 is drawn last, on top of the trail.
  for (int k = count - 1; k >= 0; --k) {
    Affine2C copy_transform;
    RgbaColorC color = fill;
    int32_t tk = t;
    // Copies with no alpha left are skipped, so the list can be shorter than `count` or empty.
    if (!m_pTrailGroup->get_copy(k, copy_transform, color, tk, random)) continue;

    Vec2C shift[4];
    for (int j = 0; j < 4; ++j) {
      // Shifts and placement are read at the copy's own time, so a time-shifted copy follows the
      // animation.
      if (m_pShift[j]) m_pShift[j]->get_value(tk, &shift[j]);
    }
    // Overwritten for each copy; what remains belongs to the last quad pushed.
    m_rTransform = m_rPlacement.values_at(tk).matrix(true);
    const Affine2C placement = copy_transform * m_rTransform;

    ImageQuadC quad;
    quad.m_rColor = color;
    for (int j = 0; j < 4; ++j) {
      quad.m_rImage.corners[j] = placement.transform_point(base[j] + shift[j]);
      box.extend(quad.m_rImage.corners[j]);
      // The border corner is grown from the unplaced corner and its shift, then placed with the
      // same matrix as the image.
      if (m_pBorderGroup->is_enabled()) {
        quad.m_rBorder.corners[j] = placement.transform_point(m_pBorderGroup->grow_corner(j, base[j], shift[j]));
        box.extend(quad.m_rBorder.corners[j]);
      } else {
        // With the border off, its corners equal the image's, so only the image corners grow the
        // box.
        quad.m_rBorder.corners[j] = quad.m_rImage.corners[j];
      }
    }
    m_vQuads.push_back(quad);
  }
  m_rBoundingBox = box;
}

void XImageEffectC::texture_coordinates(int32_t t, const TextureSourceC* image, Vec2C out[4]) const {
  out[0] = {0, 0};
  out[1] = {1, 0};
  out[2] = {1, 1};
  out[3] = {0, 1};
  // Any early return keeps the whole picture.
  if (!image || m_i32Selection == -1 || !m_pImageMaps) return;
  FileHandleC* file = m_pImageMaps->get_file_at(t);
  auto* maps = file ? dynamic_cast<ImageMapsImportableC*>(file->get_importable()) : nullptr;
  uint16_t points[8];
  // A failed map lookup also keeps the whole picture.
  if (!maps || !maps->get_map(static_cast<uint16_t>(m_i32Selection), points)) return;
  const float w = image->get_width(), h = image->get_height();
  for (int j = 0; j < 4; ++j) {
    // Pixel points become fractions of the picture: (64, 32) on a 256 x 128 image gives (0.25,
    // 0.25).
    out[j] = {static_cast<float>(points[2 * j]) / w, static_cast<float>(points[2 * j + 1]) / h};
  }
}

void XImageEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  // The groups are evaluated before build_quads, whose trail calls read the trail group's cache.
  m_pRenderGroup->eval(t);
  m_pBorderGroup->eval(t);
  m_pTrailGroup->eval(t);

  TextureSourceC* image = look_up_picture(m_pImageSource, t, devices, time_base).m_pSource;
  Vec2C half{HALF_SIDE_WITHOUT_IMAGE, HALF_SIDE_WITHOUT_IMAGE};
  // A 640 x 480 image gives half sizes 320 and 240; without an image the quad is 50 x 50.
  if (image) half = {image->get_width() * 0.5f, image->get_height() * 0.5f};

  build_quads(t, half, draw_context_of(devices).get_random());
  // Nothing visible: the box stays empty and nothing is drawn.
  if (m_vQuads.empty()) return;

  DeviceDriverC* device = nullptr;
  ViewportInterfaceC* viewport = find_gl_viewport(devices, &device);
  // Without a GL viewport the quads and box are still worked out, but no GL call is made.
  if (!viewport) return;
  const Rect2C& box = m_rBoundingBox;
  // The projection spans exactly the bounding box, passed with max.y as top and min.y as bottom.
  viewport->set_ortho(box, box.min.x, box.max.x, box.max.y, box.min.y, -1.0f, 1.0f);
  // Polygon mode is GL state that persists between draws; setting fill keeps the quads solid
  // whatever an earlier draw left.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // Every copy's border goes down before any image.
  m_pBorderGroup->draw(static_cast<int>(m_vQuads.size()),
                       [&](int i) -> const PlacedQuadC& { return m_vQuads[static_cast<size_t>(i)].m_rBorder; });

  m_pRenderGroup->clear_buffers();
  m_pRenderGroup->apply();

  Vec2C coords[4];
  // The coordinates are worked out once at time t and shared by every copy.
  texture_coordinates(t, image, coords);
  bind_picture(image, device, TEXTURE_CLAMP);

  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glBegin(GL_QUADS);
  for (const ImageQuadC& quad : m_vQuads) {
    // Each copy's alpha from the trail makes older copies fainter.
    glColor4f(quad.m_rColor.r, quad.m_rColor.g, quad.m_rColor.b, quad.m_rColor.a);
    for (int j = 0; j < 4; ++j) {
      glTexCoord2f(coords[j].x, coords[j].y);
      glVertex2f(quad.m_rImage.corners[j].x, quad.m_rImage.corners[j].y);
    }
  }
  glEnd();
  // Texturing is turned off again so later drawing is not textured with this picture.
  glDisable(GL_TEXTURE_2D);
}
