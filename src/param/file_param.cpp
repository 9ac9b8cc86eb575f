/*
 * The parameter holds a file handle, a frame offset and a speed, or reads them from file keys when
 * it is animated. Setters write into the key at the given time, creating one if needed; when there
 * is no file key they write the static fields. Getters read the track whenever uses_track() says
 * so. save writes the base, then the track if it has keys, then the file index, filters and
 * mapping only when a static file is set. load registers the stored index as a reader patch that
 * fills m_pFile later.
 */
#include "param/file_param.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/file_index_map.h"
#include "plugin/imported_file.h"

namespace {
constexpr uint32_t CHUNK_FILE = 0x8000;
constexpr uint32_t CHUNK_MAPPING = 0x8001;
constexpr uint32_t CHUNK_TRACK = 0x8002;
}  // namespace

FileParamC::FileParamC(ParamGroupC* parent, const char* name, ClassFamilyIdC family_filter,
                       ClassKeyC class_filter, int32_t id, uint32_t style, bool animatable)
    : ParameterC(parent, name, id, style, animatable, KEY_TYPE_FILE),
      m_rFamilyFilter(family_filter),
      m_rClassFilter(class_filter) {
  ParameterC::add_flags(PARAM_FILE);
}

FileParamC* FileParamC::create() const {
  return new FileParamC(nullptr, "", ClassFamilyIdC(FAMILY_NONE), ClassKeyC(), 0, 0, false);
}

void FileParamC::copy_fields(const FileParamC* other) {
  m_pFile = other->m_pFile;
  m_rFamilyFilter = other->m_rFamilyFilter;
  m_rClassFilter = other->m_rClassFilter;
  m_i32FrameOffset = other->m_i32FrameOffset;
  m_f32Speed = other->m_f32Speed;
}

void FileParamC::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  copy_fields(static_cast<const FileParamC*>(other));
}

void FileParamC::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  copy_fields(static_cast<const FileParamC*>(other));
}

bool FileParamC::accepts(const FileHandleC* file) const {
  const ImportableC* importable = file ? file->get_importable() : nullptr;
  if (!importable) return false;
  // A null class filter or a FAMILY_NONE family accepts anything; otherwise both must match the
  // importable.
  const bool class_ok = m_rClassFilter.is_null() || m_rClassFilter == importable->get_class_id();
  const bool family_ok =
      m_rFamilyFilter.m_ui32Family == FAMILY_NONE || m_rFamilyFilter == importable->get_family_id();
  return class_ok && family_ok;
}

FileKeyC* FileParamC::file_key_for_write(int32_t time) {
  AnimTrackC* track = get_track();
  if (!is_animated() || !track) return nullptr;
  TimeKeyC* key = track->find_key(time);
  // The key at exactly this time is reused; otherwise add_key makes one. The cast gives null when
  // that key is not a FileKeyC, and the callers then fall back to the static fields.
  if (!key) key = track->add_key(time);
  return dynamic_cast<FileKeyC*>(key);
}

void FileParamC::set_file(int32_t time, FileHandleC* file) {
  if (FileKeyC* key = file_key_for_write(time)) key->set_file(file);
  // The key receives the file as given, but the static field keeps only an accepted file and
  // otherwise becomes null.
  m_pFile = accepts(file) ? file : nullptr;
  notify(time);
}

void FileParamC::get_file(int32_t time, FileHandleC** out_file, int32_t* out_file_time) const {
  if (uses_track()) {
    get_track()->get_file_value(out_file, out_file_time, time);
    return;
  }
  if (out_file) *out_file = m_pFile;
  if (out_file_time) {
    // The sum is formed in 64 bits so that a large time plus an offset cannot overflow before
    // scaling. Example: time 100, offset 20, speed 0.5 gives 60.
    const int64_t local = static_cast<int64_t>(time) + m_i32FrameOffset;
    *out_file_time = truncate_to_int32(static_cast<float>(local) * m_f32Speed);
  }
}

FileHandleC* FileParamC::get_file_at(int32_t time) const {
  FileHandleC* file = nullptr;
  get_file(time, &file, nullptr);
  return file;
}

void FileParamC::set_frame_offset(int32_t time, int32_t offset) {
  if (FileKeyC* key = file_key_for_write(time)) {
    key->set_frame_offset(offset);
  } else {
    m_i32FrameOffset = offset;
  }
  notify(time);
}

void FileParamC::set_speed(int32_t time, float speed) {
  if (FileKeyC* key = file_key_for_write(time)) {
    key->set_speed(speed);
  } else {
    m_f32Speed = speed;
  }
  notify(time);
}

int32_t FileParamC::get_frame_offset(int32_t time) const {
  if (uses_track()) {
    const AnimTrackC* track = get_track();
    // find_key_in_force does not wrap the time. An empty track gives -1, get_key returns null, and
    // the static field is used.
    if (const auto* key = dynamic_cast<const FileKeyC*>(track->get_key(track->find_key_in_force(time)))) {
      return key->get_frame_offset();
    }
  }
  return m_i32FrameOffset;
}

