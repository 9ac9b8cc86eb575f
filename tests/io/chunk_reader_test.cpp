/*
 * Runs the reader tests against both FileChunkReaderC and MemoryChunkReaderC through the shared
 * ChunkReaderC interface, once for each ReaderKindE value. Each chunk starts with a 12-byte header
 * holding id, version and size, where the size counts the header. begin_chunk opens the next chunk
 * one level deeper, reads stay inside it, and end_chunk skips whatever is left and closes it.
 * Reaching the end of the data sets STATUS_END. A failed read sets a sticky status, while some
 * begin_chunk failures are only returned. Separate tests at the end cover behaviour specific to
 * each reader.
 */
#include "io/chunk_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace {

enum class ReaderKindE { FILE, MEMORY };

// Opens the same bytes on either reader, so every case runs on both.
class ReaderTest : public ::testing::TestWithParam<ReaderKindE> {
 protected:
  // Returns the open status instead of asserting, so tests can check failed opens. For the file
  // kind, the bytes are first written to a file in the temporary folder.
  uint32_t open(const ByteBuilderC& b, const char* signature = PROJECT_SIGNATURE, int length = 14) {
    m_rBytes = b.bytes();
    if (GetParam() == ReaderKindE::FILE) {
      auto r = std::make_unique<FileChunkReaderC>();
      const uint32_t status = r->open_file(m_rDir.write("data.bin", m_rBytes).c_str(), signature, length);
      m_pReader = std::move(r);
      return status;
    }
    auto r = std::make_unique<MemoryChunkReaderC>();
    const uint32_t status = r->open_memory(m_rBytes.data(), m_rBytes.size(), signature, length);
    m_pReader = std::move(r);
    return status;
  }
  ChunkReaderC& r() { return *m_pReader; }
  bool is_file() const { return GetParam() == ReaderKindE::FILE; }

  TempDirC m_rDir;
  std::vector<uint8_t> m_rBytes;
  std::unique_ptr<ChunkReaderC> m_pReader;
};

TEST_P(ReaderTest, ReadsHeaderAndFieldsThenEndsAtTheDataEnd) {
  // The payload is u32 + f32 + u8, which is 9 bytes. get_chunk_size reports only these 9 and
  // leaves out the header.
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(0x1000, 0x10001, ByteBuilderC().u32(7).f32(2.5f).u8(1))), 0u);
  EXPECT_EQ(r().get_depth(), 0);
  EXPECT_EQ(r().get_chunk_id(), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x1000u);
  EXPECT_EQ(r().get_chunk_version(), 0x10001u);
  EXPECT_EQ(r().get_chunk_size(), 9u);
  EXPECT_EQ(r().get_depth(), 1);
  uint32_t u = 0;
  float f = 0;
  bool b = false;
  EXPECT_EQ(r().read_u32(u), STATUS_OK);
  EXPECT_EQ(r().read_f32(f), STATUS_OK);
  EXPECT_EQ(r().read_bool(b), STATUS_OK);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(b);
  EXPECT_EQ(r().end_chunk(), STATUS_OK);  // returns 0 even though it ended the data
  // Ending the last chunk leaves STATUS_END in the status, so later begin_chunk calls report it
  // too.
  EXPECT_EQ(r().get_status(), STATUS_END);
  EXPECT_EQ(r().begin_chunk(), STATUS_END);
}

TEST_P(ReaderTest, EmptyPayloadHasNoNestedChunks) {
  // A size of exactly 12 gives a header-only chunk with a payload size of 0.
  ASSERT_EQ(open(ByteBuilderC().signature().header(0x2000, 1, 12).chunk(0x3000, 1, ByteBuilderC().u32(1))), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  EXPECT_EQ(r().get_chunk_size(), 0u);
  EXPECT_EQ(r().begin_chunk(), STATUS_END);  // not sticky
  // The chunk's own end gives STATUS_END only as a return value; the status stays STATUS_OK, so
  // end_chunk can still move on to 0x3000.
  EXPECT_EQ(r().get_status(), STATUS_OK);
  EXPECT_EQ(r().end_chunk(), STATUS_OK);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x3000u);
}

