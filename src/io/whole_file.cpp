/*
 * Reads a file in 64 KiB blocks until fread returns nothing, telling a failure from the end by the
 * stream's error flag. Maps replace_file's codes 0 and 1 to OK and CANNOT_CREATE, and anything
 * else to CANNOT_WRITE.
 */
#include "io/whole_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"

ReadFileE read_whole_file(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  errno = 0;
  std::FILE* file = open_file(path, "rb");
  if (file == nullptr) return ReadFileE::CANNOT_OPEN;
  uint8_t buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = std::ferror(file) != 0;  // a directory opens but does not read
  std::fclose(file);
  if (!failed) return ReadFileE::OK;
  // Partly read bytes are dropped, so a failed read leaves the vector empty.
  bytes.clear();
  return ReadFileE::CANNOT_READ;
}

WriteFileE write_whole_file(const char* path, const void* data, size_t size, bool executable) {
  switch (replace_file(path, data, size, executable)) {
    case 0: return WriteFileE::OK;
    case 1: return WriteFileE::CANNOT_CREATE;
    default: return WriteFileE::CANNOT_WRITE;
  }
}
