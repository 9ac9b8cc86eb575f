#pragma once
// The loaded device drivers, owned by the player. Effects find their device
// by class id; the player finds the graphics device by family. The list also
// carries its production's draw context.
#include <vector>

#include "plugin/class_key.h"
#include "timeline/draw_context.h"

class DeviceDriverC;
class ViewportInterfaceC;

class DeviceListC {
 public:
  DeviceListC() = default;
  // Releases every driver.
  virtual ~DeviceListC();
  DeviceListC(const DeviceListC&) = delete;
  DeviceListC& operator=(const DeviceListC&) = delete;

  // First driver of the family, or null.
  virtual DeviceDriverC* find_by_family(const ClassFamilyIdC& family) const;
  // First driver of the class, or null.
  virtual DeviceDriverC* find_by_class(const ClassKeyC& id) const;
  // Appends; the list owns the driver from now on. Null is ignored.
  virtual void add(DeviceDriverC* driver);
  // Releases and removes the first driver of the class, if any.
  virtual void remove_by_class(const ClassKeyC& id);
  virtual int get_count() const { return static_cast<int>(m_rDrivers.size()); }
  // Null outside [0, count).
  virtual DeviceDriverC* get_driver(int index) const;
  // Releases and removes the drivers added after the first `count`, newest
  // first.
  void release_from(int count);

  DrawContextC& get_draw_context() { return m_rDrawContext; }

 private:
  std::vector<DeviceDriverC*> m_rDrivers;
  DrawContextC m_rDrawContext;
};

// The OpenGL device of `devices` (which may be null) and its viewport, the
// pair every drawing effect looks up first. Null when either is missing;
// `device` receives the device, or null.
ViewportInterfaceC* find_gl_viewport(const DeviceListC* devices, DeviceDriverC** device);
