/*
 * Converts between UTF-8 and UTF-16 with two Win32 calls each way: the first measures the output,
 * the second fills a buffer of exactly that size.
 */
#include "platform/wide_path.h"

#include <windows.h>

std::wstring widen_utf8(const std::string& text) {
  if (text.empty()) return {};
  // An explicit length instead of -1 converts embedded nulls too and keeps a terminator out of the
  // count.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  // A failed measure (0) gives an empty string rather than a negative size.
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

std::string narrow_to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}
