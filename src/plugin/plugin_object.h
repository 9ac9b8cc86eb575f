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
  // A one-byte edit flag held for the owner, initially 1. (Named apart from
  // the 32-bit flag words that parameters, groups and file handles add.)
  virtual void set_edit_flag(uint8_t flag) { m_ui8EditFlag = flag; }
  virtual uint8_t get_edit_flag() const { return m_ui8EditFlag; }
  virtual ~PluginObjectC() = default;

 protected:
  PluginObjectC() = default;
  PluginObjectC(const PluginObjectC&) = default;
  PluginObjectC& operator=(const PluginObjectC&) = default;

 private:
  uint8_t m_ui8EditFlag = 1;
};
