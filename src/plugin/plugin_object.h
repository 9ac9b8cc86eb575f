#pragma once
// Root of every object a class descriptor makes (effects, importables,
// device drivers and their companions). Such objects are created by a
// descriptor or by `create` and destroyed with `release`, never with delete
// from outside, so a module's objects are freed by the module's own code.
#include <cstdint>

class PluginObjectC {
 public:
  // New object of the same class with default contents; the caller owns it.
  virtual PluginObjectC* create() const = 0;
  // Destroys the object.
  virtual void release() { delete this; }
  // A one-byte flag held for the owner, initially 1.
  virtual void set_flags(uint8_t flags) { m_ui8Flags = flags; }
  virtual uint8_t get_flags() const { return m_ui8Flags; }
  virtual ~PluginObjectC() = default;

 protected:
  PluginObjectC() = default;
  PluginObjectC(const PluginObjectC&) = default;
  PluginObjectC& operator=(const PluginObjectC&) = default;

 private:
  uint8_t m_ui8Flags = 1;
};
