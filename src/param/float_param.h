#pragma once
// Float parameter: one component, limits and an editor increment.
// Chunk after the base: 0x3000 version 1 (value, increment, min, max).
#include <cstdint>

#include "param/parameter.h"

class FloatParamC : public ParameterC {
 public:
  // PARAM_CLAMPED is set when min and max differ; the default is clamped then.
  FloatParamC(ParamGroupC* parent, const char* name, float value, int32_t id, uint32_t style, bool animatable,
              float min, float max, float increment);

  FloatParamC* create() const override;
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override { return PARAM_TYPE_FLOAT; }
  void set_increment(float increment) override { m_f32Increment = increment; }
  float get_increment() const override { return m_f32Increment; }
  // Writes floats.
  bool get_range(void* out_min, void* out_max) const override;

  // Stores the limits and sets PARAM_CLAMPED when they differ, clears it
  // when they are equal; the value is left as it is.
  virtual void set_range(float min, float max);
  virtual float get_min() const { return m_f32Min; }
  virtual float get_max() const { return m_f32Max; }
  virtual void set_value(int32_t time, const float* value);
  virtual void get_value(int32_t time, float* out) const;

 private:
  void copy_fields(const FloatParamC* other);

  float m_f32Value;
  float m_f32Min;
  float m_f32Max;
  float m_f32Increment;
};
