/*
 * Ticks per second is fixed at construction and both conversions scale by it. Example: 120 bpm
 * with 4 units per beat gives 256*120*4/60 = 2048 ticks per second, so 30 frames at 60 per second
 * is 1024 ticks.
 */
#include "timeline/time_base.h"

TimeBaseC::TimeBaseC(int32_t beats_per_minute, int32_t units_per_beat, int32_t third_value)
    : m_i32BeatsPerMinute(beats_per_minute),
      m_i32UnitsPerBeat(units_per_beat),
      m_i32ThirdValue(third_value),
      m_dTicksPerSecond(256.0 * beats_per_minute * units_per_beat / 60.0),
      m_dSecondsPerTick(1.0 / m_dTicksPerSecond) {}

double TimeBaseC::to_ticks(double value, double rate) const { return value / rate * m_dTicksPerSecond; }

double TimeBaseC::from_ticks(double ticks, double rate) const { return ticks / m_dTicksPerSecond * rate; }
