// The mapping of 64-bit Windows modules, on a small hand-built image: its
// layout, relocation, imports and exports, and a table of damaged images
// that must each fail with a message instead of reading out of bounds.
#include "platform/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The preferred base written into the header; mapping at any other base makes pe_relocate apply
// the difference.
constexpr uint64_t PREFERRED = 0x180000000ull;
// Section RVAs in the mapped image and, below, their offsets in the 0x800-byte file; each section
// is 0x200 bytes in both.
constexpr uint32_t TEXT = 0x1000, RDATA = 0x2000, RELOC = 0x3000;
constexpr uint32_t TEXT_RAW = 0x200, RDATA_RAW = 0x400, RELOC_RAW = 0x600, FILE_SIZE = 0x800;
// The NT headers start at 0x40; the optional header follows the 4-byte signature and 20-byte file
// header, and the section table follows the 240-byte 64-bit optional header.
constexpr uint32_t NT = 0x40, OPT = NT + 24, SECTIONS = OPT + 240;

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(&b[at], &v, 8); }
uint64_t get64(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v;
  std::memcpy(&v, &b[at], 8);
  return v;
}
// File offset of an RVA in .rdata or .reloc of the test image.
size_t rdata(uint32_t rva) { return RDATA_RAW + (rva - RDATA); }
size_t reloc(uint32_t rva) { return RELOC_RAW + (rva - RELOC); }
// Each section header is 40 bytes.
size_t section_header(int i) { return SECTIONS + 40 * i; }

// A DLL with code in .text; in .rdata a pointer into .text (relocated),
// an import of host.dll's "host_log" by name and of its ordinal 7, and the
// exports "alpha" and "beta"; in .reloc one DIR64 entry for the pointer.
std::vector<uint8_t> make_image() {
  std::vector<uint8_t> b(FILE_SIZE, 0);
  b[0] = 'M', b[1] = 'Z';
  // e_lfanew at 0x3C points at the NT headers.
  put32(b, 0x3C, NT);
  std::memcpy(&b[NT], "PE\0\0", 4);
  // Machine type x86-64; the damage table swaps in 0x14C to reach that check.
  put16(b, NT + 4, 0x8664);
  put16(b, NT + 6, 3);      // sections
  put16(b, NT + 20, 240);   // optional header size
  // The optional-header magic of a 64-bit (PE32+) image.
  put16(b, OPT, 0x20B);
  put32(b, OPT + 16, TEXT);  // entry point
  put64(b, OPT + 24, PREFERRED);
  // SizeOfImage says 0x4000, yet the mapped image comes out 0x3200, the end of the last section,
  // so the layout takes its size from the section table.
  put32(b, OPT + 56, 0x4000);
  put32(b, OPT + 60, 0x200);  // headers
  put32(b, OPT + 108, 16);
  // Data directories start at OPT + 112, eight bytes each: RVA, then size.
  auto directory = [&](int i, uint32_t rva, uint32_t size) {
    put32(b, OPT + 112 + 8 * i, rva);
    put32(b, OPT + 112 + 8 * i + 4, size);
  };
  // Entries 0, 1 and 5 are the export, import and base-relocation directories.
  directory(0, RDATA + 0x80, 40);
  directory(1, RDATA + 0x10, 40);
  directory(5, RELOC, 12);
  const char* names[] = {".text", ".rdata", ".reloc"};
  uint32_t rvas[] = {TEXT, RDATA, RELOC}, raws[] = {TEXT_RAW, RDATA_RAW, RELOC_RAW};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&b[section_header(i)], names[i], std::strlen(names[i]));
    // VirtualSize, VirtualAddress, SizeOfRawData and PointerToRawData, at offsets 8, 12, 16 and
    // 20.
    put32(b, section_header(i) + 8, 0x200);
    put32(b, section_header(i) + 12, rvas[i]);
    put32(b, section_header(i) + 16, 0x200);
    put32(b, section_header(i) + 20, raws[i]);
  }
  b[TEXT_RAW] = 0xC3;
  // An absolute pointer to .text + 0x10 at the preferred base; the one relocation entry adjusts
  // it.
  put64(b, rdata(RDATA), PREFERRED + TEXT + 0x10);
  // Import descriptor, then the zero one that ends the list.
  put32(b, rdata(RDATA + 0x10), RDATA + 0x100);       // lookup table
  put32(b, rdata(RDATA + 0x10 + 12), RDATA + 0x180);  // DLL name
  put32(b, rdata(RDATA + 0x10 + 16), RDATA + 0x140);  // address table
  // Lookup and address tables start identical: a hint/name RVA whose name follows a 2-byte hint at
  // 0x192, then ordinal 7 with the top bit marking import by ordinal; the zeroed third entry ends
  // each table.
  for (uint32_t table : {RDATA + 0x100, RDATA + 0x140}) {
    put64(b, rdata(table), RDATA + 0x190);
    put64(b, rdata(table + 8), 0x8000000000000007ull);
  }
  std::memcpy(&b[rdata(RDATA + 0x180)], "host.dll", 8);
  std::memcpy(&b[rdata(RDATA + 0x192)], "host_log", 8);
  // Export directory: two functions, two names.
  put32(b, rdata(RDATA + 0x80 + 20), 2);
  put32(b, rdata(RDATA + 0x80 + 24), 2);
  put32(b, rdata(RDATA + 0x80 + 28), RDATA + 0xC0);
  put32(b, rdata(RDATA + 0x80 + 32), RDATA + 0xC8);
  put32(b, rdata(RDATA + 0x80 + 36), RDATA + 0xD0);
  put32(b, rdata(RDATA + 0xC0), TEXT);
  put32(b, rdata(RDATA + 0xC4), TEXT + 0x10);
  put32(b, rdata(RDATA + 0xC8), RDATA + 0xE0);
  put32(b, rdata(RDATA + 0xCC), RDATA + 0xF0);
  // Name ordinals send "alpha" to function 0 and "beta" to function 1.
  put16(b, rdata(RDATA + 0xD0), 0);
  put16(b, rdata(RDATA + 0xD2), 1);
  std::memcpy(&b[rdata(RDATA + 0xE0)], "alpha", 5);
  std::memcpy(&b[rdata(RDATA + 0xF0)], "beta", 4);
  // One relocation block for the .rdata page, 12 bytes: the 8-byte header and one 2-byte entry,
  // padded.
  put32(b, reloc(RELOC), RDATA);
  put32(b, reloc(RELOC + 4), 12);
  put16(b, reloc(RELOC + 8), 0xA000);  // DIR64 at offset 0
  return b;
}

