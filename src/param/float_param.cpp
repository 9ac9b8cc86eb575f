/*
 * Implements the one-component float parameter. The constructor and set_range turn on clamping
 * only when min and max differ. set_value clamps the value, keeps it in the field, hands it to
 * write_animated for `time` and then notifies. get_value returns the field unless the track is in
 * use, and clamps a track value on the way out. copy_from and restore_from run the base step
 * first, then copy the four fields. save writes the base chunk followed by one value chunk, and
 * load reads both back at version 1.
 */
#include "param/float_param.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_key.h"
#include "param/anim_track.h"

namespace {
// Payload is four floats in the order value, increment, min, max; load reads them back as one
// 16-byte block in the same order.
constexpr uint32_t CHUNK_VALUE = 0x3000;
}

FloatParamC::FloatParamC(ParamGroupC* parent, const char* name, float value, int32_t id, uint32_t style,
                         bool animatable, float min, float max, float increment)
    : ParameterC(parent, name, id, style, animatable, KEY_TYPE_FLOAT),
      m_f32Value(value),
      m_f32Min(min),
      m_f32Max(max),
      m_f32Increment(increment) {
  // Equal limits mean no limits: with min 0, max 0 the value 5 stays 5, while min 0, max 1 turns
  // it into 1.
  set_clamped(min != max);
  if (is_clamped()) m_f32Value = clamp_component(m_f32Value, m_f32Min, m_f32Max);
}

// Both limits are 0, so the prototype starts unclamped until its fields are copied in.
FloatParamC* FloatParamC::create() const { return new FloatParamC(nullptr, "", 0.0f, 0, 0, false, 0.0f, 0.0f, 0.0f); }

void FloatParamC::copy_fields(const FloatParamC* other) {
  m_f32Value = other->m_f32Value;
  m_f32Min = other->m_f32Min;
  m_f32Max = other->m_f32Max;
  m_f32Increment = other->m_f32Increment;
}

void FloatParamC::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  copy_fields(static_cast<const FloatParamC*>(other));
}

void FloatParamC::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  copy_fields(static_cast<const FloatParamC*>(other));
}

// Both limits are written even when unclamped; only the return value says whether they apply.
bool FloatParamC::get_range(void* out_min, void* out_max) const {
  *static_cast<float*>(out_min) = m_f32Min;
  *static_cast<float*>(out_max) = m_f32Max;
  return is_clamped();
}

void FloatParamC::set_range(float min, float max) {
  m_f32Min = min;
  m_f32Max = max;
  set_clamped(min != max);
}

void FloatParamC::set_value(int32_t time, const float* value) {
  // Only the first component carries the value; the rest of `stored` is zero-initialized.
  m_f32Value = is_clamped() ? clamp_component(*value, m_f32Min, m_f32Max) : *value;
  const float stored[KEY_MAX_COMPONENTS] = {m_f32Value};
  write_animated(time, stored);
  notify(time);
}

void FloatParamC::get_value(int32_t time, float* out) const {
  if (!uses_track()) {
    *out = m_f32Value;
    return;
  }
  // Track values are clamped on read, so a key of 3 under limits 0..1 reads as 1.
  float v = 0.0f;
  get_track()->get_float_value(&v, time);
  *out = is_clamped() ? clamp_component(v, m_f32Min, m_f32Max) : v;
}

uint32_t FloatParamC::save(ChunkWriterC* writer) {
  save_base(writer, true);
  writer->begin_chunk(CHUNK_VALUE, 1);
  writer->write_f32(m_f32Value);
  writer->write_f32(m_f32Increment);
  writer->write_f32(m_f32Min);
  writer->write_f32(m_f32Max);
  writer->end_chunk();
  // The status is the writer's after both chunks, not a per-chunk result.
  return writer->get_status();
}

uint32_t FloatParamC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, true); }},
                              {CHUNK_VALUE, {1}, [&](uint32_t) {
                                 // Fields are assigned only after the whole block reads, so a
                                 // short chunk leaves all four unchanged.
                                 float v[4] = {};
                                 const uint32_t status = reader->read(v, sizeof v);
                                 if (status != STATUS_OK) return status;
                                 m_f32Value = v[0];
                                 m_f32Increment = v[1];
                                 m_f32Min = v[2];
                                 m_f32Max = v[3];
                                 return STATUS_OK;
                               }}});
}
