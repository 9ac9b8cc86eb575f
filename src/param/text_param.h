#pragma once
// Text parameter: a string, never animated, without limits. Chunk after the
// base (which carries no track): 0x7000 version 1 holding the text, cut to
// 1024 bytes when saved.
#include <cstdint>
#include <string>

#include "param/parameter.h"

class TextParamC : public ParameterC {
 public:
  TextParamC(ParamGroupC* parent, const char* name, const char* value, int32_t id, uint32_t style);

  TextParamC* create() const override;
  void copy_from(const EditObjectC* other) override;
  void restore_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  int32_t get_type() const override { return PARAM_TYPE_TEXT; }
  // Fixed: the increment reads 1.
  void set_increment(float) override {}
  float get_increment() const override { return 1.0f; }
  // No limits: false, nothing written.
  bool get_range(void*, void*) const override { return false; }

  // Stores the text (null: empty) and notifies the group.
  virtual void set_value(int32_t time, const char* value);
  // When `buffer` is non-null and `size` positive, copies like strncpy: at
  // most `size` bytes, zero-padded, unterminated when the text fills them.
  // Never writes past `size`. Returns the internal text either way.
  virtual const char* get_value(int32_t time, char* buffer, int32_t size) const;

 private:
  std::string m_sValue;
};
