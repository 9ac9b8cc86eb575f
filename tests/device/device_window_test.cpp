// Device windows: titles, modes, full screen, shared contexts, debug texts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "opengl/display_mode.h"
#include "opengl/gl_window.h"
#include "gl_test_support.h"
#include "platform/debug_output.h"
#include "platform/environment.h"
#include "platform/message_box.h"

namespace {

// Each message box caught while a CaptureC is alive, stored as its caption and text joined by a
// bar, so a whole box is checked against one string.
std::vector<std::string> g_rBoxes;
// Each debug text caught while a CaptureC is alive, stored as sent, trailing newline included.
std::vector<std::string> g_rDebug;

// Catches message boxes and debug texts for one test.
class CaptureC {
 public:
  // Both lists are emptied before the sinks are installed, so counts in a test never include texts
  // from an earlier capture. The lambdas capture nothing and write straight to the globals.
  CaptureC() {
    g_rBoxes.clear();
    g_rDebug.clear();
    set_message_sink([](const char* caption, const char* text) { g_rBoxes.push_back(std::string(caption) + "|" + text); });
    set_debug_sink([](const char* text) { g_rDebug.push_back(text); });
  }
  // At scope end both sinks are set to null. The lists keep what was caught until the next
  // CaptureC empties them.
  ~CaptureC() {
    set_message_sink(nullptr);
    set_debug_sink(nullptr);
  }
  // Not copyable: a copy's destructor would null the sinks while the original capture is still in
  // use.
  CaptureC(const CaptureC&) = delete;
  CaptureC& operator=(const CaptureC&) = delete;
};

// Counts only exact matches, so a debug text must be given with its trailing newline. An empty
// list gives 0.
int count_of(const std::vector<std::string>& texts, const std::string& text) {
  int n = 0;
  for (const std::string& t : texts) n += t == text ? 1 : 0;
  return n;
}

// The device handle is cast to an SDL window, so this needs a device with an open window.
std::string title_of(OpenGLDeviceC& device) {
  return SDL_GetWindowTitle(static_cast<SDL_Window*>(device.get_hwnd()));
}

// Prepares the device the way open_window does, with viewport and layout both 640 x 480, but opens
// it full screen, not hidden, with the given size and bits.
bool open_fullscreen(OpenGLDeviceC& device, int width, int height, int bits) {
  const Rect2C layout = box(0, 0, 640, 480);
  viewport_of(device)->set_viewport(layout);
  viewport_of(device)->set_layout(layout);
  return device.init(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, width, height, bits, nullptr);
}

// The counter is read first because earlier tests in the same process may have advanced it. With
// first = 3, a's title ends in 3, b's in 4, and the counter ends at 5.
TEST(DeviceWindow, TitlesCountTheWindows) {
  const int first = OpenGLDeviceC::get_window_counter();
  OpenGLDeviceC a;
  ASSERT_TRUE(open_window(a, 64, 48, 64, 48));
  EXPECT_EQ(title_of(a), "Kalindro Player " + std::to_string(first));
  OpenGLDeviceC b;
  ASSERT_TRUE(open_window(b, 64, 48, 64, 48));
  EXPECT_EQ(title_of(b), "Kalindro Player " + std::to_string(first + 1));
  EXPECT_EQ(OpenGLDeviceC::get_window_counter(), first + 2);
  EXPECT_EQ(a.get_mode(), DEVICE_MODE_WINDOWED);
}

// Skips rather than fails, since the expected title holds only for the first window the process
// opens.
TEST(DeviceWindow, FirstWindowOfTheProcessIsNumberZero) {
  // Each test runs in a process of its own under ctest.
  if (OpenGLDeviceC::get_window_counter() != 0) GTEST_SKIP() << "not the first window of this process";
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  EXPECT_EQ(title_of(device), "Kalindro Player 0");
}

// Mode 0 opens no window, yet init succeeds and the counter still goes up by one. Activating,
// clearing and flushing the windowless device must not break the test, and reading a frame back
// returns false.
TEST(DeviceWindow, ModesWithoutAWindowStillCount) {
  const int first = OpenGLDeviceC::get_window_counter();
  OpenGLDeviceC device;
  EXPECT_TRUE(device.init(nullptr, nullptr, 123, 0, 64, 48, 0, nullptr));
  EXPECT_EQ(device.get_hwnd(), nullptr);
  EXPECT_EQ(OpenGLDeviceC::get_window_counter(), first + 1);
  device.activate();
  device.clear_device(CLEAR_COLOR, RgbaColorC(1, 0, 0, 1), 1, 0);
  device.flush();
  std::vector<uint8_t> rgb;
  int w = 0;
  int h = 0;
  EXPECT_FALSE(device.read_frame_rgb(rgb, w, h));
}

// Two creations log "Device Create" twice, while "class ok" is logged at most once in a process. A
// destroy on a device that has no window logs nothing more.
TEST(DeviceWindow, DebugTextsOfCreationAndDestruction) {
  CaptureC capture;
  {
    OpenGLDeviceC a;
    ASSERT_TRUE(open_window(a, 64, 48, 64, 48));
    OpenGLDeviceC b;
    ASSERT_TRUE(open_window(b, 64, 48, 64, 48));
    EXPECT_EQ(count_of(g_rDebug, "Device Create\n"), 2);
    EXPECT_LE(count_of(g_rDebug, "class ok\n"), 1);
    a.destroy();
    EXPECT_EQ(a.get_hwnd(), nullptr);
    EXPECT_EQ(count_of(g_rDebug, "Device Destroy\n"), 1);
    a.destroy();
    EXPECT_EQ(count_of(g_rDebug, "Device Destroy\n"), 1);
  }
  // Releasing a device destroys its window.
  EXPECT_EQ(count_of(g_rDebug, "Device Destroy\n"), 2);
  // Neither creating nor destroying a window may raise a message box.
  EXPECT_TRUE(g_rBoxes.empty());
}

// Needs a fresh process, because "class ok" comes only with the first window. It must be the first
// debug text, and it must appear once even after a destroy and a reopen.
TEST(DeviceWindow, ClassReadyOnlyOnce) {
  if (OpenGLDeviceC::get_window_counter() != 0) GTEST_SKIP() << "a window was opened before in this process";
  CaptureC capture;
  OpenGLDeviceC a;
  ASSERT_TRUE(open_window(a, 64, 48, 64, 48));
  a.destroy();
  ASSERT_TRUE(open_window(a, 64, 48, 64, 48));
  EXPECT_EQ(count_of(g_rDebug, "class ok\n"), 1);
  EXPECT_EQ(g_rDebug.front(), "class ok\n");
}

// Both device contexts share with one main context, which lives exactly as
// long as a device window does; a texture made in one window draws in the other.
TEST(DeviceWindow, TwoDevicesShareOneMainContext) {
  // Nothing may be left over from earlier tests: the main context exists only while some device
  // window does.
  ASSERT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
  auto* a = new OpenGLDeviceC();
  ASSERT_TRUE(open_window(*a, 64, 48, 64, 48));
  void* main = OpenGLDeviceC::get_main_context();
  ASSERT_NE(main, nullptr);
  // The main context is kept apart from each device's own context, and the share count follows the
  // number of open device windows.
  EXPECT_NE(main, a->get_gl_context());
  EXPECT_EQ(OpenGLDeviceC::get_share_count(), 1);
  auto* b = new OpenGLDeviceC();
  ASSERT_TRUE(open_window(*b, 64, 48, 64, 48));
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), main);
  EXPECT_EQ(OpenGLDeviceC::get_share_count(), 2);

  // The texture is created in a's context. b can only use the same name through the shared main
  // context.
  a->activate();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLubyte green[4] = {0, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  // In b, the 1 x 1 green texture is stretched over the left 32 of 64 pixels. The right half keeps
  // b's red clear.
  b->activate();
  b->clear_device(CLEAR_COLOR, RgbaColorC(1, 0, 0, 1), 1, 0);
  viewport_of(*b)->set_ortho(box(0, 0, 64, 48), 0, 64, 48, 0, -1, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(32, 0);
  glTexCoord2f(1, 1);
  glVertex2f(32, 48);
  glTexCoord2f(0, 1);
  glVertex2f(0, 48);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  const FrameC f = read_frame(*b);
  EXPECT_TRUE(row_is(f, 24, 0, 32, GREEN));
  EXPECT_TRUE(row_is(f, 24, 32, 64, RED));

  // Releasing a leaves the main context alive while b still shares it, so the texture is still
  // valid in b.
  a->release();
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), main);
  EXPECT_EQ(OpenGLDeviceC::get_share_count(), 1);
  b->activate();
  EXPECT_TRUE(glIsTexture(texture));
  // The last release frees the main context and brings the share count back to 0.
  b->release();
  EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
  EXPECT_EQ(OpenGLDeviceC::get_share_count(), 0);
}

