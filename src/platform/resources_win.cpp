#include "platform/resources_local.h"

#include <windows.h>

#include <string>

#include "platform/resource_archive.h"

// The executable's own file, mapped read-only and kept for the process.
ResourceArchiveC map_own_archive() {
  ResourceArchiveC archive;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return archive;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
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