class FakeHostC : public PeImportResolverC {
 public:
  // Only host.dll resolves, and in it only host_log by name and ordinal 7; each failure fills
  // error in the form the damage table looks for.
  void* resolve(const char* dll, const char* name, uint16_t ordinal, std::string& error) override {
    if (std::strcmp(dll, "host.dll") != 0) {
      error = std::string(dll) + " could not be loaded";
      return nullptr;
    }
    if (name && std::strcmp(name, "host_log") == 0) return reinterpret_cast<void*>(0x1234);
    if (!name && ordinal == 7) return reinterpret_cast<void*>(0x5678);
    error = (name ? std::string(name) : "#" + std::to_string(ordinal)) + " not found in " + dll;
    return nullptr;
  }
};

// Every step of a load, stopping at the first failure; "" when all pass.
std::string map_image(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& image, uint64_t base) {
  PeLayoutC layout;
  std::string error;
  if (!pe_read_layout(bytes.data(), bytes.size(), layout, error)) return error;
  // The buffer is sized by the layout and zero-filled before the sections are copied in.
  image.assign(layout.m_uiImageSize, 0);
  pe_copy_sections(bytes.data(), layout, image.data());
  FakeHostC host;
  if (!pe_relocate(image.data(), layout, base, error)) return error;
  if (!pe_resolve_imports(image.data(), layout, host, error)) return error;
  return "";
}

TEST(PeImageTest, MapsRelocatesAndResolvesAHandBuiltImage) {
  std::vector<uint8_t> bytes = make_image(), image;
  ASSERT_EQ(map_image(bytes, image, PREFERRED + 0x10000), "");
  EXPECT_EQ(image.size(), 0x3200u);
  EXPECT_EQ(image[TEXT], 0xC3);
  // Mapped 0x10000 above its preferred base, the pointer moves by the same 0x10000.
  EXPECT_EQ(get64(image, RDATA), PREFERRED + 0x10000 + TEXT + 0x10);
  // The address table at 0x140 now holds the host's answers for host_log and ordinal 7, with the
  // ending entry still 0.
  EXPECT_EQ(get64(image, RDATA + 0x140), 0x1234u);
  EXPECT_EQ(get64(image, RDATA + 0x148), 0x5678u);
  EXPECT_EQ(get64(image, RDATA + 0x150), 0u);
  // At its preferred base nothing moves.
  ASSERT_EQ(map_image(bytes, image, PREFERRED), "");
  EXPECT_EQ(get64(image, RDATA), PREFERRED + TEXT + 0x10);
}

