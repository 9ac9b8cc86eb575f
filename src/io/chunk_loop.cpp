/*
 * The shared chunk loop and three wrappers that build its dispatch callback. The base loop opens
 * chunks one by one, hands each to dispatch, always ends it and calls after_chunk before judging
 * the result. The handler-list form tracks read ids in a bitmask; the version-list form drops
 * unlisted versions.
 */
#include "io/chunk_loop.h"

#include <algorithm>
#include <cassert>

#include "platform/debug_output.h"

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
  // One bit per handler position, 64 at most; with a repeated id only the first matching handler
  // is used.
  assert(handlers.size() <= 64);
  uint64_t read = 0;
  return read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    uint64_t bit = 1;
    for (const ChunkHandlerC& h : handlers) {
      if (h.m_ui32Id != id) {
        bit <<= 1;
        continue;
      }
      // An unaccepted version is skipped without setting the bit, so a later copy with an accepted
      // version is still read.
      if (std::find(h.m_rVersions.begin(), h.m_rVersions.end(), version) == h.m_rVersions.end()) return STATUS_OK;
      if (!h.m_bRepeats && (read & bit)) {
        debug_printf("Chunk 0x%x repeated; the later one is skipped\n", id);
        return STATUS_OK;
      }
      read |= bit;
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
