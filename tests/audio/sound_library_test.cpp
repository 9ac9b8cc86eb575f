/*
 * Checks SoundLibraryC directly: the text for each error code, opening streams from memory and
 * from files, the code left by each kind of bad input, channel allocation, the order of init and
 * close, and the playback position while playing, stopped and after seeks. Most tests read
 * get_error after a call to see which code that call left. record() wraps a DiskAudioC around one
 * library's whole lifetime, so that everything the device played can be read once the library is
 * closed. play_through() plays until the position is past the end and then stops. Recorded sounds
 * are trimmed of silence at both ends before they are compared.
 */
#include "audio/sound_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio_test_support.h"

namespace {

// Codes 0 to 19 each have their own text, and every other code, above or below, maps to "Unknown
// error". Texts are compared exactly, so the trailing space of code 12 counts.
TEST(SoundErrorText, EveryCodeHasItsText) {
  const struct {
    int m_i32Code;
    const char* m_pText;
  } rows[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
      {2, "This command failed because FSOUND_Init was not called"},
      {3, "Error initializing output device."},
      {4, "The output device is already in use and cannot be reused."},
      {5, "Playing the sound failed."},
      {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
      {7, "Error setting cooperative level for hardware."},
      {8, "Error creating hardware sound buffer."},
      {9, "File not found"},
      {10, "Unknown file format"},
      {11, "Error loading file"},
      {12, "Not enough memory "},
      {13, "The version number of this file format is not supported"},
      {14, "An invalid parameter was passed to this function"},
      {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
      {16, "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output."},
      {17, "Failed to allocate a new channel"},
      {18, "Recording not supported on this device"},
      {19, "Required Mediaplayer codec is not installed"},
      {20, "Unknown error"},
      {-1, "Unknown error"},
      {1000, "Unknown error"},
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(sound_error_text(row.m_i32Code), row.m_pText) << "code " << row.m_i32Code;
  }
}

TEST(SoundLibrary, OpensTheSameSoundFromMemoryAndFromAFile) {
  SoundLibraryC library;
  ASSERT_TRUE(library.init(44100, 32, 0));
  std::vector<uint8_t> bytes = ding_bytes();

  // The memory open passes mode 0x802B with the byte count; the path open passes 0x2B with length
  // 0.
  SoundStreamC* from_memory = library.stream_open_file(bytes.data(), 0x802B, static_cast<int>(bytes.size()));
  ASSERT_NE(from_memory, nullptr);
  EXPECT_EQ(library.get_error(), SOUND_ERR_NONE);
  std::fill(bytes.begin(), bytes.end(), 0);  // the stream keeps its own copy
  SoundStreamC* from_file = library.stream_open_file(ding_path().c_str(), 0x2B, 0);
  ASSERT_NE(from_file, nullptr);
  EXPECT_NE(from_file, from_memory);

  // Both streams must report the full length, even though the memory buffer was zeroed after its
  // open.
  EXPECT_EQ(library.stream_get_length_ms(from_memory), DING_LENGTH_MS);
  EXPECT_EQ(library.stream_get_length_ms(from_file), DING_LENGTH_MS);
  EXPECT_EQ(library.stream_get_time(from_memory), 0);
  EXPECT_EQ(library.stream_get_time(from_file), 0);

  // Starting in the middle of a frame: the decoder finds the next one.
  const std::vector<uint8_t> whole = ding_bytes();
  // Byte 8000 most likely falls inside an audio frame, so the stream must skip to the next frame
  // sync; the remaining sound is shorter but not empty.
  const std::vector<uint8_t> tail(whole.begin() + 8000, whole.end());
  SoundStreamC* resynced = library.stream_open_file(tail.data(), SOUND_MODE_MEMORY, static_cast<int>(tail.size()));
  ASSERT_NE(resynced, nullptr);
  EXPECT_GT(library.stream_get_length_ms(resynced), 0);
  EXPECT_LT(library.stream_get_length_ms(resynced), DING_LENGTH_MS);
}

TEST(SoundLibrary, DataThatDoesNotDecodeGivesNoStream) {
  TempDirC dir;
  const std::vector<uint8_t> ding = ding_bytes();
  const std::string text = "kalindro music stream test data without any frame sync in it. ";
  std::vector<uint8_t> prose;
  while (prose.size() < 8192) prose.insert(prose.end(), text.begin(), text.end());
  const std::vector<uint8_t> small = {'s', 'm', 'a', 'l', 'l'};
  // The ID3 tag and half of the header frame: no audio frame at all.
  const std::vector<uint8_t> tag_only(ding.begin(), ding.begin() + 300);
  dir.write("prose.mp3", prose);
  dir.write("empty.mp3", {});

  const struct {
    const char* m_pName;
    const void* m_pData;  // null: m_sPath is opened instead
    int m_i32Length;
    std::string m_sPath;
    int m_i32Error;
  } rows[] = {
      {"empty memory", ding.data(), 0, "", SOUND_ERR_FILE_FORMAT},
      {"five letters", small.data(), 5, "", SOUND_ERR_FILE_FORMAT},
      {"tag only", tag_only.data(), 300, "", SOUND_ERR_FILE_FORMAT},
      {"prose", prose.data(), static_cast<int>(prose.size()), "", SOUND_ERR_FILE_FORMAT},
      {"negative length", ding.data(), -1, "", SOUND_ERR_INVALID_PARAM},
      {"prose file", nullptr, 0, dir.file("prose.mp3"), SOUND_ERR_FILE_FORMAT},
      {"empty file", nullptr, 0, dir.file("empty.mp3"), SOUND_ERR_FILE_FORMAT},
      {"missing file", nullptr, 0, dir.file("missing.mp3"), SOUND_ERR_FILE_NOTFOUND},
#ifdef _WIN32  // a folder does not even open there
      {"directory", nullptr, 0, dir.path().string(), SOUND_ERR_FILE_NOTFOUND},
#else
      {"directory", nullptr, 0, dir.path().string(), SOUND_ERR_FILE_BAD},
#endif
  };
  // One library serves all rows, which shows that each failed open leaves it usable; the last open
  // below confirms it.
  SoundLibraryC library;
  ASSERT_TRUE(library.init(44100, 32, 0));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_pName);
    SoundStreamC* stream = row.m_pData
                               ? library.stream_open_file(row.m_pData, SOUND_MODE_MEMORY, row.m_i32Length)
                               : library.stream_open_file(row.m_sPath.c_str(), 0x2B, 0);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(library.get_error(), row.m_i32Error);
  }
  EXPECT_EQ(library.stream_open_file(nullptr, SOUND_MODE_MEMORY, 10), nullptr);
  EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  // The library is still fine afterwards.
  EXPECT_NE(library.stream_open_file(ding.data(), SOUND_MODE_MEMORY, static_cast<int>(ding.size())), nullptr);
}

TEST(SoundLibrary, PositionAdvancesWhilePlayingAndFreezesWhenStopped) {
  SoundLibraryC library;  // the tests' default driver: dummy, real-time pace
  ASSERT_TRUE(library.init(44100, 32, 0));
  SoundStreamC* stream = library.stream_open_file(ding_path().c_str(), 0x2B, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, stream), 0);