TEST(PeImageTest, FindsExportsByNameAndByIndexWithinTheTable) {
  std::vector<uint8_t> bytes = make_image(), image;
  ASSERT_EQ(map_image(bytes, image, PREFERRED), "");
  PeLayoutC layout;
  std::string error;
  // Reading the layout back from the mapped image succeeds, so the headers are part of what gets
  // mapped.
  ASSERT_TRUE(pe_read_layout(image.data(), image.size(), layout, error));
  EXPECT_EQ(pe_find_export(image.data(), layout, "alpha"), TEXT);
  EXPECT_EQ(pe_find_export(image.data(), layout, "beta"), TEXT + 0x10);
  // A prefix of a name does not match; a miss answers 0.
  EXPECT_EQ(pe_find_export(image.data(), layout, "bet"), 0u);
  EXPECT_EQ(pe_find_export_index(image.data(), layout, 1), TEXT + 0x10);
  EXPECT_EQ(pe_find_export_index(image.data(), layout, 2), 0u);  // past the table
}

struct DamageC {
  const char* m_pName;
  std::function<void(std::vector<uint8_t>&)> m_fDamage;
  const char* m_pMessage;
};

TEST(PeImageTest, DamagedImagesFailWithAMessage) {
  // Each row damages a fresh image and must fail with a message containing the given text.
  const DamageC cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "no MZ header"},
      {"headers cut short", [](auto& b) { b.resize(NT + 30); }, "optional header truncated"},
      {"last section cut short", [](auto& b) { b.resize(RELOC_RAW + 0x100); }, "section .reloc lies outside the file"},
      {"32-bit machine", [](auto& b) { put16(b, NT + 4, 0x14C); }, "not a module for x86-64"},
      {"32-bit optional header", [](auto& b) { put16(b, OPT, 0x10B); }, "not a 64-bit"},
      {"section table past the headers", [](auto& b) { put16(b, NT + 6, 40); }, "section table outside"},
      {"section outside the file", [](auto& b) { put32(b, section_header(1) + 20, 0x10000); },
       "section .rdata lies outside the file"},
      {"image size absurd", [](auto& b) { put32(b, section_header(2) + 8, 0xF0000000); }, "out of range"},
      {"entry point nowhere", [](auto& b) { put32(b, OPT + 16, 0x9000); }, "entry point outside"},
      {"relocation table past its section", [](auto& b) { put32(b, OPT + 112 + 40, RELOC + 0x1F8); },
       "relocation table outside its section"},
      {"relocation block past its table", [](auto& b) { put32(b, reloc(RELOC + 4), 0x100); },
       "runs past its table"},
      {"relocation target outside", [](auto& b) { put32(b, reloc(RELOC), 0x7000); }, "outside every section"},
      {"import table outside its section", [](auto& b) { put32(b, OPT + 112 + 8, 0x5000); },
       "import table outside its section"},
      {"import list past its section", [](auto& b) { put32(b, rdata(RDATA + 0x10 + 16), RDATA + 0x1FC); },
       "import list of host.dll outside its section"},
      {"imported DLL name outside", [](auto& b) { put32(b, rdata(RDATA + 0x10 + 12), 0x9000); },
       "imported DLL name outside"},
      {"missing function", [](auto& b) { std::memcpy(&b[rdata(RDATA + 0x192)], "host_lag", 8); },
       "missing import: host_lag not found in host.dll"},
      {"missing ordinal", [](auto& b) { put64(b, rdata(RDATA + 0x108), 0x8000000000000009ull); },
       "missing import: #9 not found in host.dll"},
      {"missing DLL", [](auto& b) { std::memcpy(&b[rdata(RDATA + 0x180)], "gone.dll", 8); },
       "missing import: gone.dll could not be loaded"},
  };
  // For example, "section table past the headers" claims 40 sections, 1600 bytes from 0x148, well
  // past the 0x200 of headers; "relocation table past its section" puts the 12-byte table at
  // 0x31F8, ending 4 bytes past .reloc; "missing ordinal" alters only the lookup table, so imports
  // are read from it and not from the address table.
  for (const DamageC& c : cases) {
    std::vector<uint8_t> bytes = make_image(), image;
    c.m_fDamage(bytes);
    // Mapping away from the preferred base makes relocation run, so its damage cases are reached.
    std::string error = map_image(bytes, image, PREFERRED + 0x10000);
    EXPECT_NE(error.find(c.m_pMessage), std::string::npos) << c.m_pName << ": got \"" << error << "\"";
  }
}

}  // namespace
