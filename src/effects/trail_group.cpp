/*
 * Builds the motion-trail group's 42 parameters and turns them into per-copy placements. eval
 * caches every parameter value at one time; get_copy_count and get_copy then read only that cache,
 * so eval must run first each frame. A copy index splits into one digit per section. Each digit
 * drives a progression for the section's value, an alpha decrement and, for "Time", a backward
 * time step. Random steps draw from the caller's generator in a fixed order, so asking for the
 * copies in the same sequence repeats the same trail.
 */
#include "effects/trail_group.h"

#include <cmath>
#include <cstdint>

#include "math/crt_random.h"
#include "param/float_param.h"
#include "param/int_param.h"

namespace {

constexpr int32_t ENABLED = 0;
constexpr int32_t TIME_BASE = 1;  // switch, frames, step, step type, alpha step, alpha-step type
// Other sections: switch, frames, start, end, step type, alpha step, alpha-step type.
constexpr int32_t section_base(int section) { return 7 * section; }

// 1/32767: a generator value as a fraction.
constexpr float RANDOM_SCALE = 0.00003051851f;
// Degrees times this and PI give radians, so 30 becomes about 0.5236.
constexpr float DEGREES_TO_HALF_TURNS = 0.0055555557f;
constexpr float PI = 3.1415926536f;

// Parameter i is stored in chunk 0x2000 + i, in id order.
constexpr uint32_t TRAIL_CHUNK_VERSION = 2;

// Indexed by the TRAIL_STEP_* values 0 to 4.
const char* const STEP_TYPE_NAMES[] = {"RANDOM", "LINEAR", "QUADRATIC", "KUBIC", "EXPONENTIAL"};

// Label texts and defaults for one section's parameters; the style and increment apply to both the
// start and the end parameter.
struct SectionInfoC {
  const char* m_sName;
  const char* m_sStartName;
  const char* m_sEndName;
  float m_f32Start;
  float m_f32End;
  uint32_t m_ui32Style;
  float m_f32Increment;
};

// Sections after "Time", in order.
constexpr SectionInfoC SECTIONS[] = {
    {"Rotation", "  Start Angle", "  End Angle", -30.0f, 30.0f, PARAM_STYLE_ANGLE, 5.0f},
    {"Move X", "  Start Range", "  End Range", -50.0f, 50.0f, PARAM_STYLE_PLAIN, 5.0f},
    {"Move Y", "  Start Range", "  End Range", -50.0f, 50.0f, PARAM_STYLE_PLAIN, 5.0f},
    {"Scale X", "  Start Scale", "  End Scale", 1.0f, 1.2f, PARAM_STYLE_SCALE, 0.01f},
    {"Scale Y", "  Start Scale", "  End Scale", 1.0f, 1.2f, PARAM_STYLE_SCALE, 5.0f},
};

// A 0/1 choice with default 0, so every switch starts in its `off` state.
IntParamC* make_switch(ParamGroupC* group, const char* name, int32_t id, const char* off, const char* on) {
  auto* p = new IntParamC(group, name, 0, id, PARAM_STYLE_CHOICE, true, 0, 1, 1);
  p->add_label(0, off);
  p->add_label(1, on);
  return p;
}

// Always labels all five step types, while `max` limits which of them can be chosen.
IntParamC* make_type(ParamGroupC* group, const char* name, int32_t id, int32_t max) {
  auto* p = new IntParamC(group, name, 0, id, PARAM_STYLE_CHOICE, true, 0, max, 1);
  for (int32_t v = 0; v < 5; ++v) p->add_label(v, STEP_TYPE_NAMES[v]);
  return p;
}

// A draw of 16384 gives about 0.5.
float random_fraction(CrtRandomC& random) { return static_cast<float>(random.next()) * RANDOM_SCALE; }

// Value of digit i between a and b over F frames.
float progression(int32_t type, float a, float b, int frames, int i, CrtRandomC& random) {
  // Digits run from 0 to frames - 1, so with LINEAR, a = -30, b = 30 and 2 frames the values are
  // -30 and 0; EXPONENTIAL with i = 1 gives -30 + 2 * 60 / 4 = 0.
  const float f = static_cast<float>(frames);
  const float fi = static_cast<float>(i);
  switch (type) {
    case TRAIL_STEP_RANDOM:
      return a + random_fraction(random) * (b - a);
    case TRAIL_STEP_LINEAR:
      return (b - a) / f * fi + a;
    case TRAIL_STEP_QUADRATIC:
      return fi * fi * (b - a) / (f * f) + a;
    case TRAIL_STEP_KUBIC:
      return fi * fi * fi * (b - a) / (f * f * f) + a;
    case TRAIL_STEP_EXPONENTIAL:
      return a + std::exp2(fi) * (b - a) / std::exp2(f);
    default:
      return a;
  }
}

// How much alpha digit i takes away at alpha step s.
float alpha_decrement(int32_t type, float s, int i, CrtRandomC& random) {
  // With LINEAR and step 0.1, digit 3 takes away 0.3; digit 0 takes nothing away for every type
  // but RANDOM.
  const float fi = static_cast<float>(i);
  switch (type) {
    case TRAIL_STEP_RANDOM:
      return random_fraction(random) * s;
    case TRAIL_STEP_LINEAR:
      return fi * s;
    case TRAIL_STEP_QUADRATIC:
      return fi * fi * s;
    case TRAIL_STEP_KUBIC:
      return fi * fi * fi * s;
    case TRAIL_STEP_EXPONENTIAL:
      return std::exp2(fi) * s;
    default:
      return 0.0f;
  }
}

// How far digit i moves the copy time back. Wide arithmetic: large digits
// wrap like the 32-bit run-time's instead of overflowing.
int32_t time_decrement(int32_t type, int32_t step, int i, CrtRandomC& random) {
  const int64_t s = step, d = i;
  switch (type) {
    case TRAIL_STEP_RANDOM:
      // RANDOM scales the draw from 0 up to the step, in integer arithmetic.
      return random.next() * step / CRT_RAND_MAX;
    case TRAIL_STEP_LINEAR:
      return static_cast<int32_t>(s * d);
    case TRAIL_STEP_QUADRATIC:
      return static_cast<int32_t>(s * d * d);
    case TRAIL_STEP_KUBIC:
      return static_cast<int32_t>(s * d * d * d);
    case TRAIL_STEP_EXPONENTIAL: {
      const double v = std::exp2(static_cast<double>(i)) * static_cast<double>(step);
      // Clamped into int32 range: digit 30 with step 160 gives about 1.7e11, which becomes
      // INT32_MAX.
      return v >= 2147483647.0 ? INT32_MAX : (v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v));
    }
    default:
      return 0;
  }
}

}  // namespace

