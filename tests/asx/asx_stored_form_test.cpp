// A scene written as a file of its own in its stored form and imported back:
// the same stored bytes, its own node numbers, references handed to the
// import context, and damaged files refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "asx/asx_material.h"
#include "asx/asx_object.h"
#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "asx/asx_test_support.h"
#include "param/file_index_map.h"
#include "platform/debug_output.h"
#include "plugin/import_context.h"
#include "plugin/imported_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path ASE_DIR = fs::path(KALINDRO_TEST_DATA_DIR) / "ase";

std::vector<fs::path> scene_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(ASE_DIR))
    if (entry.is_regular_file() && entry.path().extension() != ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class QuietDebugC {
 public:
  QuietDebugC() { set_debug_sink([](const char*) {}); }
  ~QuietDebugC() { set_debug_sink(nullptr); }
};

std::vector<uint8_t> stored_form(AsxSceneC& scene, const FileIndexMapC* indices = nullptr) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(asx_write_stored_form(scene, indices, bytes), STATUS_OK);
  return bytes;
}

// The stored bytes of a scene imported from `path`, under the path `as`.
std::vector<uint8_t> saved_as(AsxSceneC& scene, const std::string& as) {
  scene.set_path(as);
  return asx_saved_bytes(scene);
}

TEST(AsxStoredForm, EveryTestSceneComesBackWithTheSameBytes) {
  QuietDebugC quiet;
  TempDirC dir;
  for (const fs::path& path : scene_files()) {
    SCOPED_TRACE(path.filename().string());
    AsxSceneC scene;
    ASSERT_TRUE(scene.import_file(path.string().c_str(), {}));
    const std::vector<uint8_t> bytes = stored_form(scene);
    ASSERT_TRUE(asx_is_stored_form(bytes.data(), bytes.size()));
    const std::string file = dir.write(path.stem().string() + ".asxb", bytes);

    AsxSceneC back;
    ASSERT_TRUE(back.import_file(file.c_str(), {}));
    EXPECT_STREQ(back.get_file_name(), file.c_str());
    const std::string info = scene.get_info();  // one buffer for every scene
    EXPECT_EQ(std::string(back.get_info()), info);
    EXPECT_EQ(saved_as(back, "x"), saved_as(scene, "x"));
  }
}

// Node numbers are stored; a stored scene must not be numbered anew.
TEST(AsxStoredForm, NodeNumbersAreKept) {
  AsxSceneC scene;
  auto* root = new AsxObjectC();
  root->set_name("root");
  auto* child = new AsxObjectC();
  child->set_name("child");
  root->add_child(child);
  scene.add_root(root);
  root->set_index(7);
  child->set_index(3);
  TempDirC dir;
  const std::string file = dir.write("numbered.asxb", stored_form(scene));
  AsxSceneC back;
  ASSERT_TRUE(back.import_file(file.c_str(), {}));
  ASSERT_EQ(back.get_root_count(), 1);
  EXPECT_EQ(back.get_root(0)->get_index(), 7);
  ASSERT_EQ(back.get_root(0)->get_child_count(), 1);
  EXPECT_EQ(back.get_root(0)->get_child(0)->get_index(), 3);
  EXPECT_EQ(back.get_root(0)->get_child(0)->get_scene(), &back);
  EXPECT_EQ(saved_as(back, "x"), saved_as(scene, "x"));
}

// Answers one index for one handle.
class OneIndexC : public FileIndexMapC {
 public:
  OneIndexC(const FileHandleC* file, int32_t index) : m_pFile(file), m_i32Index(index) {}
  int32_t get_file_index(const FileHandleC* file) const override { return file == m_pFile ? m_i32Index : -1; }

 private:
  const FileHandleC* m_pFile;
  int32_t m_i32Index;
};

class ReferenceContextC : public ImportContextC {
 public:
  FileHandleC* find_or_import(const char*, ClassFamilyIdC) override { return nullptr; }
  void refer_to_entry(FileHandleC** slot, int32_t index) override { m_rReferences.push_back({slot, index}); }
  std::vector<std::pair<FileHandleC**, int32_t>> m_rReferences;
};

TEST(AsxStoredForm, ReferencesGoToTheContextByEntryIndex) {
  FileHandleC texture;
  AsxSceneC scene;
  auto* material = new AsxMaterialC();
  material->set_texture_file(&texture);
  scene.add_material(material);
  scene.add_material(new AsxMaterialC());
  const OneIndexC indices(&texture, 4);
  TempDirC dir;
  const std::string file = dir.write("textured.asxb", stored_form(scene, &indices));

  ReferenceContextC context;
  AsxSceneC back;
  ASSERT_TRUE(back.import_file(file.c_str(), {.m_pContext = &context}));
  ASSERT_EQ(context.m_rReferences.size(), 1u);  // the material without a texture names none
  EXPECT_EQ(context.m_rReferences[0].second, 4);
  FileHandleC entry;
  *context.m_rReferences[0].first = &entry;
  EXPECT_EQ(back.get_material(0)->get_texture_file(), &entry);
  EXPECT_EQ(back.get_material(1)->get_texture_file(), nullptr);

  // Without a context the reference stays empty.
  AsxSceneC alone;
  ASSERT_TRUE(alone.import_file(file.c_str(), {}));
  EXPECT_EQ(alone.get_material(0)->get_texture_file(), nullptr);
}

// Cut short anywhere or with a chunk size broken, the file either loads
// what it holds or is refused with the scene as it was, and a refused file
// hands no references out (they would point into a discarded scene).
TEST(AsxStoredForm, DamagedFilesAreRefusedWithoutHarm) {
  QuietDebugC quiet;
  FileHandleC texture;
  AsxSceneC source;
  ASSERT_TRUE(source.import_file((ASE_DIR / "CameraRollAnimWithChildObject.ase").string().c_str(), {}));
  auto* material = new AsxMaterialC();
  material->set_texture_file(&texture);
  source.add_material(material);
  const OneIndexC indices(&texture, 0);
  const std::vector<uint8_t> whole = stored_form(source, &indices);

  TempDirC dir;
  AsxSceneC target;
  ASSERT_TRUE(target.import_file((ASE_DIR / "RotatingCube.ASE").string().c_str(), {}));
  const std::vector<uint8_t> before = asx_saved_bytes(target);
  int refused = 0;
  // Shorter than the signature, a file is scene text.
  for (size_t cut = ASX_STORED_SIGNATURE_LENGTH; cut < whole.size(); cut += 10) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    if (cut > 40) bytes[cut / 2] ^= 0xff;  // somewhere in a header or a value
    ReferenceContextC context;
    AsxSceneC scratch;
    if (asx_read_stored_form(bytes.data(), bytes.size(), scratch, &context) == STATUS_OK) continue;
    EXPECT_TRUE(context.m_rReferences.empty()) << cut;
    // Through the importer, now and then: the scene imported over stays.
    if (refused++ % 20 == 0) {
      const std::string file = dir.write("damaged.asxb", bytes);
      EXPECT_FALSE(target.import_file(file.c_str(), {})) << cut;
      EXPECT_EQ(asx_saved_bytes(target), before) << cut;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
