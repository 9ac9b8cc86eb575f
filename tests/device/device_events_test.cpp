// The message pump: Esc and window close become the quit message, other
// key presses are reported with their key code.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "support/x_window.h"

namespace {

// Takes what is pending until nothing is.
void drain(OpenGLDeviceC& device) {
  // Capped at 1000 pumps so a device that never runs dry cannot hang the test.
  for (int i = 0; i < 1000 && device.pump_message().m_ui32Message != DEVICE_MESSAGE_NONE; ++i) {
  }
}

// Here get_hwnd holds an SDL_Window pointer; its id tags pushed events so the device treats them
// as its own.
uint32_t window_id(OpenGLDeviceC& device) { return SDL_GetWindowID(static_cast<SDL_Window*>(device.get_hwnd())); }

// Builds a synthetic key press; the scancode is derived from the key code, and repeat marks a key
// held down rather than freshly pressed.
void push_key(uint32_t window, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = window;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void push_window_event(uint32_t window, SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = static_cast<Uint8>(id);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The next message that is not DEVICE_MESSAGE_OTHER, or NONE.
DeviceMessageC next_message(OpenGLDeviceC& device) {
  // Skips up to 100 DEVICE_MESSAGE_OTHER messages; if none of another kind turns up, it returns a
  // default-constructed message, which the cases expect to read as DEVICE_MESSAGE_NONE.
  for (int i = 0; i < 100; ++i) {
    const DeviceMessageC m = device.pump_message();
    if (m.m_ui32Message != DEVICE_MESSAGE_OTHER) return m;
  }
  return {};
}

// m_i32Code is a key code or a window event id, depending on m_bWindowEvent; m_ui32Message and
// m_i32Key hold the expected result.
struct EventCaseC {
  std::string m_sName;
  int m_i32Mode;
  bool m_bWindowEvent;
  int32_t m_i32Code;  // key code, or window event id
  bool m_bRepeat;
  uint32_t m_ui32Message;
  int32_t m_i32Key;
};

TEST(DeviceEvents, KeysAndCloseByMode) {
  // In windowed and embedded modes, Esc and close both quit, but a repeated Esc gives nothing;
  // child mode reports Esc as an ordinary key and ignores close.
  const std::vector<EventCaseC> cases = {
      {"Esc quits a window", DEVICE_MODE_WINDOWED, false, SDLK_ESCAPE, false, DEVICE_QUIT_MESSAGE, 0},
      {"close quits a window", DEVICE_MODE_WINDOWED, true, SDL_WINDOWEVENT_CLOSE, false, DEVICE_QUIT_MESSAGE, 0},
      {"Esc quits an embedded child", DEVICE_MODE_EMBEDDED, false, SDLK_ESCAPE, false, DEVICE_QUIT_MESSAGE, 0},
      {"held Esc quits once", DEVICE_MODE_WINDOWED, false, SDLK_ESCAPE, true, DEVICE_MESSAGE_NONE, 0},
      {"space", DEVICE_MODE_WINDOWED, false, SDLK_SPACE, false, DEVICE_MESSAGE_KEY, SDLK_SPACE},
      {"left", DEVICE_MODE_WINDOWED, false, SDLK_LEFT, false, DEVICE_MESSAGE_KEY, SDLK_LEFT},
      {"right", DEVICE_MODE_WINDOWED, false, SDLK_RIGHT, false, DEVICE_MESSAGE_KEY, SDLK_RIGHT},
      {"home", DEVICE_MODE_WINDOWED, false, SDLK_HOME, false, DEVICE_MESSAGE_KEY, SDLK_HOME},
      {"editor child passes Esc on", DEVICE_MODE_CHILD, false, SDLK_ESCAPE, false, DEVICE_MESSAGE_KEY, SDLK_ESCAPE},
      {"editor child never closes itself", DEVICE_MODE_CHILD, true, SDL_WINDOWEVENT_CLOSE, false,
       DEVICE_MESSAGE_NONE, 0},
  };
  for (const EventCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    OpenGLDeviceC device;
    device.set_hidden(true);
    ASSERT_TRUE(device.init(nullptr, nullptr, 123, c.m_i32Mode, 64, 48, 0, nullptr));
    drain(device);
    // Confirms the queue is empty, so the message checked below can only come from this case's
    // pushed event.
    EXPECT_EQ(device.pump_message().m_ui32Message, DEVICE_MESSAGE_NONE);
    if (c.m_bWindowEvent) {
      push_window_event(window_id(device), static_cast<SDL_WindowEventID>(c.m_i32Code));
    } else {
      push_key(window_id(device), c.m_i32Code, c.m_bRepeat);
    }
    const DeviceMessageC m = next_message(device);
    EXPECT_EQ(m.m_ui32Message, c.m_ui32Message);
    EXPECT_EQ(m.m_i32Key, c.m_i32Key);
    // One message a press.
    EXPECT_EQ(next_message(device).m_ui32Message, DEVICE_MESSAGE_NONE);
  }
}

// Two queued presses come out one per pump, in the order they were pushed.
TEST(DeviceEvents, OneMessagePerPump) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  drain(device);
  push_key(window_id(device), SDLK_SPACE);
  push_key(window_id(device), SDLK_ESCAPE);
  EXPECT_EQ(device.pump_message().m_ui32Message, DEVICE_MESSAGE_KEY);
  EXPECT_EQ(device.pump_message().m_ui32Message, DEVICE_QUIT_MESSAGE);
  EXPECT_EQ(device.pump_message().m_ui32Message, DEVICE_MESSAGE_NONE);
}

TEST(DeviceEvents, AnotherWindowsKeysAndCloseAreNotOurs) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48));
  OpenGLDeviceC other;
  ASSERT_TRUE(open_window(other, 64, 48, 64, 48));
  drain(device);
  // The SDL event queue is shared by the whole process, so the device must filter by window id to
  // ignore these.
  push_key(window_id(other), SDLK_ESCAPE);
  push_window_event(window_id(other), SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(next_message(device).m_ui32Message, DEVICE_MESSAGE_NONE);
}

