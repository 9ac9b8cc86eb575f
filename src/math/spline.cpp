/*
 * Evaluates the spline arithmetic with no state of its own: each routine reads float arrays of `n`
 * components and writes its result, so calls chain freely, tcb_span into tcb_weights into
 * tcb_tangents for a key's tangents, and hermite_basis into hermite_blend for a point on a
 * segment.
 */
#include "math/spline.h"

#include <cmath>

float ease(float s, float a, float b) {
  // The ends come back exactly, and a + b = 0 avoids dividing by a or b below.
  if (s == 0.0f || s == 1.0f || a + b == 0.0f) return s;
  // Too much ease is scaled so that a + b = 1: 0.8 and 0.6 become about 0.571 and 0.429, which
  // leaves no constant-speed middle.
  if (a + b > 1.0f) {
    const float sum = a + b;
    a /= sum;
    b /= sum;
  }
  // k makes the three pieces meet and reach 1; with a = b = 0.2, k = 0.625, and s = 0.5 gives
  // 0.625 · (1 − 0.2) = 0.5.
  const float k = 1.0f / (2.0f - a - b);
  if (s < a) return k / a * s * s;
  if (s < 1.0f - b) return k * (2.0f * s - a);
  return 1.0f - k / b * (1.0f - s) * (1.0f - s);
}

void linear_blend(const float* p0, const float* p1, float s, int n, float* out) {
  for (int c = 0; c < n; ++c) out[c] = p0[c] + s * (p1[c] - p0[c]);
}

HermiteBasisC hermite_basis(float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  return {2.0f * s3 - 3.0f * s2 + 1.0f, -2.0f * s3 + 3.0f * s2, s3 - 2.0f * s2 + s, s3 - s2};
}

void hermite_blend(const HermiteBasisC& h, const float* p0, const float* p1, const float* t0, const float* t1, int n,
                   float* out) {
  for (int c = 0; c < n; ++c)
    out[c] = h.m_f32Start * p0[c] + h.m_f32End * p1[c] + h.m_f32StartTangent * t0[c] + h.m_f32EndTangent * t1[c];
}

TcbSpanC tcb_span(int64_t t_prev, int64_t t_key, int64_t t_next, int64_t period, float continuity) {
  // A next key at or before prev, or a prev at or after the key, lies across the wrap and moves by
  // one period.
  if (t_next <= t_prev) t_next += period;
  if (t_prev >= t_key) t_prev -= period;
  const float half = 0.5f * static_cast<float>(t_next - t_prev);
  // Keys at 0, 10 and 30 give half = 15, in ≈ 0.667 and out ≈ 1.333; continuity 0.5 moves these to
  // about 0.833 and 1.167.
  const float in = static_cast<float>(t_key - t_prev) / half;
  const float out = static_cast<float>(t_next - t_key) / half;
  const float c = std::fabs(continuity);
  return {c + in - c * in, c + out - c * out};
}

TcbWeightsC tcb_weights(const TcbSpanC& span, float tension, float continuity, float bias) {
  const float k = 0.5f * (1.0f - tension);
  const float c = continuity;
  const float b = bias;
  return {k * (1.0f - c) * (1.0f + b) * span.m_f32In, k * (1.0f + c) * (1.0f - b) * span.m_f32In,
          k * (1.0f + c) * (1.0f + b) * span.m_f32Out, k * (1.0f - c) * (1.0f - b) * span.m_f32Out};
}

void tcb_tangents(const TcbWeightsC& w, const float* prev, const float* key, const float* next, int n, float* in,
                  float* out) {
  for (int i = 0; i < n; ++i) {
    const float chord_in = key[i] - prev[i];
    const float chord_out = next[i] - key[i];
    in[i] = w.m_f32InFromIn * chord_in + w.m_f32InFromOut * chord_out;
    out[i] = w.m_f32OutFromIn * chord_in + w.m_f32OutFromOut * chord_out;
  }
}

void end_tangent(float tension, const float* from, const float* to, const float* facing, int n, float* out) {
  const float k = 0.5f * (1.0f - tension);
  for (int c = 0; c < n; ++c) out[c] = k * (3.0f * (to[c] - from[c]) - facing[c]);
}

void chord_tangent(float tension, const float* from, const float* to, int n, float* out) {
  const float k = 1.0f - tension;
  for (int c = 0; c < n; ++c) out[c] = k * (to[c] - from[c]);
}
