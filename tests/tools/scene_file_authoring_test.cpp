// Scene files in descriptions: `build` imports them with the textures they
// name, `dump` writes them back in their stored form, and `info` shows
// their tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "asx/asx_material.h"
#include "asx/asx_object.h"
#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "authoring/project_json.h"
#include "authoring/project_printer.h"
#include "authoring/scene_import_context.h"
#include "param/file_index_map.h"
#include "param/file_param.h"
#include "param/param_group.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"
#include "tools/authoring_support.h"
#include "tools/run_binary.h"

namespace fs = std::filesystem;

namespace {

// test_data_dir() / "ase" holds the scene files several tests copy or import.
const fs::path ASE_DIR = test_data_dir() / "ase";
// The texture UVTransform_Normal.ASE names by a relative path of the machine
// it was made on: "..\..\3DS\UVTransformTest\UVTransformTestImg.png".
const char* const UV_TEXTURE = "UVTransformTestImg.png";

// Swallows debug text while it lives and restores the default sink afterward. As the fixture's
// first member it is built before the registry and folder and destroyed after them.
class QuietDebugC {
 public:
  QuietDebugC() { set_debug_sink([](const char*) {}); }
  ~QuietDebugC() { set_debug_sink(nullptr); }
};

// Each test gets its own registry and temporary folder.
class SceneFileAuthoringTest : public ::testing::Test {
 protected:
  void SetUp() override { register_authoring_classes(m_rRegistry); }

  // Copies a test scene (and, when asked, a picture under the name its
  // texture has) into scenes/ of the temporary folder.
  void add_scene(const char* name, bool with_texture) {
    // create_directories accepts an existing folder, but copy_file fails on an existing target, so
    // each scene is added at most once per test.
    fs::create_directories(m_rDir.path() / "scenes");
    fs::copy_file(ASE_DIR / name, m_rDir.path() / "scenes" / name);
    // The copy carries the texture's bare name because a relative name that leaves the allowed
    // folders falls back to that name beside the scene, as in the candidates test below.
    if (with_texture) fs::copy_file(test_data_dir() / "png" / "basn2c08.png", m_rDir.path() / "scenes" / UV_TEXTURE);
  }

  std::string build(const std::string& text, ProductionC& p, std::vector<std::string>* warnings = nullptr) {
    // Relative paths in the description resolve against the temporary folder; warnings are
    // collected only when a vector is given.
    return build_from_description(JsonT::parse(text), m_rDir.path(), p, {}, warnings);
  }

  // Null for a missing handle or for an entry that is not a scene.
  static AsxSceneC* scene_at(ProductionC& p, int index) {
    FileHandleC* handle = p.get_file_list()->get_handle(index);
    return handle ? dynamic_cast<AsxSceneC*>(handle->get_importable()) : nullptr;
  }

  QuietDebugC m_rQuiet;
  ClassRegistryC m_rRegistry;
  TempDirC m_rDir;
};

// Custom-attribute keys convert with the description's own timing (a key at
// 0.625 seconds of the scene), and no box asks for a player placed first.
TEST_F(SceneFileAuthoringTest, AttributeKeysFollowTheCompositionTiming) {
  // Static so the lambda below can reach it without capturing anything.
  static int s_iWarnings = 0;
  // Counts only messages whose caption is "Warning"; the comparison adds 1 or 0.
  set_message_sink([](const char* caption, const char*) { s_iWarnings += std::string(caption) == "Warning"; });
  {
    std::FILE* f = std::fopen((m_rDir.path() / "keyed.asx").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // At 32 frames a second and 160 ticks per frame, the key at 3200 scene ticks is frame 20, that
    // is 0.625 s.
    std::fputs(
        "*SCENE {\n*SCENE_FIRSTFRAME 0\n*SCENE_FRAMESPEED 32\n*SCENE_TICKSPERFRAME 160\n}\n"
        "*GEOMOBJECT {\n*NODE_NAME \"billboard->Sprites\"\n*CUSTOM_ATTRIBUTES {\n*CA_NAME \"size_x\" {\n"
        "*CA_TYPE \"type_float\"\n*CA_VALUE 1\n*CONTROL_FLOAT_LINEAR {\n*CONTROL_FLOAT_KEY 0 1.0\n"
        "*CONTROL_FLOAT_KEY 3200 2.0\n}\n}\n}\n}\n",
        f);
    std::fclose(f);
  }
  const struct {
    int m_i32BeatsPerMinute;
    int32_t m_i32Tick;
  } cases[] = {{120, 1280}, {60, 640}, {90, 960}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_i32BeatsPerMinute);
    s_iWarnings = 0;
    ProductionC p(&m_rRegistry);
    ASSERT_EQ(build(R"({"composition": {"beats_per_minute": )" + std::to_string(c.m_i32BeatsPerMinute) +
                        R"(, "units_per_beat": 4}, "files": [{"file": "keyed.asx"}]})",
                    p),
              "");
    AsxSceneC* scene = scene_at(p, 0);
    ASSERT_NE(scene, nullptr);
    AsxNodeC* node = scene->get_root(0);
    ASSERT_NE(node, nullptr);
    // The scene's one custom attribute becomes one attribute on its root node.
    ASSERT_EQ(node->get_attribute_count(), 1);
    const AnimTrackC* track = node->get_attribute(0)->get_track();
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->get_key_count(), 2);
    EXPECT_EQ(track->get_key(1)->get_time(), c.m_i32Tick);
    // Zero means the build raised no warning box.
    EXPECT_EQ(s_iWarnings, 0);
  }
  // Put the default message sink back so later tests see boxes again.
  set_message_sink(nullptr);
}

