// Replays every kept fuzz input (tests/fuzz/inputs/TARGET/NAME) through the
// entry function its fuzz target runs. Each one once crashed, hung or broke a
// sanitizer rule; the sanitizer tree is where a relapse shows best.
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/whole_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path INPUTS_DIR = KALINDRO_FUZZ_INPUTS_DIR;

struct KeptInputC {
  std::string m_sTarget;
  fs::path m_rPath;
};

std::vector<KeptInputC> kept_inputs() {
  std::vector<KeptInputC> inputs;
  std::error_code ec;
  for (const auto& folder : fs::directory_iterator(INPUTS_DIR, ec)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder.path(), ec))
      inputs.push_back({folder.path().filename().string(), file.path()});
  }
  return inputs;
}

class FuzzInputTest : public ::testing::TestWithParam<KeptInputC> {
 protected:
  static void SetUpTestSuite() {
    // The effect modules of this build, as the fuzz programs are given theirs.
    setenv("KALINDRO_FUZZ_MODULES", KALINDRO_MODULE_DIR, 0);
    fuzz_initialize();
  }
};

TEST_P(FuzzInputTest, RunsThroughItsEntry) {
  const FuzzTargetC* target = find_fuzz_target(GetParam().m_sTarget);
  ASSERT_NE(target, nullptr) << "inputs folder names no fuzz target: " << GetParam().m_sTarget;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(read_whole_file(GetParam().m_rPath.c_str(), bytes), ReadFileE::OK);
  target->m_pEntry(bytes.data(), bytes.size());
}

// No kept inputs is a valid state (every finding so far mended without one).
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzInputTest);
INSTANTIATE_TEST_SUITE_P(Kept, FuzzInputTest, ::testing::ValuesIn(kept_inputs()),
                         [](const ::testing::TestParamInfo<KeptInputC>& p) {
                           std::string name = p.param.m_sTarget + "_" + p.param.m_rPath.filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The edges no mutation needs to find: nothing at all, and a single byte.
TEST(FuzzEntriesTest, EveryTargetTakesTinyInputs) {
  setenv("KALINDRO_FUZZ_MODULES", KALINDRO_MODULE_DIR, 0);
  fuzz_initialize();
  const uint8_t one = 0x89;
  for (const FuzzTargetC& target : FUZZ_TARGETS) {
    SCOPED_TRACE(target.m_sName);
    target.m_pEntry(&one, 0);
    target.m_pEntry(&one, 1);
  }
}

}  // namespace