float FileParamC::get_speed(int32_t time) const {
  if (uses_track()) {
    const AnimTrackC* track = get_track();
    if (const auto* key = dynamic_cast<const FileKeyC*>(track->get_key(track->find_key_in_force(time)))) {
      return key->get_speed();
    }
  }
  return m_f32Speed;
}

int32_t FileParamC::get_file_duration(int32_t time, TimeBaseC* time_base) const {
  const FileHandleC* file = get_file_at(time);
  ImportableC* importable = file ? file->get_importable() : nullptr;
  if (!importable) return -1;
  // The importable's duration is divided by the speed. Example: duration 100 at speed 0.5 gives
  // 200, and at speed 2 gives 50. With no file or no importable the result is -1.
  return truncate_to_int32(static_cast<float>(importable->get_duration(time_base)) / get_speed(time));
}

float FileParamC::get_file_start(int32_t time, TimeBaseC* time_base) const {
  const FileHandleC* file = get_file_at(time);
  ImportableC* importable = file ? file->get_importable() : nullptr;
  return importable ? importable->get_start_label(time_base) : 0.0f;
}

float FileParamC::get_file_end(int32_t time, TimeBaseC* time_base) const {
  const FileHandleC* file = get_file_at(time);
  ImportableC* importable = file ? file->get_importable() : nullptr;
  return importable ? importable->get_end_label(time_base) : 0.0f;
}

void FileParamC::file_changed(FileHandleC* file) {
  const AnimTrackC* track = get_track();
  // When animated, only the time of the first key that uses this file is notified, then the method
  // returns. When not animated, only a matching static file triggers a notification at time 0.
  if (is_animated() && track) {
    for (int i = 0; i < track->get_key_count(); ++i) {
      const auto* key = dynamic_cast<const FileKeyC*>(track->get_key(i));
      if (key && key->get_file() == file) {
        notify(key->get_time());
        return;
      }
    }
    return;
  }
  if (m_pFile == file) notify(0);
}

void FileParamC::update_files() {
  if (uses_track()) {
    const AnimTrackC* track = get_track();
    for (int i = 0; i < track->get_key_count(); ++i) {
      const auto* key = dynamic_cast<const FileKeyC*>(track->get_key(i));
      // Each key adds its own reference, so a file used by two keys gains two references.
      if (key && key->get_file()) key->get_file()->add_reference();
    }
    return;
  }
  if (m_pFile) m_pFile->add_reference();
}

uint32_t FileParamC::save(ChunkWriterC* writer) {
  save_base(writer, false);
  // An empty track writes no chunk.
  if (AnimTrackC* track = get_track(); track && track->get_key_count() > 0) {
    writer->begin_chunk(CHUNK_TRACK, 1);
    track->save(writer);
    writer->end_chunk();
  }
  // Without a static file, the filters, offset and speed are not written, so loading keeps the
  // values the constructor set.
  if (m_pFile) {
    writer->begin_chunk(CHUNK_FILE, 1);
    // The index is -1 when the writer carries no index map.
    writer->write_i32(find_file_index(writer, m_pFile));
    write_family_id(writer, m_rFamilyFilter);
    write_class_key(writer, m_rClassFilter);
    writer->end_chunk();
    writer->begin_chunk(CHUNK_MAPPING, 1);
    writer->write_i32(m_i32FrameOffset);
    writer->write_f32(m_f32Speed);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t FileParamC::load(ChunkReaderC* reader) {
  return read_chunks(
      reader,
      {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, false); }},
       {CHUNK_TRACK, {1}, [&](uint32_t) { return get_track() ? get_track()->load(reader) : STATUS_OK; }},
       {CHUNK_FILE, {1},
        [&](uint32_t) {
          int32_t file_index = -1;
          ClassFamilyIdC family;
          ClassKeyC key;
          reader->read_i32(file_index);
          read_family_id(reader, family);
          const uint32_t status = read_class_key(reader, key);
          // Only the status of the last read is checked, and no field changes unless it is ok.
          if (status != STATUS_OK) return status;
          m_rFamilyFilter = family;
          m_rClassFilter = key;
          m_pFile = nullptr;
          // The reader later writes the handle for this index through the patched address; -1
          // leaves the file null.
          if (file_index != -1) reader->add_file_patch(reinterpret_cast<void**>(&m_pFile), file_index);
          return STATUS_OK;
        }},
       {CHUNK_MAPPING, {1}, [&](uint32_t) {
          int32_t offset = 0;
          float speed = 0.0f;
          reader->read_i32(offset);
          const uint32_t status = reader->read_f32(speed);
          // Offset and speed change together and only after both reads succeed.
          if (status != STATUS_OK) return status;
          m_i32FrameOffset = offset;
          m_f32Speed = speed;
          return STATUS_OK;
        }}});
}
