/*
 * Owns a list of device drivers and releases each one on destruction, removal or truncation.
 * Lookups scan in insertion order and return the first match. find_gl_viewport finds the OpenGL
 * driver and asks it for a viewport interface.
 */
#include "timeline/device_list.h"

#include "device/device_driver.h"
#include "device/viewport.h"

DeviceListC::~DeviceListC() {
  for (DeviceDriverC* driver : m_rDrivers) driver->release();
}

DeviceDriverC* DeviceListC::find_by_family(const ClassFamilyIdC& family) const {
  for (DeviceDriverC* driver : m_rDrivers) {
    if (driver->get_family_id() == family) return driver;
  }
  return nullptr;
}

DeviceDriverC* DeviceListC::find_by_class(const ClassKeyC& id) const {
  for (DeviceDriverC* driver : m_rDrivers) {
    if (driver->get_class_id() == id) return driver;
  }
  return nullptr;
}

void DeviceListC::add(DeviceDriverC* driver) {
  // A null driver is ignored.
  if (driver) m_rDrivers.push_back(driver);
}

void DeviceListC::remove_by_class(const ClassKeyC& id) {
  for (auto it = m_rDrivers.begin(); it != m_rDrivers.end(); ++it) {
    if ((*it)->get_class_id() == id) {
      DeviceDriverC* driver = *it;
      // Only the first driver with a matching class is removed; it is erased from the list before
      // it is released.
      m_rDrivers.erase(it);
      driver->release();
      return;
    }
  }
}

void DeviceListC::release_from(int count) {
  // Drivers are released from the back until count remain. For example, with 5 drivers,
  // release_from(2) releases indices 4, 3 and 2, and a negative count empties the list.
  while (get_count() > count && get_count() > 0) {
    DeviceDriverC* driver = m_rDrivers.back();
    m_rDrivers.pop_back();
    driver->release();
  }
}

DeviceDriverC* DeviceListC::get_driver(int index) const {
  return index >= 0 && index < get_count() ? m_rDrivers[index] : nullptr;
}

ViewportInterfaceC* find_gl_viewport(const DeviceListC* devices, DeviceDriverC** device) {
  *device = devices ? devices->find_by_class(OPENGL_DEVICE_CLASS_ID) : nullptr;
  if (!*device) return nullptr;
  // Null when the queried interface is not a ViewportInterfaceC.
  return dynamic_cast<ViewportInterfaceC*>((*device)->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
}
