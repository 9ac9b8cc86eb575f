#pragma once
// Loadable code modules (ELF shared objects), from a file or from bytes in
// memory. A module loaded from memory goes through an anonymous memory file
// and never touches the disk; its memory file stays open for the rest of the
// process, so no later module can be mistaken for it.
#include <cstddef>
#include <string>
#include <utility>

class SharedLibraryC {
 public:
  SharedLibraryC() = default;
  ~SharedLibraryC();
  SharedLibraryC(const SharedLibraryC&) = delete;
  SharedLibraryC& operator=(const SharedLibraryC&) = delete;
  SharedLibraryC(SharedLibraryC&& other) noexcept { *this = std::move(other); }
  // Takes the other's module over; what this one held is unloaded first.
  SharedLibraryC& operator=(SharedLibraryC&& other) noexcept;

  // False when the file is not a loadable module; nothing is shown.
  bool open_file(const std::string& path);
  // `name` labels the memory file (it shows in /proc/self/maps).
  bool open_memory(const std::string& name, const void* data, size_t size);
  // Address of an exported symbol, or null.
  void* find_symbol(const char* name) const;
  // Unloads the module; its code and objects must not be used afterwards.
  void close();
  bool is_open() const { return m_pHandle != nullptr; }
  // The loader's last error text, for diagnostics.
  const std::string& get_error() const { return m_sError; }

 private:
  bool load(const std::string& path);

  void* m_pHandle = nullptr;
  int m_i32MemoryFd = -1;
  bool m_bLoadedFromMemory = false;
  std::string m_sError;
};
