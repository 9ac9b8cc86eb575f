#pragma once
// Integer parameter with optional value labels, which turn it into a choice
// list (0 "Fill", 1 "Lines", 2 "Points"). Its track has one component and
// hold keys when the editor adds them; track values are truncated toward
// zero before clamping.
//
// Chunks after the base: 0x2000 version 1 (int32 value, increment, min,
// max), then one 0x2001 version 1 per label (name cut to 255, int32 value).
#include <cstdint>
#include <string>
#include <vector>

#include "param/parameter.h"

class IntParamC : public ParameterC {
 public:
  // PARAM_CLAMPED is set when min and max differ; the default is clamped then.
  IntParamC(ParamGroupC* parent, const char* name, int32_t value, int32_t id, uint32_t style, bool animatable,
            int32_t min, int32_t max, int32_t increment);

  IntParamC* create() const override;
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override { return PARAM_TYPE_INT; }
  // Truncates toward zero.
  void set_increment(float increment) override;
  float get_increment() const override { return static_cast<float>(m_i32Increment); }
  // Writes floats.
  bool get_range(void* out_min, void* out_max) const override;

  // Stores the limits and sets PARAM_CLAMPED when they differ, clears it
  // when they are equal; the value is left as it is.
  virtual void set_range(int32_t min, int32_t max);
  virtual int32_t get_min() const { return m_i32Min; }
  virtual int32_t get_max() const { return m_i32Max; }
  virtual void clear_labels() { m_rLabels.clear(); }
  // Renames the entry with this value, or inserts it before the first entry
  // with a larger value (labels stay sorted, one per value).
  virtual void set_label(int32_t value, const std::string& name);
  virtual void add_label(int32_t value, const char* name);
  virtual int get_label_count() const { return static_cast<int>(m_rLabels.size()); }
  // Valid for 0 <= index < get_label_count(); outside: null and 0.
  virtual const char* get_label_name(int index) const;
  virtual int32_t get_label_value(int index) const;
  virtual void remove_label(int32_t value);
  virtual void set_value(int32_t time, const int32_t* value);
  virtual void get_value(int32_t time, int32_t* out) const;

 private:
  struct LabelC {
    int32_t m_i32Value;
    std::string m_sName;
  };
  void copy_fields(const IntParamC* other);

  int32_t m_i32Value;
  int32_t m_i32Increment;
  int32_t m_i32Min;
  int32_t m_i32Max;
  std::vector<LabelC> m_rLabels;
};
