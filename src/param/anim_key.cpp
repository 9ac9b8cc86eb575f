/*
 * Implements construction, copying and chunk payload I/O for animation keys. A KeyframeC payload
 * holds a format byte, the component count and values, the time, the flags without the editor bit,
 * and five float settings. A FileKeyC payload holds the time, flags, frame offset, speed and a
 * file index that the writer resolves. Both loaders read into locals and change the key only after
 * the last read reports success. FileKeyC leaves its file pointer null and registers a reader
 * patch to fill it later.
 */
#include "param/anim_key.h"

#include <algorithm>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/file_index_map.h"

namespace {
// Written by both key types, and the highest format KeyframeC load accepts.
constexpr uint8_t KEY_FORMAT = 2;
// Clears bit 0, KEY_EDITOR_MARK, from every saved flags byte.
constexpr int32_t SAVED_FLAGS_MASK = 0xfe;
}  // namespace

// ---- float key -----------------------------------------------------------

KeyframeC::KeyframeC(int32_t components)
    : m_i32Components(std::clamp(components, int32_t{0}, KEY_MAX_COMPONENTS)) {
  // The constructor's clamp keeps the fixed arrays from being overrun: -1 becomes 0 and 7 becomes
  // 4.
  set_key_flags(KEY_LINEAR);
}

KeyframeC* KeyframeC::create() const { return new KeyframeC(m_i32Components); }

void KeyframeC::copy_from(const EditObjectC* other) {
  TimeKeyC::copy_from(other);
  // The static cast assumes other is a KeyframeC. All four array slots are copied, not just the
  // counted ones, and the component count comes from the source.
  const auto* o = static_cast<const KeyframeC*>(other);
  std::copy(std::begin(o->m_afValues), std::end(o->m_afValues), m_afValues);
  std::copy(std::begin(o->m_afInTangent), std::end(o->m_afInTangent), m_afInTangent);
  std::copy(std::begin(o->m_afOutTangent), std::end(o->m_afOutTangent), m_afOutTangent);
  m_i32Components = o->m_i32Components;
  m_f32EaseIn = o->m_f32EaseIn;
  m_f32EaseOut = o->m_f32EaseOut;
  m_f32Tension = o->m_f32Tension;
  m_f32Continuity = o->m_f32Continuity;
  m_f32Bias = o->m_f32Bias;
}

uint32_t KeyframeC::save(ChunkWriterC* writer) {
  writer->write_u8(KEY_FORMAT);
  writer->write_u8(static_cast<uint8_t>(m_i32Components));
  // Only the counted values are written; AnimTrackC::load rebuilds tangents through
  // update_tangents after loading.
  writer->write(m_afValues, sizeof(float) * static_cast<size_t>(m_i32Components));
  writer->write_i32(get_time());
  writer->write_u8(static_cast<uint8_t>(get_key_flags() & SAVED_FLAGS_MASK));
  writer->write_f32(m_f32EaseIn);
  writer->write_f32(m_f32EaseOut);
  writer->write_f32(m_f32Tension);
  writer->write_f32(m_f32Continuity);
  return writer->write_f32(m_f32Bias);
}

uint32_t KeyframeC::load(ChunkReaderC* reader) {
  uint8_t format = 0;
  uint32_t status = reader->read_u8(format);
  // Formats up to 2 share one layout (0 included); a later one is not read.
  if (status != STATUS_OK || format > KEY_FORMAT) return status;

  uint8_t count = 0;
  reader->read_u8(count);
  float values[KEY_MAX_COMPONENTS];
  std::copy(std::begin(m_afValues), std::end(m_afValues), values);
  // Example: a 2-component key reading count 3 stores the first two values and reads the third
  // only to move past it. Count 1 replaces only the first value.
  for (int i = 0; i < count; ++i) {
    float v = 0.0f;
    reader->read_f32(v);
    if (i < m_i32Components) values[i] = v;
  }
  int32_t time = 0;
  uint8_t flags = 0;
  float settings[5] = {};
  reader->read_i32(time);
  reader->read_u8(flags);
  // The five settings are read as one 20-byte block in save order: ease in, ease out, tension,
  // continuity, bias.
  status = reader->read(settings, sizeof settings);
  if (status != STATUS_OK) return status;  // reads are sticky: any short read shows here

  std::copy(std::begin(values), std::end(values), m_afValues);
  set_time(time);
  // Flags are applied as read; keys saved by this code never have the editor bit set.
  set_key_flags(flags);
  m_f32EaseIn = settings[0];
  m_f32EaseOut = settings[1];
  m_f32Tension = settings[2];
  m_f32Continuity = settings[3];
  m_f32Bias = settings[4];
  return STATUS_OK;
}

// Each buffer must hold at least get_component_count() floats.
void KeyframeC::get_values(float* out) const { std::copy_n(m_afValues, m_i32Components, out); }
void KeyframeC::set_values(const float* values) { std::copy_n(values, m_i32Components, m_afValues); }
void KeyframeC::get_in_tangent(float* out) const { std::copy_n(m_afInTangent, m_i32Components, out); }
void KeyframeC::set_in_tangent(const float* values) { std::copy_n(values, m_i32Components, m_afInTangent); }
void KeyframeC::get_out_tangent(float* out) const { std::copy_n(m_afOutTangent, m_i32Components, out); }
void KeyframeC::set_out_tangent(const float* values) { std::copy_n(values, m_i32Components, m_afOutTangent); }

// ---- file key ------------------------------------------------------------

FileKeyC::FileKeyC() { set_key_flags(KEY_FILE); }

FileKeyC* FileKeyC::create() const { return new FileKeyC(); }

void FileKeyC::copy_from(const EditObjectC* other) {
  TimeKeyC::copy_from(other);
  const auto* o = static_cast<const FileKeyC*>(other);
  m_i32FrameOffset = o->m_i32FrameOffset;
  m_f32Speed = o->m_f32Speed;
  // The file pointer is shared, not duplicated, because a key does not own its file.
  m_pFile = o->m_pFile;
}

uint32_t FileKeyC::save(ChunkWriterC* writer) {
  writer->write_u8(KEY_FORMAT);
  writer->write_i32(get_time());
  writer->write_u8(static_cast<uint8_t>(get_key_flags() & SAVED_FLAGS_MASK));
  writer->write_i32(m_i32FrameOffset);
  writer->write_f32(m_f32Speed);
  // A pointer means nothing in a saved file, so the writer maps it to an index.
  return writer->write_i32(find_file_index(writer, m_pFile));
}

uint32_t FileKeyC::load(ChunkReaderC* reader) {
  uint8_t format = 0;
  uint32_t status = reader->read_u8(format);
  if (status != STATUS_OK || format != KEY_FORMAT) return status;

  int32_t time = 0;
  uint8_t flags = 0;
  int32_t offset = 0;
  float speed = 0.0f;
  int32_t file_index = -1;
  reader->read_i32(time);
  reader->read_u8(flags);
  reader->read_i32(offset);
  reader->read_f32(speed);
  status = reader->read_i32(file_index);
  if (status != STATUS_OK) return status;

  set_time(time);
  set_key_flags(flags);
  m_i32FrameOffset = offset;
  m_f32Speed = speed;
  // Cleared first so that index -1 leaves no file; any other index makes the patch fill m_pFile
  // later.
  m_pFile = nullptr;
  if (file_index != -1) reader->add_file_patch(reinterpret_cast<void**>(&m_pFile), file_index);
  return STATUS_OK;
}
