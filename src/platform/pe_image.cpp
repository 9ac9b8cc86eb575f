/*
 * Reads and applies the parts of a 64-bit PE image that a loader needs. pe_read_layout checks the
 * headers against the file bytes and records the entry point, preferred base, data directories and
 * sections in a PeLayoutC. The other functions work on an image already copied to its section
 * addresses. They check each RVA they follow against that layout through section_of, so a
 * reference outside every section gives an error string or a zero result. The order a loader uses
 * is: read layout, copy sections, relocate, resolve imports, then TLS callbacks, exception table
 * and exports.
 */
#include "platform/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Field offsets of the PE32+ format.
constexpr size_t DOS_LFANEW = 0x3C;
constexpr size_t FILE_HEADER_SIZE = 20;
// 112 bytes reach the end of the directory count read at offset 108. The directory array starts
// there, at 8 bytes per entry.
constexpr size_t OPTIONAL_HEADER_MIN = 112;  // up to the data directories
constexpr size_t SECTION_HEADER_SIZE = 40;
constexpr uint16_t MACHINE_AMD64 = 0x8664;
constexpr uint16_t MAGIC_PE32_PLUS = 0x20B;
// Far above any module of ours; keeps a damaged header from asking for
// gigabytes.
constexpr uint64_t IMAGE_SIZE_LIMIT = 256u << 20;

// Little-endian reads byte by byte, so neither the host's byte order nor the alignment of `p`
// matters.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return uint32_t(read16(p)) | uint32_t(read16(p + 2)) << 16; }
uint64_t read64(const uint8_t* p) { return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32; }
void write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void write64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The section extent an RVA check accepts: its virtual size, or its raw
// size when the virtual size is 0.
uint64_t section_length(const PeSectionC& s) { return s.m_ui32VirtualSize ? s.m_ui32VirtualSize : s.m_ui32RawSize; }

// The section holding the whole range [rva, rva + size), or null.
const PeSectionC* section_of(const PeLayoutC& layout, uint64_t rva, uint64_t size) {
  for (const PeSectionC& s : layout.m_rSections) {
    uint64_t start = s.m_ui32VirtualAddress;
    uint64_t end = start + section_length(s);
    // The range must start inside the section, and its size must fit in what is left. For example,
    // a section at 0x1000 of length 0x200 holds rva 0x11F8 with size 8 but not with size 9.
    // Comparing size with end - rva avoids overflow in rva + size.
    if (rva >= start && rva < end && size <= end - rva) return &s;
  }
  return nullptr;
}

// A zero-terminated string lying wholly inside one section, or null.
const char* string_at(const uint8_t* image, const PeLayoutC& layout, uint64_t rva) {
  const PeSectionC* s = section_of(layout, rva, 1);
  if (!s) return nullptr;
  // The terminating zero must come before the section's end, so a name that runs off its section
  // gives null.
  uint64_t room = s->m_ui32VirtualAddress + section_length(*s) - rva;
  const void* end = std::memchr(image + rva, 0, size_t(room));
  return end ? reinterpret_cast<const char*>(image + rva) : nullptr;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The section table at `table`: each section checked against the file and
// the headers; `image_size` grows to the end of the last.
bool read_sections(const uint8_t* bytes, size_t size, uint64_t table, size_t sections, PeLayoutC& layout,
                   uint64_t& image_size, std::string& error) {
  for (size_t i = 0; i < sections; ++i) {
    // pe_read_layout has already checked that the whole table lies inside the file, so each
    // 40-byte header can be read directly.
    const uint8_t* h = bytes + table + i * SECTION_HEADER_SIZE;
    PeSectionC s;
    s.m_ui32VirtualSize = read32(h + 8);
    s.m_ui32VirtualAddress = read32(h + 12);
    s.m_ui32RawSize = read32(h + 16);
    s.m_ui32RawOffset = read32(h + 20);
    // A name may fill all 8 bytes with no terminator, so strnlen stops at 8.
    std::string name(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 8));
    // Sections with no raw size or offset take no bytes from the file and are not checked against
    // it.
    if (s.m_ui32RawSize && s.m_ui32RawOffset && uint64_t(s.m_ui32RawOffset) + s.m_ui32RawSize > size) {
      error = "section " + name + " lies outside the file";
      return false;
    }
    if (s.m_ui32VirtualAddress < layout.m_ui32HeadersSize) {
      error = "section " + name + " overlaps the headers";
      return false;
    }
    // The image must hold the larger of the two sizes, because pe_copy_sections copies RawSize
    // bytes even when VirtualSize is smaller. For example, VA 0x2000 with virtual size 0x100 and
    // raw size 0x200 ends at 0x2200.
    uint64_t end = uint64_t(s.m_ui32VirtualAddress) + std::max(s.m_ui32VirtualSize, s.m_ui32RawSize);
    if (end > image_size) image_size = end;
    layout.m_rSections.push_back(s);
  }
  return true;
}

}  // namespace

