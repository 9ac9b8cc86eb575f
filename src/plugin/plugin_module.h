#pragma once
// One plug-in module loaded from disk: a shared object exporting the four
// module functions. Owned by the class registry; unloading it invalidates
// its descriptors and every object made from them.
#include <string>

#include "platform/shared_library.h"
#include "plugin/class_desc.h"

// Interface version every module of this program answers (0.7).
constexpr int PLUGIN_API_VERSION = 7;

using GetClassDescCountT = int (*)();
using GetClassDescT = PluginClass::ClassDescC* (*)(int);
using GetApiVersionT = int (*)();
using GetDllNameT = char* (*)();

class PluginModuleC {
 public:
  PluginModuleC() = default;
  virtual ~PluginModuleC();
  PluginModuleC(const PluginModuleC&) = delete;
  PluginModuleC& operator=(const PluginModuleC&) = delete;

  // Loads the file and finds the four exports (each under its decorated or
  // its plain name). At the first one missing: unloads, writes which one to
  // the debug output, false. A file that does not load: false, no text.
  bool load_module(const char* path);
  // The same for a module already loaded (from memory, say); takes it over.
  bool bind_module(SharedLibraryC&& library);
  int query_api_version() const { return m_pApiVersion(); }
  int query_class_count() const { return m_pClassCount(); }
  PluginClass::ClassDescC* query_class_desc(int index) const { return m_pClassDesc(index); }
  const char* query_module_text() const { return m_pModuleText(); }

 private:
  SharedLibraryC m_rModule;
  GetClassDescCountT m_pClassCount = nullptr;
  GetClassDescT m_pClassDesc = nullptr;
  GetApiVersionT m_pApiVersion = nullptr;
  GetDllNameT m_pModuleText = nullptr;
};
