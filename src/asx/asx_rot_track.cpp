/*
 * Builds and evaluates rotation tracks. prepare turns each axis-angle key into a quaternion value
 * plus squad control points, and evaluate finds the segment for a time and blends its two keys.
 * Keys must already be sorted by time, as the base load does before prepare_loaded, and prepare
 * must run again after keys change.
 */
#include "asx/asx_rot_track.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// floor(angle / 2π) as a count of turns, saturated to what int32 holds; a
// non-finite angle has none.
int32_t whole_turns(float angle) {
  const float turns = std::floor(angle / TWO_PI);
  // A NaN or infinite angle gives zero turns, so the angle below is left as it was.
  if (!std::isfinite(turns)) return 0;
  if (turns >= 2147483520.0f) return INT32_MAX;  // largest float below 2^31
  if (turns <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(turns);
}

}  // namespace

int32_t AsxRotTrackC::turns_of(int key) const {
  return key == 0 ? 0 : m_rKeys[static_cast<size_t>(key)]->get_revolutions();
}

void AsxRotTrackC::prepare(bool import) {
  for (auto& key : m_rKeys) {
    // Flipping comes first so whole_turns only sees angles of zero or more; for example -7 becomes
    // 7 about the negated axis.
    if (key->get_angle() < 0.0f) {
      key->set_angle(-key->get_angle());
      key->set_axis(-key->get_axis());
    }
  }
  const int n = get_key_count();
  for (int i = 0; i < n; ++i) {
    AsxRotKeyC& key = *m_rKeys[static_cast<size_t>(i)];
    // Key 0 keeps its whole angle. From key 1 on, an angle of 7 gives floor(7 / 2π) = 1 turn,
    // leaving about 0.717 rad in the angle.
    if (import && i >= 1) {
      const int32_t turns = whole_turns(key.get_angle());
      key.set_revolutions(turns);
      key.set_angle(key.get_angle() - static_cast<float>(turns) * TWO_PI);
    }
    // The value is built from the reduced angle, so whole turns never change a key's orientation.
    key.set_value(QuaternionC::from_axis_angle(key.get_axis(), key.get_angle()));
  }
  if (n < 2) return;
  // Interior keys get both neighbours; key_tangents takes next before prev.
  for (int i = 1; i <= n - 2; ++i) key_tangents(i + 1, i - 1, i);
  // The ends join smoothly only with three or more keys; otherwise the missing neighbour is -1 and
  // the end key mirrors its one step.
  const bool cycle_before = m_i32ExtendBefore == EXTEND_REPEAT_SMOOTH && n >= 3;
  const bool cycle_after = m_i32ExtendAfter == EXTEND_REPEAT_SMOOTH && n >= 3;
  key_tangents(1, cycle_before ? n - 1 : -1, 0);
  key_tangents(cycle_after ? 0 : -1, n - 2, n - 1);
}

void AsxRotTrackC::key_tangents(int next, int prev, int key) {
  AsxRotKeyC& k = *m_rKeys[static_cast<size_t>(key)];
  QuaternionC log_in;
  QuaternionC log_out;
  // The incoming step is this key's own axis-angle and turns, and the outgoing step is the next
  // key's. This matches a segment turning by its second key's rotation.
  if (prev >= 0) log_in = QuaternionC::step_log(k.get_axis(), k.get_angle(), turns_of(key));
  if (next >= 0) {
    const AsxRotKeyC& n = *m_rKeys[static_cast<size_t>(next)];
    log_out = QuaternionC::step_log(n.get_axis(), n.get_angle(), turns_of(next));
  }
  // At an end, the missing step copies the present one.
  if (prev < 0) log_in = log_out;
  if (next < 0) log_out = log_in;
  // An end key keeps unit weights, since it has no span between neighbours.
  TcbSpanC span{1.0f, 1.0f};
  if (prev >= 0 && next >= 0) {
    // No wrap of the neighbours' times here, unlike the vector tracks.
    span = tcb_span(m_rKeys[static_cast<size_t>(prev)]->get_time(), k.get_time(),
                    m_rKeys[static_cast<size_t>(next)]->get_time(), 0, k.get_continuity());
    // Neighbours at one time leave no span to divide by.
    if (!std::isfinite(span.m_f32In) || !std::isfinite(span.m_f32Out)) span = {1.0f, 1.0f};
  }
  QuaternionC in;
  QuaternionC out;
  QuaternionC::squad_control_points(k.get_value(), log_in, log_out,
                                    tcb_weights(span, k.get_tension(), k.get_continuity(), k.get_bias()), &in, &out);
  k.set_in_tangent(in);
  k.set_out_tangent(out);
}

QuaternionC AsxRotTrackC::evaluate(int32_t time) const {
  if (m_rKeys.empty()) return {};
  const AsxSegmentC segment =
      m_rKeys.size() == 1 ? AsxSegmentC{false, 0, 0.0f}
                          : locate_segment(m_rKeys, m_i32ExtendBefore, m_i32ExtendAfter, time);
  // With one key, or before or after the keys, the segment's key value is held.
  if (!segment.m_bInside) return m_rKeys[static_cast<size_t>(segment.m_iKey)]->get_value();
  const AsxRotKeyC& k0 = *m_rKeys[static_cast<size_t>(segment.m_iKey - 1)];
  const AsxRotKeyC& k1 = *m_rKeys[static_cast<size_t>(segment.m_iKey)];
  // Linear blending slerps the two values only, so revolutions play no part.
  if (m_i32Interp == INTERP_LINEAR) return QuaternionC::slerp(segment.m_f32U, k0.get_value(), k1.get_value());
  return QuaternionC::squad_segment(segment.m_f32U, k0.get_value(), k0.get_out_tangent(), k1.get_in_tangent(),
                                    k1.get_value(), k1.get_axis(), k1.get_angle(), k1.get_revolutions());
}
