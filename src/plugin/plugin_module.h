#pragma once
// One plug-in module: a shared object exporting the module functions. A
// module found by the folder scan must export all four; one the player
// carries only needs its class count and descriptors. Owned by whoever
// loaded it; unloading it invalidates its descriptors and every object made
// from them.
#include <string>

#include "platform/shared_library.h"
#include "plugin/class_desc.h"

// Interface version every module of this program answers (0.7).
constexpr int PLUGIN_API_VERSION = 7;

using GetClassDescCountT = int (*)();
using GetClassDescT = PluginClass::ClassDescC* (*)(int);
using GetApiVersionT = int (*)();
using GetDllNameT = char* (*)();

// Which exports a module must have.
enum class ModuleExportsE {
  ALL,           // class count, API version, module text, class descriptor
  CLASSES_ONLY,  // class count and class descriptor; the others if present
};

class PluginModuleC {
 public:
  PluginModuleC() = default;
  virtual ~PluginModuleC();
  PluginModuleC(const PluginModuleC&) = delete;
  PluginModuleC& operator=(const PluginModuleC&) = delete;

  // Loads the file and finds the exports (each under its decorated or its
  // plain name). At the first required one missing: unloads, writes which
  // one to the debug output, false. A file that does not load: false, no text.
  bool load_module(const char* path, ModuleExportsE exports = ModuleExportsE::ALL);
  // The same for a module already loaded (from memory, say); takes it over.
  bool bind_module(SharedLibraryC&& library, ModuleExportsE exports = ModuleExportsE::ALL);
  // 0 and "" for a module without those exports.
  int query_api_version() const { return m_pApiVersion ? m_pApiVersion() : 0; }
  const char* query_module_text() const { return m_pModuleText ? m_pModuleText() : ""; }
  int query_class_count() const { return m_pClassCount(); }
  PluginClass::ClassDescC* query_class_desc(int index) const { return m_pClassDesc(index); }

 private:
  SharedLibraryC m_rModule;
  GetClassDescCountT m_pClassCount = nullptr;
  GetClassDescT m_pClassDesc = nullptr;
  GetApiVersionT m_pApiVersion = nullptr;
  GetDllNameT m_pModuleText = nullptr;
};
