#pragma once
// Shared pieces of the build and dump tests: a registry with the sample
// classes and the built-in importers, the test data folder, and a round trip
// of a production through its description.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/description_reader.h"
#include "authoring/description_writer.h"
#include "plugin/class_registry.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "support/sample_production.h"
#include "support/temp_dir.h"

inline std::filesystem::path test_data_dir() { return KALINDRO_TEST_DATA_DIR; }

// The sample classes first (their device stands in for the OpenGL device),
// then the built-in ones for the image importers.
inline void register_authoring_classes(ClassRegistryC& registry) {
  register_sample_classes(registry);
  register_builtin_classes(registry);
}

// Builds `text` with files read from the test data folder; "" or the error.
inline std::string build_text(const std::string& text, ProductionC& production) {
  return build_from_description(JsonT::parse(text), test_data_dir(), production);
}

inline std::vector<uint8_t> saved_bytes(ProductionC& production) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(production.save_to_memory(bytes), 0u);
  return bytes;
}

// Saves `production`, loads the bytes, describes the loaded project (stored
// files into `dir`), builds that description and answers its saved bytes.
inline std::vector<uint8_t> rebuilt_bytes(ProductionC& production, const TempDirC& dir, JsonT* description = nullptr) {
  ClassRegistryC* registry = production.get_registry();
  const std::vector<uint8_t> first = saved_bytes(production);
  ProductionC loaded(registry);
  EXPECT_EQ(loaded.load_from_memory(first.data(), first.size()), 0u);
  JsonT described;
  EXPECT_EQ(describe_production(loaded, dir.path() / "files", dir.path(), described), "");
  ProductionC rebuilt(registry);
  EXPECT_EQ(build_from_description(described, dir.path(), rebuilt), "");
  if (description) *description = described;
  return saved_bytes(rebuilt);
}
