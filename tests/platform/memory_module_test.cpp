// Windows only: the real effect modules mapped from memory, and a module
// whose import cannot be found.
#include "platform/memory_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the whole file as bytes; a missing file gives an empty vector, which the tests assert
// against.
std::vector<uint8_t> read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MemoryModuleTest, MapsTheEffectModulesAndFindsTheirFunctions) {
  for (const char* path : {KALINDRO_BLUR_MODULE, KALINDRO_PLASMA_MODULE}) {
    std::vector<uint8_t> bytes = read_bytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    MemoryModuleC module;
    ASSERT_TRUE(module.load(bytes.data(), bytes.size())) << path << ": " << module.get_error();
    // Zeroing the file bytes after load checks that the mapped module no longer reads from them.
    bytes.assign(bytes.size(), 0);  // the mapped image no longer needs them
    auto version = reinterpret_cast<int (*)()>(module.find_export("get_api_version"));
    ASSERT_NE(version, nullptr) << path;
    EXPECT_EQ(version(), 7);
    auto name = reinterpret_cast<const char* (*)()>(module.find_export("get_dll_name"));
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::strstr(name(), "Kalindro"), nullptr) << name();
    // A name one character short must not match, so lookup compares whole names.
    EXPECT_EQ(module.find_export("get_api_versio"), nullptr);
    // By index: the four functions, in the order of their names.
    for (uintptr_t index = 0; index < 4; ++index)
      EXPECT_NE(module.find_export(reinterpret_cast<const char*>(index)), nullptr) << index;
    // A small integer passed as the name looks up by index; 4 is one past the four functions.
    EXPECT_EQ(module.find_export(reinterpret_cast<const char*>(uintptr_t(4))), nullptr);
  }
}

TEST(MemoryModuleTest, AMissingImportFailsTheLoadNamingIt) {
  std::vector<uint8_t> bytes = read_bytes(KALINDRO_BLUR_MODULE);
  // The 13 characters include the terminator, so only the whole name GetLastError matches and no
  // longer name beginning with it; the 12-character overwrite then keeps that terminator.
  const std::string wanted("GetLastError", 13);  // with its terminator
  auto at = std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end());
  ASSERT_NE(at, bytes.end());
  std::memcpy(&*at, "GetLastErrar", 12);
  MemoryModuleC module;
  EXPECT_FALSE(module.load(bytes.data(), bytes.size()));
  EXPECT_NE(module.get_error().find("GetLastErrar not found in"), std::string::npos) << module.get_error();
}

TEST(MemoryModuleTest, ADamagedImageFailsWithoutMapping) {
  std::vector<uint8_t> bytes = read_bytes(KALINDRO_BLUR_MODULE);
  bytes.resize(bytes.size() / 2);
  MemoryModuleC module;
  EXPECT_FALSE(module.load(bytes.data(), bytes.size()));
  // Halving the file cuts off section data, which load reports before mapping anything, so there
  // is no base.
  EXPECT_NE(module.get_error().find("outside the file"), std::string::npos) << module.get_error();
  EXPECT_EQ(module.get_base(), nullptr);
}

}  // namespace
