/*
 * Tests the player's entry-point helpers: parse_run_mode, which turns the single optional argument
 * into a run mode; directory_of, which keeps a path's directory part; and export_resources, which
 * writes packed resources to files. The export tests pass fake_lookup in place of the executable's
 * resources. It serves g_rFakeResources and records each key in g_rLookups, so a test can check
 * both the files written and the order of the lookups. ExportTest resets the fakes before each
 * test and owns a temporary directory.
 */
#include "player/entry_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "player/player_state.h"
#include "support/temp_dir.h"

namespace {

// A lone argument matches, ignoring case, one of six three-character switches: a slash, e or s,
// then d, m or a. Any other lone argument means normal mode, and two or more arguments are invalid
// whatever they hold.
TEST(EntryPoint, RunModeFromTheCommandLine) {
  struct CaseC {
    std::vector<const char*> m_rArgs;  // after the program name
    int m_i32Mode;
  } cases[] = {
      {{}, RUN_MODE_NORMAL},
      {{"/ed"}, RUN_MODE_EXPORT_MODULES},
      {{"/em"}, RUN_MODE_EXPORT_DATA},
      {{"/ea"}, RUN_MODE_EXPORT_ALL},
      {{"/sd"}, RUN_MODE_MODULES_FROM_DISK},
      {{"/sm"}, RUN_MODE_DATA_FROM_DISK},
      {{"/sa"}, RUN_MODE_ALL_FROM_DISK},
      {{"/ED"}, RUN_MODE_EXPORT_MODULES},
      {{"/eM"}, RUN_MODE_EXPORT_DATA},
      {{"/SA"}, RUN_MODE_ALL_FROM_DISK},
      {{"anything"}, RUN_MODE_NORMAL},
      {{""}, RUN_MODE_NORMAL},
      {{"ed"}, RUN_MODE_NORMAL},
      {{"/e"}, RUN_MODE_NORMAL},
      {{"/eda"}, RUN_MODE_NORMAL},
      {{"-ea"}, RUN_MODE_NORMAL},
      {{"a", "b"}, RUN_MODE_INVALID},
      {{"/ea", "/ea"}, RUN_MODE_INVALID},
      {{"/ea", "x", "y"}, RUN_MODE_INVALID},
  };
  for (const CaseC& c : cases) {
    // argv starts with a program name as in main, so argc counts it.
    std::vector<const char*> argv = {"kalindro-player"};
    argv.insert(argv.end(), c.m_rArgs.begin(), c.m_rArgs.end());
    SCOPED_TRACE(testing::PrintToString(c.m_rArgs));
    EXPECT_EQ(parse_run_mode(static_cast<int>(argv.size()), argv.data()), c.m_i32Mode);
  }
}

// The directory keeps its trailing slash; a path without a slash, an empty one and a null one all
// give an empty string.
TEST(EntryPoint, DirectoryOfAPath) {
  struct CaseC {
    const char* m_sPath;
    const char* m_sDirectory;
  } cases[] = {
      {"/opt/demo/player", "/opt/demo/"},
      {"./player", "./"},
      {"bin/player", "bin/"},
      {"/player", "/"},
      {"player", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sPath ? c.m_sPath : "(null)");
    EXPECT_EQ(directory_of(c.m_sPath), c.m_sDirectory);
  }
}

// Resources served to the exporter in place of the executable's own, with
// every lookup recorded in order.
std::map<std::string, std::vector<uint8_t>> g_rFakeResources;
std::vector<std::string> g_rLookups;

// Keys take the form "type/name", so type and name must be non-null. A missing key returns an
// empty ResourceBytesC, while a present but empty resource returns a pointer to a static byte with
// size 0, so the exporter can tell the two apart.
ResourceBytesC fake_lookup(const char* type, const char* name) {
  const std::string key = std::string(type) + "/" + name;
  g_rLookups.push_back(key);
  const auto it = g_rFakeResources.find(key);
  if (it == g_rFakeResources.end()) return {};
  static const uint8_t s_ui8Empty = 0;  // a present resource is never null, even when empty
  return {it->second.empty() ? &s_ui8Empty : it->second.data(), it->second.size()};
}

class ExportTest : public testing::Test {
 protected:
  void SetUp() override { reset_fakes(); }
  static void reset_fakes() {
    g_rLookups.clear();
    g_rFakeResources = {
        {"DLL/blurplugin.so", std::vector<uint8_t>(70000, 0xB1)},  // larger than a stdio buffer
        {"DLL/plasma.so", {0x7f, 'E', 'L', 'F'}},
        {"DMO/demo", {'T', 'O', 'R', 'V', 'A'}},
        {"MP3/music", {}},  // empty, but present
    };
  }
  std::string directory() const { return m_rDir.path().string() + "/"; }
  bool exists(const char* file) const { return std::filesystem::exists(m_rDir.path() / file); }
  void expect_file(const char* file, const char* resource) const {
    SCOPED_TRACE(file);
    ASSERT_TRUE(exists(file));
    // The map's operator[] inserts an empty entry for an unknown key, so callers pass only keys
    // that exist.
    EXPECT_EQ(read_file_bytes(m_rDir.file(file)), g_rFakeResources[resource]);
  }

