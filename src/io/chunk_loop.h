#pragma once
// The one chunk loop every loader runs. A loader lists the nested chunks it
// understands as {id, accepted versions, handler}; the loop opens each chunk,
// calls the handler of a known id and version, skips anything else, ends the
// chunk, and applies the status rules:
//  - a handler result other than STATUS_OK / STATUS_END abandons the load and
//    is returned (after the chunk has been ended);
//  - the loop stops at the first begin_chunk that is not STATUS_OK;
//    STATUS_END there is normal completion and gives STATUS_OK, anything else
//    is returned as the error.
// A chunk a loader lists is read once: a repeat of it is skipped (with a
// debug message) unless the loader marks the chunk as one of a list. Loaders
// size their lists and register file-patch slots from the first occurrence,
// and nothing later may move that storage.
#include <cstdint>
#include <initializer_list>

#include "io/chunk_reader.h"
#include "io/function_ref.h"

struct ChunkHandlerC {
  uint32_t m_ui32Id;
  std::initializer_list<uint32_t> m_rVersions;
  // Called with the chunk open and the position at its payload.
  FunctionRefC<uint32_t(uint32_t version)> m_rRead;
  // Chunks that make up a list (keys, layers, effects) come many times.
  bool m_bRepeats = false;
};

// The last field of a handler whose chunk may come many times.
constexpr bool CHUNK_REPEATS = true;

uint32_t read_chunks(ChunkReaderC* reader, std::initializer_list<ChunkHandlerC> handlers);

// Runs the loop with a single dispatch callback (id, version) -> status, for
// loaders whose chunk list is not fixed; return STATUS_OK for chunks to skip.
uint32_t read_chunks(ChunkReaderC* reader, FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch);

// As above, calling `after_chunk` once each chunk has been ended, before its
// result is looked at (load progress).
uint32_t read_chunks(ChunkReaderC* reader, FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch,
                     FunctionRefC<void()> after_chunk);

// As above for loaders that accept one set of versions for every chunk: the
// loop skips chunks of other versions before `dispatch` sees them.
uint32_t read_chunks(ChunkReaderC* reader, std::initializer_list<uint32_t> versions,
                     FunctionRefC<uint32_t(uint32_t id, uint32_t version)> dispatch);
