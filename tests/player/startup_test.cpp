// The start-up sequence with its windows and resources replaced: what it
// loads, in which order, and how each failure ends the process.
#include "player/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "plugin/class_desc.h"
#include "plugin/class_registry.h"
#include "support/temp_dir.h"

namespace {

const std::string BLUR_MODULE = KALINDRO_BLUR_MODULE;
// Stands in for the second effect module: any module the player can load.
const std::string OTHER_MODULE = std::string(KALINDRO_TEST_MODULE_DIR) + "/good.so";

std::map<std::string, std::vector<uint8_t>> g_rResources;
int g_i32Lookups = 0;

ResourceBytesC fake_lookup(const char* type, const char* name) {
  ++g_i32Lookups;
  auto it = g_rResources.find(std::string(type) + "/" + name);
  if (it == g_rResources.end()) return {};
  return {it->second.data(), it->second.size()};
}

class RecordingUiC : public StartupUiC {
 public:
  explicit RecordingUiC(bool play) : m_bPlay(play) {}
  bool show_setup_dialog(PlayerStateC&) override {
    m_rEvents.push_back("setup");
    return m_bPlay;
  }
  void start_loading_window() override { m_rEvents.push_back("loading"); }
  void post_progress(int) override {}
  void close_loading_window() override { m_rEvents.push_back("closed"); }

  bool m_bPlay;
  std::vector<std::string> m_rEvents;
};

// Runs `body` with the current directory set to `dir`.
template <typename F>
void in_directory(const std::filesystem::path& dir, F body) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  body();
  std::filesystem::current_path(previous);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_rResources.clear();
    g_i32Lookups = 0;
    m_rSources.m_pLookup = fake_lookup;
  }
  void embed_modules() {
    g_rResources["DLL/blurplugin.so"] = read_file_bytes(BLUR_MODULE);
    g_rResources["DLL/plasma.so"] = read_file_bytes(OTHER_MODULE);
  }

  StartupSourcesC m_rSources;
  TempDirC m_rDir;
};

std::vector<std::string> sources_of(const ClassRegistryC& registry) {
  std::vector<std::string> names;
  for (int i = 0; i < registry.get_descriptor_count(); ++i) {
    names.push_back(std::string(registry.get_source_name(i)) + ":" + registry.get_descriptor(i)->get_name());
  }
  return names;
}

TEST_F(StartupTest, ExitInTheSetupDialogLoadsNothing) {
  RecordingUiC ui(false);
  PlayerStateC state;
  EXPECT_EQ(run_startup(ui, state, m_rSources), 0);
  EXPECT_EQ(ui.m_rEvents, std::vector<std::string>{"setup"});
  EXPECT_EQ(g_i32Lookups, 0);
}

TEST_F(StartupTest, ClassesRegisterInTheirFixedOrder) {
  embed_modules();
  // A module lying in "plugins" comes before everything else.
  std::filesystem::create_directory(m_rDir.path() / "plugins");
  std::filesystem::copy_file(OTHER_MODULE, m_rDir.path() / "plugins" / "scanned.so");
  ClassRegistryC registry;
  in_directory(m_rDir.path(), [&] { register_all_classes(registry, m_rSources, RUN_MODE_NORMAL); });
  const std::vector<std::string> expected = {
      "scanned.so:Scanned",    "<internal>:OpenGL Device Driver", "<internal>:ASX 3D Scene ",
      "<internal>:ASX Player", "<internal>:X-Image",              "<internal>:JPG Image ",
      "<internal>:JPG Image ", "<internal>:PNG Image ",           "<internal>:PNG Image ",
      "<internal>:RotoSphere", "<internal>:Blur",                 "<internal>:Scanned",
  };
  EXPECT_EQ(sources_of(registry), expected);
}

