#pragma once
// The texture coordinates of the plasma's grid: 41 x 31 points over the
// placed rectangle, bent by a wobbling rotation, a sine warp along each axis
// and a circular ripple. Pure arithmetic, no GL.
#include <cstdint>

#include "math/vec.h"

constexpr int PLASMA_COLUMNS = 40;
constexpr int PLASMA_ROWS = 30;
constexpr int PLASMA_GRID_WIDTH = PLASMA_COLUMNS + 1;
constexpr int PLASMA_GRID_HEIGHT = PLASMA_ROWS + 1;
constexpr int PLASMA_GRID_POINTS = PLASMA_GRID_WIDTH * PLASMA_GRID_HEIGHT;

// One frame's distortion settings, already scaled from the parameters'
// stored units; the centres are in texture space ((0.5, 0.5) the middle).
struct PlasmaWarpC {
  Vec2C m_rTile{1, 1};
  Vec2C m_rRippleCenter{0.5f, 0.5f};
  Vec2C m_rWarpAmount;
  Vec2C m_rWarpCenter{0.5f, 0.5f};
  Vec2C m_rWarpFrequency;
  Vec2C m_rWarpSpeed;
  Vec2C m_rRotationCenter{0.5f, 0.5f};
  Vec2C m_rRotationSpeed;
  float m_f32RippleAmount = 0;
  float m_f32RippleFrequency = 0;
  float m_f32RippleSpeed = 0;
  float m_f32RotationAmount = 0;
};

// A centre in layout units relative to the middle of a rectangle of `size`,
// as a position in texture space.
Vec2C normalise_plasma_center(const Vec2C& center, const Vec2C& size);

// The time in the units the distortions run at.
float plasma_phase(int32_t local_time);

// (cos, sin) pair of the wobbling rotation at phase `tau`; each term has its
// own speed, so the pair is a rotation only while the two speeds agree.
Vec2C plasma_rotation_terms(float amount, const Vec2C& speed, float tau);

// Texture coordinates of every grid point, row j (bottom to top) after row,
// column i (left to right) within a row: out[j * PLASMA_GRID_WIDTH + i].
void compute_plasma_grid(const PlasmaWarpC& warp, int32_t local_time, Vec2C* out);
