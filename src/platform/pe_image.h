#pragma once
// 64-bit Windows DLL images (PE32+) taken apart and mapped by plain code, so
// the mapping of a module from memory is checked on any system; only
// allocating the memory, loading the imported DLLs and calling into the
// module are left to the Windows side (memory_module_win.cpp).
//
// Every offset, size and RVA is checked before it is used: a damaged image
// gives false and a message, never a read or write outside the file or the
// mapped image. Checks use the mapped copy's own section table, so a table
// (relocations, imports, exports) must lie inside the section holding it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PeSectionC {
  uint32_t m_ui32VirtualAddress = 0;
  uint32_t m_ui32VirtualSize = 0;
  uint32_t m_ui32RawSize = 0;
  uint32_t m_ui32RawOffset = 0;
};

struct PeDirectoryC {
  uint32_t m_ui32Rva = 0;
  uint32_t m_ui32Size = 0;
};

enum PeDirectoryE { PE_EXPORT = 0, PE_IMPORT = 1, PE_EXCEPTION = 3, PE_BASERELOC = 5, PE_TLS = 9, PE_DIRECTORIES = 16 };

// What the headers say, after checking them against the file.
struct PeLayoutC {
  uint64_t m_ui64PreferredBase = 0;
  uint32_t m_ui32HeadersSize = 0;
  uint32_t m_ui32EntryPoint = 0;  // RVA; 0 for none
  size_t m_uiImageSize = 0;       // bytes the mapped image spans
  std::vector<PeSectionC> m_rSections;
  PeDirectoryC m_rDirectories[PE_DIRECTORIES];
};

// Checks the headers and section table of a PE32+ DLL image for x86-64 and
// fills `layout`. The image size is the largest section end (virtual
// address plus the larger of virtual and raw size), at least the headers.
bool pe_read_layout(const uint8_t* bytes, size_t size, PeLayoutC& layout, std::string& error);

// Copies the headers and every section's raw data into `image`
// (layout.m_uiImageSize bytes, zero-filled by the caller).
void pe_copy_sections(const uint8_t* bytes, const PeLayoutC& layout, uint8_t* image);

// Adds (actual_base - preferred base) to every 64-bit (DIR64) and 32-bit
// (HIGHLOW) relocation target; other entry kinds are left alone. Nothing
// to do when the image lies at its preferred base or has no relocations.
bool pe_relocate(uint8_t* image, const PeLayoutC& layout, uint64_t actual_base, std::string& error);

// Finds the imported functions for pe_resolve_imports. `name` is null for
// an import by ordinal. Answers the address, or null with `error` naming
// what is missing (the DLL or the function).
class PeImportResolverC {
 public:
  virtual ~PeImportResolverC() = default;
  virtual void* resolve(const char* dll, const char* name, uint16_t ordinal, std::string& error) = 0;
};

// Writes the address of every imported function into the import address
// tables. Any import that cannot be resolved fails the whole step, with a
// message naming the DLL and the function.
bool pe_resolve_imports(uint8_t* image, const PeLayoutC& layout, PeImportResolverC& resolver, std::string& error);

// RVA of an exported function: by exact name, or (pe_find_export_index) by
// its index into the export address table, without the ordinal base.
// 0 when there is no such export, no export table, or the table is damaged.
uint32_t pe_find_export(const uint8_t* image, const PeLayoutC& layout, const char* name);
uint32_t pe_find_export_index(const uint8_t* image, const PeLayoutC& layout, uint32_t index);

// RVAs of the thread-local-storage callbacks, in order, read from the mapped
// and relocated image at `actual_base`. False when the TLS table or its
// callback list lies outside the image.
bool pe_tls_callbacks(const uint8_t* image, const PeLayoutC& layout, uint64_t actual_base,
                      std::vector<uint32_t>& callbacks, std::string& error);

// The exception (unwind) table as RVA and entry count (12 bytes each);
// false when it lies outside its section.
bool pe_exception_table(const PeLayoutC& layout, uint32_t& rva, uint32_t& count, std::string& error);
