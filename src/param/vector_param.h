#pragma once
// 2-D and 3-D vector parameters: one vector value, componentwise limits
// (clamping is on when the two limit vectors differ) and one float
// increment. Chunk after the base, version 1: 0x4000 (2-D) or 0x5000 (3-D)
// holding value, increment, min, max.
#include <cstdint>

#include "math/vec.h"
#include "param/parameter.h"

// Shared body of the two classes below (instantiated for Vec2C and Vec3C
// only); the concrete classes add create().
template <typename VecT>
class VectorParamBaseC : public ParameterC {
 public:
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override;
  void set_increment(float increment) override { m_f32Increment = increment; }
  float get_increment() const override { return m_f32Increment; }
  // Writes vectors of this parameter's type.
  bool get_range(void* out_min, void* out_max) const override;

  // Stores the limits and sets PARAM_CLAMPED when they differ, clears it
  // when they are equal; the value is left as it is.
  virtual void set_range(const VecT& min, const VecT& max);
  virtual const VecT* get_min() const { return &m_rMin; }
  virtual const VecT* get_max() const { return &m_rMax; }
  virtual void set_value(int32_t time, const VecT* value);
  virtual void get_value(int32_t time, VecT* out) const;

 protected:
  // PARAM_CLAMPED is set when min and max differ; the default is clamped then.
  VectorParamBaseC(ParamGroupC* parent, const char* name, const VecT& value, int32_t id, uint32_t style,
                   bool animatable, const VecT& min, const VecT& max, float increment);

 private:
  void copy_fields(const VectorParamBaseC* other);
  VecT clamped(const VecT& v) const;

  VecT m_rValue;
  VecT m_rMin;
  VecT m_rMax;
  float m_f32Increment;
};

class Vec2ParamC : public VectorParamBaseC<Vec2C> {
 public:
  Vec2ParamC(ParamGroupC* parent, const char* name, const Vec2C& value, int32_t id, uint32_t style, bool animatable,
             const Vec2C& min, const Vec2C& max, float increment = 0.01f)
      : VectorParamBaseC(parent, name, value, id, style, animatable, min, max, increment) {}
  Vec2ParamC* create() const override;
};

class Vec3ParamC : public VectorParamBaseC<Vec3C> {
 public:
  Vec3ParamC(ParamGroupC* parent, const char* name, const Vec3C& value, int32_t id, uint32_t style, bool animatable,
             const Vec3C& min, const Vec3C& max, float increment = 0.01f)
      : VectorParamBaseC(parent, name, value, id, style, animatable, min, max, increment) {}
  Vec3ParamC* create() const override;
};

extern template class VectorParamBaseC<Vec2C>;
extern template class VectorParamBaseC<Vec3C>;
