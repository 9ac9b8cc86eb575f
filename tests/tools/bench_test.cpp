/*
 * Runs the kalindro program's bench command on a small saved project and checks what it prints,
 * the CSV of frame times it writes, the tick span a marker-named part covers, and its exit codes:
 * 1 when the project cannot be loaded, 2 for bad arguments. Each test writes the project into a
 * fresh temporary folder and runs the program with that folder as its working directory, so
 * relative names such as "p.dmo" and "f.csv" resolve inside it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/empty_project.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

// An empty 320 x 200 composition of 4096 ticks with two markers.
std::vector<uint8_t> marked_project() {
  EmptyProjectC p;
  // Marker "a" sits at tick 0 and "b" at 1000, so part "a" runs to b's tick and part "b" runs to
  // the composition's end, 4096.
  p.m_rMarkers = {{"a", 0}, {"b", 1000}};
  return p.bytes();
}

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Four frames over 4096 ticks lie 1024 ticks apart, starting at tick 0, so the last frame is drawn
// at 3072 and none at 4096.
TEST(BenchCommand, DrawsTheFramesSpreadOverTheSpanAndReportsThem) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", marked_project());
  const RunResultC r = run_binary(KALINDRO, {"bench", project, "--frames", "4", "--size", "64x48", "--csv", "f.csv", "--effects"},
                                  dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  for (const char* line : {"ticks 0 to 4096, 4 frames at 64x48", "GL: ", "load: ", "chunk walk", "decode", "first frame",
                           "frames: median", "peak resident", "effects (CPU time"})
    EXPECT_NE(r.m_sOutput.find(line), std::string::npos) << line << "\n" << r.m_sOutput;
  const std::vector<std::string> rows = lines_of(dir.file("f.csv"));
  // One header row plus one row for each of the four frames.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "frame,tick,ms");
  const char* starts[] = {"0,0,", "1,1024,", "2,2048,", "3,3072,"};
  // rfind(prefix, 0) == 0 holds only when the row starts with the prefix; the time column varies
  // from run to run, so only frame and tick are compared.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i + 1].rfind(starts[i], 0), 0u) << rows[i + 1];
}

TEST(BenchCommand, PartRunsFromItsMarkerToTheNext) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", marked_project());
  const RunResultC a = run_binary(KALINDRO, {"bench", project, "--part", "a", "--frames", "2", "--size", "64x48"},
                                  dir.path().string());
  EXPECT_NE(a.m_sOutput.find("ticks 0 to 1000 (a)"), std::string::npos) << a.m_sOutput;
  const RunResultC b = run_binary(KALINDRO, {"bench", project, "--part", "b", "--frames", "2", "--size", "64x48"},
                                  dir.path().string());
  EXPECT_NE(b.m_sOutput.find("ticks 1000 to 4096 (b)"), std::string::npos) << b.m_sOutput;
}

TEST(BenchCommand, LoadErrorsAndUsage) {
  TempDirC dir;
  EXPECT_EQ(run_binary(KALINDRO, {"bench", dir.file("none.dmo")}, dir.path().string()).m_i32ExitCode, 1);
  dir.write("p.dmo", marked_project());
  // No project given, zero frames, an unknown part, a part combined with --from, and a start after
  // the end.
  const std::vector<std::vector<std::string>> bad = {
      {"bench"},
      {"bench", "p.dmo", "--frames", "0"},
      {"bench", "p.dmo", "--part", "nowhere"},
      {"bench", "p.dmo", "--part", "a", "--from", "0"},
      {"bench", "p.dmo", "--from", "100", "--to", "50"},
  };
  for (const auto& args : bad) EXPECT_EQ(run_binary(KALINDRO, args, dir.path().string()).m_i32ExitCode, 2) << args.back();
}

}  // namespace
