#pragma once
// Names, identifiers and help pages of the classes compiled into the engine.
// Each class's descriptor is built from its row; the rows live together here
// because identifiers must stay unique across the whole program.
#include "plugin/class_desc.h"

namespace PluginClass {

extern const ClassInfoC OPENGL_DEVICE_CLASS_INFO;
extern const ClassInfoC ASX_SCENE_IMPORTER_CLASS_INFO;
extern const ClassInfoC ASX_PLAYER_EFFECT_CLASS_INFO;
extern const ClassInfoC XIMAGE_EFFECT_CLASS_INFO;
extern const ClassInfoC JPG_IMPORTER_CLASS_INFO;
extern const ClassInfoC JPG_JP2_IMPORTER_CLASS_INFO;
extern const ClassInfoC GLPNG_IMPORTER_CLASS_INFO;
extern const ClassInfoC PNG_IMPORTER_CLASS_INFO;
extern const ClassInfoC ROTOSPHERE_EFFECT_CLASS_INFO;
extern const ClassInfoC SCENE_IMPORTER_CLASS_INFO;
extern const ClassInfoC SCENE_TO_IMAGE_CLASS_INFO;
extern const ClassInfoC SCENE_EFFECT_CLASS_INFO;

}  // namespace PluginClass
