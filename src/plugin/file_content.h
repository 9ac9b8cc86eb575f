#pragma once
// Implemented next to ImportableC by importables that keep their whole source
// file inside the project. Through it an authoring tool writes the file back
// out, and re-imports it from another place under the name it had: the
// stored name is part of the project, the place it was read from is not.
#include <cstdint>
#include <vector>

class FileContentC {
 public:
  virtual ~FileContentC() = default;
  // The file as it was on disk when imported; false when none is held (an
  // entry whose import or load failed).
  virtual bool get_file_content(std::vector<uint8_t>& bytes) const = 0;
  // Replaces the stored file name; the content stays.
  virtual void set_file_name(const char* name) = 0;
};
