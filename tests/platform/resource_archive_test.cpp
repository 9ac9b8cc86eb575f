/*
 * Tests the resource archive format. append_resource_archive writes blobs, a directory and a
 * 32-byte trailer after a host image, and parse_resource_archive finds them again from the image's
 * end, with entries pointing into the image. PackedC builds the shared fixture, and layout_of
 * reads the trailer to find the fields that the corruption cases rewrite. The tests cover round
 * trips, a layout built by hand, repacking, case-insensitive lookup, rejection of corrupt
 * archives, and labels the writer refuses. A failed parse must leave no entries, and a failed
 * write must leave the image unchanged.
 */
#include "platform/resource_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "support/byte_builder.h"

namespace {

// Gives bytes seed, seed+7, seed+14 and so on, wrapping modulo 256, so blobs with different seeds
// differ; a size of 0 gives an empty vector.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Walks from the highest byte down, shifting left, so bytes 0x4C 0x00 with n=2 read as 76. It has
// no bounds check, so the caller keeps at+n within b.
uint64_t read_le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Stores the lowest byte first, the inverse of read_le.
void write_le(std::vector<uint8_t>& b, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A host image followed by an archive of five resources of awkward sizes.
struct PackedC {
  std::vector<uint8_t> m_rHost = pattern(37, 1);
  std::vector<std::vector<uint8_t>> m_rBlobs = {pattern(0, 0), pattern(1, 2), pattern(16, 3), pattern(17, 4),
                                                pattern(1000, 5)};
  std::vector<ResourceEntryC> m_rEntries;
  std::vector<uint8_t> m_rImage;

  PackedC() {
    const char* names[] = {"empty", "one", "sixteen", "seventeen", "thousand"};
    for (size_t i = 0; i < m_rBlobs.size(); ++i) {
      // Odd indexes get "DLL" and even ones "DMO", so "one" and "seventeen" are DLL. The entries
      // point into m_rBlobs, so they are valid only while this PackedC lives.
      m_rEntries.push_back({i % 2 ? "DLL" : "DMO", names[i], m_rBlobs[i].data(), m_rBlobs[i].size()});
    }
    m_rImage = m_rHost;
    EXPECT_TRUE(append_resource_archive(m_rImage, m_rEntries));
  }
};

TEST(ResourceArchive, RoundTripKeepsHostOrderBytesAndAlignment) {
  PackedC packed;
  const std::vector<uint8_t>& image = packed.m_rImage;
  ASSERT_TRUE(std::equal(packed.m_rHost.begin(), packed.m_rHost.end(), image.begin()));

  ResourceArchiveC archive;
  ASSERT_TRUE(parse_resource_archive(image.data(), image.size(), archive));
  // The 37 host bytes round up to 48, which takes 11 zero bytes of padding.
  EXPECT_EQ(archive.m_uiStart, 48u);  // host padded to the next 16-byte boundary
  ASSERT_EQ(archive.m_rEntries.size(), packed.m_rEntries.size());
  for (size_t i = 0; i < archive.m_rEntries.size(); ++i) {
    const ResourceEntryC& e = archive.m_rEntries[i];
    SCOPED_TRACE(e.m_sName);
    EXPECT_EQ(e.m_sType, packed.m_rEntries[i].m_sType);
    EXPECT_EQ(e.m_sName, packed.m_rEntries[i].m_sName);
    ASSERT_EQ(e.m_uiSize, packed.m_rBlobs[i].size());
    EXPECT_EQ(std::vector<uint8_t>(e.m_pData, e.m_pData + e.m_uiSize), packed.m_rBlobs[i]);
    // Read in place, not copied.
    EXPECT_GE(e.m_pData, image.data());
    EXPECT_LT(e.m_pData, image.data() + image.size());
    // Every blob, the empty one included, starts a multiple of 16 bytes from the image start.
    EXPECT_EQ((e.m_pData - image.data()) % 16, 0);
  }
}

// The layout written by hand from the format description: a change to either
// side breaks archives already appended to players.
TEST(ResourceArchive, MatchesTheDocumentedLayout) {
  const std::vector<uint8_t> blob = {0xAA, 0xBB, 0xCC};
  ByteBuilderC expected;
  // The 5 host bytes and 11 zeros put the archive start, and its first blob, at offset 16.
  expected.text("host!").raw(std::vector<uint8_t>(11, 0).data(), 11);  // padding to 16
  // The 3 blob bytes and 13 zeros bring the directory to image offset 32.
  expected.raw(blob.data(), 3).raw(std::vector<uint8_t>(13, 0).data(), 13);
  // Directory entry: blob offset 0 and size 3 as 64-bit values counted from the archive start,
  // then type and name lengths as 16-bit values, then both texts without terminators, 28 bytes in
  // all.
  expected.u32(0).u32(0).u32(3).u32(0).u16(3).u16(5).text("MP3").text("music");  // directory at 16
  // Trailer: the magic, version 1, one entry, directory offset 16 and archive size 76, which is 16
  // of blob area, 28 of directory and 32 of trailer.
  expected.text("KLDRRES\x1a").u32(1).u32(1).u32(16).u32(0).u32(16 + 28 + 32).u32(0);

  std::vector<uint8_t> image = {'h', 'o', 's', 't', '!'};
  ASSERT_TRUE(append_resource_archive(image, {{"MP3", "music", blob.data(), blob.size()}}));
  EXPECT_EQ(image, expected.bytes());
}

TEST(ResourceArchive, PackingAgainReplacesTheArchiveInsteadOfStackingOne) {
  PackedC packed;
  const std::vector<uint8_t> music = pattern(40, 9);
  const std::vector<ResourceEntryC> second = {{"MP3", "music", music.data(), music.size()}};

  std::vector<uint8_t> repacked = packed.m_rImage;
  ASSERT_TRUE(append_resource_archive(repacked, second));
  std::vector<uint8_t> fresh = packed.m_rHost;
  ASSERT_TRUE(append_resource_archive(fresh, second));
  // Repacking an image that already carries an archive must give the same bytes as packing the
  // bare host, so the writer drops the old archive before appending.
  EXPECT_EQ(repacked, fresh);

  ResourceArchiveC archive;
  ASSERT_TRUE(parse_resource_archive(repacked.data(), repacked.size(), archive));
  ASSERT_EQ(archive.m_rEntries.size(), 1u);
  // The first archive's "DLL/one" entry must no longer be found.
  EXPECT_EQ(find_resource(archive, "DLL", "one"), nullptr);
}

TEST(ResourceArchive, LookupIgnoresCaseButNotLength) {
  PackedC packed;
  ResourceArchiveC archive;
  ASSERT_TRUE(parse_resource_archive(packed.m_rImage.data(), packed.m_rImage.size(), archive));
  struct CaseC {
    const char* m_sType;
    const char* m_sName;
    const char* m_sFound;  // null: no match
  } cases[] = {
      {"DLL", "one", "one"},           {"dll", "ONE", "one"},   {"DmO", "Thousand", "thousand"},
      {"DMO", "empty", "empty"},       {"DMO", "one", nullptr}, {"DLL", "on", nullptr},
      {"DLL", "one ", nullptr},        {"DL", "one", nullptr},  {"", "", nullptr},
      {"DMO", "sixteen\x01", nullptr},
  };
  // Type and name both match without regard to case, but prefixes, a trailing space or an extra
  // byte, and empty labels never match.
  for (const CaseC& c : cases) {
    SCOPED_TRACE(std::string(c.m_sType) + "/" + c.m_sName);
    const ResourceEntryC* e = find_resource(archive, c.m_sType, c.m_sName);
    if (c.m_sFound == nullptr) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      // The entry keeps the name as it was packed, not as it was queried.
      EXPECT_EQ(e->m_sName, c.m_sFound);
    }
  }
  // A null type gives no match instead of being dereferenced.
  EXPECT_EQ(find_resource(archive, nullptr, "one"), nullptr);
}

// Offsets of the fields a corruption case rewrites.
struct LayoutC {
  size_t m_uiTrailer;    // offset of the trailer in the image
  size_t m_uiDirectory;  // offset of the first directory entry in the image
};

// The trailer is the last 32 bytes. The archive size at trailer+24, subtracted from the image
// size, gives the archive start, and the directory offset at trailer+16 is counted from that
// start. For the 92-byte hand-built image this gives a trailer at 60, a start at 92-76=16 and a
// directory at 16+16=32.
LayoutC layout_of(const std::vector<uint8_t>& image) {
  const size_t trailer = image.size() - 32;
  const size_t start = image.size() - read_le(image, trailer + 24, 8);
  return {trailer, start + static_cast<size_t>(read_le(image, trailer + 16, 8))};
}

// Offsets rewritten in the trailer: +3 lies inside the magic, +8 holds the version, +12 the entry
// count, +16 the directory offset and +24 the archive size. In the first directory entry, +0 holds
// the blob offset, +8 the blob size and +18 the name length.
TEST(ResourceArchive, CorruptOrMissingTrailerMeansNoResources) {
  struct CaseC {
    const char* m_sWhat;
    void (*m_pCorrupt)(std::vector<uint8_t>& image, const LayoutC& at);
  } cases[] = {
      {"no archive at all", [](std::vector<uint8_t>& b, const LayoutC&) { b.resize(37); }},
      {"empty image", [](std::vector<uint8_t>& b, const LayoutC&) { b.clear(); }},
      {"shorter than a trailer",
       [](std::vector<uint8_t>& b, const LayoutC& at) { b.erase(b.begin(), b.begin() + at.m_uiTrailer + 1); }},
      {"last byte cut off", [](std::vector<uint8_t>& b, const LayoutC&) { b.pop_back(); }},
      {"bad magic", [](std::vector<uint8_t>& b, const LayoutC& at) { b[at.m_uiTrailer + 3] ^= 1; }},
      {"other version", [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 8, 2, 4); }},
      {"one entry more", [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 12, 6, 4); }},
      {"one entry fewer", [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 12, 4, 4); }},
      {"huge entry count",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 12, 0xffffffff, 4); }},
      {"directory inside the trailer",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 16, b.size(), 8); }},
      {"directory offset wraps",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 16, ~0ull, 8); }},
      {"archive smaller than its trailer",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 24, 31, 8); }},
      {"archive larger than the image",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 24, b.size() + 1, 8); }},
      {"archive size wraps",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiTrailer + 24, ~0ull, 8); }},
      {"blob reaches into the directory",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiDirectory + 8, 10000, 8); }},
      {"blob offset past the directory",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiDirectory, 1u << 20, 8); }},
      {"offset plus size wraps",
       [](std::vector<uint8_t>& b, const LayoutC& at) {
         // The first blob starts at archive offset 16, so a size of ~0-8 carries the sum past
         // 2^64.
         write_le(b, at.m_uiDirectory, 16, 8);
         write_le(b, at.m_uiDirectory + 8, ~0ull - 8, 8);
       }},
      {"name runs past the directory",
       [](std::vector<uint8_t>& b, const LayoutC& at) { write_le(b, at.m_uiDirectory + 18, 0xffff, 2); }},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    PackedC packed;
    std::vector<uint8_t> image = packed.m_rImage;
    // The layout is read before the corruption, so cases that shrink the image either ignore it or
    // use the offsets from before the cut.
    c.m_pCorrupt(image, layout_of(image));
    ResourceArchiveC archive;
    // A leftover entry lets the test see that the parser clears its output on failure.
    archive.m_rEntries.push_back({});  // must be emptied on failure
    EXPECT_FALSE(parse_resource_archive(image.data(), image.size(), archive));
    EXPECT_TRUE(archive.m_rEntries.empty());
    EXPECT_EQ(find_resource(archive, "DLL", "one"), nullptr);
  }
}

