/*
 * Reads and writes key payloads. Each key writes a format byte and its fields, and spline keys end
 * with a shared tail of time plus ease and TCB floats. Loads read into locals and check the reader
 * status before storing. A value and its tail are stored in separate steps. A failing tail can
 * leave a new value with the old time.
 */
#include "asx/asx_keys.h"

#include <algorithm>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

namespace {

constexpr uint8_t VALUE_KEY_FORMAT = 1;
constexpr uint8_t ROT_KEY_FORMAT = 2;
constexpr uint8_t ROT_KEY_FORMAT_NO_TURNS = 1;
constexpr uint8_t MORPH_KEY_FORMAT = 1;
// Format byte, time, c1..c7 and the weight count come before the weights.
constexpr uint32_t MORPH_KEY_HEAD_BYTES = 1 + 4 + 7 * 4 + 2;

// Status is taken once, after all writes.
uint32_t write_floats(ChunkWriterC* writer, const float* values, int n) {
  for (int i = 0; i < n; ++i) writer->write_f32(values[i]);
  return writer->get_status();
}

uint32_t read_floats(ChunkReaderC* reader, float* values, int n) {
  for (int i = 0; i < n; ++i) reader->read_f32(values[i]);
  return reader->get_status();
}

}  // namespace

uint32_t AsxTcbKeyC::save_tail(ChunkWriterC* writer) const {
  writer->write_i32(get_time());
  const float tail[] = {m_f32EaseIn, m_f32EaseOut, m_f32Tension, m_f32Continuity, m_f32Bias};
  return write_floats(writer, tail, 5);
}

uint32_t AsxTcbKeyC::load_tail(ChunkReaderC* reader) {
  int32_t time = 0;
  float tail[5] = {};
  reader->read_i32(time);
  // Time and floats are checked together; on failure nothing is set.
  const uint32_t status = read_floats(reader, tail, 5);
  if (status != STATUS_OK) return status;
  set_time(time);
  m_f32EaseIn = tail[0];
  m_f32EaseOut = tail[1];
  m_f32Tension = tail[2];
  m_f32Continuity = tail[3];
  m_f32Bias = tail[4];
  return STATUS_OK;
}

uint32_t AsxVectorKeyC::save(ChunkWriterC* writer) const {
  writer->write_u8(VALUE_KEY_FORMAT);
  write_floats(writer, get_value_array(), 3);
  return save_tail(writer);
}

uint32_t AsxVectorKeyC::load(ChunkReaderC* reader, uint32_t) {
  uint8_t format = 0;
  // An unknown format returns the reader's status, which is OK after a good read, so the key
  // silently keeps its defaults.
  if (reader->read_u8(format) != STATUS_OK || format != VALUE_KEY_FORMAT) return reader->get_status();
  float value[3] = {};
  if (read_floats(reader, value, 3) != STATUS_OK) return reader->get_status();
  // The value is stored before the tail is read.
  std::copy(value, value + 3, get_value_array());
  return load_tail(reader);
}

uint32_t AsxFloatKeyC::save(ChunkWriterC* writer) const {
  writer->write_u8(VALUE_KEY_FORMAT);
  writer->write_f32(get_value());
  return save_tail(writer);
}

uint32_t AsxFloatKeyC::load(ChunkReaderC* reader, uint32_t) {
  uint8_t format = 0;
  if (reader->read_u8(format) != STATUS_OK || format != VALUE_KEY_FORMAT) return reader->get_status();
  float value = 0.0f;
  if (reader->read_f32(value) != STATUS_OK) return reader->get_status();
  set_value(value);
  return load_tail(reader);
}

uint32_t AsxRotKeyC::save(ChunkWriterC* writer) const {
  writer->write_u8(ROT_KEY_FORMAT);
  const float axis_angle[] = {m_vAxis.x, m_vAxis.y, m_vAxis.z, m_f32Angle};
  write_floats(writer, axis_angle, 4);
  writer->write_i32(m_i32Revolutions);
  return save_tail(writer);
}

uint32_t AsxRotKeyC::load(ChunkReaderC* reader, uint32_t) {
  uint8_t format = 0;
  if (reader->read_u8(format) != STATUS_OK) return reader->get_status();
  // Unknown formats return STATUS_OK without reading further; format 1 has no revolutions, so they
  // load as 0.
  if (format != ROT_KEY_FORMAT && format != ROT_KEY_FORMAT_NO_TURNS) return STATUS_OK;
  float axis_angle[4] = {};
  int32_t turns = 0;
  read_floats(reader, axis_angle, 4);
  if (format == ROT_KEY_FORMAT) reader->read_i32(turns);
  if (reader->get_status() != STATUS_OK) return reader->get_status();
  m_vAxis = {axis_angle[0], axis_angle[1], axis_angle[2]};
  m_f32Angle = axis_angle[3];
  m_i32Revolutions = turns;
  return load_tail(reader);
}

uint32_t AsxMorphKeyC::save(ChunkWriterC* writer) const {
  writer->write_u8(MORPH_KEY_FORMAT);
  writer->write_i32(get_time());
  write_floats(writer, m_af32Coefficients, COEFFICIENTS);
  // The count is clamped to 65535 to fit the uint16 field; later weights are dropped.
  const size_t count = std::min<size_t>(m_rWeights.size(), 0xffff);
  const uint16_t stored = static_cast<uint16_t>(count);
  // The uint16's in-memory bytes are written, so their order follows the host.
  writer->write(&stored, 2);
  return write_floats(writer, m_rWeights.data(), static_cast<int>(count));
}

uint32_t AsxMorphKeyC::load(ChunkReaderC* reader, uint32_t payload_size) {
  uint8_t format = 0;
  if (reader->read_u8(format) != STATUS_OK || format != MORPH_KEY_FORMAT) return reader->get_status();
  int32_t time = 0;
  float coefficients[COEFFICIENTS] = {};
  uint16_t count = 0;
  reader->read_i32(time);
  read_floats(reader, coefficients, COEFFICIENTS);
  if (reader->read(&count, 2) != STATUS_OK) return reader->get_status();
  // The stored count is believed only as far as the chunk holds weights.
  if (payload_size < MORPH_KEY_HEAD_BYTES || count > (payload_size - MORPH_KEY_HEAD_BYTES) / 4)
    return STATUS_READ_ERROR;
  // Example: a 75-byte payload leaves 40 bytes, which allows up to 10 weights, so a count of 11
  // fails. Checking first bounds the allocation by the chunk size.
  std::vector<float> weights(count);
  if (read_floats(reader, weights.data(), count) != STATUS_OK) return reader->get_status();
  set_time(time);
  std::copy(coefficients, coefficients + COEFFICIENTS, m_af32Coefficients);
  // Time, coefficients and weights are stored only after every read succeeded.
  m_rWeights = std::move(weights);
  return STATUS_OK;
}
