/*
 * Handles are mapped back to saved list indices. find_file_index asks the writer when it also is a
 * FileIndexMapC, and the list map scans its handles in order.
 */
#include "param/file_index_map.h"

#include "io/chunk_writer.h"
#include "plugin/imported_file.h"

int32_t find_file_index(ChunkWriterC* writer, const FileHandleC* file) {
  if (!file || !writer) return -1;
  // This is a cross-cast from the writer to its sibling base.
  const auto* map = dynamic_cast<const FileIndexMapC*>(writer);
  return map ? map->get_file_index(file) : -1;
}

int32_t ImportListIndexMapC::get_file_index(const FileHandleC* file) const {
  if (!m_pList || !file) return -1;
  const int count = m_pList->get_handle_count();
  for (int i = 0; i < count; ++i) {
    if (m_pList->get_handle(i) == file) return i;
  }
  return -1;
}
