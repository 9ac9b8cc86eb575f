/*
 * Shared implementation of 2-D and 3-D vector parameters. VectorKindC maps each vector type to its
 * component count, type code, key type and chunk id, and converts vectors to and from float
 * arrays. Clamping, track writes and reads, and persistence therefore all work on flat floats.
 * Setting a value clamps and stores it, writes it into the key at that time when animated, and
 * notifies the group. Reading answers the stored value unless the track is in use. Only Vec2C and
 * Vec3C are instantiated, at the end of the file.
 */
#include "param/vector_param.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_key.h"
#include "param/anim_track.h"

namespace {

// Per-type facts and component access (the vectors are plain named fields).
template <typename VecT>
struct VectorKindC;

template <>
struct VectorKindC<Vec2C> {
  static constexpr int N = 2;
  static constexpr int32_t TYPE = PARAM_TYPE_VECTOR2;
  static constexpr int32_t KEY_TYPE = KEY_TYPE_VECTOR2;
  // Chunk id of the 2-D value chunk; the 3-D kind uses 0x5000.
  static constexpr uint32_t CHUNK = 0x4000;
  static void to_floats(const Vec2C& v, float* f) {
    f[0] = v.x;
    f[1] = v.y;
  }
  static Vec2C from_floats(const float* f) { return {f[0], f[1]}; }
};

template <>
struct VectorKindC<Vec3C> {
  static constexpr int N = 3;
  static constexpr int32_t TYPE = PARAM_TYPE_VECTOR3;
  static constexpr int32_t KEY_TYPE = KEY_TYPE_VECTOR3;
  static constexpr uint32_t CHUNK = 0x5000;
  static void to_floats(const Vec3C& v, float* f) {
    f[0] = v.x;
    f[1] = v.y;
    f[2] = v.z;
  }
  static Vec3C from_floats(const float* f) { return {f[0], f[1], f[2]}; }
};

}  // namespace

template <typename VecT>
VectorParamBaseC<VecT>::VectorParamBaseC(ParamGroupC* parent, const char* name, const VecT& value, int32_t id,
                                         uint32_t style, bool animatable, const VecT& min, const VecT& max,
                                         float increment)
    : ParameterC(parent, name, id, style, animatable, VectorKindC<VecT>::KEY_TYPE),
      m_rValue(value),
      m_rMin(min),
      m_rMax(max),
      m_f32Increment(increment) {
  // Clamping is on only when the limit vectors differ. For example, with min (0,0), max (1,1) and
  // default (2,-1), the stored value becomes (1,0). Equal limits, as create() gives, leave
  // clamping off.
  set_clamped(!(min == max));
  if (is_clamped()) m_rValue = clamped(m_rValue);
}

template <typename VecT>
VecT VectorParamBaseC<VecT>::clamped(const VecT& v) const {
  using K = VectorKindC<VecT>;
  float f[K::N], lo[K::N], hi[K::N];
  K::to_floats(v, f);
  K::to_floats(m_rMin, lo);
  K::to_floats(m_rMax, hi);
  // Each component is clamped on its own by clamp_component, so a NaN component becomes its lower
  // limit.
  for (int i = 0; i < K::N; ++i) f[i] = clamp_component(f[i], lo[i], hi[i]);
  return K::from_floats(f);
}

template <typename VecT>
void VectorParamBaseC<VecT>::copy_fields(const VectorParamBaseC* other) {
  m_rValue = other->m_rValue;
  m_rMin = other->m_rMin;
  m_rMax = other->m_rMax;
  m_f32Increment = other->m_f32Increment;
}

template <typename VecT>
void VectorParamBaseC<VecT>::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  copy_fields(static_cast<const VectorParamBaseC*>(other));
}

template <typename VecT>
void VectorParamBaseC<VecT>::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  copy_fields(static_cast<const VectorParamBaseC*>(other));
}

template <typename VecT>
int32_t VectorParamBaseC<VecT>::get_type() const {
  return VectorKindC<VecT>::TYPE;
}

