/*
 * Keeps the importers' file bytes in shared buffers and reads and writes them as three chunks:
 * file name, importer settings through a callback, then the byte block. load_stored reads into a
 * fresh buffer, then decodes right away or queues timed_decode on the reader's background work.
 * save_stored writes the data chunk only after a successful decode. copy_stored_from shares the
 * buffer between importables.
 */
#include "image/stored_image.h"

#include "image/load_timing.h"
#include "image/png_importer_common.h"
#include "io/background_work.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "platform/clock.h"

namespace {
constexpr uint32_t CHUNK_FILE_NAME = 0x1000;
constexpr uint32_t CHUNK_SETTINGS = 0x2000;
constexpr uint32_t CHUNK_DATA = 0x3000;
}  // namespace

uint32_t StoredImageC::load_stored(ChunkReaderC* reader, FunctionRefC<uint32_t()> read_settings) {
  // A fresh buffer, so importables still sharing the previous one keep their bytes.
  auto stored = std::make_shared<std::vector<uint8_t>>();
  m_pStored = stored;
  m_bLoaded = false;
  const uint32_t status =
      read_chunks(reader, {{CHUNK_FILE_NAME, {1}, [&](uint32_t) { return reader->read_string(m_sFileName); }},
                           {CHUNK_SETTINGS, {1}, [&](uint32_t) { return read_settings(); }},
                           {CHUNK_DATA, {1}, [&](uint32_t) { return png_read_stored_bytes(reader, *stored); }}});
  if (!status_succeeded(status)) {
    set_load_failed();
    return status;
  }
  // Without a data chunk there is nothing to decode.
  if (stored->empty()) {
    set_load_failed();
    return STATUS_WRONG_FORMAT;
  }
  // Queued decodes report success now; a failure shows through the work's finish(). The importable
  // must stay alive until then, since the decode holds this.
  if (BackgroundWorkC* work = reader->get_background_work()) {
    work->add([this] { return timed_decode(); });
    return status;
  }
  return timed_decode() ? status : STATUS_WRONG_FORMAT;
}

bool StoredImageC::timed_decode() {
  const int64_t start = monotonic_ns();
  const bool decoded = decode();
  add_picture_decode(monotonic_ns() - start);
  if (!decoded) set_load_failed();
  return decoded;
}

uint32_t StoredImageC::save_stored(ChunkWriterC* writer, FunctionRefC<void()> write_settings) {
  writer->begin_chunk(CHUNK_FILE_NAME, 1);
  writer->write_string(m_sFileName, 255);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_SETTINGS, 1);
  write_settings();
  writer->end_chunk();
  // An unloaded image writes no data chunk, so reloading that project fails with
  // STATUS_WRONG_FORMAT.
  if (m_bLoaded) {
    writer->begin_chunk(CHUNK_DATA, 1);
    png_write_stored_bytes(writer, *m_pStored);
    writer->end_chunk();
  }
  return writer->get_status();
}

bool StoredImageC::read_stored(const char* path, bool (*read_file)(const char*, std::vector<uint8_t>&)) {
  m_sFileName = path != nullptr ? path : "";
  m_bLoaded = false;
  auto stored = std::make_shared<std::vector<uint8_t>>();
  if (!read_file(path, *stored) || stored->empty()) {
    // A failed read still replaces the previous bytes, with an empty buffer.
    m_pStored = std::make_shared<const std::vector<uint8_t>>();
    set_load_failed();
    return false;
  }
  m_pStored = std::move(stored);
  return true;
}

bool StoredImageC::get_file_content(std::vector<uint8_t>& bytes) const {
  if (!m_bLoaded || m_pStored->empty()) return false;
  bytes = *m_pStored;
  return true;
}

void StoredImageC::copy_stored_from(const StoredImageC& other) {
  m_sFileName = other.m_sFileName;
  m_pStored = other.m_pStored;
  m_bLoaded = other.m_bLoaded;
  copy_image_from(other);
}
