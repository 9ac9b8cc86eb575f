/*
 * Tests for PlayerC, covering the conversion between ticks and milliseconds, the timer and music
 * clocks under pause and seek, the run loop, device start-up and the failure boxes, the
 * first-frame report, the sound trace and the registry after init. The PlayerTest fixture
 * registers the null device class, inits a windowed player, routes message boxes into g_rBoxes and
 * installs a clock that moves 100 ms on each time it is read. load() then builds a project in
 * memory with project_bytes and loads it. Tests watch the NullDeviceC counters, which they reach
 * through the production's device list.
 */
#include "player/player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_test_support.h"
#include "platform/message_box.h"
#include "player/run_session.h"
#include "support/byte_builder.h"
#include "support/fake_audio_output.h"
#include "support/null_device.h"
#include "support/temp_dir.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"

namespace {

// Every message box shown while capture_box is the sink lands here as "caption|text". Each test
// clears it before it sets the sink.
std::vector<std::string> g_rBoxes;
// The time sources return nanoseconds. The widening to int64_t comes before the multiply, because
// 5000 ms is already 5e9 ns and that does not fit in 32 bits.
int64_t ns(int ms) { return int64_t{ms} * 1000000; }
void capture_box(const char* caption, const char* text) { g_rBoxes.push_back(std::string(caption) + "|" + text); }

// A project of `drivers` device-driver chunks and a composition of `length`
// ticks at 120 bpm and 4 units per beat (2048 ticks a second).
std::vector<uint8_t> project_bytes(int drivers, int32_t length) {
  // The project starts with the signature and has one driver chunk per requested driver, followed
  // by a chunk that wraps the composition.
  ByteBuilderC b;
  b.signature();
  // Each driver chunk becomes one entry in the device list, in order, so driver(0) and driver(1)
  // are the first and second chunks.
  for (int i = 0; i < drivers; ++i)
    b.chunk(0x5000, 0x10001, ByteBuilderC().u32(0).u32(10000).str("OpenGL Device Driver"));
  // The 320 and 200 here are the layout size that DevicesStartInListOrderWithTheLayoutSize and the
  // full-screen failure case expect the device to be initialised with.
  b.chunk(0x2000, 0x10001,
          ByteBuilderC().chunk(0x1000, 1,
                               ByteBuilderC().str("Main").i32(320).i32(200).i32(length).i32(120).i32(4).i32(4).i32(2)));
  return b.bytes();
}

class PlayerTest : public ::testing::Test {
 protected:
  // The null device descriptor must be in the registry before init. The sink is set first so that
  // any box shown during init is captured too.
  void SetUp() override {
    g_rBoxes.clear();
    set_message_sink(capture_box);
    m_rPlayer.get_registry().add_descriptor(&g_rNullDeviceDesc);
    m_rPlayer.init(nullptr, false);
    // Each clock reading moves 100 ms on.
    m_rPlayer.set_time_source([this] { return ns(m_i32Now += 100); });
  }
  void TearDown() override { set_message_sink(nullptr); }

  // The bytes are kept in m_rBytes, which lives as long as the fixture's player. A return value of
  // 0 from load_from_memory is what the test treats as success.
  void load(int drivers, int32_t length) {
    m_rBytes = project_bytes(drivers, length);
    ASSERT_EQ(m_rPlayer.load_from_memory(m_rBytes.data(), m_rBytes.size()), 0u);
  }
  // This casts without a check, because these tests expect every driver in the list to be a
  // NullDeviceC.
  NullDeviceC* driver(int i) {
    return static_cast<NullDeviceC*>(m_rPlayer.get_production().get_device_list()->get_driver(i));
  }

