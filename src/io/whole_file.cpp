#include "io/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

ReadFileE read_whole_file(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  errno = 0;
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return ReadFileE::CANNOT_OPEN;
  uint8_t buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = std::ferror(file) != 0;  // a directory opens but does not read
  std::fclose(file);
  if (!failed) return ReadFileE::OK;
  bytes.clear();
  return ReadFileE::CANNOT_READ;
}

namespace {

bool write_all(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Executable wherever readable.
mode_t with_execute(mode_t mode) { return mode | ((mode & 0444) >> 2); }

WriteFileE write_in_place(const char* path, const void* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return WriteFileE::CANNOT_CREATE;
  const bool written = write_all(fd, data, size);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) errno = saved;
  return written && closed ? WriteFileE::OK : WriteFileE::CANNOT_WRITE;
}

}  // namespace

WriteFileE write_whole_file(const char* path, const void* data, size_t size, bool executable) {
  errno = 0;
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return WriteFileE::CANNOT_CREATE;
  }
  // A link is followed, so the file it names is replaced rather than the link.
  std::string target = path;
  if (char* resolved = ::realpath(path, nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target.c_str(), data, size);

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return WriteFileE::CANNOT_CREATE;
  }
  if (fd < 0) return WriteFileE::CANNOT_CREATE;

  bool ok = true;
  if (exists || executable) {
    struct stat fresh {};
    mode_t mode = exists ? existing.st_mode : (::fstat(fd, &fresh) == 0 ? fresh.st_mode : mode_t{0644});
    mode &= 07777;
    if (executable) mode = with_execute(mode);
    ok = ::fchmod(fd, mode) == 0;
  }
  ok = ok && write_all(fd, data, size);
  int saved = errno;
  // A full disk may only show when the file is closed.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) return WriteFileE::OK;
  ::unlink(temporary.c_str());
  errno = saved;
  return WriteFileE::CANNOT_WRITE;
}
