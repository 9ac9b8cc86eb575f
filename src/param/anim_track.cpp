/*
 * Implements an animation track: a vector of key pointers kept sorted by time and evaluated into
 * up to four floats, or into a file and a file time. add_key and delete_key report to the undo
 * object when one is attached, and add_key re-sorts the keys and rebuilds tangents. evaluate and
 * get_file_value share wrap_time, which applies the before and after range modes and finds the
 * current segment. update_tangents computes tangents for smooth keys from tension, continuity and
 * bias. save writes a head chunk, then one chunk per key; load reads them back, keeps only keys
 * that match the track type, then sorts and rebuilds tangents.
 */
#include "param/anim_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "math/color.h"
#include "math/spline.h"
#include "math/vec.h"

namespace {

// Null for any key that is not a KeyframeC, such as a FileKeyC.
const KeyframeC* as_keyframe(const TimeKeyC* key) { return dynamic_cast<const KeyframeC*>(key); }

// A null key yields zeros, so evaluating a non-keyframe key gives 0 rather than failing.
void copy_values(float* out, const KeyframeC* key, int n) {
  for (int c = 0; c < n; ++c) out[c] = key ? key->get_value_array()[c] : 0.0f;
}

}  // namespace

// Types not listed get 0 components, so evaluating them writes nothing.
int32_t get_key_type_components(int32_t key_type) {
  switch (key_type) {
    case KEY_TYPE_INT:
    case KEY_TYPE_FLOAT:
      return 1;
    case KEY_TYPE_VECTOR2:
      return 2;
    case KEY_TYPE_VECTOR3:
      return 3;
    case KEY_TYPE_COLOR:
      return 4;
    default:
      return 0;
  }
}

// Saturates instead of overflowing. NaN and values at or below -2^31 give INT32_MIN, values at or
// above 2^31 give INT32_MAX, and the rest truncate toward zero, so -2.7 gives -2.
int32_t truncate_to_int32(float value) {
  if (std::isnan(value) || value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// ---- lifetime and copies ---------------------------------------------------

AnimTrackC::AnimTrackC(int32_t key_type)
    : m_i32Components(get_key_type_components(key_type)), m_i32KeyType(key_type) {}

// The flag passed to drop_children is false for undo copies, whose key pointers are shared through
// restore_from.
AnimTrackC::~AnimTrackC() { drop_children(m_rKeys, !is_undo_copy()); }

AnimTrackC* AnimTrackC::create() const { return new AnimTrackC(m_i32KeyType); }

void AnimTrackC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const AnimTrackC*>(other);
  // Returns early on self-copy because dropping this track's keys would destroy the source.
  if (o == this) return;
  drop_children(m_rKeys, !is_undo_copy());
  // Keys are cloned, so the copy owns keys separate from the source.
  for (const TimeKeyC* key : o->m_rKeys) m_rKeys.push_back(static_cast<TimeKeyC*>(key->clone()));
  m_i32BeforeMode = o->m_i32BeforeMode;
  m_i32AfterMode = o->m_i32AfterMode;
  m_i32Components = o->m_i32Components;
  m_i32KeyType = o->m_i32KeyType;
}

void AnimTrackC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const AnimTrackC*>(other);
  // Copies pointers, not keys, so the restored track shares its keys with the snapshot.
  m_rKeys = o->m_rKeys;
  m_i32BeforeMode = o->m_i32BeforeMode;
  m_i32AfterMode = o->m_i32AfterMode;
  m_i32Components = o->m_i32Components;
  m_i32KeyType = o->m_i32KeyType;
}

// ---- key list --------------------------------------------------------------

TimeKeyC* AnimTrackC::get_key(int index) const {
  // Out-of-range indices, negatives included, give null.
  return index >= 0 && index < get_key_count() ? m_rKeys[static_cast<size_t>(index)] : nullptr;
}

void AnimTrackC::delete_key(int index) {
  TimeKeyC* key = get_key(index);
  if (!key) return;
  m_rKeys.erase(m_rKeys.begin() + index);
  if (get_undo()) get_undo()->add_removed(key);
}

