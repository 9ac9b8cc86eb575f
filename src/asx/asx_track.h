#pragma once
// Key-frame tracks of the 3-D scenes, in scene ticks: the key list, the
// out-of-range modes and the interpolation code they share, their chunk
// form, and the vector and float tracks (TCB Hermite splines with per-key
// ease). Rotation and morph tracks are in their own headers.
//
// Evaluation is pure: a value at a time, no state kept, nothing allocated.
// Tangents are derived: prepare() recomputes them after every load or edit.
#include <cstdint>
#include <memory>
#include <vector>

#include "asx/asx_keys.h"
#include "math/spline.h"
#include "math/vec.h"

class ChunkReaderC;
class ChunkWriterC;

// Out-of-range behaviour, before the first and after the last key.
constexpr int32_t EXTEND_HOLD = 1;
constexpr int32_t EXTEND_REPEAT = 2;
constexpr int32_t EXTEND_REPEAT_SMOOTH = 3;  // repeat, with tangents across the wrap
// Interpolation codes; any other code is a smooth curve without computed
// tangents.
constexpr int32_t INTERP_LINEAR = 2;
constexpr int32_t INTERP_TCB = 4;

constexpr uint32_t ASX_TRACK_CHUNK_HEAD = 0x1000;
constexpr uint32_t ASX_TRACK_CHUNK_KEY = 0x2000;

template <class KeyT>
class AsxTrackC {
 public:
  explicit AsxTrackC(int32_t interp) : m_i32Interp(interp) {}
  virtual ~AsxTrackC() = default;
  AsxTrackC(const AsxTrackC&) = delete;
  AsxTrackC& operator=(const AsxTrackC&) = delete;

  int get_key_count() const { return static_cast<int>(m_rKeys.size()); }
  // Null out of range.
  KeyT* get_key(int i) const {
    return i >= 0 && i < get_key_count() ? m_rKeys[static_cast<size_t>(i)].get() : nullptr;
  }
  // Destroys the key; out of range does nothing.
  void remove_key(int i);
  // Appends a default key and returns it (the track owns it).
  KeyT* add_key();

  int32_t get_extend_before() const { return m_i32ExtendBefore; }
  int32_t get_extend_after() const { return m_i32ExtendAfter; }
  int32_t get_interp() const { return m_i32Interp; }
  void set_extend_before(int32_t code) { m_i32ExtendBefore = code; }
  void set_extend_after(int32_t code) { m_i32ExtendAfter = code; }
  void set_interp(int32_t code) { m_i32Interp = code; }

  // Of the first / last key in list order; 0 when empty.
  int32_t get_first_time() const { return m_rKeys.empty() ? 0 : m_rKeys.front()->get_time(); }
  int32_t get_last_time() const { return m_rKeys.empty() ? 0 : m_rKeys.back()->get_time(); }
  // Ascending time.
  void sort_keys();

  // Chunk 0x1000 (interpolation, extend before, extend after: a byte each),
  // then one chunk 0x2000 per key in list order; version 1 throughout.
  uint32_t save(ChunkWriterC* writer) const;
  // The chunks above; keys are appended, then sorted and prepared (also
  // after a failed read, so the track is always consistent).
  uint32_t load(ChunkReaderC* reader);

 protected:
  // Recomputes what load leaves derived.
  virtual void prepare_loaded() = 0;

  std::vector<std::unique_ptr<KeyT>> m_rKeys;
  int32_t m_i32ExtendBefore = EXTEND_HOLD;
  int32_t m_i32ExtendAfter = EXTEND_HOLD;
  int32_t m_i32Interp;
};

// Where a time falls among sorted spline keys, after the extend modes:
// either one key answers as it is, or the segment that ends at key
// `m_iKey` (from key m_iKey - 1) with the eased position `m_f32U` in it.
struct AsxSegmentC {
  bool m_bInside;
  int m_iKey;
  float m_f32U;
};
// Needs at least two keys sorted by time. A repeat over a zero-length key
// range holds.
template <class KeyT>
AsxSegmentC locate_segment(const std::vector<std::unique_ptr<KeyT>>& keys, int32_t extend_before,
                           int32_t extend_after, int32_t time) {
  const int last_index = static_cast<int>(keys.size()) - 1;
  const int64_t first = keys.front()->get_time();
  const int64_t last = keys.back()->get_time();
  const int64_t range = last - first;
  const auto repeats = [](int32_t code) { return code == EXTEND_REPEAT || code == EXTEND_REPEAT_SMOOTH; };
  int64_t t = time;
  // The remainder keeps the sign of t - first, as C's % does.
  if (t < first) {
    if (!repeats(extend_before) || range <= 0) return {false, 0, 0.0f};
    t = last + (t - first) % range;
  }
  if (t >= last) {
    if (!repeats(extend_after) || range <= 0) return {false, last_index, 0.0f};
    t = first + (t - first) % range;
  }
  if (t <= first) return {false, 0, 0.0f};
  if (t >= last) return {false, last_index, 0.0f};
  int i = 1;
  while (keys[static_cast<size_t>(i)]->get_time() <= t) ++i;
  const KeyT& k0 = *keys[static_cast<size_t>(i - 1)];
  const KeyT& k1 = *keys[static_cast<size_t>(i)];
  // Key times may lie at both ends of the tick range: spans in 64 bits.
  const int64_t span = static_cast<int64_t>(k1.get_time()) - k0.get_time();
  const float u = static_cast<float>(t - k0.get_time()) / static_cast<float>(span);
  return {true, i, ease(u, k0.get_ease_out(), k1.get_ease_in())};
}

// Vector and float tracks: N components per key.
template <class KeyT>
class AsxValueTrackC : public AsxTrackC<KeyT> {
 public:
  static constexpr int N = KeyT::COMPONENTS;
  AsxValueTrackC() : AsxTrackC<KeyT>(INTERP_TCB) {}

  // TCB tangents (interpolation code 4, two keys or more); other codes get
  // zero tangents.
  void prepare();
  // N floats: zeros without keys.
  void evaluate_array(float* out, int32_t time) const;

 protected:
  void prepare_loaded() override { prepare(); }

 private:
  void key_tangents(int prev, int key, int next);
};

class AsxVectorTrackC : public AsxValueTrackC<AsxVectorKeyC> {
 public:
  Vec3C evaluate(int32_t time) const {
    float v[3];
    evaluate_array(v, time);
    return {v[0], v[1], v[2]};
  }
};

class AsxFloatTrackC : public AsxValueTrackC<AsxFloatKeyC> {
 public:
  float evaluate(int32_t time) const {
    float v;
    evaluate_array(&v, time);
    return v;
  }
};
