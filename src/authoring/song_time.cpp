/*
 * Turns song times written on the command line into ticks, and prints ticks back as minutes and
 * seconds. to_ticks tries three readings in turn: a number form from read_number_form, then a
 * whole marker name, then a marker with a signed offset. Every result passes one range check
 * before it is stored as an int32. The clock keeps its tempo twice: as ticks per second for
 * seconds, and as whole ticks per minute for exact frame ticks.
 */
#include "authoring/song_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "timeline/time_base.h"

namespace {

// NONE means the text is no number form; TICKS and SECONDS say which unit the parsed value is in.
enum class FormE { NONE, TICKS, SECONDS };

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12" or "12.5", nothing else (no sign, no exponent, no spaces).
bool read_decimal(std::string_view s, double& value) {
  const size_t dot = s.find('.');
  // A dot needs digits on both sides, so "12." and ".5" fail; without a dot, the whole text is
  // checked.
  if (!all_digits(s.substr(0, dot))) return false;
  if (dot != std::string_view::npos && !all_digits(s.substr(dot + 1))) return false;
  return std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc();
}

// One of the number forms: ticks ("98304"), seconds ("48s", "48.5s") or
// minutes and seconds ("1:05", "1:05.250"); `value` is in ticks or seconds.
FormE read_number_form(std::string_view s, double& value) {
  if (all_digits(s)) return std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc() ? FormE::TICKS
                                                                                                      : FormE::NONE;
  // A lone "s" is no duration; "48.5s" gives 48.5.
  if (s.size() > 1 && s.back() == 's') return read_decimal(s.substr(0, s.size() - 1), value) ? FormE::SECONDS : FormE::NONE;
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) return FormE::NONE;
  const std::string_view minutes = s.substr(0, colon);
  const std::string_view seconds = s.substr(colon + 1);
  double m = 0, sec = 0;
  // Two digits of whole seconds, below 60.
  if (!all_digits(minutes) || seconds.size() < 2 || (seconds.size() > 2 && seconds[2] != '.') || seconds[0] > '5' ||
      !read_decimal(seconds, sec) || !read_decimal(minutes, m))
    return FormE::NONE;
  // "1:05.250" gives 65.25 s, while "1:5", "1:60" and "1:055" fail the check above.
  value = m * 60.0 + sec;
  return FormE::SECONDS;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

SongClockC::SongClockC(double ticks_per_second, std::vector<TimeMarkerC> markers)
    : m_dTicksPerSecond(ticks_per_second),
      m_i64TicksPerMinute(std::llround(ticks_per_second * 60.0)),
      m_rMarkers(std::move(markers)) {}

// Ticks per minute come straight from the integers, so they stay exact even where ticks per second
// are not; 120 bpm and 4 units per beat give 122880.
SongClockC::SongClockC(const CompositionC& composition)
    : m_dTicksPerSecond(
          TimeBaseC(composition.get_beats_per_minute(), composition.get_units_per_beat(), 0).get_ticks_per_second()),
      m_i64TicksPerMinute(256 * static_cast<int64_t>(composition.get_beats_per_minute()) *
                          composition.get_units_per_beat()) {
  // The clock holds its own copies of the markers.
  for (int i = 0; i < composition.get_marker_count(); ++i) m_rMarkers.push_back(*composition.get_marker(i));
}

// Integer division truncates, which for k >= 0 is the floor. At 122880 ticks per minute and 30
// frames a second, frame 1 is 122880 / 1800 = 68.27, so from + 68.
int64_t SongClockC::frame_tick(int32_t from, int64_t k, const FrameRateC& rate) const {
  // k x ticks per minute x den / (60 x num); 128 bits hold any k, tempo and rate.
  const __int128 ticks = static_cast<__int128>(k) * m_i64TicksPerMinute * rate.m_i64Den / (60 * static_cast<__int128>(rate.m_i64Num));
  return from + static_cast<int64_t>(ticks);
}

// The match is exact and case-sensitive; with two markers of one name, the first in the list wins.
const TimeMarkerC* SongClockC::find_marker(const std::string& name) const {
  for (const TimeMarkerC& m : m_rMarkers)
    if (m.m_sName == name) return &m;
  return nullptr;
}

std::string SongClockC::to_ticks(const std::string& text, int32_t& ticks) const {
  // Ticks of a number form, rounded; false when seconds meet no tempo.
  auto form_ticks = [&](FormE form, double value, double& out) {
    if (form == FormE::TICKS) {
      out = value;
      return true;
    }
    if (!(m_dTicksPerSecond > 0)) return false;
    out = std::round(value * m_dTicksPerSecond);
    return true;
  };
  const std::string no_tempo = "\"" + text + "\" needs the composition's tempo, and its beats per minute or units "
                               "per beat are 0; give ticks";
  auto store = [&](double value) -> std::string {
    // The range is checked before the cast, since converting an out-of-range double to int32 is
    // undefined.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return "\"" + text + "\" lies beyond the ticks a composition can count (up to 2147483647)";
    ticks = static_cast<int32_t>(value);
    return {};
  };

  double value = 0, converted = 0;
  const FormE form = read_number_form(text, value);
  // At 2048 ticks per second, "1:05" is 65 s, which is 133120 ticks.
  if (form != FormE::NONE) return form_ticks(form, value, converted) ? store(converted) : no_tempo;
  if (const TimeMarkerC* marker = find_marker(text)) return store(marker->m_i32Time);

  // A marker and an offset: the last sign after which the rest is a marker's name.
  for (size_t p = text.size(); p-- > 1;) {
    if (text[p] != '+' && text[p] != '-') continue;
    const TimeMarkerC* marker = find_marker(std::string(trim(std::string_view(text).substr(0, p))));
    if (!marker) continue;
    const std::string_view offset = trim(std::string_view(text).substr(p + 1));
    const FormE offset_form = read_number_form(offset, value);
    // Once a marker matches, a bad offset is an error; no other split is tried.
    if (offset_form == FormE::NONE)
      return "\"" + std::string(offset) + "\" after marker \"" + marker->m_sName +
             "\" is no duration (ticks such as 4096, seconds such as 2s, minutes and seconds such as 0:02.5)";
    if (!form_ticks(offset_form, value, converted)) return no_tempo;
    // The sum is taken in double, so a result beyond int32 reaches the range check instead of
    // overflowing. A marker at 32768 plus 2s at 2048 ticks per second gives 36864.
    return store(text[p] == '+' ? marker->m_i32Time + converted : marker->m_i32Time - converted);
  }
  return "\"" + text +
         "\" is neither a time (ticks such as 98304, seconds such as 48s or 48.5s, minutes and seconds such as 1:05 "
         "or 1:05.250) nor a marker of the composition (markers: " +
         list_markers() + ")";
}

std::string SongClockC::format(int64_t ticks) const {
  if (!(m_dTicksPerSecond > 0)) return "?";
  // The magnitude is formatted and the sign put in front, so -65000 ms prints as "-1:05.000"
  // rather than with a negative field.
  const long long ms = std::llround(std::fabs(static_cast<double>(ticks)) / m_dTicksPerSecond * 1000.0);
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", ticks < 0 ? "-" : "", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string SongClockC::list_markers() const {
  if (m_rMarkers.empty()) return "none";
  std::string text;
  for (const TimeMarkerC& m : m_rMarkers)
    text += (text.empty() ? "\"" : ", \"") + m.m_sName + "\" at " + std::to_string(m.m_i32Time);
  return text;
}
