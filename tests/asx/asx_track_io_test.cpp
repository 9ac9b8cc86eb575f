/*
 * Checks that animation tracks save to and load from exact chunk bytes. Expected bytes are built
 * by hand with ByteBuilderC: a 0x1000 header chunk, then one 0x2000 chunk per key. They are
 * compared with what save writes, then loaded back through AsxChunkSourceC, which wraps them in an
 * outer chunk behind the signature. Loading sorts keys and prepares tangents, and damaged or
 * truncated input is checked to fail or to stop with only the keys read so far.
 */
#include <gtest/gtest.h>

#include "asx/asx_morph_track.h"
#include "asx/asx_rot_track.h"
#include "asx/asx_track.h"
#include "asx_test_support.h"

namespace {

// Header chunk at version 1: interpolation, extend-before and extend-after, one byte each, in that
// order.
ByteBuilderC head(uint8_t interp, uint8_t before, uint8_t after) {
  return ByteBuilderC().chunk(0x1000, 1, ByteBuilderC().u8(interp).u8(before).u8(after));
}

// The part of a TCB key after its value: the time as i32, then ease in, ease out, tension,
// continuity and bias as floats.
ByteBuilderC tcb_tail(int32_t time, float ease_in, float ease_out, float t, float c, float b) {
  return ByteBuilderC().i32(time).f32(ease_in).f32(ease_out).f32(t).f32(c).f32(b);
}

TEST(AsxTrackStorage, VectorTrackBytes) {
  AsxVectorTrackC track;
  track.set_extend_after(EXTEND_REPEAT);
  AsxVectorKeyC* key = track.add_key();
  key->set_time(-7);
  key->set_value({1, 2, 3});
  key->set_ease_in(0.5f);
  key->set_bias(-0.25f);
  // Key format byte 1, then the value as three floats.
  ByteBuilderC payload = ByteBuilderC().u8(1).f32(1).f32(2).f32(3);
  const ByteBuilderC tail = tcb_tail(-7, 0.5f, 0, 0, 0, -0.25f);
  payload.raw(tail.bytes().data(), tail.size());
  // 37 = 1 format byte + 12 for the value + 4 for the time + 20 for the five TCB floats.
  ASSERT_EQ(payload.size(), 37u);
  // Extend-before is left at its default, hold.
  ByteBuilderC expected = head(INTERP_TCB, EXTEND_HOLD, EXTEND_REPEAT);
  expected.chunk(0x2000, 1, payload);
  EXPECT_EQ(asx_saved_bytes(track), expected.bytes());

  AsxVectorTrackC loaded;
  AsxChunkSourceC source(expected);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_extend_after(), EXTEND_REPEAT);
  ASSERT_EQ(loaded.get_key_count(), 1);
  EXPECT_EQ(loaded.get_key(0)->get_value(), Vec3C(1, 2, 3));
  EXPECT_EQ(loaded.get_key(0)->get_time(), -7);
  EXPECT_EQ(loaded.get_key(0)->get_ease_in(), 0.5f);
  EXPECT_EQ(loaded.get_key(0)->get_bias(), -0.25f);
}

// Stored keys come back sorted with their tangents computed, and save again
// to the same bytes.
TEST(AsxTrackStorage, RoundTripsSortAndPrepare) {
  AsxFloatTrackC track;
  // Added out of order so the loader has to sort them.
  for (auto [time, value] : {std::pair{30, 0.0f}, {0, 0.0f}, {10, 1.0f}}) {
    AsxFloatKeyC* key = track.add_key();
    key->set_time(time);
    key->set_value(value);
  }
  const std::vector<uint8_t> saved = asx_saved_bytes(track);  // list order: 30, 0, 10
  AsxFloatTrackC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_key(0)->get_time(), 0);
  EXPECT_EQ(loaded.get_key(2)->get_time(), 30);
  // Sorted values are 0, 1, 0 at 0, 10, 30, and the inner key's tangent is 0, so the first key's
  // out tangent is 1/2 · (3·1 − 0) = 1.5.
  EXPECT_FLOAT_EQ(loaded.get_key(0)->get_out_tangent(), 1.5f);
  const std::vector<uint8_t> again = asx_saved_bytes(loaded);
  AsxFloatTrackC third;
  AsxChunkSourceC source2(again);
  ASSERT_EQ(source2.load(third), STATUS_OK);
  EXPECT_EQ(asx_saved_bytes(third), again);
  // Sorting reorders key chunks but keeps their total length, and a loaded track's save reloads to
  // the same bytes.
  EXPECT_EQ(saved.size(), again.size());
}

