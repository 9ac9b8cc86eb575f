// `kalindro play --watch` under Xvfb: edits of the description show in the
// window, broken ones keep the last picture and are named, and a swap keeps
// the song time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/x_window.h"
#include "tools/run_binary.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

std::string description(const std::string& background, const std::string& extra = "") {
  return R"({"composition": {"width": 64, "height": 48, "length": "9:00", "background": )" + background + "}" + extra +
         "}\n";
}

void save(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool near(const XPixelC& p, const XPixelC& q) {
  return std::abs(p.r - q.r) <= 2 && std::abs(p.g - q.g) <= 2 && std::abs(p.b - q.b) <= 2;
}

class LiveReloadTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_rDisplay.is_open()) GTEST_SKIP() << "no X display";
  }

  XPixelC centre() {
    const XCaptureC c = m_rDisplay.capture(m_uWindow);
    return c.is_empty() ? XPixelC{-1, -1, -1} : c.at(c.m_i32Width / 2, c.m_i32Height / 2);
  }
  // Waits up to `seconds` for the window's centre to show `colour`.
  bool shows(const XPixelC& colour, double seconds) {
    return wait_until([&] { return near(centre(), colour); }, seconds);
  }
  bool printed(ChildProcessC& child, const std::string& text, double seconds = 10.0) {
    return wait_until([&] { return child.output_so_far().find(text) != std::string::npos; }, seconds);
  }

  TempDirC m_rDir;
  XTestDisplayC m_rDisplay;
  Window m_uWindow = 0;
};

TEST_F(LiveReloadTest, EditsShowBrokenEditsKeepThePictureAndSongTimeGoesOn) {
  XServerTurnC turn;
  const std::string path = m_rDir.file("live.json");
  save(path, description("[1, 0, 0, 1]"));
  ChildProcessC play(KALINDRO, {"play", "live.json", "--watch", "--window", "64x48"}, m_rDir.path().string());
  m_uWindow = m_rDisplay.wait_for_window("Kalindro Player 0", 20.0, play.pid());
  ASSERT_NE(m_uWindow, 0u) << play.output_so_far();
  ASSERT_TRUE(shows({255, 0, 0}, 10.0)) << play.output_so_far();
  ASSERT_TRUE(printed(play, "watching live.json")) << play.output_so_far();

  // Paused, the song time stands still: the swap must keep it exactly.
  send_keys(m_uWindow, "space");
  ASSERT_TRUE(printed(play, "paused at")) << play.output_so_far();
  save(path, description("[0, 1, 0, 1]"));
  EXPECT_TRUE(shows({0, 255, 0}, 2.0)) << play.output_so_far();
  ASSERT_TRUE(printed(play, "first after at tick")) << play.output_so_far();
  std::smatch ticks;
  const std::string out = play.output_so_far();
  ASSERT_TRUE(std::regex_search(out, ticks, std::regex("last frame before at tick (\\d+), first after at tick (\\d+)")));
  EXPECT_EQ(ticks[1], ticks[2]) << out;
  send_keys(m_uWindow, "space");  // and on again, for the rest

  // Broken edits: the process and the last picture stay, the file is named.
  const struct {
    const char* m_sText;
    const char* m_sMessage;
  } broken[] = {
      {"{\"composition\": {\"background\": [0, 0, 1", "kalindro play: live.json: not valid JSON"},
      {nullptr, "kalindro play: live.json: /files/0/file: cannot read"},
  };
  for (const auto& b : broken) {
    save(path, b.m_sText ? std::string(b.m_sText) : description("[0, 0, 1, 1]", R"(, "files": [{"file": "gone.png"}])"));
    EXPECT_TRUE(printed(play, b.m_sMessage)) << play.output_so_far();
    EXPECT_EQ(waitpid(play.pid(), nullptr, WNOHANG), 0);
    EXPECT_TRUE(near(centre(), {0, 255, 0})) << play.output_so_far();
  }

  // The next good edit shows again.
  save(path, description("[0, 0, 1, 1]"));
  EXPECT_TRUE(shows({0, 0, 255}, 2.0)) << play.output_so_far();

  // An editor that truncates and writes in two goes, with a pause between
  // them, gives one change and no fault.
  const std::string faults_before = play.output_so_far();
  {
    const std::string text = description("[1, 1, 0, 1]");
    std::ofstream slow(path, std::ios::binary | std::ios::trunc);
    slow << text.substr(0, text.size() / 2) << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    slow << text.substr(text.size() / 2);
  }
  EXPECT_TRUE(shows({255, 255, 0}, 2.0)) << play.output_so_far();
  const std::string after = play.output_so_far().substr(faults_before.size());
  EXPECT_EQ(after.find("not valid JSON"), std::string::npos) << after;

  send_keys(m_uWindow, "Escape");
  const RunResultC r = play.finish();
  EXPECT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
}

}  // namespace
