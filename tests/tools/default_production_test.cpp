// The production the player ships with: it plays from start to end, and
// frames rendered from its project show each part where the score puts it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tools/png_reader.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

const std::string PLAYER = std::string(KALINDRO_BIN_DIR) + "/kalindro-player";
const std::string KALINDRO = std::string(KALINDRO_BIN_DIR) + "/kalindro";
const std::string PROJECT = std::string(KALINDRO_PRODUCTION_DIR) + "/demo.dmo";

// Length of the composition in ticks, at 2048 ticks a second.
constexpr int LENGTH = 262144;
// The flight through the valley, four seconds into each of its render modes,
// and the globe that wears it.
constexpr int FLIGHT_LIT = 188416;
constexpr int FLIGHT_LINES = 204800;
constexpr int FLIGHT_CARTOON = 221184;
constexpr int GLOBE = 237568;

TEST(DefaultProduction, PlaysFromStartToEnd) {
  TempDirC dir;
  // The disk driver takes the sound as fast as it is made, so the whole
  // production passes in a moment on the music's clock.
  const ScopedEnvC driver("SDL_AUDIODRIVER", "disk");
  const ScopedEnvC delay("SDL_DISKAUDIODELAY", "0");
  const ScopedEnvC file("SDL_DISKAUDIOFILE", dir.file("audio.raw"));
  const RunResultC run = run_binary(PLAYER, {}, dir.path().string());
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  EXPECT_EQ(run.m_sOutput.find("Error"), std::string::npos) << run.m_sOutput;
  // At least the production's length of 44.1 kHz stereo 16-bit sound went out.
  const double seconds = LENGTH / 2048.0;
  EXPECT_GE(fs::file_size(dir.file("audio.raw")), static_cast<uintmax_t>(seconds * 44100 * 4));
}

TEST(DefaultProduction, DumpThenBuildGivesTheSameProject) {
  TempDirC dir;
  const std::string cwd = dir.path().string();
  const RunResultC dump =
      run_binary(KALINDRO, {"dump", "--json", PROJECT, "-o", "quirn.json", "--modules", KALINDRO_MODULE_DIR}, cwd);
  ASSERT_EQ(dump.m_i32ExitCode, 0) << dump.m_sOutput;
  const RunResultC build =
      run_binary(KALINDRO, {"build", "quirn.json", "-o", "again.dmo", "--modules", KALINDRO_MODULE_DIR}, cwd);
  ASSERT_EQ(build.m_i32ExitCode, 0) << build.m_sOutput;
  EXPECT_TRUE(read_file_bytes(dir.file("again.dmo")) == read_file_bytes(PROJECT));
}

struct RegionC {
  int m_i32X0, m_i32Y0, m_i32X1, m_i32Y1;  // pixels, top row first, end exclusive
};

// Mean of the three channels over a region, 0..255.
double brightness(const PictureC& p, const RegionC& r) {
  double sum = 0;
  for (int y = r.m_i32Y0; y < r.m_i32Y1; ++y) {
    for (int x = r.m_i32X0; x < r.m_i32X1; ++x) {
      const uint8_t* c = p.at(x, y);
      sum += (c[0] + c[1] + c[2]) / 3.0;
    }
  }
  return sum / ((r.m_i32X1 - r.m_i32X0) * (r.m_i32Y1 - r.m_i32Y0));
}

// Pixels of a region for which `test` holds.
template <typename F>
int count(const PictureC& p, const RegionC& r, F test) {
  int n = 0;
  for (int y = r.m_i32Y0; y < r.m_i32Y1; ++y) {
    for (int x = r.m_i32X0; x < r.m_i32X1; ++x) n += test(p.at(x, y)) ? 1 : 0;
  }
  return n;
}

