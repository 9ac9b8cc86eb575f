// `kalindro capture` checked by reading its files back with libavformat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/music_samples.h"
#include "support/empty_project.h"
#include "support/temp_dir.h"
#include "tools/png_reader.h"
#include "tools/run_binary.h"
#include "tools/video_reader.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";
const std::string QUIRN = std::string(KALINDRO_PRODUCTION_DIR) + "/demo.dmo";
const std::string DING = KALINDRO_TEST_DATA_DIR "/ding.mp3";

int64_t music_length_frames(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file_bytes(path);
  MusicSamplesC music;
  std::string problem;
  return music.open(bytes.data(), static_cast<int>(bytes.size()), problem) ? music.get_length_frames() : -1;
}

// Of the luma (BT.601 weights), as video quality is measured: 4:2:0 video
// halves the colour resolution by design.
double luma_psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    const double d = 0.299 * (a[i] - b[i]) + 0.587 * (a[i + 1] - b[i + 1]) + 0.114 * (a[i + 2] - b[i + 2]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size() / 3);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Files in `dir` whose name starts with `stem`: the output and any
// temporary file it grew in.
std::vector<std::string> files_named_like(const std::filesystem::path& dir, const std::string& stem) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(CaptureCommand, EveryContainerHoldsThePicturesAndTheMusic) {
  TempDirC dir;
  const std::string project = dir.write("p.dmo", orange_project(3 * 2048));
  const double ding_seconds = music_length_frames(DING) / 44100.0;
  ASSERT_GT(ding_seconds, 0.1);
  ASSERT_LT(ding_seconds, 2.9);  // so the sound ends before the three seconds of pictures

  const struct {
    const char* m_sFile;
    const char* m_sCodec;    // the option, "" for the default
    const char* m_sDecoded;  // what the file says it holds
  } cases[] = {
      {"a.mp4", "", "h264"},
      {"b.mkv", "", "h264"},
      {"c.webm", "", "vp9"},
      {"d.mkv", "ffv1", "ffv1"},
      {"e.mp4", "vp9", "vp9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sFile);
    std::vector<std::string> args = {"capture", project, "--music", DING, "--size", "160x100", "--fps", "5",
                                     "-o",      c.m_sFile};
    if (*c.m_sCodec) args.insert(args.end(), {"--codec", c.m_sCodec});
    const RunResultC r = run_binary(KALINDRO, args, dir.path().string());
    ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
    EXPECT_EQ(r.m_sOutput, "");
    DecodedVideoC v;
    ASSERT_TRUE(read_video(dir.file(c.m_sFile), v));
    EXPECT_EQ(v.m_sVideoCodec, c.m_sDecoded);
    EXPECT_EQ(v.m_i32Width, 160);
    EXPECT_EQ(v.m_i32Height, 100);
    EXPECT_NEAR(v.m_dFrameRate, 5.0, 0.01);
    ASSERT_EQ(v.m_rPictures.size(), 15u);
    // Matroska moves every stream by the sound encoder's lead-in.
    EXPECT_NEAR(v.m_rPictureTimes.back() - v.m_rPictureTimes.front(), 2.8, 0.001);
    EXPECT_NEAR(v.m_dDuration, 3.0, 0.05);
    const uint8_t* middle = &v.m_rPictures[4][(50 * 160 + 80) * 3];
    EXPECT_NEAR(middle[0], 255, 6);
    EXPECT_NEAR(middle[1], 128, 6);
    EXPECT_NEAR(middle[2], 0, 6);
    ASSERT_TRUE(v.m_bHasSound);
    // Give or take the encoder's lead-in and last frame.
    EXPECT_NEAR(static_cast<double>(v.m_rSound.size()) / v.m_i32SampleRate, ding_seconds, 0.05);
  }
}

TEST(CaptureCommand, AFractionalRateIsTheVideosOwn) {
  TempDirC dir;
  dir.write("p.dmo", orange_project(3 * 2048));
  // 30000/1001 frames a second for 0.2 s: frames 0 to 5 (frame 6 would start at 0.2002 s).
  const RunResultC r = run_binary(
      KALINDRO, {"capture", "p.dmo", "--size", "64x40", "--fps", "30000/1001", "--to", "0.2s", "--codec", "ffv1", "-o", "v.mkv"},
      dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  DecodedVideoC v;
  ASSERT_TRUE(read_video(dir.file("v.mkv"), v));
  EXPECT_NEAR(v.m_dFrameRate, 30000.0 / 1001.0, 1e-6);
  EXPECT_EQ(v.m_rPictures.size(), 6u);
}

TEST(CaptureCommand, PicturesAreTheFramesRenderDraws) {
  TempDirC dir;
  // Part B of the default production at 15 frames a second: ticks that
  // are not whole multiples of a millisecond, so a frame on another tick
  // would differ from render's.
  const std::vector<std::string> sequence = {QUIRN,   "--modules", KALINDRO_MODULE_DIR, "--size", "160x120",
                                             "--fps", "15",        "--from",            "part B", "--to",
                                             "part B+0.4s"};
  std::vector<std::string> capture = {"capture"};
  capture.insert(capture.end(), sequence.begin(), sequence.end());
  capture.insert(capture.end(), {"-o", "quirn.mkv"});
  std::vector<std::string> render = {"render"};
  render.insert(render.end(), sequence.begin(), sequence.end());
  render.insert(render.end(), {"--out", "frames"});
  const RunResultC captured = run_binary(KALINDRO, capture, dir.path().string());
  ASSERT_EQ(captured.m_i32ExitCode, 0) << captured.m_sOutput;
  const RunResultC rendered = run_binary(KALINDRO, render, dir.path().string());
  ASSERT_EQ(rendered.m_i32ExitCode, 0) << rendered.m_sOutput;

  DecodedVideoC v;
  ASSERT_TRUE(read_video(dir.file("quirn.mkv"), v));
  ASSERT_EQ(v.m_rPictures.size(), 6u);
  EXPECT_TRUE(v.m_bHasSound);
  for (int k : {0, 5}) {
    SCOPED_TRACE(k);
    PictureC picture;
    ASSERT_TRUE(read_png(dir.file("frames/frame_0000" + std::to_string(k) + ".png"), picture));
    EXPECT_GE(luma_psnr(v.m_rPictures[static_cast<size_t>(k)], picture.m_rRgb), 35.0);
  }
  // Frames 0 and 5 differ (the production moves), so the match is no accident.
  EXPECT_LT(luma_psnr(v.m_rPictures[0], v.m_rPictures[5]), 30.0);
}

// A production that shows white from 1 s to 1.1 s on black, and music with
// a click at 1 s: in the video the click sounds within a frame of the flash.
TEST(CaptureCommand, TheBeatIsHeardWhereItIsSeen) {
  TempDirC dir;
  // A nested white scene drawn over the black composition for 0.1 s.
  const std::string description = R"({
    "composition": {"width": 64, "height": 48, "length": 4096, "background": [0, 0, 0, 1]},
    "files": [{"scene": {"name": "White", "width": 64, "height": 48, "length": 4096, "background": [1, 1, 1, 1]}}],
    "layers": [{"name": "Flash", "time": [0, 4096], "effects": [
      {"class": "Scene Effect", "time": [2048, 2253],
       "params": {"Transform": {"Position": [32, 24]}, "Attributes": {"Scene": "White"}}}]}]})";
  dir.write("flash.json", std::vector<uint8_t>(description.begin(), description.end()));
  const RunResultC built = run_binary(KALINDRO, {"build", "flash.json", "-o", "flash.dmo"}, dir.path().string());
  ASSERT_EQ(built.m_i32ExitCode, 0) << built.m_sOutput;

  // Two seconds of silence with a 5 ms click at 1 s, as 16-bit mono WAV.
  std::vector<int16_t> samples(88200, 0);
  for (int i = 0; i < 220; ++i) samples[44100 + i] = (i / 20) % 2 ? 24000 : -24000;
  ByteBuilderC wav;
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  wav.text("RIFF").u32(36 + data_bytes).text("WAVEfmt ").u32(16).u16(1).u16(1).u32(44100).u32(88200).u16(2).u16(16);
  wav.text("data").u32(data_bytes);
  for (int16_t s : samples) wav.u16(static_cast<uint16_t>(s));
  dir.write("click.wav", wav.bytes());
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && lame --quiet -b 128 click.wav click.mp3").c_str()), 0);

  const RunResultC r = run_binary(
      KALINDRO, {"capture", "flash.dmo", "--music", "click.mp3", "--fps", "25", "-o", "flash.mp4"}, dir.path().string());
  ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  DecodedVideoC v;
  ASSERT_TRUE(read_video(dir.file("flash.mp4"), v));
  double flash = -1;
  for (size_t k = 0; k < v.m_rPictures.size() && flash < 0; ++k) {
    if (v.m_rPictures[k][(24 * 64 + 32) * 3] > 200) flash = v.m_rPictureTimes[k] - v.m_rPictureTimes.front();
  }
  double click = -1;
  for (size_t i = 0; i < v.m_rSound.size() && click < 0; ++i) {
    if (std::fabs(v.m_rSound[i]) > 0.3f) click = v.m_dSoundStart + static_cast<double>(i) / v.m_i32SampleRate - v.m_rPictureTimes.front();
  }
  ASSERT_GE(flash, 0);
  ASSERT_GE(click, 0);
  EXPECT_NEAR(flash, 1.0, 0.04);
  EXPECT_NEAR(click, flash, 1.0 / 25);
}