TEST_P(ReaderTest, NestedListEndingAtItsParentsEnd) {
  // The two children fill the parent's payload exactly, so the parent's end comes right after the
  // second child.
  const ByteBuilderC children = ByteBuilderC().chunk(1, 1, ByteBuilderC().u32(11)).chunk(2, 1, ByteBuilderC().u32(22));
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(0x1000, 1, children).chunk(0x2000, 1, ByteBuilderC())), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  for (uint32_t id : {1u, 2u}) {
    ASSERT_EQ(r().begin_chunk(), STATUS_OK);
    EXPECT_EQ(r().get_chunk_id(), id);
    EXPECT_EQ(r().get_depth(), 2);
    EXPECT_EQ(r().end_chunk(), STATUS_OK);
  }
  // At the parent's end, begin_chunk reports STATUS_END; end_chunk then closes the parent and
  // reading continues at the top level.
  EXPECT_EQ(r().begin_chunk(), STATUS_END);
  EXPECT_EQ(r().end_chunk(), STATUS_OK);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x2000u);
}

TEST_P(ReaderTest, EndChunkSkipsWhatTheLoaderDidNotRead) {
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u32(1).u32(2).u32(3)).chunk(2, 1,
                                                                                              ByteBuilderC().u32(9))),
            0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  uint32_t v = 0;
  r().read_u32(v);
  // Two unread u32 values (8 bytes) are skipped here, so the next chunk's value 9 comes next.
  EXPECT_EQ(r().end_chunk(), STATUS_OK);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  r().read_u32(v);
  EXPECT_EQ(v, 9u);
}

TEST_P(ReaderTest, ZeroLengthStringConsumesTwoBytes) {
  // An empty string is still stored with its 2-byte length prefix.
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().str("").u32(0xabcd))), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  std::string s = "old";
  // The old contents are replaced, so s ends up empty.
  EXPECT_EQ(r().read_string(s), STATUS_OK);
  EXPECT_EQ(s, "");
  uint32_t v = 0;
  r().read_u32(v);
  EXPECT_EQ(v, 0xabcdu);
}

TEST_P(ReaderTest, FixedSizeStringIsCutAndFullyConsumed) {
  // The string has 10 characters, but the capacity is 5: 4 characters plus the terminator are
  // kept.
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().str("abcdefghij").u32(77))), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  char dest[8];
  std::memset(dest, 'X', sizeof dest);
  EXPECT_EQ(r().read_string(dest, 5), STATUS_OK);
  EXPECT_STREQ(dest, "abcd");
  EXPECT_EQ(dest[5], 'X');  // nothing written past the capacity
  uint32_t v = 0;
  r().read_u32(v);
  // The 5 characters that were cut are still consumed, so the u32 after the string reads 77.
  EXPECT_EQ(v, 77u);
}

TEST_P(ReaderTest, ShortReadIsStickyForEveryOperation) {
  // The payload is only 2 bytes, too short for a u32.
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u16(3))), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  uint32_t v = 0;
  EXPECT_EQ(r().read_u32(v), STATUS_READ_ERROR);
  EXPECT_EQ(r().get_status(), STATUS_READ_ERROR);
  EXPECT_EQ(r().read_u32(v), STATUS_READ_ERROR);
  EXPECT_EQ(r().end_chunk(), STATUS_READ_ERROR);
  EXPECT_EQ(r().skip_chunk(), STATUS_READ_ERROR);
  EXPECT_EQ(r().begin_chunk(), STATUS_READ_ERROR);
  EXPECT_EQ(r().get_depth(), 1);  // nothing touched after the error
}

TEST_P(ReaderTest, StringLongerThanTheDataIsAReadError) {
  // The length prefix says 500, but only 3 bytes follow.
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u16(500).text("abc"))), 0u);
  ASSERT_EQ(r().begin_chunk(), STATUS_OK);
  std::string s = "keep";
  EXPECT_EQ(r().read_string(s), STATUS_READ_ERROR);
  // On failure the destination string keeps its old value.
  EXPECT_EQ(s, "keep");
}

