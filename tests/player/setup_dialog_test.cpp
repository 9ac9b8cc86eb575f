/*
 * Tests for the setup dialog. They cover the resolution table, the dialog layout converted from
 * dialog units to pixels, the headless answer, and the real window driven through the DialogTest
 * helpers. SetupDialogRunC runs show_setup_dialog on its own thread with a copy of the choice, and
 * the dialog edits that copy. A test waits for the window by title, sends clicks or key presses,
 * waits for the answer, and only then reads the answer and the edited choice. Some cases also put
 * a scripted xdg-open first on PATH and check what the dialog passed to it.
 */
#include "player/setup_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "player/dialog_test_support.h"
#include "player/dialog_window.h"
#include "support/temp_dir.h"

namespace {

TEST(ResolutionTable, TextsAndSizesByIndex) {
  struct CaseC {
    int32_t m_i32Index;
    const char* m_sText;
    int32_t m_i32Width;
    int32_t m_i32Height;
  } cases[] = {
      {0, "400 x 300", 400, 300},   {1, "512 x 384", 512, 384},     {2, "640 x 480", 640, 480},
      {3, "800 x 600", 800, 600},   {4, "1024 x 768", 1024, 768},   {5, "1152 x 864", 1152, 864},
      {6, "1280 x 960", 1280, 960}, {7, "1280 x 1024", 1280, 1024}, {8, "1600 x 1200", 1600, 1200},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_i32Index);
    // Indexes 0 to 8 map to the nine entries in order. Any index outside that range, here -1 and
    // 9, returns nullptr.
    const ResolutionC* r = find_resolution(c.m_i32Index);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->m_sText, c.m_sText);
    EXPECT_EQ(r->m_i32Width, c.m_i32Width);
    EXPECT_EQ(r->m_i32Height, c.m_i32Height);
  }
  EXPECT_EQ(find_resolution(-1), nullptr);
  EXPECT_EQ(find_resolution(9), nullptr);
  // The default index selects the 800 x 600 entry.
  EXPECT_STREQ(find_resolution(DEFAULT_RESOLUTION_INDEX)->m_sText, "800 x 600");
}

// 1.5 pixels per unit across and 1.75 down, rounded to the nearest pixel.
TEST(DialogLayout, DialogUnitsBecomePixels) {
  // Taking play as an example, 276 units times 1.5 is 414, 5 times 1.75 is 8.75, which rounds to
  // 9, 47 times 1.5 is 70.5, which rounds to 71, and 15 times 1.75 is 26.25, which rounds to 26.
  struct CaseC {
    const char* m_sName;
    DialogRectC m_rRect;
    int32_t m_i32X, m_i32Y, m_i32Width, m_i32Height;
  } cases[] = {
      {"play", DIALOG_PLAY_RECT, 414, 9, 71, 26},          // 276, 5, 47 x 15
      {"exit", DIALOG_EXIT_RECT, 414, 58, 69, 23},         // 276, 33, 46 x 13
      {"www", DIALOG_WWW_RECT, 414, 105, 69, 26},          // 276, 60, 46 x 15
      {"list", DIALOG_RESOLUTION_RECT, 402, 145, 89, 21},  // 268, 83, 59 x 12
      {"box", DIALOG_FULLSCREEN_RECT, 413, 172, 71, 18},   // 275, 98, 47 x 10
      {"picture", DIALOG_PICTURE_RECT, 0, 0, 400, 194},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    EXPECT_EQ(c.m_rRect.m_i32X, c.m_i32X);
    EXPECT_EQ(c.m_rRect.m_i32Y, c.m_i32Y);
    EXPECT_EQ(c.m_rRect.m_i32Width, c.m_i32Width);
    EXPECT_EQ(c.m_rRect.m_i32Height, c.m_i32Height);
  }
  // 329 times 1.5 is 493.5, which rounds to 494, and 111 times 1.75 is 194.25, which rounds to
  // 194. The picture fills the dialog's full height.
  EXPECT_EQ(DIALOG_WIDTH, 494);   // 329 units
  EXPECT_EQ(DIALOG_HEIGHT, 194);  // 111 units
}

// With KALINDRO_HEADLESS set to 1 and no request to show dialogs, the call returns true well
// within 2 s and leaves both fields of the choice as they were.
TEST(SetupDialogHeadless, AnswersPlayAtOnceAndKeepsTheChoice) {
  unsetenv("KALINDRO_SHOW_DIALOGS");
  ASSERT_STREQ(std::getenv("KALINDRO_HEADLESS"), "1");
  SetupChoiceC choice{false, 6};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(show_setup_dialog(choice));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(choice.m_bFullscreen);
  EXPECT_EQ(choice.m_i32ResolutionIndex, 6);
}

