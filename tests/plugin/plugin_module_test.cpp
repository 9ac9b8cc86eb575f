/*
 * Tests loading plug-in modules: scanning a plugins folder into a class registry, and loading a
 * module straight from bytes in memory. The fixture routes debug output into g_rTexts and fills a
 * temporary plugins folder with built module variants, a non-module and a text file. Each test
 * then reads the registry and the captured texts, which texts_of splits per file.
 */
#include "plugin/plugin_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/shared_library.h"
#include "plugin/class_registry.h"
#include "support/temp_dir.h"

namespace {

const std::string MODULE_DIR = KALINDRO_TEST_MODULE_DIR;

std::vector<std::string> g_rTexts;
void capture_text(const char* text) { g_rTexts.emplace_back(text); }

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The debug texts of one file's scan, in order, out of the whole scan's
// (files come in file-system order).
std::vector<std::string> texts_of(const std::string& file) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& t : g_rTexts) {
    // Each "Loading plugin" line starts a new block: it switches collection on if it names this
    // file and off otherwise. The texts after "Loading plugin old.so...\n" are therefore kept only
    // until the next such line.
    if (t.rfind("Loading plugin ", 0) == 0) in = t == "Loading plugin " + file + "...\n";
    if (in) out.push_back(t);
  }
  return out;
}

class ModuleScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rTexts.clear();
    set_debug_sink(capture_text);
    std::filesystem::create_directories(m_rDir.path() / "plugins");
    // Variants of one test module: old.so answers another API version, noname.so lacks its name
    // export, and classesonly.so exports only its class count and descriptors.
    for (const char* name : {"good.so", "old.so", "noname.so", "classesonly.so"})
      std::filesystem::copy_file(MODULE_DIR + "/" + name, m_rDir.path() / "plugins" / name);
    std::ofstream(m_rDir.path() / "plugins" / "bogus.so") << "not a module";
    std::ofstream(m_rDir.path() / "plugins" / "readme.txt") << "not scanned";
  }
  // Unhooks the capture so that later tests do not append to g_rTexts.
  void TearDown() override { set_debug_sink(nullptr); }

  TempDirC m_rDir;
};

TEST_F(ModuleScanTest, RegistersGoodModulesAndReportsTheOthers) {
  ClassRegistryC registry;
  registry.load_modules((m_rDir.path() / "plugins").c_str());
  // good.so's get_api_version returns 7, reported as "0.7"; it lists two classes, but only index 1
  // has a descriptor.
  EXPECT_EQ(texts_of("good.so"),
            (std::vector<std::string>{"Loading plugin good.so...\n", "API version: 0.7\n", "2 classes\n", " * Scanned\n"}));
  EXPECT_EQ(texts_of("old.so"),
            (std::vector<std::string>{"Loading plugin old.so...\n", "API version: 1.0\n", "Failed.\n"}));
  EXPECT_EQ(texts_of("noname.so"), (std::vector<std::string>{"Loading plugin noname.so...\n",
                                                             "DLL_IFACE: class_dll_name failed\n", "Failed.\n"}));
  // What the player may carry is not enough for the scan.
  EXPECT_EQ(texts_of("classesonly.so"), (std::vector<std::string>{"Loading plugin classesonly.so...\n",
                                                                  "DLL_IFACE: class_api_version failed\n",
                                                                  "Failed.\n"}));
  EXPECT_EQ(texts_of("bogus.so"), (std::vector<std::string>{"Loading plugin bogus.so...\n", "Failed.\n"}));
  // readme.txt produces no block at all: it is not tried as a module.
  EXPECT_TRUE(texts_of("readme.txt").empty());

  // The null descriptor at index 0 is skipped; the second one is there.
  ASSERT_EQ(registry.get_descriptor_count(), 1);
  EXPECT_STREQ(registry.get_descriptor(0)->get_name(), "Scanned");
  EXPECT_STREQ(registry.get_source_name(0), "good.so");
  PluginObjectC* object = registry.create_object({0x7e570000, 0x100});
  ASSERT_NE(object, nullptr);
  object->release();  // before the registry unloads the module
}

TEST_F(ModuleScanTest, WithoutTheFolderNothingIsLoaded) {
  // Modules lying in the current directory are never loaded.
  std::filesystem::copy_file(MODULE_DIR + "/good.so", m_rDir.path() / "good.so");
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(m_rDir.path());
  ClassRegistryC registry;
  // The relative folder name is resolved against the current directory, which holds a module but
  // no such folder.
  registry.load_modules("missing-plugins");
  // Restored at once, so that later tests run from the original directory.
  std::filesystem::current_path(here);
  EXPECT_EQ(registry.get_descriptor_count(), 0);
  EXPECT_TRUE(g_rTexts.empty());
}

TEST_F(ModuleScanTest, ScannedAndEmbeddedCopiesAreBothRegisteredAndTheScannedWins) {
  ClassRegistryC registry;
  registry.load_modules((m_rDir.path() / "plugins").c_str());
  // The same module from memory: a separate copy with its own descriptor.
  const std::vector<uint8_t> bytes = file_bytes(MODULE_DIR + "/good.so");
  PluginModuleC embedded;
  SharedLibraryC library;
  // A second, independent load of the same file from memory, so its descriptor is a different
  // object from the scanned one.
  ASSERT_TRUE(library.open_memory("good", bytes.data(), bytes.size())) << library.get_error();
  ASSERT_TRUE(embedded.bind_module(std::move(library)));
  // Index 1 is asked because index 0 has no descriptor.
  PluginClass::ClassDescC* embedded_desc = embedded.query_class_desc(1);
  registry.add_descriptor(embedded_desc);
  ASSERT_EQ(registry.get_descriptor_count(), 2);
  EXPECT_NE(registry.get_descriptor(0), embedded_desc);
  // The scanned descriptor was added first, so it answers the key that both copies share.
  EXPECT_EQ(registry.find_descriptor({0x7e570000, 0x100}), registry.get_descriptor(0));
  EXPECT_STREQ(registry.get_source_name(1), "<internal>");
}

TEST(SharedLibrary, ModulesFromMemoryNeverTouchTheDisk) {
  const std::vector<uint8_t> bytes = file_bytes(MODULE_DIR + "/good.so");
  SharedLibraryC library;
  ASSERT_TRUE(library.open_memory("kalindro-test-module", bytes.data(), bytes.size()));
  const auto version = reinterpret_cast<int (*)()>(library.find_symbol("get_api_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 7);
  // Mapped from an anonymous memory file, not from a path on disk.
  std::ifstream maps("/proc/self/maps");
  // Each mapping of the process is one line; a memory file created with memfd shows as "/memfd:"
  // followed by its name.
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("/memfd:kalindro-test-module"), std::string::npos);
  // and no file of that name appeared where temporary files go.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_EQ(entry.path().filename().string().find("kalindro-test-module"), std::string::npos);
  library.close();
  EXPECT_EQ(library.find_symbol("get_api_version"), nullptr);

  SharedLibraryC junk;
  const std::string text_bytes = "no module";
  // Plain text is no loadable object, so opening it fails.
  EXPECT_FALSE(junk.open_memory("junk", text_bytes.data(), text_bytes.size()));
  EXPECT_FALSE(junk.is_open());
}

}  // namespace