  PlayerC m_rPlayer;
  std::vector<uint8_t> m_rBytes;
  // The clock starts at 5000 ms so that positions are seen to count from start_clock and not from
  // zero. For example, start_clock reads 5100 and the next reading gives 5200, a position of 100.
  int m_i32Now = 5000;
};

// At 2048 ticks a second, 70000 ms times 2.048 gives 143360 and 140000 ms gives the full length of
// 286720.
TEST_F(PlayerTest, TicksFollowTheMusicPosition) {
  load(1, 286720);
  EXPECT_EQ(m_rPlayer.ticks_at(70000), 143360);
  EXPECT_EQ(m_rPlayer.ticks_at(140000), 286720);
  EXPECT_EQ(m_rPlayer.ticks_at(1), 2);  // 2.048 truncated
}

// Once 800 ms is added, the next reading is 5100 + 100 + 800 + 100 = 6100, which is 1000 ms after
// the start, or 2048 ticks. After the seek, one more reading adds 100, so the position shows 3100.
TEST_F(PlayerTest, TimerClockCountsFromStartClock) {
  load(1, 20480);
  m_rPlayer.start_clock();  // reads 5100
  EXPECT_EQ(m_rPlayer.get_position_ms(), 100);
  m_i32Now += 800;  // the next reading is 1000 ms after the start
  EXPECT_EQ(m_rPlayer.ticks_at(m_rPlayer.get_position_ms()), 2048);
  m_rPlayer.seek_clock(3000);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 3100);
}

// ms_at returns the smallest millisecond whose tick count reaches the given ticks. For 3 ticks, 1
// ms gives only 2.048 and 2 ms gives 4.096, so the answer is 2. For 2049 ticks, 1000 ms gives
// exactly 2048, so the answer is 1001. Negative ticks give 0.
TEST_F(PlayerTest, MillisecondsOfATickAreTheFirstThatReachIt) {
  load(1, 286720);  // 2.048 ticks a millisecond
  const struct {
    int32_t m_i32Ticks;
    int m_i32Ms;
  } rows[] = {{0, 0}, {-5, 0}, {1, 1}, {2, 1}, {3, 2}, {2048, 1000}, {2049, 1001}, {143360, 70000}};
  for (const auto& row : rows) {
    EXPECT_EQ(m_rPlayer.ms_at(row.m_i32Ticks), row.m_i32Ms) << row.m_i32Ticks;
  }
}

// Pause and seek on the timer clock: every change shows at the next reading.
TEST_F(PlayerTest, TimerClockPausesAndSeeksExactly) {
  load(1, 20480);
  // This clock does not advance when read, so time moves only where the test adds to m_i32Now.
  m_rPlayer.set_time_source([this] { return ns(m_i32Now); });
  m_rPlayer.start_clock();
  m_i32Now += 500;
  EXPECT_EQ(m_rPlayer.get_position_ms(), 500);
  m_rPlayer.pause_clock();
  m_i32Now += 700;
  EXPECT_TRUE(m_rPlayer.is_clock_paused());
  EXPECT_EQ(m_rPlayer.get_position_ms(), 500);
  m_rPlayer.seek_clock(2000);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 2000);
  // A seek before the start is clamped to position 0.
  m_rPlayer.seek_clock(-300);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 0);
  m_rPlayer.pause_clock();  // twice is harmless
  m_rPlayer.resume_clock();
  // Resuming does not move the position. Only later clock time adds to it.
  EXPECT_EQ(m_rPlayer.get_position_ms(), 0);
  m_i32Now += 250;
  EXPECT_EQ(m_rPlayer.get_position_ms(), 250);
  m_rPlayer.seek_clock(1000);
  m_i32Now += 10;
  EXPECT_EQ(m_rPlayer.get_position_ms(), 1010);
}

