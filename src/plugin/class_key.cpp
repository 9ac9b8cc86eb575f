/*
 * Formats class keys for messages and moves keys and family identifiers through chunk streams as
 * raw 32-bit words, with key word A before B.
 */
#include "plugin/class_key.h"

#include <cstdio>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

std::string ClassKeyC::to_text() const {
  char text[32];
  // The text is at most 25 characters plus the terminator, so the 32-byte buffer is never cut
  // short.
  std::snprintf(text, sizeof text, " (0x%08x, 0x%08x)", m_ui32IdA, m_ui32IdB);
  return text;
}

uint32_t read_class_key(ChunkReaderC* reader, ClassKeyC& key) {
  uint32_t words[2] = {0, 0};
  const uint32_t status = reader->read(words, sizeof words);
  // On a failed read the key keeps its previous value and the reader's status is returned as it
  // is.
  if (status == STATUS_OK) key = ClassKeyC(words[0], words[1]);
  return status;
}

uint32_t write_class_key(ChunkWriterC* writer, const ClassKeyC& key) {
  const uint32_t words[2] = {key.m_ui32IdA, key.m_ui32IdB};
  return writer->write(words, sizeof words);
}

uint32_t read_family_id(ChunkReaderC* reader, ClassFamilyIdC& family) {
  return reader->read_u32(family.m_ui32Family);
}

uint32_t write_family_id(ChunkWriterC* writer, const ClassFamilyIdC& family) {
  return writer->write_u32(family.m_ui32Family);
}
