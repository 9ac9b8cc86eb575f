// The released player on a stock desktop: a minimal Debian 12 system that
// holds only the GL, X client and ALSA libraries (made by make-stock-root),
// entered with chroot; windows go to the host's X server through its socket.
// tests/release/stock-desktop-test makes the root, mounts /proc and the X
// socket folder in it and runs this program with KALINDRO_STOCK_ROOT set.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frame_output/png_writer.h"
#include "support/temp_dir.h"
#include "support/x_window.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

// Paths fixed at build time through the KALINDRO_* macros.
const fs::path BIN_DIR = KALINDRO_BIN_DIR;
const fs::path PRODUCTION_DIR = KALINDRO_PRODUCTION_DIR;
const fs::path MODULE_DIR = KALINDRO_MODULE_DIR;
const fs::path DATA_DIR = KALINDRO_TEST_DATA_DIR;

// A file that cannot be opened yields an empty vector, so a missing file compares unequal to a
// non-empty one.
std::vector<char> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StockDesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("KALINDRO_STOCK_ROOT");
    // Stops the test unless the variable names a folder with a usr subfolder.
    ASSERT_TRUE(root && fs::is_directory(fs::path(root) / "usr")) << "run through tests/release/stock-desktop-test";
    m_rRoot = root;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Each test gets a folder named after it, seen as m_sInside from inside the root.
    m_sInside = std::string("/opt/kalindro-test/") + info->name();
    // Removed and made again so files from an earlier run cannot satisfy the checks.
    fs::remove_all(outside(m_sInside));
    fs::create_directories(outside(m_sInside));
    // The X server's key, where the chrooted player can read it.
    const char* key = std::getenv("XAUTHORITY");
    // Copied only when the variable names an existing file; without it the player runs with no key
    // file.
    if (key && fs::exists(key)) fs::copy_file(key, outside("/tmp/kalindro-xauth"), fs::copy_options::overwrite_existing);
  }

  // Host path for a path inside the root: the leading '/' is dropped and the rest joined to
  // m_rRoot, so `inside` must start with '/'.
  fs::path outside(const std::string& inside) const { return m_rRoot / inside.substr(1); }
  fs::path here(const std::string& name) const { return outside(m_sInside + "/" + name); }

  // `command` run in this test's folder inside the root with a clean
  // environment: the X display, SDL's silent sound driver, and `extra`.
  std::unique_ptr<ChildProcessC> start(const std::string& command, const std::vector<std::string>& extra = {}) const {
    // chroot takes the root and then the command; env -i drops the host environment, so only the
    // variables listed here and in `extra` reach the player.
    std::vector<std::string> args = {m_rRoot.string(), "/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp",
                                     "XAUTHORITY=/tmp/kalindro-xauth", "SDL_AUDIODRIVER=dummy"};
    if (const char* display = std::getenv("DISPLAY")) args.push_back(std::string("DISPLAY=") + display);
    args.insert(args.end(), extra.begin(), extra.end());
    // exec replaces the shell, and chroot and env exec their commands too, so the player runs as
    // the very process started here, whose pid the dialog test matches windows against.
    args.insert(args.end(), {"/bin/sh", "-c", "cd " + m_sInside + " && exec " + command});
    return std::make_unique<ChildProcessC>("/usr/sbin/chroot", args, "/", false);
  }
  RunResultC run(const std::string& command, const std::vector<std::string>& extra = {}) const {
    // Starts the child and waits for it, giving its exit code and output.
    return start(command, extra)->finish();
  }

  fs::path m_rRoot;
  std::string m_sInside;
};

TEST_F(StockDesktopTest, ExportsTheFilesItCarries) {
  fs::copy_file(BIN_DIR / "kalindro-player", here("kalindro-player"));
  // /ea has the player write the files it carries into its working folder; each is compared below
  // with the build's copy.
  const RunResultC result = run("./kalindro-player /ea", {"KALINDRO_HEADLESS=1"});
  ASSERT_EQ(result.m_i32ExitCode, 0) << result.m_sOutput;
  for (const auto& [name, original] : {std::tuple{"demo.dmo", PRODUCTION_DIR / "demo.dmo"},
                                       std::tuple{"music.mp3", PRODUCTION_DIR / "music.mp3"},
                                       std::tuple{"blurplugin.so", MODULE_DIR / "blurplugin.so"},
                                       std::tuple{"plasma.so", MODULE_DIR / "plasma.so"}}) {
    ASSERT_TRUE(fs::exists(here(name))) << name;
    EXPECT_TRUE(bytes_of(here(name)) == bytes_of(original)) << name << " differs from the build's";
  }
}