// The player's clock with music on a device that takes buffers when the
// test says, and the same fake clock for the music and the timer.
TEST_F(PlayerTest, MusicClockIsSmoothAndPausesAndSeeksExactly) {
  const std::vector<uint8_t> music = read_file_bytes(std::string(KALINDRO_TEST_DATA_DIR) + "/ding.mp3");
  load(1, 20480);
  FakeAudioOutputC output;
  FakeClockC clock;
  // The fake output consumes a buffer only when take_buffer is called. Both the music and the
  // player read the same FakeClockC.
  m_rPlayer.get_music().get_library().set_output(&output);
  m_rPlayer.set_time_source(clock.source());
  m_rPlayer.set_music_data(music.data(), static_cast<int>(music.size()));
  // The session is created before open_music and reset at the end, so the session owns the music's
  // lifetime during the test.
  auto session = std::make_unique<RunSessionC>(m_rPlayer);
  ASSERT_TRUE(m_rPlayer.open_music());
  m_rPlayer.start_clock();
  // Each buffer is 1024 frames at 44.1 kHz, which is about 23.22 ms.
  const double buffer_ms = 1024 * 1000.0 / 44100.0;
  double next_take = 0.0;
  // run_for steps the fake clock to each buffer due before the end time and takes that buffer
  // there, then settles the clock on the end time. next_take carries over between calls, so
  // buffers keep a steady rhythm.
  auto run_for = [&](double ms) {
    const double end = clock.m_i64Ns / 1e6 + ms;
    for (; next_take <= end; next_take += buffer_ms) {
      clock.set_ms(next_take);
      output.take_buffer();
    }
    clock.set_ms(end);
  };
  auto to_next_buffer = [&] { run_for(next_take - clock.m_i64Ns / 1e6); };
  clock.set_ms(0.0);
  int previous = m_rPlayer.get_position_ms();
  // The frames are 16.7 ms apart while buffers arrive about every 23 ms. Each step must still be
  // within 1 ms of 16.7, so the position has to move between buffers, not jump with them.
  for (int frame = 0; frame < 60; ++frame) {
    run_for(1000.0 / 60.0);
    const int now = m_rPlayer.get_position_ms();
    ASSERT_NEAR(now - previous, 16.7, 1.0) << "frame " << frame;
    previous = now;
  }
  m_rPlayer.pause_clock();
  const int paused = m_rPlayer.get_position_ms();
  EXPECT_NEAR(paused, previous, 1);
  run_for(300.0);
  EXPECT_EQ(m_rPlayer.get_position_ms(), paused);
  m_rPlayer.seek_clock(1500);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 1500);
  m_rPlayer.resume_clock();
  EXPECT_EQ(m_rPlayer.get_position_ms(), 1500);
  to_next_buffer();  // the first buffer from 1500 goes over
  run_for(10.0);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 1510);
  m_rPlayer.seek_clock(400);
  EXPECT_EQ(m_rPlayer.get_position_ms(), 400);
  session.reset();  // stops and closes the music
  EXPECT_FALSE(output.is_open());
}

// The player's first 100 ms reading starts the clock. Later readings put song time at 100, 200 and
// so on, and every frame before the 1000 ms length is flushed on driver 0 only.
TEST_F(PlayerTest, RunDrawsUntilTheLengthWithTheFirstDevice) {
  // 2048 ticks = 1 s: the frames at 100, 200, ... 900 ms song time are drawn.
  load(2, 2048);
  NullDeviceC* first = driver(0);
  NullDeviceC* second = driver(1);
  int first_flushes = -1;
  int second_flushes = -1;
  // The loop releases the drivers at its end: watch them from the clock.
  EXPECT_EQ(first->m_i32Inits, 0);
  // Each clock reading takes a snapshot of both flush counters, so the last snapshot holds the
  // counts from just before the drivers were released.
  m_rPlayer.set_time_source([&, this] {
    first_flushes = first->m_i32Flushes;
    second_flushes = second->m_i32Flushes;
    return ns(m_i32Now += 100);
  });
  EXPECT_EQ(m_rPlayer.run(), 0);
  EXPECT_EQ(first_flushes, 9);
  EXPECT_EQ(second_flushes, 0);
  EXPECT_EQ(m_rPlayer.get_production().get_device_list()->get_count(), 0);  // released at the end
  EXPECT_TRUE(g_rBoxes.empty());
}

