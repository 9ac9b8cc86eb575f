#pragma once
// Keys of animation tracks. A KeyframeC carries up to four float components
// with their tangents and its tension / continuity / bias and ease settings;
// a FileKeyC names an imported file and maps track time into file time.
//
// Both are written as plain payloads inside a chunk their track opens; the
// flags byte never carries KEY_EDITOR_MARK. Values and tangents live in
// fixed arrays, so keys never allocate after construction.
#include <cstdint>

#include "timeline/time_key.h"

class FileHandleC;

// Key flag bits.
constexpr int32_t KEY_EDITOR_MARK = 0x01;  // editor state, cleared when saved
constexpr int32_t KEY_LINEAR = 0x02;       // straight segment (with a linear or hold end key)
constexpr int32_t KEY_SMOOTH = 0x04;       // tangents from tension, continuity and bias
constexpr int32_t KEY_HOLD = 0x08;         // the value holds until the next key
constexpr int32_t KEY_FILE = 0x10;         // the key is a FileKeyC

constexpr int32_t KEY_MAX_COMPONENTS = 4;

class KeyframeC : public TimeKeyC {
 public:
  // `components` is limited to 0..KEY_MAX_COMPONENTS. New keys are KEY_LINEAR
  // with zero values, tangents and settings.
  explicit KeyframeC(int32_t components = 0);

  KeyframeC* create() const override;
  void copy_from(const EditObjectC* other) override;
  // 27 + 4c bytes: format 2, component count c, c values, int32 time, flags
  // byte, ease in, ease out, tension, continuity, bias. Tangents are derived
  // and never written.
  uint32_t save(ChunkWriterC* writer) override;
  // Formats 1 and 2 read the payload above; any other format reads nothing
  // more. Stored values beyond this key's component count are read and
  // dropped; missing ones keep their current value. Nothing changes unless
  // the whole payload was read.
  uint32_t load(ChunkReaderC* reader) override;

  virtual float get_ease_in() const { return m_f32EaseIn; }
  virtual float get_ease_out() const { return m_f32EaseOut; }
  virtual float get_tension() const { return m_f32Tension; }
  virtual float get_continuity() const { return m_f32Continuity; }
  virtual float get_bias() const { return m_f32Bias; }
  virtual void set_ease_in(float v) { m_f32EaseIn = v; }
  virtual void set_ease_out(float v) { m_f32EaseOut = v; }
  virtual void set_tension(float v) { m_f32Tension = v; }
  virtual void set_continuity(float v) { m_f32Continuity = v; }
  virtual void set_bias(float v) { m_f32Bias = v; }
  // Each copies get_component_count() floats.
  virtual void get_values(float* out) const;
  virtual void set_values(const float* values);
  virtual void get_in_tangent(float* out) const;
  virtual void set_in_tangent(const float* values);
  virtual void get_out_tangent(float* out) const;
  virtual void set_out_tangent(const float* values);

  int32_t get_component_count() const { return m_i32Components; }
  // In-place views of the fixed arrays (KEY_MAX_COMPONENTS floats each;
  // components beyond the count stay zero), for evaluation without copies.
  const float* get_value_array() const { return m_afValues; }
  const float* get_in_tangent_array() const { return m_afInTangent; }
  const float* get_out_tangent_array() const { return m_afOutTangent; }
  float* get_in_tangent_array() { return m_afInTangent; }
  float* get_out_tangent_array() { return m_afOutTangent; }

 private:
  float m_afValues[KEY_MAX_COMPONENTS] = {};
  float m_afInTangent[KEY_MAX_COMPONENTS] = {};
  float m_afOutTangent[KEY_MAX_COMPONENTS] = {};
  int32_t m_i32Components;
  float m_f32EaseIn = 0.0f;
  float m_f32EaseOut = 0.0f;
  float m_f32Tension = 0.0f;
  float m_f32Continuity = 0.0f;
  float m_f32Bias = 0.0f;
};

class FileKeyC : public TimeKeyC {
 public:
  // New keys are KEY_FILE with no file, frame offset 0 and speed 1.
  FileKeyC();

  FileKeyC* create() const override;
  void copy_from(const EditObjectC* other) override;
  // 18 bytes: format 2, int32 time, flags byte, int32 frame offset, float
  // speed, int32 file index (-1: no file). The index comes from the writer
  // (see file_index_map.h).
  uint32_t save(ChunkWriterC* writer) override;
  // Only format 2 is read. A file index other than -1 is registered with the
  // reader's file patches on this key's file slot, so the file stays null
  // until the project loader resolves it; the key must therefore stay alive
  // (owned by its track) until then.
  uint32_t load(ChunkReaderC* reader) override;

  // Not owned.
  virtual void set_file(FileHandleC* file) { m_pFile = file; }
  virtual FileHandleC* get_file() const { return m_pFile; }
  virtual void set_speed(float speed) { m_f32Speed = speed; }
  virtual float get_speed() const { return m_f32Speed; }
  virtual void set_frame_offset(int32_t offset) { m_i32FrameOffset = offset; }
  virtual int32_t get_frame_offset() const { return m_i32FrameOffset; }

 private:
  int32_t m_i32FrameOffset = 0;
  float m_f32Speed = 1.0f;
  FileHandleC* m_pFile = nullptr;
};
