/*
 * Binds a shared library as a plug-in module. load_module opens the file and hands it to
 * bind_module, which takes the library over and looks up each of four exports, first under its
 * decorated name and then under its plain one, storing each address in a function-pointer member.
 * When a required export is missing, the library is closed, its text goes to the debug output and
 * the call returns false. An optional export that is missing stays null, which the query methods
 * answer with 0 or an empty text.
 */
#include "plugin/plugin_module.h"

#include <utility>

#include "platform/debug_output.h"

namespace {

// An export under its decorated name, else under its plain one.
void* find_export(const SharedLibraryC& module, const char* decorated, const char* plain) {
  void* address = module.find_symbol(decorated);
  return address ? address : module.find_symbol(plain);
}

}  // namespace

PluginModuleC::~PluginModuleC() = default;

bool PluginModuleC::load_module(const char* path, ModuleExportsE exports) {
  SharedLibraryC library;
  if (!library.open_file(path)) return false;
  return bind_module(std::move(library), exports);
}

bool PluginModuleC::bind_module(SharedLibraryC&& library, ModuleExportsE required) {
  m_rModule = std::move(library);
  struct ExportC {
    const char* m_sDecorated;
    const char* m_sPlain;
    const char* m_sMissingText;
    void** m_ppSlot;
    bool m_bClassExport;  // required of every module
  };
  const ExportC exports[] = {
      {"?get_classdesc_count@@YAHXZ", "get_classdesc_count", "DLL_IFACE: class_desc_count failed\n",
       reinterpret_cast<void**>(&m_pClassCount), true},
      {"?get_api_version@@YAHXZ", "get_api_version", "DLL_IFACE: class_api_version failed\n",
       reinterpret_cast<void**>(&m_pApiVersion), false},
      {"?get_dll_name@@YAPADXZ", "get_dll_name", "DLL_IFACE: class_dll_name failed\n",
       reinterpret_cast<void**>(&m_pModuleText), false},
      {"?get_classdesc@@YAPAVClassDescC@PluginClass@@H@Z", "get_classdesc", "DLL_IFACE: class_classdesc failed\n",
       reinterpret_cast<void**>(&m_pClassDesc), true},
  };
  for (const ExportC& e : exports) {
    *e.m_ppSlot = find_export(m_rModule, e.m_sDecorated, e.m_sPlain);
    // The class count and the descriptor are required in every mode, while the version and module
    // text are required only under ALL. For example, a CLASSES_ONLY module without get_api_version
    // keeps m_pApiVersion null and still binds.
    if (!*e.m_ppSlot && (e.m_bClassExport || required == ModuleExportsE::ALL)) {
      m_rModule.close();
      debug_output(e.m_sMissingText);
      return false;
    }
  }
  return true;
}