// The texture is imported once, as its own entry in front of the scene, and
// entries named after the scene still find theirs; the whole project comes
// back byte for byte through its description.
TEST_F(SceneFileAuthoringTest, ASceneWithItsTextureIsBuiltAndDumpedBack) {
  add_scene("UVTransform_Normal.ASE", true);
  fs::copy_file(test_data_dir() / "png" / "basn3p08.png", m_rDir.path() / "later.png");
  ProductionC p(&m_rRegistry);
  std::vector<std::string> warnings;
  ASSERT_EQ(build(R"({
    "files": [
      {"folder": "Scenes"},
      {"file": "scenes/UVTransform_Normal.ASE", "importer": "ASX 3D Scene", "parent": "Scenes"},
      {"file": "later.png", "parent": "Scenes"}
    ],
    "layers": [{"time": [0, 4096], "effects": [
      {"class": "X-Image", "time": [0, 4096], "params": {"Attributes": {"Image Source": "later.png"}}}]}]
  })", p, &warnings), "");
  // The stream after the check runs only on failure, and warnings then holds at least one entry.
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  ImportListC* files = p.get_file_list();
  // Folder, imported texture, scene, and later.png: the texture adds one entry to the three
  // listed.
  ASSERT_EQ(files->get_handle_count(), 4);
  FileHandleC* texture = files->get_handle(1);
  // The texture is named by its path relative to the description's folder.
  EXPECT_STREQ(texture->get_importable()->get_file_name(), "scenes/UVTransformTestImg.png");
  // The texture stays at top level (-1) even though the scene sits inside the Scenes folder.
  EXPECT_EQ(texture->get_parent(), -1);
  AsxSceneC* scene = scene_at(p, 2);
  ASSERT_NE(scene, nullptr);
  EXPECT_STREQ(scene->get_file_name(), "scenes/UVTransform_Normal.ASE");
  // Parent 0 is the Scenes folder entry.
  EXPECT_EQ(files->get_handle(2)->get_parent(), 0);
  ASSERT_EQ(scene->get_material_count(), 1);
  EXPECT_EQ(scene->get_material(0)->get_texture_file(), texture);
  EXPECT_EQ(files->get_handle(3)->get_parent(), 0);
  auto* source = static_cast<FileParamC*>(p.get_composition()->get_layer(0)->get_effect(0)->get_param_group(1)->get_param(1));
  // later.png was listed third but now sits at handle 3, and the X-Image still finds it by name.
  EXPECT_EQ(source->get_file_at(0), files->get_handle(3));

  JsonT description;
  EXPECT_EQ(rebuilt_bytes(p, m_rDir, &description), saved_bytes(p));
  const JsonT& entry = description["files"][2];
  // The dump stores the scene under files/ with the .asxb extension, and keeps its first name and
  // its importer in the entry.
  EXPECT_EQ(entry["file"], "files/UVTransform_Normal.asxb");
  EXPECT_EQ(entry["name"], "scenes/UVTransform_Normal.ASE");
  EXPECT_EQ(entry["importer"], "ASX 3D Scene");
  EXPECT_EQ(description["files"][1]["name"], "scenes/UVTransformTestImg.png");
  const std::vector<uint8_t> written = read_file_bytes((m_rDir.path() / "files" / "UVTransform_Normal.asxb").string());
  // The written bytes are checked to be the stored form, not a copy of the text scene.
  EXPECT_TRUE(asx_is_stored_form(written.data(), written.size()));
}

