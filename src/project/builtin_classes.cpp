/*
 * Registers the compiled-in class descriptors from one fixed table. Callers take the whole table
 * or one of two ranges split before its last three entries, so engine classes and scene classes
 * can be added at different times while each range keeps the table's order.
 */
#include "project/builtin_classes.h"

#include <iterator>

#include "asx/asx_scene.h"
#include "asx_render/asx_player_effect.h"
#include "effects/rotosphere_effect.h"
#include "effects/ximage_effect.h"
#include "image/jpeg_importer.h"
#include "image/png_importer.h"
#include "opengl/opengl_device.h"
#include "plugin/class_desc.h"
#include "plugin/class_registry.h"
#include "scene/scene_effect.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"

namespace {

// In registration order; the scene classes close the table.
PluginClass::ClassDescC* const BUILTIN_CLASSES[] = {
    &g_rOpenGLDeviceDesc,
    &PluginClass::ASX_SCENE_IMPORTER_DESC,
    &PluginClass::ASX_PLAYER_EFFECT_DESC,
    &PluginClass::XIMAGE_EFFECT_DESC,
    &PluginClass::JPG_IMPORTER_DESC,
    &PluginClass::JPG_JP2_IMPORTER_DESC,
    &PluginClass::GLPNG_IMPORTER_DESC,
    &PluginClass::PNG_IMPORTER_DESC,
    &PluginClass::ROTOSPHERE_EFFECT_DESC,
    &PluginClass::SCENE_IMPORTER_DESC,
    &PluginClass::SCENE_TO_IMAGE_DESC,
    &PluginClass::SCENE_EFFECT_DESC,
};
// With twelve entries this is 9: indices 0 to 8 are the engine classes and 9 to 11 the three scene
// classes.
constexpr size_t SCENE_CLASSES_FROM = std::size(BUILTIN_CLASSES) - 3;

void register_range(ClassRegistryC& registry, size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    PluginClass::ClassDescC* desc = BUILTIN_CLASSES[i];
    // A descriptor is skipped only when its class id already finds this same descriptor object, so
    // calling a range twice adds nothing new. A different descriptor already under that id does
    // not stop the add.
    if (registry.find_descriptor(desc->get_class_id()) != desc) registry.add_descriptor(desc);
  }
}

}  // namespace

void register_builtin_classes(ClassRegistryC& registry) { register_range(registry, 0, std::size(BUILTIN_CLASSES)); }

void register_engine_classes(ClassRegistryC& registry) { register_range(registry, 0, SCENE_CLASSES_FROM); }

void register_scene_classes(ClassRegistryC& registry) {
  register_range(registry, SCENE_CLASSES_FROM, std::size(BUILTIN_CLASSES));
}
