/*
 * Checks choose_display_mode against short lists of modes. The expected result is the index of the
 * first mode after index 0 whose depth equals the request and whose width and height both reach
 * it. When no such mode exists, the result is -1. Each case is named after the rule it pins down.
 */
#include "opengl/display_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets only the size and depth; every other field keeps DisplayModeC's default.
DisplayModeC mode(int w, int h, int bpp) {
  DisplayModeC m;
  m.m_i32Width = w;
  m.m_i32Height = h;
  m.m_i32BitsPerPixel = bpp;
  return m;
}

struct ChoiceCaseC {
  std::string m_sName;
  std::vector<DisplayModeC> m_rModes;
  int m_i32Width;
  int m_i32Height;
  int m_i32Bits;
  int m_i32Expected;
};

TEST(DisplayModeChoice, FirstLaterModeWithSameDepthAndRoomEnough) {
  const std::vector<ChoiceCaseC> cases = {
      {"640x480 only at 16 bits: 800x600 at 32",
       {mode(320, 200, 8), mode(640, 480, 16), mode(800, 600, 32), mode(1024, 768, 32)}, 640, 480, 32, 2},
      {"exact fit wins over a larger later one",
       {mode(320, 200, 8), mode(640, 480, 32), mode(800, 600, 32)}, 640, 480, 32, 1},
      {"index 0 is never a candidate, even when it fits exactly",
       {mode(640, 480, 32), mode(1024, 768, 32)}, 640, 480, 32, 1},
      {"a single mode is never chosen", {mode(1280, 1024, 24)}, 640, 480, 24, -1},
      {"both sizes must reach the request",
       {mode(320, 200, 8), mode(1024, 400, 32), mode(600, 800, 32), mode(640, 480, 32)}, 640, 480, 32, 3},
      {"no mode of that depth", {mode(320, 200, 8), mode(800, 600, 16)}, 640, 480, 32, -1},
      {"negative request compares unsigned: nothing is that large",
       {mode(320, 200, 8), mode(800, 600, 32)}, -1, 480, 32, -1},
      {"empty list", {}, 640, 480, 32, -1},
  };
  // The case name is streamed into the failure message, so a failing row says which rule broke.
  for (const ChoiceCaseC& c : cases) {
    EXPECT_EQ(choose_display_mode(c.m_rModes, c.m_i32Width, c.m_i32Height, c.m_i32Bits), c.m_i32Expected)
        << c.m_sName;
  }
}

}  // namespace