bool pe_read_layout(const uint8_t* bytes, size_t size, PeLayoutC& layout, std::string& error) {
  layout = PeLayoutC{};
  // DOS_LFANEW + 4 bytes is the least that holds the offset of the PE header.
  if (!bytes || size < DOS_LFANEW + 4 || bytes[0] != 'M' || bytes[1] != 'Z') {
    error = "not a Windows module (no MZ header)";
    return false;
  }
  uint64_t nt = read32(bytes + DOS_LFANEW);
  // nt comes from the file, so it is bounded by `size` before the signature and file header are
  // read. The arithmetic is 64-bit, so it cannot wrap.
  if (nt + 4 + FILE_HEADER_SIZE > size || std::memcmp(bytes + nt, "PE\0\0", 4) != 0) {
    error = "not a Windows module (no PE header)";
    return false;
  }
  const uint8_t* file = bytes + nt + 4;
  if (read16(file) != MACHINE_AMD64) {
    error = "not a module for x86-64 (machine " + hex(read16(file)) + ")";
    return false;
  }
  size_t sections = read16(file + 2);
  size_t optional_size = read16(file + 16);
  uint64_t optional_at = nt + 4 + FILE_HEADER_SIZE;
  if (optional_size < OPTIONAL_HEADER_MIN || optional_at + optional_size > size) {
    error = "optional header truncated";
    return false;
  }
  const uint8_t* opt = bytes + optional_at;
  if (read16(opt) != MAGIC_PE32_PLUS) {
    error = "not a 64-bit (PE32+) module";
    return false;
  }
  layout.m_ui32EntryPoint = read32(opt + 16);
  layout.m_ui64PreferredBase = read64(opt + 24);
  layout.m_ui32HeadersSize = read32(opt + 60);
  uint64_t directories = read32(opt + 108);
  // The declared directory count is trusted only as far as the optional header's size allows, at 8
  // bytes each, and is capped at PE_DIRECTORIES. For example, a 240-byte optional header allows at
  // most (240 - 112) / 8 = 16.
  if (directories > (optional_size - OPTIONAL_HEADER_MIN) / 8) directories = (optional_size - OPTIONAL_HEADER_MIN) / 8;
  if (directories > PE_DIRECTORIES) directories = PE_DIRECTORIES;
  for (size_t i = 0; i < directories; ++i) {
    layout.m_rDirectories[i].m_ui32Rva = read32(opt + OPTIONAL_HEADER_MIN + 8 * i);
    layout.m_rDirectories[i].m_ui32Size = read32(opt + OPTIONAL_HEADER_MIN + 8 * i + 4);
  }
  uint64_t table = optional_at + optional_size;
  uint64_t table_end = table + uint64_t(sections) * SECTION_HEADER_SIZE;
  // The section table must end within the file and within SizeOfHeaders. SizeOfHeaders must itself
  // fit in the file, because pe_copy_sections copies that many bytes.
  if (table_end > size || table_end > layout.m_ui32HeadersSize || layout.m_ui32HeadersSize > size) {
    error = "section table outside the headers or the file";
    return false;
  }
  // The image starts as the headers alone and grows to the farthest section end.
  uint64_t image_size = layout.m_ui32HeadersSize;
  if (!read_sections(bytes, size, table, sections, layout, image_size, error)) return false;
  if (image_size > IMAGE_SIZE_LIMIT) {
    error = "image size " + hex(image_size) + " out of range";
    return false;
  }
  layout.m_uiImageSize = size_t(image_size);
  // An entry point of 0 is taken as none; any other value must fall inside a section.
  if (layout.m_ui32EntryPoint && !section_of(layout, layout.m_ui32EntryPoint, 1)) {
    error = "entry point outside every section";
    return false;
  }
  return true;
}

void pe_copy_sections(const uint8_t* bytes, const PeLayoutC& layout, uint8_t* image) {
  std::memcpy(image, bytes, layout.m_ui32HeadersSize);
  for (const PeSectionC& s : layout.m_rSections) {
    if (s.m_ui32RawSize && s.m_ui32RawOffset)
      std::memcpy(image + s.m_ui32VirtualAddress, bytes + s.m_ui32RawOffset, s.m_ui32RawSize);
  }
}

