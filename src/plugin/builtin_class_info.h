#pragma once
// Names, identifiers and help pages of the classes compiled into the engine.
// Each class's descriptor is built from its row; the rows live together here
// because identifiers must stay unique across the whole program.
#include "plugin/class_desc.h"
#include "plugin/class_key.h"

// The identifiers, each defined once; the rows below and the classes use
// these. The OpenGL device's is OPENGL_DEVICE_CLASS_ID (class_key.h).
inline const ClassKeyC ASX_SCENE_IMPORTER_CLASS_ID{0x7031f600, 0x748b4c00};
inline const ClassKeyC ASX_PLAYER_EFFECT_CLASS_ID{0x0b492400, 0x52474f00};
inline const ClassKeyC XIMAGE_EFFECT_CLASS_ID{0x18da039d, 0xa74b471f};
inline const ClassKeyC JPG_IMPORTER_CLASS_ID{0x12c4aa06, 0xea423b32};
inline const ClassKeyC JPG_JP2_IMPORTER_CLASS_ID{0x12c4aa04, 0xea423b33};
inline const ClassKeyC GLPNG_IMPORTER_CLASS_ID{0x12c4aa04, 0xea423b31};
inline const ClassKeyC PNG_IMPORTER_CLASS_ID{0x12c4aa04, 0xea423b32};
inline const ClassKeyC ROTOSPHERE_EFFECT_CLASS_ID{0x28da139d, 0xa12b471f};
inline const ClassKeyC SCENE_IMPORTER_CLASS_ID{0, 11};
inline const ClassKeyC SCENE_TO_IMAGE_CLASS_ID{0, 12};
inline const ClassKeyC SCENE_EFFECT_CLASS_ID{0, 10};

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
