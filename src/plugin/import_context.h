#pragma once
// What an importer is given about the production it imports into: the
// project's other imported files (a scene names its textures by path, and
// the context answers the project's entry for that file, importing it first
// when the project lacks it), the timing scene keys convert with, the
// answers an editor would ask its user for, and where warnings go.
// Everything an import depends on comes from here, so two imports in one
// process never see each other's leftovers.
#include <cstdint>

#include "plugin/class_key.h"

class FileHandleC;
class TimeBaseC;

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
  // The timing of the production the file goes into: animated scene values
  // become keys at these ticks. Null when none is known; the importer then
  // warns and uses the default timing.
  virtual const TimeBaseC* get_time_base() const { return nullptr; }
  // Re-importing a scene over one that has nodes: REIMPORT_TAKE_FILE takes
  // the custom attributes from the file, REIMPORT_KEEP keeps the old ones by
  // node name (what happens with no one to ask).
  enum ReimportE : int32_t { REIMPORT_TAKE_FILE = 1, REIMPORT_KEEP = 2 };
  virtual ReimportE answer_reimport() { return REIMPORT_KEEP; }
  // Where an importer's warnings go; by default a "Warning" message box (or
  // the host's message sink).
  virtual void warn(const char* text);
};
