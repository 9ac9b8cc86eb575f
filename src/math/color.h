#pragma once
// Colour with four float channels, nominally 0 to 1.

struct RgbaColorC {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr RgbaColorC() = default;
  constexpr RgbaColorC(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
  constexpr bool operator==(const RgbaColorC&) const = default;

  // Each channel limited to [0, 1].
  constexpr RgbaColorC clamped() const {
    return {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
  }

 private:
  static constexpr float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
};