TEST_F(StockDesktopTest, ShowsItsSetupDialog) {
  fs::copy_file(BIN_DIR / "kalindro-player", here("kalindro-player"));
  XTestDisplayC display;
  ASSERT_TRUE(display.is_open()) << "no X display";
  XServerTurnC turn;
  auto player = start("./kalindro-player");
  // Waits up to 30 seconds for a window titled "Quirn" owned by the player's pid; 0 means none
  // appeared.
  const Window dialog = display.wait_for_window("Quirn", 30.0, player->pid());
  ASSERT_NE(dialog, 0u) << "no setup dialog";
  // Drawn when its picture and controls give it many colours.
  XCaptureC shot;
  std::set<int> colours;
  // Captures again until 32 distinct colours show or 20 seconds pass, since the window can be
  // mapped before it is painted.
  wait_until(
      [&] {
        shot = display.capture(dialog);
        colours.clear();
        // Each pixel packed as 0xRRGGBB so a set counts its colours.
        for (const XPixelC& p : shot.m_vPixels) colours.insert((p.r << 16) | (p.g << 8) | p.b);
        return colours.size() >= 32;
      },
      20.0);
  std::vector<uint8_t> rgb;
  for (const XPixelC& p : shot.m_vPixels) rgb.insert(rgb.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
  const fs::path picture = fs::path(KALINDRO_TEST_OUTPUT_DIR) / "stock-desktop-setup-dialog.png";
  // Written whether or not the check below passes, so a failure can be inspected.
  write_png(picture.string(), shot.m_i32Width, shot.m_i32Height, 3, rgb);
  EXPECT_GE(colours.size(), 32u) << "the dialog looks blank; see " << picture;
  send_keys(dialog, "Escape");
  // Escape should close the dialog; if it is still there after 20 seconds the player is killed so
  // finish() does not wait forever.
  if (!display.wait_until_gone("Quirn", 20.0, player->pid())) kill(player->pid(), SIGKILL);
  const RunResultC result = player->finish();
  EXPECT_EQ(result.m_i32ExitCode, 0) << result.m_sOutput;
}

TEST_F(StockDesktopTest, PlaysQuirnToItsEnd) {
  fs::copy_file(BIN_DIR / "kalindro-player", here("kalindro-player"));
  const auto begin = std::chrono::steady_clock::now();
  // timeout ends a hung player after 600 seconds.
  const RunResultC result = run("timeout 600 ./kalindro-player",
                                {"KALINDRO_HEADLESS=1", "KALINDRO_DEBUG=1", "KALINDRO_SOUND_TRACE=sound.trace"});
  // Wall time around the whole run, chroot start included; compared below with 127, one second
  // short of 262144 / 2048 = 128.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(result.m_i32ExitCode, 0) << result.m_sOutput;
  // The debug output's "Start-up:" line stands as proof that a frame was drawn.
  EXPECT_NE(result.m_sOutput.find("Start-up:"), std::string::npos) << "no frame drawn:\n" << result.m_sOutput;
  // Timed by the music (262144 ticks at 2048 a second): ending sooner means
  // it did not play through.
  EXPECT_GE(seconds, 127.0);
  // Sound goes to SDL's dummy driver, so this trace, written in the test folder, is what shows the
  // stream was played.
  const std::vector<char> trace = bytes_of(here("sound.trace"));
  EXPECT_NE(std::string(trace.begin(), trace.end()).find("FSOUND_Stream_Play"), std::string::npos)
      << "the music never started";
}

// A production of our own, packed by the tool on the host: a picture under
// both effect modules, two seconds long, with a short sound.
TEST_F(StockDesktopTest, PlaysAPackedProduction) {
  // Host folder where the tool builds and packs; only the packed player is written into the root.
  TempDirC work;
  fs::copy_file(DATA_DIR / "png/basn2c08.png", work.path() / "picture.png");
  fs::copy_file(DATA_DIR / "ding.mp3", work.path() / "music.mp3");
  // A temporary stream, flushed and closed at the end of the statement, so the file is complete
  // before the tool reads it.
  std::ofstream(work.path() / "short.json") << R"({
    "music": "music.mp3",
    "composition": {"name": "Short", "width": 320, "height": 240, "length": 4096,
                    "beats_per_minute": 120, "units_per_beat": 4, "background": [0, 0, 0.2, 1]},
    "files": [{"file": "picture.png"}],
    "layers": [
      {"name": "Smear", "time": [0, 4096], "effects": [
        {"class": "Blur", "name": "Smear", "time": [0, 4096],
         "params": {"Transform": {"Position": [160, 120], "Scale": [6.4, 4.8]},
                    "Attributes": {"Direction": "Both", "Size": 2, "Feedback": 0.5}}}]},
      {"name": "Plasma", "time": [0, 4096], "effects": [
        {"class": "Plasma", "name": "Warp", "time": [0, 4096],
         "params": {"Transform": {"Position": [160, 120]},
                    "Attributes": {"Image": "picture.png", "Size": [320, 240], "Tile": [2, 2]},
                    "Warp": {"Amount": [8, 8], "Frequence": [20, 24], "Speed": [30, -25]}}}]}
    ]
  })";
  const std::string tool = (BIN_DIR / "kalindro").string();
  const std::string work_dir = work.path().string();
  // build turns the description into demo.dmo, with the module folder passed to it.
  RunResultC built = run_binary(tool, {"build", "short.json", "-o", "demo.dmo", "--modules", MODULE_DIR.string()}, work_dir);
  ASSERT_EQ(built.m_i32ExitCode, 0) << built.m_sOutput;
  // pack writes one executable from the bare player, the project, the music and both modules,
  // straight into the test folder inside the root.
  RunResultC packed = run_binary(tool,
                                 {"pack", "--player", (BIN_DIR / "kalindro-player-bare").string(), "--project",
                                  "demo.dmo", "--music", "music.mp3", "--module",
                                  (MODULE_DIR / "blurplugin.so").string(), "--module",
                                  (MODULE_DIR / "plasma.so").string(), "-o", here("short").string()},
                                 work_dir);
  ASSERT_EQ(packed.m_i32ExitCode, 0) << packed.m_sOutput;
  // Runs the packed player by its own name, limited to 120 seconds.
  const RunResultC result = run("timeout 120 ./short", {"KALINDRO_HEADLESS=1", "KALINDRO_DEBUG=1"});
  EXPECT_EQ(result.m_i32ExitCode, 0) << result.m_sOutput;
  EXPECT_NE(result.m_sOutput.find("Start-up:"), std::string::npos) << "no frame drawn:\n" << result.m_sOutput;
}

}  // namespace
