#pragma once
// Whole files in one piece. Reading goes in chunks: a file whose size cannot
// be asked (a pipe) reads as well as a plain one, and a directory fails
// instead of claiming a size. Writing never leaves a partial file behind.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class ReadFileE {
  OK,
  CANNOT_OPEN,  // errno tells why
  CANNOT_READ,  // opened, but a read failed (errno tells why)
};

// `bytes` holds the file after OK and is empty otherwise.
ReadFileE read_whole_file(const char* path, std::vector<uint8_t>& bytes);

enum class WriteFileE {
  OK,
  CANNOT_CREATE,  // no new file could be made beside `path` (errno tells why)
  CANNOT_WRITE,   // writing, closing or the final rename failed (errno tells why)
};

// Writes `size` bytes as the whole file `path`. They go to a new file in the
// same folder that replaces `path` only once complete, so a failure (a full
// disk, a read-only folder) leaves no partial file and an earlier file at
// `path` as it was. A file that is replaced keeps its permissions; with
// `executable` the file may also be run by whoever may read it. A path that
// names no regular file (a device, a pipe) is written in place.
WriteFileE write_whole_file(const char* path, const void* data, size_t size, bool executable = false);
