#pragma once
// Compositions built for drawing tests: layers, coloured quads, Scene
// Effects and X-Images showing a file, and a quad that notes how deeply it
// was drawn.
#include <algorithm>
#include <memory>

#include "effects/group_test_support.h"
#include "effects/ximage_test_support.h"
#include "param/file_param.h"
#include "scene/scene_effect.h"
#include "scene/scene_test_support.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/draw_context.h"
#include "timeline/timeline_layer.h"

inline constexpr int32_t SCENE_POSITION = 0, SCENE_SCALE = 1;  // "Transform"
inline constexpr int32_t SCENE_FILE = 0, CLEAR_LAYOUT = 1;     // "Attributes"

// Appends a layer active over [from, to) holding `effect`, active throughout.
inline void add_layer(CompositionC& composition, EffectC* effect, int32_t from = 0, int32_t to = 100000) {
  auto* layer = new TimelineLayerC(&composition);
  layer->get_time_segment()->add_key(from);
  layer->get_time_segment()->add_key(to);
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(100000);
  layer->add_effect(effect);
  composition.add_layer(layer);
}

inline QuadEffectC* quad(Vec2C position, Vec2C size, RgbaColorC color) {
  auto* q = new QuadEffectC();
  q->m_pPosition->set_value(0, &position);
  q->m_pSize->set_value(0, &size);
  q->m_pColor->set_value(0, &color);
  return q;
}

inline SceneEffectC* scene_effect(FileHandleC* file, Vec2C position, Vec2C scale, int32_t clear = 1) {
  auto* e = new SceneEffectC();
  ParamGroupC* transform = e->get_param_group(0);
  ParamGroupC* attributes = e->get_param_group(1);
  set_vec2(transform, SCENE_POSITION, position);
  set_vec2(transform, SCENE_SCALE, scale);
  set_int(attributes, CLEAR_LAYOUT, clear);
  param_of<FileParamC>(attributes, SCENE_FILE)->set_file(0, file);
  return e;
}

// An X-Image showing `file`, placed at `position` and scaled by `scale`.
inline XImagePtrT image_showing(FileHandleC* file, Vec2C position, Vec2C scale = {1, 1}) {
  XImagePtrT image = make_ximage();
  set_vec2(image->get_param_group(TRANSFORM), POSITION, position);
  set_vec2(image->get_param_group(TRANSFORM), SCALE, scale);
  set_file(*image, IMAGE_SOURCE, file);
  return image;
}

// A quad that counts its draws and notes the deepest nesting it was drawn at.
class DepthProbeC : public QuadEffectC {
 public:
  void eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC* time_base) override {
    ++m_iDraws;
    m_iDeepest = std::max(m_iDeepest, draw_context_of(devices).get_nesting_depth());
    QuadEffectC::eval_and_draw(t, devices, time_base);
  }
  int m_iDraws = 0;
  int m_iDeepest = 0;
};