// Xvfb has one display mode, its screen (1280 x 1024 at 24 bits here): full
// screen gets it, and the layout is fitted to the drawable actually given.
TEST(DeviceFullscreen, TakesTheDisplayModeAndFitsTheLayout) {
  CaptureC capture;
  OpenGLDeviceC device;
  ASSERT_TRUE(open_fullscreen(device, 640, 480, 0));
  EXPECT_TRUE(g_rBoxes.empty());
  EXPECT_EQ(device.get_mode(), DEVICE_MODE_FULLSCREEN);
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(device.get_hwnd()), &w, &h);
  ASSERT_EQ(w, 1280) << "run under xvfb-run -s '-screen 0 1280x1024x24'";
  ASSERT_EQ(h, 1024);
  OpenGLViewportC* v = viewport_of(device);
  EXPECT_EQ(v->get_width(), 1280);
  EXPECT_EQ(v->get_height(), 1024);
  // 1280 / 640 = 2 < 1024 / 480: d = 1024 * 640 / 1280 = 512, bars of 16 units.
  EXPECT_EQ(v->get_viewport(), box(0, -16, 640, 496));

  // At scale 2 the 480 layout rows fill 960 of the 1024 pixel rows. The 16-unit bars become 32
  // pixels each, so rows 0..32 and 992..1024 keep the red clear.
  begin_frame(device, RgbaColorC(1, 0, 0, 1));
  draw_quad_effect(device, box(0, 0, 640, 480), box(0, 0, 640, 480), GREEN);
  end_frame(device);
  const FrameC f = read_frame(device);
  EXPECT_TRUE(column_is(f, 640, 0, 32, RED));
  EXPECT_TRUE(column_is(f, 640, 32, 992, GREEN));
  EXPECT_TRUE(column_is(f, 640, 992, 1024, RED));
  // After a flush, destroy leaves the full-screen device with no window.
  device.flush();
  device.destroy();
  EXPECT_EQ(device.get_hwnd(), nullptr);
}

