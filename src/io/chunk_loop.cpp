#include "io/chunk_loop.h"

#include <algorithm>

uint32_t read_chunks(ChunkReaderC* reader, FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch,
                     FunctionRefC<void()> after_chunk) {
  uint32_t status;
  while ((status = reader->begin_chunk()) == STATUS_OK) {
    const uint32_t result = dispatch(reader->get_chunk_id(), reader->get_chunk_version());
    reader->end_chunk();
    after_chunk();
    if (!status_succeeded(result)) return result;
  }
  return status == STATUS_END ? STATUS_OK : status;
}

uint32_t read_chunks(ChunkReaderC* reader, FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch) {
  return read_chunks(reader, dispatch, [] {});
}

uint32_t read_chunks(ChunkReaderC* reader, std::initializer_list<ChunkHandlerC> handlers) {
  return read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    for (const ChunkHandlerC& h : handlers) {
      if (h.m_ui32Id != id) continue;
      if (std::find(h.m_rVersions.begin(), h.m_rVersions.end(), version) == h.m_rVersions.end()) return STATUS_OK;
      return h.m_rRead(version);
    }
    return STATUS_OK;
  });
}

uint32_t read_chunks(ChunkReaderC* reader, std::initializer_list<uint32_t> versions,
                     FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch) {
  return read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) return STATUS_OK;
    return dispatch(id, version);
  });
}