TEST(CaptureCommand, FailuresLeaveNoFileBehind) {
  TempDirC dir;
  dir.write("p.dmo", orange_project());
  dir.write("noise.mp3", std::vector<uint8_t>(4000, 0x5a));
  std::filesystem::create_directory(dir.file("locked"));
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ChildSetupC obeying;
  obeying.m_bObeyPermissions = true;

  const struct {
    const char* m_sWhat;
    std::vector<std::string> m_rArgs;
    int m_i32Exit;
    std::string m_sMessage;
    const char* m_sFolder;  // where no output may appear
  } cases[] = {
      {"no such folder", {"-o", "missing/v.mp4"}, 1, "kalindro capture: cannot write missing/v.mp4: ", "."},
      {"read-only folder", {"-o", "locked/v.mp4"}, 1, "kalindro capture: cannot write locked/v.mp4: ", "locked"},
      {"unknown container", {"-o", "v.avi"}, 1, "unknown container \".avi\"", "."},
      {"codec the container cannot hold", {"-o", "v.webm", "--codec", "h264"}, 1, "cannot hold h264 video", "."},
      {"unknown codec", {"-o", "v.mkv", "--codec", "mpeg9"}, 2, "--codec", "."},
      {"music that does not decode", {"-o", "v.mp4", "--music", "noise.mp3"}, 1,
       "kalindro capture: the music noise.mp3 does not decode", "."},
      {"odd size for 4:2:0", {"-o", "v.mp4", "--size", "161x100"}, 1, "even width and height", "."},
      {"end before start", {"-o", "v.mp4", "--from", "1s", "--to", "0.5s"}, 2, "--to", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    std::vector<std::string> args = {"capture", "p.dmo", "--fps", "5", "--to", "1s"};
    args.insert(args.end(), c.m_rArgs.begin(), c.m_rArgs.end());
    const RunResultC r = run_binary(KALINDRO, args, dir.path().string(), obeying);
    EXPECT_EQ(r.m_i32ExitCode, c.m_i32Exit) << r.m_sOutput;
    EXPECT_NE(r.m_sOutput.find(c.m_sMessage), std::string::npos) << r.m_sOutput;
    EXPECT_EQ(files_named_like(dir.path() / c.m_sFolder, "v."), std::vector<std::string>{});
  }
}

TEST(CaptureCommand, CtrlCFinishesWhatWasDrawn) {
  TempDirC dir;
  // A minute of song at 2000 frames a second: long enough that the interrupt
  // comes while frames are still drawn, however fast the machine.
  dir.write("p.dmo", orange_project(60 * 2048));
  ChildProcessC child(KALINDRO, {"capture", "p.dmo", "--fps", "2000", "--size", "64x40", "-o", "v.mkv"},
                      dir.path().string());
  for (int i = 0; i < 500 && files_named_like(dir.path(), "v.mkv.part").empty(); ++i) usleep(10000);
  usleep(1500000);
  kill(child.pid(), SIGINT);
  const RunResultC r = child.finish();
  ASSERT_EQ(r.m_i32ExitCode, 130) << r.m_sOutput;
  EXPECT_NE(r.m_sOutput.find("kalindro capture: stopped; v.mkv holds the first "), std::string::npos) << r.m_sOutput;
  DecodedVideoC v;
  ASSERT_TRUE(read_video(dir.file("v.mkv"), v));
  EXPECT_GT(v.m_rPictures.size(), 0u);
  EXPECT_LT(v.m_rPictures.size(), 120000u);
  EXPECT_EQ(files_named_like(dir.path(), "v.mkv.part"), std::vector<std::string>{});
}

}  // namespace
