#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/empty_project.h"
#include "support/temp_dir.h"
#include "tools/png_reader.h"
#include "tools/run_binary.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

TEST(RenderCommand, WritesTheChosenTicksAtTheChosenSize) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", orange_project());
  const std::string out = dir.file("frames");
  const RunResultC r = run_binary(KALINDRO, {"render", project, "--at", "0,100", "--size", "160x100", "--out", out},
                                  dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  for (const char* name : {"tick_0.png", "tick_100.png"}) {
    SCOPED_TRACE(name);
    PictureC picture;
    ASSERT_TRUE(read_png(out + "/" + name, picture));
    EXPECT_EQ(picture.m_i32Width, 160);
    EXPECT_EQ(picture.m_i32Height, 100);
    for (size_t i : {size_t{0}, picture.m_rRgb.size() / 2 + 1, picture.m_rRgb.size() - 3}) {
      i -= i % 3;
      EXPECT_EQ(picture.m_rRgb[i], 255);
      EXPECT_NEAR(picture.m_rRgb[i + 1], 128, 1);
      EXPECT_EQ(picture.m_rRgb[i + 2], 0);
    }
  }
}

TEST(RenderCommand, SequencesDefaultToTheCompositionSize) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", orange_project());
  // 2048 ticks a second at 4 frames a second: t = 0, 512, 1024, 1536.
  const RunResultC r = run_binary(
      KALINDRO, {"render", project, "--from", "0", "--to", "2048", "--fps", "4", "--out", dir.file("seq")},
      dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::filesystem::exists(dir.file("seq/frame_0000" + std::to_string(k) + ".png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("seq/frame_00004.png")));
  PictureC picture;
  ASSERT_TRUE(read_png(dir.file("seq/frame_00000.png"), picture));
  EXPECT_EQ(picture.m_i32Width, 320);
  EXPECT_EQ(picture.m_i32Height, 200);
}

// Frames encoded on worker threads land in the right files: each picture of
// a sequence equals the one drawn alone at its tick, whatever the PNG level.
TEST(RenderCommand, SequencesMatchFramesDrawnOneByOne) {
  TempDirC dir;
  const std::string project = KALINDRO_PRODUCTION_DIR "/demo.dmo";
  const std::vector<std::string> common = {project, "--modules", KALINDRO_MODULE_DIR, "--size", "160x120"};
  std::vector<std::string> sequence = {"render"};
  sequence.insert(sequence.end(), common.begin(), common.end());
  sequence.insert(sequence.end(), {"--from", "part B", "--to", "part B+0.4s", "--fps", "15", "--out", "seq"});
  const RunResultC r = run_binary(KALINDRO, sequence, dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  EXPECT_EQ(r.m_sOutput, "");
  // "part B" is tick 131072; frame k is 131072 + floor(k x 2048 / 15).
  const int ticks[] = {131072, 131208, 131345, 131481, 131618, 131754};
  std::string at;
  for (int t : ticks) at += (at.empty() ? "" : ",") + std::to_string(t);
  std::vector<std::string> single = {"render"};
  single.insert(single.end(), common.begin(), common.end());
  single.insert(single.end(), {"--at", at, "--png-level", "9", "--out", "one"});
  const RunResultC s = run_binary(KALINDRO, single, dir.path().string());
  ASSERT_EQ(s.m_i32ExitCode, 0) << s.m_sOutput;
  EXPECT_FALSE(std::filesystem::exists(dir.file("seq/frame_00006.png")));
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    PictureC in_sequence, alone;
    ASSERT_TRUE(read_png(dir.file("seq/frame_0000" + std::to_string(k) + ".png"), in_sequence));
    ASSERT_TRUE(read_png(dir.file("one/tick_" + std::to_string(ticks[k]) + ".png"), alone));
    EXPECT_TRUE(in_sequence.m_rRgb == alone.m_rRgb);
    if (k > 0) {
      PictureC before;
      ASSERT_TRUE(read_png(dir.file("seq/frame_0000" + std::to_string(k - 1) + ".png"), before));
      EXPECT_FALSE(before.m_rRgb == in_sequence.m_rRgb);  // the production moves
    }
  }
}

// Without any display, the run prints nothing that is not ours (the
// windowing library used to make Wayland's client library complain).
TEST(RenderCommand, HeadlessRunsPrintNothingOfOthers) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", orange_project());
  ChildSetupC no_display;
  // With no display, SDL draws through EGL, which loads Mesa's GL driver
  // and unloads it again at exit; the leak checker can then only report the
  // driver's one-time allocations from frames it cannot name, so it does
  // not check this run (sanitizer builds only; elsewhere the option is unused).
  no_display.m_rEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER",
                               "LSAN_OPTIONS=detect_leaks=0"};
  const RunResultC r = run_binary(KALINDRO, {"render", project, "--at", "0", "--out", "o"}, dir.path().string(), no_display);
  EXPECT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  EXPECT_EQ(r.m_sOutput, "");
  PictureC picture;
  ASSERT_TRUE(read_png(dir.file("o/tick_0.png"), picture));
  EXPECT_EQ(picture.m_rRgb[0], 255);
}

TEST(RenderCommand, LoadErrorsAndUsage) {
  TempDirC dir;
  const RunResultC missing =
      run_binary(KALINDRO, {"render", dir.file("none.dmo"), "--at", "0", "--out", dir.file("o")}, dir.path().string());
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("Load Error: Cannot open file for input."), std::string::npos);

  // Times are checked against the loaded composition, so the project is real.
  dir.write("p.dmo", orange_project());
  const std::vector<std::vector<std::string>> bad = {
      {"render"},
      {"render", "p.dmo", "--out", "o"},
      {"render", "p.dmo", "--at", "0,x", "--out", "o"},
      {"render", "p.dmo", "--at", "0", "--from", "0", "--to", "10", "--fps", "2", "--out", "o"},
      {"render", "p.dmo", "--from", "10", "--to", "5", "--fps", "2", "--out", "o"},
      {"render", "p.dmo", "--at", "0", "--size", "0x10", "--out", "o"},
  };
  for (const auto& args : bad) EXPECT_EQ(run_binary(KALINDRO, args, dir.path().string()).m_i32ExitCode, 2) << args.size();
}

}  // namespace

namespace {

// The preview plays a short project to its end and exits; --start skips
// into it.
TEST(PlayCommand, PlaysToTheEndAndStartsAnywhere) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", orange_project());  // 4096 ticks: 2 s
  const RunResultC from_start = run_binary(KALINDRO, {"play", project, "--window", "160x100", "--start", "3072"},
                                           dir.path().string());
  EXPECT_EQ(from_start.m_i32ExitCode, 0) << from_start.m_sOutput;
  EXPECT_EQ(run_binary(KALINDRO, {"play", project, "--window", "0x1"}, dir.path().string()).m_i32ExitCode, 2);
  EXPECT_EQ(run_binary(KALINDRO, {"play", dir.file("none.dmo")}, dir.path().string()).m_i32ExitCode, 1);
}

}  // namespace
