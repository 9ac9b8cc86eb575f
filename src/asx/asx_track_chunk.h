#pragma once
// An optional scene track kept in a chunk of its own, the way cameras,
// objects and materials store theirs.
#include <cstdint>
#include <memory>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

// Nothing for a missing track.
template <class TrackT>
void save_track_chunk(ChunkWriterC* writer, uint32_t id, uint32_t version, const TrackT* track) {
  if (!track) return;
  writer->begin_chunk(id, version);
  track->save(writer);
  writer->end_chunk();
}

// Reads the open chunk into a new track in `slot`; its status.
template <class TrackT>
uint32_t load_track_chunk(ChunkReaderC* reader, std::unique_ptr<TrackT>& slot) {
  slot = std::make_unique<TrackT>();
  return slot->load(reader);
}