// One full-screen request that the display cannot meet, with width, height and bits passed to
// open_fullscreen.
struct FullscreenFailureCaseC {
  std::string m_sName;
  int m_i32Width;
  int m_i32Height;
  int m_i32Bits;
};

// With a 1280 x 1024 display at 24 bits, neither 8 bits nor 1600 x 1200 fits. Each case must fail
// before any window exists: one message box, no handle, no context, counter unchanged, no main
// context.
TEST(DeviceFullscreen, NoFittingModeFailsWithTheBoxAndNoWindow) {
  const std::vector<FullscreenFailureCaseC> cases = {
      {"depth the display does not have", 640, 480, 8},
      {"larger than the display", 1600, 1200, 0},
  };
  for (const FullscreenFailureCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    CaptureC capture;
    const int counter = OpenGLDeviceC::get_window_counter();
    OpenGLDeviceC device;
    EXPECT_FALSE(open_fullscreen(device, c.m_i32Width, c.m_i32Height, c.m_i32Bits));
    EXPECT_EQ(g_rBoxes, std::vector<std::string>{"Error!|Could not find proper display settigs for fullscreen display."});
    EXPECT_EQ(device.get_hwnd(), nullptr);
    EXPECT_EQ(device.get_gl_context(), nullptr);
    EXPECT_EQ(OpenGLDeviceC::get_window_counter(), counter);
    EXPECT_EQ(OpenGLDeviceC::get_main_context(), nullptr);
  }
}