// The dialog runs on a thread of its own while the test drives it.
class SetupDialogRunC {
 public:
  // m_rChoice is declared before m_rAnswer, so it is built before the thread that reads it through
  // this starts.
  explicit SetupDialogRunC(SetupChoiceC choice)
      : m_rChoice(choice), m_rAnswer(std::async(std::launch::async, [this] { return show_setup_dialog(m_rChoice); })) {}
  // The destructor of a future from std::async blocks until the task ends. _Exit leaves without
  // running destructors, so a dialog that never closes cannot block the exit.
  ~SetupDialogRunC() {
    if (!finished()) {
      // A dialog that never closes would hang the whole test binary.
      std::fprintf(stderr, "the setup dialog did not close\n");
      std::_Exit(1);
    }
  }
  // After answer() has consumed the future it is no longer valid, and it counts as finished.
  // Otherwise this waits up to the given number of seconds.
  bool finished(double seconds = 10.0) {
    return !m_rAnswer.valid() ||
           m_rAnswer.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
  }
  // The result can be read only once, and only after finished() has returned true.
  bool answer() { return m_rAnswer.get(); }
  const SetupChoiceC& choice() const { return m_rChoice; }

 private:
  SetupChoiceC m_rChoice;
  std::future<bool> m_rAnswer;
};

using SetupDialogTest = DialogTest;

enum class CloseE { PLAY_BUTTON, ENTER, EXIT_BUTTON, ESCAPE, CLOSE_WINDOW };

// Play and Enter set m_bFullscreen from false to true, so the box's starting state does not come
// from the choice passed in. An index outside the table comes back as -1. Exit, Esc and closing
// the window answer false and leave the choice untouched.
TEST_F(SetupDialogTest, AnswersByTheWayItIsClosed) {
  struct CaseC {
    const char* m_sName;
    SetupChoiceC m_rBefore;
    CloseE m_eClose;
    bool m_bPlay;
    SetupChoiceC m_rAfter;
  } cases[] = {
      {"play, untouched", {false, 3}, CloseE::PLAY_BUTTON, true, {true, 3}},
      {"Enter, untouched", {false, 3}, CloseE::ENTER, true, {true, 3}},
      {"play, 1600 x 1200 chosen before", {false, 8}, CloseE::PLAY_BUTTON, true, {true, 8}},
      {"play, index outside the table", {false, 12}, CloseE::PLAY_BUTTON, true, {true, -1}},
      {"exit", {false, 5}, CloseE::EXIT_BUTTON, false, {false, 5}},
      {"Esc", {false, 5}, CloseE::ESCAPE, false, {false, 5}},
      {"closing the window", {false, 5}, CloseE::CLOSE_WINDOW, false, {false, 5}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    SetupDialogRunC run(c.m_rBefore);
    // A window handle of 0 means the titled window never appeared.
    const Window window = m_rX.wait_for_window(DIALOG_TITLE);
    ASSERT_NE(window, 0u);
    switch (c.m_eClose) {
      case CloseE::PLAY_BUTTON:
        click(window, DIALOG_PLAY_RECT);
        break;
      case CloseE::ENTER:
        send_keys(window, "Return");
        break;
      case CloseE::EXIT_BUTTON:
        click(window, DIALOG_EXIT_RECT);
        break;
      case CloseE::ESCAPE:
        send_keys(window, "Escape");
        break;
      case CloseE::CLOSE_WINDOW:
        m_rX.close(window);
        break;
    }
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.answer(), c.m_bPlay);
    EXPECT_EQ(run.choice().m_bFullscreen, c.m_rAfter.m_bFullscreen);
    EXPECT_EQ(run.choice().m_i32ResolutionIndex, c.m_rAfter.m_i32ResolutionIndex);
    // Gone from the screen once the dialog has answered.
    EXPECT_EQ(m_rX.find_window(DIALOG_TITLE), 0u);
  }
}

