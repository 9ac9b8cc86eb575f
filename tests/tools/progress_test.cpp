// Long commands report progress on a terminal and nothing into a pipe.
#include "tools/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_builder.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

// KALINDRO_BIN_DIR is a string literal from the build, so literal concatenation forms the path of
// the program these tests start.
const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

// Draws two steps into a temporary file and returns every byte written, including what the
// destructor adds; `shown` false stands for an output that is not a terminal.
std::string written(bool shown) {
  FILE* out = std::tmpfile();
  {
    ProgressC progress("kalindro test", out, shown);
    progress.show(0, 2, "a.png");
    progress.show(1, 2, "b.png");
  }  // the destructor clears the line
  // After the scope the file position sits at the end of what was written, so ftell gives the byte
  // count; the text is read back from the start and trimmed to what fread actually returned.
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(Progress, RewritesOneLineAndClearsItAtTheEnd) {
  // Each step starts with a carriage return to go back to column 0 and ends with an
  // erase-to-end-of-line, so a shorter text leaves no tail of the longer one; the final pair
  // blanks the line.
  EXPECT_EQ(written(true), "\rkalindro test: 0/2 a.png\033[K\rkalindro test: 1/2 b.png\033[K\r\033[K");
  EXPECT_EQ(written(false), "");
}

// Frames shown at chosen clock readings (ms): what the output received.
std::string frames_written(bool terminal, const std::vector<std::pair<int64_t, size_t>>& steps, size_t total) {
  FILE* out = std::tmpfile();
  int64_t now_ms = 0;
  {
    // The clock reads `now_ms` by reference, so each step below moves the time the progress sees;
    // milliseconds become nanoseconds through the factor 1000000.
    ProgressC progress("kalindro capture", out, terminal, [&] { return now_ms * 1000000; });
    for (const auto& [ms, done] : steps) {
      now_ms = ms;
      progress.show_frames(done, total);
    }
    // The expected terminal text ends with a single clear, so finish followed by destruction must
    // not clear the line twice.
    progress.finish();
  }
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(Progress, FramesShowRateAndTimeLeft) {
  const struct {
    size_t m_uiDone, m_uiTotal;
    int64_t m_i64ElapsedMs;
    const char* m_sText;
  } cases[] = {
      {0, 150, 0, "0/150 frames"},
      {30, 150, 1000, "30/150 frames, 30.0 frames/s, 0:04 left"},
      {100, 10000, 4000, "100/10000 frames, 25.0 frames/s, 6:36 left"},
      {150, 150, 5000, "150/150 frames, 30.0 frames/s, 0:00 left"},
  };
  for (const auto& c : cases) {
    // Worked cases: 30 frames in 1000 ms is 30.0 frames/s, and the 120 left take 4 s, shown
    // "0:04"; 100 in 4000 ms is 25.0/s, and 9900 left take 396 s, "6:36"; with nothing done, no
    // rate or time left is shown.
    EXPECT_EQ(ProgressC::frames_text(c.m_uiDone, c.m_uiTotal, c.m_i64ElapsedMs * 1000000), c.m_sText);
  }
}

TEST(Progress, FramesRedrawABarOnATerminalAndWriteALineEveryFiveSecondsElsewhere) {
  // 0 ms starts the clock; 50 ms is too soon to redraw a terminal.
  const std::vector<std::pair<int64_t, size_t>> steps = {{0, 0}, {50, 1}, {1000, 10}, {6000, 60}, {7000, 70}, {8000, 80}};
  // Terminal: 50 ms is skipped; 10/80 after 1 s is 10 frames/s with 70 left, 7 s; the 20-character
  // bar gets 2 marks for 10/80, 15 for 60/80, and 17 for 70/80. Pipe: only 6000 ms writes, as the
  // first step five seconds after the start, and 7000 and 8000 come too soon after that line.
  EXPECT_EQ(frames_written(true, steps, 80),
            "\rkalindro capture: [....................] 0/80 frames\033[K"
            "\rkalindro capture: [##..................] 10/80 frames, 10.0 frames/s, 0:07 left\033[K"
            "\rkalindro capture: [###############.....] 60/80 frames, 10.0 frames/s, 0:02 left\033[K"
            "\rkalindro capture: [#################...] 70/80 frames, 10.0 frames/s, 0:01 left\033[K"
            "\rkalindro capture: [####################] 80/80 frames, 10.0 frames/s, 0:00 left\033[K"
            "\r\033[K");
  // Elsewhere: nothing at the start or the end, a line once five seconds passed.
  EXPECT_EQ(frames_written(false, steps, 80), "kalindro capture: 60/80 frames, 10.0 frames/s, 0:02 left\n");
}

// Each command runs twice: once on a pseudo-terminal, where progress must appear, and once through
// a pipe, where it must not.
TEST(Progress, LongCommandsShowItOnATerminalOnly) {
  TempDirC dir;
  ByteBuilderC project;
  project.signature()
      .chunk(0x5000, 0x10001, ByteBuilderC().u32(0).u32(10000).str("OpenGL Device Driver"))
      .chunk(0x2000, 0x10001,
             ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().str("Main").i32(32).i32(24).i32(4096).i32(120).i32(4).i32(4).i32(2)));
  // A minimal project assembled byte by byte, used as the input of render and the project of pack.
  const std::string p = dir.write("p.dmo", project.bytes());
  std::filesystem::copy_file(KALINDRO_TEST_DATA_DIR "/png/basi0g01.png", dir.file("a.png"));
  // a.png is listed twice; the second entry, under the id "again", is the one the build progress
  // names at step 1 of 3.
  const std::string description = R"({"composition": {"length": 4096}, "files": [{"file": "a.png"}, {"file": "a.png", "id": "again"}]})";
  dir.write("d.json", std::vector<uint8_t>(description.begin(), description.end()));
  // Filler content; pack only names this file in its progress, at step 2 of 4.
  dir.write("music.mp3", std::vector<uint8_t>(100, 1));

  const struct {
    const char* m_sWhat;
    std::vector<std::string> m_rArgs;
    std::string m_sProgress;  // a line the terminal shows on the way
  } cases[] = {
      {"render sequence", {"render", p, "--to", "1s", "--fps", "4", "--out", "frames"}, "kalindro render: [####################] 4/4 frames"},
      {"build", {"build", "d.json", "-o", "d.dmo"}, "kalindro build: 1/3 again"},
      {"pack", {"pack", "--player", KALINDRO, "--project", p, "--music", "music.mp3", "-o", "packed"}, "kalindro pack: 2/4 music.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    const RunResultC terminal = run_binary_in_terminal(KALINDRO, c.m_rArgs, dir.path().string());
    EXPECT_EQ(terminal.m_i32ExitCode, 0) << terminal.m_sOutput;
    // Searching with the leading carriage return shows that the line was drawn in place, not
    // merely printed.
    EXPECT_NE(terminal.m_sOutput.find("\r" + c.m_sProgress), std::string::npos) << terminal.m_sOutput;
    const RunResultC piped = run_binary(KALINDRO, c.m_rArgs, dir.path().string());
    EXPECT_EQ(piped.m_i32ExitCode, 0) << piped.m_sOutput;
    // No carriage return anywhere in the piped output means no progress line reached the pipe.
    EXPECT_EQ(piped.m_sOutput.find('\r'), std::string::npos) << piped.m_sOutput;
  }
}

}  // namespace