// Start-up timing: told once, after the first frame reached the device, with
// the phases in order; a run that draws no frame tells nothing.
TEST_F(PlayerTest, FirstFrameIsReportedOnceWithItsPhasesInOrder) {
  // Each length gets a fresh PlayerC. A length of 0 draws no frame, so the callback must never
  // fire in that case.
  for (const int32_t length : {2048, 0}) {
    SCOPED_TRACE(length);
    PlayerC player;
    player.get_registry().add_descriptor(&g_rNullDeviceDesc);
    player.init(nullptr, false);
    const std::vector<uint8_t> bytes = project_bytes(1, length);
    ASSERT_EQ(player.load_from_memory(bytes.data(), bytes.size()), 0u);
    auto* device = static_cast<NullDeviceC*>(player.get_production().get_device_list()->get_driver(0));
    int calls = 0;
    int flushes_then = -1;
    PlayerC::RunStartTimesC times;
    player.set_first_frame_callback([&](const PlayerC::RunStartTimesC& t) {
      ++calls;
      // If flushes_then is 1, the callback ran after the first frame reached the device and before
      // the second one did.
      flushes_then = device->m_i32Flushes;
      times = t;
    });
    int now = 5000;
    player.set_time_source([&] { return ns(now += 100); });
    EXPECT_EQ(player.run(), 0);
    if (length == 0) {
      EXPECT_EQ(calls, 0);
      continue;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(flushes_then, 1);
    // The four phase times must be set and must not decrease in the order begun, music open,
    // ready, shown.
    EXPECT_GT(times.m_i64Begun, 0);
    EXPECT_LE(times.m_i64Begun, times.m_i64MusicOpen);
    EXPECT_LE(times.m_i64MusicOpen, times.m_i64Ready);
    EXPECT_LE(times.m_i64Ready, times.m_i64Shown);
  }
}

TEST_F(PlayerTest, LengthZeroDrawsNoFrame) {
  load(1, 0);
  NullDeviceC* device = driver(0);
  int flushes = -1;
  m_rPlayer.set_time_source([&, this] {
    flushes = device->m_i32Flushes;
    return ns(m_i32Now += 100);
  });
  EXPECT_EQ(m_rPlayer.run(), 0);
  EXPECT_EQ(flushes, 0);
}

// Every device in the list is initialised once, with the layout's 320 x 200. start() returns only
// the first device. The windowed mode value recorded here is 2, against 3 in the full-screen case
// of PlayerStart.
TEST_F(PlayerTest, DevicesStartInListOrderWithTheLayoutSize) {
  load(2, 0);
  NullDeviceC* first = driver(0);
  NullDeviceC* second = driver(1);
  RunSessionC session(m_rPlayer);
  ASSERT_TRUE(session.is_begun());
  EXPECT_EQ(session.start(), first);
  EXPECT_EQ(first->m_i32Inits, 1);
  EXPECT_EQ(second->m_i32Inits, 1);
  EXPECT_EQ(first->m_i32InitMode, 2);
  EXPECT_EQ(first->m_i32InitWidth, 320);
  EXPECT_EQ(first->m_i32InitHeight, 200);
  EXPECT_NE(first->m_pHost, nullptr);
}

struct StartFailureCaseC {
  bool m_bFullscreen;
  const char* m_sBox;
};

// This test has no fixture, so each case sets the sink itself and clears it again. A failing
// device init makes run return -1 and show exactly one box, whose text names the mode that was
// tried.
TEST(PlayerStart, AFailingDeviceEndsTheRunWithItsBox) {
  const StartFailureCaseC cases[] = {
      {false, "Error|Could not initialise graphics device (init windowed)."},
      {true, "Error|Could not initialise graphics device (init fullscreen)."},
  };
  for (const StartFailureCaseC& c : cases) {
    g_rBoxes.clear();
    set_message_sink(capture_box);
    PlayerC player;
    player.get_registry().add_descriptor(&g_rNullDeviceDesc);
    player.init(nullptr, c.m_bFullscreen);
    const std::vector<uint8_t> bytes = project_bytes(1, 2048);
    ASSERT_EQ(player.load_from_memory(bytes.data(), bytes.size()), 0u);
    auto* device = static_cast<NullDeviceC*>(player.get_production().get_device_list()->get_driver(0));
    // Forces the device's init to fail.
    device->m_bInitSucceeds = false;
    EXPECT_EQ(player.run(), -1);
    EXPECT_EQ(g_rBoxes, std::vector<std::string>{c.m_sBox});
    // Full screen with no size chosen uses the composition's.
    if (c.m_bFullscreen) {
      EXPECT_EQ(device->m_i32InitMode, 3);
      EXPECT_EQ(device->m_i32InitWidth, 320);
    }
    set_message_sink(nullptr);
  }
}

// A run that fails at the graphics device leaves the player to be destroyed;
// the sound trace ends with the calls that opened the music.
TEST(PlayerStart, AFailedRunWritesNoClosingCallsToTheTrace) {
  const std::vector<uint8_t> ding = read_file_bytes(std::string(KALINDRO_TEST_DATA_DIR) + "/ding.mp3");
  const struct {
    const char* what;
    bool music;
    std::vector<std::string> calls;  // the start of each traced line
  } cases[] = {
      {"no music", false, {"Called: FSOUND_Init("}},
      {"music from memory", true, {"Called: FSOUND_Init(", "Called: FSOUND_Stream_OpenFile("}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirC dir;
    const std::string trace = dir.file("trace.txt");
    {
      ScopedEnvC traced("KALINDRO_SOUND_TRACE", trace.c_str());
      PlayerC player;
      player.get_registry().add_descriptor(&g_rNullDeviceDesc);
      player.init(nullptr, false);
      if (c.music) player.set_music_data(ding.data(), static_cast<int>(ding.size()));
      const std::vector<uint8_t> bytes = project_bytes(1, 2048);
      ASSERT_EQ(player.load_from_memory(bytes.data(), bytes.size()), 0u);
      static_cast<NullDeviceC*>(player.get_production().get_device_list()->get_driver(0))->m_bInitSucceeds = false;
      set_message_sink(capture_box);
      EXPECT_EQ(player.run(), -1);
      set_message_sink(nullptr);
    }
    const std::vector<uint8_t> written = read_file_bytes(trace);
    std::vector<std::string> lines;
    std::string text(written.begin(), written.end());
    // This splits the trace on newlines. A final newline adds no empty line, because the loop
    // stops once start reaches the end of the text.
    for (size_t start = 0, end = 0; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), c.calls.size()) << text;
    // rfind with a start position of 0 returns 0 only when the line begins with the expected call.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.calls[i], 0), 0u) << lines[i];
  }
}

TEST(PlayerStart, RunWithoutAProductionFails) {
  PlayerC player;
  // With its production released, the player has nothing to run and returns -1.
  player.get_production().release_all();
  EXPECT_EQ(player.run(), -1);
}

}  // namespace

