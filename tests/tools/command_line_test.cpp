// The `kalindro` tool's command line as a user meets it: help, version,
// wrong options and values, and every way of writing a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/empty_project.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

// An empty 64 x 48 composition, 2:00 long, with the default production's
// markers.
std::vector<uint8_t> marked_project() {
  // The fields below make the composition and its markers; at 2048 ticks a second (the rate the
  // time cases below imply, as "48s" becomes tick 98304), every tick here is a whole number of
  // milliseconds.
  EmptyProjectC p;
  p.m_sName = "Marked";
  p.m_i32Width = 64;
  p.m_i32Height = 48;
  // 245760 ticks / 2048 = 120 s, the two minutes that the "start before the song" and marker cases
  // rely on.
  p.m_i32Length = 245760;
  // Ticks in rising order; divided by 2048 they give the times the info cases expect: break 98304
  // is 48 s ("0:48.000"), part B 131072 is 64 s ("1:04.000"), and outro 180224 is 88 s.
  p.m_rMarkers = {{"intro", 0}, {"part A", 32768}, {"break", 98304}, {"part B", 131072}, {"outro", 180224}};
  return p.bytes();
}

// Adjacent string literals are joined, so KALINDRO_BIN_DIR must expand to a string literal for
// this line to compile.
const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

// One command line and what the tool must answer to it: exit code, words in the output and, for
// renders, a picture file.
struct CommandLineCaseC {
  const char* m_sWhat;
  std::vector<std::string> m_rArgs;  // "P" stands for the project, "OUT" for a fresh folder
  int m_i32ExitCode;
  std::vector<std::string> m_rWords;  // each somewhere in the output
  // Left null by every case that is not expected to write a picture, so only those cases check for
  // a file.
  const char* m_sPicture = nullptr;   // a file the command must have written into OUT
};

