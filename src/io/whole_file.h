#pragma once
// A whole file read into memory, in chunks: a file whose size cannot be
// asked (a pipe) reads as well as a plain one, and a directory fails
// instead of claiming a size.
#include <cstdint>
#include <vector>

enum class ReadFileE {
  OK,
  CANNOT_OPEN,  // errno tells why
  CANNOT_READ,  // opened, but a read failed (errno tells why)
};

// `bytes` holds the file after OK and is empty otherwise.
ReadFileE read_whole_file(const char* path, std::vector<uint8_t>& bytes);