bool pe_relocate(uint8_t* image, const PeLayoutC& layout, uint64_t actual_base, std::string& error) {
  const PeDirectoryC& dir = layout.m_rDirectories[PE_BASERELOC];
  // Unsigned subtraction wraps, and adding the wrapped delta wraps back, so a base below the
  // preferred one works too. Preferred 0x180000000 and actual 0x170000000 give delta 2^64 -
  // 0x10000000, and a stored 0x180001000 becomes 0x170001000.
  uint64_t delta = actual_base - layout.m_ui64PreferredBase;
  // At the preferred base nothing needs moving, and an image without a relocation table is used as
  // it is.
  if (delta == 0 || dir.m_ui32Rva == 0) return true;
  if (!section_of(layout, dir.m_ui32Rva, dir.m_ui32Size)) {
    error = "relocation table outside its section";
    return false;
  }
  uint64_t at = dir.m_ui32Rva, end = uint64_t(dir.m_ui32Rva) + dir.m_ui32Size;
  // Each block has an 8-byte header (page RVA, then block size including the header) followed by
  // 2-byte entries. A zero page ends the table early.
  while (at + 8 <= end) {
    uint32_t page = read32(image + at);
    uint32_t block = read32(image + at + 4);
    if (page == 0) break;
    if (block < 8 || block > end - at) {
      error = "relocation block at " + hex(at) + " runs past its table";
      return false;
    }
    // The top four bits of an entry give its type and the low twelve its offset in the page. Entry
    // 0xA010 in page 0x3000 is type 10, an 8-byte fix at 0x3010. Every other type, padding type 0
    // included, is skipped.
    for (uint64_t e = at + 8; e + 2 <= at + block; e += 2) {
      uint16_t entry = read16(image + e);
      unsigned kind = entry >> 12;
      uint64_t target = uint64_t(page) + (entry & 0xFFF);
      size_t width = kind == 10 ? 8 : kind == 3 ? 4 : 0;  // DIR64, HIGHLOW
      if (width == 0) continue;
      if (!section_of(layout, target, width)) {
        error = "relocation target " + hex(target) + " outside every section";
        return false;
      }
      if (width == 8)
        write64(image + target, read64(image + target) + delta);
      else
        write32(image + target, uint32_t(read32(image + target) + delta));
    }
    at += block;
  }
  return true;
}

bool pe_resolve_imports(uint8_t* image, const PeLayoutC& layout, PeImportResolverC& resolver, std::string& error) {
  const PeDirectoryC& dir = layout.m_rDirectories[PE_IMPORT];
  if (dir.m_ui32Rva == 0) return true;
  const PeSectionC* table = section_of(layout, dir.m_ui32Rva, 20);
  if (!table) {
    error = "import table outside its section";
    return false;
  }
  // Descriptors are 20 bytes each. The list ends at the first one whose name RVA is zero, and the
  // directory's size is not used, so each step is checked against the sections again.
  for (uint64_t at = dir.m_ui32Rva;; at += 20) {
    if (!section_of(layout, at, 20)) {
      error = "import table runs past its section";
      return false;
    }
    uint32_t lookup = read32(image + at);
    uint32_t name_rva = read32(image + at + 12);
    uint32_t address = read32(image + at + 16);
    if (name_rva == 0) return true;
    const char* dll = string_at(image, layout, name_rva);
    if (!dll) {
      error = "imported DLL name outside its section";
      return false;
    }
    // The lookup table when it is valid, else the address table itself.
    uint64_t from = lookup && section_of(layout, lookup, 8) ? lookup : address;
    // The list read from and the address list advance together, 8 bytes per entry, until the list
    // read from has a zero entry.
    for (uint64_t i = 0;; ++i) {
      uint64_t src = from + 8 * i, dst = uint64_t(address) + 8 * i;
      if (!section_of(layout, src, 8) || !section_of(layout, dst, 8)) {
        error = std::string("import list of ") + dll + " outside its section";
        return false;
      }
      uint64_t thunk = read64(image + src);
      if (thunk == 0) break;
      const char* name = nullptr;
      uint16_t ordinal = 0;
      // When the top bit is set, the import is by ordinal, in the low 16 bits. Otherwise the low
      // 31 bits are the RVA of a 2-byte hint followed by the name, hence the + 2.
      if (thunk >> 63) {
        ordinal = uint16_t(thunk & 0xFFFF);
      } else {
        name = string_at(image, layout, (thunk & 0x7FFFFFFF) + 2);
        if (!name) {
          error = std::string("import name of ") + dll + " outside its section";
          return false;
        }
      }
      std::string why;
      void* function = resolver.resolve(dll, name, ordinal, why);
      if (!function) {
        error = "missing import: " + why;
        return false;
      }
      // The address slot receives the function's address. When no valid lookup list exists, that
      // slot is also the entry just read.
      write64(image + dst, reinterpret_cast<uintptr_t>(function));
    }
  }
}