// Each case runs the tool as a process of its own in one temporary folder; the cases do not depend
// on each other's order.
TEST(CommandLine, AnswersEveryKindOfCommandLine) {
  // Worked times, at 2048 ticks a second: "48.5s" is 99328, "1:05" is 65 s or 133120, "1:05.250"
  // is 133632, "part B+2s" is 131072 + 4096 = 135168, and "break - 4096" is 98304 - 4096 = 94208.
  // The "unknown marker" case also shows that --at takes a comma list.
  const CommandLineCaseC cases[] = {
      {"tool help", {"--help"}, 0, {"usage: kalindro", "render", "pack", "completion", "--version"}},
      {"help subcommand", {"help", "info"}, 0, {"usage: kalindro info", "--markers"}},
      {"version", {"--version"}, 0, {"kalindro 0."}},
      {"build help", {"build", "--help"}, 0, {"usage: kalindro build", "DESCRIPTION", "-o,--output", "--modules"}},
      {"dump help", {"dump", "--help"}, 0, {"usage: kalindro dump", "--files", "--json"}},
      {"info help", {"info", "-h"}, 0, {"usage: kalindro info", "--json", "--markers"}},
      {"pack help", {"pack", "--help"}, 0, {"usage: kalindro pack", "--player", "--music", "--module"}},
      {"play help", {"play", "--help"}, 0, {"usage: kalindro play", "--start TIME", "--fullscreen", "Space pauses"}},
      {"render help",
       {"render", "--help"},
       0,
       {"usage: kalindro render", "--at TIME", "--fps", "part B+2s", "rounded to the nearest tick"}},
      {"completion help", {"completion", "--help"}, 0, {"usage: kalindro completion", "SHELL"}},
      {"nothing", {}, 2, {"usage: kalindro"}},
      {"unknown subcommand", {"rendr"}, 2, {"unknown subcommand 'rendr'"}},
      {"unknown option", {"render", "P", "--colour", "red", "--at", "0", "--out", "OUT"}, 2,
       {"kalindro render: unknown option: --colour", "kalindro render --help"}},
      {"unknown option of the tool", {"--colour"}, 2, {"kalindro: unknown option: --colour"}},
      {"option without value", {"info", "P", "--modules"}, 2, {"kalindro info: --modules needs a value"}},
      {"missing option", {"render", "P", "--at", "0"}, 2, {"kalindro render: --out is required"}},
      {"bad size", {"render", "P", "--at", "0", "--size", "64x0", "--out", "OUT"}, 2,
       {"kalindro render: --size: expected WIDTHxHEIGHT", "\"64x0\""}},
      {"bad frame rate", {"render", "P", "--to", "1s", "--fps", "fast", "--out", "OUT"}, 2,
       {"--fps: expected frames per second above 0 (such as 30, 29.97, 0.25 or 30000/1001), not \"fast\""}},
      {"options that exclude each other", {"render", "P", "--at", "0", "--to", "1s", "--fps", "2", "--out", "OUT"}, 2,
       {"--at excludes --to"}},
      {"no frames", {"render", "P", "--out", "OUT"}, 2, {"give the frames: --at"}},
      {"bad shell", {"completion", "zsh"}, 2, {"kalindro completion: SHELL", "zsh"}},
      {"ticks", {"render", "P", "--at", "98304", "--out", "OUT"}, 0, {}, "tick_98304.png"},
      {"seconds", {"render", "P", "--at", "48s", "--out", "OUT"}, 0, {}, "tick_98304.png"},
      {"fractional seconds", {"render", "P", "--at", "48.5s", "--out", "OUT"}, 0, {}, "tick_99328.png"},
      {"minutes and seconds", {"render", "P", "--at", "1:05", "--out", "OUT"}, 0, {}, "tick_133120.png"},
      {"minutes and fractional seconds", {"render", "P", "--at", "1:05.250", "--out", "OUT"}, 0, {}, "tick_133632.png"},
      {"marker", {"render", "P", "--at", "part B", "--out", "OUT"}, 0, {}, "tick_131072.png"},
      {"marker plus offset", {"render", "P", "--at", "part B+2s", "--out", "OUT"}, 0, {}, "tick_135168.png"},
      {"marker minus ticks", {"render", "P", "--at", "break - 4096", "--out", "OUT"}, 0, {}, "tick_94208.png"},
      {"sequence between markers",
       {"render", "P", "--from", "part B", "--to", "part B+1s", "--fps", "2", "--out", "OUT"},
       0,
       {},
       "frame_00001.png"},
      {"unknown marker", {"render", "P", "--at", "0,part C", "--out", "OUT"}, 2,
       {"--at: \"part C\" is neither a time", "\"intro\" at 0", "\"part B\" at 131072", "\"outro\" at 180224"}},
      {"marker with a bad offset", {"render", "P", "--at", "part B+2x", "--out", "OUT"}, 2,
       {"\"2x\" after marker \"part B\" is no duration"}},
      {"sequence backwards", {"render", "P", "--from", "outro", "--to", "intro", "--fps", "2", "--out", "OUT"}, 2,
       {"--to: the sequence ends at tick 0, not after its start at tick 180224"}},
      {"start before the song", {"play", "P", "--start", "intro-1s"}, 2, {"--start: \"intro-1s\" is before the start"}},
      {"markers", {"info", "P", "--markers"}, 0, {"131072    1:04.000  \"part B\"", "98304    0:48.000  \"break\""}},
      {"markers as JSON", {"info", "P", "--markers", "--json"}, 0,
       {"{\"name\": \"part B\", \"tick\": 131072, \"time\": \"1:04.000\", \"seconds\": 64.0}"}},
  };
  // The project is written once and shared by every case, since no case writes into it.
  TempDirC dir;
  const std::string project = dir.write("p.dmo", marked_project());
  int run = 0;
  for (const CommandLineCaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    // Each case gets its own folder name, out0, out1 and so on; it is never created here, so
    // whether it exists afterwards shows only what this case's command did.
    const std::string out = dir.file("out" + std::to_string(run++));
    std::vector<std::string> args = c.m_rArgs;
    // Only arguments that are exactly "P" or "OUT" are replaced; every other word, such as "part
    // B+2s", goes through unchanged.
    for (std::string& a : args) a = a == "P" ? project : a == "OUT" ? out : a;
    const RunResultC r = run_binary(KALINDRO, args, dir.path().string());
    EXPECT_EQ(r.m_i32ExitCode, c.m_i32ExitCode) << r.m_sOutput;
    // Each word need only appear somewhere in the combined output, in any order; on failure the
    // missing word is printed before the whole output.
    for (const std::string& word : c.m_rWords) EXPECT_NE(r.m_sOutput.find(word), std::string::npos) << word << "\n" << r.m_sOutput;
    if (c.m_sPicture) {
      // Render names its pictures by tick for --at and by frame number for a sequence, which is
      // why the expected names differ in form.
      EXPECT_TRUE(std::filesystem::exists(out + "/" + c.m_sPicture)) << r.m_sOutput;
    }
    // Usage errors are found before anything is written.
    if (c.m_i32ExitCode == 2) {
      // Only this case's output folder is checked.
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

}  // namespace
