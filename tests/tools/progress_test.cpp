// Long commands report progress on a terminal and nothing into a pipe.
#include "tools/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/byte_builder.h"
#include "support/temp_dir.h"
#include "tools/run_binary.h"

namespace {

const std::string KALINDRO = KALINDRO_BIN_DIR "/kalindro";

std::string written(bool shown) {
  FILE* out = std::tmpfile();
  {
    ProgressC progress("kalindro test", out, shown);
    progress.show(0, 2, "a.png");
    progress.show(1, 2, "b.png");
  }  // the destructor clears the line
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(Progress, RewritesOneLineAndClearsItAtTheEnd) {
  EXPECT_EQ(written(true), "\rkalindro test: 0/2 a.png\033[K\rkalindro test: 1/2 b.png\033[K\r\033[K");
  EXPECT_EQ(written(false), "");
}

TEST(Progress, LongCommandsShowItOnATerminalOnly) {
  TempDirC dir;
  ByteBuilderC project;
  project.signature()
      .chunk(0x5000, 0x10001, ByteBuilderC().u32(0).u32(10000).str("OpenGL Device Driver"))
      .chunk(0x2000, 0x10001,
             ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().str("Main").i32(32).i32(24).i32(4096).i32(120).i32(4).i32(4).i32(2)));
  const std::string p = dir.write("p.dmo", project.bytes());
  std::filesystem::copy_file(KALINDRO_TEST_DATA_DIR "/png/basi0g01.png", dir.file("a.png"));
  const std::string description = R"({"composition": {"length": 4096}, "files": [{"file": "a.png"}, {"file": "a.png", "id": "again"}]})";
  dir.write("d.json", std::vector<uint8_t>(description.begin(), description.end()));
  dir.write("music.mp3", std::vector<uint8_t>(100, 1));

  const struct {
    const char* m_sWhat;
    std::vector<std::string> m_rArgs;
    std::string m_sProgress;  // a line the terminal shows on the way
  } cases[] = {
      {"render sequence", {"render", p, "--to", "1s", "--fps", "4", "--out", "frames"}, "kalindro render: 3/4 frame_00003.png"},
      {"build", {"build", "d.json", "-o", "d.dmo"}, "kalindro build: 1/3 again"},
      {"pack", {"pack", "--player", KALINDRO, "--project", p, "--music", "music.mp3", "-o", "packed"}, "kalindro pack: 2/4 music.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    const RunResultC terminal = run_binary_in_terminal(KALINDRO, c.m_rArgs, dir.path().string());
    EXPECT_EQ(terminal.m_i32ExitCode, 0) << terminal.m_sOutput;
    EXPECT_NE(terminal.m_sOutput.find("\r" + c.m_sProgress + "\033[K"), std::string::npos) << terminal.m_sOutput;
    const RunResultC piped = run_binary(KALINDRO, c.m_rArgs, dir.path().string());
    EXPECT_EQ(piped.m_i32ExitCode, 0) << piped.m_sOutput;
    EXPECT_EQ(piped.m_sOutput.find('\r'), std::string::npos) << piped.m_sOutput;
  }
}

}  // namespace