template <typename VecT>
bool VectorParamBaseC<VecT>::get_range(void* out_min, void* out_max) const {
  *static_cast<VecT*>(out_min) = m_rMin;
  *static_cast<VecT*>(out_max) = m_rMax;
  // The limits are written even when clamping is off; the return value alone says whether they
  // apply.
  return is_clamped();
}

template <typename VecT>
void VectorParamBaseC<VecT>::set_range(const VecT& min, const VecT& max) {
  m_rMin = min;
  m_rMax = max;
  // The stored value is not re-clamped, so it may lie outside the new limits until the next
  // set_value.
  set_clamped(!(min == max));
}

template <typename VecT>
void VectorParamBaseC<VecT>::set_value(int32_t time, const VecT* value) {
  // The stored value is always updated; the track is written in addition, through write_animated,
  // only when the parameter is animated.
  m_rValue = is_clamped() ? clamped(*value) : *value;
  // Zero-filled to KEY_MAX_COMPONENTS, so the components past N are 0.
  float stored[KEY_MAX_COMPONENTS] = {};
  VectorKindC<VecT>::to_floats(m_rValue, stored);
  write_animated(time, stored);
  notify(time);
}

template <typename VecT>
void VectorParamBaseC<VecT>::get_value(int32_t time, VecT* out) const {
  // A static parameter, or one whose track has no keys, returns the stored value, which was
  // clamped when it was set.
  if (!uses_track()) {
    *out = m_rValue;
    return;
  }
  float v[KEY_MAX_COMPONENTS] = {};
  get_track()->evaluate(v, time);
  const VecT result = VectorKindC<VecT>::from_floats(v);
  *out = is_clamped() ? clamped(result) : result;
}

template <typename VecT>
uint32_t VectorParamBaseC<VecT>::save(ChunkWriterC* writer) {
  using K = VectorKindC<VecT>;
  // The base chunk of a vector parameter carries the track.
  save_base(writer, true);
  float f[K::N];
  writer->begin_chunk(K::CHUNK, 1);
  K::to_floats(m_rValue, f);
  // The payload is value, increment, min and max in that order: 7 floats for 2-D and 10 for 3-D.
  writer->write(f, sizeof f);
  writer->write_f32(m_f32Increment);
  K::to_floats(m_rMin, f);
  writer->write(f, sizeof f);
  K::to_floats(m_rMax, f);
  writer->write(f, sizeof f);
  writer->end_chunk();
  return writer->get_status();
}

template <typename VecT>
uint32_t VectorParamBaseC<VecT>::load(ChunkReaderC* reader) {
  using K = VectorKindC<VecT>;
  return read_chunks(reader, {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, true); }},
                              {K::CHUNK, {1}, [&](uint32_t) {
                                 // The whole payload is read at once. For 3-D, the value is
                                 // f[0..2], the increment f[3], min f[4..6] and max f[7..9].
                                 float f[3 * K::N + 1];
                                 const uint32_t status = reader->read(f, sizeof f);
                                 if (status != STATUS_OK) return status;
                                 m_rValue = K::from_floats(f);
                                 m_f32Increment = f[K::N];
                                 m_rMin = K::from_floats(f + K::N + 1);
                                 // Neither PARAM_CLAMPED nor the value is recomputed from the
                                 // loaded limits; the flag comes from the base chunk as stored.
                                 m_rMax = K::from_floats(f + 2 * K::N + 1);
                                 return STATUS_OK;
                               }}});
}

// Explicit instantiations that match the extern declarations in the header, so other files use
// these definitions.
template class VectorParamBaseC<Vec2C>;
template class VectorParamBaseC<Vec3C>;

Vec2ParamC* Vec2ParamC::create() const {
  // An unparented instance with equal zero limits, so clamping is off.
  return new Vec2ParamC(nullptr, "", Vec2C(), 0, 0, false, Vec2C(), Vec2C());
}

Vec3ParamC* Vec3ParamC::create() const {
  return new Vec3ParamC(nullptr, "", Vec3C(), 0, 0, false, Vec3C(), Vec3C());
}