  int previous = 0;
  bool monotonic = true;
  // Every reading must be at or above the one before it; the flag accumulates across all polls
  // until 200 ms is reached.
  ASSERT_TRUE(wait_for_audio([&] {
    const int now = library.stream_get_time(stream);
    monotonic = monotonic && now >= previous;
    previous = now;
    return now >= 200;
  }));
  EXPECT_TRUE(monotonic);

  EXPECT_TRUE(library.stream_stop(stream));
  const int stopped_at = library.stream_get_time(stream);
  EXPECT_GE(stopped_at, 200);
  // On the real-time dummy driver, 100 ms is a few device buffers; the position must not move
  // while stopped.
  SDL_Delay(100);  // a few device buffers
  EXPECT_EQ(library.stream_get_time(stream), stopped_at);
  EXPECT_TRUE(library.stream_stop(stream));  // stopping a stopped stream is fine
  EXPECT_EQ(library.stream_get_time(stream), stopped_at);

  // Playing again goes on from there.
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, stream), 0);
  ASSERT_TRUE(wait_for_audio([&] { return library.stream_get_time(stream) > stopped_at; }));
}

TEST(SoundLibrary, SetTimeMovesThePositionToExactlyThatTime) {
  SoundLibraryC library;
  ASSERT_TRUE(library.init(44100, 32, 0));
  SoundStreamC* stream = library.stream_open_file(ding_path().c_str(), 0x2B, 0);
  ASSERT_NE(stream, nullptr);
  const struct {
    int m_i32Ms;
    bool m_bOk;
    int m_i32Reads;
  } rows[] = {
      {1000, true, 1000}, {0, true, 0},        {1500, true, 1500},
      {60000, true, 60000},  // past the end: silence from there
      {-5, false, 60000},    // refused, nothing moves
      {0, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_i32Ms);
    EXPECT_EQ(library.stream_set_time(stream, row.m_i32Ms), row.m_bOk);
    EXPECT_EQ(library.get_error(), row.m_bOk ? SOUND_ERR_NONE : SOUND_ERR_INVALID_PARAM);
    EXPECT_EQ(library.stream_get_time(stream), row.m_i32Reads);
  }
}

