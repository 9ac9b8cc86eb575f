#include "io/whole_file.h"

#include <gtest/gtest.h>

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
  // A folder opens but does not read; it must not pass for a file of some size.
  bytes = {1};
  EXPECT_EQ(read_whole_file(dir.path().c_str(), bytes), ReadFileE::CANNOT_READ);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(read_whole_file(nullptr, bytes), ReadFileE::CANNOT_OPEN);
}
