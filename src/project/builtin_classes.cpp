#include "project/builtin_classes.h"

#include <initializer_list>

#include "asx/asx_player_effect.h"
#include "asx/asx_scene.h"
#include "device/opengl_device.h"
#include "effects/rotosphere_effect.h"
#include "effects/ximage_effect.h"
#include "image/jpeg_importer.h"
#include "image/png_importer.h"
#include "plugin/class_desc.h"
#include "plugin/class_registry.h"

void register_builtin_classes(ClassRegistryC& registry) {
  // In registration order; each class adds its descriptor here as it lands.
  const std::initializer_list<PluginClass::ClassDescC*> table = {
      &g_rOpenGLDeviceDesc,
      &PluginClass::ASX_SCENE_IMPORTER_DESC,
      &PluginClass::ASX_PLAYER_EFFECT_DESC,
      &PluginClass::XIMAGE_EFFECT_DESC,
      &PluginClass::JPG_IMPORTER_DESC,
      &PluginClass::JPG_JP2_IMPORTER_DESC,
      &PluginClass::GLPNG_IMPORTER_DESC,
      &PluginClass::PNG_IMPORTER_DESC,
      &PluginClass::ROTOSPHERE_EFFECT_DESC,
  };
  for (PluginClass::ClassDescC* desc : table) registry.add_descriptor(desc);
}