TrailGroupC::TrailGroupC(EffectC* effect, int32_t group_id)
    : ChunkedParamGroupC(effect, "Blur", group_id, TRAIL_CHUNK_VERSION),
      m_i32BirthRandom(crt_making_generator().next()) {
  // Each parameter's chunk comes from its id, so chunk order follows id order.
  auto add = [this](ParameterC* p) { add_param(p, GROUP_CHUNK_PARAM + static_cast<uint32_t>(p->get_id())); };
  add(make_switch(this, "Enabled", ENABLED, "False", "True"));
  add(make_switch(this, "Time", TIME_BASE, "Disabled", "Enabled"));
  add(new IntParamC(this, "  Frames", 2, TIME_BASE + 1, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  add(new IntParamC(this, "  Step", 160, TIME_BASE + 2, PARAM_STYLE_PLAIN, true, 0, 0, 1));
  add(make_type(this, "  Step Type", TIME_BASE + 3, 4));
  add(new FloatParamC(this, "  Alpha Step", 0.1f, TIME_BASE + 4, PARAM_STYLE_PLAIN, true, 0.0f, 1.0f, 0.01f));
  // All five labels, but only the first three allowed.
  add(make_type(this, "  AlphaStep Type", TIME_BASE + 5, 2));
  // SECTIONS has no entry for "Time", hence the s - 1.
  for (int s = TRAIL_ROTATION; s < TRAIL_SECTION_COUNT; ++s) {
    const SectionInfoC& info = SECTIONS[s - 1];
    const int32_t base = section_base(s);
    add(make_switch(this, info.m_sName, base, "Disabled", "Enabled"));
    add(new IntParamC(this, "  Frames", 2, base + 1, PARAM_STYLE_PLAIN, true, 0, 0, 1));
    add(new FloatParamC(this, info.m_sStartName, info.m_f32Start, base + 2, info.m_ui32Style, true, 0.0f, 0.0f,
                        info.m_f32Increment));
    add(new FloatParamC(this, info.m_sEndName, info.m_f32End, base + 3, info.m_ui32Style, true, 0.0f, 0.0f,
                        info.m_f32Increment));
    add(make_type(this, "  Step Type", base + 4, 4));
    add(new FloatParamC(this, "  Alpha Step", 0.1f, base + 5, PARAM_STYLE_PLAIN, true, 0.0f, 1.0f, 0.01f));
    add(make_type(this, "  AlphaStep Type", base + 6, 4));
  }
}

// A fresh group for the same effect and group id, holding default values.
TrailGroupC* TrailGroupC::create() const { return new TrailGroupC(get_effect(), get_group_id()); }

void TrailGroupC::eval(int32_t time) {
  // A missing or wrongly typed parameter reads as 0.
  auto read_int = [&](int32_t id) {
    int32_t v = 0;
    if (auto* p = param<IntParamC>(id)) p->get_value(time, &v);
    return v;
  };
  auto read_float = [&](int32_t id) {
    float v = 0;
    if (auto* p = param<FloatParamC>(id)) p->get_value(time, &v);
    return v;
  };
  m_bEnabled = read_int(ENABLED) != 0;

  SectionC& t = m_rSection[TRAIL_TIME];
  t.m_bOn = read_int(TIME_BASE) != 0;
  // A disabled section counts as one frame. It then adds a factor 1 to the copy count and its
  // digit is always 0.
  t.m_i16Frames = t.m_bOn ? static_cast<int16_t>(read_int(TIME_BASE + 1)) : int16_t{1};
  // The time step is read even when "Time" is off; get_copy uses it only when it is on.
  m_i16TimeStep = static_cast<int16_t>(read_int(TIME_BASE + 2));
  t.m_i32StepType = read_int(TIME_BASE + 3);
  t.m_f32AlphaStep = read_float(TIME_BASE + 4);
  t.m_i32AlphaType = read_int(TIME_BASE + 5);

  for (int s = TRAIL_ROTATION; s < TRAIL_SECTION_COUNT; ++s) {
    SectionC& c = m_rSection[s];
    const int32_t base = section_base(s);
    c.m_bOn = read_int(base) != 0;
    c.m_i16Frames = c.m_bOn ? static_cast<int16_t>(read_int(base + 1)) : int16_t{1};
    c.m_f32Start = read_float(base + 2);
    c.m_f32End = read_float(base + 3);
    c.m_i32StepType = read_int(base + 4);
    c.m_f32AlphaStep = read_float(base + 5);
    c.m_i32AlphaType = read_int(base + 6);
  }
}

// For example "Time" on with 3 frames, "Rotation" on with 4 and the rest off gives 3 * 4 = 12
// copies; a section set to 0 frames gives 0.
int TrailGroupC::get_copy_count() const {
  if (!m_bEnabled) return 1;
  // The product wraps like a 32-bit int: a grid whose product overflows to a
  // negative value has no copies at all.
  uint32_t count = 1;
  for (const SectionC& c : m_rSection) count *= static_cast<uint32_t>(static_cast<int32_t>(c.m_i16Frames));
  const int32_t wrapped = static_cast<int32_t>(count);
  return wrapped < 0 ? 0 : wrapped;
}

bool TrailGroupC::get_copy(int k, Affine2C& transform, RgbaColorC& color, int32_t& time, CrtRandomC& random) const {
  transform = Affine2C::identity();
  if (!m_bEnabled) return true;

  // Mixed-radix digits, "Scale Y" innermost. A section of zero frames has no
  // copies at all; its digit is 0 rather than a division by zero.
  int digit[TRAIL_SECTION_COUNT] = {};
  int rest = static_cast<int16_t>(k);
  // For example, with "Time" 3 frames, "Rotation" 2 and the rest 1, k = 5 gives a rotation digit
  // of 5 % 2 = 1 and then a time digit of 2 % 3 = 2.
  for (int s = TRAIL_SECTION_COUNT - 1; s >= 0; --s) {
    const int frames = m_rSection[s].m_i16Frames;
    if (frames == 0) continue;
    digit[s] = rest % frames;
    rest /= frames;
  }

  float alpha = 1.0f;
  const SectionC& t = m_rSection[TRAIL_TIME];
  if (t.m_bOn) {
    // Moves the time back by the decrement, e.g. LINEAR with step 160 and digit 2 gives 320, in
    // 64-bit arithmetic before the cast back.
    time = static_cast<int32_t>(static_cast<int64_t>(time) -
                                time_decrement(t.m_i32StepType, m_i16TimeStep, digit[TRAIL_TIME], random));
    // "Time" sets the starting alpha; every other enabled section subtracts from it.
    alpha = 1.0f - alpha_decrement(t.m_i32AlphaType, t.m_f32AlphaStep, digit[TRAIL_TIME], random);
  }

  // Value, then alpha: the order the generator is drawn in.
  auto section_value = [&](int s, float off_value) {
    // A disabled section returns its neutral value and draws nothing from the generator.
    const SectionC& c = m_rSection[s];
    if (!c.m_bOn) return off_value;
    const float v = progression(c.m_i32StepType, c.m_f32Start, c.m_f32End, c.m_i16Frames, digit[s], random);
    alpha -= alpha_decrement(c.m_i32AlphaType, c.m_f32AlphaStep, digit[s], random);
    return v;
  };

  // The pieces are multiplied on in a fixed order: rotation, then move, then scale. A section that
  // is off leaves the product unchanged.
  if (m_rSection[TRAIL_ROTATION].m_bOn) {
    const float angle = section_value(TRAIL_ROTATION, 0.0f);
    transform = Affine2C::rotation(angle * DEGREES_TO_HALF_TURNS * PI);
  }
  const float dx = section_value(TRAIL_MOVE_X, 0.0f);
  const float dy = section_value(TRAIL_MOVE_Y, 0.0f);
  if (m_rSection[TRAIL_MOVE_X].m_bOn || m_rSection[TRAIL_MOVE_Y].m_bOn) {
    transform = transform * Affine2C::translation({dx, dy});
  }
  const float sx = section_value(TRAIL_SCALE_X, 1.0f);
  const float sy = section_value(TRAIL_SCALE_Y, 1.0f);
  if (m_rSection[TRAIL_SCALE_X].m_bOn || m_rSection[TRAIL_SCALE_Y].m_bOn) {
    transform = transform * Affine2C::scale({sx, sy});
  }

  // Only the alpha is replaced; the caller's red, green and blue stay.
  color.a = alpha;
  // With LINEAR alpha step 0.5, digit 2 reaches alpha 0 and the copy is skipped.
  return alpha > 0.0f;
}