bool white(const uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool cyan(const uint8_t* c) { return c[1] > 150 && c[2] > 150 && c[0] < 150; }
// The valley's lines in their own colour, light green.
bool line_green(const uint8_t* c) { return c[1] > 150 && c[1] > c[0] + 60 && c[1] > c[2] + 40; }
// Rock and grass of the valley's texture in warm light: more red than blue.
bool earthy(const uint8_t* c) { return c[0] > 70 && c[0] > c[2] + 20; }
bool near_black(const uint8_t* c) { return c[0] < 30 && c[1] < 30 && c[2] < 30; }

class DefaultProductionFrames : public testing::Test {
 protected:
  // ctest runs every test in a process of its own, so the frames are drawn
  // once for all of them into a folder beside the test programs, and drawn
  // again when the list of ticks changes or the project, the tool or a
  // module is newer than they are.
  // A lock keeps parallel tests from drawing at the same time.
  static void SetUpTestSuite() {
    std::string ticks;
    for (int t : {0, 16384, 65536, 73728, 114688, 155648, FLIGHT_LIT, FLIGHT_LINES, FLIGHT_CARTOON, GLOBE, LENGTH - 512})
      ticks += (ticks.empty() ? "" : ",") + std::to_string(t);
    const fs::path dir = fs::path(KALINDRO_BIN_DIR).parent_path() / "tests" / "default-production-frames";
    fs::create_directories(dir);
    const int lock = open((dir / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    flock(lock, LOCK_EX);
    const fs::path stamp = dir / "drawn";
    std::error_code ec;
    const auto drawn = fs::last_write_time(stamp, ec);
    const std::vector<uint8_t> drawn_ticks = read_file_bytes(stamp.string());
    // What the frames are drawn with: the project, the tool and the modules.
    std::vector<fs::path> inputs = {PROJECT, KALINDRO};
    for (const auto& entry : fs::directory_iterator(KALINDRO_MODULE_DIR)) inputs.push_back(entry.path());
    bool fresh = !ec && std::string(drawn_ticks.begin(), drawn_ticks.end()) == ticks;
    for (const fs::path& input : inputs) fresh = fresh && drawn >= fs::last_write_time(input);
    if (!fresh) {
      fs::remove(stamp, ec);
      fs::remove_all(dir / "f", ec);
      const RunResultC run = run_binary(
          KALINDRO, {"render", PROJECT, "--modules", KALINDRO_MODULE_DIR, "--at", ticks, "--out", (dir / "f").string()},
          dir.string());
      EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
      if (run.m_i32ExitCode == 0) std::ofstream(stamp, std::ios::binary) << ticks;
    }
    close(lock);  // also lets go of the lock
    s_sFrames = (dir / "f").string();
  }

  static PictureC frame(int tick) {
    PictureC p;
    EXPECT_TRUE(read_png(s_sFrames + "/tick_" + std::to_string(tick) + ".png", p)) << tick;
    EXPECT_EQ(p.m_i32Width, 640);
    EXPECT_EQ(p.m_i32Height, 480);
    return p;
  }

  static std::string s_sFrames;
};
std::string DefaultProductionFrames::s_sFrames;

const RegionC WHOLE{0, 0, 640, 480};

TEST_F(DefaultProductionFrames, StartsAndEndsInTheDark) {
  EXPECT_LT(brightness(frame(0), WHOLE), 2.0);
  EXPECT_LT(brightness(frame(LENGTH - 512), WHOLE), 20.0);
}

TEST_F(DefaultProductionFrames, IntroShowsTheTitleOverTheSky) {
  const PictureC p = frame(16384);
  EXPECT_GT(count(p, {120, 170, 520, 310}, white), 4000);
  // Stars and nebula, but no title, in the top corner.
  EXPECT_LT(count(p, {0, 0, 100, 100}, white), 100);
  EXPECT_LT(brightness(p, {0, 0, 100, 100}), 80.0);
}

TEST_F(DefaultProductionFrames, PartAShowsThePlanetInTheMiddle) {
  const PictureC p = frame(65536);
  EXPECT_GT(brightness(p, {300, 280, 340, 320}), 60.0);
  EXPECT_LT(brightness(p, {0, 200, 60, 280}), 60.0);
}

// At this time the planet's picture meets itself (its left and right edges)
// down the middle of the disc. A dark line there would be a column of
// pixels darker than both their neighbours in row after row.
TEST_F(DefaultProductionFrames, PartAShowsNoSeamDownThePlanet) {
  const PictureC p = frame(73728);
  auto level = [&](int x, int y) {
    const uint8_t* c = p.at(x, y);
    return (c[0] + c[1] + c[2]) / 3.0;
  };
  int worst = 0;
  for (int x = 281; x < 400; ++x) {
    int dark = 0;
    for (int y = 120; y < 350; ++y) {
      const double v = level(x, y);
      dark += v < 0.8 * level(x - 1, y) && v < 0.8 * level(x + 1, y) ? 1 : 0;
    }
    worst = std::max(worst, dark);
  }
  EXPECT_LT(worst, 20);
  // The planet is there all the same.
  EXPECT_GT(brightness(p, {300, 200, 370, 280}), 40.0);
}

TEST_F(DefaultProductionFrames, BreakShowsThePlasmaAndTheFramedPicture) {
  const PictureC p = frame(114688);
  // The warped tile fills the corners with bright colour...
  for (const RegionC& corner : {RegionC{0, 0, 40, 40}, RegionC{600, 440, 640, 480}}) {
    EXPECT_GT(brightness(p, corner), 70.0) << corner.m_i32X0;
  }
  // ...and the picture in the middle wears a white border.
  EXPECT_GT(count(p, WHOLE, white), 1500);
}

// Part C: the camera's view of the valley through a Scene Effect, in three
// render modes one after the other.
TEST_F(DefaultProductionFrames, PartCShowsTheValleyLitAndTextured) {
  const PictureC p = frame(FLIGHT_LIT);
  EXPECT_GT(count(p, WHOLE, earthy), 50000);
  EXPECT_LT(count(p, WHOLE, line_green), 100);
  // Neither lines nor outlines in this mode.
  EXPECT_LT(count(p, {0, 240, 640, 480}, near_black), 500);
}

TEST_F(DefaultProductionFrames, PartCShowsTheValleyInHiddenLines) {
  const PictureC p = frame(FLIGHT_LINES);
  EXPECT_GT(count(p, WHOLE, line_green), 10000);
  // The faces only hide what lies behind them: none of the texture shows.
  EXPECT_LT(count(p, WHOLE, earthy), 2000);
}

TEST_F(DefaultProductionFrames, PartCShowsTheValleyWithCartoonOutlines) {
  const PictureC p = frame(FLIGHT_CARTOON);
  EXPECT_GT(count(p, WHOLE, earthy), 30000);
  // Dark outlines all over the near ground, which the lit view has none of.
  EXPECT_GT(count(p, {0, 240, 640, 480}, near_black), 5000);
}

// Part D: the same flight, drawn into a picture, wraps the globe in the
// middle; the sky around it stays clear of it.
TEST_F(DefaultProductionFrames, PartDWrapsTheFlightAroundTheGlobe) {
  const PictureC p = frame(GLOBE);
  EXPECT_GT(count(p, {240, 160, 400, 320}, line_green), 500);
  for (const RegionC& corner : {RegionC{0, 0, 100, 100}, RegionC{540, 0, 640, 100}, RegionC{0, 380, 100, 480},
                                RegionC{540, 380, 640, 480}}) {
    EXPECT_LT(count(p, corner, line_green), 20) << corner.m_i32X0 << "," << corner.m_i32Y0;
  }
}

TEST_F(DefaultProductionFrames, PartBDrawsThePlanetAsLines) {
  const PictureC p = frame(155648);
  // Left of the middle, where the planet has moved to.
  EXPECT_GT(count(p, {60, 120, 340, 400}, cyan), 500);
  EXPECT_LT(count(p, {420, 300, 640, 480}, cyan), 50);
}

}  // namespace