TEST_F(StartupTest, ModulesFromDiskComeFromTheGivenFolder) {
  // Nothing embedded: modes 4 and 6 must not need the resources.
  std::filesystem::copy_file(BLUR_MODULE, m_rDir.path() / "blurplugin.so");
  std::filesystem::copy_file(OTHER_MODULE, m_rDir.path() / "plasma.so");
  m_rSources.m_sModuleDirectory = m_rDir.path().string() + "/";
  for (int mode : {RUN_MODE_MODULES_FROM_DISK, RUN_MODE_ALL_FROM_DISK}) {
    ClassRegistryC registry;
    register_all_classes(registry, m_rSources, mode);
    const std::vector<std::string> names = sources_of(registry);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "<internal>:Blur");
    EXPECT_EQ(names.back(), "<internal>:Scanned");
  }
}

// A carried module needs only its class count and descriptors, and the
// version it answers, if any, is not asked: from the resources and from
// disk alike.
TEST_F(StartupTest, CarriedModulesNeedOnlyTheirClassExports) {
  for (const char* variant : {"classesonly.so", "old.so"}) {
    const std::string module = std::string(KALINDRO_TEST_MODULE_DIR) + "/" + variant;
    g_rResources["DLL/blurplugin.so"] = read_file_bytes(BLUR_MODULE);
    g_rResources["DLL/plasma.so"] = read_file_bytes(module);
    // A folder each: loaded modules stay loaded, and are known by their path.
    const std::filesystem::path folder = m_rDir.path() / variant;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(BLUR_MODULE, folder / "blurplugin.so");
    std::filesystem::copy_file(module, folder / "plasma.so");
    m_rSources.m_sModuleDirectory = folder.string() + "/";
    for (int mode : {RUN_MODE_NORMAL, RUN_MODE_MODULES_FROM_DISK}) {
      SCOPED_TRACE(std::string(variant) + (mode == RUN_MODE_NORMAL ? " from the resources" : " from disk"));
      ClassRegistryC registry;
      register_all_classes(registry, m_rSources, mode);
      const std::vector<std::string> names = sources_of(registry);
      ASSERT_GE(names.size(), 2u);
      EXPECT_EQ(names.back(), "<internal>:Scanned");
    }
  }
}

TEST_F(StartupTest, MissingModuleIsFatal) {
  g_rResources["DLL/blurplugin.so"] = read_file_bytes(BLUR_MODULE);
  ClassRegistryC registry;
  EXPECT_EXIT(register_all_classes(registry, m_rSources, RUN_MODE_NORMAL), ::testing::ExitedWithCode(1),
              "Fatal Error: plasma.so failed to be loaded.");
  // Bytes that are no module at all fail the same way.
  g_rResources["DLL/plasma.so"] = {'n', 'o', 't', ' ', 'E', 'L', 'F'};
  EXPECT_EXIT(register_all_classes(registry, m_rSources, RUN_MODE_NORMAL), ::testing::ExitedWithCode(1),
              "Fatal Error: plasma.so failed to be loaded.");
  m_rSources.m_sModuleDirectory = m_rDir.path().string() + "/";
  EXPECT_EXIT(register_all_classes(registry, m_rSources, RUN_MODE_MODULES_FROM_DISK), ::testing::ExitedWithCode(1),
              "Fatal Error: blurplugin.so failed to be loaded.");
}

TEST_F(StartupTest, MissingMusicOrProjectIsFatal) {
  embed_modules();
  PlayerStateC state;
  RecordingUiC ui(true);
  // Modes 5 and 6 read music.mp3 and demo.dmo from the current directory.
  state.m_i32RunMode = RUN_MODE_DATA_FROM_DISK;
  in_directory(m_rDir.path(), [&] {
    EXPECT_EXIT(run_startup(ui, state, m_rSources), ::testing::ExitedWithCode(10),
                "Fatal Error: loading music failed.");
    std::ofstream("music.mp3") << "not really music";
    EXPECT_EXIT(run_startup(ui, state, m_rSources), ::testing::ExitedWithCode(10),
                "Fatal Error: loading demo failed.");
  });
  // The embedded project is missing.
  state.m_i32RunMode = RUN_MODE_NORMAL;
  EXPECT_EXIT(run_startup(ui, state, m_rSources), ::testing::ExitedWithCode(10),
              "Fatal Error: loading demo failed.");
}

}  // namespace
