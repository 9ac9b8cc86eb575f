#include "platform/resources_local.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/resource_archive.h"

// The executable as a file, not argv[0]: that may be relative to a directory
// we no longer stand in, or name a different file altogether.
ResourceArchiveC map_own_archive() {
  ResourceArchiveC archive;
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return archive;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return archive;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* image = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);  // the mapping holds its own reference to the file
  if (image == MAP_FAILED) return archive;
  if (!parse_resource_archive(static_cast<const uint8_t*>(image), size, archive)) munmap(image, size);
  return archive;
}
