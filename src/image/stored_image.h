#pragma once
// Base of the image importers that keep their file's bytes inside the
// project and decode them when loading. Payload, in this order:
//   0x1000 v1  file name
//   0x2000 v1  the importer's settings
//   0x3000 v1  uint32 n, then the n stored bytes (only when they decoded)
// A payload without stored bytes, or whose bytes do not decode, loads as
// STATUS_WRONG_FORMAT and the importable reports "error loading file".
// When the reader offers background work (a project load's decode pool) the
// decode runs there and its failure is reported there.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/image_importable.h"
#include "io/function_ref.h"
#include "plugin/file_content.h"

constexpr const char* IMAGE_ERROR_INFO = "error loading file";

class StoredImageC : public ImageImportableC, public FileContentC {
 public:
  const char* get_file_name() const override { return m_sFileName.c_str(); }
  bool is_loaded() const { return m_bLoaded; }
  // The bytes kept in the project, as stored (empty when there are none).
  const std::vector<uint8_t>& get_stored() const { return *m_pStored; }
  // The stored bytes, when they decoded (only those are saved). Importers
  // that drop a header on import put it back.
  bool get_file_content(std::vector<uint8_t>& bytes) const override;
  void set_file_name(const char* name) override { m_sFileName = name ? name : ""; }

 protected:
  using ImageImportableC::ImageImportableC;

  // Decodes the stored bytes into the picture: sets m_bLoaded, or marks the load
  // failed and answers false.
  virtual bool decode() = 0;
  // The payload; `read_settings` runs with the settings chunk open.
  // Decodes at once, or hands the decode to the reader's background work.
  uint32_t load_stored(ChunkReaderC* reader, FunctionRefC<uint32_t()> read_settings);
  // The payload; `write_settings` writes the inside of the settings chunk.
  uint32_t save_stored(ChunkWriterC* writer, FunctionRefC<void()> write_settings);
  // Takes the file at `path` (through `read_file`, which may drop a header)
  // as the stored bytes; false, with the load marked failed, when it cannot.
  bool read_stored(const char* path, bool (*read_file)(const char*, std::vector<uint8_t>&));
  // File name, state, and the stored bytes and picture, shared with the
  // other importable.
  void copy_stored_from(const StoredImageC& other);

 private:
  // decode(), counted in the load timing; marks the load failed when it fails.
  bool timed_decode();

 protected:
  std::string m_sFileName;
  // Never changed once read, so copies share them; a new read replaces them.
  std::shared_ptr<const std::vector<uint8_t>> m_pStored = std::make_shared<const std::vector<uint8_t>>();
  bool m_bLoaded = false;
  // What get_info answered last; each object has its own, so two answers
  // in one expression never share a buffer.
  char m_acInfo[256] = {};
};

// Little-endian fields of a settings block.
template <typename T>
void put_field(uint8_t*& p, T value) {
  std::memcpy(p, &value, sizeof(T));
  p += sizeof(T);
}
template <typename T>
T take_field(const uint8_t*& p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  p += sizeof(T);
  return value;
}
