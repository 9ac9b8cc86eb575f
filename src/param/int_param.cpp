/*
 * Implements the integer parameter. Values, clamping and the base chunk follow the float
 * parameter's pattern, except that stored track values are converted through float. It also keeps
 * a list of labels sorted by value with one entry per value. set_label is the single insertion
 * point, used both by add_label and by load. save writes the value chunk and then one label chunk
 * per entry in sorted order. Because load reinserts labels through set_label, the list is sorted
 * and free of duplicates whatever order the chunks arrive in.
 */
#include "param/int_param.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_key.h"
#include "param/anim_track.h"

namespace {
// Payload: four int32 in the order value, increment, min, max.
constexpr uint32_t CHUNK_VALUE = 0x2000;
// Repeats once per label, carrying the name and then the int32 value.
constexpr uint32_t CHUNK_LABEL = 0x2001;
// Names longer than this are cut when saved.
constexpr size_t LABEL_LIMIT = 255;
}  // namespace

IntParamC::IntParamC(ParamGroupC* parent, const char* name, int32_t value, int32_t id, uint32_t style,
                     bool animatable, int32_t min, int32_t max, int32_t increment)
    : ParameterC(parent, name, id, style, animatable, KEY_TYPE_INT),
      m_i32Value(value),
      m_i32Increment(increment),
      m_i32Min(min),
      m_i32Max(max) {
  // Equal limits mean unclamped; min 0, max 10 turns a default of 12 into 10.
  set_clamped(min != max);
  if (is_clamped()) m_i32Value = clamp_component(m_i32Value, m_i32Min, m_i32Max);
}

// Prototype limits are both 0, so it starts unclamped, with an increment of 1.
IntParamC* IntParamC::create() const { return new IntParamC(nullptr, "", 0, 0, 0, false, 0, 0, 1); }

void IntParamC::copy_fields(const IntParamC* other) {
  m_i32Value = other->m_i32Value;
  m_i32Increment = other->m_i32Increment;
  m_i32Min = other->m_i32Min;
  m_i32Max = other->m_i32Max;
  // The whole label list is copied, so later label edits on either side stay separate.
  m_rLabels = other->m_rLabels;
}

void IntParamC::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  copy_fields(static_cast<const IntParamC*>(other));
}

void IntParamC::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  copy_fields(static_cast<const IntParamC*>(other));
}

// 2.7 becomes 2 and -2.7 becomes -2.
void IntParamC::set_increment(float increment) { m_i32Increment = truncate_to_int32(increment); }

// Integer limits are converted to float, so the caller must pass float buffers.
bool IntParamC::get_range(void* out_min, void* out_max) const {
  *static_cast<float*>(out_min) = static_cast<float>(m_i32Min);
  *static_cast<float*>(out_max) = static_cast<float>(m_i32Max);
  return is_clamped();
}

void IntParamC::set_range(int32_t min, int32_t max) {
  m_i32Min = min;
  m_i32Max = max;
  set_clamped(min != max);
}

void IntParamC::set_label(int32_t value, const std::string& name) {
  // Linear search for the first label whose value is at least `value`. With labels 0, 1, 3,
  // set_label(2, "x") lands before 3, giving 0, 1, 2, 3, while set_label(1, "y") renames the
  // existing entry.
  auto it = std::find_if(m_rLabels.begin(), m_rLabels.end(), [&](const LabelC& l) { return l.m_i32Value >= value; });
  if (it != m_rLabels.end() && it->m_i32Value == value) {
    it->m_sName = name;
  } else {
    m_rLabels.insert(it, LabelC{value, name});
  }
}

// A null name is stored as an empty string.
void IntParamC::add_label(int32_t value, const char* name) { set_label(value, name ? name : ""); }

const char* IntParamC::get_label_name(int index) const {
  // The pointer is into the stored string and is invalidated when that label is renamed or the
  // list changes.
  return index >= 0 && index < get_label_count() ? m_rLabels[static_cast<size_t>(index)].m_sName.c_str() : nullptr;
}

int32_t IntParamC::get_label_value(int index) const {
  // 0 is also a legal label value, so check the index against get_label_count first.
  return index >= 0 && index < get_label_count() ? m_rLabels[static_cast<size_t>(index)].m_i32Value : 0;
}

void IntParamC::remove_label(int32_t value) {
  // The order of the remaining labels is kept.
  std::erase_if(m_rLabels, [&](const LabelC& l) { return l.m_i32Value == value; });
}

void IntParamC::set_value(int32_t time, const int32_t* value) {
  m_i32Value = is_clamped() ? clamp_component(*value, m_i32Min, m_i32Max) : *value;
  // The integer is stored in the key's first float component; the other components are zero.
  const float stored[KEY_MAX_COMPONENTS] = {static_cast<float>(m_i32Value)};
  write_animated(time, stored);
  notify(time);
}

void IntParamC::get_value(int32_t time, int32_t* out) const {
  if (!uses_track()) {
    *out = m_i32Value;
    return;
  }
  int32_t v = 0;
  // The track value is clamped after it is read, just as set_value clamps before storing.
  get_track()->get_int_value(&v, time);
  *out = is_clamped() ? clamp_component(v, m_i32Min, m_i32Max) : v;
}

uint32_t IntParamC::save(ChunkWriterC* writer) {
  save_base(writer, true);
  writer->begin_chunk(CHUNK_VALUE, 1);
  writer->write_i32(m_i32Value);
  writer->write_i32(m_i32Increment);
  writer->write_i32(m_i32Min);
  writer->write_i32(m_i32Max);
  writer->end_chunk();
  // Labels are written in sorted order, one chunk each.
  for (const LabelC& label : m_rLabels) {
    writer->begin_chunk(CHUNK_LABEL, 1);
    writer->write_string(label.m_sName, LABEL_LIMIT);
    writer->write_i32(label.m_i32Value);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t IntParamC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, true); }},
                              {CHUNK_VALUE, {1},
                               [&](uint32_t) {
                                 int32_t v[4] = {};
                                 const uint32_t status = reader->read(v, sizeof v);
                                 if (status != STATUS_OK) return status;
                                 m_i32Value = v[0];
                                 m_i32Increment = v[1];
                                 m_i32Min = v[2];
                                 m_i32Max = v[3];
                                 return STATUS_OK;
                               }},
                              {CHUNK_LABEL, {1}, [&](uint32_t) {
                                 // A label is added only when its value reads fully. Going through
                                 // set_label keeps the list sorted and merges a repeated value
                                 // into one entry, with the later name winning.
                                 std::string name;
                                 int32_t value = 0;
                                 reader->read_string(name);
                                 const uint32_t status = reader->read_i32(value);
                                 if (status == STATUS_OK) set_label(value, name);
                                 return status;
                               },
                               CHUNK_REPEATS}});
}