// A picture the description lists before the scene is the texture, with
// its own settings; nothing is imported a second time.
TEST_F(SceneFileAuthoringTest, AListedPictureServesAsTheTexture) {
  add_scene("UVTransform_Normal.ASE", true);
  ProductionC p(&m_rRegistry);
  ASSERT_EQ(build(R"({"files": [
    {"file": "scenes/UVTransformTestImg.png", "id": "tex", "settings": {"mipmap": "none"}},
    {"file": "scenes/UVTransform_Normal.ASE", "importer": "ASX 3D Scene"}]})", p), "");
  // Two entries only: the listed picture is used as the texture, so no second import is added.
  ASSERT_EQ(p.get_file_list()->get_handle_count(), 2);
  // The material points at handle 0, the picture listed with its own mipmap setting.
  EXPECT_EQ(scene_at(p, 1)->get_material(0)->get_texture_file(), p.get_file_list()->get_handle(0));
  TempDirC dir;
  EXPECT_EQ(rebuilt_bytes(p, dir), saved_bytes(p));
}

// Textures that cannot be had leave their material without one and say why;
// the build goes on.
TEST_F(SceneFileAuthoringTest, TexturesThatCannotBeHadAreReported) {
  // The scene names three textures by absolute paths, which therefore fall back to bare names in
  // scenes/.
  add_scene("regal_dirt.ase", false);
  const fs::path scenes = m_rDir.path() / "scenes";
  // Nine bytes of text that no picture importer can read.
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  m_rDir.write("scenes/regal1_2_diff.tga", junk);
  // One texture is a .tga that no importer class takes, one a .png that cannot be read, and the
  // third is absent.
  m_rDir.write("scenes/regal1_spec.png", junk);
  ProductionC p(&m_rRegistry);
  std::vector<std::string> warnings;
  ASSERT_EQ(build(R"({"files": [{"file": "scenes/regal_dirt.ase", "importer": "ASX 3D Scene"}]})", p, &warnings), "");
  ASSERT_EQ(p.get_file_list()->get_handle_count(), 1);
  const AsxSceneC* scene = scene_at(p, 0);
  // Every material is left without a texture, yet the build still returned no error.
  for (int i = 0; i < scene->get_material_count(); ++i) EXPECT_EQ(scene->get_material(i)->get_texture_file(), nullptr);

  const struct {
    const char* m_sName;
    std::string m_sWhy;
  } cases[] = {
      {"regal1_3dirt_diff.png", "not found (looked for \"" + (scenes / "regal1_3dirt_diff.png").string() + "\")"},
      {"regal1_2_diff.tga", "no importer class takes \".tga\" files"},
      {"regal1_spec.png", "the importer could not read \"" + (scenes / "regal1_spec.png").string() + "\""},
  };
  // Exactly one warning per unusable texture.
  ASSERT_EQ(warnings.size(), std::size(cases));
  for (const auto& c : cases) {
    // Each warning gives the entry's JSON pointer, the texture's name as written in the scene, the
    // reason, and what became of the material.
    const std::string expected = std::string("/files/0/file: texture \"C:\\Dokumente und Einstellungen\\Thrawn\\Eigene "
                                             "Dateien\\Eigene Bilder\\TD MODELS\\") +
                                 c.m_sName + "\": " + c.m_sWhy + "; the material has no texture";
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end()) << expected;
  }
}