  TempDirC m_rDir;
};

// A null return means success. Modules are looked up and written before the project and then the
// music; modules keep their resource names, while the data become demo.dmo and music.mp3.
TEST_F(ExportTest, EachModeWritesItsFilesModulesFirst) {
  struct CaseC {
    int m_i32Mode;
    std::vector<std::string> m_rLookups;
  } cases[] = {
      {RUN_MODE_EXPORT_MODULES, {"DLL/blurplugin.so", "DLL/plasma.so"}},
      {RUN_MODE_EXPORT_DATA, {"DMO/demo", "MP3/music"}},
      {RUN_MODE_EXPORT_ALL, {"DLL/blurplugin.so", "DLL/plasma.so", "DMO/demo", "MP3/music"}},
  };
  const char* files[][2] = {{"blurplugin.so", "DLL/blurplugin.so"},
                            {"plasma.so", "DLL/plasma.so"},
                            {"demo.dmo", "DMO/demo"},
                            {"music.mp3", "MP3/music"}};
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_i32Mode);
    TempDirC dir;
    g_rLookups.clear();
    EXPECT_EQ(export_resources(c.m_i32Mode, dir.path().string() + "/", fake_lookup), nullptr);
    EXPECT_EQ(g_rLookups, c.m_rLookups);
    for (const auto& [file, resource] : files) {
      // A file must exist exactly when this mode looked up its resource.
      const bool wanted = std::find(c.m_rLookups.begin(), c.m_rLookups.end(), resource) != c.m_rLookups.end();
      ASSERT_EQ(std::filesystem::exists(dir.path() / file), wanted) << file;
      if (wanted) {
        EXPECT_EQ(read_file_bytes(dir.file(file)), g_rFakeResources[resource]) << file;
      }
    }
  }
}

TEST_F(ExportTest, OverwritesFilesLeftByAnEarlierExport) {
  // A 100-byte leftover file must be cut down to the 5 bytes of the resource.
  m_rDir.write("demo.dmo", std::vector<uint8_t>(100, 'x'));
  EXPECT_EQ(export_resources(RUN_MODE_EXPORT_DATA, directory(), fake_lookup), nullptr);
  expect_file("demo.dmo", "DMO/demo");
}

// A failure comes from a missing resource, from a directory standing where a file goes, or from a
// link to /dev/full, which makes writes fail. The returned text is the resource name, such as
// "demo", not the file name. Files exported before the failure stay, and nothing is looked up or
// written after it.
TEST_F(ExportTest, StopsAtTheFirstResourceThatFails) {
  struct CaseC {
    const char* m_sWhat;
    int m_i32Mode;
    const char* m_sMissing;   // resource removed from the fakes, or null
    const char* m_sObstacle;  // file name made a directory, or null
    const char* m_sDevFull;   // file name linked to /dev/full, or null
    const char* m_sFailed;
    std::vector<const char*> m_rWritten;
    std::vector<const char*> m_rNotWritten;
  } cases[] = {
      {"second module missing",
       RUN_MODE_EXPORT_ALL,
       "DLL/plasma.so",
       nullptr,
       nullptr,
       "plasma.so",
       {"blurplugin.so"},
       {"plasma.so", "demo.dmo", "music.mp3"}},
      {"first module missing",
       RUN_MODE_EXPORT_MODULES,
       "DLL/blurplugin.so",
       nullptr,
       nullptr,
       "blurplugin.so",
       {},
       {"blurplugin.so", "plasma.so"}},
      {"music missing", RUN_MODE_EXPORT_DATA, "MP3/music", nullptr, nullptr, "music", {"demo.dmo"}, {"music.mp3"}},
      {"project cannot be created", RUN_MODE_EXPORT_DATA, nullptr, "demo.dmo", nullptr, "demo", {}, {"music.mp3"}},
      {"module cannot be created",
       RUN_MODE_EXPORT_ALL,
       nullptr,
       "plasma.so",
       nullptr,
       "plasma.so",
       {"blurplugin.so"},
       {"demo.dmo", "music.mp3"}},
      {"disk full under a small file", RUN_MODE_EXPORT_DATA, nullptr, nullptr, "demo.dmo", "demo", {}, {"music.mp3"}},
      {"disk full under a large file",
       RUN_MODE_EXPORT_ALL,
       nullptr,
       nullptr,
       "blurplugin.so",
       "blurplugin.so",
       {},
       {"plasma.so", "demo.dmo", "music.mp3"}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    reset_fakes();
    TempDirC dir;
    if (c.m_sMissing) g_rFakeResources.erase(c.m_sMissing);
    if (c.m_sObstacle) std::filesystem::create_directory(dir.path() / c.m_sObstacle);
    if (c.m_sDevFull) std::filesystem::create_symlink("/dev/full", dir.path() / c.m_sDevFull);
    const char* failed = export_resources(c.m_i32Mode, dir.path().string() + "/", fake_lookup);
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed, c.m_sFailed);
    for (const char* file : c.m_rWritten) EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / file)) << file;
    for (const char* file : c.m_rNotWritten) {
      // symlink_status counts a link as present even when its target is not a regular file.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / file))) << file;
    }
  }
}

TEST_F(ExportTest, MissingDirectoryFailsAtTheFirstFile) {
  // The absent directory is not created, so the first data file fails and its resource name "demo"
  // comes back.
  EXPECT_STREQ(export_resources(RUN_MODE_EXPORT_DATA, directory() + "absent/", fake_lookup), "demo");
}

}  // namespace
