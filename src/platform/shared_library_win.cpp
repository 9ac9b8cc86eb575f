/*
 * Windows side of SharedLibraryC: file modules go through LoadLibraryW, GetProcAddress and
 * FreeLibrary, memory modules through a heap-allocated MemoryModuleC. m_bLoadedFromMemory must
 * stay in step with m_pHandle, since close and find_symbol cast the untyped handle by it.
 */
#include "platform/shared_library.h"

#include <windows.h>

#include "platform/memory_module.h"
#include "platform/wide_path.h"

// On Windows the handle is an HMODULE for a module from a file, and a
// MemoryModuleC for one mapped from memory; the memory-file member is unused.

SharedLibraryC::~SharedLibraryC() { close(); }

SharedLibraryC& SharedLibraryC::operator=(SharedLibraryC&& other) noexcept {
  if (this != &other) {
    close();
    // Handle and flag move together; moving one without the other would make close free the handle
    // the wrong way.
    m_pHandle = std::exchange(other.m_pHandle, nullptr);
    m_bLoadedFromMemory = std::exchange(other.m_bLoadedFromMemory, false);
    m_sError = std::move(other.m_sError);
  }
  return *this;
}

bool SharedLibraryC::open_file(const std::string& path) {
  close();
  return load(path);
}

bool SharedLibraryC::load(const std::string& path) {
  m_pHandle = LoadLibraryW(widen_utf8(path).c_str());
  // The message names the path and the Win32 error code, as in "a.dll could not be loaded (error
  // 126)".
  if (!m_pHandle) m_sError = path + " could not be loaded (error " + std::to_string(GetLastError()) + ")";
  return m_pHandle != nullptr;
}

bool SharedLibraryC::open_memory(const std::string& name, const void* data, size_t size) {
  close();
  auto* module = new MemoryModuleC;
  // On failure the module is deleted here and m_pHandle stays null, so close finds nothing to
  // free.
  if (!module->load(data, size)) {
    m_sError = name + ": " + module->get_error();
    delete module;
    return false;
  }
  m_pHandle = module;
  m_bLoadedFromMemory = true;
  return true;
}

void* SharedLibraryC::find_symbol(const char* name) const {
  if (!m_pHandle) return nullptr;
  if (m_bLoadedFromMemory) return static_cast<MemoryModuleC*>(m_pHandle)->find_export(name);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_pHandle), name));
}

// Frees the handle the way it was made, then clears both members so a second close does nothing.
void SharedLibraryC::close() {
  if (m_pHandle) {
    if (m_bLoadedFromMemory)
      delete static_cast<MemoryModuleC*>(m_pHandle);
    else
      FreeLibrary(static_cast<HMODULE>(m_pHandle));
  }
  m_pHandle = nullptr;
  m_bLoadedFromMemory = false;
}
