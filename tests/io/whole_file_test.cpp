#include "io/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

TEST(WholeFile, ReadsEveryByteAndTellsOpenFromReadFailures) {
  TempDirC dir;
  std::vector<uint8_t> big(200000);  // more than one read's worth
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  const std::string path = dir.write("big.bin", big);
  std::vector<uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(read_whole_file(path.c_str(), bytes), ReadFileE::OK);
  EXPECT_EQ(bytes, big);

  EXPECT_EQ(read_whole_file(dir.write("empty", {}).c_str(), bytes), ReadFileE::OK);
  EXPECT_TRUE(bytes.empty());

  bytes = {1};
  EXPECT_EQ(read_whole_file(dir.file("absent").c_str(), bytes), ReadFileE::CANNOT_OPEN);
  EXPECT_TRUE(bytes.empty());
  // A folder opens but does not read (Windows does not open it at all); it
  // must not pass for a file of some size.
  bytes = {1};
#ifdef _WIN32
  EXPECT_EQ(read_whole_file(dir.path().string().c_str(), bytes), ReadFileE::CANNOT_OPEN);
#else
  EXPECT_EQ(read_whole_file(dir.path().string().c_str(), bytes), ReadFileE::CANNOT_READ);
#endif
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(read_whole_file(nullptr, bytes), ReadFileE::CANNOT_OPEN);
}

// What a write leaves at the path and beside it, in one folder per case.
TEST(WholeFile, WritesReplaceWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const std::vector<uint8_t> fresh = {'n', 'e', 'w'};
  struct Case {
    const char* what;
    const char* path;  // in the case's folder
    std::function<void(const TempDirC&)> prepare;
    bool executable;
    WriteFileE result;
    std::vector<uint8_t> at_path;  // what "out" holds afterwards
    fs::perms perms;               // of "out" afterwards (owner bits)
  };
  const auto old_file = [](const TempDirC& d) {
    d.write("out", {'o', 'l', 'd'});
    fs::permissions(d.file("out"), fs::perms::owner_read | fs::perms::owner_write);
  };
  const auto rw = fs::perms::owner_read | fs::perms::owner_write;
  const Case cases[] = {
      {"new file", "out", [](const TempDirC&) {}, false, WriteFileE::OK, fresh, rw},
      {"replaces, keeping the permissions", "out", old_file, false, WriteFileE::OK, fresh, rw},
      {"executable", "out", old_file, true, WriteFileE::OK, fresh, rw | fs::perms::owner_exec},
#ifndef _WIN32  // Wine makes no symbolic links
      {"through a link", "link", [&](const TempDirC& d) {
         old_file(d);
         fs::create_symlink(d.file("out"), d.file("link"));
       },
       false, WriteFileE::OK, fresh, rw},
#endif
      {"missing folder", "none/out", old_file, false, WriteFileE::CANNOT_CREATE, {'o', 'l', 'd'}, rw},
      {"a folder in the way", "out", [](const TempDirC& d) { fs::create_directory(d.file("out")); }, false,
       WriteFileE::CANNOT_CREATE, {}, fs::perms::owner_all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirC dir;
    c.prepare(dir);
    const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    EXPECT_EQ(write_whole_file(dir.file(c.path).c_str(), fresh.data(), fresh.size(), c.executable), c.result);
    const std::vector<uint8_t> at_path =
        fs::is_regular_file(dir.file("out")) ? read_file_bytes(dir.file("out")) : std::vector<uint8_t>{};
    EXPECT_EQ(at_path, c.at_path);
#ifndef _WIN32  // Windows files carry no permission bits
    EXPECT_EQ(fs::status(dir.file("out")).permissions() & fs::perms::owner_all, c.perms);
#endif
    const bool created = c.result == WriteFileE::OK && before == 0;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before + (created ? 1 : 0))
        << "nothing but the file itself is left";
    EXPECT_TRUE(fs::is_symlink(dir.file("link")) || std::string(c.path) != "link") << "the link stays a link";
  }
#ifndef _WIN32  // no such devices there
  // A device is written in place; a write it refuses leaves no file behind.
  errno = 0;
  EXPECT_EQ(write_whole_file("/dev/full", fresh.data(), fresh.size()), WriteFileE::CANNOT_WRITE);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(write_whole_file("/dev/null", fresh.data(), fresh.size()), WriteFileE::OK);
#endif
}
