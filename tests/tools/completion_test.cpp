// The bash completion script that `kalindro completion bash` prints, run in
// bash against typed command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

// The script is taken from the tool itself, so the test follows whatever `kalindro completion
// bash` prints.
TEST(Completion, CompletesSubcommandsOptionsAndTheirValues) {
  TempDirC dir;
  const RunResultC script = run_binary(KALINDRO, {"completion", "bash"}, dir.path().string());
  ASSERT_EQ(script.m_i32ExitCode, 0) << script.m_sOutput;
  dir.write("completion.bash", std::vector<uint8_t>(script.m_sOutput.begin(), script.m_sOutput.end()));
  // A folder and an empty file give completion one candidate of each kind, so the cases can tell
  // folder-only completion (after --out) from completion of any path (after info).
  std::filesystem::create_directory(dir.path() / "frames");
  dir.write("p.dmo", {});

  const struct {
    const char* m_sLine;  // the words typed; the last one is being completed
    std::vector<std::string> m_rOffered;
    std::vector<std::string> m_rNotOffered;
  } cases[] = {
      {"kalindro ''", {"build", "dump", "info", "pack", "play", "render", "completion", "help"}, {"p.dmo"}},
      {"kalindro re", {"render"}, {"build"}},
      {"kalindro --v", {"--version"}, {}},
      {"kalindro render --f", {"--from", "--fps"}, {"--at", "--out"}},
      {"kalindro render p.dmo --out ''", {"frames"}, {"p.dmo"}},
      {"kalindro render p.dmo --size ''", {}, {"frames", "p.dmo"}},
      {"kalindro info ''", {"p.dmo", "frames"}, {}},
      {"kalindro info p.dmo --", {"--json", "--markers", "--modules", "--help"}, {"--at"}},
      {"kalindro pack --player p", {"p.dmo"}, {}},
      {"kalindro build d.json -", {"-o", "--output", "--modules"}, {}},
      {"kalindro help d", {"dump"}, {"build"}},
      {"kalindro completion ''", {"bash"}, {"p.dmo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sLine);
    // The typed line becomes the bash array COMP_WORDS, where '' makes an empty last word;
    // COMP_CWORD points at that last word, and _kalindro is called directly, as bash would call it
    // on Tab. Each entry of COMPREPLY is printed between angle brackets.
    const std::string command = "source ./completion.bash; COMP_WORDS=(" + std::string(c.m_sLine) +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kalindro; printf '<%s>\\n' \"${COMPREPLY[@]}\"";
    // Run in the temporary folder so that file names complete against frames and p.dmo.
    const RunResultC r = run_binary("/bin/bash", {"-c", command}, dir.path().string());
    ASSERT_EQ(r.m_i32ExitCode, 0) << r.m_sOutput;
    // Searching for "<word>" matches whole entries only, so "<render>" would not be found inside a
    // longer offered word.
    for (const std::string& word : c.m_rOffered) EXPECT_NE(r.m_sOutput.find("<" + word + ">"), std::string::npos) << word << "\n" << r.m_sOutput;
    for (const std::string& word : c.m_rNotOffered) EXPECT_EQ(r.m_sOutput.find("<" + word + ">"), std::string::npos) << word << "\n" << r.m_sOutput;
  }
}

}  // namespace
