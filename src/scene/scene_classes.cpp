#include "scene/scene_classes.h"

#include "plugin/class_registry.h"
#include "scene/scene_effect.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"

void register_scene_classes(ClassRegistryC& registry) {
  registry.add_descriptor(&PluginClass::SCENE_IMPORTER_DESC);
  registry.add_descriptor(&PluginClass::SCENE_TO_IMAGE_DESC);
  registry.add_descriptor(&PluginClass::SCENE_EFFECT_DESC);
}
