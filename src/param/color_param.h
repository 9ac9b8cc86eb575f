#pragma once
// Colour parameter (r, g, b, a). Its limits are fixed at 0 and 1 per
// channel and clamping is always on, whatever PARAM_CLAMPED says: values are
// clamped when set and track results when read. A loaded colour is kept as
// stored. Chunk after the base: 0x6000 version 1 (four floats).
#include <cstdint>

#include "math/color.h"
#include "param/parameter.h"

class ColorParamC : public ParameterC {
 public:
  // The default is clamped to [0, 1].
  ColorParamC(ParamGroupC* parent, const char* name, const RgbaColorC& value, int32_t id, uint32_t style,
              bool animatable);

  ColorParamC* create() const override;
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override { return PARAM_TYPE_COLOR; }
  // Fixed: the increment reads 1/256 and cannot be changed.
  void set_increment(float) override {}
  float get_increment() const override { return 1.0f / 256.0f; }
  // Writes RgbaColorC (0, 0, 0, 0) and (1, 1, 1, 1); answers true.
  bool get_range(void* out_min, void* out_max) const override;

  virtual void set_value(int32_t time, const RgbaColorC* value);
  virtual void get_value(int32_t time, RgbaColorC* out) const;

 private:
  RgbaColorC m_rValue;
};
