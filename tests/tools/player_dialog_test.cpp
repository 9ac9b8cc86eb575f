// The shipped player with its real setup dialog, driven by keys under Xvfb:
// "exit" ends at once without loading anything, "play" plays the production.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/x_window.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

const std::string PLAYER = std::string(KALINDRO_BIN_DIR) + "/kalindro-player";

class PlayerDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_rDisplay.is_open()) GTEST_SKIP() << "no X display";
    setenv("KALINDRO_SHOW_DIALOGS", "1", 1);
    // Every sound call lands here: no file means the sound library was never
    // touched, i.e. nothing was loaded.
    setenv("KALINDRO_SOUND_TRACE", m_rDir.file("sound.trace").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILE", m_rDir.file("audio.raw").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"KALINDRO_SHOW_DIALOGS", "KALINDRO_SOUND_TRACE", "SDL_DISKAUDIODELAY", "SDL_DISKAUDIOFILE"})
      unsetenv(name);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Starts the player, answers its dialog with `keys` and waits for the end.
  RunResultC run_with_keys(const std::string& keys) {
    XServerTurnC turn;
    ChildProcessC player(PLAYER, {}, m_rDir.path().string());
    const Window dialog = m_rDisplay.wait_for_window("Quirn", 20.0, player.pid());
    EXPECT_NE(dialog, 0u) << "no setup dialog";
    if (dialog) send_keys(dialog, keys);
    return player.finish();
  }

  TempDirC m_rDir;
  XTestDisplayC m_rDisplay;
};

TEST_F(PlayerDialogTest, EscapeEndsWithoutLoadingAnything) {
  const RunResultC run = run_with_keys("Escape");
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  EXPECT_FALSE(fs::exists(m_rDir.file("sound.trace")));
  EXPECT_FALSE(fs::exists(m_rDir.file("audio.raw")));
}

TEST_F(PlayerDialogTest, PlayWithTheDefaultsPlaysToTheEnd) {
  const RunResultC run = run_with_keys("Return");
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  EXPECT_TRUE(fs::exists(m_rDir.file("sound.trace")));
  EXPECT_GT(fs::file_size(m_rDir.file("audio.raw")), 0u);
}

}  // namespace