// Plays one stream of the test sound on SDL's disk driver, runs `play` on it
// and returns what the device played.
std::vector<int16_t> record(const std::function<void(SoundLibraryC&, SoundStreamC*)>& play, bool from_memory = true) {
  // Created before the library so SDL sees the disk settings at init. The library is closed inside
  // the inner block, so the recording is complete before samples() reads it.
  DiskAudioC disk;
  const std::vector<uint8_t> bytes = ding_bytes();
  {
    SoundLibraryC library;
    EXPECT_TRUE(library.init(44100, 32, 0));
    SoundStreamC* stream = from_memory
                               ? library.stream_open_file(bytes.data(), 0x802B, static_cast<int>(bytes.size()))
                               : library.stream_open_file(ding_path().c_str(), 0x2B, 0);
    EXPECT_NE(stream, nullptr);
    // A failed open is already reported by the EXPECT above; the recording is then just silence.
    if (stream) play(library, stream);
    library.close();
  }
  return disk.samples();
}

// Plays from the current position until the clock has passed the end.
void play_through(SoundLibraryC& library, SoundStreamC* stream, int start_ms = 0) {
  // Waits until the position is 100 ms past the end measured from start_ms; for start 0 that means
  // at least 2090 ms.
  const int channel = library.stream_play(SOUND_FREE_CHANNEL, stream);
  EXPECT_GE(channel, 0);
  EXPECT_TRUE(wait_for_audio([&] { return library.stream_get_time(stream) >= start_ms + DING_LENGTH_MS + 100; }));
  EXPECT_TRUE(library.stream_stop(stream));
}

