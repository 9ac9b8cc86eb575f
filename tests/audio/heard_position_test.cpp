// The playback position as the frame being heard, on a device that takes
// buffers at a pace the test sets and a clock the test moves.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/sound_library.h"
#include "audio_test_support.h"
#include "support/fake_audio_output.h"

namespace {

constexpr double BUFFER_MS = 1024 * 1000.0 / 44100.0;  // 23.22
constexpr double FRAME_MS = 1000.0 / 60.0;

// The library on a fake device and clock, playing the test sound.
class HeardPositionTest : public testing::Test {
 protected:
  void start(int latency_frames = 1024) {
    m_pOutput = std::make_unique<FakeAudioOutputC>(latency_frames);
    m_rLibrary.set_output(m_pOutput.get());
    m_rLibrary.set_clock(m_rClock.source());
    ASSERT_TRUE(m_rLibrary.init(44100, 32, 0));
    m_rBytes = ding_bytes();
    m_pStream = m_rLibrary.stream_open_file(m_rBytes.data(), SOUND_MODE_MEMORY, static_cast<int>(m_rBytes.size()));
    ASSERT_NE(m_pStream, nullptr);
    m_rClock.set_ms(m_dNextTakeMs);
    ASSERT_EQ(m_rLibrary.stream_play(SOUND_FREE_CHANNEL, m_pStream), 0);
  }
  // Moves the clock on to `ms`, the device taking a buffer at every step of
  // its pace on the way.
  void run_to(double ms) {
    for (; m_dNextTakeMs <= ms; m_dNextTakeMs += m_dPaceMs) {
      m_rClock.set_ms(m_dNextTakeMs);
      m_pOutput->take_buffer();
    }
    m_rClock.set_ms(ms);
  }
  int position() { return m_rLibrary.stream_get_time(m_pStream); }

  FakeClockC m_rClock;
  std::unique_ptr<FakeAudioOutputC> m_pOutput;  // declared first: outlives the library
  SoundLibraryC m_rLibrary;
  std::vector<uint8_t> m_rBytes;
  SoundStreamC* m_pStream = nullptr;
  double m_dPaceMs = BUFFER_MS;
  double m_dNextTakeMs = 1000.0;
};

TEST_F(HeardPositionTest, ReadAt60HzThePositionAdvancesAFrameEveryFrame) {
  // Device paces: exact, SDL's dummy driver as measured (a little slow), a
  // device a little fast. The readings run past the end of the sound.
  for (const double pace : {BUFFER_MS, 23.26, 22.9}) {
    SCOPED_TRACE(pace);
    m_rLibrary.close();
    m_dPaceMs = pace;
    m_dNextTakeMs = 1000.0;
    start();
    run_to(1000.0);
    int previous = position();
    EXPECT_EQ(previous, 0);  // the first buffer has just gone over
    for (int frame = 1; frame <= 180; ++frame) {
      run_to(1000.0 + frame * FRAME_MS);
      const int now = position();
      ASSERT_NEAR(now - previous, FRAME_MS, 1.0) << "frame " << frame;
      previous = now;
    }
    // Song time stays within a buffer of what the device took, less what it
    // still holds.
    const double handed_ms = m_rLibrary.stream_get_handed_frames(m_pStream) * 1000.0 / 44100.0;
    EXPECT_NEAR(previous, handed_ms - BUFFER_MS, BUFFER_MS);
    EXPECT_GT(previous, DING_LENGTH_MS);
  }
}

TEST_F(HeardPositionTest, TheLatencyIsSubtractedAndTheClockWaitsForALateBuffer) {
  const struct {
    int m_i32Latency;
    int m_i32After5Ms;   // 10 buffers handed over, 5 ms later
    int m_i32After40Ms;  // no new buffer 40 ms later: held at one buffer on
  } rows[] = {
      // (10240 + 220 - 1024) frames = 213.9 ms; (10240 + 1024 - 1024) = 232.2 ms.
      {1024, 213, 232},
      {4096, 144, 162},
      {0, 237, 255},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_i32Latency);
    m_rLibrary.close();
    m_dPaceMs = BUFFER_MS;
    m_dNextTakeMs = 1000.0;
    start(row.m_i32Latency);
    // Before the first buffer is heard the position holds at the start.
    EXPECT_EQ(position(), 0);
    run_to(1000.0 + 9 * BUFFER_MS + 1e-6);
    ASSERT_EQ(m_rLibrary.stream_get_handed_frames(m_pStream), 10240);
    m_rClock.advance_ms(5.0);
    EXPECT_EQ(position(), row.m_i32After5Ms);
    m_rClock.advance_ms(35.0);
    EXPECT_EQ(position(), row.m_i32After40Ms);
    m_rClock.advance_ms(100.0);
    EXPECT_EQ(position(), row.m_i32After40Ms);
  }
}

TEST_F(HeardPositionTest, SeekStopAndPlayNeverTakeThePositionBackOnTheirOwn) {
  start();
  run_to(1500.0);
  const int playing = position();
  EXPECT_NEAR(playing, 500, BUFFER_MS);

  // A seek shows at once, ahead or back, and holds until its sound is heard.
  const struct {
    int m_i32To;
  } seeks[] = {{1500}, {200}, {0}, {1999}, {60000}};
  for (const auto& seek : seeks) {
    SCOPED_TRACE(seek.m_i32To);
    run_to(m_dNextTakeMs);  // just after a buffer went over
    ASSERT_TRUE(m_rLibrary.stream_set_time(m_pStream, seek.m_i32To));
    EXPECT_EQ(position(), seek.m_i32To);
    m_rClock.advance_ms(10.0);  // no buffer yet
    EXPECT_EQ(position(), seek.m_i32To);
    run_to(m_dNextTakeMs + 10.0);  // one buffer, 10 ms ago
    EXPECT_EQ(position(), seek.m_i32To + 10);
    run_to(m_dNextTakeMs + 3 * BUFFER_MS);
  }
  // Odd times come back exactly too.
  ASSERT_TRUE(m_rLibrary.stream_set_time(m_pStream, 3));
  EXPECT_EQ(position(), 3);

  // Stopped, the position holds at what was heard, buffers or not.
  run_to(m_dNextTakeMs + 100.0);
  ASSERT_TRUE(m_rLibrary.stream_stop(m_pStream));
  const int stopped = position();
  EXPECT_GT(stopped, 3);
  run_to(m_dNextTakeMs + 200.0);
  EXPECT_EQ(position(), stopped);
  // Playing again goes on from there, never below it.
  ASSERT_EQ(m_rLibrary.stream_play(SOUND_FREE_CHANNEL, m_pStream), 0);
  EXPECT_EQ(position(), stopped);
  int previous = stopped;
  for (int frame = 0; frame < 30; ++frame) {
    run_to(m_dNextTakeMs + FRAME_MS);
    const int now = position();
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_GT(previous, stopped);
}

}  // namespace
