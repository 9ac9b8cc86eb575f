/*
 * Checks MusicC, the player's music object, from the outside through three channels: a trace file
 * in which the sound library writes one line per call with its arguments and result, the message
 * boxes it raises, and the debug texts it prints. The fixture points the trace variable at a file
 * in its own temporary directory and routes both sinks into the globals below for the length of
 * one test. Tests compare the trace exactly, either whole or line by line, so the order in which
 * MusicC calls the library is part of what they pin down: init, open, set time, play, pan, then
 * position reads, stop, close.
 */
#include "audio/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio_test_support.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"

namespace {

// Filled by the sinks below and emptied in SetUp, so each test sees only what its own calls
// produced.
std::vector<std::string> g_rDebugTexts;
std::vector<std::pair<std::string, std::string>> g_rBoxes;
void capture_debug(const char* text) { g_rDebugTexts.emplace_back(text); }
void capture_box(const char* caption, const char* text) { g_rBoxes.emplace_back(caption, text); }

// The expected opening line carries the address of the test's byte buffer, formatted with "%p" so
// it matches the form the trace prints it in.
std::string pointer_text(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Every test traces into a file of its own and captures boxes and debug texts.
class MusicTest : public testing::Test {
 protected:
  // m_rDir is declared before m_rTrace, so the directory exists when its file name is built for
  // the variable, and the variable is put back before the directory goes away.
  MusicTest() : m_rTrace("KALINDRO_SOUND_TRACE", m_rDir.file("trace.txt").c_str()) {}
  void SetUp() override {
    g_rDebugTexts.clear();
    g_rBoxes.clear();
    set_debug_sink(capture_debug);
    set_message_sink(capture_box);
  }
  // Unhooks the sinks so that a later test which sets none of its own does not write into these
  // globals.
  void TearDown() override {
    set_debug_sink(nullptr);
    set_message_sink(nullptr);
  }

  std::string trace_text() const {
    const std::vector<uint8_t> bytes = read_file_bytes(m_rDir.file("trace.txt"));
    return std::string(bytes.begin(), bytes.end());
  }
  // Splits at each '\n' and keeps a last line that has no newline after it, because the trace does
  // not end with one; "a\nb" gives {"a", "b"} and "a\n" gives {"a"}.
  std::vector<std::string> trace_lines() const {
    std::vector<std::string> lines;
    const std::string text = trace_text();
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }
  // Lets each row of a looped test start from an empty trace, so its lines hold only that row's
  // calls.
  void clear_trace() const { std::filesystem::remove(m_rDir.file("trace.txt")); }

  TempDirC m_rDir;
  ScopedEnvC m_rTrace;
};

// A driver name SDL does not know makes init fail, which raises exactly one box with code 3's
// text; the open is never tried.
TEST_F(MusicTest, NoAudioDeviceShowsTheErrorBoxAndPlaysNothing) {
  ScopedEnvC driver("SDL_AUDIODRIVER", "bogus");
  MusicC music;
  const std::vector<uint8_t> bytes = ding_bytes();
  EXPECT_FALSE(music.open_music(bytes.data(), static_cast<int>(bytes.size()), ""));
  ASSERT_EQ(g_rBoxes.size(), 1u);
  EXPECT_EQ(g_rBoxes[0].first, "FMOD Error");
  EXPECT_EQ(g_rBoxes[0].second, "Error initializing output device.");
  EXPECT_FALSE(music.is_initialised());
  EXPECT_FALSE(music.has_stream());

  // Start, position, stop and shutdown remain callable after a failed open; the position reads 0
  // and none of these calls reaches the trace.
  music.start();
  EXPECT_EQ(music.get_position_ms(), 0);
  music.stop_music();
  music.shutdown();  // not initialised: no close
  EXPECT_EQ(trace_text(), "Called: FSOUND_Init(44100, 32, 0) = 0\nCalled: FSOUND_GetError() = 3\n");
}

// Plays real music on the dummy driver and then checks, line by line, which library calls that
// produced and in what order.
TEST_F(MusicTest, MusicFromMemoryPlaysInThePlayersOrderOfCalls) {
  const std::vector<uint8_t> bytes = ding_bytes();
  int stopped_at = 0;
  {
    MusicC music;
    // The path is not looked at when there are bytes.
    ASSERT_TRUE(music.open_music(bytes.data(), static_cast<int>(bytes.size()), "missing/music.mp3"));
    EXPECT_TRUE(music.is_initialised());
    EXPECT_TRUE(music.has_stream());
    EXPECT_NE(std::find(g_rDebugTexts.begin(), g_rDebugTexts.end(), "load music data from memory\n"),
              g_rDebugTexts.end());

    music.start();
    // The position is polled until it reaches 100 ms, then the music is stopped; the reading 60 ms
    // later must equal the one taken at the stop.
    ASSERT_TRUE(wait_for_audio([&] { return music.get_position_ms() >= 100; }));
    music.stop_music();
    stopped_at = music.get_position_ms();
    SDL_Delay(60);
    EXPECT_EQ(music.get_position_ms(), stopped_at);
    music.shutdown();
    EXPECT_FALSE(music.has_stream());
    EXPECT_FALSE(music.is_initialised());
    music.shutdown();  // twice is harmless
  }
  EXPECT_TRUE(g_rBoxes.empty());

  // The stream as the trace prints it, taken from the first call naming it.
  const std::vector<std::string> lines = trace_lines();
  ASSERT_GE(lines.size(), 10u);
  const std::string set_time = "Called: FSOUND_Stream_SetTime(";
  ASSERT_EQ(lines[2].rfind(set_time, 0), 0u) << lines[2];
  // The handle is the text between "(" and the first comma of the SetTime line, read as hex; it
  // must be printed as the decimal result of OpenFile on the line before. For example, "1a2b"
  // gives 6699. Going through uint32_t lets values above INT_MAX come out negative, as a signed
  // int prints them.
  const std::string s = lines[2].substr(set_time.size(), lines[2].find(',') - set_time.size());
  const int handle = static_cast<int>(static_cast<uint32_t>(std::stoull(s, nullptr, 16)));
  // 32811 is 0x802B and 16527 is DING_FILE_SIZE; play on free channel -1 returns channel 0, and
  // that channel is the one panned.
  const std::vector<std::string> opening = {
      "Called: FSOUND_Init(44100, 32, 0) = 1",
      "Called: FSOUND_Stream_OpenFile(" + pointer_text(bytes.data()) + ", 32811, 16527) = " + std::to_string(handle),
      "Called: FSOUND_Stream_SetTime(" + s + ", 0) = 1",
      "Called: FSOUND_Stream_Play(-1, " + s + ") = 0",
      "Called: FSOUND_Stream_SetPan(0, -1) = 1",
  };
  ASSERT_TRUE(std::equal(opening.begin(), opening.end(), lines.begin()));
  // One position query per read: the polling, then two while stopped.
  const std::string get_time = "Called: FSOUND_Stream_GetTime(" + s + ") = ";
  // Consumes the run of consecutive GetTime lines made by the polling, each at or above the one
  // before it, and stops at the first other line.
  size_t i = opening.size();
  for (int previous = 0; i < lines.size() && lines[i].rfind(get_time, 0) == 0; ++i) {
    const int position = std::stoi(lines[i].substr(get_time.size()));
    EXPECT_GE(position, previous);
    previous = position;
  }
  // The two reads after the stop both return stopped_at; the second shutdown adds no line after
  // the library's Close.
  const std::vector<std::string> closing = {
      "Called: FSOUND_Stream_Stop(" + s + ") = 1",
      get_time + std::to_string(stopped_at),
      get_time + std::to_string(stopped_at),
      "Called: FSOUND_Stream_Close(" + s + ") = 1",
      "Called: FSOUND_Close()",
  };
  // At least one polling query must sit between the opening lines and the stop.
  EXPECT_GT(i, opening.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()), closing);
  EXPECT_NE(trace_text().back(), '\n');
}

// With neither bytes nor a name, the open succeeds with no stream, and the trace holds only Init
// and Close with no open call between them.
TEST_F(MusicTest, NoBytesAndNoPathMeansNoMusic) {
  MusicC music;
  EXPECT_TRUE(music.open_music(nullptr, 0, ""));
  EXPECT_TRUE(music.is_initialised());
  EXPECT_FALSE(music.has_stream());
  music.start();
  EXPECT_EQ(music.get_position_ms(), 0);
  music.stop_music();
  music.shutdown();
  EXPECT_TRUE(g_rBoxes.empty());
  EXPECT_EQ(trace_text(), "Called: FSOUND_Init(44100, 32, 0) = 1\nCalled: FSOUND_Close()");
}

TEST_F(MusicTest, MusicFileFallsBackToItsNameInTheCurrentDirectory) {
  TempDirC dir;
  const std::vector<uint8_t> bytes = ding_bytes();
  dir.write("music.mp3", bytes);
  std::filesystem::create_directory(dir.path() / "sub");
  dir.write("sub/track.mp3", bytes);
  ScopedCwdC cwd(dir.path());

  // Each row lists the open calls in order, as their mode and whether a handle came back. Mode 43
  // is 0x2B and mode 131115 is 0x2002B; the second call is made only after the first fails. For
  // "some/dir/music.mp3" the second open succeeds because music.mp3 lies in the current directory,
  // while "other.mp3" has no such file.
  const struct {
    const char* m_pMusicFile;
    bool m_bOpens;
    std::vector<std::pair<int, bool>> m_rOpens;  // mode, and whether it opened
  } rows[] = {
      {"sub/track.mp3", true, {{43, true}}},
      {"some/dir/music.mp3", true, {{43, false}, {131115, true}}},
      {"C:\\Demos\\Kalindro\\music.mp3", true, {{43, false}, {131115, true}}},
#ifdef _WIN32  // the current folder of drive C:, which is where the file is
      {"C:music.mp3", true, {{43, true}}},
#else
      {"C:music.mp3", true, {{43, false}, {131115, true}}},
#endif
      {"some/dir/other.mp3", false, {{43, false}, {131115, false}}},
      {"sub/", false, {{43, false}, {131115, false}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.m_pMusicFile);
    clear_trace();
    MusicC music;
    EXPECT_EQ(music.open_music(nullptr, 0, row.m_pMusicFile), row.m_bOpens);
    EXPECT_EQ(music.has_stream(), row.m_bOpens);
    EXPECT_TRUE(music.is_initialised());
    music.shutdown();

    // "Called: FSOUND_Stream_OpenFile(NAME, MODE, 0) = HANDLE"
    std::vector<std::pair<int, bool>> opens;
    for (const std::string& line : trace_lines()) {
      if (line.rfind("Called: FSOUND_Stream_OpenFile(", 0) != 0) continue;
      // The mode is parsed from just after the first ", ". The rest of the line must read ", 0) =
      // " followed by the result, so file opens always pass length 0. For "OpenFile(sub/track.mp3,
      // 43, 0) = 5" this gives mode 43 and opened true.
      const size_t mode_at = line.find(", ") + 2;
      EXPECT_EQ(line.substr(line.find(", ", mode_at)), ", 0) = " + line.substr(line.find(" = ") + 3));
      opens.emplace_back(std::stoi(line.substr(mode_at)), line.substr(line.find(" = ") + 3) != "0");
    }
    EXPECT_EQ(opens, row.m_rOpens);
  }
  EXPECT_TRUE(g_rBoxes.empty());
}

// 4096 spaces fail to decode without raising a box: the library stays up, and the trace holds
// exactly Init, the failed memory open and Close.
TEST_F(MusicTest, MusicThatDoesNotDecodeLeavesTheLibraryRunningWithoutAStream) {
  const std::vector<uint8_t> junk(4096, 0x20);
  MusicC music;
  EXPECT_FALSE(music.open_music(junk.data(), static_cast<int>(junk.size()), ""));
  EXPECT_TRUE(music.is_initialised());
  EXPECT_FALSE(music.has_stream());
  EXPECT_TRUE(g_rBoxes.empty());
  music.start();
  EXPECT_EQ(music.get_position_ms(), 0);
  music.shutdown();
  const std::vector<std::string> lines = trace_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Called: FSOUND_Init(44100, 32, 0) = 1");
  EXPECT_TRUE(lines[1].ends_with(", 32811, 4096) = 0")) << lines[1];
  EXPECT_EQ(lines[2], "Called: FSOUND_Close()");
}

TEST_F(MusicTest, OpensAgainAfterShutdown) {
  const std::vector<uint8_t> bytes = ding_bytes();
  MusicC music;
  ASSERT_TRUE(music.open_music(bytes.data(), static_cast<int>(bytes.size()), ""));
  music.start();
  music.shutdown();
  // A second open after shutdown must init the library again and open a new stream.
  ASSERT_TRUE(music.open_music(bytes.data(), static_cast<int>(bytes.size()), ""));
  EXPECT_TRUE(music.has_stream());
  music.start();
  EXPECT_GE(music.get_position_ms(), 0);
  // The destructor shuts down what is still open.
}

}  // namespace
