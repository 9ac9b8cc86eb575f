#pragma once
// The motion trail of the image effect: the group named "Blur" in projects
// and descriptions (a stored name), not the blur module. Up to six sections
// (time, rotation, x and y move, x and y scale) each give a number of frames; the
// copies form a grid over the enabled sections, "Time" outermost. For one
// copy the group works out an extra transform (applied in the image's own
// space before its placement), the time the placement is evaluated at, and
// the copy's alpha. Per-copy amounts follow a random, linear, quadratic,
// cubic or exponential progression.
//
// Random steps draw from the process-wide C run-time generator; the owner
// seeds it with the frame time and asks for the copies from the highest
// index down, so a frame's trail is the same every time it is drawn.
//
// Chunks (all version 2): 0x1000 head, then parameter i in chunk 0x2000 + i.
#include <cstdint>

#include "math/affine2.h"
#include "math/color.h"
#include "math/crt_random.h"
#include "param/chunked_param_group.h"

constexpr int32_t TRAIL_STEP_RANDOM = 0;
constexpr int32_t TRAIL_STEP_LINEAR = 1;
constexpr int32_t TRAIL_STEP_QUADRATIC = 2;
constexpr int32_t TRAIL_STEP_KUBIC = 3;
constexpr int32_t TRAIL_STEP_EXPONENTIAL = 4;

// Sections in copy-index order, outermost first.
enum TrailSectionE : int { TRAIL_TIME, TRAIL_ROTATION, TRAIL_MOVE_X, TRAIL_MOVE_Y, TRAIL_SCALE_X, TRAIL_SCALE_Y };
constexpr int TRAIL_SECTION_COUNT = 6;

// Copies drawn per frame at most. A copy's index is cut to 16 bits, so no
// trail has more different copies than this, while six sections of 30
// frames would ask for 729 million quads.
constexpr int TRAIL_MAX_DRAWN_COPIES = 65536;

class TrailGroupC : public ChunkedParamGroupC {
 public:
  TrailGroupC(EffectC* effect, int32_t group_id);

  TrailGroupC* create() const override;

  // Reads the parameters at `time` into the cache.
  virtual void eval(int32_t time);
  // 1 when the trail is off; else the product of the sections' frame
  // counts (1 for a disabled section) wrapped to 32 bits, 0 when that is
  // negative. Drawing takes at most TRAIL_MAX_DRAWN_COPIES of them.
  virtual int get_copy_count() const;
  // Copy k: sets `transform`, replaces the alpha of `color` and may move
  // `time` back; false when the copy is not drawn (alpha <= 0). Random
  // steps draw from `random`, per section the value, then the alpha.
  virtual bool get_copy(int k, Affine2C& transform, RgbaColorC& color, int32_t& time, CrtRandomC& random) const;

  // The number the group drew from the generator when it was made.
  int get_birth_random() const { return m_i32BirthRandom; }

 private:
  struct SectionC {
    bool m_bOn = false;
    int16_t m_i16Frames = 1;
    float m_f32Start = 0;
    float m_f32End = 0;
    int32_t m_i32StepType = 0;
    float m_f32AlphaStep = 0;
    int32_t m_i32AlphaType = 0;
  };

  bool m_bEnabled = false;
  SectionC m_rSection[TRAIL_SECTION_COUNT];
  int16_t m_i16TimeStep = 160;
  int m_i32BirthRandom;
};
