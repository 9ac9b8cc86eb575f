#pragma once
// All class descriptors known to the process, in registration order. Lookups
// take the first match, so the order of registration is behaviour. The
// registry does not own descriptors; it owns the modules its folder scan
// loaded, and destroying it unloads them (objects made from their
// descriptors must be gone by then).
#include <memory>
#include <string>
#include <vector>

#include "plugin/class_desc.h"

class PluginModuleC;

class ClassRegistryC {
 public:
  ClassRegistryC();
  virtual ~ClassRegistryC();
  ClassRegistryC(const ClassRegistryC&) = delete;
  ClassRegistryC& operator=(const ClassRegistryC&) = delete;

  // Loads every module ("*.so") of `folder` that answers the interface
  // version and registers its descriptors with the module's file name. A
  // missing folder loads nothing. Progress goes to the debug output.
  virtual void load_modules(const char* folder);
  // Appends {desc, "<internal>"}; no check for null or duplicates.
  virtual void add_descriptor(PluginClass::ClassDescC* desc);
  // make_object of the first descriptor with this identifier, or null.
  virtual PluginObjectC* create_object(const ClassKeyC& id);
  virtual int get_descriptor_count() const;
  virtual PluginClass::ClassDescC* find_descriptor(const ClassKeyC& id) const;
  virtual PluginClass::ClassDescC* get_descriptor(int index) const;  // null out of range
  virtual const char* get_source_name(int index) const;              // null out of range

  // Appends a descriptor with the name of the module it came from.
  void add_descriptor(PluginClass::ClassDescC* desc, const std::string& source_name);

 private:
  struct EntryC {
    PluginClass::ClassDescC* m_pDescriptor;
    std::string m_sSourceName;
  };
  std::vector<std::unique_ptr<PluginModuleC>> m_rModules;
  std::vector<EntryC> m_rEntries;
};

constexpr const char* INTERNAL_SOURCE_NAME = "<internal>";
