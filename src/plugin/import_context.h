#pragma once
// What an importer is given to reach the project's other imported files: a
// scene names its textures by path, and the context answers the project's
// entry for that file, importing it first when the project lacks it.
#include "plugin/class_key.h"

class FileHandleC;

class ImportContextC {
 public:
  virtual ~ImportContextC() = default;
  // The entry whose file is `path`, among imported files of `family`, found
  // or newly imported; null when there is none and the file cannot be
  // imported.
  virtual FileHandleC* find_or_import(const char* path, ClassFamilyIdC family) = 0;
};