// A failed switch leaves the windowed mode and the 320 x 240 size untouched. A successful one fits
// the layout to the 1280 x 1024 screen as in the full-screen test. set_windowed brings back the
// 320 x 240 window, and with it the plain layout rectangle, since 320 / 240 has the same aspect as
// 640 / 480.
TEST(DeviceFullscreen, SwitchAnOpenWindowAndBack) {
  CaptureC capture;
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 320, 240, 640, 480, false));
  EXPECT_FALSE(device.set_fullscreen(640, 480, 8));
  EXPECT_EQ(g_rBoxes, std::vector<std::string>{"Error!|Could not find proper display settigs for fullscreen display."});
  EXPECT_EQ(device.get_mode(), DEVICE_MODE_WINDOWED);
  EXPECT_EQ(viewport_of(device)->get_width(), 320);

  ASSERT_TRUE(device.set_fullscreen(640, 480, 0));
  EXPECT_EQ(device.get_mode(), DEVICE_MODE_FULLSCREEN);
  EXPECT_EQ(viewport_of(device)->get_width(), 1280);
  EXPECT_EQ(viewport_of(device)->get_viewport(), box(0, -16, 640, 496));

  ASSERT_TRUE(device.set_windowed());
  EXPECT_EQ(device.get_mode(), DEVICE_MODE_WINDOWED);
  EXPECT_EQ(viewport_of(device)->get_width(), 320);
  EXPECT_EQ(viewport_of(device)->get_height(), 240);
  EXPECT_EQ(viewport_of(device)->get_viewport(), box(0, 0, 640, 480));
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(device.get_hwnd()), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
}

// The editor child keeps its scale when it grows: half the growth on each side.
TEST(DeviceWindow, EditorChildGrowsSymmetrically) {
  OpenGLDeviceC device;
  const Rect2C layout = box(0, 0, 100, 50);
  viewport_of(device)->set_viewport(layout);
  viewport_of(device)->set_layout(layout);
  device.set_hidden(true);
  ASSERT_TRUE(device.init(nullptr, nullptr, 7, DEVICE_MODE_CHILD, 100, 50, 0, nullptr));
  // Setting the original size first makes the rectangle equal to the layout, the base that the
  // later growth is measured from.
  device.set_size(0, 0, 100, 50);
  EXPECT_EQ(viewport_of(device)->get_viewport(), layout);
  device.set_size(0, 0, 200, 150);
  // 50 pixels more on each side at 1 unit a pixel.
  EXPECT_EQ(viewport_of(device)->get_viewport(), box(-50, -50, 150, 100));
  EXPECT_EQ(viewport_of(device)->get_width(), 200);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(device.get_hwnd()), &w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
}

// init on an open device closes the old window first and fits by the new mode.
TEST(DeviceWindow, InitAgainReplacesTheWindow) {
  // Reopening closes the child window, which logs one destroy. Only one device window exists
  // afterwards, so the share count stays 1. The new 1280 x 720 window is fitted like the wider
  // window case, giving min.x of 1280 * 480 / 720 = 853.33 wide, centred: -106.667.
  CaptureC capture;
  OpenGLDeviceC device;
  device.set_hidden(true);
  ASSERT_TRUE(device.init(nullptr, nullptr, 7, DEVICE_MODE_CHILD, 100, 50, 0, nullptr));
  ASSERT_TRUE(open_window(device, 1280, 720, 640, 480));
  EXPECT_EQ(count_of(g_rDebug, "Device Destroy\n"), 1);
  EXPECT_EQ(OpenGLDeviceC::get_share_count(), 1);
  EXPECT_EQ(device.get_mode(), DEVICE_MODE_WINDOWED);
  EXPECT_NEAR(viewport_of(device)->get_viewport().min.x, -106.667f, 1e-3);
}

