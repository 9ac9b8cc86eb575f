/*
 * Turns the window size, the copied area's corners in pixels, the blur size and the direction into
 * a BlurPlanC, with no GL calls. The texture size depends on the window alone. The area is widened
 * to whole pixels and clipped to the window, and the copy size is rounded up to powers of two but
 * kept inside both texture and window. The pass count, offsets and weights then follow from size
 * and direction.
 */
#include "blur_plan.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets of the "Both" passes, in order; only the first BLUR_MAX_PASSES are used.
constexpr float BOTH_OFFSETS[16][2] = {{-0.257f, 0.542f}, {-0.766f, 0.74f},  {0.258f, 0.451f},  {-0.634f, 0.788f},
                                       {0.804f, 0.071f},  {0.93f, 0.56f},    {0.803f, -0.605f}, {0.907f, 0.595f},
                                       {0.781f, 0.698f},  {-0.629f, 0.257f}, {-0.47f, 0.234f},  {0.464f, -0.499f},
                                       {-0.658f, 0.576f}, {-0.038f, 0.428f}, {0.613f, -0.837f}, {-0.751f, 0.711f}};

// Clips the span [origin, origin + size) to [0, limit); false when nothing is left.
bool clip_span(int32_t& origin, int32_t& size, int32_t limit) {
  // Example: origin -5, size 20, limit 10. The size becomes 15 and the origin 0; since 15 reaches
  // the limit, the size is cut to 10 and the span is kept.
  if (origin >= limit) return false;
  if (origin < 0) {
    size += origin;
    origin = 0;
  }
  if (origin + size >= limit) size = limit - origin;
  return size > 0;
}

}  // namespace

// Doubles from 1 until it reaches n, so 300 gives 512 and 512 stays 512.
uint32_t blur_pow2(uint32_t n) {
  if (n == 0) return 0;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

BlurPlanC plan_blur(const BlurPlanInputC& in) {
  BlurPlanC plan{};
  const int32_t window_w = in.m_i32WindowWidth;
  const int32_t window_h = in.m_i32WindowHeight;
  // Negative window sizes count as 0, which gives a texture size of 0.
  plan.m_ui32TextureWidth = blur_pow2(static_cast<uint32_t>(std::max(window_w, 0)));
  plan.m_ui32TextureHeight = blur_pow2(static_cast<uint32_t>(std::max(window_h, 0)));

  const Vec2C& a = in.m_rAreaA;
  const Vec2C& b = in.m_rAreaB;
  // Floor on the low corner and ceiling on the extent. Corners at 10.6 and 95.2 give x0 = 10 and w
  // = 85.
  int32_t x0 = static_cast<int32_t>(std::floor(std::min(a.x, b.x)));
  int32_t y0 = static_cast<int32_t>(std::floor(std::min(a.y, b.y)));
  int32_t w = static_cast<int32_t>(std::ceil(std::fabs(b.x - a.x)));
  int32_t h = static_cast<int32_t>(std::ceil(std::fabs(b.y - a.y)));
  // An area wholly outside the window returns with m_bDraws false. The texture size is still
  // filled in.
  if (!clip_span(x0, w, window_w) || !clip_span(y0, h, window_h)) return plan;
  plan.m_bDraws = true;
  plan.m_i32X = x0;
  plan.m_i32Y = y0;
  plan.m_i32Width = w;
  plan.m_i32Height = h;
  // The copy stays inside the window: pixels past its edge have no defined value.
  plan.m_i32CopyWidth = std::min({static_cast<int32_t>(blur_pow2(static_cast<uint32_t>(w))),
                                  static_cast<int32_t>(plan.m_ui32TextureWidth), window_w - x0});
  // The window limit matters near the right or top edge. With w = 300 at x0 = 700 in an 800-wide
  // window, the copy is min(512, 1024, 100) = 100.
  plan.m_i32CopyHeight = std::min({static_cast<int32_t>(blur_pow2(static_cast<uint32_t>(h))),
                                   static_cast<int32_t>(plan.m_ui32TextureHeight), window_h - y0});
  // The far texture corner is the area size over the texture size. For example, 300 / 1024 gives
  // about 0.293.
  plan.m_f32S1 = static_cast<float>(w) / static_cast<float>(plan.m_ui32TextureWidth);
  plan.m_f32T1 = static_cast<float>(h) / static_cast<float>(plan.m_ui32TextureHeight);

  const float size = in.m_f32Size;
  const Vec2C& q = in.m_rPixelsPerUnit;
  const int32_t whole = static_cast<int32_t>(std::ceil(size));
  const int32_t passes =
      std::clamp(in.m_i32Direction == BLUR_BOTH ? whole * whole : whole, BLUR_MIN_PASSES, BLUR_MAX_PASSES);
  // Integer division. With 4 passes the weight is 63, and pass 0 gets the remainder below.
  const int32_t weight = 255 / passes;
  // Worked case: size 3, horizontal, 2 pixels per unit. That gives 3 passes, step (2/3)·2 ≈ 1.33
  // and start -2, so the offsets are -2, -0.67 and 0.67.
  const float step = (size - 1.0f) / static_cast<float>(passes) * q.x;
  const float start = (size - 1.0f) * q.x * -0.5f;
  plan.m_i32PassCount = passes;
  for (int32_t i = 0; i < passes; ++i) {
    BlurPassC& pass = plan.m_rPass[i];
    if (in.m_i32Direction == BLUR_BOTH) {
      // Both: the offsets come from the fixed table, scaled by a quarter of the size and the
      // pixels per unit on each axis.
      pass.m_f32OffsetX = q.x * BOTH_OFFSETS[i][0] * size * 0.25f;
      pass.m_f32OffsetY = q.y * BOTH_OFFSETS[i][1] * size * 0.25f;
    } else {
      const float offset = start + step * static_cast<float>(i);
      (in.m_i32Direction == BLUR_HORIZONTAL ? pass.m_f32OffsetX : pass.m_f32OffsetY) = offset;
    }
    // Pass 0 takes 255 minus the other weights, so the total is exactly 255.
    pass.m_ui8Weight = static_cast<uint8_t>(i == 0 ? 255 - (passes - 1) * weight : weight);
  }
  return plan;
}
