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

  XPixelC centre() { return pixel(50); }
  // The pixel in the middle of the window's width, `percent` of its height down.
  XPixelC pixel(int percent) {
    const XCaptureC c = m_rDisplay.capture(m_uWindow);
    return c.is_empty() ? XPixelC{-1, -1, -1} : c.at(c.m_i32Width / 2, (c.m_i32Height - 1) * percent / 100);
  }
  // Waits up to `seconds` for the window's centre to show `colour`.
  bool shows(const XPixelC& colour, double seconds) {
    return wait_until([&] { return near(centre(), colour); }, seconds);
  }
  // Esc ends the preview; a key lost on the way is sent again.
  RunResultC end(ChildProcessC& child) {
    const bool gone = wait_until(
        [&] {
          send_keys(m_uWindow, "Escape");
          return m_rDisplay.wait_until_gone("Kalindro Player 0", 0.5, child.pid());
        },
        20.0);
    EXPECT_TRUE(gone) << "Esc did not end the preview";
    if (!gone) kill(child.pid(), SIGKILL);
    return child.finish();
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
    // The fault's line lies over the bottom of the picture.
    EXPECT_TRUE(wait_until([&] { return pixel(100).r > 100; }, 5.0)) << play.output_so_far();
  }

  // The next good edit shows again.
  save(path, description("[0, 0, 1, 1]"));
  EXPECT_TRUE(shows({0, 0, 255}, 2.0)) << play.output_so_far();
  EXPECT_TRUE(wait_until([&] { return near(pixel(100), {0, 0, 255}); }, 5.0)) << "the fault's line stays";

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

  const RunResultC r = end(play);
  EXPECT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
}

}  // namespace

namespace {

// The preview's keys, each answered on stderr, and the overlay drawn over
// the picture.
TEST_F(LiveReloadTest, PreviewKeysAndTheOverlay) {
#if defined(__SANITIZE_ADDRESS__)
  // Beside other tests on the server the sanitizer tree's player now and
  // then never shows its window's picture in time; under study, so the
  // keys are tried in the normal tree only.
  GTEST_SKIP() << "flaky in the sanitizer tree beside other tests";
#endif
  XServerTurnC turn;
  save(m_rDir.file("keys.json"),
       R"({"composition": {"width": 160, "height": 48, "length": "9:00", "background": [0, 0, 1, 1],
           "markers": [{"time": 0, "name": "a"}, {"time": "2s", "name": "b"}, {"time": "4s", "name": "c"}]}})");
  ChildProcessC play(KALINDRO, {"play", "keys.json", "--window", "160x48", "--loop", "a", "c+1s"}, m_rDir.path().string());
  m_uWindow = m_rDisplay.wait_for_window("Kalindro Player 0", 20.0, play.pid());
  ASSERT_NE(m_uWindow, 0u) << play.output_so_far();
  ASSERT_TRUE(shows({0, 0, 255}, 10.0)) << play.output_so_far();
  const struct {
    const char* m_sKey;
    const char* m_sAnswer;
  } keys[] = {
      {"Next", "marker \"b\" at 0:02.000"},
      {"Next", "marker \"c\" at 0:04.000"},
      {"Prior", "marker \"b\" at 0:02.000"},
      {"bracketleft", "loop 0:02."},
      {"BackSpace", "no loop"},
      {"minus", "speed 0.75x: the picture alone"},
      {"equal", "speed 1x"},
      {"space", "paused at"},
  };
  for (const auto& k : keys) {
    send_keys(m_uWindow, k.m_sKey);
    EXPECT_TRUE(printed(play, k.m_sAnswer)) << k.m_sKey << "\n" << play.output_so_far();
  }
  // The overlay: white text on a dark band in the top-left corner.
  auto overlay_shown = [&] {
    const XCaptureC c = m_rDisplay.capture(m_uWindow);
    int white = 0;
    for (int y = 0; y < 20 && !c.is_empty(); ++y)
      for (int x = 0; x < 100; ++x) white += near(c.at(x, y), {255, 255, 255});
    return white > 20;
  };
  EXPECT_FALSE(overlay_shown());
  send_keys(m_uWindow, "o");
  EXPECT_TRUE(wait_until(overlay_shown, 5.0)) << play.output_so_far();
  EXPECT_EQ(end(play).m_i32ExitCode, 0);

  EXPECT_EQ(run_binary(KALINDRO, {"play", "keys.json", "--loop", "c", "b"}, m_rDir.path().string()).m_i32ExitCode, 2);
}

}  // namespace
