#include "player/loading_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "player/dialog_test_support.h"
#include "player/dialog_window.h"
#include "player/setup_dialog.h"

namespace {

TEST(LoadingWindowHeadless, ShowsNothingAndQuitsAtOnce) {
  unsetenv("KALINDRO_SHOW_DIALOGS");
  LoadingWindowC loading;
  EXPECT_FALSE(loading.start());
  EXPECT_FALSE(loading.is_running());
  loading.post_progress(50);
  loading.quit_and_wait();
  EXPECT_FALSE(loading.is_running());
}

using LoadingWindowTest = DialogTest;

TEST_F(LoadingWindowTest, ShowsItsPictureWithEveryControlDisabledUntilQuit) {
  LoadingWindowC loading;
  ASSERT_TRUE(loading.start());
  EXPECT_TRUE(loading.is_running());
  EXPECT_FALSE(loading.start());  // one at a time
  const Window window = m_rX.wait_for_window(DIALOG_TITLE);
  ASSERT_NE(window, 0u);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(m_rX.geometry(window, x, y, width, height));
  EXPECT_EQ(width, 496);
  EXPECT_EQ(height, 196);
  const XCaptureC before = wait_for_drawing(window, DialogPictureE::LOADING);
  ASSERT_FALSE(before.is_empty());

  // Progress is taken and never blocks, however much of it comes; clicks,
  // keys and a close request change nothing.
  for (int i = 0; i < 100000; ++i) loading.post_progress(i % 101);
  click(window, DIALOG_PLAY_RECT);
  click(window, DIALOG_FULLSCREEN_RECT);
  send_keys(window, "Escape Return");
  m_rX.close(window);
  EXPECT_FALSE(wait_until([&] { return m_rX.find_window(DIALOG_TITLE) != window; }, 0.5));
  EXPECT_TRUE(wait_until([&] { return m_rX.capture(window).m_vPixels == before.m_vPixels; }, 2.0))
      << "a disabled control reacted";

  loading.quit_and_wait();
  EXPECT_FALSE(loading.is_running());
  EXPECT_EQ(m_rX.find_window(DIALOG_TITLE), 0u);  // gone by the time quit_and_wait returns
}

// The start-up order: the dialog on one thread, then the loading window's
// own thread, the display passed from one to the other.
TEST_F(LoadingWindowTest, FollowsTheSetupDialogAndCanComeAgain) {
  SetupChoiceC choice;
  auto answer = std::async(std::launch::async, [&] { return show_setup_dialog(choice); });
  const Window dialog = m_rX.wait_for_window(DIALOG_TITLE);
  ASSERT_NE(dialog, 0u);
  click(dialog, DIALOG_PLAY_RECT);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_TRUE(answer.get());

  LoadingWindowC loading;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(loading.start());
    const Window window = m_rX.wait_for_window(DIALOG_TITLE);
    ASSERT_NE(window, 0u);
    EXPECT_NE(window, dialog);
    wait_for_drawing(window, DialogPictureE::LOADING);
    loading.post_progress(100);
    loading.quit_and_wait();
    EXPECT_EQ(m_rX.find_window(DIALOG_TITLE), 0u);
  }
}

}  // namespace