// Before begin_chunk opens a chunk, every read, skip and end reports STATUS_NOT_OPEN, and the
// status is left at STATUS_OK.
TEST_P(ReaderTest, OperationsNeedAnOpenChunk) {
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u32(1))), 0u);
  uint32_t v;
  std::string s;
  EXPECT_EQ(r().read_u32(v), STATUS_NOT_OPEN);
  EXPECT_EQ(r().read_string(s), STATUS_NOT_OPEN);
  EXPECT_EQ(r().skip_chunk(), STATUS_NOT_OPEN);
  EXPECT_EQ(r().end_chunk(), STATUS_NOT_OPEN);
  EXPECT_EQ(r().get_status(), STATUS_OK);
}

TEST_P(ReaderTest, SignatureThatDiffersInOneByteClosesTheReader) {
  ByteBuilderC b;
  b.text("TORVA|KALINDRX").chunk(1, 1, ByteBuilderC());
  // A signature mismatch closes the reader as well as failing the open, so later calls see
  // STATUS_NOT_OPEN.
  EXPECT_EQ(open(b), STATUS_WRONG_FORMAT);
  EXPECT_EQ(r().begin_chunk(), STATUS_NOT_OPEN);
}

TEST_P(ReaderTest, SignatureOnlyProjectFailsToLoad) {
  EXPECT_EQ(open(ByteBuilderC().signature()), STATUS_OK);
  // The file reader has not seen the end of the file yet and tries a header;
  // the memory reader is already at its end mark.
  EXPECT_EQ(r().begin_chunk(), is_file() ? STATUS_READ_ERROR : STATUS_EOF);
}

TEST_P(ReaderTest, ReportsSizeAndPositionOnlyForFiles) {
  ASSERT_EQ(open(ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u32(5))), 0u);
  // 14 signature bytes + 12 header + 4 payload = 30, and right after opening the position is just
  // past the signature at 14. The memory reader reports 0 for both.
  EXPECT_EQ(r().get_data_size(), is_file() ? 30 : 0);
  EXPECT_EQ(r().get_position(), is_file() ? 14 : 0);
}

TEST_P(ReaderTest, SidePatchesErrorsAndContext) {
  ASSERT_EQ(open(ByteBuilderC().signature()), 0u);
  void* a = nullptr;
  void* b = nullptr;
  // A file patch pairs a slot address with an index, and -1 is accepted as an index.
  r().add_file_patch(&a, 3);
  r().add_file_patch(&b, -1);
  ASSERT_EQ(r().get_file_patch_count(), 2);
  EXPECT_EQ(r().get_file_patch_slot(0), &a);
  EXPECT_EQ(r().get_file_patch_index(1), -1);
  // An index past the count returns nullptr rather than failing.
  EXPECT_EQ(r().get_file_patch_slot(2), nullptr);
  std::string text = "first";
  r().add_error(text.c_str());
  text = "changed";
  r().add_error("second");
  ASSERT_EQ(r().get_error_count(), 2);
  EXPECT_STREQ(r().get_error(0), "first");  // a copy is kept
  EXPECT_STREQ(r().get_error(1), "second");
  EXPECT_EQ(r().get_error(2), nullptr);
  EXPECT_EQ(r().get_context(), nullptr);
}

// Sizes that would move the position backwards or outside the data end the
// load with a read error instead.
struct BadSizeCaseC {
  const char* m_sName;
  ByteBuilderC m_rBytes;
  // The number of begin_chunk calls that succeed before the bad one.
  int m_i32NestedLevel;  // begin_chunk calls that succeed before the bad one
};

TEST_P(ReaderTest, CorruptSizesAreReadErrors) {
  // After the signature there are 16 bytes (a 12-byte header and a u32). Sizes 0, 11, 100 and
  // 0xFFFFFFFF are all rejected. In the last case the parent at 14 has size 28 and ends at 42,
  // while its child at 26 has size 32 and would end at 58: still inside the data, but past its
  // parent.
  const BadSizeCaseC cases[] = {
      {"size zero", ByteBuilderC().signature().header(1, 1, 0).u32(0), 0},
      {"size below header", ByteBuilderC().signature().header(1, 1, 11).u32(0), 0},
      {"size past data", ByteBuilderC().signature().header(1, 1, 100).u32(0), 0},
      {"size wraps", ByteBuilderC().signature().header(1, 1, 0xFFFFFFFF).u32(0), 0},
      {"child past parent",
       ByteBuilderC().signature().header(1, 1, 12 + 16).header(2, 1, 32).u32(0).chunk(3, 1, ByteBuilderC().u32(1).u32(2)),
       1},
  };
  for (const BadSizeCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    ASSERT_EQ(open(c.m_rBytes), 0u);
    for (int i = 0; i < c.m_i32NestedLevel; ++i) ASSERT_EQ(r().begin_chunk(), STATUS_OK);
    EXPECT_EQ(r().begin_chunk(), STATUS_READ_ERROR);
    EXPECT_EQ(r().get_status(), STATUS_READ_ERROR);
  }
}

