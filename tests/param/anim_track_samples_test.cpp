// Dense samples of varied tracks, pinned as digests of their exact bits.
// The digests were taken from the evaluation as it stood before the spline
// arithmetic moved into math/spline; a changed digest means a track now
// answers differently somewhere, down to the last bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "param/anim_track.h"
#include "param_test_support.h"

namespace {

// One key of a sample track, with its fields in the same order as the brace lists below; a key
// listing fewer than four values gets zeros for the rest through aggregate initialisation.
struct SampleKeyC {
  int32_t m_i32Time;
  int32_t m_i32Flags;
  float m_afValues[4];
  float m_f32Tension, m_f32Continuity, m_f32Bias, m_f32EaseIn, m_f32EaseOut;
};

// A whole sample track: its key type, the before and after range modes, its keys in insertion
// order, and the digest its dense sampling must reproduce.
struct SampleTrackC {
  const char* m_sName;
  int32_t m_i32KeyType;
  int32_t m_i32Before;
  int32_t m_i32After;
  std::vector<SampleKeyC> m_rKeys;
  uint64_t m_ui64Digest;
};

// Single-letter aliases keep the key tables readable, one row per key.
constexpr int32_t S = KEY_SMOOTH;
constexpr int32_t L = KEY_LINEAR;
constexpr int32_t H = KEY_HOLD;

// The tracks vary key type, range modes on each side, mixed flags, uneven spacing, two keys at one
// time and a lone key, so most evaluation paths feed some digest.
const SampleTrackC SAMPLE_TRACKS[] = {
    {"float tcb, hold ends",
     KEY_TYPE_FLOAT,
     RANGE_HOLD,
     RANGE_HOLD,
     {{0, S, {0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {300, S, {2.5f}, 0.4f, -0.3f, 0.2f, 0.0f, 0.3f},
      {450, S, {-1.25f}, -0.5f, 0.6f, -0.7f, 0.5f, 0.0f},
      {1000, S, {7.0f}, 0.1f, 0.0f, 0.9f, 0.2f, 0.6f},
      {1333, S, {3.3f}, 0.0f, -1.0f, 0.0f, 0.7f, 0.7f}},
     0x6724c62d91f6a0aull},
    {"vector2 mixed flags, loop before, cycle after",
     KEY_TYPE_VECTOR2,
     RANGE_LOOP,
     RANGE_CYCLE,
     {{-200, L, {1.0f, -1.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f},
      {100, S, {4.0f, 2.0f}, 0.3f, 0.3f, 0.3f, 0.1f, 0.1f},
      {250, H, {-2.0f, 5.5f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {400, S, {0.5f, 0.75f}, -0.2f, 0.5f, -0.4f, 0.0f, 0.0f},
      {900, L, {3.0f, 3.0f}, 0.0f, 0.0f, 0.0f, 0.9f, 0.0f},
      {1100, S, {-6.0f, 1.0f}, 0.6f, -0.6f, 0.1f, 0.3f, 0.4f}},
     0xf4ef1c0b886a30c7ull},
    {"vector3 cycle both sides, uneven spacing",
     KEY_TYPE_VECTOR3,
     RANGE_CYCLE,
     RANGE_CYCLE,
     {{10, S, {0.0f, 1.0f, 2.0f}, 0.2f, 0.1f, -0.2f, 0.0f, 0.0f},
      {37, S, {5.0f, -3.0f, 0.5f}, 0.0f, -0.8f, 0.5f, 0.3f, 0.2f},
      {500, S, {-4.0f, 2.0f, 9.0f}, -1.0f, 0.2f, 1.0f, 0.0f, 0.5f},
      {611, S, {1.0f, 1.0f, 1.0f}, 0.9f, 0.0f, 0.0f, 0.6f, 0.6f}},
     0x153d35ec8edd58ceull},
    {"colour of two smooth keys, ease over 1",
     KEY_TYPE_COLOR,
     RANGE_HOLD,
     RANGE_LOOP,
     {{0, S, {0.1f, 0.2f, 0.3f, 1.0f}, 0.25f, 0.0f, 0.0f, 0.0f, 0.8f},
      {777, S, {0.9f, 0.0f, 0.5f, 0.25f}, -0.5f, 0.0f, 0.0f, 0.7f, 0.0f}},
     0x672605a00ac208eull},
    {"int steps",
     KEY_TYPE_INT,
     RANGE_LOOP,
     RANGE_LOOP,
     {{0, H, {3.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {120, H, {-7.9f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {240, S, {12.6f}, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f},
      {480, L, {0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
     0xe36723647459fed5ull},
    {"smooth between plain keys, cycle before, loop after",
     KEY_TYPE_FLOAT,
     RANGE_CYCLE,
     RANGE_LOOP,
     {{0, L, {1.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {64, S, {-2.0f}, 0.3f, 0.4f, 0.5f, 0.2f, 0.1f},
      {128, H, {4.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {192, S, {0.0f}, -0.3f, -0.4f, -0.5f, 0.0f, 0.0f},
      {256, S, {2.0f}, 0.0f, 0.0f, 0.0f, 0.4f, 0.4f}},
     0x3ec54abaa502ad0full},
    {"keys sharing a time",
     KEY_TYPE_VECTOR2,
     RANGE_CYCLE,
     RANGE_CYCLE,
     {{0, S, {0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {200, S, {1.0f, 2.0f}, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f},
      {200, S, {3.0f, -1.0f}, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f},
      {350, L, {-1.0f, 4.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {600, S, {2.0f, 2.0f}, 0.5f, -0.5f, 0.0f, 0.0f, 0.0f}},
     0xb90eb09c0e416e38ull},
    {"single key",
     KEY_TYPE_VECTOR3,
     RANGE_LOOP,
     RANGE_CYCLE,
     {{50, S, {1.5f, -2.5f, 3.5f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
     0xc542a346dcecea85ull},
};

// Sets both range modes and then adds and fills each key; ASSERT_NE inside this void helper
// returns from the helper only, and the test then goes on to sample a partly built track.
void build(AnimTrackC& track, const SampleTrackC& def) {
  track.set_before_mode(def.m_i32Before);
  track.set_after_mode(def.m_i32After);
  for (const SampleKeyC& k : def.m_rKeys) {
    auto* key = dynamic_cast<KeyframeC*>(track.add_key(k.m_i32Time));
    ASSERT_NE(key, nullptr);
    key->set_key_flags(k.m_i32Flags);
    // The full four-float array is handed over whatever the component count; unused entries are
    // zero.
    key->set_values(k.m_afValues);
    key->set_tension(k.m_f32Tension);
    key->set_continuity(k.m_f32Continuity);
    key->set_bias(k.m_f32Bias);
    key->set_ease_in(k.m_f32EaseIn);
    key->set_ease_out(k.m_f32EaseOut);
  }
  // Runs once after every key is placed, because a smooth key's tangents come from its neighbours'
  // times and values and from its own tension, continuity and bias.
  track.update_tangents();
}

// FNV-1a over the bit patterns of every component at 2601 times spread from
// one and a half key ranges before the first key to as far after the last,
// key times and their neighbours included.
uint64_t sample_digest(const AnimTrackC& track) {
  const int32_t first = track.get_first_time();
  const int32_t last = track.get_last_time();
  // One key, or keys sharing a single time, give no span, so a fixed 400 keeps the sampling window
  // wide.
  const int32_t span = last - first > 0 ? last - first : 400;
  // The window reaches one and a half spans past each end, for example first 0 and last 1333 give
  // from -1999 and to 3332, so range modes are exercised on both sides.
  const int32_t from = first - span - span / 2;
  const int32_t to = last + span + span / 2;
  std::vector<int32_t> times;
  // The product is taken in 64 bits so a wide window cannot overflow; i = 0 gives exactly from and
  // i = 2600 gives exactly to.
  for (int i = 0; i <= 2600; ++i) times.push_back(from + static_cast<int32_t>(int64_t{to - from} * i / 2600));
  for (int i = 0; i < track.get_key_count(); ++i) {
    const int32_t t = track.get_key(i)->get_time();
    // Each key time and its two neighbours are appended, so the exact step onto and off every key
    // is pinned as well.
    times.insert(times.end(), {t - 1, t, t + 1});
  }
  // The 64-bit FNV-1a offset basis; the multiplier below is the matching FNV prime.
  uint64_t digest = 14695981039346656037ull;
  for (int32_t t : times) {
    // Zeroed so that components past the track's count hold a fixed value, although only the first
    // get_component_count entries are hashed.
    float v[KEY_MAX_COMPONENTS] = {};
    track.evaluate(v, t);
    for (int c = 0; c < track.get_component_count(); ++c) {
      uint32_t bits = 0;
      // The float's raw bits are copied out, so -0.0 against 0.0 or any change in the last bit
      // changes the digest.
      std::memcpy(&bits, &v[c], sizeof bits);
      // Bytes go into the hash lowest first, four per component.
      for (int b = 0; b < 4; ++b) {
        digest ^= (bits >> (8 * b)) & 0xffu;
        digest *= 1099511628211ull;
      }
    }
  }
  return digest;
}

TEST(TrackSamples, EvaluationKeepsEveryBit) {
  for (const SampleTrackC& def : SAMPLE_TRACKS) {
    SCOPED_TRACE(def.m_sName);
    AnimTrackC track(def.m_i32KeyType);
    build(track, def);
    // The actual digest is printed in hex on a mismatch, and SCOPED_TRACE names the track it
    // belongs to.
    EXPECT_EQ(sample_digest(track), def.m_ui64Digest) << std::hex << "0x" << sample_digest(track);
  }
}

}  // namespace