// Linear scan for an exact time match; with duplicates it returns the earlier key in sorted order.
TimeKeyC* AnimTrackC::find_key(int32_t time) const {
  for (TimeKeyC* key : m_rKeys) {
    if (key->get_time() == time) return key;
  }
  return nullptr;
}

TimeKeyC* AnimTrackC::add_key(int32_t time) {
  TimeKeyC* key;
  if (m_i32KeyType == KEY_TYPE_FILE) {
    auto* file_key = new FileKeyC();
    // A new file key takes the file and speed of the key in force at that time; its frame offset
    // stays 0.
    const int source = find_key_in_force(time);
    if (const auto* from = dynamic_cast<const FileKeyC*>(get_key(source))) {
      file_key->set_file(from->get_file());
      file_key->set_speed(from->get_speed());
    }
    file_key->set_key_flags(KEY_FILE);
    key = file_key;
  } else {
    auto* keyframe = new KeyframeC(m_i32Components);
    float values[KEY_MAX_COMPONENTS] = {};
    // The new key starts at the value the track had at that time.
    evaluate(values, time);
    keyframe->set_values(values);
    // Int tracks get hold keys, so their values step; other types get smooth keys with computed
    // tangents.
    keyframe->set_key_flags(m_i32KeyType == KEY_TYPE_INT ? KEY_HOLD : KEY_SMOOTH);
    key = keyframe;
  }
  key->set_time(time);
  m_rKeys.push_back(key);
  // Sorting must come before update_tangents, which treats index order as time order.
  sort_keys();
  update_tangents();
  if (get_undo()) get_undo()->add_created(key);
  return key;
}

void AnimTrackC::sort_keys() {
  // stable_sort keeps keys with equal times in their existing order, so a newly pushed duplicate
  // lands after the older ones.
  std::stable_sort(m_rKeys.begin(), m_rKeys.end(),
                   [](const TimeKeyC* a, const TimeKeyC* b) { return a->get_time() < b->get_time(); });
}

// An empty track reports 0 as both its first and last time.
int32_t AnimTrackC::get_first_time() const { return m_rKeys.empty() ? 0 : m_rKeys.front()->get_time(); }

int32_t AnimTrackC::get_last_time() const { return m_rKeys.empty() ? 0 : m_rKeys.back()->get_time(); }

// Existing keys are not converted; only the type and component count change.
void AnimTrackC::set_key_type(int32_t key_type) {
  m_i32KeyType = key_type;
  m_i32Components = get_key_type_components(key_type);
}

// Returns the last key at or before time, clamped at both ends. With keys at 10, 20 and 30, time
// 25 gives 1, time 5 gives 0 and time 40 gives 2.
int AnimTrackC::find_key_in_force(int32_t time) const {
  const int count = get_key_count();
  if (count == 0) return -1;
  if (time <= m_rKeys.front()->get_time()) return 0;
  if (time >= m_rKeys.back()->get_time()) return count - 1;
  int i = count - 1;
  while (i > 0 && m_rKeys[static_cast<size_t>(i)]->get_time() > time) --i;
  return i;
}

// ---- evaluation ------------------------------------------------------------

// The wrap is integer arithmetic with a remainder that carries the sign of
// (time - first): before the start it lands in (first, last], after the end
// in [first, last). A key range of length 0 cannot wrap and holds instead.
bool AnimTrackC::wrap_time(int32_t& time, int& key_index) const {
  // Callers must ensure the track has keys; both callers check for more than one first.
  const int last_index = get_key_count() - 1;
  // 64-bit times keep last - first and time - first from overflowing.
  const int64_t first = m_rKeys.front()->get_time();
  const int64_t last = m_rKeys.back()->get_time();
  const int64_t period = last - first;
  const auto loops = [](int32_t mode) { return mode == RANGE_LOOP || mode == RANGE_CYCLE; };
  if (time < first) {
    if (!loops(m_i32BeforeMode) || period <= 0) {
      key_index = 0;
      return false;
    }
    // Example: keys at 10 and 30 with time 5 give (5 - 10) % 20 = -5, so time becomes 25.
    time = static_cast<int32_t>(last + (time - first) % period);
  }
  if (time >= last) {
    if (!loops(m_i32AfterMode) || period <= 0) {
      key_index = last_index;
      return false;
    }
    // Example: time 45 gives 10 + 35 % 20 = 25, and time exactly 30 gives 10, so the end wraps
    // onto the start.
    time = static_cast<int32_t>(first + (time - first) % period);
  }
  // After wrapping, a time on or before the first key, or on or after the last, selects that
  // single key and returns false.
  if (first >= time) {
    key_index = 0;
    return false;
  }
  if (last <= time) {
    key_index = last_index;
    return false;
  }
  // Strictly inside: the segment ends at the first key after `time`.
  int i = 1;
  while (m_rKeys[static_cast<size_t>(i)]->get_time() <= time) ++i;
  // key_index is the segment's end key; its start is key_index - 1.
  key_index = i;
  return true;
}