// Each label must be non-empty and fit the 16-bit length field, at most 65535 bytes, and no two
// entries may differ only in case; a null data pointer with a size is refused too.
TEST(ResourceArchive, WriterRefusesLabelsItCouldNotFindAgain) {
  const uint8_t byte = 1;
  const std::string too_long(65536, 'x');
  struct CaseC {
    const char* m_sWhat;
    std::vector<ResourceEntryC> m_rEntries;
  } cases[] = {
      {"empty type", {{"", "demo", &byte, 1}}},
      {"empty name", {{"DMO", "", &byte, 1}}},
      {"type too long", {{too_long, "demo", &byte, 1}}},
      {"name too long", {{"DMO", too_long, &byte, 1}}},
      {"same type and name but for case", {{"DLL", "a.so", &byte, 1}, {"dll", "A.SO", &byte, 1}}},
      {"bytes missing", {{"DMO", "demo", nullptr, 1}}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sWhat);
    PackedC packed;
    std::vector<uint8_t> image = packed.m_rImage;
    EXPECT_FALSE(append_resource_archive(image, c.m_rEntries));
    // A refused write leaves the image exactly as it was, its earlier archive included.
    EXPECT_EQ(image, packed.m_rImage);
  }
  // The longest label that fits still round-trips.
  std::vector<uint8_t> image;
  const std::string longest(65535, 'y');
  ASSERT_TRUE(append_resource_archive(image, {{"DMO", longest, &byte, 1}}));
  ResourceArchiveC archive;
  ASSERT_TRUE(parse_resource_archive(image.data(), image.size(), archive));
  EXPECT_NE(find_resource(archive, "dmo", longest.c_str()), nullptr);
}

// The test binary carries no archive: every lookup misses, nothing breaks.
TEST(Resources, ExecutableWithoutArchiveHasNoResources) {
  // get_resource searches the running executable; with no archive the result has a null pointer
  // and a size of 0.
  const ResourceBytesC bytes = get_resource("DMO", "demo");
  EXPECT_EQ(bytes.m_pData, nullptr);
  EXPECT_EQ(bytes.m_uiSize, 0u);
  EXPECT_EQ(get_resource("MP3", "music").m_pData, nullptr);
}

}  // namespace
