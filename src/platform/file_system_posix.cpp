/*
 * POSIX file helpers: fopen with a null check, folder listing, and whole-file replacement through
 * a temporary sibling that is renamed over the target. replace_file resolves links, writes
 * non-regular targets in place, and returns 1 or 2 with errno kept from the failing step.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

const char MODULE_FILE_SUFFIX[] = KALINDRO_MODULE_SUFFIX;

std::FILE* open_file(const char* path, const char* mode) { return path ? std::fopen(path, mode) : nullptr; }

bool list_folder(const char* folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = folder ? opendir(folder) : nullptr;
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return true;
}

namespace {

// Retries after EINTR and continues after partial writes; a write of zero bytes is reported as
// ENOSPC so the caller sees a reason.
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

int write_in_place(const char* path, const void* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return 1;
  const bool written = write_all(fd, data, size);
  // errno is saved before close, which may overwrite it, so a write failure keeps its own reason.
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) errno = saved;
  return written && closed ? 0 : 2;
}

}  // namespace

int replace_file(const char* path, const void* data, size_t size, bool executable) {
  errno = 0;
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return 1;
  }
  // A link is followed, so the file it names is replaced rather than the link.
  std::string target = path;
  // realpath fails when the file does not exist yet; the path is then used as given.
  if (char* resolved = ::realpath(path, nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // Device nodes, FIFOs and other non-regular files are written in place; a directory fails to
  // open and gives 1.
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target.c_str(), data, size);

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL never reuses an existing file; only EEXIST moves on to the next of up to 100
    // suffixes, and any other error gives 1.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return 1;
  }
  if (fd < 0) return 1;

  bool ok = true;
  if (exists || executable) {
    struct stat fresh {};
    // A new file uses the mode it was created with (0666 less the umask), or 0644 if fstat fails;
    // a new file that is not executable skips fchmod.
    mode_t mode = exists ? existing.st_mode : (::fstat(fd, &fresh) == 0 ? fresh.st_mode : mode_t{0644});
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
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
  // The rename replaces the target in one step because the temporary file sits in the same
  // directory.
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) return 0;
  ::unlink(temporary.c_str());
  errno = saved;
  return 2;
}