void AnimTrackC::evaluate(float* out, int32_t time) const {
  const int n = m_i32Components;
  // An empty track writes 0 for each component.
  if (m_rKeys.empty()) {
    for (int c = 0; c < n; ++c) out[c] = 0.0f;
    return;
  }
  int index = 0;
  // With one key, or outside the interpolated range, the selected key's values are copied
  // unchanged.
  if (m_rKeys.size() == 1 || !wrap_time(time, index)) {
    copy_values(out, as_keyframe(m_rKeys[static_cast<size_t>(index)]), n);
    return;
  }
  const KeyframeC* a = as_keyframe(m_rKeys[static_cast<size_t>(index - 1)]);
  const KeyframeC* b = as_keyframe(m_rKeys[static_cast<size_t>(index)]);
  // A hold start, or a non-keyframe at either end, keeps the start key's value across the whole
  // segment.
  if (!a || !b || (a->get_key_flags() & KEY_HOLD)) {
    copy_values(out, a, n);
    return;
  }
  // s is the 0..1 position in the segment: keys at 10 and 30 with time 15 give 5 / 20 = 0.25.
  const float s = static_cast<float>(static_cast<int64_t>(time) - a->get_time()) /
                  static_cast<float>(static_cast<int64_t>(b->get_time()) - a->get_time());
  // Easing reshapes s using the start key's ease out and the end key's ease in.
  const float e = ease(s, a->get_ease_out(), b->get_ease_in());
  const float* va = a->get_value_array();
  const float* vb = b->get_value_array();
  // A straight blend needs a linear start and a linear or hold end; any other pair uses the
  // Hermite curve with the stored tangents.
  if ((a->get_key_flags() & KEY_LINEAR) && (b->get_key_flags() & (KEY_LINEAR | KEY_HOLD))) {
    linear_blend(va, vb, e, n, out);
    return;
  }
  hermite_blend(hermite_basis(e), va, vb, a->get_out_tangent_array(), b->get_in_tangent_array(), n, out);
}

void AnimTrackC::get_file_value(FileHandleC** out_file, int32_t* out_file_time, int32_t time) const {
  FileHandleC* file = nullptr;
  int32_t file_time = 0;
  if (!m_rKeys.empty()) {
    int index = 0;
    // Stepping back from the segment end picks the key whose span holds time, so file keys never
    // interpolate. On false, index is already the held key.
    if (m_rKeys.size() > 1 && wrap_time(time, index)) --index;
    if (const auto* key = dynamic_cast<const FileKeyC*>(m_rKeys[static_cast<size_t>(index)])) {
      file = key->get_file();
      // File time is the frames since the key plus its offset, times the speed. A key at 100 with
      // offset 5 and speed 2 gives (10 + 5) * 2 = 30 at time 110.
      const int64_t local = static_cast<int64_t>(time) - key->get_time() + key->get_frame_offset();
      file_time = truncate_to_int32(static_cast<float>(local) * key->get_speed());
    }
  }
  // Null out pointers are skipped, so callers may ask for only one of the two results.
  if (out_file) *out_file = file;
  if (out_file_time) *out_file_time = file_time;
}

void AnimTrackC::get_color_value(RgbaColorC* out, int32_t time) const {
  // Each typed getter evaluates into a zeroed four-float buffer, so components beyond the track's
  // count read as 0.
  float v[KEY_MAX_COMPONENTS] = {};
  evaluate(v, time);
  *out = RgbaColorC(v[0], v[1], v[2], v[3]);
}

