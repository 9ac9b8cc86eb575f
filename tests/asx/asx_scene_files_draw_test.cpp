// Every real scene file drawn by an "ASX Player" in every render mode, at
// its start and later in its animation, with GL's error state checked after
// each frame (the fixture's frame()).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <filesystem>
#include <memory>
#include <vector>

#include "asx_render/asx_render.h"
#include "asx_draw_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> scene_files() {
  std::vector<fs::path> files;
  for (const fs::path& dir : {fs::path(KALINDRO_TEST_DATA_DIR) / "ase", fs::path(KALINDRO_TEST_DATA_DIR) / "ase" / "edge"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().extension() != ".txt") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A fixture per file: the player keeps the groups of the scene it shows.
class AsxSceneFilesDrawTest : public AsxDrawTest, public ::testing::WithParamInterface<fs::path> {};

TEST_P(AsxSceneFilesDrawTest, EveryModeWithoutAGlError) {
  auto scene = std::make_unique<AsxSceneC>();
  ASSERT_TRUE(scene->import_file(GetParam().string().c_str(), {}));
  show(std::move(scene));
  for (int32_t mode = ASX_MODE_WIRE_OWN_COLOR; mode <= ASX_MODE_DIFFUSE_OPACITY; ++mode) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    for (const int32_t t : {0, 2048, 20480}) frame(t);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AsxSceneFilesDrawTest, ::testing::ValuesIn(scene_files()),
                         [](const ::testing::TestParamInfo<fs::path>& file) {
                           std::string name = file.param.stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + "_" + std::to_string(file.index);
                         });

}  // namespace
