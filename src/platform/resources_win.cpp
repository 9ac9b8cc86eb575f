#include "platform/resources_local.h"

#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/resource_archive.h"
#include "platform/wide_path.h"

// The executable's own file, mapped read-only and kept for the process.
ResourceArchiveC map_own_archive() {
  ResourceArchiveC archive;
  const std::string path = executable_path();
  if (path.empty()) return archive;
  HANDLE file = CreateFileW(widen_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return archive;
  LARGE_INTEGER size;
  HANDLE mapping = nullptr;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);  // the mapping holds the file
  if (!mapping) return archive;
  const void* image = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // the view holds the mapping
  if (!image) return archive;
  if (!parse_resource_archive(static_cast<const uint8_t*>(image), size_t(size.QuadPart), archive))
    UnmapViewOfFile(image);
  return archive;
}
