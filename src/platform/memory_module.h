#pragma once
// A 64-bit Windows DLL mapped from bytes in memory, never from a file: the
// image is laid out in fresh memory, relocated, its imports resolved through
// the system loader, its unwind table registered, its TLS callbacks and
// entry point called. Windows only (memory_module_win.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_image.h"

class MemoryModuleC {
 public:
  MemoryModuleC() = default;
  ~MemoryModuleC();  // detaches and frees the module
  MemoryModuleC(const MemoryModuleC&) = delete;
  MemoryModuleC& operator=(const MemoryModuleC&) = delete;

  // With MAP_ONLY the image is mapped and its imports resolved, but it is
  // neither relocated nor started. False with get_error() saying why: a
  // damaged image, a missing DLL or function (named), no memory, or an
  // entry point answering 0. The bytes may be freed afterwards.
  enum { MAP_ONLY = 1 };
  bool load(const void* bytes, size_t size, unsigned flags = 0);
  // An export by name, or by index into the export table when the value of
  // `name` is below 0x400. Null when there is none.
  void* find_export(const char* name) const;
  // Detaches (entry point and TLS callbacks with the detach reason) and frees.
  void free();

  uint8_t* get_base() const { return m_pBase; }
  const std::string& get_error() const { return m_sError; }

 private:
  uint8_t* m_pBase = nullptr;
  PeLayoutC m_rLayout;
  bool m_bStarted = false;
  bool m_bTableAdded = false;
  std::vector<void*> m_rLibraries;  // DLLs loaded for the imports, freed last
  std::string m_sError;
};
