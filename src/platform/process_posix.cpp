/*
 * Answers the process facts from Linux's /proc link to the executable and from getrusage, whose
 * peak resident size Linux gives in KiB.
 */
#include "platform/process.h"

#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

std::string executable_path() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the returned length bounds the text.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

long peak_resident_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool is_path_separator(char c) { return c == '/'; }