TEST(AsxTrackStorage, RotationKeyFormats) {
  // Format 2 with revolutions, format 1 without, and an unknown format that
  // leaves a default key.
  const ByteBuilderC format2 =
      ByteBuilderC().u8(2).f32(0).f32(0).f32(1).f32(0.5f).i32(3).i32(100).f32(0).f32(0).f32(0).f32(0).f32(0);
  // 45 = 1 format byte + 12 axis + 4 angle + 4 revolutions + 4 time + 20 for the five TCB floats.
  ASSERT_EQ(format2.size(), 45u);
  const ByteBuilderC format1 =
      ByteBuilderC().u8(1).f32(0).f32(1).f32(0).f32(-2.0f).i32(50).f32(0).f32(0).f32(0.25f).f32(0).f32(0);
  ByteBuilderC chunks = head(INTERP_LINEAR, EXTEND_HOLD, EXTEND_HOLD);
  // The third key uses format 9, which the loader does not know. Its stored i32 77 is not taken as
  // the time, so this key ends up at time 0.
  chunks.chunk(0x2000, 1, format2).chunk(0x2000, 1, format1).chunk(0x2000, 1, ByteBuilderC().u8(9).i32(77));
  AsxRotTrackC track;
  AsxChunkSourceC source(chunks);
  ASSERT_EQ(source.load(track), STATUS_OK);
  ASSERT_EQ(track.get_key_count(), 3);
  EXPECT_EQ(track.get_interp(), INTERP_LINEAR);
  const AsxRotKeyC* unknown = track.get_key(0);  // time 0 sorts first
  EXPECT_EQ(unknown->get_time(), 0);
  EXPECT_EQ(unknown->get_angle(), 0.0f);
  const AsxRotKeyC* old = track.get_key(1);
  EXPECT_EQ(old->get_time(), 50);
  EXPECT_EQ(old->get_revolutions(), 0);
  // Stored as axis (0, 1, 0) with angle −2; prepare turns this into axis (0, −1, 0) with angle 2.
  EXPECT_EQ(old->get_axis(), Vec3C(0, -1, 0));  // prepared: the negative angle flips the axis
  EXPECT_EQ(old->get_angle(), 2.0f);
  EXPECT_EQ(old->get_tension(), 0.25f);
  EXPECT_EQ(track.get_key(2)->get_revolutions(), 3);  // loading is not an import: kept as stored
  EXPECT_EQ(track.get_key(2)->get_angle(), 0.5f);
}

TEST(AsxTrackStorage, MorphKeyBytes) {
  AsxMorphTrackC track;
  AsxMorphKeyC* key = track.add_key();
  key->set_time(40);
  key->set_coefficient(0, 1.5f);
  key->set_coefficient(6, -2.0f);
  key->set_weights({0.25f, 0.75f});
  // Format byte, time, coefficients 0 through 6, a u16 weight count, then that many floats.
  const ByteBuilderC payload =
      ByteBuilderC().u8(1).i32(40).f32(1.5f).f32(0).f32(0).f32(0).f32(0).f32(0).f32(-2.0f).u16(2).f32(0.25f).f32(0.75f);
  ByteBuilderC expected = head(0, EXTEND_HOLD, EXTEND_HOLD);
  expected.chunk(0x2000, 1, payload);
  EXPECT_EQ(asx_saved_bytes(track), expected.bytes());
  AsxMorphTrackC loaded;
  AsxChunkSourceC source(expected);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  ASSERT_EQ(loaded.get_key_count(), 1);
  EXPECT_EQ(loaded.get_key(0)->get_weights(), (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(loaded.get_key(0)->get_coefficient(6), -2.0f);
}

// A weight count larger than the chunk holds fails the load without sizing
// anything by it; a short key fails too. Keys read before stay.
TEST(AsxTrackStorage, CorruptKeysFailTheLoad) {
  const ByteBuilderC good = ByteBuilderC().u8(1).i32(5).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u16(0);
  // A count of 0xffff would need 262140 bytes of weights, but only one float follows.
  const ByteBuilderC huge = ByteBuilderC().u8(1).i32(9).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u16(0xffff).f32(1);
  ByteBuilderC chunks;
  chunks.chunk(0x2000, 1, good).chunk(0x2000, 1, huge);
  AsxMorphTrackC morph;
  AsxChunkSourceC source(chunks);
  // The second key fails, while the key at time 5 loaded before it stays.
  EXPECT_EQ(source.load(morph), STATUS_READ_ERROR);
  ASSERT_EQ(morph.get_key_count(), 1);
  EXPECT_EQ(morph.get_key(0)->get_time(), 5);

  ByteBuilderC short_key;
  // The format byte and two of the three value floats; the third value float, the time and the TCB
  // tail are missing.
  short_key.chunk(0x2000, 1, ByteBuilderC().u8(1).f32(1).f32(2));
  AsxVectorTrackC vector;
  AsxChunkSourceC source2(short_key);
  EXPECT_NE(source2.load(vector), STATUS_OK);
  EXPECT_EQ(vector.get_key_count(), 0);
}

// Truncating a saved track anywhere fails or loads partially, never reads
// outside the data.
TEST(AsxTrackStorage, TruncatedAnywhere) {
  AsxRotTrackC track;
  for (int i = 0; i < 3; ++i) {
    AsxRotKeyC* key = track.add_key();
    key->set_time(i * 10);
    key->set_axis({0, 0, 1});
    key->set_angle(static_cast<float>(i));
  }
  const std::vector<uint8_t> saved = asx_saved_bytes(track);
  // Every length from empty up to one byte short. The load status is ignored; only the key count
  // bound is checked.
  for (size_t cut = 0; cut < saved.size(); ++cut) {
    const std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<long>(cut));
    AsxRotTrackC loaded;
    AsxChunkSourceC source(part);
    source.load(loaded);
    EXPECT_LE(loaded.get_key_count(), 3) << cut;
  }
}

}  // namespace
