/*
 * Checks SongClockC, built from a ticks-per-second rate and a list of named tick markers, in both
 * directions. to_ticks reads text as plain ticks, seconds, m:ss[.mmm], or a marker name with a
 * signed offset; it returns an empty string on success or a message naming the problem. format
 * prints ticks as m:ss.mmm. The file also checks that parse_frame_rate keeps rates as exact
 * fractions and that frame_tick maps frame numbers to ticks.
 */
#include "authoring/song_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// At 2048 ticks a second, 48s is 98304 ticks and 1:05.250 is 65.25 × 2048 = 133632; markers are
// tick positions, so part B+2s is 131072 + 4096 = 135168.
const SongClockC QUIRN(2048.0, {{0, "intro"}, {32768, "part A"}, {131072, "part B"}, {140000, "x-2"}});

TEST(SongTime, ReadsEveryForm) {
  const struct {
    const char* m_sText;
    int32_t m_i32Ticks;
  } cases[] = {
      {"0", 0},
      {"98304", 98304},
      {"48s", 98304},
      {"48.5s", 99328},
      {"0.0001s", 0},
      {"1:05", 133120},
      {"1:05.250", 133632},
      {"61:00", 7495680},
      {"part B", 131072},
      {"part B+2s", 135168},
      {"part B + 1:00", 253952},
      {"part A-4096", 28672},
      {"intro-1s", -2048},
      // A sign inside a marker's name is part of it.
      {"x-2", 140000},
      {"x-2-2", 139998},
  };
  // Offsets after a marker may be ticks or any time form, with spaces allowed around the sign:
  // part B + 1:00 is 131072 + 122880 = 253952, and intro-1s goes below zero to -2048.
  for (const auto& c : cases) {
    int32_t ticks = -1;
    // Success is an empty string, and the result is written through the second argument; 0.0001s
    // is 0.2048 ticks and rounds to 0.
    EXPECT_EQ(QUIRN.to_ticks(c.m_sText, ticks), "") << c.m_sText;
    EXPECT_EQ(ticks, c.m_i32Ticks) << c.m_sText;
  }
}

// With odd, 2s is 4266.67 ticks and becomes 4267, while 0:03 is exactly 6400.
TEST(SongTime, RoundsSecondsToTheNearestTickHalvesAwayFromZero) {
  // 125 beats per minute, 4 units per beat: 2133.33 ticks a second.
  const SongClockC odd(256.0 * 125 * 4 / 60, {{1000, "m"}});
  // At 3 ticks a second each half second lands on half a tick: 0.5s is 1.5 → 2, 1.5s is 4.5 → 5,
  // and m-0.5s takes 1.5 → 2 from 10, giving 8, so negative offsets round away from zero too.
  const SongClockC three(3.0, {{10, "m"}});
  const struct {
    const SongClockC* m_pClock;
    const char* m_sText;
    int32_t m_i32Ticks;
  } cases[] = {
      {&odd, "1s", 2133},      {&odd, "2s", 4267},       {&odd, "0:03", 6400},
      {&three, "0.5s", 2},     {&three, "1.5s", 5},      {&three, "m-0.5s", 8},
  };
  for (const auto& c : cases) {
    int32_t ticks = -1;
    EXPECT_EQ(c.m_pClock->to_ticks(c.m_sText, ticks), "") << c.m_sText;
    EXPECT_EQ(ticks, c.m_i32Ticks) << c.m_sText;
  }
}

TEST(SongTime, NamesWhatIsWrong) {
  const SongClockC no_tempo(0.0, {{512, "drop"}});
  const SongClockC no_markers(2048.0, {});
  // 2000000s is 4096000000 ticks, above the int32_t maximum of 2147483647, and so is 99999999999
  // read as plain ticks; 1:5, with one seconds digit, and 1:60 are refused, as are a leading
  // minus, an exponent and a bare leading dot.
  const struct {
    const SongClockC* m_pClock;
    const char* m_sText;
    const char* m_sProblem;  // part of the answer
  } cases[] = {
      {&QUIRN, "part C", "\"part C\" is neither a time"},
      {&QUIRN, "part C", "markers: \"intro\" at 0, \"part A\" at 32768, \"part B\" at 131072"},
      {&QUIRN, "1:5", "\"1:5\" is neither a time"},
      {&QUIRN, "1:60", "is neither a time"},
      {&QUIRN, "-5", "is neither a time"},
      {&QUIRN, "1e3", "is neither a time"},
      {&QUIRN, ".5s", "is neither a time"},
      {&QUIRN, "part B+2x", "\"2x\" after marker \"part B\" is no duration"},
      {&QUIRN, "2000000s", "lies beyond the ticks a composition can count"},
      {&QUIRN, "99999999999", "lies beyond"},
      {&no_tempo, "1s", "beats per minute or units per beat are 0; give ticks"},
      {&no_tempo, "drop+1s", "give ticks"},
      {&no_tempo, "nothing", "(markers: \"drop\" at 512)"},
      {&no_markers, "x", "(markers: none)"},
  };
  for (const auto& c : cases) {
    // Starting at 7 shows that a refused text leaves the output untouched.
    int32_t ticks = 7;
    const std::string problem = c.m_pClock->to_ticks(c.m_sText, ticks);
    EXPECT_NE(problem.find(c.m_sProblem), std::string::npos) << c.m_sText << ": " << problem;
    EXPECT_EQ(ticks, 7) << c.m_sText;
  }
  // Numbers and markers still work without a tempo where they need none.
  int32_t ticks = 0;
  // drop at 512 plus 100 plain ticks gives 612.
  EXPECT_EQ(no_tempo.to_ticks("drop+100", ticks), "");
  EXPECT_EQ(ticks, 612);
}

