#pragma once
// File parameter: a reference to an imported file (a FileHandleC, never
// owned) plus a mapping from effect time to file time, either static
// (frame offset and speed of the parameter) or from a file track whose keys
// each carry a file, an offset and a speed. A family and a class filter say
// which importables the parameter accepts.
//
// Chunks after the base (which carries no track), version 1:
//   0x8002  the file track's chunks; written only when the track has keys
//   0x8000  int32 file index (-1: none), uint32 family filter, class filter
//           (two uint32); written only when a file is set
//   0x8001  int32 frame offset, float speed; written only when a file is set
// The saved index comes from the writer (file_index_map.h); a loaded index
// is registered with the reader's file patches on this parameter's file
// slot, so the file stays null until the project loader resolves it.
#include <cstdint>

#include "param/parameter.h"
#include "plugin/class_key.h"

class FileHandleC;
class FileKeyC;
class TimeBaseC;

class FileParamC : public ParameterC {
 public:
  FileParamC(ParamGroupC* parent, const char* name, ClassFamilyIdC family_filter, ClassKeyC class_filter,
             int32_t id, uint32_t style, bool animatable);

  FileParamC* create() const override;
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override { return PARAM_TYPE_FILE; }
  // Fixed: the increment reads 1.
  void set_increment(float) override {}
  float get_increment() const override { return 1.0f; }
  // No limits: false, nothing written.
  bool get_range(void*, void*) const override { return false; }

  // Stores `file` when it passes the filters, else null. An animated
  // parameter also writes `file` (unfiltered) into its key at `time`,
  // adding the key when missing. Notifies the group.
  virtual void set_file(int32_t time, FileHandleC* file);
  // File and file time at `time`: from the track when animated with keys,
  // else the stored file and truncate((time + offset) * speed). Either
  // output may be null.
  virtual void get_file(int32_t time, FileHandleC** out_file, int32_t* out_file_time) const;
  virtual FileHandleC* get_file_at(int32_t time) const;
  virtual ClassFamilyIdC get_family_filter() const { return m_rFamilyFilter; }
  virtual ClassKeyC get_class_filter() const { return m_rClassFilter; }
  virtual void set_family_filter(ClassFamilyIdC family) { m_rFamilyFilter = family; }
  virtual void set_class_filter(ClassKeyC key) { m_rClassFilter = key; }
  // Animated: into the key at `time` (added when missing); static: the
  // parameter's own field. Notifies the group.
  virtual void set_frame_offset(int32_t time, int32_t offset);
  virtual void set_speed(int32_t time, float speed);
  // Animated with keys: the key in force (no wrapping); else the field.
  virtual int32_t get_frame_offset(int32_t time) const;
  virtual float get_speed(int32_t time) const;
  // The importable's duration divided by the speed in force, truncated; -1
  // without a file or importable.
  virtual int32_t get_file_duration(int32_t time, TimeBaseC* time_base) const;
  // The importable's start / end label; 0 without a file or importable.
  virtual float get_file_start(int32_t time, TimeBaseC* time_base) const;
  virtual float get_file_end(int32_t time, TimeBaseC* time_base) const;
  // Notifies the group when the parameter uses `file`: animated, at the
  // time of the first key holding it; static, at time 0.
  virtual void file_changed(FileHandleC* file);
  // Adds one use to every file the parameter refers to.
  virtual void update_files();

  // Whether `file` would be kept by set_file.
  bool accepts(const FileHandleC* file) const;

 private:
  void copy_fields(const FileParamC* other);
  // The file key at `time` of an animated parameter, added when missing;
  // null when static or without a file track.
  FileKeyC* file_key_for_write(int32_t time);

  FileHandleC* m_pFile = nullptr;
  ClassFamilyIdC m_rFamilyFilter;
  ClassKeyC m_rClassFilter;
  int32_t m_i32FrameOffset = 0;
  float m_f32Speed = 1.0f;
};
