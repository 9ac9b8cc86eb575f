/*
 * Reads and writes the archive of named blobs appended to an executable image.
 * parse_resource_archive finds the archive start from the size held in the image's last 8 bytes,
 * then parse_entries checks the trailer and walks the directory, each entry pointing into the
 * caller's image rather than copying it. append_resource_archive checks every entry before
 * touching the image, then strips any archive it finds, pads, and writes blobs, directory and
 * trailer in that order, the trailer's last field counting itself.
 */
#include "platform/resource_archive.h"

#include <cstring>

namespace {

constexpr uint8_t ARCHIVE_MAGIC[8] = {'K', 'L', 'D', 'R', 'R', 'E', 'S', 0x1a};
constexpr size_t ENTRY_HEADER_SIZE = 20;  // offset, size, two lengths
constexpr size_t MAX_LABEL_LENGTH = 0xffff;

// Builds the value from the highest byte down, so bytes {0x34, 0x12} read with bytes = 2 give
// 0x1234.
uint64_t get_le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Rounds the size up to the next multiple of 16 with zero bytes: 17 becomes 32, 32 stays 32.
void pad_to_alignment(std::vector<uint8_t>& out) {
  out.resize((out.size() + RESOURCE_ARCHIVE_ALIGNMENT - 1) / RESOURCE_ARCHIVE_ALIGNMENT * RESOURCE_ARCHIVE_ALIGNMENT,
             0);
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lengths must match first; then only A-Z are folded, so any other byte, UTF-8 included, must
// match exactly.
bool same_label(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// The caller guarantees archive_size is at least the trailer size, so the trailer pointer stays
// inside the archive.
bool parse_entries(const uint8_t* archive, uint64_t archive_size, ResourceArchiveC& result) {
  const uint8_t* trailer = archive + archive_size - RESOURCE_ARCHIVE_TRAILER_SIZE;
  if (std::memcmp(trailer, ARCHIVE_MAGIC, sizeof ARCHIVE_MAGIC) != 0) return false;
  if (get_le(trailer + 8, 4) != RESOURCE_ARCHIVE_VERSION) return false;
  const uint64_t count = get_le(trailer + 12, 4);
  const uint64_t directory_offset = get_le(trailer + 16, 8);
  const uint64_t directory_end = archive_size - RESOURCE_ARCHIVE_TRAILER_SIZE;
  // The trailer holds the magic at 0, version at 8, count at 12 and directory offset at 16; the
  // size at 24 was already read by the caller.
  if (directory_offset > directory_end) return false;

  // Every step checks the bytes it needs against the directory's end, so a
  // corrupt count runs out of directory instead of out of the image.
  uint64_t position = directory_offset;
  for (uint64_t i = 0; i < count; ++i) {
    // Written as remaining bytes rather than position plus need, so no sum can wrap.
    if (directory_end - position < ENTRY_HEADER_SIZE) return false;
    const uint8_t* p = archive + position;
    const uint64_t offset = get_le(p, 8);
    const uint64_t size = get_le(p + 8, 8);
    const uint64_t type_length = get_le(p + 16, 2);
    const uint64_t name_length = get_le(p + 18, 2);
    position += ENTRY_HEADER_SIZE;
    // Each length is at most 65535, so their sum cannot wrap.
    if (directory_end - position < type_length + name_length) return false;
    // A blob must end at or before the directory: offset 16 with size 32 needs a directory offset
    // of at least 48, tested as a difference so offset plus size cannot overflow.
    if (offset > directory_offset || size > directory_offset - offset) return false;
    ResourceEntryC entry;
    entry.m_sType.assign(reinterpret_cast<const char*>(archive + position), type_length);
    entry.m_sName.assign(reinterpret_cast<const char*>(archive + position + type_length), name_length);
    entry.m_pData = archive + offset;
    entry.m_uiSize = static_cast<size_t>(size);
    position += type_length + name_length;
    result.m_rEntries.push_back(std::move(entry));
  }
  // A count too small leaves directory bytes unread, which also rejects the archive.
  return position == directory_end;
}

}  // namespace

bool parse_resource_archive(const uint8_t* image, size_t size, ResourceArchiveC& archive) {
  archive = ResourceArchiveC();
  if (image == nullptr || size < RESOURCE_ARCHIVE_TRAILER_SIZE) return false;
  // The image's last 8 bytes give the archive's length from its start to the end of the image.
  const uint64_t archive_size = get_le(image + size - 8, 8);
  if (archive_size < RESOURCE_ARCHIVE_TRAILER_SIZE || archive_size > size) return false;
  const size_t start = size - static_cast<size_t>(archive_size);
  ResourceArchiveC result;
  result.m_uiStart = start;
  // Parsed into a local copy so that `archive` stays empty on every failure.
  if (!parse_entries(image + start, archive_size, result)) return false;
  archive = std::move(result);
  return true;
}

const ResourceEntryC* find_resource(const ResourceArchiveC& archive, const char* type, const char* name) {
  if (type == nullptr || name == nullptr) return nullptr;
  for (const ResourceEntryC& entry : archive.m_rEntries) {
    if (same_label(entry.m_sType, type) && same_label(entry.m_sName, name)) return &entry;
  }
  return nullptr;
}

bool append_resource_archive(std::vector<uint8_t>& image, const std::vector<ResourceEntryC>& entries) {
  // The trailer holds the count in 32 bits.
  if (entries.size() > UINT32_MAX) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ResourceEntryC& e = entries[i];
    if (e.m_sType.empty() || e.m_sName.empty()) return false;
    if (e.m_sType.size() > MAX_LABEL_LENGTH || e.m_sName.size() > MAX_LABEL_LENGTH) return false;
    if (e.m_uiSize > 0 && e.m_pData == nullptr) return false;
    // Each entry is compared with all earlier ones using the same case folding as find_resource,
    // so no lookup could hide a duplicate.
    for (size_t j = 0; j < i; ++j) {
      if (same_label(entries[j].m_sType, e.m_sType.c_str()) && same_label(entries[j].m_sName, e.m_sName.c_str())) {
        return false;
      }
    }
  }

  ResourceArchiveC old;
  // An image already carrying a valid archive is cut back to its start, so packing again replaces
  // the archive instead of stacking another one.
  if (parse_resource_archive(image.data(), image.size(), old)) image.resize(old.m_uiStart);
  pad_to_alignment(image);
  const size_t start = image.size();

  std::vector<uint64_t> offsets;
  offsets.reserve(entries.size());
  for (const ResourceEntryC& e : entries) {
    // Offsets count from the archive start, which is aligned, so each blob also lands on a 16-byte
    // boundary of the file.
    offsets.push_back(image.size() - start);
    image.insert(image.end(), e.m_pData, e.m_pData + e.m_uiSize);
    pad_to_alignment(image);
  }

  // The padding after the last blob leaves the directory aligned as well.
  const uint64_t directory_offset = image.size() - start;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ResourceEntryC& e = entries[i];
    put_le(image, offsets[i], 8);
    put_le(image, e.m_uiSize, 8);
    put_le(image, e.m_sType.size(), 2);
    put_le(image, e.m_sName.size(), 2);
    image.insert(image.end(), e.m_sType.begin(), e.m_sType.end());
    image.insert(image.end(), e.m_sName.begin(), e.m_sName.end());
  }

  image.insert(image.end(), std::begin(ARCHIVE_MAGIC), std::end(ARCHIVE_MAGIC));
  put_le(image, RESOURCE_ARCHIVE_VERSION, 4);
  put_le(image, entries.size(), 4);
  put_le(image, directory_offset, 8);
  // Adds the 8 bytes of this field itself, so the value spans archive start to end of file.
  put_le(image, image.size() + 8 - start, 8);
  return true;
}
