#pragma once
// What the dialog tests share: the environment that lets the real windows
// show under Xvfb, and a check of the drawn picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "image/raw_image.h"
#include "player/dialog_pictures.h"
#include "player/dialog_window.h"
#include "support/x_window.h"

// Tests run headless (support/test_main.cpp); these ask for the windows
// anyway and need an X server and xdotool.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_rX.is_open()) GTEST_SKIP() << "no X display";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    m_pTurn = std::make_unique<XServerTurnC>();
    setenv("KALINDRO_SHOW_DIALOGS", "1", 1);
  }
  void TearDown() override {
    unsetenv("KALINDRO_SHOW_DIALOGS");
    m_pTurn.reset();
  }

  // Points inside a control, in window coordinates (its frame included).
  static int centre_x(const DialogRectC& r) { return DIALOG_FRAME + r.m_i32X + r.m_i32Width / 2; }
  static int centre_y(const DialogRectC& r) { return DIALOG_FRAME + r.m_i32Y + r.m_i32Height / 2; }
  void click(Window window, const DialogRectC& r) { m_rX.click(window, centre_x(r), centre_y(r)); }

  // Reads the window once it shows `picture` unscaled at the top left inside
  // its frame and `also` holds for what was read: drawing follows mapping
  // and clicks with a delay. Empty (and a failure) when that never happens.
  XCaptureC wait_for_drawing(Window window, DialogPictureE picture,
                             const std::function<bool(const XCaptureC&)>& also = nullptr) {
    RawImageC expected;
    EXPECT_TRUE(decode_dialog_picture(picture, expected));
    XCaptureC capture;
    const bool drawn = wait_until([&] {
      capture = m_rX.capture(window);
      return !capture.is_empty() && shows_picture(capture, expected) && (!also || also(capture));
    });
    EXPECT_TRUE(drawn) << "the window never showed what was expected";
    if (!drawn) capture = XCaptureC{};
    return capture;
  }

  static bool shows_picture(const XCaptureC& capture, const RawImageC& picture) {
    // Corners, the middle, and points on the title's strokes and background.
    const int points[][2] = {{0, 0}, {399, 0}, {0, 193}, {399, 193}, {200, 97}, {40, 60}, {300, 84}, {130, 110}};
    for (const auto& p : points) {
      const uint8_t* rgb = picture.get_pixel(p[0], p[1]);
      const XPixelC want{rgb[0], rgb[1], rgb[2]};
      if (!(capture.at(DIALOG_FRAME + p[0], DIALOG_FRAME + p[1]) == want)) return false;
    }
    return true;
  }

  XTestDisplayC m_rX;
  std::unique_ptr<XServerTurnC> m_pTurn;
};
