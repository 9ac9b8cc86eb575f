/*
 * Copies, saves and loads a key's time and flags.
 */
#include "timeline/time_key.h"

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

TimeKeyC* TimeKeyC::create() const { return new TimeKeyC(); }

void TimeKeyC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const TimeKeyC*>(other);
  m_i32KeyFlags = o->m_i32KeyFlags;
  m_i32Time = o->m_i32Time;
}

uint32_t TimeKeyC::save(ChunkWriterC* writer) {
  writer->write_u8(2);
  writer->write_i32(m_i32Time);
  // The 0xfe mask clears bit 0, and the cast keeps only the low 8 bits, so flag bits above bit 7
  // are not stored.
  return writer->write_u8(static_cast<uint8_t>(m_i32KeyFlags & 0xfe));
}

uint32_t TimeKeyC::load(ChunkReaderC* reader) {
  uint8_t format = 0;
  uint32_t status = reader->read_u8(format);
  if (status != STATUS_OK) return status;
  // Format 1 reads a count byte and skips that many 32-bit words, then reads the same time and
  // flags as format 2.
  if (format == 1) {
    uint8_t count = 0;
    reader->read_u8(count);
    for (int i = 0; i < count; ++i) {
      uint32_t skipped;
      reader->read_u32(skipped);
    }
  } else if (format != 2) {
    return STATUS_OK;
  }
  uint8_t flags = 0;
  reader->read_i32(m_i32Time);
  status = reader->read_u8(flags);
  if (status == STATUS_OK) m_i32KeyFlags = flags;
  return status;
}