TEST_F(SetupDialogTest, ShowsThePictureBesideTheControlsInTheMiddleOfTheScreen) {
  SetupDialogRunC run({false, 3});
  const Window window = m_rX.wait_for_window(DIALOG_TITLE);
  ASSERT_NE(window, 0u);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(m_rX.geometry(window, x, y, width, height));
  // 496 x 196 is the 494 x 194 dialog plus one pixel of frame on each side.
  EXPECT_EQ(width, 496);  // 494 x 194 inside a one-pixel frame
  EXPECT_EQ(height, 196);
  int screen_w = 0, screen_h = 0;
  m_rX.screen_size(screen_w, screen_h);
  // The left and right margins may differ by one pixel, and so may the top and bottom, which
  // allows for odd leftovers.
  EXPECT_NEAR(x, screen_w - (x + width), 1);  // equal margins
  EXPECT_NEAR(y, screen_h - (y + height), 1);
  const XCaptureC capture = wait_for_drawing(window, DialogPictureE::SETUP);
  ASSERT_FALSE(capture.is_empty());
  // The frame is dark; the buttons are light faces edged in dark.
  EXPECT_LT(capture.at(0, 0).r, 100);
  EXPECT_LT(capture.at(width - 1, height / 2).g, 100);
  for (const DialogRectC& r : {DIALOG_PLAY_RECT, DIALOG_EXIT_RECT, DIALOG_WWW_RECT}) {
    // The edge is sampled on each button's left column at half its height, and the face 3 pixels
    // inside its top-left corner. Both are shifted by DIALOG_FRAME into capture coordinates. Dark
    // means a channel sum under 300 and light means one over 450.
    const XPixelC edge = capture.at(DIALOG_FRAME + r.m_i32X, DIALOG_FRAME + r.m_i32Y + r.m_i32Height / 2);
    const XPixelC face = capture.at(DIALOG_FRAME + r.m_i32X + 3, DIALOG_FRAME + r.m_i32Y + 3);
    EXPECT_LT(edge.r + edge.g + edge.b, 3 * 100);
    EXPECT_GT(face.r + face.g + face.b, 3 * 150);
  }
  // The dialog must be closed here, otherwise the runner's destructor would end the test binary.
  send_keys(window, "Escape");
  ASSERT_TRUE(run.finished());
}

TEST_F(SetupDialogTest, FullscreenBoxSwitchesTheResolutionListOffAndOn) {
  const DialogRectC& list = DIALOG_RESOLUTION_RECT;
  // This cuts the list's rectangle out of a capture so that its look can be compared between
  // states.
  auto list_pixels = [&](const XCaptureC& c) {
    return c.region(DIALOG_FRAME + list.m_i32X, DIALOG_FRAME + list.m_i32Y, list.m_i32Width, list.m_i32Height);
  };
  std::vector<XPixelC> enabled;
  {
    // Cleared: the list looks different and ignores the attempt to pick the
    // next entry; Enter then plays in a window at the size chosen before.
    SetupDialogRunC run({false, 3});
    const Window window = m_rX.wait_for_window(DIALOG_TITLE);
    ASSERT_NE(window, 0u);
    const XCaptureC first = wait_for_drawing(window, DialogPictureE::SETUP);
    ASSERT_FALSE(first.is_empty());
    // These pixels from the untouched dialog are the reference for the list when it is enabled, in
    // this run and in the next.
    enabled = list_pixels(first);
    click(window, DIALOG_FULLSCREEN_RECT);
    // Waits until a redraw shows the list changed, confirming that the click cleared the box.
    EXPECT_FALSE(wait_for_drawing(window, DialogPictureE::SETUP, [&](const XCaptureC& c) {
                   return list_pixels(c) != enabled;
                 }).is_empty());
    click(window, DIALOG_RESOLUTION_RECT);
    send_keys(window, "Down Return");
    ASSERT_TRUE(run.finished());
    EXPECT_TRUE(run.answer());
    EXPECT_FALSE(run.choice().m_bFullscreen);
    // Index 3 survives, so the Down key sent to the disabled list had no effect.
    EXPECT_EQ(run.choice().m_i32ResolutionIndex, 3);
  }
  {
    // Cleared and ticked again: the list is back and picks "1024 x 768".
    SetupDialogRunC run({false, 3});
    const Window window = m_rX.wait_for_window(DIALOG_TITLE);
    ASSERT_NE(window, 0u);
    wait_for_drawing(window, DialogPictureE::SETUP);
    click(window, DIALOG_FULLSCREEN_RECT);
    EXPECT_FALSE(wait_for_drawing(window, DialogPictureE::SETUP, [&](const XCaptureC& c) {
                   return list_pixels(c) != enabled;
                 }).is_empty());
    click(window, DIALOG_FULLSCREEN_RECT);
    // Waits for the list to look exactly like the enabled reference again.
    EXPECT_FALSE(wait_for_drawing(window, DialogPictureE::SETUP, [&](const XCaptureC& c) {
                   return list_pixels(c) == enabled;
                 }).is_empty());
    click(window, DIALOG_RESOLUTION_RECT);
    send_keys(window, "Down Return");
    click(window, DIALOG_PLAY_RECT);
    ASSERT_TRUE(run.finished());
    EXPECT_TRUE(run.answer());
    EXPECT_TRUE(run.choice().m_bFullscreen);
    // Down moved the selection from index 3 to index 4, which is 1024 x 768, and the box is ticked
    // again.
    EXPECT_EQ(run.choice().m_i32ResolutionIndex, 4);
  }
}

