#include "platform/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.h"

namespace {

struct VideoCaseC {
  const char* m_sWhat;
  const char* m_sDisplay;  // null: the test's own DISPLAY
  const char* m_sDriver;   // SDL_VIDEODRIVER; null: unset
  const char* m_sExpected;  // the driver that runs; null: none starts
};

// Each case in a child of its own: SDL's video part starts once per process.
// Exit code 0 means the case held.
[[noreturn]] void run_case(const VideoCaseC& c) {
  if (c.m_sDisplay) set_environment("DISPLAY", c.m_sDisplay);
  if (c.m_sDriver) {
    set_environment("SDL_VIDEODRIVER", c.m_sDriver);
  } else {
    set_environment("SDL_VIDEODRIVER", nullptr);
  }
  const bool started = start_video();
  const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
  const bool held = c.m_sExpected ? (driver && std::strcmp(driver, c.m_sExpected) == 0) : !started;
  std::_Exit(held ? 0 : 1);
}

TEST(VideoDeathTest, NamedXDisplayIsTheOnlyChoiceUnlessADriverIsNamed) {
  const char* own_display = std::getenv("DISPLAY");
  const VideoCaseC cases[] = {
      // Before, SDL went on to Wayland and then its off-screen EGL driver.
      {"unreachable display", ":4093", nullptr, nullptr},
      {"unreachable display, driver named", ":4093", "offscreen", "offscreen"},
      {"the test's display", nullptr, nullptr, own_display && *own_display ? "x11" : "offscreen"},
  };
  for (const VideoCaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    EXPECT_EXIT(run_case(c), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
