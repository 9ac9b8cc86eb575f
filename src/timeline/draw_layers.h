#pragma once
// One frame of a composition at song time t (ticks): layers from the last
// index to the first, in each the effects from the last to the first, so
// index 0 lands on top. A layer is drawn while its segment is active at t;
// with L its offset, an effect while its own segment is active at t - L,
// and with E the effect's offset it is called with local time t - L - E.
// Null entries are skipped. Allocates nothing; runs every frame.
#include <cstdint>

class CompositionC;
class DeviceListC;
class TimeBaseC;

void draw_layers(const CompositionC& composition, int32_t time, DeviceListC* devices, TimeBaseC* time_base);
