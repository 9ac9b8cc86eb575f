/*
 * Tests a tracing wrapper around the sound library, which reports every call made through
 * TracedSoundLibraryC to a debug sink and appends it to the file named by KALINDRO_SOUND_TRACE. A
 * traced call is written as "Called: name(args)" and then " = result\n", and the sink receives
 * these as separate texts; the FSOUND_Close trace shows no result part. The fixture points the
 * debug sink at a global vector before each test and detaches it afterwards. The tests compare
 * that vector, and the trace file's contents, against the expected texts.
 */
#include "audio/sound_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "platform/debug_output.h"

namespace {

// Holds one entry per sink call, so tests can check how the texts are split, not only what they
// add up to.
std::vector<std::string> g_rDebugTexts;
void capture_debug(const char* text) { g_rDebugTexts.emplace_back(text); }

// Formats a pointer with %p, as the trace does for pointer arguments, so expected texts match this
// platform's pointer format, null included.
std::string pointer_text(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

std::string read_text(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The file receives the same texts with no separator between them, so joining the expected parts
// gives the expected file contents.
std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += part;
  return all;
}

class SoundTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The vector is global and outlives each test, so it must be emptied here or earlier texts
    // would leak into this test's checks.
    g_rDebugTexts.clear();
    set_debug_sink(capture_debug);
  }
  void TearDown() override { set_debug_sink(nullptr); }
};

TEST_F(SoundTraceTest, EachCallIsOneLineInTwoPartsInTheFileAndTheDebugOutput) {
  TempDirC dir;
  const std::string trace_file = dir.file("trace.txt");
  ScopedEnvC trace("KALINDRO_SOUND_TRACE", trace_file.c_str());
  const std::vector<uint8_t> bytes = ding_bytes();
  SoundLibraryC library;
  TracedSoundLibraryC sound(&library);

  ASSERT_TRUE(sound.init(44100, 32, 0));
  // The trace prints modes in decimal: 0x802B appears as 32811 here, and 0x2B as 43 on the next
  // call.
  SoundStreamC* stream = sound.stream_open_file(bytes.data(), 0x802B, static_cast<int>(bytes.size()));
  ASSERT_NE(stream, nullptr);
  const char* missing = "no such file.mp3";
  // A failed open returns null, which the trace prints as " = 0"; the get_error call that follows
  // is expected to show 9.
  ASSERT_EQ(sound.stream_open_file(missing, 0x2B, 0), nullptr);
  sound.get_error();
  sound.stream_set_time(stream, 1500);
  const int channel = sound.stream_play(-1, stream);
  sound.set_pan(channel, -1);
  sound.stream_stop(stream);
  const int position = sound.stream_get_time(stream);
  sound.stream_close(stream);
  sound.close();

  const std::string s = pointer_text(stream);
  // The trace prints the open result as an int built from the low 32 bits of the stream pointer,
  // while later calls print the same stream with %p.
  const int handle = static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stream)));
  // The time was set to 1500 before play, so the stream reads at least that; the exact value
  // varies, so the expected text uses what was returned.
  ASSERT_GE(position, 1500);
  const std::vector<std::string> expected = {
      "Called: FSOUND_Init(44100, 32, 0)",
      " = 1\n",
      "Called: FSOUND_Stream_OpenFile(" + pointer_text(bytes.data()) + ", 32811, 16527)",
      " = " + std::to_string(handle) + "\n",
      "Called: FSOUND_Stream_OpenFile(" + pointer_text(missing) + ", 43, 0)",
      " = 0\n",
      "Called: FSOUND_GetError()",
      " = 9\n",
      "Called: FSOUND_Stream_SetTime(" + s + ", 1500)",
      " = 1\n",
      "Called: FSOUND_Stream_Play(-1, " + s + ")",
      " = 0\n",
      "Called: FSOUND_Stream_SetPan(0, -1)",
      " = 1\n",
      "Called: FSOUND_Stream_Stop(" + s + ")",
      " = 1\n",
      "Called: FSOUND_Stream_GetTime(" + s + ")",
      " = " + std::to_string(position) + "\n",
      "Called: FSOUND_Stream_Close(" + s + ")",
      " = 1\n",
      "Called: FSOUND_Close()",
  };
  EXPECT_EQ(g_rDebugTexts, expected);
  EXPECT_EQ(read_text(trace_file), joined(expected));
}

TEST_F(SoundTraceTest, AppendsToAnExistingFile) {
  TempDirC dir;
  const std::string trace_file = dir.write("trace.txt", {'o', 'l', 'd', '\n'});
  ScopedEnvC trace("KALINDRO_SOUND_TRACE", trace_file.c_str());
  SoundLibraryC library;
  TracedSoundLibraryC sound(&library);
  EXPECT_EQ(sound.stream_get_time(nullptr), 0);  // before init: traced all the same
  // The old line survives, so the trace file is appended to rather than replaced.
  EXPECT_EQ(read_text(trace_file), "old\nCalled: FSOUND_Stream_GetTime(" + pointer_text(nullptr) + ") = 0\n");
}

TEST_F(SoundTraceTest, NoFileUnlessTheVariableNamesOne) {
  TempDirC dir;
  // Working in an empty directory lets the is_empty check catch a trace file written under a
  // relative or default name.
  ScopedCwdC cwd(dir.path());
  const struct {
    const char* m_pName;
    const char* m_pValue;
  } rows[] = {{"unset", nullptr}, {"empty", ""}, {"unopenable", "missing/dir/trace.txt"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_pName);
    g_rDebugTexts.clear();
    ScopedEnvC trace("KALINDRO_SOUND_TRACE", row.m_pValue);
    SoundLibraryC library;
    TracedSoundLibraryC sound(&library);
    EXPECT_TRUE(sound.init(44100, 32, 0));
    sound.close();
    // The debug output has the lines all the same.
    EXPECT_EQ(joined(g_rDebugTexts), "Called: FSOUND_Init(44100, 32, 0) = 1\nCalled: FSOUND_Close()");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST_F(SoundTraceTest, LongTextsAreWrittenWhole) {
  TempDirC dir;
  const std::string trace_file = dir.file("trace.txt");
  ScopedEnvC trace("KALINDRO_SOUND_TRACE", trace_file.c_str());
  // The checks show that neither output is cut short at 1000 characters plus the separator.
  const std::string long_text(1000, 'x');
  sound_trace("%s|", long_text.c_str());
  ASSERT_EQ(g_rDebugTexts.size(), 1u);
  EXPECT_EQ(g_rDebugTexts[0], long_text + "|");
  EXPECT_EQ(read_text(trace_file), long_text + "|");
}

}  // namespace
