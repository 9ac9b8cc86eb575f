// End to end with the built programs: `kalindro pack` a copy of the player,
// then run the packed player's export modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

namespace fs = std::filesystem;

// The packing tool; `pack` subcommands run through it.
const std::string TOOL = std::string(KALINDRO_BIN_DIR) + "/kalindro";
// The bare player that each pack copies and fills with resources.
const std::string PLAYER = std::string(KALINDRO_BIN_DIR) + "/kalindro-player-bare";

// A linear congruential generator: seed = seed * 214013 + 2531011, wrapping at 2^32, and each byte
// is bits 16 to 23. For seed 1 the first state is 2745024, and 2745024 >> 16 is 41. Each fixture
// file gets its own seed, so exported files that are swapped or cut short no longer compare equal.
std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    seed = seed * 214013u + 2531011u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// The leading "\n" lets the first line match, and the "\n" after the line means it must be whole
// and end with a newline. For output "a\nb\n" the search text is "\na\nb\n", which holds "\nb\n",
// so line "b" is found.
bool has_line(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// Fixture files in <tmp>/in, the packed player in <tmp>/app, and <tmp>/cwd as
// the working directory, so exports that land in the current directory
// instead of next to the executable are caught.
class PackTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"in", "app", "cwd"}) fs::create_directory(m_rDir.path() / sub);
    m_rProject = noise(300, 1);
    m_rMusic = noise(100000, 2);  // more than one stdio buffer
    m_rBlur = noise(5000, 3);
    // Each input differs in size and content from the others, so any mixup between them is caught.
    m_rPlasma = noise(17, 4);
    m_rDir.write("in/demo.dmo", m_rProject);
    m_rDir.write("in/music.mp3", m_rMusic);
    m_rDir.write("in/blurplugin.so", m_rBlur);
    m_rDir.write("in/plasma.so", m_rPlasma);
  }

  std::string in(const char* name) const { return m_rDir.file(std::string("in/") + name); }
  std::string app(const char* name) const { return m_rDir.file(std::string("app/") + name); }
  std::string packed() const { return app("player"); }

  // Runs the tool with cwd as the working directory, so stray output written to the current
  // directory shows up there.
  RunResultC pack(std::vector<std::string> args) const { return run_binary(TOOL, args, m_rDir.file("cwd")); }
  // Packs all four inputs, with the modules in the order blurplugin.so, plasma.so.
  RunResultC pack_all(const std::string& player, const std::string& output) const {
    return pack({"pack", "--player", player, "--project", in("demo.dmo"), "--music", in("music.mp3"), "--module",
                 in("blurplugin.so"), "--module", in("plasma.so"), "-o", output});
  }
  RunResultC play(const std::vector<std::string>& args) const { return run_binary(packed(), args, m_rDir.file("cwd")); }

  // An ASSERT inside this helper only leaves the helper; the test goes on. The byte comparison
  // proves the export round-trips the packed input.
  void expect_exported(const char* name, const std::vector<uint8_t>& bytes) const {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::is_regular_file(app(name)));
    EXPECT_TRUE(read_file_bytes(app(name)) == bytes);
  }
  // A file must be absent both beside the player and in the working directory.
  void expect_absent(const char* name) const {
    EXPECT_FALSE(fs::exists(app(name))) << name;
    EXPECT_FALSE(fs::exists(m_rDir.file(std::string("cwd/") + name))) << name;
  }

  TempDirC m_rDir;
  std::vector<uint8_t> m_rProject, m_rMusic, m_rBlur, m_rPlasma;
};

TEST_F(PackTest, PackedPlayerExportsEverythingNextToItself) {
  const RunResultC packing = pack_all(PLAYER, packed());
  ASSERT_EQ(packing.m_i32ExitCode, 0) << packing.m_sOutput;
  struct stat st {};
  ASSERT_EQ(stat(packed().c_str(), &st), 0);
  // pack must leave its output executable for its owner.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);

  const RunResultC run = play({"/EA"});
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  expect_exported("blurplugin.so", m_rBlur);
  expect_exported("plasma.so", m_rPlasma);
  expect_exported("demo.dmo", m_rProject);
  expect_exported("music.mp3", m_rMusic);
  // An empty cwd shows that no export landed in the working directory.
  EXPECT_TRUE(fs::is_empty(m_rDir.file("cwd")));
}