// "www" hands the production's address to xdg-open and leaves the dialog up.
TEST_F(SetupDialogTest, WwwOpensTheProductionsWebPage) {
  TempDirC dir;
  const std::string output = dir.file("arguments");
  {
    std::ofstream script(dir.file("xdg-open"));
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" END > '" << output << "'\n";
  }
  // Owner permissions include execute, so the script can run when found first on the prepended
  // PATH.
  std::filesystem::permissions(dir.file("xdg-open"), std::filesystem::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);

  SetupDialogRunC run({false, 3});
  const Window window = m_rX.wait_for_window(DIALOG_TITLE);
  ASSERT_NE(window, 0u);
  click(window, DIALOG_WWW_RECT);
  std::string written;
  EXPECT_TRUE(wait_until([&] {
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    written = text.str();
    // The file is read again on each poll. Checking the last four characters skips a file that is
    // missing or only partly written.
    return written.size() >= 4 && written.compare(written.size() - 4, 4, "END\n") == 0;
  }));
  setenv("PATH", old_path.c_str(), 1);
  // Exactly one argument, the production's address, was passed.
  EXPECT_EQ(written, std::string("1\n") + PRODUCTION_WEB_ADDRESS + "\nEND\n");
  // The same window is still open after the page was opened.
  EXPECT_EQ(m_rX.find_window(DIALOG_TITLE), window);
  send_keys(window, "Escape");
  ASSERT_TRUE(run.finished());
  EXPECT_FALSE(run.answer());
}

// Enter presses the push button that has the focus and "play" wherever
// else the focus is. Once the window is told it has the keyboard focus,
// "play" has it, and Tab moves it through the controls in their order:
// "exit", "www", the list, the box.
TEST_F(SetupDialogTest, EnterActsOnTheFocusedControl) {
  TempDirC dir;
  const std::string opened = dir.file("opened");
  {
    std::ofstream script(dir.file("xdg-open"));
    // This script records only its first argument. The file's existence shows that the page was
    // opened in that case.
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << opened << "'\n";
  }
  std::filesystem::permissions(dir.file("xdg-open"), std::filesystem::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);

  enum class ResultE { PLAYS, EXITS, OPENS_PAGE };
  struct CaseC {
    const char* m_sFocus;
    const char* m_sTabs;
    ResultE m_eResult;
  } cases[] = {
      {"play", "", ResultE::PLAYS},          {"exit", "Tab", ResultE::EXITS},
      {"www", "Tab Tab", ResultE::OPENS_PAGE}, {"list", "Tab Tab Tab", ResultE::PLAYS},
      {"box", "Tab Tab Tab Tab", ResultE::PLAYS},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(std::string("focus on ") + c.m_sFocus);
    // The file is removed before each case so that an earlier case's launch cannot count for this
    // one.
    std::filesystem::remove(opened);
    SetupDialogRunC run({false, 3});
    const Window window = m_rX.wait_for_window(DIALOG_TITLE);
    ASSERT_NE(window, 0u);
    wait_for_drawing(window, DialogPictureE::SETUP);
    // Telling the window it has the keyboard focus puts the focus on play, so the Tab count alone
    // picks the focused control.
    m_rX.tell_focused(window);
    if (*c.m_sTabs) send_keys(window, c.m_sTabs);
    send_keys(window, "Return");
    // The www button leaves the dialog up. It must not finish within half a second, and Escape
    // then makes it answer false.
    if (c.m_eResult == ResultE::OPENS_PAGE) {
      EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(opened); }));
      EXPECT_FALSE(run.finished(0.5));  // the dialog stays
      send_keys(window, "Escape");
    }
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.answer(), c.m_eResult == ResultE::PLAYS);
    EXPECT_EQ(std::filesystem::exists(opened), c.m_eResult == ResultE::OPENS_PAGE);
    if (c.m_eResult == ResultE::PLAYS) {
      // The box starts ticked and is never touched in these cases, so every play answer is full
      // screen.
      EXPECT_TRUE(run.choice().m_bFullscreen);
    }
  }
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
