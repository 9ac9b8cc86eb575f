#pragma once
// Files by UTF-8 name on every system: on Windows through the wide API, so a
// name outside the ANSI code page still opens.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// fopen with a UTF-8 path; null (errno set) when it cannot be opened.
std::FILE* open_file(const char* path, const char* mode);

// The names in `folder`, without "." and "..", in the system's order; false
// when the folder cannot be read.
bool list_folder(const char* folder, std::vector<std::string>& names);

// The file-name suffix of loadable modules here: ".so", or ".dll" on Windows.
extern const char MODULE_FILE_SUFFIX[];
// The same as a literal, for module names fixed when building.
#ifdef _WIN32
#define KALINDRO_MODULE_SUFFIX ".dll"
#else
#define KALINDRO_MODULE_SUFFIX ".so"
#endif

// Puts `size` bytes in place as the whole file `path`: written to a new file
// beside it that replaces `path` only once complete, so a failure leaves no
// partial file and an earlier one as it was. A replaced file keeps its
// permissions; `executable` lets whoever may read it run it (where files
// carry such a bit). A path naming no regular file is written in place.
// 0 on success; otherwise 1 when no file could be made, 2 when writing,
// closing or the replacing failed, with errno telling why.
int replace_file(const char* path, const void* data, size_t size, bool executable);
