/*
 * draw_composition_into checks its target and the device's viewport, swaps the render target,
 * records the target on the draw context and calls draw_composition_frame. That function wraps
 * draw_layers in the device's begin, clear and end calls. draw_layers brackets its traversal with
 * begin_composition and end_composition, so nested embeds through any of these paths share one
 * depth and one frame count. With a timing sink set, each effect's draw goes through draw_timed
 * instead of a direct call.
 */
#include "timeline/draw_layers.h"

#include <chrono>

#include "device/device_driver.h"
#include "device/render_buffer.h"
#include "device/viewport.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/draw_context.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void draw_timed(EffectTimingSinkC* sink, int depth, EffectC* effect, int32_t local_time, DeviceListC* devices,
                TimeBaseC* time_base) {
  // The steady clock is used, so changes to the wall clock cannot make a measured time negative or
  // jump.
  const int64_t start = now_ns();
  effect->eval_and_draw(local_time, devices, time_base);
  sink->effect_drawn(effect, depth, now_ns() - start);
}

}  // namespace

void draw_layers(const CompositionC& composition, int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  DrawContextC& context = draw_context_of(devices);
  // A refused composition returns before end_composition is reached; only a true answer has to be
  // balanced.
  if (!context.begin_composition()) return;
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
      // Example: time 1000 with layer offset 200 gives layer time 800, and an effect offset of 50
      // then gives local time 750.
      const int32_t local_time = ticks_minus(layer_time, span->get_offset());
      // The depth read here already includes this composition, so effects of the top-level
      // composition report 1.
      if (EffectTimingSinkC* sink = context.get_timing_sink()) {
        draw_timed(sink, context.get_nesting_depth(), effect, local_time, devices, time_base);
      } else {
        effect->eval_and_draw(local_time, devices, time_base);
      }
    }
  }
  context.end_composition();
}

void draw_composition_frame(DeviceDriverC* device, const CompositionC& composition, int32_t time, DeviceListC* devices,
                            TimeBaseC* time_base, ViewportInterfaceC* fit) {
  Rect2C saved_layout, saved_viewport;
  device->begin_draw();
  if (fit) {
    // The caller's rectangles are saved before they are overwritten; a 640x480 composition sets
    // both to (0,0)-(640,480).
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
  DrawContextC& context = draw_context_of(devices);
  // Every refusal happens before the render target changes, so a false answer leaves nothing to
  // undo.
  if (!device || !target || target->get_tag() == 1 || context.is_drawing_into(target)) return false;
  RenderBufferC* previous = device->set_render_target(target);
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
  if (!viewport) {
    // Puts back the target set just above, so a missing viewport leaves the device as it was
    // found.
    device->set_render_target(previous);
    return false;
  }
  context.begin_target(target);
  draw_composition_frame(device, composition, time, devices, time_base, viewport);
  context.end_target();
  device->flush();
  device->set_render_target(previous);
  return true;
}
