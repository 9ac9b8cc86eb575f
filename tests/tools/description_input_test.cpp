/*
 * Runs the built kalindro program as a child process to check that a JSON description is accepted
 * wherever a built .dmo project is. The first test gives render and info both the production's
 * description and its built project, then compares the pictures and the parsed info. The second
 * writes a description with an unknown effect class and checks that every command fails with
 * build's message. The third runs play, bench and capture on a small valid description. Each test
 * works in its own TempDirC, which is also each child's working folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "authoring/description_format.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";
const std::string QUIRN_JSON = KALINDRO_PRODUCTION_DIR "/quirn.json";
const std::string QUIRN_DMO = KALINDRO_PRODUCTION_DIR "/demo.dmo";

// A description goes where a project goes and gives what its built project
// gives: the same pictures and the same tree.
TEST(DescriptionInput, RendersAndShowsWhatItsBuiltProjectDoes) {
  TempDirC dir;
  // Both sources render the same three times into separate folders. The file names checked below
  // match 5s and 1:45 at 2048 ticks a second (10240 and 215040), and part B+1s falls at 133120.
  for (const auto& [source, out] : {std::pair{QUIRN_JSON, "from_json"}, std::pair{QUIRN_DMO, "from_dmo"}}) {
    const RunResultC r = run_binary(KALINDRO, {"render", source, "--modules", KALINDRO_MODULE_DIR, "--size", "160x120",
                                               "--at", "5s,part B+1s,1:45", "--out", dir.file(out)},
                                    dir.path().string());
    ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
  }
  // Equality is byte for byte, so both sources must draw identical PNGs, not merely similar ones.
  for (const char* name : {"tick_10240.png", "tick_133120.png", "tick_215040.png"})
    EXPECT_EQ(read_file_bytes(dir.file(std::string("from_json/") + name)),
              read_file_bytes(dir.file(std::string("from_dmo/") + name)))
        << name;

  JsonT info[2];
  for (int i = 0; i < 2; ++i) {
    // i picks the source: 0 is the description and 1 the built project. The info --json output is
    // parsed, so key order and spacing do not affect the comparison.
    const RunResultC r = run_binary(KALINDRO, {"info", i ? QUIRN_DMO : QUIRN_JSON, "--json", "--modules",
                                               KALINDRO_MODULE_DIR}, dir.path().string());
    ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
    info[i] = JsonT::parse(r.m_sOutput);
    // Scene entries' insides are left out: the "ASX Player" inside Quirn's
    // scene entry shows its scene's light groups when built, not when loaded.
    for (JsonT& entry : info[i]["files"]) entry.erase("composition");
  }
  EXPECT_EQ(info[0], info[1]);
}

// Each command builds with build's checks and messages, after its own name.
TEST(DescriptionInput, EveryCommandReportsBuildErrorsAsBuildDoes) {
  TempDirC dir;
  dir.write("broken.json", [] {
    const std::string t = R"({"composition": {"length": 2048}, "layers": [{"effects": [{"class": "Nope"}]}]})";
    return std::vector<uint8_t>(t.begin(), t.end());
  }());
  // The expected text is the file, then a JSON pointer to the bad value, then the reason. Each
  // command must print it right after "kalindro <command>: ".
  const std::string place = "broken.json: /layers/0/effects/0/class: unknown effect class \"Nope\"";
  const RunResultC built = run_binary(KALINDRO, {"build", "broken.json", "-o", "x.dmo"}, dir.path().string());
  EXPECT_EQ(built.m_i32ExitCode, 1);
  EXPECT_NE(built.m_sOutput.find("kalindro build: " + place), std::string::npos) << built.m_sOutput;
  // Each command gets the fewest arguments it needs, so the description is the only thing that can
  // fail.
  const std::vector<std::vector<std::string>> commands = {
      {"play", "broken.json"},
      {"render", "broken.json", "--at", "0", "--out", "o"},
      {"capture", "broken.json", "-o", "o.mp4"},
      {"bench", "broken.json", "--frames", "1"},
      {"info", "broken.json"},
  };
  for (const auto& args : commands) {
    const RunResultC r = run_binary(KALINDRO, args, dir.path().string());
    EXPECT_EQ(r.m_i32ExitCode, 1) << args[0] << ": " << r.m_sOutput;
    EXPECT_NE(r.m_sOutput.find("kalindro " + args[0] + ": " + place), std::string::npos) << r.m_sOutput;
  }
  // A failing capture must not leave its output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.mp4")));
}

// play, bench and capture run a built description to the end.
TEST(DescriptionInput, PlaysBenchesAndCapturesADescription) {
  TempDirC dir;
  dir.write("short.json", [] {
    const std::string t = R"({"composition": {"length": 1024, "width": 64, "height": 48, "background": [1, 0.5, 0, 1]}})";
    return std::vector<uint8_t>(t.begin(), t.end());
  }());
  const std::vector<std::vector<std::string>> commands = {
      {"play", "short.json"},
      {"bench", "short.json", "--frames", "3"},
      {"capture", "short.json", "--fps", "10", "-o", "short.mp4"},
  };
  for (const auto& args : commands) {
    const RunResultC r = run_binary(KALINDRO, args, dir.path().string());
    EXPECT_EQ(r.m_i32ExitCode, 0) << args[0] << ": " << r.m_sOutput;
  }
  // Only the capture writes a file, so its presence is the check that it ran to the end.
  EXPECT_TRUE(std::filesystem::exists(dir.file("short.mp4")));
}

}  // namespace
