// A plug-in module for the module tests, built in several variants (see
// tests/CMakeLists.txt): the module's interface version, whether it exports
// its name text, and whether it exports anything but its class count and
// descriptors, come from compile definitions.
#include "plugin/class_desc.h"

#ifndef TEST_MODULE_VERSION
#define TEST_MODULE_VERSION 7
#endif

namespace {

class ScannedObjectC : public PluginObjectC {
 public:
  PluginObjectC* create() const override { return new ScannedObjectC(); }
};

const ClassKeyC NULL_KEY;

class ScannedDescC : public PluginClass::ClassDescC {
 public:
  PluginObjectC* make_object() const override { return new ScannedObjectC(); }
  int get_kind() const override { return PluginClass::CLASS_KIND_EFFECT; }
  ClassKeyC get_class_id() const override { return {0x7e570000, 0x100}; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_EFFECT); }
  const char* get_name() const override { return "Scanned"; }
  const char* get_description() const override { return "Scanned effect"; }
  const char* get_author() const override { return "tests"; }
  const char* get_legal_notice() const override { return ""; }
  const char* get_web_address() const override { return ""; }
  const char* get_help_document() const override { return "res://scanned.html"; }
  int get_extension_count() const override { return 0; }
  const char* get_extension(int) const override { return nullptr; }
  int get_driver_requirement_count() const override { return 0; }
  const ClassKeyC& get_driver_requirement(int) const override { return NULL_KEY; }
};

ScannedDescC g_rDescriptor;
char g_sName[] = "test_module.so - Scanned effect for tests";

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef TEST_MODULE_CLASSES_ONLY
EXPORT int get_api_version() { return TEST_MODULE_VERSION; }
#endif
EXPORT int get_classdesc_count() { return 2; }
// Index 0 has no descriptor: the scan skips it and keeps the module.
EXPORT PluginClass::ClassDescC* get_classdesc(int index) { return index == 1 ? &g_rDescriptor : nullptr; }
#if !defined(TEST_MODULE_WITHOUT_NAME) && !defined(TEST_MODULE_CLASSES_ONLY)
EXPORT char* get_dll_name() { return g_sName; }
#endif