TEST_P(ReaderTest, ShortHeaderIsAReadErrorButNotSticky) {
  // Only 8 of the 12 header bytes are present.
  ASSERT_EQ(open(ByteBuilderC().signature().u32(1).u32(1)), 0u);
  EXPECT_EQ(r().begin_chunk(), STATUS_READ_ERROR);
  // A short header is returned as a read error but not stored in the status.
  EXPECT_EQ(r().get_status(), STATUS_OK);
}

// The name generator labels the two instantiations File and Memory.
INSTANTIATE_TEST_SUITE_P(BothReaders, ReaderTest, ::testing::Values(ReaderKindE::FILE, ReaderKindE::MEMORY),
                         [](const auto& p) { return p.param == ReaderKindE::FILE ? "File" : "Memory"; });

// A missing file fails with STATUS_NOT_OPEN. A second open_file on a reader that is already open
// is refused, and close makes begin_chunk report STATUS_NOT_OPEN.
TEST(FileChunkReader, SecondOpenAndMissingFile) {
  TempDirC dir;
  const std::string path = dir.write("p.dmo", ByteBuilderC().signature().chunk(1, 1, ByteBuilderC()).bytes());
  FileChunkReaderC reader;
  EXPECT_EQ(reader.open_file(dir.file("missing.dmo").c_str(), PROJECT_SIGNATURE, 14), STATUS_NOT_OPEN);
  ASSERT_EQ(reader.open_file(path.c_str(), PROJECT_SIGNATURE, 14), STATUS_OK);
  EXPECT_EQ(reader.open_file(path.c_str(), PROJECT_SIGNATURE, 14), STATUS_NOT_OPEN);
  EXPECT_EQ(reader.begin_chunk(), STATUS_OK);  // the first open is untouched
  reader.close();
  EXPECT_EQ(reader.begin_chunk(), STATUS_NOT_OPEN);
}

TEST(MemoryChunkReader, ReadsInPlaceAndRefusesFiles) {
  const ByteBuilderC b = ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u32(3));
  MemoryChunkReaderC reader;
  // The memory reader rejects open_file whatever the path is.
  EXPECT_EQ(reader.open_file("anything", PROJECT_SIGNATURE, 14), STATUS_NOT_OPEN);
  // 5 bytes are fewer than the 14-byte signature, and a null buffer of size 0 is rejected the same
  // way.
  EXPECT_EQ(reader.open_memory(b.bytes().data(), 5, PROJECT_SIGNATURE, 14), STATUS_WRONG_FORMAT);
  EXPECT_EQ(reader.open_memory(nullptr, 0, PROJECT_SIGNATURE, 14), STATUS_WRONG_FORMAT);
  ASSERT_EQ(reader.open_memory(b.bytes().data(), b.size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  ASSERT_EQ(reader.begin_chunk(), STATUS_OK);
}

TEST(MemoryChunkReader, OneTrailingByteStillEndsTheData) {
  // Positions are clamped to size - 1, which is the end mark.
  ByteBuilderC b = ByteBuilderC().signature().chunk(1, 1, ByteBuilderC().u32(3));
  // One stray byte follows the last chunk.
  b.u8(0xEE);
  MemoryChunkReaderC reader;
  ASSERT_EQ(reader.open_memory(b.bytes().data(), b.size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  ASSERT_EQ(reader.begin_chunk(), STATUS_OK);
  EXPECT_EQ(reader.end_chunk(), STATUS_OK);
  EXPECT_EQ(reader.get_status(), STATUS_END);
}

}  // namespace
