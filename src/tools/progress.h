#pragma once
// Progress of a long command on stderr. Steps (build, pack) show as one line
// rewritten in place, only when stderr is a terminal, so pipes, logs and
// scripts stay quiet. Frames (render, capture) show as a bar with the rate
// and the time left on a terminal, and otherwise as a plain line every few
// seconds, so a long run in a log still tells how far it got.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class ProgressC {
 public:
  // Monotonic nanoseconds.
  using ClockT = std::function<int64_t()>;

  // `command` leads the line ("kalindro render").
  explicit ProgressC(std::string command);
  // For tests: writes to `out`, as to a terminal when `terminal`, reading
  // `clock` (null: the monotonic clock).
  ProgressC(std::string command, FILE* out, bool terminal, ClockT clock = nullptr);
  ~ProgressC();
  ProgressC(const ProgressC&) = delete;
  ProgressC& operator=(const ProgressC&) = delete;

  // "kalindro build: 12/150 again"; `done` counts finished steps.
  void show(size_t done, size_t total, const std::string& what);
  // "kalindro capture: [#####.........] 120/1500 frames, 38.2 frames/s,
  // 0:36 left". The rate counts from the first call. A terminal is redrawn
  // at most ten times a second; other output gets a line every five seconds.
  void show_frames(size_t done, size_t total);
  // Clears the line, so what the command prints next stands alone.
  void finish();

  // The text of show_frames without the bar, for `elapsed_ns` since the start.
  static std::string frames_text(size_t done, size_t total, int64_t elapsed_ns);

 private:
  void redraw(const std::string& line);

  std::string m_sCommand;
  FILE* m_pOut;
  bool m_bTerminal;
  ClockT m_rClock;
  bool m_bLineOpen = false;
  bool m_bStarted = false;
  int64_t m_i64StartNs = 0;
  int64_t m_i64LastNs = 0;
};
