#include "platform/shared_library.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

SharedLibraryC::~SharedLibraryC() { close(); }

SharedLibraryC& SharedLibraryC::operator=(SharedLibraryC&& other) noexcept {
  if (this != &other) {
    close();
    m_pHandle = std::exchange(other.m_pHandle, nullptr);
    m_i32MemoryFd = std::exchange(other.m_i32MemoryFd, -1);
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
  m_pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_pHandle) {
    const char* error = dlerror();
    m_sError = error ? error : "cannot load";
  }
  return m_pHandle != nullptr;
}

bool SharedLibraryC::open_memory(const std::string& name, const void* data, size_t size) {
  close();
  m_i32MemoryFd = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (m_i32MemoryFd < 0) {
    m_sError = "memfd_create failed";
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(m_i32MemoryFd, bytes + written, size - written);
    if (n <= 0) {
      m_sError = "cannot fill the memory file";
      close();
      return false;
    }
    written += static_cast<size_t>(n);
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", m_i32MemoryFd);
  if (load(path)) {
    m_bLoadedFromMemory = true;
    return true;
  }
  const std::string error = m_sError;
  close();
  m_sError = error;
  return false;
}

void* SharedLibraryC::find_symbol(const char* name) const { return m_pHandle ? dlsym(m_pHandle, name) : nullptr; }

void SharedLibraryC::close() {
  if (m_pHandle) dlclose(m_pHandle);
  m_pHandle = nullptr;
  // The memory file of a module that was loaded stays open: a C++ module may
  // stay resident after dlclose, and the loader knows it by its path, so a
  // later module given the same descriptor number would be taken for it.
  if (m_i32MemoryFd >= 0 && !m_bLoadedFromMemory) ::close(m_i32MemoryFd);
  m_i32MemoryFd = -1;
  m_bLoadedFromMemory = false;
}
