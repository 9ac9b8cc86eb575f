// The player's own module functions; linked into the player executable only.
#include "opengl/device_exports.h"

#include "opengl/opengl_device.h"
#include "platform/module_export.h"

KALINDRO_MODULE_EXPORT int get_api_version() { return 7; }

KALINDRO_MODULE_EXPORT int get_classdesc_count() { return 1; }

KALINDRO_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int index) {
  return index == 0 ? &g_rOpenGLDeviceDesc : nullptr;
}

KALINDRO_MODULE_EXPORT const char* get_dll_name() {
  return "opengldevice.dll - OpenGL Device Driver (Kalindro developers, built into the player)";
}
