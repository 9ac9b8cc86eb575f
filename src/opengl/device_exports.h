#pragma once
// The four module functions with which the player publishes its own OpenGL
// device driver as if it were a plug-in module. device_exports.cpp is not
// part of the engine library: only the player executable links it, so the
// plain names never meet a loaded module's own.
#include "plugin/class_desc.h"

extern "C" {
int get_api_version();
int get_classdesc_count();
// The OpenGL device descriptor for 0, null for any other index.
PluginClass::ClassDescC* get_classdesc(int index);
const char* get_dll_name();
}