TEST(SongTime, FormatsMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(QUIRN.format(0), "0:00.000");
  EXPECT_EQ(QUIRN.format(133632), "1:05.250");
  EXPECT_EQ(QUIRN.format(-2048), "-0:01.000");
  // One tick past an hour is under half a millisecond, so this prints 60:00.000, and minutes do
  // not roll over into hours; with a zero rate, format returns ?.
  EXPECT_EQ(QUIRN.format(2048 * 3600 + 1), "60:00.000");
  EXPECT_EQ(SongClockC(0.0, {}).format(100), "?");
}

// Decimals become reduced fractions: 23.976 is 23976/1000 = 2997/125, and 60/2 becomes 30/1. Zero,
// a zero denominator, a sign, words, a lone dot at either end, seven decimal places, 2^32 and a
// missing denominator are all refused.
TEST(FrameRate, ReadsDecimalsAndFractionsExactly) {
  const struct {
    const char* m_sText;
    int64_t m_i64Num;  // 0: refused
    int64_t m_i64Den;
  } cases[] = {
      {"30", 30, 1},          {"29.97", 2997, 100}, {"30000/1001", 30000, 1001}, {"0.25", 1, 4},
      {"60/2", 30, 1},        {"23.976", 2997, 125}, {"0", 0, 0},                {"0.0", 0, 0},
      {"1/0", 0, 0},          {"-5", 0, 0},          {"fast", 0, 0},             {"2.", 0, 0},
      {".5", 0, 0},           {"1.1234567", 0, 0},   {"4294967296", 0, 0},       {"30/", 0, 0},
  };
  for (const auto& c : cases) {
    FrameRateC rate;
    EXPECT_EQ(parse_frame_rate(c.m_sText, rate), c.m_i64Num != 0) << c.m_sText;
    if (c.m_i64Num == 0) continue;
    EXPECT_EQ(rate.m_i64Num, c.m_i64Num) << c.m_sText;
    EXPECT_EQ(rate.m_i64Den, c.m_i64Den) << c.m_sText;
  }
}

TEST(FrameRate, FrameTicksNeverDrift) {
  // 2048 ticks a second: frame k at 30000/1001 is floor(k x 2048 x 1001 / 30000).
  const struct {
    const char* m_sRate;
    int64_t m_i64Frame;
    int64_t m_i64Tick;
  } cases[] = {
      {"30000/1001", 0, 0},      {"30000/1001", 1, 68},        {"30000/1001", 1000, 68334},
      {"30000/1001", 100000, 6833493},
      {"29.97", 1000, 68335},    {"29.97", 100000, 6833500},
      {"0.25", 0, 0},            {"0.25", 1, 8192},            {"0.25", 1000, 8192000},
      {"0.25", 100000, 819200000},
  };
  for (const auto& c : cases) {
    FrameRateC rate;
    ASSERT_TRUE(parse_frame_rate(c.m_sRate, rate));
    // 29.97 and 30000/1001 already differ at frame 1000 (68335 against 68334, since 1000 × 2048 ×
    // 100 / 2997 = 68335.002) and by 7 ticks at frame 100000.
    EXPECT_EQ(QUIRN.frame_tick(0, c.m_i64Frame, rate), c.m_i64Tick) << c.m_sRate << " frame " << c.m_i64Frame;
    // The first argument is a start tick, added unchanged to each result.
    EXPECT_EQ(QUIRN.frame_tick(500, c.m_i64Frame, rate), 500 + c.m_i64Tick) << c.m_sRate << " frame " << c.m_i64Frame;
  }
}

}  // namespace
