/*
 * Tests TrailGroupC, a 42-parameter group named "Blur": a master switch and six sections (Time,
 * Rotation, Move X, Move Y, Scale X, Scale Y) decide how many copies are made and how each is
 * placed, faded and shifted in time. Each test sets parameters, calls eval, then reads
 * get_copy_count and get_copy. get_copy takes a copy index, a transform, a colour and a time,
 * rewrites them, and returns whether the copy is drawn. Random steps are drawn inside get_copy
 * from the generator passed in, so tests reseed with crt_srand right before the calls they check.
 * Saving is checked against the chunk layout and by round trip.
 */
#include "effects/trail_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/group_test_support.h"
#include "math/crt_random.h"
#include "param/param_test_support.h"

namespace {

// Parameter ids of the sections' first parameter (their switch).
constexpr int32_t TIME = 1, ROTATION = 7, MOVE_X = 14, MOVE_Y = 21, SCALE_X = 28, SCALE_Y = 35;

TEST(TrailGroup, Parameters) {
  TrailGroupC g(nullptr, 4);
  EXPECT_STREQ(g.get_name(), "Blur");
  // Time has six parameters (ids 1..6) and every later section has seven. So after Enabled at 0,
  // the section switches sit at 1, 7, 14, 21, 28 and 35.
  ASSERT_EQ(g.get_param_count(), 42);
  struct Row {
    const char* name;
    int32_t type;
    float value;
    uint32_t style;
    float min, max, increment;
  };
  const int32_t I = PARAM_TYPE_INT, F = PARAM_TYPE_FLOAT;
  const Row rows[42] = {
      {"Enabled", I, 0, 2, 0, 1, 1},
      {"Time", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Step", I, 160, 1, 0, 0, 1},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 2, 1},
      {"Rotation", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Start Angle", F, -30, 65, 0, 0, 5},
      {"  End Angle", F, 30, 65, 0, 0, 5},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 4, 1},
      {"Move X", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Start Range", F, -50, 1, 0, 0, 5},
      {"  End Range", F, 50, 1, 0, 0, 5},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 4, 1},
      {"Move Y", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Start Range", F, -50, 1, 0, 0, 5},
      {"  End Range", F, 50, 1, 0, 0, 5},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 4, 1},
      {"Scale X", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Start Scale", F, 1.0f, 33, 0, 0, 0.01f},
      {"  End Scale", F, 1.2f, 33, 0, 0, 0.01f},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 4, 1},
      {"Scale Y", I, 0, 2, 0, 1, 1},
      {"  Frames", I, 2, 1, 0, 0, 1},
      {"  Start Scale", F, 1.0f, 33, 0, 0, 5},
      {"  End Scale", F, 1.2f, 33, 0, 0, 5},
      {"  Step Type", I, 0, 2, 0, 4, 1},
      {"  Alpha Step", F, 0.1f, 1, 0, 1, 0.01f},
      {"  AlphaStep Type", I, 0, 2, 0, 4, 1},
  };
  for (int i = 0; i < 42; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(std::to_string(i) + " \"" + r.name + "\"");
    ParameterC* p = g.get_param(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_id(), i);
    EXPECT_STREQ(p->get_name(), r.name);
    ASSERT_EQ(p->get_type(), r.type);
    EXPECT_EQ(p->get_style(), r.style);
    EXPECT_FLOAT_EQ(p->get_increment(), r.increment);
    EXPECT_EQ(p->get_flags() & PARAM_ANIMATABLE, PARAM_ANIMATABLE);
    // lo and hi start at -1 so the check proves get_range writes them even when it reports no
    // range. Unranged parameters give 0 and 0 and a false result.
    float lo = -1, hi = -1;
    EXPECT_EQ(p->get_range(&lo, &hi), r.min != r.max);
    EXPECT_EQ(lo, r.min);
    EXPECT_EQ(hi, r.max);
    if (r.type == I) {
      int32_t v = -1;
      static_cast<IntParamC*>(p)->get_value(0, &v);
      EXPECT_EQ(static_cast<float>(v), r.value);
    } else {
      float v = -1;
      static_cast<FloatParamC*>(p)->get_value(0, &v);
      EXPECT_EQ(v, r.value);
    }
  }
  // Switch and type labels.
  auto* enabled = param_of<IntParamC>(&g, 0);
  ASSERT_EQ(enabled->get_label_count(), 2);
  EXPECT_STREQ(enabled->get_label_name(0), "False");
  EXPECT_STREQ(enabled->get_label_name(1), "True");
  auto* move_x = param_of<IntParamC>(&g, MOVE_X);
  // Section switches label 1 as "Enabled", while the master switch uses "False" and "True".
  EXPECT_STREQ(move_x->get_label_name(1), "Enabled");
  auto* time_alpha_type = param_of<IntParamC>(&g, TIME + 5);
  ASSERT_EQ(time_alpha_type->get_label_count(), 5);
  const char* const types[] = {"RANDOM", "LINEAR", "QUADRATIC", "KUBIC", "EXPONENTIAL"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(time_alpha_type->get_label_name(i), types[i]);
}

TEST(TrailGroup, DrawsOneNumberWhenMade) {
  // Construction takes exactly one draw: after seeding with 1 the group keeps the first value, and
  // the next rand call returns the second.
  crt_srand(1);
  TrailGroupC g(nullptr, 4);
  EXPECT_EQ(g.get_birth_random(), 41);
  EXPECT_EQ(crt_rand(), 18467);
}

struct Copy {
  int32_t time;
  float alpha;
  bool drawn;
};

// Every copy starts from alpha 0.5 and the given time, so a result of 1.0 shows get_copy sets
// alpha instead of scaling it. The optional pointer receives the copy's transform.
Copy copy_of(const TrailGroupC& g, int k, int32_t t, Affine2C* transform = nullptr) {
  Affine2C s;
  RgbaColorC c{1, 1, 1, 0.5f};
  int32_t time = t;
  const bool drawn = g.get_copy(k, s, c, time, crt_thread_generator());
  if (transform) *transform = s;
  return {time, c.a, drawn};
}

// The trail of three earlier moments, newest last.
TEST(TrailGroup, TimeTrailOfThreeFrames) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  set_int(&g, TIME, 1);
  set_int(&g, TIME + 1, 3);
  set_int(&g, TIME + 3, TRAIL_STEP_LINEAR);
  set_int(&g, TIME + 5, TRAIL_STEP_LINEAR);
  g.eval(0);
  ASSERT_EQ(g.get_copy_count(), 3);
  // With the default time step 160 and alpha step 0.1, each step back costs 160 ticks and 0.1
  // alpha: times 1000, 840, 680 and alphas 1.0, 0.9, 0.8.
  const Copy expected[] = {{1000, 1.0f, true}, {840, 0.9f, true}, {680, 0.8f, true}};
  for (int k = 2; k >= 0; --k) {
    Affine2C s;
    const Copy c = copy_of(g, k, 1000, &s);
    EXPECT_EQ(c.time, expected[k].time) << k;
    EXPECT_FLOAT_EQ(c.alpha, expected[k].alpha) << k;
    EXPECT_TRUE(c.drawn);
    EXPECT_EQ(s, Affine2C::identity());
  }
  // Alpha step 0.6: the oldest copy falls below zero and is not drawn.
  set_float(&g, TIME + 4, 0.6f);
  g.eval(0);
  const Copy oldest = copy_of(g, 2, 1000);
  // Two steps back at 0.6 give 1 - 1.2 = -0.2, and get_copy then returns false while still
  // reporting the alpha.
  EXPECT_NEAR(oldest.alpha, -0.2f, 1e-6f);
  EXPECT_FALSE(oldest.drawn);
  EXPECT_TRUE(copy_of(g, 1, 1000).drawn);
}

// "Time" outermost: with rotation the second digit, 2 x 2 copies.
TEST(TrailGroup, GridDigitsTimeOutermost) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  set_int(&g, TIME, 1);
  set_int(&g, TIME + 3, TRAIL_STEP_LINEAR);
  set_int(&g, ROTATION, 1);
  set_int(&g, ROTATION + 4, TRAIL_STEP_LINEAR);
  set_int(&g, ROTATION + 6, TRAIL_STEP_LINEAR);
  set_int(&g, TIME + 5, TRAIL_STEP_LINEAR);
  g.eval(0);
  // Both enabled sections default to 2 frames, so 2 × 2 = 4 copies.
  ASSERT_EQ(g.get_copy_count(), 4);
  // (time digit, rotation digit) = (1,1), (1,0), (0,1), (0,0); rotation runs
  // -30 then 0 degrees (the step is a sixtieth of the range over 2 frames).
  struct Expect {
    int32_t time;
    float angle;
    float alpha;
  };
  // Alpha losses add up across sections. Copy 3 is one step back in both, 1 - 0.1 - 0.1 = 0.8,
  // while copies 1 and 2 lose 0.1 in one section only.
  const Expect e[4] = {{500, -30, 1.0f}, {500, 0, 0.9f}, {340, -30, 0.9f}, {340, 0, 0.8f}};
  for (int k = 0; k < 4; ++k) {
    Affine2C s;
    const Copy c = copy_of(g, k, 500, &s);
    EXPECT_EQ(c.time, e[k].time) << k;
    EXPECT_NEAR(std::atan2(s.row[0].y, s.row[0].x) * 180.0f / 3.14159265f, e[k].angle, 1e-4f) << k;
    EXPECT_FLOAT_EQ(c.alpha, e[k].alpha) << k;
  }
}

TEST(TrailGroup, CopyCounts) {
  struct Case {
    const char* what;
    bool enabled;
    int32_t time_frames, rotation_frames, scale_y_frames;
    bool time_on, rotation_on, scale_y_on;
    int count;
  };
  // The count is the product of the enabled sections' frames: 3 × 4 × 5 = 60. One negative factor
  // gives 0 (-2 × 4), two give 6 (-2 × -3), and with the trail off there is one copy.
  const Case cases[] = {
      {"trail off", false, 5, 5, 5, true, true, true, 1},
      {"every section off", true, 5, 5, 5, false, false, false, 1},
      {"frames of disabled sections ignored", true, 3, 7, 5, true, false, false, 3},
      {"grid multiplies", true, 3, 4, 5, true, true, true, 60},
      {"negative count", true, -2, 4, 1, true, true, false, 0},
      {"two negative counts", true, -2, -3, 1, true, true, false, 6},
      {"zero frames", true, 0, 4, 1, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrailGroupC g(nullptr, 4);
    set_int(&g, 0, c.enabled);
    set_int(&g, TIME, c.time_on);
    set_int(&g, TIME + 1, c.time_frames);
    set_int(&g, ROTATION, c.rotation_on);
    set_int(&g, ROTATION + 1, c.rotation_frames);
    set_int(&g, SCALE_Y, c.scale_y_on);
    set_int(&g, SCALE_Y + 1, c.scale_y_frames);
    g.eval(0);
    EXPECT_EQ(g.get_copy_count(), c.count);
  }
}

// Enabled with every section off: one copy whose alpha 1 replaces the fill's.
TEST(TrailGroup, EnabledAloneReplacesTheAlpha) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  g.eval(0);
  Affine2C s = Affine2C::translation({5, 5});
  RgbaColorC c{0.2f, 0.4f, 0.6f, 0.5f};
  int32_t t = 77;
  // The copy replaces the incoming translation with identity even though no section moves
  // anything.
  EXPECT_TRUE(g.get_copy(0, s, c, t, crt_thread_generator()));
  EXPECT_EQ(s, Affine2C::identity());
  EXPECT_EQ(c, (RgbaColorC{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(t, 77);
  // Off: identity, colour and time untouched.
  set_int(&g, 0, 0);
  g.eval(0);
  s = Affine2C::translation({5, 5});
  c.a = 0.5f;
  EXPECT_TRUE(g.get_copy(0, s, c, t, crt_thread_generator()));
  EXPECT_EQ(s, Affine2C::identity());
  EXPECT_EQ(c.a, 0.5f);
}

// The four deterministic kinds at digit 3 of 4 frames: Move X from 0 to 100,
// alpha step 0.05, time step 10.
TEST(TrailGroup, Progressions) {
  struct Case {
    int32_t type;
    float move;
    float alpha;
    int32_t time_back;
  };
  // At digit 3 of 4 frames the factor is 3/4 for linear, (3/4)² for quadratic and (3/4)³ for
  // kubic: 75, 56.25 and 42.1875 of the 0..100 range. The step multiples are 3, 9, 27 and 8,
  // giving alpha 1 - 0.05 × multiple and time back 10 × multiple.
  const Case cases[] = {
      {TRAIL_STEP_LINEAR, 75.0f, 0.85f, 30},
      {TRAIL_STEP_QUADRATIC, 56.25f, 0.55f, 90},
      {TRAIL_STEP_KUBIC, 42.1875f, -0.35f, 270},
      {TRAIL_STEP_EXPONENTIAL, 50.0f, 0.6f, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TrailGroupC g(nullptr, 4);
    set_int(&g, 0, 1);
    set_int(&g, MOVE_X, 1);
    set_int(&g, MOVE_X + 1, 4);
    set_float(&g, MOVE_X + 2, 0);
    set_float(&g, MOVE_X + 3, 100);
    set_int(&g, MOVE_X + 4, c.type);
    set_float(&g, MOVE_X + 5, 0.05f);
    set_int(&g, MOVE_X + 6, c.type);
    g.eval(0);
    Affine2C s;
    const Copy copy = copy_of(g, 3, 0, &s);
    EXPECT_FLOAT_EQ(s.row[2].x, c.move);
    EXPECT_EQ(s.row[2].y, 0.0f);
    EXPECT_NEAR(copy.alpha, c.alpha, 1e-6f);
    // Whether a copy is drawn follows the sign of alpha, so only kubic, at -0.35, is skipped.
    EXPECT_EQ(copy.drawn, c.alpha > 0);

    // A second group with only Time enabled checks the same progression on the time shift.
    TrailGroupC tg(nullptr, 4);
    set_int(&tg, 0, 1);
    set_int(&tg, TIME, 1);
    set_int(&tg, TIME + 1, 4);
    set_int(&tg, TIME + 2, 10);
    set_int(&tg, TIME + 3, c.type);
    tg.eval(0);
    EXPECT_EQ(copy_of(tg, 3, 1000).time, 1000 - c.time_back);
  }
}

// The copy's own transform turns, then moves, then scales: (1, 0) turned by
// 90 degrees is (0, 1), moved by (10, 0) and scaled by (2, 1) is (20, 1).
TEST(TrailGroup, TransformTurnsThenMovesThenScales) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  // Each section runs one frame with a zero alpha step, so copy 0 carries only the start values:
  // 90 degrees, 10 and 2.
  for (int32_t section : {ROTATION, MOVE_X, SCALE_X}) {
    set_int(&g, section, 1);
    set_int(&g, section + 1, 1);
    set_int(&g, section + 4, TRAIL_STEP_LINEAR);
    set_float(&g, section + 5, 0);
  }
  set_float(&g, ROTATION + 2, 90);
  set_float(&g, MOVE_X + 2, 10);
  set_float(&g, SCALE_X + 2, 2);
  g.eval(0);
  Affine2C s;
  copy_of(g, 0, 0, &s);
  const Vec2C p = s.transform_point({1, 0});
  EXPECT_NEAR(p.x, 20.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
}

// Random steps come from the run-time generator in a fixed order: per
// section the value, then the alpha. From seed 1 the generator gives 41,
// 18467, 6334, 26500, 19169, 15724, 11478, 29358.
TEST(TrailGroup, RandomStepsFollowTheGenerator) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  for (int32_t section : {MOVE_X, MOVE_Y}) {
    set_int(&g, section, 1);
    set_float(&g, section + 2, 0);
    // A 0..32767 range makes each distance equal to the raw draw, so the translation row shows the
    // generator values directly.
    set_float(&g, section + 3, 32767);
    set_float(&g, section + 5, 0.25f);
  }
  g.eval(0);
  ASSERT_EQ(g.get_copy_count(), 4);
  // Reseeding after eval shows the draws happen inside get_copy. Copy 2 then continues the same
  // sequence without reseeding.
  crt_srand(1);
  Affine2C s;
  Copy c = copy_of(g, 3, 0, &s);
  EXPECT_NEAR(s.row[2].x, 41.0f, 0.01f);
  // Y takes the third draw because Move X's alpha used the second.
  EXPECT_NEAR(s.row[2].y, 6334.0f, 0.2f);
  // 1 - 0.25 * (18467 + 26500) / 32767
  EXPECT_NEAR(c.alpha, 0.656918f, 1e-5f);
  c = copy_of(g, 2, 0, &s);
  EXPECT_NEAR(s.row[2].x, 19169.0f, 0.5f);
  EXPECT_NEAR(s.row[2].y, 11478.0f, 0.5f);
  // 1 - 0.25 * (15724 + 29358) / 32767
  EXPECT_NEAR(c.alpha, 0.656041f, 1e-5f);

  // The time section: (value x step) / 32767 in whole ticks, from 41 and
  // 18467 with step 1000: 1 and 563.
  TrailGroupC tg(nullptr, 4);
  set_int(&tg, 0, 1);
  set_int(&tg, TIME, 1);
  set_int(&tg, TIME + 2, 1000);
  set_int(&tg, TIME + 5, TRAIL_STEP_LINEAR);
  tg.eval(0);
  crt_srand(1);
  // Copy 1 is asked first and takes the first draw; copy 0 takes the next. Swapping these two
  // calls would swap their results.
  EXPECT_EQ(copy_of(tg, 1, 5000).time, 4999);
  EXPECT_EQ(copy_of(tg, 0, 5000).time, 4437);
}

TEST(TrailGroup, SaveLayoutAndRoundTrip) {
  TrailGroupC g(nullptr, 4);
  set_int(&g, 0, 1);
  set_int(&g, TIME + 2, 320);
  set_float(&g, SCALE_Y + 3, 2.5f);
  const std::vector<uint8_t> bytes = saved_bytes(g);
  const auto heads = chunk_heads(bytes);
  // One leading chunk 0x1000, then one chunk per parameter with id 0x2000 + parameter id, each
  // version 2.
  ASSERT_EQ(heads.size(), 43u);
  EXPECT_EQ(heads[0].m_ui32Id, 0x1000u);
  for (size_t i = 0; i < heads.size(); ++i) {
    EXPECT_EQ(heads[i].m_ui32Version, 2u);
    if (i > 0) {
      EXPECT_EQ(heads[i].m_ui32Id, 0x2000u + (i - 1));
    }
  }
  // Parameter 0x29 holds its own format only.
  const auto last = saved_bytes(*g.get_param(41));
  // The last chunk's body, past its 12-byte header, equals what parameter 41 saves by itself.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + heads[42].m_uiOffset + 12, bytes.end()), last);

  // A version-1 copy of chunk 0x2003 and a stray id are skipped.
  IntParamC stray_step(nullptr, "  Step", 999, 3, 1, true, 0, 0, 1);
  const auto stray = saved_bytes(stray_step);
  ByteBuilderC input;
  input.raw(bytes.data(), bytes.size());
  // The stray parameter's bytes are appended twice: as chunk 0x2003 (Time's Step, id 3) under
  // version 1, and under id 0x2100, past the last parameter id 0x2029.
  input.chunk(0x2003, 1, ByteBuilderC().raw(stray.data(), stray.size()));
  input.chunk(0x2100, 2, ByteBuilderC().raw(stray.data(), stray.size()));
  TrailGroupC loaded(nullptr, 4);
  ChunkSourceC src(input);
  EXPECT_TRUE(status_succeeded(src.load(loaded)));
  int32_t step = 0;
  param_of<IntParamC>(&loaded, TIME + 2)->get_value(0, &step);
  // Step keeps 320 and re-saving gives the original bytes, so both appended chunks were skipped
  // without effect.
  EXPECT_EQ(step, 320);
  EXPECT_EQ(saved_bytes(loaded), bytes);
}

}  // namespace
