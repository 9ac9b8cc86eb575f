#pragma once
// The OpenGL device of the benchmarks that draw without a production: added
// to `devices` (which owns it), laid out and viewed at `width` x `height`, in
// a hidden window. Null when no window could be made (no X server: run under
// xvfb-run).
#include "math/rect.h"
#include "opengl/opengl_device.h"
#include "opengl/opengl_viewport.h"
#include "plugin/class_key.h"
#include "timeline/device_list.h"

inline OpenGLDeviceC* open_hidden_gl_device(DeviceListC& devices, int width, int height) {
  auto* device = new OpenGLDeviceC();
  devices.add(device);
  const Rect2C layout({0, 0}, {static_cast<float>(width), static_cast<float>(height)});
  auto* viewport = static_cast<OpenGLViewportC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
  viewport->set_viewport(layout);
  viewport->set_layout(layout);
  device->set_hidden(true);
  return device->init(nullptr, nullptr, 1, DEVICE_MODE_WINDOWED, width, height, 0, nullptr) ? device : nullptr;
}
