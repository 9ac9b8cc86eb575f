/*
 * Implements the table descriptor's members that need a loop or a bounds check, over the row's
 * null-terminated extension list.
 */
#include "plugin/class_desc.h"

namespace PluginClass {

namespace {
const ClassKeyC NULL_CLASS_ID{};
}

int TableClassDescC::get_extension_count() const {
  int n = 0;
  if (m_rInfo.m_ppExtensions)
    while (m_rInfo.m_ppExtensions[n]) ++n;
  return n;
}

const char* TableClassDescC::get_extension(int index) const {
  // The list is counted again on every call, and a negative or past-the-end index gives null.
  return index >= 0 && index < get_extension_count() ? m_rInfo.m_ppExtensions[index] : nullptr;
}

const ClassKeyC& TableClassDescC::get_driver_requirement(int index) const {
  return index == 0 ? OPENGL_DEVICE_CLASS_ID : NULL_CLASS_ID;
}

}  // namespace PluginClass
