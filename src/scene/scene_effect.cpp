/*
 * Implements the Scene Effect. Each eval_and_draw reads the four parameters at the given time and
 * stores the transform, placed quad and bounding box that later hit tests and queries use. When
 * the Scene file yields a composition, draw_scene maps the host viewport's layout and viewport
 * into composition space, draws the layers and restores both rectangles. Parameters are looked up
 * by group and index, so the constructor's order fixes what bind_params finds.
 */
#include "scene/scene_effect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/device_driver.h"
#include "device/gui_draw.h"
#include "device/viewport.h"
#include "param/file_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "scene/scene_importable.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"

namespace {

constexpr uint32_t TRANSFORM_CHUNK = 0x2000;
constexpr uint32_t ATTRIBUTES_CHUNK = 0x3000;

// One axis of the layout intersection: [lo, hi] of `a` cut to `b`, both
// ordered first; without overlap, the edge of `b` nearer to `a`.
std::pair<float, float> cut_axis(float a0, float a1, float b0, float b1) {
  if (a0 > a1) std::swap(a0, a1);
  if (b0 > b1) std::swap(b0, b1);
  // Wholly below b: the result collapses to b's low edge, e.g. a [-5, -1] with b [0, 3] gives {0,
  // 0}.
  if (a1 < b0) return {b0, b0};
  if (a0 > b1) return {b1, b1};
  // Overlap, e.g. a [5, 2] reordered to [2, 5] with b [0, 3] gives {2, 3}.
  return {std::max(a0, b0), std::min(a1, b1)};
}

Rect2C cut(const Rect2C& a, const Rect2C& b) {
  const auto [x0, x1] = cut_axis(a.min.x, a.max.x, b.min.x, b.max.x);
  const auto [y0, y1] = cut_axis(a.min.y, a.max.y, b.min.y, b.max.y);
  return Rect2C({x0, y0}, {x1, y1});
}

// Both corners of `r` moved by -origin and scaled per axis.
Rect2C map_rect(const Rect2C& r, const Vec2C& origin, const Vec2C& scale) {
  return Rect2C({(r.min.x - origin.x) * scale.x, (r.min.y - origin.y) * scale.y},
                {(r.max.x - origin.x) * scale.x, (r.max.y - origin.y) * scale.y});
}

}  // namespace

SceneEffectC::SceneEffectC() {
  auto* transform = new ParamListGroupC(this, "Transform", 0);
  auto* attributes = new ParamListGroupC(this, "Attributes", 1);
  add_group(transform, TRANSFORM_CHUNK);
  add_group(attributes, ATTRIBUTES_CHUNK);

  transform->add_param(
      new Vec2ParamC(transform, "Position", {0, 0}, 0, PARAM_STYLE_POSITION, true, {0, 0}, {0, 0}, 0.1f));
  // Position is param 0 and Scale param 1 of Transform; bind_params casts by those indices.
  transform->add_param(new Vec2ParamC(transform, "Scale", {1, 1}, 1, PARAM_STYLE_SCALE, true, {0, 0}, {0, 0}, 0.01f));

  attributes->add_param(new FileParamC(attributes, "Scene", ClassFamilyIdC(FAMILY_NONE), SCENE_IMPORTER_CLASS_ID, 0,
                                       PARAM_STYLE_FILE, true));
  // draw_scene fills the layout only when this value is exactly 1.
  auto* clear = new IntParamC(attributes, "Clear Layout", 1, 1, PARAM_STYLE_CHOICE, true, 0, 1, 1);
  clear->add_label(0, "Off");
  clear->add_label(1, "On");
  attributes->add_param(clear);
  bind_params();
}

void SceneEffectC::bind_params() {
  const auto* transform = group_at<ParamListGroupC>(0);
  const auto* attributes = group_at<ParamListGroupC>(1);
  m_pPosition = static_cast<Vec2ParamC*>(transform->find_param(0));
  m_pScale = static_cast<Vec2ParamC*>(transform->find_param(1));
  m_pScene = static_cast<FileParamC*>(attributes->find_param(0));
  m_pClearLayout = static_cast<IntParamC*>(attributes->find_param(1));
}

