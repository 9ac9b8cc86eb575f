#pragma once
// Drawing a composition: the per-frame traversal of its layers, and the whole
// frame sequence around it on a device or into one of its off-screen buffers.
// The host's player, an embedded scene and a scene rendered into a picture
// all draw through here, so the nesting guard of their draw context
// (draw_context.h, the devices') sees every path.
#include <cstdint>

#include "timeline/draw_context.h"

class CompositionC;
class DeviceDriverC;
class DeviceListC;
class EffectC;
class RenderBufferC;
class TimeBaseC;
class ViewportInterfaceC;

// One frame of a composition at song time t (ticks): layers from the last
// index to the first, in each the effects from the last to the first, so
// index 0 lands on top. A layer is drawn while its segment is active at t;
// with L its offset, an effect while its own segment is active at t - L,
// and with E the effect's offset it is called with local time t - L - E.
// Null entries are skipped. Draws nothing beyond MAX_COMPOSITION_NESTING, nor
// once the frame (counted from its outermost call) has drawn
// MAX_COMPOSITION_DRAWS_PER_FRAME compositions.
// Allocates nothing; runs every frame.
void draw_layers(const CompositionC& composition, int32_t time, DeviceListC* devices, TimeBaseC* time_base);

// The frame sequence on the device's current target: begin_draw, clear
// colour, depth and stencil with the composition's layout colour, depth 1
// and stencil 0, begin_effects, draw_layers, end_effects, end_draw. With
// `fit`, its layout and viewport rectangles are both set to the
// composition's own rectangle (0, 0)-(width, height) after begin_draw and
// restored before end_effects. The caller activates the device before and
// flushes after.
void draw_composition_frame(DeviceDriverC* device, const CompositionC& composition, int32_t time, DeviceListC* devices,
                            TimeBaseC* time_base, ViewportInterfaceC* fit = nullptr);

// Draws a whole frame of the composition into `target` (an off-screen
// buffer of `device`): makes it the render target, fits the buffer's
// viewport to the composition, draws, flushes it (a texture buffer updates
// its texture) and makes the previous target current again. False, with
// nothing drawn, when the buffer is unusable (tag 1) or the device offers no
// viewport interface, or when `target` is what an enclosing
// draw_composition_into with the same devices is drawing into (that frame
// would be lost).
bool draw_composition_into(DeviceDriverC* device, RenderBufferC* target, const CompositionC& composition, int32_t time,
                           DeviceListC* devices, TimeBaseC* time_base);
