#pragma once
// Tempo of a composition and the conversion between ticks and other rates
// (frames per second, seconds). Built once per run, never persistent.
#include <cstdint>

class TimeBaseC {
 public:
  // ticks per second = 256 * beats per minute * units per beat / 60; the third
  // value is carried only.
  TimeBaseC(int32_t beats_per_minute, int32_t units_per_beat, int32_t third_value);
  virtual ~TimeBaseC() = default;

  // value / rate * ticks per second (frames at `rate` per second -> ticks).
  virtual double to_ticks(double value, double rate) const;
  // ticks / ticks per second * rate.
  virtual double from_ticks(double ticks, double rate) const;
  virtual int32_t get_beats_per_minute() const { return m_i32BeatsPerMinute; }
  virtual int32_t get_units_per_beat() const { return m_i32UnitsPerBeat; }
  virtual int32_t get_third_value() const { return m_i32ThirdValue; }
  // 0 after construction; the player sets 1 on its own context every frame.
  virtual int32_t get_state() const { return m_i32State; }
  virtual void set_state(int32_t state) { m_i32State = state; }

  double get_ticks_per_second() const { return m_dTicksPerSecond; }
  double get_seconds_per_tick() const { return m_dSecondsPerTick; }

 private:
  int32_t m_i32BeatsPerMinute;
  int32_t m_i32UnitsPerBeat;
  int32_t m_i32ThirdValue;
  double m_dTicksPerSecond;
  double m_dSecondsPerTick;
  int32_t m_i32State = 0;
};
