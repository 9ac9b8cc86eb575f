/*
 * Adds each of the three scene descriptors to a registry unless the registry already returns that
 * very descriptor object for its class id, so repeated calls add nothing more.
 */
#include "scene/scene_classes.h"

#include "plugin/class_registry.h"
#include "scene/scene_effect.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"

void register_scene_classes(ClassRegistryC& registry) {
  for (PluginClass::ClassDescC* desc : {static_cast<PluginClass::ClassDescC*>(&PluginClass::SCENE_IMPORTER_DESC),
                                        static_cast<PluginClass::ClassDescC*>(&PluginClass::SCENE_TO_IMAGE_DESC),
                                        static_cast<PluginClass::ClassDescC*>(&PluginClass::SCENE_EFFECT_DESC)}) {
    // Tools register them before making a player, which adds them again.
    if (registry.find_descriptor(desc->get_class_id()) != desc) registry.add_descriptor(desc);
  }
}