// A scene file from elsewhere reaches only into its own folder and the
// description's: anything else falls back to the bare name beside the scene.
TEST(SceneImportContext, NamesStayInsideTheGivenFolders) {
  // candidates works on names alone, so these folders need not exist.
  const fs::path scenes = "/d/scenes";
  const fs::path description = "/d";
  const struct {
    const char* m_sName;
    std::vector<fs::path> m_rLooked;
  } cases[] = {
      {"a.png", {"/d/scenes/a.png"}},
      {"maps/a.png", {"/d/scenes/maps/a.png", "/d/scenes/a.png"}},
      {"maps\\a.png", {"/d/scenes/maps/a.png", "/d/scenes/a.png"}},
      {"..\\maps\\a.png", {"/d/maps/a.png", "/d/scenes/a.png"}},
      {"../../etc/a.png", {"/d/scenes/a.png"}},
      {"..\\..\\..\\a.png", {"/d/scenes/a.png"}},
      {"/etc/a.png", {"/d/scenes/a.png"}},
      {"C:\\maps\\a.png", {"/d/scenes/a.png"}},
      {"c:a.png", {"/d/scenes/c:a.png"}},
      {"\\\\server\\share\\a.png", {"/d/scenes/a.png"}},
      {"..", {}},
      {"maps/", {}},
  };
  // Traces: "..\\maps\\a.png" stays inside /d and is tried first, before the bare name.
  // "../../etc", absolute paths, drive letters and share names leave the folders, so only the bare
  // name is tried. "c:a.png" is kept as a plain name. ".." and "maps/" have no file name and give
  // nothing.
  for (const auto& c : cases)
    EXPECT_EQ(ToolImportContextC::candidates(c.m_sName, scenes, description), c.m_rLooked) << c.m_sName;
}

// A stored scene names its textures by entry index; an index the
// description has no file for is an error at the scene's entry.
TEST_F(SceneFileAuthoringTest, AStoredSceneNamingAMissingEntryFails) {
  FileHandleC texture;
  AsxSceneC scene;
  auto* material = new AsxMaterialC();
  material->set_texture_file(&texture);
  scene.add_material(material);
  // Maps every handle to entry 5, so the stored material refers to an entry the list lacks.
  class FiveC : public FileIndexMapC {
   public:
    int32_t get_file_index(const FileHandleC*) const override { return 5; }
  } five;
  std::vector<uint8_t> bytes;
  // A result of 0 means the stored form was written.
  ASSERT_EQ(asx_write_stored_form(scene, &five, bytes), 0u);
  m_rDir.write("stored.asxb", bytes);
  ProductionC p(&m_rRegistry);
  // The list has the folder and the scene, indices 0 and 1, so entry 5 is out of range.
  EXPECT_EQ(build(R"({"files": [{"folder": "F"}, {"file": "stored.asxb", "importer": "ASX 3D Scene"}]})", p),
            "/files/1/file: the stored scene refers to file entry 5, which does not exist (the list has 2 entries)");

  // Maps every handle to entry 0, which in this description is the folder.
  class ZeroC : public FileIndexMapC {
   public:
    int32_t get_file_index(const FileHandleC*) const override { return 0; }
  } zero;
  ASSERT_EQ(asx_write_stored_form(scene, &zero, bytes), 0u);
  m_rDir.write("stored.asxb", bytes);
  EXPECT_EQ(build(R"({"files": [{"folder": "F"}, {"file": "stored.asxb", "importer": "ASX 3D Scene"}]})", p),
            "/files/1/file: the stored scene refers to file entry 0, which is a folder (the list has 2 entries)");
}

TEST_F(SceneFileAuthoringTest, EveryTestSceneComesBackThroughItsDescription) {
  int scenes = 0;
  // Each regular file in the folder is a scene except the .txt files, which are skipped.
  for (const auto& file : fs::directory_iterator(ASE_DIR)) {
    if (!file.is_regular_file() || file.path().extension() == ".txt") continue;
    SCOPED_TRACE(file.path().filename().string());
    ProductionC p(&m_rRegistry);
    // The path is relative to test_data_dir(), which the build on the next line takes as its base.
    const JsonT description = {{"files", {{{"file", "ase/" + file.path().filename().string()}, {"importer", "ASX 3D Scene"}}}}};
    ASSERT_EQ(build_from_description(description, test_data_dir(), p), "");
    TempDirC dir;
    EXPECT_EQ(rebuilt_bytes(p, dir), saved_bytes(p));
    ++scenes;
  }
  // At least 14 scenes, so an empty or misplaced folder cannot pass with no checks made.
  EXPECT_GE(scenes, 14);
}