// Both "/EA" and "/ea" are expected to export everything across these tests; here "/em" writes
// only the project and music, and "/Ed" writes only the modules.
TEST_F(PackTest, EachExportModeWritesOnlyItsFiles) {
  ASSERT_EQ(pack_all(PLAYER, packed()).m_i32ExitCode, 0);
  {
    const RunResultC run = play({"/em"});
    EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
    expect_exported("demo.dmo", m_rProject);
    expect_exported("music.mp3", m_rMusic);
    expect_absent("blurplugin.so");
  }
  {
    // The files from "/em" are still present, so this block checks only that the modules now
    // appear.
    const RunResultC run = play({"/Ed"});
    EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
    expect_exported("blurplugin.so", m_rBlur);
    expect_exported("plasma.so", m_rPlasma);
  }
}

// The second module is missing: the first is written, then the export stops
// before the data files, which shows the order and the stop at once.
TEST_F(PackTest, ExportStopsAtAMissingModule) {
  // Only blurplugin.so is packed; plasma.so is not given.
  const RunResultC packing = pack({"pack", "--player", PLAYER, "--project", in("demo.dmo"), "--music", in("music.mp3"),
                                   "--module", in("blurplugin.so"), "-o", packed()});
  ASSERT_EQ(packing.m_i32ExitCode, 0) << packing.m_sOutput;
  const RunResultC run = play({"/ea"});
  EXPECT_EQ(run.m_i32ExitCode, 1);
  // blurplugin.so is present and plasma.so, demo.dmo and music.mp3 are absent. This shows that
  // modules are exported before the data files and that the export stops at the first failure.
  EXPECT_TRUE(has_line(run.m_sOutput, "Fatal Error: plasma.so failed to be exported.")) << run.m_sOutput;
  expect_exported("blurplugin.so", m_rBlur);
  expect_absent("plasma.so");
  expect_absent("demo.dmo");
  expect_absent("music.mp3");
}

TEST_F(PackTest, ExportIntoAFileThatCannotBeCreatedIsFatal) {
  ASSERT_EQ(pack_all(PLAYER, packed()).m_i32ExitCode, 0);
  // A directory with the export's name makes creating demo.dmo fail.
  fs::create_directory(app("demo.dmo"));
  const RunResultC run = play({"/em"});
  EXPECT_EQ(run.m_i32ExitCode, 1);
  EXPECT_TRUE(has_line(run.m_sOutput, "Fatal Error: demo failed to be exported.")) << run.m_sOutput;
  // music.mp3 is absent, which shows that demo.dmo comes before music.mp3 and that the stop is
  // immediate.
  expect_absent("music.mp3");
}

TEST_F(PackTest, ExportIntoAReadOnlyFolderIsFatal) {
  // Root ignores the owner permission bits, so the read-only folder would not stop the write.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from writing";
  ASSERT_EQ(pack_all(PLAYER, packed()).m_i32ExitCode, 0);
  fs::permissions(m_rDir.file("app"), fs::perms::owner_read | fs::perms::owner_exec);
  const RunResultC run = play({"/em"});
  // Write permission comes back before any check, so the temporary directory can still be removed
  // when an expectation fails.
  fs::permissions(m_rDir.file("app"), fs::perms::owner_all);
  EXPECT_EQ(run.m_i32ExitCode, 1);
  EXPECT_TRUE(has_line(run.m_sOutput, "Fatal Error: demo failed to be exported.")) << run.m_sOutput;
  expect_absent("demo.dmo");
  expect_absent("music.mp3");
}

TEST_F(PackTest, TwoArgumentsAreFatalAndWriteNothing) {
  ASSERT_EQ(pack_all(PLAYER, packed()).m_i32ExitCode, 0);
  // The bare player and the packed player must reject the extra argument alike, before any export.
  for (const std::string& player : {PLAYER, packed()}) {
    SCOPED_TRACE(player);
    const RunResultC run = run_binary(player, {"/ea", "b"}, m_rDir.file("cwd"));
    EXPECT_EQ(run.m_i32ExitCode, 1);
    EXPECT_TRUE(has_line(run.m_sOutput, "Fatal Error: Invalid command-line parameters.")) << run.m_sOutput;
  }
  expect_absent("demo.dmo");
  expect_absent("blurplugin.so");
}

