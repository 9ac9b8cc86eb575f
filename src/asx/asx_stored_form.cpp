/*
 * Writes a scene as a signature followed by its chunks, recognises that signature in memory or on
 * disk, and reads it back into a scene. On reading, file references come back as entry indices
 * recorded by the reader. These are handed to the import context only after the whole load has
 * succeeded.
 */
#include "asx/asx_stored_form.h"

#include <cstdio>
#include <cstring>

#include "asx/asx_scene.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/file_index_map.h"
#include "platform/file_system.h"
#include "plugin/import_context.h"

namespace {

// The project's own map travels with the writer, as when a project is saved.
class StoredFormWriterC : public MemoryChunkWriterC, public FileIndexMapC {
 public:
  explicit StoredFormWriterC(const FileIndexMapC* indices) : m_pIndices(indices) {}
  // With no map, every file answers -1.
  int32_t get_file_index(const FileHandleC* file) const override {
    return m_pIndices ? m_pIndices->get_file_index(file) : -1;
  }

 private:
  const FileIndexMapC* m_pIndices;
};

}  // namespace

uint32_t asx_write_stored_form(AsxSceneC& scene, const FileIndexMapC* indices, std::vector<uint8_t>& out) {
  StoredFormWriterC writer(indices);
  // The signature goes first so that asx_is_stored_form and open_memory can recognise the data.
  writer.write(ASX_STORED_SIGNATURE, ASX_STORED_SIGNATURE_LENGTH);
  scene.save(&writer);
  // On failure `out` is left untouched.
  if (writer.get_status() != STATUS_OK) return writer.get_status();
  out = writer.take_data();
  return STATUS_OK;
}

bool asx_is_stored_form(const uint8_t* data, size_t size) {
  // Null data or fewer bytes than the signature answer false before any compare.
  return data && size >= static_cast<size_t>(ASX_STORED_SIGNATURE_LENGTH) &&
         std::memcmp(data, ASX_STORED_SIGNATURE, ASX_STORED_SIGNATURE_LENGTH) == 0;
}

bool asx_is_stored_file(const char* path) {
  FILE* file = path ? open_file(path, "rb") : nullptr;
  if (!file) return false;
  uint8_t head[ASX_STORED_SIGNATURE_LENGTH] = {};
  // A file shorter than the signature yields fewer bytes, which the check below rejects.
  const size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return asx_is_stored_form(head, n);
}

uint32_t asx_read_stored_form(const uint8_t* data, size_t size, AsxSceneC& scene, ImportContextC* context) {
  MemoryChunkReaderC reader;
  const uint32_t opened = reader.open_memory(data, size, ASX_STORED_SIGNATURE, ASX_STORED_SIGNATURE_LENGTH);
  if (opened != STATUS_OK) return opened;
  // Nothing after the signature is an empty scene, as a project holds one.
  if (size == static_cast<size_t>(ASX_STORED_SIGNATURE_LENGTH)) return STATUS_OK;
  const uint32_t status = scene.load(&reader);
  // A failed load returns before any reference is handed out, leaving every slot empty.
  if (!status_succeeded(status)) return status;
  if (context) {
    // Each patch pairs a slot the reader filled with the entry index it read, so the context can
    // point that slot at the project's file.
    for (int i = 0; i < reader.get_file_patch_count(); ++i)
      context->refer_to_entry(reinterpret_cast<FileHandleC**>(reader.get_file_patch_slot(i)),
                              reader.get_file_patch_index(i));
  }
  return STATUS_OK;
}
