#include "timeline/draw_layers.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "device/device_driver.h"
#include "device/render_buffer.h"
#include "device/viewport.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

namespace {

// Per thread: tools and tests may draw on several threads at once.
thread_local int g_iNestingDepth = 0;
// Compositions drawn since the outermost draw_layers of this frame began.
thread_local int g_iFrameDraws = 0;
thread_local EffectTimingSinkC* g_pTimingSink = nullptr;
// The buffers enclosing draw_composition_into calls are drawing into.
thread_local std::vector<const RenderBufferC*> g_rTargets;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void draw_timed(EffectC* effect, int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) {
  EffectTimingSinkC* sink = g_pTimingSink;
  const int64_t start = now_ns();
  effect->eval_and_draw(local_time, devices, time_base);
  sink->effect_drawn(effect, g_iNestingDepth, now_ns() - start);
}

class NestingScopeC {
 public:
  NestingScopeC() { ++g_iNestingDepth; }
  ~NestingScopeC() { --g_iNestingDepth; }
  NestingScopeC(const NestingScopeC&) = delete;
  NestingScopeC& operator=(const NestingScopeC&) = delete;
};

}  // namespace

int composition_nesting_depth() { return g_iNestingDepth; }

EffectTimingSinkC* set_effect_timing_sink(EffectTimingSinkC* sink) {
  EffectTimingSinkC* previous = g_pTimingSink;
  g_pTimingSink = sink;
  return previous;
}

void draw_layers(const CompositionC& composition, int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  if (g_iNestingDepth >= MAX_COMPOSITION_NESTING) return;
  if (g_iNestingDepth == 0) g_iFrameDraws = 0;
  if (g_iFrameDraws >= MAX_COMPOSITION_DRAWS_PER_FRAME) return;
  ++g_iFrameDraws;
  const NestingScopeC scope;
  for (int n = composition.get_layer_count() - 1; n >= 0; --n) {
    const TimelineLayerC* layer = composition.get_layer(n);
    if (!layer) continue;
    const ActiveSpanC* layer_span = layer->get_time_segment();
    if (!layer_span->is_active(time)) continue;
    const int32_t layer_time = ticks_minus(time, layer_span->get_offset());
    for (int m = layer->get_effect_count() - 1; m >= 0; --m) {
      EffectC* effect = layer->get_effect(m);
      if (!effect) continue;
      const ActiveSpanC* span = effect->get_time_segment();
      if (!span->is_active(layer_time)) continue;
      const int32_t local_time = ticks_minus(layer_time, span->get_offset());
      if (g_pTimingSink) {
        draw_timed(effect, local_time, devices, time_base);
      } else {
        effect->eval_and_draw(local_time, devices, time_base);
      }
    }
  }
}

void draw_composition_frame(DeviceDriverC* device, const CompositionC& composition, int32_t time, DeviceListC* devices,
                            TimeBaseC* time_base, ViewportInterfaceC* fit) {
  Rect2C saved_layout, saved_viewport;
  device->begin_draw();
  if (fit) {
    saved_layout = fit->get_layout();
    saved_viewport = fit->get_viewport();
    const Rect2C own({0.0f, 0.0f},
                     {static_cast<float>(composition.get_width()), static_cast<float>(composition.get_height())});
    fit->set_layout(own);
    fit->set_viewport(own);
  }
  device->clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL | 8, *composition.get_layout_color(), 1.0f, 0);
  device->begin_effects();
  draw_layers(composition, time, devices, time_base);
  if (fit) {
    fit->set_layout(saved_layout);
    fit->set_viewport(saved_viewport);
  }
  device->end_effects();
  device->end_draw();
}

bool draw_composition_into(DeviceDriverC* device, RenderBufferC* target, const CompositionC& composition, int32_t time,
                           DeviceListC* devices, TimeBaseC* time_base) {
  if (!device || !target || target->get_tag() == 1 || is_drawing_into(target)) return false;
  RenderBufferC* previous = device->set_render_target(target);
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
  if (!viewport) {
    device->set_render_target(previous);
    return false;
  }
  g_rTargets.push_back(target);
  draw_composition_frame(device, composition, time, devices, time_base, viewport);
  g_rTargets.pop_back();
  device->flush();
  device->set_render_target(previous);
  return true;
}

bool is_drawing_into(const RenderBufferC* buffer) {
  return std::find(g_rTargets.begin(), g_rTargets.end(), buffer) != g_rTargets.end();
}