TEST_F(PackTest, PlayingWithModulesThatAreNoModulesIsFatal) {
  ASSERT_EQ(pack_all(PLAYER, packed()).m_i32ExitCode, 0);
  // With no arguments the player loads its packed modules from memory; the noise bytes are no
  // module, so the load of the first one is fatal.
  const RunResultC run = play({});
  EXPECT_EQ(run.m_i32ExitCode, 1);
  EXPECT_NE(run.m_sOutput.find("Fatal Error: blurplugin.so failed to be loaded."), std::string::npos)
      << run.m_sOutput;
  EXPECT_TRUE(fs::is_empty(m_rDir.file("cwd")));
}

// Repacking a packed player replaces its resources instead of adding to them.
TEST_F(PackTest, PackingAPackedPlayerReplacesItsResources) {
  ASSERT_EQ(pack_all(PLAYER, app("first")).m_i32ExitCode, 0);
  const auto first_size = fs::file_size(app("first"));
  const std::vector<uint8_t> new_music = noise(999, 7);
  m_rDir.write("in/music.mp3", new_music);
  ASSERT_EQ(pack_all(app("first"), packed()).m_i32ExitCode, 0);
  ASSERT_EQ(pack_all(PLAYER, app("fresh")).m_i32ExitCode, 0);

  // A pack of `first` must be byte-identical to a pack of the bare player with the same inputs. It
  // must also be smaller than `first`, since the music shrank from 100000 to 999 bytes.
  EXPECT_TRUE(read_file_bytes(packed()) == read_file_bytes(app("fresh")));
  EXPECT_LT(fs::file_size(packed()), first_size);
  const RunResultC run = play({"/em"});
  EXPECT_EQ(run.m_i32ExitCode, 0) << run.m_sOutput;
  expect_exported("music.mp3", new_music);
}

// Usage errors exit 2; failures to read or write files exit 1.
TEST_F(PackTest, PackReportsBadInputsAndUsage) {
  struct CaseC {
    const char* m_sWhat;
    std::vector<std::string> m_rArgs;
    int m_i32ExitCode;
    std::string m_sMessage;  // expected somewhere in the output
  } cases[] = {
      {"no subcommand", {}, 2, "usage: kalindro"},
      {"unknown subcommand", {"unpack"}, 2, "unknown subcommand 'unpack'"},
      {"missing music",
       {"pack", "--player", PLAYER, "--project", in("demo.dmo"), "-o", packed()},
       2,
       "--music is required"},
      {"unknown option", {"pack", "--colour", "red"}, 2, "unknown option: --colour"},
      {"option without value", {"pack", "--player"}, 2, "--player needs a value"},
      {"same module twice",
       {"pack", "--player", PLAYER, "--project", in("demo.dmo"), "--music", in("music.mp3"), "--module",
        in("plasma.so"), "--module", in("plasma.so"), "-o", packed()},
       2,
       "two modules named 'plasma.so'"},
      {"project unreadable",
       {"pack", "--player", PLAYER, "--project", in("nothing.dmo"), "--music", in("music.mp3"), "-o", packed()},
       1,
       "cannot open project '" + in("nothing.dmo") + "'"},
      {"module is a directory",
       {"pack", "--player", PLAYER, "--project", in("demo.dmo"), "--music", in("music.mp3"), "--module",
        m_rDir.file("in"), "-o", packed()},
       1,
       "cannot read module '" + m_rDir.file("in") + "'"},
      {"output folder missing",
       {"pack", "--player", PLAYER, "--project", in("demo.dmo"), "--music", in("music.mp3"), "-o",
        m_rDir.file("none/player")},
       1,
       "cannot create output '" + m_rDir.file("none/player") + "'"},
      {"output device full",
       {"pack", "--player", PLAYER, "--project", in("demo.dmo"), "--music", in("music.mp3"), "-o", "/dev/full"},
       1,
       "cannot write output '/dev/full': No space left on device"},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    const RunResultC run = pack(c.m_rArgs);
    EXPECT_EQ(run.m_i32ExitCode, c.m_i32ExitCode) << run.m_sOutput;
    EXPECT_NE(run.m_sOutput.find(c.m_sMessage), std::string::npos) << run.m_sOutput;
    // No case may leave a file at packed(), including cases whose -o points elsewhere or that fail
    // partway.
    EXPECT_FALSE(fs::exists(packed()));
  }
}

}  // namespace
