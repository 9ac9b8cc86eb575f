#pragma once
// What an importer is given to reach the project's other imported files: a
// scene names its textures by path, and the context answers the project's
// entry for that file, importing it first when the project lacks it.
#include <cstdint>

#include "plugin/class_key.h"

class FileHandleC;

class ImportContextC {
 public:
  virtual ~ImportContextC() = default;
  // The entry whose file is `path`, among imported files of `family`, found
  // or newly imported; null when there is none and the file cannot be
  // imported.
  virtual FileHandleC* find_or_import(const char* path, ClassFamilyIdC family) = 0;
  // Content in a project's stored form names other entries by their index
  // in the project's file list. The context puts that entry into `slot`
  // once the list is complete (the slot stays valid until then). Without a
  // list to answer from, the slot stays as it is.
  virtual void refer_to_entry(FileHandleC** slot, int32_t index) {
    (void)slot;
    (void)index;
  }
};