// Counts non-zero values over both channels together, not frames.
int count_nonzero(const std::vector<int16_t>& samples) {
  return static_cast<int>(std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
}

TEST(SoundLibrary, PlaysTheWholeSoundFromMemoryAndFileAlike) {
  const std::vector<int16_t> memory = trim_silence(record([](SoundLibraryC& l, SoundStreamC* s) { play_through(l, s); }));
  const std::vector<int16_t> file =
      trim_silence(record([](SoundLibraryC& l, SoundStreamC* s) { play_through(l, s); }, false));
  ASSERT_GT(count_nonzero(memory), 1000);
  // Never more than the sound itself, nothing after it but silence.
  EXPECT_LE(memory.size(), 2u * 87798);
  EXPECT_GT(memory.size(), 2u * 44100 / 2);
  // Memory and file streams must play sample for sample the same.
  EXPECT_EQ(memory, file);
  // A mono sound plays on both sides alike.
  for (size_t i = 0; i < memory.size(); i += 2) {
    ASSERT_EQ(memory[i], memory[i + 1]) << "frame " << i / 2;
  }
}

TEST(SoundLibrary, SetTimeZeroAfterTheEndPlaysTheSoundAgain) {
  const std::vector<int16_t> once = trim_silence(record([](SoundLibraryC& l, SoundStreamC* s) { play_through(l, s); }));
  const std::vector<int16_t> twice = trim_silence(record([](SoundLibraryC& l, SoundStreamC* s) {
    play_through(l, s);
    EXPECT_TRUE(l.stream_set_time(s, 0));
    EXPECT_EQ(l.stream_get_time(s), 0);
    play_through(l, s);
  }));
  ASSERT_GT(count_nonzero(once), 1000);
  // Trimming keeps the silence between the two plays inside the recording, so both its head and
  // its tail must equal the single play, and it must hold exactly twice as many non-zero values.
  EXPECT_EQ(count_nonzero(twice), 2 * count_nonzero(once));
  ASSERT_GE(twice.size(), once.size());
  EXPECT_TRUE(std::equal(once.begin(), once.end(), twice.begin()));
  EXPECT_TRUE(std::equal(once.rbegin(), once.rend(), twice.rbegin()));
}

TEST(SoundLibrary, PanSetsTheBalance) {
  const struct {
    int m_i32Pan;
    bool m_bLeft;
    bool m_bRight;
  } rows[] = {{SOUND_STEREO_PAN, true, true}, {128, true, true}, {0, true, false}, {255, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_i32Pan);
    const std::vector<int16_t> out = record([&](SoundLibraryC& l, SoundStreamC* s) {
      // Start in the silence past the end, so the pan is in place before the
      // first audible buffer, then jump to the start.
      EXPECT_TRUE(l.stream_set_time(s, 10 * DING_LENGTH_MS));
      const int channel = l.stream_play(SOUND_FREE_CHANNEL, s);
      EXPECT_TRUE(l.set_pan(channel, row.m_i32Pan));
      EXPECT_TRUE(l.stream_set_time(s, 0));
      EXPECT_TRUE(wait_for_audio([&] { return l.stream_get_time(s) >= DING_LENGTH_MS + 100; }));
    });
    int left = 0;
    int right = 0;
    int different = 0;
    // Per frame, counts a non-zero left value, a non-zero right value, and left and right values
    // that differ.
    for (size_t i = 0; i < out.size(); i += 2) {
      left += out[i] != 0;
      right += out[i + 1] != 0;
      different += out[i] != out[i + 1];
    }
    // A side that is heard must carry more than 1000 non-zero values; a side that is muted must
    // carry none. When both sides are heard, no frame may differ between them.
    EXPECT_EQ(left > 1000, row.m_bLeft);
    EXPECT_EQ(right > 1000, row.m_bRight);
    EXPECT_EQ(left == 0, !row.m_bLeft);
    EXPECT_EQ(right == 0, !row.m_bRight);
    if (row.m_bLeft && row.m_bRight) {
      EXPECT_EQ(different, 0);
    }
  }
}

TEST(SoundLibrary, ChannelsAndHandlesAreChecked) {
  SoundLibraryC library;
  // Two channels, so the third stream cannot get a free one.
  ASSERT_TRUE(library.init(44100, 2, 0));
  const std::vector<uint8_t> bytes = ding_bytes();
  const int size = static_cast<int>(bytes.size());
  SoundStreamC* a = library.stream_open_file(bytes.data(), SOUND_MODE_MEMORY, size);
  SoundStreamC* b = library.stream_open_file(bytes.data(), SOUND_MODE_MEMORY, size);
  SoundStreamC* c = library.stream_open_file(bytes.data(), SOUND_MODE_MEMORY, size);
  ASSERT_TRUE(a && b && c);

  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, a), 0);
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, b), 1);
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, c), -1);
  EXPECT_EQ(library.get_error(), SOUND_ERR_CHANNEL_ALLOC);
  // Channel 2 is out of range for two channels, which is a bad parameter rather than an allocation
  // failure.
  EXPECT_EQ(library.stream_play(2, c), -1);
  EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  // Taking a busy channel stops the stream that was on it.
  EXPECT_EQ(library.stream_play(0, c), 0);
  // Channel 2 and pan 256 are each out of range.
  EXPECT_FALSE(library.set_pan(2, 0));
  EXPECT_FALSE(library.set_pan(0, 256));
  EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  EXPECT_TRUE(library.stream_stop(c));
  // After c stops, channel 0 holds nothing, so panning it fails.
  EXPECT_FALSE(library.set_pan(0, 0));  // nothing plays there now
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, a), 0);

  // Once closed, a joins a pointer to a plain int and null. Every call on these is refused with an
  // invalid-parameter code, and the time reads 0.
  EXPECT_TRUE(library.stream_close(a));
  int not_a_stream = 0;
  SoundStreamC* unknown = reinterpret_cast<SoundStreamC*>(&not_a_stream);
  for (SoundStreamC* bad : {a, unknown, static_cast<SoundStreamC*>(nullptr)}) {
    EXPECT_FALSE(library.stream_close(bad));
    EXPECT_FALSE(library.stream_stop(bad));
    EXPECT_FALSE(library.stream_set_time(bad, 0));
    EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, bad), -1);
    EXPECT_EQ(library.stream_get_time(bad), 0);
    EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  }
  // b still holds channel 1, so c can only get channel 0.
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, c), 0);  // closing freed a's channel
}