void AnimTrackC::get_vector3_value(Vec3C* out, int32_t time) const {
  float v[KEY_MAX_COMPONENTS] = {};
  evaluate(v, time);
  *out = Vec3C(v[0], v[1], v[2]);
}

void AnimTrackC::get_vector2_value(Vec2C* out, int32_t time) const {
  float v[KEY_MAX_COMPONENTS] = {};
  evaluate(v, time);
  *out = Vec2C(v[0], v[1]);
}

void AnimTrackC::get_float_value(float* out, int32_t time) const {
  float v[KEY_MAX_COMPONENTS] = {};
  evaluate(v, time);
  *out = v[0];
}

// The value truncates toward zero with saturation, so 2.9 gives 2 and -2.9 gives -2.
void AnimTrackC::get_int_value(int32_t* out, int32_t time) const {
  float v[KEY_MAX_COMPONENTS] = {};
  evaluate(v, time);
  *out = truncate_to_int32(v[0]);
}

// ---- tangents --------------------------------------------------------------

void AnimTrackC::middle(int a, int b, int c) {
  // The static casts rely on update_tangents having checked that every key is a KeyframeC.
  auto* kb = static_cast<KeyframeC*>(m_rKeys[static_cast<size_t>(b)]);
  const auto* ka = static_cast<const KeyframeC*>(m_rKeys[static_cast<size_t>(a)]);
  const auto* kc = static_cast<const KeyframeC*>(m_rKeys[static_cast<size_t>(c)]);
  // The track's full span goes to tcb_span, because in cycle mode one neighbour comes from the far
  // end of the track.
  const int64_t period = static_cast<int64_t>(get_last_time()) - get_first_time();
  const TcbSpanC span = tcb_span(ka->get_time(), kb->get_time(), kc->get_time(), period, kb->get_continuity());
  const TcbWeightsC w = tcb_weights(span, kb->get_tension(), kb->get_continuity(), kb->get_bias());
  tcb_tangents(w, ka->get_value_array(), kb->get_value_array(), kc->get_value_array(), m_i32Components,
               kb->get_in_tangent_array(), kb->get_out_tangent_array());
}

// Steps run in a fixed order; later steps read tangents written by earlier
// ones, and a tangent no step writes keeps its value.
void AnimTrackC::update_tangents() {
  const int n = get_key_count();
  // File tracks and tracks with fewer than two keys keep their tangents unchanged.
  if (n < 2 || m_i32KeyType == KEY_TYPE_FILE) return;
  for (const TimeKeyC* key : m_rKeys) {
    if (!as_keyframe(key)) return;  // a foreign key: nothing sensible to compute
  }
  const auto key = [&](int i) { return static_cast<KeyframeC*>(m_rKeys[static_cast<size_t>(i)]); };
  const auto smooth = [&](int i) { return (key(i)->get_key_flags() & KEY_SMOOTH) != 0; };
  const int nc = m_i32Components;

  // out_i from the step to the next key and that key's in tangent.
  const auto end_out = [&](int i) {
    end_tangent(key(i)->get_tension(), key(i)->get_value_array(), key(i + 1)->get_value_array(),
                key(i + 1)->get_in_tangent_array(), nc, key(i)->get_out_tangent_array());
  };
  // in_i from the step from the previous key and that key's out tangent.
  const auto end_in = [&](int i) {
    end_tangent(key(i)->get_tension(), key(i - 1)->get_value_array(), key(i)->get_value_array(),
                key(i - 1)->get_out_tangent_array(), nc, key(i)->get_in_tangent_array());
  };

  // Two smooth keys take both tangents from the chord between them and skip the general steps.
  if (n == 2 && smooth(0) && smooth(1)) {
    const float* v0 = key(0)->get_value_array();
    const float* v1 = key(1)->get_value_array();
    chord_tangent(key(0)->get_tension(), v0, v1, nc, key(0)->get_out_tangent_array());
    chord_tangent(key(1)->get_tension(), v0, v1, nc, key(1)->get_in_tangent_array());
    return;
  }
  // Each interior smooth key gets both tangents from its two neighbours.
  for (int i = 1; i <= n - 2; ++i) {
    if (smooth(i)) middle(i - 1, i, i + 1);
  }
  for (int i = 0; i <= n - 2; ++i) {
    // A non-smooth key followed by a smooth one gets an out tangent matched to that neighbour's in
    // tangent, which the previous loop has just written.
    if (!smooth(i) && smooth(i + 1)) end_out(i);
  }
  if (smooth(0)) {
    // With the cycle before-mode, the first key is treated as following key n-2.
    if (m_i32BeforeMode == RANGE_CYCLE) {
      middle(n - 2, 0, 1);
    } else {
      end_out(0);
    }
  }
  for (int i = 1; i <= n - 1; ++i) {
    // This mirrors the out pass: a non-smooth key after a smooth one gets its in tangent from that
    // key's out tangent.
    if (!smooth(i) && smooth(i - 1)) end_in(i);
  }
  if (smooth(n - 1)) {
    if (m_i32AfterMode == RANGE_CYCLE) {
      // With the cycle after-mode, the last key's neighbours are key n-2 and key 1, since the last
      // time wraps onto the first key.
      middle(n - 2, n - 1, 1);
    } else {
      end_in(n - 1);
    }
  }
}

