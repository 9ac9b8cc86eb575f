#pragma once
// Keys of the scene tracks. Every key has a time in scene ticks; vector,
// float and rotation keys add ease and tension / continuity / bias, morph
// keys seven spline coefficients and a weight per morph target. Tangents and
// rotation values are derived by the track's prepare and never stored.
//
// Each key reads and writes its own payload (the key chunk's content): a
// format byte, then the fields. A key whose format byte is unknown stays at
// its defaults.
#include <cstdint>
#include <utility>
#include <vector>

#include "math/quaternion.h"
#include "math/vec.h"

class ChunkReaderC;
class ChunkWriterC;

class AsxKeyC {
 public:
  virtual ~AsxKeyC() = default;
  int32_t get_time() const { return m_i32Time; }
  void set_time(int32_t time) { m_i32Time = time; }

  virtual uint32_t save(ChunkWriterC* writer) const = 0;
  // `payload_size` is the key chunk's payload, which bounds counted lists.
  virtual uint32_t load(ChunkReaderC* reader, uint32_t payload_size) = 0;

 private:
  int32_t m_i32Time = 0;
};

// Ease and tension / continuity / bias, shared by the spline keys.
class AsxTcbKeyC : public AsxKeyC {
 public:
  float get_ease_in() const { return m_f32EaseIn; }
  float get_ease_out() const { return m_f32EaseOut; }
  float get_tension() const { return m_f32Tension; }
  float get_continuity() const { return m_f32Continuity; }
  float get_bias() const { return m_f32Bias; }
  void set_ease_in(float v) { m_f32EaseIn = v; }
  void set_ease_out(float v) { m_f32EaseOut = v; }
  void set_tension(float v) { m_f32Tension = v; }
  void set_continuity(float v) { m_f32Continuity = v; }
  void set_bias(float v) { m_f32Bias = v; }

 protected:
  // Time, then the five floats above: the tail every spline key stores.
  uint32_t save_tail(ChunkWriterC* writer) const;
  uint32_t load_tail(ChunkReaderC* reader);

 private:
  float m_f32EaseIn = 0.0f;
  float m_f32EaseOut = 0.0f;
  float m_f32Tension = 0.0f;
  float m_f32Continuity = 0.0f;
  float m_f32Bias = 0.0f;
};

// A spline key of N float components with its two tangents.
template <int N>
class AsxValueKeyC : public AsxTcbKeyC {
 public:
  static constexpr int COMPONENTS = N;
  const float* get_value_array() const { return m_af32Value; }
  float* get_value_array() { return m_af32Value; }
  const float* get_in_tangent_array() const { return m_af32InTangent; }
  float* get_in_tangent_array() { return m_af32InTangent; }
  const float* get_out_tangent_array() const { return m_af32OutTangent; }
  float* get_out_tangent_array() { return m_af32OutTangent; }

 private:
  float m_af32Value[N] = {};
  float m_af32InTangent[N] = {};
  float m_af32OutTangent[N] = {};
};

class AsxVectorKeyC : public AsxValueKeyC<3> {
 public:
  Vec3C get_value() const { return to_vec(get_value_array()); }
  Vec3C get_in_tangent() const { return to_vec(get_in_tangent_array()); }
  Vec3C get_out_tangent() const { return to_vec(get_out_tangent_array()); }
  void set_value(const Vec3C& v) { from_vec(v, get_value_array()); }
  void set_in_tangent(const Vec3C& v) { from_vec(v, get_in_tangent_array()); }
  void set_out_tangent(const Vec3C& v) { from_vec(v, get_out_tangent_array()); }

  // Format 1: value x, y, z, time, ease in, ease out, T, C, B (37 bytes).
  uint32_t save(ChunkWriterC* writer) const override;
  uint32_t load(ChunkReaderC* reader, uint32_t payload_size) override;

 private:
  static Vec3C to_vec(const float* a) { return {a[0], a[1], a[2]}; }
  static void from_vec(const Vec3C& v, float* a) {
    a[0] = v.x;
    a[1] = v.y;
    a[2] = v.z;
  }
};

class AsxFloatKeyC : public AsxValueKeyC<1> {
 public:
  float get_value() const { return get_value_array()[0]; }
  float get_in_tangent() const { return get_in_tangent_array()[0]; }
  float get_out_tangent() const { return get_out_tangent_array()[0]; }
  void set_value(float v) { get_value_array()[0] = v; }
  void set_in_tangent(float v) { get_in_tangent_array()[0] = v; }
  void set_out_tangent(float v) { get_out_tangent_array()[0] = v; }

  // Format 1: value, time, ease in, ease out, T, C, B (29 bytes).
  uint32_t save(ChunkWriterC* writer) const override;
  uint32_t load(ChunkReaderC* reader, uint32_t payload_size) override;
};

class AsxRotKeyC : public AsxTcbKeyC {
 public:
  const QuaternionC& get_value() const { return m_qValue; }
  const QuaternionC& get_in_tangent() const { return m_qInTangent; }
  const QuaternionC& get_out_tangent() const { return m_qOutTangent; }
  const Vec3C& get_axis() const { return m_vAxis; }
  float get_angle() const { return m_f32Angle; }
  int32_t get_revolutions() const { return m_i32Revolutions; }
  void set_value(const QuaternionC& q) { m_qValue = q; }
  void set_in_tangent(const QuaternionC& q) { m_qInTangent = q; }
  void set_out_tangent(const QuaternionC& q) { m_qOutTangent = q; }
  void set_axis(const Vec3C& axis) { m_vAxis = axis; }
  void set_angle(float radians) { m_f32Angle = radians; }
  void set_revolutions(int32_t turns) { m_i32Revolutions = turns; }

  // Format 2: axis x, y, z, angle, revolutions, time, ease in, ease out, T,
  // C, B (45 bytes); format 1 (read only) lacks the revolutions.
  uint32_t save(ChunkWriterC* writer) const override;
  uint32_t load(ChunkReaderC* reader, uint32_t payload_size) override;

 private:
  QuaternionC m_qValue;
  QuaternionC m_qInTangent;
  QuaternionC m_qOutTangent;
  Vec3C m_vAxis;
  float m_f32Angle = 0.0f;
  int32_t m_i32Revolutions = 0;
};

class AsxMorphKeyC : public AsxKeyC {
 public:
  static constexpr int COEFFICIENTS = 7;
  // c1..c7 as indices 0..6: c1 acts as tension at the ends, c4/c5 shape the
  // incoming side, c6/c7 the outgoing side; c2 and c3 are only carried.
  float get_coefficient(int i) const { return i >= 0 && i < COEFFICIENTS ? m_af32Coefficients[i] : 0.0f; }
  void set_coefficient(int i, float v) {
    if (i >= 0 && i < COEFFICIENTS) m_af32Coefficients[i] = v;
  }
  const std::vector<float>& get_weights() const { return m_rWeights; }
  void set_weights(std::vector<float> weights) { m_rWeights = std::move(weights); }

  // Format 1: time, c1..c7, weight count (uint16), weights. More than 65535
  // weights are cut on save.
  uint32_t save(ChunkWriterC* writer) const override;
  uint32_t load(ChunkReaderC* reader, uint32_t payload_size) override;

 private:
  float m_af32Coefficients[COEFFICIENTS] = {};
  std::vector<float> m_rWeights;
};
