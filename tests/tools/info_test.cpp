#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/byte_builder.h"
#include "support/sample_production.h"
#include "support/temp_dir.h"
#include "tools/project_printer.h"
#include "tools/run_binary.h"

namespace {

std::string printed(const ProductionC& production) {
  FILE* out = std::tmpfile();
  print_production(production, out);
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  const size_t n = std::fread(text.data(), 1, text.size(), out);
  text.resize(n);
  std::fclose(out);
  return text;
}

TEST(InfoPrinter, ShowsSettingsSegmentsParametersAndFiles) {
  ClassRegistryC registry;
  register_sample_classes(registry);
  ProductionC production(&registry);
  build_sample_production(production, 2, 1);
  const std::string text = printed(production);
  const char* expected[] = {
      "music: \"music.mp3\"",
      "  OpenGL Device Driver (0x00000000, 0x00002710)",
      "composition \"Main Scene\": 640 x 480, 120 bpm, 4 units per beat, length 20480 ticks (10.00 s)",
      "  marker 1024 \"intro\"",
      "  layer 1 \"Layer 1\": flags 0x14, offset 512, active [0, 16384), 1 effects",
      "    effect 0: Sample \"Effect 1.0\" (0x5a3b1e00, 0x00000007), flags 0x24, offset 0, active [0, 8192)",
      "      group \"Transform\" (id 0)",
      "        Position (id 0): animated, 4 keys",
      "        Pivot (id 2): (0.5, 0.25, 1)",
      "        Mode (id 0): 1 \"Lines\"",
      "        Color (id 1): (1, 1, 1, 1)",
      "        Caption (id 2): \"hello\"",
      "        Image (id 3): animated, 2 keys",
      "  1: Test File (0x7e57f11e, 0x00000001) \"pics/logo.png\", in 0: test file",
      "  0: folder \"Pictures\"",
  };
  for (const char* line : expected) EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
}

TEST(InfoCommand, FailedLoadsPrintTheErrorsAndExitNonZero) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  RunResultC missing = run_binary(bin, {"info", dir.file("missing.dmo")}, dir.path().string());
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("Load Error: Cannot open file for input."), std::string::npos);

  // No device driver class is built in yet, so this load fails at its end;
  // what was loaded is still printed.
  ByteBuilderC bytes;
  bytes.signature().chunk(0x1000, 0x10001, ByteBuilderC().u32(1).i32(-1).str("Pictures"));
  RunResultC bare = run_binary(bin, {"info", dir.write("p.dmo", bytes.bytes())}, dir.path().string());
  EXPECT_EQ(bare.m_i32ExitCode, 1);
  EXPECT_NE(bare.m_sOutput.find("Load Error: No default device driver."), std::string::npos);
  EXPECT_NE(bare.m_sOutput.find("  0: folder \"Pictures\""), std::string::npos) << bare.m_sOutput;

  EXPECT_EQ(run_binary(bin, {"info"}, dir.path().string()).m_i32ExitCode, 2);
}

}  // namespace
