// The player as users get it: `kalindro pack` puts a production and the two
// effect modules into a copy of kalindro-player, which then plays it from
// start to end, and plays it again from the files its /ea mode writes out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "opengl/opengl_device.h"
#include "plugin/class_desc.h"
#include "plugin/class_registry.h"
#include "plugin/plugin_module.h"
#include "project/builtin_classes.h"
#include "project/production.h"
#include "support/temp_dir.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

const std::string TOOL = std::string(KALINDRO_BIN_DIR) + "/kalindro";
const std::string PLAYER = std::string(KALINDRO_BIN_DIR) + "/kalindro-player-bare";
const fs::path DATA_DIR = fs::path(KALINDRO_TEST_DATA_DIR);

// One second of a layer holding the blur module's effect: the project loads
// only when the packed module registered its class.
void write_project(const std::string& path) {
  PluginModuleC blur;
  ASSERT_TRUE(blur.load_module(KALINDRO_BLUR_MODULE));
  ClassRegistryC registry;
  register_builtin_classes(registry);
  registry.add_descriptor(blur.query_class_desc(0));
  {
    ProductionC production(&registry);
    production.reset();
    production.set_music_file("music.mp3");
    production.get_device_list()->add(dynamic_cast<DeviceDriverC*>(registry.create_object(OPENGL_DEVICE_CLASS_ID)));
    CompositionC* composition = production.get_composition();
    composition->set_length(2048);
    auto* layer = new TimelineLayerC(composition);
    layer->get_time_segment()->add_key(0);
    layer->get_time_segment()->add_key(2048);
    auto* effect = dynamic_cast<EffectC*>(blur.query_class_desc(0)->make_object());
    ASSERT_NE(effect, nullptr);
    effect->get_time_segment()->add_key(0);
    effect->get_time_segment()->add_key(2048);
    layer->add_effect(effect);
    composition->add_layer(layer);
    ASSERT_EQ(production.save_to_file(path.c_str()), 0u);
  }
}

class PackedPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"in", "app", "cwd"}) fs::create_directory(m_rDir.path() / sub);
    write_project(m_rDir.file("in/demo.dmo"));
    fs::copy_file(KALINDRO_BLUR_MODULE, m_rDir.file("in/blurplugin.so"));
    fs::copy_file(KALINDRO_PLASMA_MODULE, m_rDir.file("in/plasma.so"));
    const RunResultC packed =
        run_binary(TOOL,
                   {"pack", "--player", PLAYER, "--project", m_rDir.file("in/demo.dmo"), "--music",
                    (DATA_DIR / "ding.mp3").string(), "--module", m_rDir.file("in/blurplugin.so"), "--module",
                    m_rDir.file("in/plasma.so"), "-o", packed_player()},
                   m_rDir.file("cwd"));
    ASSERT_EQ(packed.m_i32ExitCode, 0) << packed.m_sOutput;
  }

  std::string packed_player() const { return m_rDir.file("app/player"); }

  TempDirC m_rDir;
};

TEST_F(PackedPlayerTest, PlaysItsProductionToTheEnd) {
  const RunResultC run = run_binary(packed_player(), {}, m_rDir.file("cwd"));
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  EXPECT_EQ(run.m_sOutput.find("Fatal Error"), std::string::npos) << run.m_sOutput;
  // Nothing was written beside the player: the modules loaded from memory.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_rDir.path() / "app"), fs::directory_iterator()), 1);
}

TEST_F(PackedPlayerTest, PlaysAgainFromTheFilesItExported) {
  const RunResultC exported = run_binary(packed_player(), {"/ea"}, m_rDir.file("cwd"));
  ASSERT_EQ(exported.m_i32ExitCode, 0) << exported.m_sOutput;
  for (const char* name : {"blurplugin.so", "plasma.so", "demo.dmo", "music.mp3"}) {
    EXPECT_TRUE(fs::exists(m_rDir.path() / "app" / name)) << name;
  }
  // Loose files are read from the current directory, modules beside the player.
  const RunResultC run = run_binary(packed_player(), {"/sa"}, m_rDir.file("app"));
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  EXPECT_EQ(run.m_sOutput.find("Fatal Error"), std::string::npos) << run.m_sOutput;
}

}  // namespace
