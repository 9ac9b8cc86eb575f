/*
 * Checks that the chunk writers produce exactly the bytes the reader accepts. sample_project
 * builds a nested tree with ByteBuilderC, read_tree parses it through read_chunks into NodeC
 * values, and write_tree writes it back through MemoryChunkWriterC and FileChunkWriterC. Both
 * outputs must equal the original bytes. The other tests cover string length limits and the status
 * after failed opens and writes.
 */
#include "io/chunk_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace {

// A generic chunk tree: chunks with ids below 0x100 hold nested chunks, the
// others a string and a raw tail.
struct NodeC {
  uint32_t m_ui32Id = 0;
  uint32_t m_ui32Version = 0;
  std::string m_sText;
  std::vector<uint8_t> m_rTail;
  std::vector<NodeC> m_rChildren;
};

// Recurses into chunks with ids below 0x100. Other chunks read a string and then the rest of the
// payload as raw bytes.
uint32_t read_tree(ChunkReaderC* r, std::vector<NodeC>& out) {
  return read_chunks(r, [&](uint32_t id, uint32_t version) -> uint32_t {
    NodeC n;
    n.m_ui32Id = id;
    n.m_ui32Version = version;
    uint32_t status;
    if (id < 0x100) {
      status = read_tree(r, n.m_rChildren);
    } else {
      status = r->read_string(n.m_sText);
      // The tail is the payload minus the 2-byte length prefix and the text. For the first leaf: 2
      // + 9 + 4 + 4 = 19, so the tail is 19 − 2 − 9 = 8 bytes.
      const uint32_t tail = r->get_chunk_size() - 2 - static_cast<uint32_t>(n.m_sText.size());
      n.m_rTail.resize(tail);
      // The tail is read only if the string read succeeded.
      if (status == STATUS_OK) status = r->read(n.m_rTail.data(), tail);
    }
    // The node is kept even when reading it failed, and the handler's status is passed back to the
    // loop.
    out.push_back(std::move(n));
    return status;
  });
}

// Mirrors read_tree. Since the output must match byte for byte, the size each end_chunk records
// has to equal what ByteBuilderC wrote.
void write_tree(ChunkWriterC& w, const std::vector<NodeC>& nodes) {
  for (const NodeC& n : nodes) {
    w.begin_chunk(n.m_ui32Id, n.m_ui32Version);
    if (n.m_ui32Id < 0x100) {
      write_tree(w, n.m_rChildren);
    } else {
      w.write_string(n.m_sText);
      w.write(n.m_rTail.data(), n.m_rTail.size());
    }
    w.end_chunk();
  }
}

ByteBuilderC sample_project() {
  const ByteBuilderC leaf1 = ByteBuilderC().str("layer one").u32(1).f32(0.5f);
  const ByteBuilderC leaf2 = ByteBuilderC().str("").u8(7);
  // 300 characters, longer than 255, so the default string limit is exercised as well.
  const ByteBuilderC leaf3 = ByteBuilderC().str(std::string(300, 'x'));
  // 0x10 is an id below 0x100 with an empty payload, so it becomes a node with no children.
  const ByteBuilderC inner = ByteBuilderC().chunk(0x1000, 1, leaf1).chunk(0x2000, 2, leaf2).chunk(0x10, 1, ByteBuilderC());
  return ByteBuilderC().signature().chunk(0x01, 0x10001, inner).chunk(0x3000, 0x10001, leaf3).chunk(
      0x02, 0x10001, ByteBuilderC().chunk(0x03, 1, ByteBuilderC().chunk(0x4000, 1, leaf1)));
}

TEST(ChunkWriter, RoundTripsANestedTreeByteForByte) {
  const ByteBuilderC original = sample_project();
  MemoryChunkReaderC reader;
  ASSERT_EQ(reader.open_memory(original.bytes().data(), original.size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  std::vector<NodeC> tree;
  ASSERT_EQ(read_tree(&reader, tree), STATUS_OK);
  ASSERT_EQ(tree.size(), 3u);

  MemoryChunkWriterC memory;
  // The signature is written as raw bytes before any chunk.
  memory.write(PROJECT_SIGNATURE, 14);
  write_tree(memory, tree);
  EXPECT_EQ(memory.get_status(), STATUS_OK);
  EXPECT_EQ(memory.get_depth(), 0);
  EXPECT_EQ(memory.get_data(), original.bytes());

  TempDirC dir;
  FileChunkWriterC file;
  ASSERT_EQ(file.open_file(dir.file("out.dmo").c_str()), STATUS_OK);
  file.write(PROJECT_SIGNATURE, 14);
  write_tree(file, tree);
  EXPECT_EQ(file.close(), STATUS_OK);
  EXPECT_EQ(read_file_bytes(dir.file("out.dmo")), original.bytes());
}

TEST(ChunkWriter, StringsAreCutToTheirLimit) {
  MemoryChunkWriterC w;
  // With a limit of 255, the first string takes 2 + 255 bytes; the default cut leaves 65535
  // characters.
  w.write_string(std::string(300, 'n'), 255);
  w.write_string(std::string(70000, 'z'));
  const std::vector<uint8_t>& d = w.get_data();
  ASSERT_EQ(d.size(), 2u + 255u + 2u + 65535u);
  EXPECT_EQ(d[0] | d[1] << 8, 255);
  // The second length prefix starts at 2 + 255 = 257 and is stored low byte first.
  EXPECT_EQ(d[257] | d[258] << 8, 65535);
}

TEST(ChunkWriter, EndWithoutBeginAndFailedFiles) {
  MemoryChunkWriterC w;
  EXPECT_EQ(w.end_chunk(), STATUS_NOT_OPEN);
  TempDirC dir;
  FileChunkWriterC file;
  EXPECT_EQ(file.open_file(dir.file("no/such/folder/x.dmo").c_str()), STATUS_NOT_OPEN);
  // After a failed open, each later call reports STATUS_NOT_OPEN.
  EXPECT_EQ(file.write_u32(1), STATUS_NOT_OPEN);  // sticky
  EXPECT_EQ(file.begin_chunk(1, 1), STATUS_NOT_OPEN);
}

TEST(ChunkWriter, FullDeviceIsAWriteError) {
  FileChunkWriterC file;
  if (file.open_file("/dev/full") != STATUS_OK) GTEST_SKIP() << "no /dev/full";
  std::vector<uint8_t> block(1 << 16, 0);
  uint32_t status = STATUS_OK;
  // The error is accepted from any of the four 64 KiB writes or, if none fails, from close.
  for (int i = 0; i < 4 && status == STATUS_OK; ++i) status = file.write(block.data(), block.size());
  if (status == STATUS_OK) status = file.close();
  EXPECT_EQ(status, STATUS_WRITE_ERROR);
}

}  // namespace
