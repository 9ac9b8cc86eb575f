#pragma once
// Spline arithmetic of the key-frame tracks: the ease of a segment, the
// cubic Hermite basis and the tension / continuity / bias tangents of a key.
// Plain numbers in and out, values as arrays of `n` components; the float
// operations run in one fixed order, so every track built on these answers
// to the last bit alike.
#include <cstdint>

// Ease of a segment position s in [0, 1]: constant acceleration over the
// first `a` (ease out of the segment's first key), constant speed, constant
// deceleration over the last `b` (ease in of its second key). a = b = 0 is
// the identity; a + b above 1 is scaled down to 1.
float ease(float s, float a, float b);

// out = p0 + s·(p1 − p0) per component: the straight segment.
void linear_blend(const float* p0, const float* p1, float s, int n, float* out);

// Cubic Hermite weights of the start value, end value, start tangent and end
// tangent at s: 2s³ − 3s² + 1, 3s² − 2s³, s³ − 2s² + s, s³ − s².
struct HermiteBasisC {
  float m_f32Start;
  float m_f32End;
  float m_f32StartTangent;
  float m_f32EndTangent;
};
HermiteBasisC hermite_basis(float s);

// out = h·(p0, p1, t0, t1) per component.
void hermite_blend(const HermiteBasisC& h, const float* p0, const float* p1, const float* t0, const float* t1, int n,
                   float* out);

// How a key's place between its neighbours scales its tangents: the incoming
// side 2(t − prev)/(next − prev), the outgoing side 2(next − t)/(next − prev),
// each moved toward 1 by |continuity|.
struct TcbSpanC {
  float m_f32In;
  float m_f32Out;
};
// `period` is the length of the key range of a cycling track, whose end keys
// have a neighbour across the wrap (that neighbour's time moves one period);
// 0 where there is no wrap.
TcbSpanC tcb_span(int64_t t_prev, int64_t t_key, int64_t t_next, int64_t period, float continuity);

// Shares of the incoming chord (key − prev) and the outgoing chord
// (next − key) in a key's incoming and outgoing tangents.
struct TcbWeightsC {
  float m_f32InFromIn;
  float m_f32InFromOut;
  float m_f32OutFromIn;
  float m_f32OutFromOut;
};
TcbWeightsC tcb_weights(const TcbSpanC& span, float tension, float continuity, float bias);

// Both tangents of a key from its own and its neighbours' values.
void tcb_tangents(const TcbWeightsC& w, const float* prev, const float* key, const float* next, int n, float* in,
                  float* out);

// Tangent at an end of a chain, where a key has one neighbour:
// (1 − tension)/2 · (3·(to − from) − the neighbour's facing tangent).
void end_tangent(float tension, const float* from, const float* to, const float* facing, int n, float* out);

// Tangent of either key of a lone two-key chain: (1 − tension)·(to − from).
void chord_tangent(float tension, const float* from, const float* to, int n, float* out);
