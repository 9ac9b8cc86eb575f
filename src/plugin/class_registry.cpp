/*
 * Keeps descriptors in registration order, each with the name of its source, and keeps the modules
 * its folder scan loaded. load_modules filters file names by suffix, loads each module, checks its
 * API version and registers every non-null descriptor the module reports. Built-in descriptors are
 * added directly under INTERNAL_SOURCE_NAME. Lookups by identifier walk the entries and take the
 * first match.
 */
#include "plugin/class_registry.h"

#include "platform/debug_output.h"
#include "platform/file_system.h"
#include "plugin/plugin_module.h"

using PluginClass::ClassDescC;

ClassRegistryC::ClassRegistryC() = default;

ClassRegistryC::~ClassRegistryC() {
  // Unloading a module invalidates its descriptors: forget them first.
  m_rEntries.clear();
  m_rModules.clear();
}

void ClassRegistryC::load_modules(const char* folder) {
  // Only the named folder is scanned: loading whatever lies in the current
  // directory would run code the user never meant to install.
  std::vector<std::string> names;
  if (!list_folder(folder, names)) return;
  const std::string suffix = MODULE_FILE_SUFFIX;
  for (const std::string& name : names) {
    // Only the tail of the name is compared. A name no longer than the suffix is skipped, so a
    // file named exactly the suffix is not loaded.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    debug_printf("Loading plugin %s...\n", name.c_str());
    auto module = std::make_unique<PluginModuleC>();
    if (!module->load_module((std::string(folder) + "/" + name).c_str())) {
      debug_output("Failed.\n");
      continue;
    }
    const int version = module->query_api_version();
    // The version holds the major number in the high 16 bits and the minor in the low 16, so
    // 0x00010002 prints as 1.2.
    debug_printf("API version: %d.%d\n", version >> 16, version & 0xffff);
    if (version != PLUGIN_API_VERSION) {
      debug_output("Failed.\n");
      continue;
    }
    debug_printf("%d classes\n", module->query_class_count());
    for (int i = 0; i < module->query_class_count(); ++i) {
      PluginClass::ClassDescC* desc = module->query_class_desc(i);
      if (!desc) continue;
      debug_printf(" * %s\n", desc->get_name());
      add_descriptor(desc, name);
    }
    // Only modules that loaded and matched the version get here. A rejected module is destroyed at
    // its continue, before any of its descriptors is registered.
    m_rModules.push_back(std::move(module));
  }
}

void ClassRegistryC::add_descriptor(ClassDescC* desc) { add_descriptor(desc, INTERNAL_SOURCE_NAME); }

void ClassRegistryC::add_descriptor(ClassDescC* desc, const std::string& source_name) {
  m_rEntries.push_back({desc, source_name});
}

PluginObjectC* ClassRegistryC::create_object(const ClassKeyC& id) {
  ClassDescC* desc = find_descriptor(id);
  return desc ? desc->make_object() : nullptr;
}

int ClassRegistryC::get_descriptor_count() const { return static_cast<int>(m_rEntries.size()); }

ClassDescC* ClassRegistryC::find_descriptor(const ClassKeyC& id) const {
  for (const EntryC& e : m_rEntries)
    if (e.m_pDescriptor && e.m_pDescriptor->get_class_id() == id) return e.m_pDescriptor;
  return nullptr;
}

ClassDescC* ClassRegistryC::get_descriptor(int index) const {
  return index >= 0 && index < get_descriptor_count() ? m_rEntries[index].m_pDescriptor : nullptr;
}

const char* ClassRegistryC::get_source_name(int index) const {
  return index >= 0 && index < get_descriptor_count() ? m_rEntries[index].m_sSourceName.c_str() : nullptr;
}
