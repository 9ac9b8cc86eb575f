/*
 * Tests the dump command, which turns a saved .dmo project into a JSON description and writes its
 * stored files beside it, and build, which turns the description back into a project. Most tests
 * call run_tool in-process through run_in_process, or call describe_production and
 * format_description directly; the last test runs the program as a child. HiddenStateEffectC and
 * OpaqueImportableC hold state a description cannot carry, and they show the dump failing rather
 * than writing a lossy description. DumpTest registers the authoring classes into a fresh registry
 * and gives each test its own temporary folder.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "authoring/description_format.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "tools/authoring_support.h"
#include "tools/run_binary.h"
#include "tools/tool_app.h"

namespace {

// Runs the tool in-process with argv built from `args`.
int run_in_process(std::vector<std::string> args, RegisterClassesT register_classes = register_authoring_classes) {
  // argv[0] is the program name, so options start at index 1, as they would from a shell.
  args.insert(args.begin(), "kalindro");
  std::vector<char*> argv;
  // The pointers point into the strings of args, which stays alive until run_tool returns because
  // it is this function's by-value parameter.
  for (std::string& a : args) argv.push_back(a.data());
  // A null entry ends argv, as in a C main.
  argv.push_back(nullptr);
  return run_tool(static_cast<int>(args.size()), argv.data(), register_classes);
}

// An effect that saves a number outside its parameter groups: a description
// cannot carry it, and the dump must notice.
inline const ClassKeyC HIDDEN_STATE_ID{0x5a3b1e00, 99};
class HiddenStateEffectC : public SampleEffectC {
 public:
  HiddenStateEffectC* create() const override { return new HiddenStateEffectC(); }
  // Writes the Sample effect's chunks, then one more chunk holding m_i32Hidden. The parameter
  // groups never see that value, so a description built from the groups loses it.
  uint32_t save(ChunkWriterC* w) override {
    SampleEffectC::save(w);
    w->begin_chunk(0x9000, 1);
    w->write_i32(m_i32Hidden);
    return w->end_chunk();
  }
  // read_chunks gets, for each chunk id, the versions it accepts and the reader to call. The extra
  // chunk restores m_i32Hidden, so a saved project loads back with the value it was saved with.
  uint32_t load(ChunkReaderC* r) override {
    return read_chunks(r, {{EFFECT_BASE_CHUNK, {1}, [&](uint32_t) { return EffectC::load(r); }},
                           {0x2000, {1}, [&](uint32_t) { return m_rTransform.load(r); }},
                           {0x3000, {1}, [&](uint32_t) { return m_rAttributes.load(r); }},
                           {0x9000, {1}, [&](uint32_t) { return r->read_i32(m_i32Hidden); }}});
  }
  ClassKeyC get_class_id() const override { return HIDDEN_STATE_ID; }
  const char* get_class_name() const override { return "Hidden"; }
  // A rebuilt effect starts at 0, so a project saved with 5 differs after the round trip.
  int32_t m_i32Hidden = 0;
};
const PluginClass::ClassInfoC HIDDEN_STATE_INFO = {
    "Hidden", "Effect with state outside its groups", PluginClass::CLASS_KIND_EFFECT, HIDDEN_STATE_ID, FAMILY_EFFECT,
    "res://hidden.html", nullptr, true};
// Registered only in the one dump run that needs it, through the registration function passed to
// run_in_process.
PluginClass::SimpleClassDescC<HiddenStateEffectC> g_rHiddenStateDesc{HIDDEN_STATE_INFO};

// An importable that keeps no file it could give back.
class OpaqueImportableC : public TestImportableC {
 public:
  OpaqueImportableC* create() const override { return new OpaqueImportableC(); }
  // Reporting no content leaves describe_production nothing to write for this file entry, so it
  // returns an error.
  bool get_file_content(std::vector<uint8_t>&) const override { return false; }
  const char* get_class_name() const override { return "Opaque File"; }
};

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override { register_authoring_classes(m_rRegistry); }
  ClassRegistryC m_rRegistry;
  TempDirC m_rDir;
};

// Save, dump, then build: the rebuilt project must equal the saved one byte for byte. The desc
// folder does not exist beforehand, so the dump also has to create it.
TEST_F(DumpTest, TheSampleProductionRoundTripsThroughTheCommands) {
  ProductionC sample(&m_rRegistry);
  build_sample_production(sample);
  const std::string project = m_rDir.file("sample.dmo");
  ASSERT_EQ(sample.save_to_file(project.c_str()), 0u);

  const std::string description = m_rDir.file("desc/sample.json");
  ASSERT_EQ(run_in_process({"dump", "--json", project, "-o", description}), 0);
  const std::string rebuilt = m_rDir.file("rebuilt.dmo");
  ASSERT_EQ(run_in_process({"build", description, "-o", rebuilt}), 0);
  EXPECT_EQ(read_file_bytes(rebuilt), read_file_bytes(project));
  // The stored files went beside the description, named after the originals.
  EXPECT_TRUE(std::filesystem::exists(m_rDir.path() / "desc" / "sample_files" / "logo.png"));
  EXPECT_TRUE(std::filesystem::exists(m_rDir.path() / "desc" / "sample_files" / "sky.png"));
}

TEST_F(DumpTest, OnlyWhatDiffersFromANewEffectIsWritten) {
  ProductionC sample(&m_rRegistry);
  build_sample_production(sample, 1, 1);
  JsonT d;
  // The files folder and the base folder are given separately. File paths in the description are
  // relative to the base, so logo.png appears as files/logo.png.
  ASSERT_EQ(describe_production(sample, m_rDir.path() / "files", m_rDir.path(), d), "");

  EXPECT_EQ(d["music"], "music.mp3");
  EXPECT_FALSE(d.contains("devices"));  // the OpenGL device alone is the default
  EXPECT_EQ(d["composition"], JsonT::parse(R"({"name": "Main Scene", "markers": [{"time": 1024, "name": "intro"},
                                                {"time": 4096, "name": "drop"}]})"));
  // Flags are written as a hexadecimal string of eight digits.
  EXPECT_EQ(d["files"][0], JsonT::parse(R"({"folder": "Pictures", "flags": "0x00000011"})"));
  EXPECT_EQ(d["files"][1], JsonT::parse(R"({"file": "files/logo.png", "name": "pics/logo.png",
                                             "importer": "Test File", "parent": "Pictures"})"));
  const JsonT& layer = d["layers"][0];
  EXPECT_EQ(layer["time"], JsonT::parse("[0, 16384]"));
  const JsonT& effect = layer["effects"][0];
  EXPECT_EQ(effect["class"], "Sample");
  // Layer and effect times are written as pairs of ticks.
  EXPECT_EQ(effect["time"], JsonT::parse("[0, 8192]"));
  // set_value on an animated parameter stores the value as the static one
  // too, so the angle's static value is the last one set.
  EXPECT_EQ(effect["params"]["Transform"]["Angle"],
            JsonT::parse(R"({"value": 90.0, "keys": [{"time": 0, "value": 0.0}, {"time": 2048, "value": 90.0}]})"));
  // A parameter without keys is written as its bare value.
  EXPECT_EQ(effect["params"]["Transform"]["Pivot"], JsonT::parse("[0.5, 0.25, 0.0]"));
  EXPECT_EQ(effect["params"]["Attributes"]["Image"],
            JsonT::parse(R"({"value": "pics/sky.png", "keys": [{"time": 0, "value": "pics/logo.png"},
                                                              {"time": 2048, "value": "pics/sky.png", "speed": 2.0}]})"));
  // Untouched parameters and groups are left out.
  EXPECT_FALSE(effect["params"]["Attributes"].contains("Color"));
  EXPECT_FALSE(effect["params"]["Attributes"].contains("Mode"));
  EXPECT_FALSE(effect.contains("group_flags"));
  EXPECT_FALSE(effect.contains("flags"));
}

TEST_F(DumpTest, ShortestFloatsAndCompactLines) {
  // float_to_json writes the fewest digits that read back as the same float. 0.1f prints as 0.1,
  // while 1/3 needs eight significant digits: 0.33333334.
  EXPECT_EQ(float_to_json(0.1f).dump(), "0.1");
  EXPECT_EQ(float_to_json(1.0f / 3.0f).dump(), "0.33333334");
  // The sign of zero is kept, and whole numbers keep ".0" so they read back as floats rather than
  // integers.
  EXPECT_EQ(float_to_json(-0.0f).dump(), "-0.0");
  EXPECT_EQ(float_to_json(16777216.0f).dump(), "16777216.0");
  // JSON has no infinity, so it is written as the text "inf".
  EXPECT_EQ(float_to_json(std::numeric_limits<float>::infinity()), "inf");
  // Each value makes a round trip through the text. The largest float, the smallest denormal and a
  // small negative value must all parse back exactly.
  for (float v : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.4e-45f, -2.5e-7f}) {
    const JsonT parsed = JsonT::parse(float_to_json(v).dump());
    EXPECT_EQ(static_cast<float>(parsed.get<double>()), v);
  }
  // Lines end at 100 columns: the array of a 92-character text breaks.
  const std::string x(92, 'x');
  // Indented two spaces, "e" on one line would be  "e": [" plus 92 x's plus ", 3], which is 106
  // columns, so it breaks while a and b stay inline.
  const JsonT d = JsonT::parse(R"({"a": [1, 2], "b": {"c": "d"}, "e": [")" + x + R"(", 3]})");
  // The output ends with a newline after the closing brace.
  EXPECT_EQ(format_description(d),
            "{\n  \"a\": [1, 2],\n  \"b\": {\"c\": \"d\"},\n  \"e\": [\n    \"" + x + "\",\n    3\n  ]\n}\n");
}

TEST_F(DumpTest, StoredPicturesAreWrittenBackAsTheFilesTheyWere) {
  ProductionC p(&m_rRegistry);
  // Four entries built from test pictures: the same PNG twice (once with an explicit importer and
  // once with an id), a JPEG with an importer setting, and a JPEG 2000 file.
  ASSERT_EQ(build_text(R"({"files": [{"file": "png/basn6a08.png", "importer": "Importer for PNG images"},
                                     {"file": "png/basn6a08.png", "id": "again"},
                                     {"file": "jpeg/hopper.jpg", "settings": {"transparency": "blend2"}},
                                     {"file": "jp2/goldenears.jp2"}]})",
                       p),
            "");
  JsonT d;
  ASSERT_EQ(describe_production(p, m_rDir.path() / "out" / "pictures", m_rDir.path() / "out", d), "");
  const std::filesystem::path pictures = m_rDir.path() / "out" / "pictures";
  // Each stored file is written back with its original bytes. The second copy of the PNG gets a
  // "1_" prefix so it does not overwrite the first.
  const std::pair<const char*, const char*> written[] = {{"basn6a08.png", "png/basn6a08.png"},
                                                        {"1_basn6a08.png", "png/basn6a08.png"},
                                                        {"hopper.jpg", "jpeg/hopper.jpg"},
                                                        {"goldenears.jp2", "jp2/goldenears.jp2"}};
  for (const auto& [name, source] : written)
    EXPECT_EQ(read_file_bytes((pictures / name).string()), read_file_bytes((test_data_dir() / source).string()))
        << name;
  EXPECT_EQ(d["files"][0]["importer"], "Importer for PNG images");
  EXPECT_FALSE(d["files"][1].contains("importer"));  // the first PNG importer is the default
  // The id comes out as the file's name followed by "#2", not as the "again" given in the text.
  EXPECT_EQ(d["files"][1]["id"], "png/basn6a08.png #2");
  EXPECT_EQ(d["files"][2]["settings"], JsonT::parse(R"({"transparency": "blend2"})"));
  // Paths are written relative to the base folder out, so the pictures folder appears in the path.
  EXPECT_EQ(d["files"][3]["file"], "pictures/goldenears.jp2");
}

TEST_F(DumpTest, WhatADescriptionCannotCarryFailsTheDump) {
  // State outside the groups: the self-check finds the difference.
  ProductionC p(&m_rRegistry);
  // A minimal project: one null device and one layer holding the hidden-state effect, set to a
  // value a description cannot carry.
  p.reset();
  p.get_device_list()->add(new NullDeviceC());
  auto* layer = new TimelineLayerC(p.get_composition());
  auto* effect = new HiddenStateEffectC();
  effect->m_i32Hidden = 5;
  layer->add_effect(effect);
  p.get_composition()->add_layer(layer);
  const std::string project = m_rDir.file("hidden.dmo");
  ASSERT_EQ(p.save_to_file(project.c_str()), 0u);
  // run_tool writes to this process's stderr, so stderr is captured to read the message.
  testing::internal::CaptureStderr();
  const int status = run_in_process({"dump", project, "-o", m_rDir.file("hidden.json")},
                                    [](ClassRegistryC& r) {
                                      register_authoring_classes(r);
                                      r.add_descriptor(&g_rHiddenStateDesc);
                                    });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  // The dump rebuilds a project from its own description and compares the bytes with the loaded
  // one. The message goes on to name the first differing byte, so only its opening is checked.
  EXPECT_NE(err.find("hidden.dmo: the description does not give the same project back: the rebuilt project differs "
                     "from the loaded one from byte "),
            std::string::npos)
      << err;

  // A file whose content the importable cannot give back.
  ProductionC opaque(&m_rRegistry);
  opaque.reset();
  auto* importable = new OpaqueImportableC();
  importable->m_sFileName = "data/blob.bin";
  opaque.get_file_list()->add_importable(importable, nullptr);
  JsonT d;
  // The error names the entry's index, its class name and its file name.
  EXPECT_EQ(describe_production(opaque, m_rDir.path() / "files", m_rDir.path(), d),
            "file entry 0 (Opaque File \"data/blob.bin\") holds no file content that could be written out");
}

// Runs the built program as a child. Without -o the description goes to stdout, and a description
// this short fits on one line.
TEST(DumpCommand, TheProgramWritesToStdoutAndReportsFailures) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  const std::string text = R"({"music": "song.mp3", "composition": {"length": 4096}})";
  dir.write("small.json", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(run_binary(bin, {"build", "small.json", "-o", "small.dmo"}, dir.path().string()).m_i32ExitCode, 0);
  const RunResultC out = run_binary(bin, {"dump", "small.dmo"}, dir.path().string());
  EXPECT_EQ(out.m_i32ExitCode, 0);
  EXPECT_EQ(out.m_sOutput, "{\"music\": \"song.mp3\", \"composition\": {\"length\": 4096}}\n");
  // Folders of -o are made as needed, on both sides.
  ASSERT_EQ(run_binary(bin, {"dump", "small.dmo", "-o", "a/b/small.json"}, dir.path().string()).m_i32ExitCode, 0);
  ASSERT_EQ(run_binary(bin, {"build", "a/b/small.json", "-o", "c/d/small.dmo"}, dir.path().string()).m_i32ExitCode, 0);
  EXPECT_EQ(read_file_bytes(dir.file("c/d/small.dmo")), read_file_bytes(dir.file("small.dmo")));

  // Exit code 1 marks a failure while working, such as an input that cannot be opened. Code 2
  // marks a command-line error, such as a missing project or an unknown option.
  const RunResultC missing = run_binary(bin, {"dump", "--json", "none.dmo"}, dir.path().string());
  EXPECT_EQ(missing.m_i32ExitCode, 1);
  EXPECT_NE(missing.m_sOutput.find("Load Error: Cannot open file for input."), std::string::npos);
  EXPECT_EQ(run_binary(bin, {"dump", "--json"}, dir.path().string()).m_i32ExitCode, 2);
  EXPECT_EQ(run_binary(bin, {"dump", "small.dmo", "--yaml"}, dir.path().string()).m_i32ExitCode, 2);
  // A --modules folder that does not exist fails the run instead of being ignored.
  const RunResultC no_modules = run_binary(bin, {"dump", "small.dmo", "--modules", "none"}, dir.path().string());
  EXPECT_EQ(no_modules.m_i32ExitCode, 1);
  EXPECT_NE(no_modules.m_sOutput.find("no module folder \"none\""), std::string::npos);
}

}  // namespace
