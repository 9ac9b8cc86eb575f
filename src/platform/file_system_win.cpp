/*
 * Windows side of the file helpers. Paths arrive as UTF-8 and are widened for the wide-character
 * API. Folder listing leaves out the "." and ".." entries. replace_file writes the whole file into
 * a uniquely named temporary beside the target and then moves it over the target. Failures of
 * system calls become errno values, so callers can test them the same way on each platform.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/wide_path.h"

const char MODULE_FILE_SUFFIX[] = KALINDRO_MODULE_SUFFIX;

std::FILE* open_file(const char* path, const char* mode) {
  // A null path gives null without calling _wfopen. The mode is widened as well, because _wfopen
  // takes both arguments as wide strings.
  return path ? _wfopen(widen_utf8(path).c_str(), widen_utf8(mode).c_str()) : nullptr;
}

bool list_folder(const char* folder, std::vector<std::string>& names) {
  names.clear();
  if (!folder) return false;
  WIN32_FIND_DATAW found;
  // The pattern folder\* matches every entry of the folder. A missing or unreadable folder gives
  // INVALID_HANDLE_VALUE and false, with `names` already emptied.
  HANDLE search = FindFirstFileW(widen_utf8(std::string(folder) + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = narrow_to_utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

namespace {

// errno for the failure GetLastError reports, as far as callers tell them apart.
void set_errno_from_system() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    default: errno = EIO;
  }
}

bool write_all(HANDLE file, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    DWORD n = 0;
    // WriteFile takes a DWORD count, so the data goes in pieces of at most 1 GiB. A 3 GiB buffer
    // takes at least three calls, and more when a call writes less than it was given.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
    // A call that writes zero bytes counts as a failure; without this test the loop could repeat
    // forever.
    if (!WriteFile(file, bytes, chunk, &n, nullptr) || n == 0) {
      set_errno_from_system();
      return false;
    }
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

// Windows files carry no execute bit: `executable` changes nothing.
int replace_file(const char* path, const void* data, size_t size, bool) {
  // errno starts at 0, so afterwards it holds only what this call set.
  errno = 0;
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return 1;
  }
  const std::wstring target = widen_utf8(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
    return 1;
  }
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on a name that already exists, so a leftover temporary is stepped over:
  // attempt 0 tries target.part-<pid>-0, then -1, and so on up to -99. Any error other than
  // ERROR_FILE_EXISTS ends the call at once.
  for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temporary = target + L".part-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      set_errno_from_system();
      return 1;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  bool ok = write_all(file, data, size);
  // The handle is closed before the move. A failed close sets errno only when the write itself
  // succeeded, so the first error is the one reported.
  if (!CloseHandle(file) && ok) {
    set_errno_from_system();
    ok = false;
  }
  // MOVEFILE_REPLACE_EXISTING puts the finished temporary in the target's place. The target
  // therefore only ever holds its old contents or the complete new ones.
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    set_errno_from_system();
    ok = false;
  }
  if (ok) return 0;
  // DeleteFileW may change the system's error state, so errno is saved around it. Return value 2
  // means a temporary had been created and was removed; 1 means the call failed before any
  // temporary existed.
  const int saved = errno;
  DeleteFileW(temporary.c_str());
  errno = saved;
  return 2;
}
