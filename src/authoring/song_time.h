#pragma once
// Song times as people write them on the command line, turned into ticks
// with a composition's own tempo:
//   98304            a tick count
//   48s, 48.5s       seconds
//   1:05, 1:05.250   minutes and seconds
//   part B           a marker of the composition, by its exact name
//   part B+2s        a marker moved by a duration in any of the number forms
//   part B-1:00      (the sign may have spaces around it)
// A text that reads as a number form is never taken for a marker name. The
// number forms are not negative; only a marker minus a duration can be.
// Seconds become ticks at 256 x beats per minute x units per beat / 60 ticks
// per second, rounded to the nearest tick (halves away from zero).
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/frame_rate.h"
#include "timeline/composition.h"

class SongClockC {
 public:
  SongClockC(double ticks_per_second, std::vector<TimeMarkerC> markers);
  explicit SongClockC(const CompositionC& composition);

  // "" with `ticks` set, or what is wrong with `text`; a text that is no
  // time lists the forms and the markers there are.
  std::string to_ticks(const std::string& text, int32_t& ticks) const;
  // "M:SS.mmm" ("-M:SS.mmm" before 0); "?" without a tempo.
  std::string format(int64_t ticks) const;
  // "\"intro\" 0, \"part A\" 32768" or "none".
  std::string list_markers() const;

  double get_ticks_per_second() const { return m_dTicksPerSecond; }
  // The tick of frame `k` of a sequence at `rate` that starts at tick
  // `from`: song time k / rate seconds after the start, truncated to a whole
  // tick as the player truncates its clock (from + floor(k x ticks per
  // second / rate)), worked out exactly. Needs a tempo; k >= 0.
  int64_t frame_tick(int32_t from, int64_t k, const FrameRateC& rate) const;
  const std::vector<TimeMarkerC>& get_markers() const { return m_rMarkers; }

 private:
  const TimeMarkerC* find_marker(const std::string& name) const;

  double m_dTicksPerSecond;
  // Ticks per second are 256 x beats per minute x units per beat / 60: a
  // whole number of ticks per minute, which keeps frame times exact.
  int64_t m_i64TicksPerMinute;
  std::vector<TimeMarkerC> m_rMarkers;
};