// Before init, opens and plays fail with the uninitialized code, and close does nothing.
TEST(SoundLibrary, InitAndTheOrderOfCalls) {
  SoundLibraryC library;
  const std::vector<uint8_t> bytes = ding_bytes();
  EXPECT_EQ(library.stream_open_file(bytes.data(), SOUND_MODE_MEMORY, static_cast<int>(bytes.size())), nullptr);
  EXPECT_EQ(library.get_error(), SOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, nullptr), -1);
  EXPECT_EQ(library.get_error(), SOUND_ERR_UNINITIALIZED);
  library.close();  // harmless before init

  // Only 44100 Hz and a non-zero channel count are accepted here; a second init while one is
  // active fails as busy.
  EXPECT_FALSE(library.init(22050, 32, 0));
  EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  EXPECT_FALSE(library.init(44100, 0, 0));
  EXPECT_EQ(library.get_error(), SOUND_ERR_INVALID_PARAM);
  EXPECT_TRUE(library.init(44100, 32, 0));
  EXPECT_EQ(library.get_error(), SOUND_ERR_NONE);
  EXPECT_FALSE(library.init(44100, 32, 0));
  EXPECT_EQ(library.get_error(), SOUND_ERR_BUSY);

  // Close frees the streams still open; a new init starts afresh.
  SoundStreamC* stream = library.stream_open_file(bytes.data(), SOUND_MODE_MEMORY, static_cast<int>(bytes.size()));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(library.stream_play(SOUND_FREE_CHANNEL, stream), 0);
  // Close ends the stream that is still open; the time read through its pointer afterwards is 0,
  // with the uninitialized code.
  library.close();
  EXPECT_EQ(library.stream_get_time(stream), 0);
  EXPECT_EQ(library.get_error(), SOUND_ERR_UNINITIALIZED);
  EXPECT_TRUE(library.init(44100, 32, 0));
}

TEST(SoundLibrary, NoAudioDeviceFailsInitWithItsCode) {
  {
    // The ScopedEnvC puts the driver back at the end of the block, so the library after it inits
    // on the tests' default driver.
    ScopedEnvC driver("SDL_AUDIODRIVER", "bogus");
    SoundLibraryC library;
    EXPECT_FALSE(library.init(44100, 32, 0));
    EXPECT_EQ(library.get_error(), SOUND_ERR_INIT);
    EXPECT_STREQ(sound_error_text(library.get_error()), "Error initializing output device.");
  }
  SoundLibraryC library;  // a device again: nothing was left half open
  EXPECT_TRUE(library.init(44100, 32, 0));
}

}  // namespace