// configure returns false without a window. With a window it raises a single box whose caption is
// "OpenGL Device Driver", holding the vendor, renderer and version sections and then the extension
// list.
TEST(DeviceWindow, ConfigureShowsTheGLStrings) {
  CaptureC capture;
  OpenGLDeviceC device;
  EXPECT_FALSE(device.configure());
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  EXPECT_TRUE(device.configure());
  ASSERT_EQ(g_rBoxes.size(), 1u);
  const std::string& text = g_rBoxes[0];
  EXPECT_EQ(text.rfind("OpenGL Device Driver|VENDOR:\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n\nRENDERER:\n"), std::string::npos);
  EXPECT_NE(text.find("\n\nVERSION:\n"), std::string::npos);
  // One extension a line.
  EXPECT_NE(text.find("\nGL_ARB_multitexture\n"), std::string::npos);
}

// What a driver accepts, and the intervals asked of it, for the swap
// interval rows below.
std::vector<int> g_rAccepted;
// Every interval passed to fake_set_interval, in call order.
std::vector<int> g_rAsked;
// Records each request and returns 0 for an interval listed in g_rAccepted, -1 for any other.
int fake_set_interval(int interval) {
  g_rAsked.push_back(interval);
  return std::find(g_rAccepted.begin(), g_rAccepted.end(), interval) != g_rAccepted.end() ? 0 : -1;
}

TEST(DeviceWindow, SwapIntervalFollowsTheDisplayOnlyWhenAskedTo) {
  const struct {
    bool m_bSynced;
    std::vector<int> m_rAccepted;
    std::vector<int> m_rAsked;
    int m_i32Taken;
  } rows[] = {
      {true, {-1, 0, 1}, {-1}, -1},     // adaptive where offered
      {true, {0, 1}, {-1, 1}, 1},       // else every refresh
      {true, {}, {-1, 1}, DeviceGL::SWAP_INTERVAL_REFUSED},  // Xvfb takes nothing
      {false, {-1, 0, 1}, {0}, 0},      // as fast as frames come
      {false, {}, {0}, DeviceGL::SWAP_INTERVAL_REFUSED},
  };
  // Each row sets the accepted list and clears the asked list first, so g_rAsked holds only that
  // row's calls. A synced request tries -1 and falls back to 1, while an unsynced one asks for 0
  // only.
  for (const auto& row : rows) {
    g_rAccepted = row.m_rAccepted;
    g_rAsked.clear();
    EXPECT_EQ(DeviceGL::apply_swap_interval(row.m_bSynced, fake_set_interval), row.m_i32Taken);
    EXPECT_EQ(g_rAsked, row.m_rAsked);
  }
}

TEST(DeviceWindow, VsyncIsOnUnlessTheEnvironmentSaysZero) {
  // The value is copied into a string, because later changes to the environment may invalidate the
  // pointer getenv returned.
  const char* old = std::getenv(VSYNC_VARIABLE);
  const std::string saved = old ? old : "";
  const struct {
    const char* m_pValue;  // null: unset
    bool m_bVsync;
  } rows[] = {{nullptr, true}, {"1", true}, {"", true}, {"0", false}};
  for (const auto& row : rows) {
    if (row.m_pValue) {
      set_environment(VSYNC_VARIABLE, row.m_pValue);
    } else {
      set_environment(VSYNC_VARIABLE, nullptr);
    }
    EXPECT_EQ(vsync_from_environment(), row.m_bVsync) << (row.m_pValue ? row.m_pValue : "unset");
  }
  // Puts the variable back as found, or unsets it if it was unset, so later tests see the original
  // environment.
  if (old) {
    set_environment(VSYNC_VARIABLE, saved.c_str());
  } else {
    set_environment(VSYNC_VARIABLE, nullptr);
  }
}

}  // namespace
