#pragma once
// Frames per second of song time as an exact fraction, so that a rate such
// as 30000/1001 never drifts: frame k starts k x m_i64Den / m_i64Num seconds
// in. Both parts positive and in lowest terms, each at most 2^31 - 1 (the
// video file's time base holds them).
#include <cstdint>
#include <string>

struct FrameRateC {
  int64_t m_i64Num = 30;
  int64_t m_i64Den = 1;
  double get_value() const { return static_cast<double>(m_i64Num) / static_cast<double>(m_i64Den); }
};
// "30", "29.97", "0.25" (up to six decimals) or "30000/1001"; false for
// anything else, zero or a fraction that does not fit.
bool parse_frame_rate(const std::string& text, FrameRateC& rate);