// Prints the production into a temporary file and reads it back from the start, byte by byte, up
// to EOF.
std::string printed(const ProductionC& p) {
  FILE* out = std::tmpfile();
  print_production(p, out);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

// The text and the JSON show the same tree: nodes nested with their kinds,
// meshes with their counts, cameras, materials and the duration.
TEST_F(SceneFileAuthoringTest, InfoShowsTheSceneTree) {
  ProductionC p(&m_rRegistry);
  const JsonT description = {{"files", {{{"file", "ase/CameraRollAnimWithChildObject.ase"}, {"importer", "ASX 3D Scene"}}}}};
  ASSERT_EQ(build_from_description(description, test_data_dir(), p), "");
  const std::string text = printed(p);
  const JsonT json = production_to_json(p)["files"][0]["scene"];

  // Box02 appears nested under Camera01's children rather than as a node of its own at this level.
  EXPECT_EQ(json["nodes"][1]["name"], "Camera01");
  EXPECT_EQ(json["nodes"][1]["kind"], "camera");
  EXPECT_EQ(json["nodes"][1]["children"][0]["name"], "Box02");
  EXPECT_EQ(json["meshes"][2]["faces"], 12);
  EXPECT_EQ(json["meshes"][2]["vertices"], 8);
  EXPECT_EQ(json["cameras"].size(), 1u);
  EXPECT_EQ(json["duration"]["frames"], 300);
  EXPECT_EQ(json["duration"]["seconds"], 10.0);
  const CompositionC* c = p.get_composition();
  // Ticks per second come from the composition's own settings, for example 2048 at 120 bpm and 4
  // units per beat, which makes 10 s 20480 ticks.
  const double ticks_per_second = 256.0 * c->get_beats_per_minute() * c->get_units_per_beat() / 60.0;
  EXPECT_EQ(json["duration"]["ticks"], static_cast<int>(10 * ticks_per_second));

  // Node lines give index, name and kind; a child is indented two spaces more than its parent.
  for (const char* line : {"    frames 0 to 300 at 30 per second, 160 ticks per frame; duration 300 frames (10 s)",
                           "      0 \"Box01\" object, mesh 1, material 0\n",
                           "      1 \"Camera01\" camera 0\n        2 \"Box02\" object, mesh 2, material 0\n",
                           "      2: 8 vertices, 12 faces, 12 texture vertices, 0 colour vertices\n",
                           "    cameras:\n      0 \"Camera01\": field of view 0.7854 rad\n", "    lights: none\n",
                           "    materials: none\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The programs: build warns about a texture it cannot find and still
// writes the project; dump writes the scene's stored form; info shows it.
TEST(SceneFilePrograms, BuildDumpAndInfo) {
  TempDirC dir;
  const std::string bin = KALINDRO_BIN_DIR "/kalindro";
  fs::copy_file(ASE_DIR / "UVTransform_Normal.ASE", dir.path() / "plane.ase");
  const std::string text = R"({"files": [{"file": "plane.ase", "importer": "ASX 3D Scene"}]})";
  dir.write("demo.json", std::vector<uint8_t>(text.begin(), text.end()));
  // The texture was not copied beside plane.ase, so build warns, but it still exits 0 and writes
  // the project.
  const RunResultC built = run_binary(bin, {"build", "demo.json", "-o", "first.dmo"}, dir.path().string());
  ASSERT_EQ(built.m_i32ExitCode, 0) << built.m_sOutput;
  EXPECT_NE(built.m_sOutput.find("kalindro build: demo.json: warning: /files/0/file: texture "
                                 "\"..\\..\\3DS\\UVTransformTest\\UVTransformTestImg.png\": not found"),
            std::string::npos)
      << built.m_sOutput;

  const RunResultC dumped = run_binary(bin, {"dump", "first.dmo", "-o", "out/again.json"}, dir.path().string());
  ASSERT_EQ(dumped.m_i32ExitCode, 0) << dumped.m_sOutput;
  // The dump writes the stored scene into a folder named after the output file, again_files beside
  // again.json.
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "again_files" / "plane.asxb"));
  const RunResultC rebuilt = run_binary(bin, {"build", "out/again.json", "-o", "second.dmo"}, dir.path().string());
  ASSERT_EQ(rebuilt.m_i32ExitCode, 0) << rebuilt.m_sOutput;
  // Building the dumped description again gives the first project byte for byte.
  EXPECT_EQ(read_file_bytes(dir.file("second.dmo")), read_file_bytes(dir.file("first.dmo")));

  const RunResultC info = run_binary(bin, {"info", "second.dmo"}, dir.path().string());
  ASSERT_EQ(info.m_i32ExitCode, 0) << info.m_sOutput;
  // info on the rebuilt project lists the plane's object node.
  EXPECT_NE(info.m_sOutput.find("      0 \"Plane01\" object, mesh 1, material 0"), std::string::npos) << info.m_sOutput;
}

}  // namespace
