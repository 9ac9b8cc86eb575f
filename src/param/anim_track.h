#pragma once
// Animation track of a parameter: keys sorted by time (ticks of the effect's
// local clock) and the rules that turn them into a value at any tick.
//
// Float tracks (one to four components) interpolate per key pair: hold keys
// step, linear pairs blend straight, everything else follows a cubic Hermite
// curve whose tangents come from tension / continuity / bias, with per-key
// ease (the arithmetic is math/spline.h). File tracks pick the file of the key in force and map time into it.
// Before the first and after the last key a track holds the end value or
// wraps the time into the key range.
//
// Ownership: the track owns its keys, except an undo copy, which shares the
// keys of its source. Evaluation never changes the track and allocates
// nothing; update_tangents runs after every load and key change.
//
// Robustness: float keys have room for KEY_MAX_COMPONENTS components, so
// evaluate writes at most that many floats whatever a file claims; a key of
// the other kind (a file key in a float track or the reverse) reads as zero
// values / no file instead of being misread.
#include <cstdint>
#include <vector>

#include "param/anim_key.h"
#include "plugin/edit_object.h"
#include "plugin/owned_or_shared.h"

class FileHandleC;
struct RgbaColorC;
struct Vec2C;
struct Vec3C;

// Key types; setting one also sets the component count.
constexpr int32_t KEY_TYPE_NONE = 0;
constexpr int32_t KEY_TYPE_INT = 1;
constexpr int32_t KEY_TYPE_FLOAT = 2;
constexpr int32_t KEY_TYPE_VECTOR2 = 3;
constexpr int32_t KEY_TYPE_VECTOR3 = 4;
constexpr int32_t KEY_TYPE_COLOR = 5;
constexpr int32_t KEY_TYPE_FILE = 6;

// Behaviour outside the key range, separately before and after.
constexpr int32_t RANGE_HOLD = 1;   // 0 and unknown values behave the same
constexpr int32_t RANGE_LOOP = 2;   // wrap the time into the key range
constexpr int32_t RANGE_CYCLE = 3;  // wrap, and make the end tangents cyclic

constexpr uint32_t TRACK_CHUNK_HEAD = 0x1000;
constexpr uint32_t TRACK_CHUNK_KEYFRAME = 0x2000;
constexpr uint32_t TRACK_CHUNK_FILE_KEY = 0x3000;

// Component count of a key type (0 for file and unknown types).
int32_t get_key_type_components(int32_t key_type);

// Float to int32 toward zero, saturating; NaN gives INT32_MIN (the value the
// hardware conversion gives, which parameter clamping then raises to min).
int32_t truncate_to_int32(float value);

class AnimTrackC : public EditObjectC {
 public:
  explicit AnimTrackC(int32_t key_type = KEY_TYPE_NONE);
  ~AnimTrackC() override;
  AnimTrackC(const AnimTrackC&) = delete;
  AnimTrackC& operator=(const AnimTrackC&) = delete;

  // Empty track of the same key type.
  AnimTrackC* create() const override;
  // Deep copy: modes, type, counts and clones of the keys; releases the keys
  // this track owned.
  void copy_from(const EditObjectC* other) override;
  // Takes the other's settings and its key pointers (shared, not cloned);
  // nothing is released: keys that changed hands since the snapshot are the
  // undo recorder's.
  void restore_from(const EditObjectC* other) override;
  // Chunk 0x1000 version 1 (component count, key type, before mode, after
  // mode: a byte each), then one chunk of version 1 per key in list order:
  // 0x3000 for file keys, 0x2000 for float keys.
  uint32_t save(ChunkWriterC* writer) override;
  // Standard chunk loop over the chunks above; keys are appended, then
  // sorted, and the tangents updated. A key that fails to load is dropped and
  // its status returned. Float keys are accepted only by float tracks and
  // file keys only by file tracks; others are skipped. A stored component
  // count above KEY_MAX_COMPONENTS is limited to it.
  uint32_t load(ChunkReaderC* reader) override;

  virtual int get_key_count() const { return static_cast<int>(m_rKeys.size()); }
  // Null out of range.
  virtual TimeKeyC* get_key(int index) const;
  // Removes the key from the list; an attached undo object receives it,
  // otherwise the caller owns it (take it with get_key first). Out of range:
  // nothing.
  virtual void delete_key(int index);
  // First key whose time equals `time`, or null.
  virtual TimeKeyC* find_key(int32_t time) const;
  // New key at `time`, owned by the track: a FileKeyC with the file and
  // speed of the key in force for file tracks, else a KeyframeC holding the
  // track's value at `time`. Flags KEY_HOLD (int tracks), KEY_FILE (file
  // tracks) or KEY_SMOOTH. Then sort, update tangents, tell the undo object.
  virtual TimeKeyC* add_key(int32_t time);
  virtual void set_before_mode(int32_t mode) { m_i32BeforeMode = mode; }
  virtual void set_after_mode(int32_t mode) { m_i32AfterMode = mode; }
  virtual int32_t get_before_mode() const { return m_i32BeforeMode; }
  virtual int32_t get_after_mode() const { return m_i32AfterMode; }
  // Ascending time; keys of equal time keep their list order.
  virtual void sort_keys();
  // Recomputes every tangent of a float track with two keys or more.
  virtual void update_tangents();
  // File of the key in force at `time` and the file time
  // truncate((time - key time + key frame offset) * key speed), with the
  // time wrapped as evaluate wraps it. Null and 0 without keys. Either
  // output may be null.
  virtual void get_file_value(FileHandleC** out_file, int32_t* out_file_time, int32_t time) const;
  // Typed views of evaluate; get_int_value truncates toward zero.
  virtual void get_color_value(RgbaColorC* out, int32_t time) const;
  virtual void get_vector3_value(Vec3C* out, int32_t time) const;
  virtual void get_vector2_value(Vec2C* out, int32_t time) const;
  virtual void get_float_value(float* out, int32_t time) const;
  virtual void get_int_value(int32_t* out, int32_t time) const;
  // Writes get_component_count() floats (never more than
  // KEY_MAX_COMPONENTS): zeros without keys.
  virtual void evaluate(float* out, int32_t time) const;
  // 0 when empty.
  virtual int32_t get_first_time() const;
  virtual int32_t get_last_time() const;
  virtual int32_t get_key_type() const { return m_i32KeyType; }
  virtual void set_key_type(int32_t key_type);
  virtual int32_t get_component_count() const { return m_i32Components; }

  // Index of the key in force at `time` without wrapping: the first key when
  // `time` is at or before it, the last key when at or after it, otherwise
  // the last key at or before `time`. -1 when empty.
  int find_key_in_force(int32_t time) const;

 private:
  // Applies the out-of-range modes; false when an end key answers as is
  // (its index in `key_index`), true with `time` inside the range.
  bool wrap_time(int32_t& time, int& key_index) const;
  // Both tangents of key b from its neighbours a and c.
  void middle(int a, int b, int c);

  std::vector<TimeKeyC*> m_rKeys;
  int32_t m_i32BeforeMode = RANGE_HOLD;
  int32_t m_i32AfterMode = RANGE_HOLD;
  int32_t m_i32Components;
  int32_t m_i32KeyType;
};
