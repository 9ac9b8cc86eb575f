#pragma once
// The geometry of one blur frame, computed without GL: which window area is
// copied, how large the copy texture must be, and the offset and weight of
// every pass that adds the copy back. The effect's GL step only carries it out.
#include <cstdint>

#include "math/vec.h"

constexpr int BLUR_HORIZONTAL = 0;
constexpr int BLUR_VERTICAL = 1;
constexpr int BLUR_BOTH = 2;

constexpr int BLUR_MIN_PASSES = 2;
constexpr int BLUR_MAX_PASSES = 15;

struct BlurPlanInputC {
  float m_f32Size;  // at least 1 (smaller sizes draw nothing)
  int32_t m_i32Direction;
  int32_t m_i32WindowWidth;
  int32_t m_i32WindowHeight;
  // Two opposite corners of the area to copy (the box and its margin), in
  // window pixels.
  Vec2C m_rAreaA;
  Vec2C m_rAreaB;
  // Window pixels per layout unit on each axis.
  Vec2C m_rPixelsPerUnit;
};

struct BlurPassC {
  float m_f32OffsetX;
  float m_f32OffsetY;
  uint8_t m_ui8Weight;  // grey and alpha of the pass; the weights sum to 255
};

struct BlurPlanC {
  // The copy texture: the window's size rounded up to powers of two.
  uint32_t m_ui32TextureWidth;
  uint32_t m_ui32TextureHeight;
  // False when the area lies wholly outside the window: nothing is drawn.
  bool m_bDraws;
  // The area clipped to the window (x, y from the lower left).
  int32_t m_i32X;
  int32_t m_i32Y;
  int32_t m_i32Width;
  int32_t m_i32Height;
  // What is copied into the texture: the area's size rounded up to powers
  // of two, kept inside the texture and the window.
  int32_t m_i32CopyWidth;
  int32_t m_i32CopyHeight;
  // Texture coordinates of the area's far corner.
  float m_f32S1;
  float m_f32T1;
  int32_t m_i32PassCount;
  BlurPassC m_rPass[BLUR_MAX_PASSES];
};

// Smallest power of two not below n; 0 for 0.
uint32_t blur_pow2(uint32_t n);

BlurPlanC plan_blur(const BlurPlanInputC& in);