TEST(DeviceEvents, ResizeRefitsTheLayout) {
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 640, 480, 640, 480, false));
  drain(device);
  SDL_SetWindowSize(static_cast<SDL_Window*>(device.get_hwnd()), 1280, 720);
  // The resize arrives asynchronously; this polls up to 200 times with a 5 ms pause, about a
  // second in all.
  for (int i = 0; i < 200 && viewport_of(device)->get_width() != 1280; ++i) {
    device.pump_message();
    SDL_Delay(5);
  }
  EXPECT_EQ(viewport_of(device)->get_width(), 1280);
  EXPECT_EQ(viewport_of(device)->get_height(), 720);
  // Fitting the 640x480 layout to a height of 720 makes it 960 pixels wide, leaving 160 pixels on
  // each side; 160 × 480 / 720 = 106.667 layout units left of zero.
  EXPECT_NEAR(viewport_of(device)->get_viewport().min.x, -106.667f, 1e-3);
}

// Real X input: xdotool sends Esc to the window, as a viewer's key press would.
TEST(DeviceEvents, RealEscapeKeyQuits) {
  // Real input meets other tests' pop-up menus, which grab the keyboard.
  XServerTurnC turn;
  OpenGLDeviceC device;
  ASSERT_TRUE(open_window(device, 64, 48, 64, 48, false));
  // The window is opened first because the video driver is only known once SDL is running.
  if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "needs an X server";
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
  drain(device);
  // Other test processes share the X server and number their windows the
  // same way: find this window by a title of its own.
  char title[64];
  // Adding the process id makes the title unique among test processes sharing the X server.
  std::snprintf(title, sizeof title, "escape-test-%d", static_cast<int>(getpid()));
  SDL_SetWindowTitle(static_cast<SDL_Window*>(device.get_hwnd()), title);
  char command[256];
  // The command searches for the exact title, takes the first match, fails if nothing was found,
  // and then sends Escape to that window.
  std::snprintf(command, sizeof command,
                "w=$(xdotool search --name '^%s$' | head -n 1) && [ -n \"$w\" ] && "
                "xdotool key --window \"$w\" Escape 2> /dev/null",
                title);
  ASSERT_EQ(std::system(command), 0);
  DeviceMessageC m;
  // Pumps up to 300 times, sleeping 10 ms only when nothing is pending, so a real key press has
  // about three seconds to arrive.
  for (int i = 0; i < 300 && m.m_ui32Message != DEVICE_QUIT_MESSAGE; ++i) {
    m = device.pump_message();
    if (m.m_ui32Message == DEVICE_MESSAGE_NONE) SDL_Delay(10);
  }
  EXPECT_EQ(m.m_ui32Message, DEVICE_QUIT_MESSAGE);
}

}  // namespace
