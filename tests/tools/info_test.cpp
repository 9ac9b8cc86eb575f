/*
 * Checks how a loaded production is reported, in three forms. The text printer and the JSON tree
 * are each run on the same in-memory sample production, built by register_sample_classes and
 * build_sample_production with the same arguments, so both tests expect the same names, numbers
 * and classes. The command tests run the built kalindro binary in a temporary directory. A load
 * that fails exits 1 and prints its error plus whatever was read before the failure, a file that
 * is no project prints the error alone, and a call with no file exits 2.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "authoring/project_json.h"
#include "authoring/project_printer.h"
#include "project/builtin_classes.h"
#include "support/byte_builder.h"
#include "support/sample_production.h"
#include "support/temp_dir.h"
#include "tools/authoring_support.h"
#include "tools/run_binary.h"

namespace {

// Prints into an anonymous temporary file, then reads it back. ftell after printing gives the byte
// count because the file starts empty, and rewind must come before fread. The string is cut to the
// bytes actually read.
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

// Each expected line must appear somewhere in the output; their order is not checked.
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
  // Appending "\n" makes a match end at a line's end, so an expected line that is only the start
  // of a longer printed line fails. The expected numbers fit 2048 ticks per second: 20480 ticks
  // print as 10.00 s, and marker 1024 is 0.5 s, which the JSON test shows as "0:00.500".
  for (const char* line : expected) EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
}

// The JSON form carries what the text form shows, as values.
TEST(InfoJson, ShowsTheSameTreeAsTheText) {
  ClassRegistryC registry;
  register_sample_classes(registry);
  ProductionC production(&registry);
  build_sample_production(production, 2, 1);
  // Layers, effects and groups are JSON arrays, so index 1 here is the "layer 1" line of the text
  // form.
  const JsonT tree = production_to_json(production);
  const JsonT& c = tree["composition"];
  const JsonT& layer = c["layers"][1];
  const JsonT& effect = layer["effects"][0];
  const JsonT& transform = effect["groups"][0];
  // Pairs a reference into the tree with the JSON text it must equal; the references stay valid
  // while `tree` lives.
  const struct {
    const JsonT& m_rValue;
    const char* m_sExpected;
  } cases[] = {
      {tree["music"], R"("music.mp3")"},
      {tree["device_drivers"][0], R"({"class": "OpenGL Device Driver", "class_id": ["0x00000000", "0x00002710"]})"},
      {c["name"], R"("Main Scene")"},
      {c["width"], "640"},
      {c["beats_per_minute"], "120"},
      {c["units_per_beat"], "4"},
      {c["length"], "20480"},
      {c["length_seconds"], "10.0"},
      {c["markers"][0], R"({"name": "intro", "tick": 1024, "time": "0:00.500", "seconds": 0.5})"},
      {layer["name"], R"("Layer 1")"},
      {layer["flags"], R"("0x00000014")"},
      {layer["time_segment"], R"({"offset": 512, "active": [[0, 16384]]})"},
      {effect["class"], R"("Sample")"},
      {effect["class_id"], R"(["0x5a3b1e00", "0x00000007"])"},
      {effect["time_segment"], R"({"offset": 0, "active": [[0, 8192]]})"},
      {transform["name"], R"("Transform")"},
      {transform["params"][0], R"({"name": "Position", "id": 0, "keys": 4})"},
      {transform["params"][2], R"({"name": "Pivot", "id": 2, "value": [0.5, 0.25, 1.0]})"},
      {effect["groups"][1]["params"][0], R"({"name": "Mode", "id": 0, "value": 1, "label": "Lines"})"},
      {effect["groups"][1]["params"][2], R"({"name": "Caption", "id": 2, "value": "hello"})"},
      {effect["groups"][1]["params"][3], R"({"name": "Image", "id": 3, "keys": 2})"},
      {tree["files"][0], R"({"index": 0, "folder": "Pictures"})"},
      {tree["files"][1], R"({"index": 1, "class": "Test File", "class_id": ["0x7e57f11e", "0x00000001"],
                             "file": "pics/logo.png", "info": "test file", "parent": 0})"},
  };
  // Values are compared after parsing, so spacing and key order in the expected strings do not
  // matter. Flags appear as eight-digit hex strings here but as 0x14 in the text, and active spans
  // become a list of [start, end] pairs.
  for (const auto& row : cases) EXPECT_EQ(row.m_rValue, JsonT::parse(row.m_sExpected)) << row.m_sExpected;
}

TEST(InfoCommand, FailedLoadsPrintTheErrorsAndExitNonZero) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  // A path that does not exist must exit 1 and name the open failure.
  RunResultC missing = run_binary(bin, {"info", dir.file("missing.dmo")}, dir.path().string());
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("Load Error: Cannot open file for input."), std::string::npos);

  // No device driver class is built in yet, so this load fails at its end;
  // what was loaded is still printed.
  ByteBuilderC bytes;
  // A signature followed by one chunk whose payload yields the single folder entry checked below.
  // Nothing else is in the file.
  bytes.signature().chunk(0x1000, 0x10001, ByteBuilderC().u32(1).i32(-1).str("Pictures"));
  RunResultC bare = run_binary(bin, {"info", dir.write("p.dmo", bytes.bytes())}, dir.path().string());
  EXPECT_EQ(bare.m_i32ExitCode, 1);
  EXPECT_NE(bare.m_sOutput.find("Load Error: No default device driver."), std::string::npos);
  // The folder read before the failure is still printed in the text tree.
  EXPECT_NE(bare.m_sOutput.find("  0: folder \"Pictures\""), std::string::npos) << bare.m_sOutput;
  // Reuses the p.dmo written above; the JSON form must also carry the partly loaded file list and
  // exit 1.
  RunResultC bare_json = run_binary(bin, {"info", "--json", dir.file("p.dmo")}, dir.path().string());
  EXPECT_EQ(bare_json.m_i32ExitCode, 1);
  EXPECT_NE(bare_json.m_sOutput.find(R"("files": [{"index": 0, "folder": "Pictures"}])"), std::string::npos)
      << bare_json.m_sOutput;

  // With no file argument the command exits 2, which sets a usage error apart from a load error,
  // which exits 1.
  EXPECT_EQ(run_binary(bin, {"info"}, dir.path().string()).m_i32ExitCode, 2);
}

// A file that is no project prints its load error and nothing else: no
// empty tree as if a project had loaded.
TEST(InfoCommand, AFileThatIsNoProjectPrintsOnlyTheError) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  std::vector<uint8_t> noise(300);
  // Deterministic bytes, with i * 37 + 11 wrapping at 256, so the file is the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  dir.write("noise.dmo", noise);
  // A real audio file is checked as well: it is not a project either.
  std::filesystem::copy_file(KALINDRO_TEST_DATA_DIR "/ding.mp3", dir.file("ding.mp3"));
  for (const char* file : {"noise.dmo", "ding.mp3"}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", file}, {"info", "--json", file}, {"info", "--markers", file}}) {
      // For the plain call both traced words are the file; for the other two the second word is
      // the option.
      SCOPED_TRACE(args.back() + " " + args[1]);
      const RunResultC r = run_binary(bin, args, dir.path().string());
      EXPECT_EQ(r.m_i32ExitCode, 1);
      // Exact equality: the output is only the error line, so no empty tree, JSON or marker list
      // may follow it.
      EXPECT_EQ(r.m_sOutput, "Load Error: File is in wrong format.\n");
    }
  }
}

}  // namespace

namespace {

// A scene entry's composition is shown inside the entry, in the text tree
// and in the JSON, down to its effects' parameters.
TEST(InfoScenes, TheEffectsInsideASceneAreShown) {
  ClassRegistryC registry;
  register_authoring_classes(registry);
  register_scene_classes(registry);
  ProductionC production(&registry);
  // build_text returns an empty string on success, so any message fails the test here.
  ASSERT_EQ(build_text(R"({"files": [{"scene": {"name": "Inner", "width": 32, "height": 16, "layers": [
      {"name": "Deep", "time": [0, 2048], "effects": [{"class": "Sample", "name": "Hidden", "time": [0, 1024],
        "params": {"Transform": {"Angle": 45}}}]}]}}]})",
                       production),
            "");
  const JsonT entry = production_to_json(production)["files"][0];
  const JsonT& effect = entry["composition"]["layers"][0]["effects"][0];
  EXPECT_EQ(entry["composition"]["name"], "Inner");
  EXPECT_EQ(effect["name"], "Hidden");
  // Angle is given as the integer 45 but dumps as 45.0; params[1] is Angle, with id 1 inside the
  // Transform group.
  EXPECT_EQ(effect["groups"][0]["params"][1].dump(), R"({"name":"Angle","id":1,"value":45.0})");
  const std::string text = printed(production);
  // Each nesting level indents two more spaces: the scene's composition sits at four, inside its
  // file entry. The Angle line ends in "\n", so the text form must print 45 and not 45.0.
  for (const char* line : {"    composition \"Inner\": 32 x 16,", "      layer 0 \"Deep\": flags 0x14, offset 0, active [0, 2048), 1 effects",
                           "        effect 0: Sample \"Hidden\"", "            Angle (id 1): 45\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
