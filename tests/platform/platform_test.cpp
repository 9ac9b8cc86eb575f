/*
 * Tests the platform layer: message boxes written to stderr when headless, the debug-output sink
 * with its 255-character cut, and the clock counter. The debug test collects texts in a global
 * vector through capture_debug and removes the sink before asserting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/environment.h"
#include "platform/message_box.h"

namespace {

std::vector<std::string> g_rDebugTexts;
void capture_debug(const char* text) { g_rDebugTexts.emplace_back(text); }

TEST(MessageBox, HeadlessBoxesGoToStderrAndReturn) {
  // With this variable set, the box is expected to print "title: text" and a newline to stderr and
  // return without waiting for a user.
  set_environment("KALINDRO_HEADLESS", "1");
  testing::internal::CaptureStderr();
  show_message_box("Fatal Error", "Invalid command-line parameters.", MessageIconE::WARNING);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: Invalid command-line parameters.\n");
}

TEST(DebugOutput, SinkReceivesFormattedTextsCutTo255) {
  g_rDebugTexts.clear();
  set_debug_sink(capture_debug);
  // 7 >> 16 is 0 and 7 & 0xffff is 7, which gives "API version: 0.7".
  debug_printf("API version: %d.%d\n", 7 >> 16, 7 & 0xffff);
  // Formats 400 characters, of which the sink must receive exactly 255.
  debug_printf("%s", std::string(400, 'x').c_str());
  debug_output("Failed.\n");
  set_debug_sink(nullptr);
  ASSERT_EQ(g_rDebugTexts.size(), 3u);
  EXPECT_EQ(g_rDebugTexts[0], "API version: 0.7\n");
  EXPECT_EQ(g_rDebugTexts[1].size(), 255u);
  EXPECT_EQ(g_rDebugTexts[2], "Failed.\n");
}

TEST(Clock, CountsForwardAtItsFrequency) {
  const int64_t a = clock_counter();
  const int64_t b = clock_counter();
  EXPECT_LE(a, b);
  // Linux counts nanoseconds, Windows' performance counter usually 10 MHz:
  // at least microseconds either way.
  EXPECT_GE(clock_frequency(), 1000000);
}

}  // namespace