// ---- persistence -----------------------------------------------------------

uint32_t AnimTrackC::save(ChunkWriterC* writer) {
  // The head chunk holds four bytes: component count, key type, before mode and after mode, each
  // truncated to 8 bits.
  writer->begin_chunk(TRACK_CHUNK_HEAD, 1);
  writer->write_u8(static_cast<uint8_t>(m_i32Components));
  writer->write_u8(static_cast<uint8_t>(m_i32KeyType));
  writer->write_u8(static_cast<uint8_t>(m_i32BeforeMode));
  writer->write_u8(static_cast<uint8_t>(m_i32AfterMode));
  writer->end_chunk();
  for (TimeKeyC* key : m_rKeys) {
    // The chunk follows the key's class, which is what its payload is.
    const bool file_key = dynamic_cast<const FileKeyC*>(key) != nullptr;
    writer->begin_chunk(file_key ? TRACK_CHUNK_FILE_KEY : TRACK_CHUNK_KEYFRAME, 1);
    key->save(writer);
    writer->end_chunk();
  }
  // Returns the writer's status after all chunks, not each key's result.
  return writer->get_status();
}

uint32_t AnimTrackC::load(ChunkReaderC* reader) {
  const auto append = [&](TimeKeyC* key) -> uint32_t {
    const uint32_t status = key->load(reader);
    if (status != STATUS_OK) {
      // A key that fails to load is released rather than appended, and its status goes back to
      // read_chunks.
      key->release();
      return status;
    }
    m_rKeys.push_back(key);
    return STATUS_OK;
  };
  const uint32_t status = read_chunks(
      reader,
      {{TRACK_CHUNK_HEAD, {1},
        [&](uint32_t) -> uint32_t {
          uint8_t head[4] = {};
          const uint32_t read = reader->read(head, sizeof head);
          if (read != STATUS_OK) return read;
          // A stored count above 4 is capped so new keyframes fit their fixed arrays.
          m_i32Components = std::min<int32_t>(head[0], KEY_MAX_COMPONENTS);
          m_i32KeyType = head[1];
          m_i32BeforeMode = head[2];
          m_i32AfterMode = head[3];
          return STATUS_OK;
        }},
       {TRACK_CHUNK_KEYFRAME, {1},
        [&](uint32_t) -> uint32_t {
          // Keyframe chunks in a file track, and file-key chunks in other tracks, are skipped with
          // success. This depends on the head chunk arriving first, since m_i32KeyType decides
          // which chunks are kept.
          return m_i32KeyType == KEY_TYPE_FILE ? STATUS_OK : append(new KeyframeC(m_i32Components));
        },
        CHUNK_REPEATS},
       {TRACK_CHUNK_FILE_KEY, {1}, [&](uint32_t) -> uint32_t {
          return m_i32KeyType == KEY_TYPE_FILE ? append(new FileKeyC()) : STATUS_OK;
        },
        CHUNK_REPEATS}});
  if (status != STATUS_OK) return status;
  // Keys are appended in file order, and tangents were never saved, so the keys are sorted and
  // tangents rebuilt here.
  sort_keys();
  update_tangents();
  return STATUS_OK;
}