void SceneEffectC::set_default_file(int32_t time, FileHandleC* file) { set_file_with_undo(m_pScene, time, file); }

ParameterC* SceneEffectC::get_default_param(int role) {
  return pick_default_param(role, m_pPosition, nullptr, m_pScale, nullptr);
}

void SceneEffectC::eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) {
  Vec2C position, scale;
  int32_t clear_layout = 0;
  m_pPosition->get_value(t, &position);
  m_pScale->get_value(t, &scale);
  m_pClearLayout->get_value(t, &clear_layout);
  m_rTransform = Affine2C::scale(scale) * Affine2C::translation(position);

  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  m_pScene->get_file(t, &file, &file_time);
  const CompositionC* composition = scene_composition_of(file);
  // Without a composition the quad is still placed, 50 units a side before the transform, so it
  // can be hit and has a box; a 640 x 480 composition gives half (320, 240).
  Vec2C half{SCENE_EFFECT_EMPTY_HALF_SIDE, SCENE_EFFECT_EMPTY_HALF_SIDE};
  if (composition) {
    half = {static_cast<float>(composition->get_width()) * 0.5f, static_cast<float>(composition->get_height()) * 0.5f};
  }
  m_rQuad = PlacedQuadC::place(half, m_rTransform);
  m_rBoundingBox = m_rQuad.bounding_box();

  // Drawn at the file time the Scene parameter gives, not at t.
  if (composition) draw_scene(*composition, file_time, clear_layout, devices, time_base);
}

void SceneEffectC::draw_scene(const CompositionC& composition, int32_t file_time, int32_t clear_layout,
                              DeviceListC* devices, TimeBaseC* time_base) const {
  // Nothing is drawn without a device driver that offers a viewport interface.
  DeviceDriverC* device = devices ? devices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)) : nullptr;
  auto* viewport =
      device ? dynamic_cast<ViewportInterfaceC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT))) : nullptr;
  if (!viewport) return;
  const float box_w = std::fabs(m_rBoundingBox.max.x - m_rBoundingBox.min.x);
  const float box_h = std::fabs(m_rBoundingBox.max.y - m_rBoundingBox.min.y);
  // A rectangle scaled to nothing shows nothing (and has no mapping).
  if (box_w == 0.0f || box_h == 0.0f) return;

  const float w = static_cast<float>(composition.get_width());
  const float h = static_cast<float>(composition.get_height());
  // Host units to composition units per axis: a box 320 wide over a 640-wide composition gives s.x
  // = 2, so a host edge 10 right of the box's left maps to 20.
  const Vec2C s{w / box_w, h / box_h};
  const Rect2C saved_layout = viewport->get_layout();
  const Rect2C saved_viewport = viewport->get_viewport();
  // The mapped host layout is cut to the composition's [0, w] x [0, h]; without overlap it
  // collapses onto the nearer edge.
  viewport->set_layout(cut(Rect2C({0, 0}, {w, h}), map_rect(saved_layout, m_rBoundingBox.min, s)));
  viewport->set_viewport(map_rect(saved_viewport, m_rBoundingBox.min, s));

  if (clear_layout == 1) {
    // Filled only when the device also offers GUI drawing; begin_draw and end_draw bracket the
    // fill.
    if (auto* gui = dynamic_cast<GUIDrawInterfaceC*>(device->query_interface(ClassFamilyIdC(FAMILY_GUI_DRAW)))) {
      gui->begin_draw();
      gui->fill_layout(*composition.get_layout_color());
      gui->end_draw();
    }
  }
  draw_layers(composition, file_time, devices, time_base);

  // Restored so whatever draws after this effect sees the host's rectangles again.
  viewport->set_layout(saved_layout);
  viewport->set_viewport(saved_viewport);
}

namespace PluginClass {
SimpleClassDescC<SceneEffectC> SCENE_EFFECT_DESC{SCENE_EFFECT_CLASS_INFO};
}  // namespace PluginClass
