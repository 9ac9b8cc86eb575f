#pragma once
// The resource archive appended to the player executable; the one place that
// knows its layout, shared by the player's reader and the pack tool.
//
// Layout, all integers little-endian, offsets counted from the archive start:
//   blobs       each resource's bytes, each one starting on a 16-byte
//               boundary of the file (the archive itself starts on one)
//   directory   per entry: offset u64, size u64, type length u16,
//               name length u16, type bytes, name bytes (no terminators)
//   trailer     32 bytes ending the file: magic "KLDRRES\x1a", version u32,
//               entry count u32, directory offset u64, archive size u64
//               (archive start to end of file, trailer included)
// The directory ends exactly where the trailer begins, and every blob lies
// between the archive start and the directory. Anything else is not an archive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t RESOURCE_ARCHIVE_VERSION = 1;
constexpr size_t RESOURCE_ARCHIVE_TRAILER_SIZE = 32;
constexpr size_t RESOURCE_ARCHIVE_ALIGNMENT = 16;

// One resource. The bytes are never owned: after parsing they point into the
// parsed image, when writing into the caller's buffers.
struct ResourceEntryC {
  std::string m_sType;
  std::string m_sName;
  const uint8_t* m_pData = nullptr;
  size_t m_uiSize = 0;
};

struct ResourceArchiveC {
  size_t m_uiStart = 0;  // offset of the archive in the image it was parsed from
  std::vector<ResourceEntryC> m_rEntries;
};

// Reads the archive at the end of `image`. False, with `archive` emptied, when
// the image is too short, the trailer is absent or of another version, or any
// offset, size or length lies outside its bounds. Never reads outside `image`.
bool parse_resource_archive(const uint8_t* image, size_t size, ResourceArchiveC& archive);

// The first entry of that type and name, both compared without regard to
// ASCII case; null when there is none.
const ResourceEntryC* find_resource(const ResourceArchiveC& archive, const char* type, const char* name);

// Replaces any archive at the end of `image` by one holding `entries`, in that
// order: the old archive is dropped, the image padded with zeros to the
// alignment, then the new archive appended. False, with `image` unchanged,
// when a type or name is empty or longer than 65535 bytes, or two entries
// share a type and name (without regard to case). The entries' bytes must
// not lie inside `image`.
bool append_resource_archive(std::vector<uint8_t>& image, const std::vector<ResourceEntryC>& entries);
