#pragma once
// Counted lists of the scene chunks: a uint32 count, then the items. The
// count is believed only as far as the chunk's payload holds items, so a
// corrupt count can never size an allocation.
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "math/color.h"
#include "math/vec.h"

namespace asx_lists {

inline void write_item(ChunkWriterC* w, int32_t v) { w->write_i32(v); }
inline void write_item(ChunkWriterC* w, const Vec3C& v) {
  w->write_f32(v.x);
  w->write_f32(v.y);
  w->write_f32(v.z);
}
inline void write_item(ChunkWriterC* w, const Vec2C& v) {
  w->write_f32(v.x);
  w->write_f32(v.y);
}
// Colours are stored without alpha.
inline void write_item(ChunkWriterC* w, const RgbaColorC& c) {
  w->write_f32(c.r);
  w->write_f32(c.g);
  w->write_f32(c.b);
}

inline void read_item(ChunkReaderC* r, int32_t& v) { r->read_i32(v); }
inline void read_item(ChunkReaderC* r, Vec3C& v) {
  r->read_f32(v.x);
  r->read_f32(v.y);
  r->read_f32(v.z);
}
inline void read_item(ChunkReaderC* r, Vec2C& v) {
  r->read_f32(v.x);
  r->read_f32(v.y);
}
inline void read_item(ChunkReaderC* r, RgbaColorC& c) {
  r->read_f32(c.r);
  r->read_f32(c.g);
  r->read_f32(c.b);
  c.a = 1.0f;
}

template <class T>
constexpr uint32_t stored_size() {
  if constexpr (std::is_same_v<T, int32_t>) return 4;
  if constexpr (std::is_same_v<T, Vec2C>) return 8;
  return 12;  // Vec3C, and RgbaColorC without alpha
}

template <class T>
uint32_t write_list(ChunkWriterC* writer, const std::vector<T>& items) {
  writer->write_u32(static_cast<uint32_t>(items.size()));
  if constexpr (sizeof(T) == stored_size<T>() && std::is_trivially_copyable_v<T>) {
    if (!items.empty()) writer->write(items.data(), items.size() * sizeof(T));
  } else {
    for (const T& item : items) write_item(writer, item);
  }
  return writer->get_status();
}

// Reads a counted list whose count stands `offset` bytes into a chunk of
// `payload_size` bytes. A count beyond what follows is a read error.
template <class T>
uint32_t read_list(ChunkReaderC* reader, uint32_t payload_size, uint32_t offset, std::vector<T>& items) {
  uint32_t count = 0;
  if (reader->read_u32(count) != STATUS_OK) return reader->get_status();
  const uint64_t room = payload_size >= offset + 4 ? payload_size - offset - 4 : 0;
  if (count > room / stored_size<T>()) return STATUS_READ_ERROR;
  std::vector<T> read(count);
  if constexpr (sizeof(T) == stored_size<T>() && std::is_trivially_copyable_v<T>) {
    // Stored exactly as held in memory (little-endian floats and ints, no
    // padding): one read for the whole list.
    if (count != 0 && reader->read(read.data(), static_cast<size_t>(count) * sizeof(T)) != STATUS_OK)
      return reader->get_status();
  } else {
    for (T& item : read) read_item(reader, item);
  }
  if (reader->get_status() != STATUS_OK) return reader->get_status();
  items = std::move(read);
  return STATUS_OK;
}

}  // namespace asx_lists
