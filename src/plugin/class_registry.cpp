#include "plugin/class_registry.h"

using PluginClass::ClassDescC;

ClassRegistryC::ClassRegistryC() = default;

ClassRegistryC::~ClassRegistryC() = default;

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