namespace {

// The export directory's tables, checked; false when absent or damaged.
struct ExportTablesC {
  uint32_t m_ui32Functions = 0, m_ui32Names = 0;
  uint32_t m_ui32FunctionsRva = 0, m_ui32NamesRva = 0, m_ui32OrdinalsRva = 0;
};

bool export_tables(const uint8_t* image, const PeLayoutC& layout, ExportTablesC& t) {
  const PeDirectoryC& dir = layout.m_rDirectories[PE_EXPORT];
  // The directory must hold 40 bytes to reach the ordinal table's RVA at offset 36.
  if (dir.m_ui32Rva == 0 || !section_of(layout, dir.m_ui32Rva, 40)) return false;
  const uint8_t* d = image + dir.m_ui32Rva;
  t.m_ui32Functions = read32(d + 20);
  t.m_ui32Names = read32(d + 24);
  t.m_ui32FunctionsRva = read32(d + 28);
  t.m_ui32NamesRva = read32(d + 32);
  t.m_ui32OrdinalsRva = read32(d + 36);
  // Function entries are 4-byte RVAs, name entries 4-byte RVAs, and ordinal entries 2-byte
  // positions in the function table. With no names, only the function table has to be valid.
  return section_of(layout, t.m_ui32FunctionsRva, uint64_t(t.m_ui32Functions) * 4) &&
         (t.m_ui32Names == 0 || (section_of(layout, t.m_ui32NamesRva, uint64_t(t.m_ui32Names) * 4) &&
                                 section_of(layout, t.m_ui32OrdinalsRva, uint64_t(t.m_ui32Names) * 2)));
}

}  // namespace

uint32_t pe_find_export_index(const uint8_t* image, const PeLayoutC& layout, uint32_t index) {
  ExportTablesC t;
  // `index` is used directly as a position in the function table.
  if (!export_tables(image, layout, t) || index >= t.m_ui32Functions) return 0;
  uint32_t rva = read32(image + t.m_ui32FunctionsRva + 4 * uint64_t(index));
  // A slot whose RVA lies outside every section gives 0, and so does an empty slot, since no
  // section starts at RVA 0.
  return section_of(layout, rva, 1) ? rva : 0;
}

uint32_t pe_find_export(const uint8_t* image, const PeLayoutC& layout, const char* name) {
  ExportTablesC t;
  if (!name || !export_tables(image, layout, t)) return 0;
  // Names are compared in table order. The ordinal entry at the matching position selects the
  // function slot.
  for (uint32_t i = 0; i < t.m_ui32Names; ++i) {
    const char* entry = string_at(image, layout, read32(image + t.m_ui32NamesRva + 4 * uint64_t(i)));
    if (entry && std::strcmp(entry, name) == 0)
      return pe_find_export_index(image, layout, read16(image + t.m_ui32OrdinalsRva + 2 * uint64_t(i)));
  }
  return 0;
}

bool pe_tls_callbacks(const uint8_t* image, const PeLayoutC& layout, uint64_t actual_base,
                      std::vector<uint32_t>& callbacks, std::string& error) {
  callbacks.clear();
  const PeDirectoryC& dir = layout.m_rDirectories[PE_TLS];
  if (dir.m_ui32Rva == 0) return true;
  if (!section_of(layout, dir.m_ui32Rva, 40)) {
    error = "TLS table outside its section";
    return false;
  }
  // The TLS directory holds addresses, not RVAs, so after relocation they already include
  // actual_base. Subtracting the base turns them back into offsets into the image.
  uint64_t list = read64(image + dir.m_ui32Rva + 24);  // address, already relocated
  if (list == 0) return true;
  // The list ends at a zero address. With actual_base 0x7FF600000000, a stored list address
  // 0x7FF600003000 is read at offset 0x3000, and each callback in it must also land inside a
  // section.
  for (uint64_t at = list - actual_base;; at += 8) {
    if (list < actual_base || !section_of(layout, at, 8)) {
      error = "TLS callback list outside the image";
      return false;
    }
    uint64_t callback = read64(image + at);
    if (callback == 0) return true;
    if (callback < actual_base || !section_of(layout, callback - actual_base, 1)) {
      error = "TLS callback outside the image";
      return false;
    }
    callbacks.push_back(uint32_t(callback - actual_base));
  }
}

bool pe_exception_table(const PeLayoutC& layout, uint32_t& rva, uint32_t& count, std::string& error) {
  const PeDirectoryC& dir = layout.m_rDirectories[PE_EXCEPTION];
  rva = dir.m_ui32Rva;
  // Each unwind entry is 12 bytes, and the division drops a partial trailing entry, so a size of
  // 30 gives 2 entries.
  count = dir.m_ui32Size / 12;
  // A missing table is not an error. Count 0 tells the caller there is nothing to register.
  if (rva == 0 || count == 0) {
    count = 0;
    return true;
  }
  if (!section_of(layout, rva, uint64_t(count) * 12)) {
    error = "exception table outside its section";
    return false;
  }
  return true;
}
