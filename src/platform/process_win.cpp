/*
 * Answers the process facts through the Win32 module-name and process-memory calls, converting the
 * wide executable path to UTF-8.
 */
#include "platform/process.h"

#include <windows.h>
#include <psapi.h>

#include "platform/wide_path.h"

std::string executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A full buffer may have cut the name short.
    if (length < path.size()) {
      path.resize(length);
      return narrow_to_utf8(path);
    }
    // The buffer doubles from MAX_PATH (260, 520, … 33280); once it holds 32768 characters and is
    // still filled, the path is given up as empty.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

long peak_resident_kb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // PeakWorkingSetSize is in bytes; dividing by 1024 gives KiB, as the POSIX side reports.
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

bool is_path_separator(char c) { return c == '/' || c == '\\'; }
