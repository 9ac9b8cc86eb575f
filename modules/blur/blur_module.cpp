// The blur module: one effect class behind the four module exports.
#include "blur_effect.h"
#include "plugin/class_desc.h"
#include "platform/module_export.h"
#include "plugin/plugin_module.h"

namespace {

// Registers the single class under BLUR_EFFECT_CLASS_ID, with no extra data pointer.
const PluginClass::ClassInfoC BLUR_INFO{
    "Blur", "Blur Effect", PluginClass::CLASS_KIND_EFFECT, BLUR_EFFECT_CLASS_ID, FAMILY_EFFECT, "res://BlurHelp.html",
    nullptr, true};

PluginClass::SimpleClassDescC<BlurEffectC> g_rBlurDesc(BLUR_INFO);

// A mutable array, because get_dll_name returns a non-const char pointer.
char g_sModuleText[] = "BlurPlugin.dll - Blur Effect plugin for Kalindro productions";

}  // namespace

#define BLUR_EXPORT KALINDRO_MODULE_EXPORT

BLUR_EXPORT int get_api_version() { return PLUGIN_API_VERSION; }
BLUR_EXPORT int get_classdesc_count() { return 1; }
// Only index 0 exists, matching get_classdesc_count. Any other index gives nullptr.
BLUR_EXPORT PluginClass::ClassDescC* get_classdesc(int index) { return index == 0 ? &g_rBlurDesc : nullptr; }
BLUR_EXPORT char* get_dll_name() { return g_sModuleText; }