namespace {

// Without any audio device the music box shows, and the production still
// plays to its end on the timer clock.
TEST_F(PlayerTest, NoAudioDeviceShowsTheBoxAndPlaysSilently) {
  std::vector<uint8_t> music(64, 0xff);
  m_rPlayer.set_music_data(music.data(), static_cast<int>(music.size()));
  load(1, 2048);
  NullDeviceC* device = driver(0);
  int flushes = -1;
  m_rPlayer.set_time_source([&, this] {
    flushes = device->m_i32Flushes;
    return ns(m_i32Now += 100);
  });
  // An unknown SDL audio driver makes opening the output fail. After the run the variable is set
  // to "dummy" for the tests that follow.
  setenv("SDL_AUDIODRIVER", "bogus", 1);
  const int result = m_rPlayer.run();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_rBoxes, std::vector<std::string>{"FMOD Error|Error initializing output device."});
  // There are still 9 flushes, as in a run without music, so playback fell back to the timer
  // clock.
  EXPECT_EQ(flushes, 9);
}

}  // namespace

namespace {

// The scene classes come from the player itself, after whatever the
// registry already holds, so modules and built-in classes are found first.
TEST(PlayerInit, RegistersTheThreeSceneClassesLast) {
  PlayerC player;
  ClassRegistryC& registry = player.get_registry();
  registry.add_descriptor(&g_rNullDeviceDesc);
  ASSERT_TRUE(player.init(nullptr, false));
  // One descriptor was added before init and init adds three more, so the scene classes sit at
  // indexes 1 to 3. Each one must also be able to create an object, which is released straight
  // away.
  ASSERT_EQ(registry.get_descriptor_count(), 4);
  const struct {
    ClassKeyC m_rId;
    int m_iKind;
    uint32_t m_ui32Family;
    const char* m_sName;
  } expected[] = {{{0, 11}, 5, 0x02000000, "Scene"},
                  {{0, 12}, 4, 0x02000001, "Scene to Image"},
                  {{0, 10}, 1, 0x01000000, "Scene Effect"}};
  for (int i = 0; i < 3; ++i) {
    const PluginClass::ClassDescC* desc = registry.get_descriptor(i + 1);
    EXPECT_EQ(desc->get_class_id(), expected[i].m_rId);
    EXPECT_EQ(desc->get_kind(), expected[i].m_iKind);
    EXPECT_EQ(desc->get_family_id(), ClassFamilyIdC(expected[i].m_ui32Family));
    EXPECT_STREQ(desc->get_name(), expected[i].m_sName);
    PluginObjectC* object = registry.create_object(expected[i].m_rId);
    ASSERT_NE(object, nullptr);
    object->release();
  }
}

}  // namespace
