// The plasma module: one effect class behind the four module exports.
#include "plasma_effect.h"
#include "plugin/class_desc.h"
#include "platform/module_export.h"
#include "plugin/plugin_module.h"

namespace {

// Class description fields, in order: name, description, kind, class id, family, help resource, a
// null pointer and a true flag.
const PluginClass::ClassInfoC PLASMA_INFO{"Plasma",        "Image warper plasma effect",
                                          PluginClass::CLASS_KIND_EFFECT, PLASMA_EFFECT_CLASS_ID,
                                          FAMILY_EFFECT,   "res://help.html",
                                          nullptr,         true};

// The module's only descriptor; get_classdesc returns its address, so it must live as long as the
// module.
PluginClass::SimpleClassDescC<PlasmaEffectC> g_rPlasmaDesc(PLASMA_INFO);

char g_sModuleText[] = "plasma.dll - Plasma Effect Plugin for Kalindro productions, free to use with them";

}  // namespace

#define PLASMA_EXPORT KALINDRO_MODULE_EXPORT

PLASMA_EXPORT int get_api_version() { return PLUGIN_API_VERSION; }
PLASMA_EXPORT int get_classdesc_count() { return 1; }
// get_classdesc_count reports 1, so index 0 is the only valid one; any other index gives nullptr.
PLASMA_EXPORT PluginClass::ClassDescC* get_classdesc(int index) { return index == 0 ? &g_rPlasmaDesc : nullptr; }
// Returns the static buffer itself, not a copy.
PLASMA_EXPORT char* get_dll_name() { return g_sModuleText; }
