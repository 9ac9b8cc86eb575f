#include "timeline/draw_layers.h"

#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

void draw_layers(const CompositionC& composition, int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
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
      effect->eval_and_draw(ticks_minus(layer_time, span->get_offset()), devices, time_base);
    }
  }
}
