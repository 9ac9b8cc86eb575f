// Faults made on purpose around the built programs: no audio device, no
// graphics, and destinations that are read-only or full. Each run ends with
// its message and exit code, and leaves the destination as it was: no
// partial file, no temporary file, an earlier file untouched.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/byte_builder.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

// As root, a read-only folder binds a child only once it can give up its
// override capabilities; a sandbox that forbids that cannot show those rows.
bool children_can_obey_permissions() {
  // A process that is not root already obeys file permissions, so there is nothing to check.
  if (geteuid() != 0) return true;
  const pid_t pid = fork();
  // The child tries to drop CAP_DAC_OVERRIDE from its capability bounding set and reports the
  // result through its exit status. _exit keeps it from running the test process's cleanup.
  if (pid == 0) _exit(prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 ? 0 : 1);
  int status = 0;
  // Success needs a fork that worked, a child that exited normally, and status 0. A failed fork
  // counts as not able.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string TOOL = std::string(KALINDRO_BIN_DIR) + "/kalindro";
const std::string PLAYER = std::string(KALINDRO_BIN_DIR) + "/kalindro-player-bare";
const fs::path DATA_DIR = fs::path(KALINDRO_TEST_DATA_DIR);

// Half a second (1024 ticks at 2048 a second) of an empty composition with
// the OpenGL device.
std::vector<uint8_t> short_project() {
  // Builds the project bytes by hand rather than through the project classes: the signature, a
  // device chunk naming the OpenGL driver, and a composition chunk named Main.
  return ByteBuilderC()
      .signature()
      .chunk(0x5000, 0x10001, ByteBuilderC().u32(0).u32(10000).str("OpenGL Device Driver"))
      .chunk(0x2000, 0x10001,
             ByteBuilderC().chunk(
                 0x1000, 1, ByteBuilderC().str("Main").i32(320).i32(200).i32(1024).i32(120).i32(4).i32(4).i32(2)))
      .bytes();
}

// Maps each path under folder, relative to it, to the file's bytes, with an empty vector for
// subfolders. Comparing two such maps catches any file added, removed or changed, temporary files
// included.
std::map<std::string, std::vector<uint8_t>> folder_contents(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    out[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? read_file_bytes(entry.path().string()) : std::vector<uint8_t>{};
  }
  return out;
}

bool has_line_starting(const std::string& output, const std::string& start) {
  // Prefixing a newline lets the first line match too, while text in the middle of a line never
  // matches.
  return ("\n" + output).find("\n" + start) != std::string::npos;
}

// How a case damages the destination folder: leaves it alone, makes it unwritable, or limits file
// size.
enum class DestinationE { NONE, READ_ONLY, FULL };

struct FaultCaseC {
  const char* m_sWhat;
  std::string m_sProgram;  // "packed": the packed player of the fixture
  std::vector<std::string> m_rArgs;
  std::vector<std::string> m_rEnvironment;
  DestinationE m_eDestination;
  // The exit status the run must end with.
  int m_i32ExitCode;
  std::string m_sLine;  // the first part of a line of the output
};

// In <tmp>: in/ the inputs, app/ the packed player (the export destination),
// out/ the tools' destination, holding an earlier out/demo.dmo.
TEST(FaultInjection, EachFaultEndsCleanly) {
  TempDirC dir;
  for (const char* sub : {"in", "app", "out"}) fs::create_directory(dir.path() / sub);
  const std::vector<uint8_t> project = short_project();
  dir.write("in/demo.dmo", project);
  // An earlier result with known bytes: a failed build must leave it as it was.
  dir.write("out/demo.dmo", {'o', 'l', 'd'});
  const std::string description = R"({"composition": {"length": 1024}})";
  dir.write("in/quirn.json", std::vector<uint8_t>(description.begin(), description.end()));
  const std::string packed = dir.file("app/player");
  // Makes the packed player used by the "packed" cases: the player with the project, the music and
  // two modules, written into app/, which is also the folder it exports into.
  const RunResultC packing =
      run_binary(TOOL,
                 {"pack", "--player", PLAYER, "--project", dir.file("in/demo.dmo"), "--music",
                  (DATA_DIR / "ding.mp3").string(), "--module", KALINDRO_BLUR_MODULE, "--module",
                  KALINDRO_PLASMA_MODULE, "-o", packed},
                 dir.file("in"));
  ASSERT_EQ(packing.m_i32ExitCode, 0) << packing.m_sOutput;

  const std::string out = dir.file("out");
  const std::string render_png = dir.file("out/tick_0.png");
  // The same inputs as the fixture's pack, but without modules and writing into out/.
  const std::vector<std::string> pack_args = {"pack", "--player", PLAYER, "--project", dir.file("in/demo.dmo"),
                                              "--music", (DATA_DIR / "ding.mp3").string(), "-o",
                                              dir.file("out/player")};
  const std::vector<std::string> build_args = {"build", dir.file("in/quirn.json"), "-o", dir.file("out/demo.dmo")};
  const std::vector<std::string> render_args = {"render", dir.file("in/demo.dmo"), "--at", "0", "--out", out};
  // Setting SDL's driver variables to "none" leaves the child without a usable video or audio
  // driver.
  const std::vector<std::string> no_graphics = {"SDL_VIDEODRIVER=none"};
  const std::vector<std::string> no_audio = {"SDL_AUDIODRIVER=none"};
  using D = DestinationE;
  const FaultCaseC cases[] = {
      {"no audio device", "packed", {}, no_audio, D::NONE, 0, "FMOD Error: Error initializing output device."},
      {"no graphics", "packed", {}, no_graphics, D::NONE, 255,
       "Error: Could not initialise graphics device (init windowed)."},
      {"render without graphics", TOOL, render_args, no_graphics, D::NONE, 1,
       "kalindro render: no OpenGL device could be started"},
      {"/ed, read-only", "packed", {"/ed"}, {}, D::READ_ONLY, 1, "Fatal Error: blurplugin.so failed to be exported."},
      {"/em, read-only", "packed", {"/em"}, {}, D::READ_ONLY, 1, "Fatal Error: demo failed to be exported."},
      {"/ea, read-only", "packed", {"/ea"}, {}, D::READ_ONLY, 1, "Fatal Error: blurplugin.so failed to be exported."},
      {"/ed, full", "packed", {"/ed"}, {}, D::FULL, 1, "Fatal Error: blurplugin.so failed to be exported."},
      {"/em, full", "packed", {"/em"}, {}, D::FULL, 1, "Fatal Error: demo failed to be exported."},
      {"/ea, full", "packed", {"/ea"}, {}, D::FULL, 1, "Fatal Error: blurplugin.so failed to be exported."},
      {"pack, read-only", TOOL, pack_args, {}, D::READ_ONLY, 1,
       "kalindro pack: cannot create output '" + dir.file("out/player") + "': Permission denied"},
      {"pack, full", TOOL, pack_args, {}, D::FULL, 1,
       "kalindro pack: cannot write output '" + dir.file("out/player") + "': File too large"},
      {"build, read-only", TOOL, build_args, {}, D::READ_ONLY, 1,
       "kalindro build: cannot write \"" + dir.file("out/demo.dmo") + "\": Permission denied"},
      {"build, full", TOOL, build_args, {}, D::FULL, 1,
       "kalindro build: cannot write \"" + dir.file("out/demo.dmo") + "\": File too large"},
      {"render, read-only", TOOL, render_args, {}, D::READ_ONLY, 1,
       "kalindro render: cannot write " + render_png + ": Permission denied"},
      {"render, full", TOOL, render_args, {}, D::FULL, 1,
       "kalindro render: cannot write " + render_png + ": File too large"},
  };
  // Checked once before the loop, since each check forks a child.
  const bool obey = children_can_obey_permissions();
  for (const FaultCaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    // Read-only cases are skipped, not failed, where a root child cannot give up its override.
    if (c.m_eDestination == D::READ_ONLY && !obey) {
      std::printf("skipped \"%s\": a root child cannot give up its overrides here\n", c.m_sWhat);
      continue;
    }
    const bool exports = c.m_sProgram == "packed";
    // The packed player exports into its own folder, app/; the tool cases write into out/.
    const fs::path destination = exports ? dir.path() / "app" : dir.path() / "out";
    // A snapshot of the destination, compared with its contents after the run.
    const auto before = folder_contents(destination);
    ChildSetupC setup;
    setup.m_rEnvironment = c.m_rEnvironment;
    if (c.m_eDestination == D::READ_ONLY) {
      // Asks run_binary to have the child obey permissions, so the removed write bits bind it even
      // when running as root.
      setup.m_bObeyPermissions = true;
      fs::permissions(destination, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    // Less than any file written, more than the program needs for itself.
    if (c.m_eDestination == D::FULL) setup.m_i64FileSizeLimit = 64;
    // The working folder is in/ for every case.
    const RunResultC run = run_binary(exports ? packed : c.m_sProgram, c.m_rArgs, dir.file("in"), setup);
    // Owner write permission is restored after every case, so the next case and the removal of the
    // temporary folder can write.
    fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(run.m_i32ExitCode, c.m_i32ExitCode) << run.m_sOutput;
    EXPECT_TRUE(has_line_starting(run.m_sOutput, c.m_sLine)) << run.m_sOutput;
    // Beyond the exit code and message, the destination must hold exactly what it held before the
    // run.
    EXPECT_TRUE(folder_contents(destination) == before) << "the destination changed";
  }
}

}  // namespace
