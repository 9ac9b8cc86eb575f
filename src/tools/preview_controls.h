#pragma once
// The keys of `kalindro play` for authors, and the span and speed they set:
// pause, seek, markers, a loop, slower and faster, and the overlay of song
// time, marker and frame rate. The sound library plays at one speed only, so
// away from 1x the music waits and the picture runs on a timer alone.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class PlayerC;

class PreviewControlsC {
 public:
  explicit PreviewControlsC(PlayerC& player);

  // Loops FROM <= t < TO (ticks; TO > FROM).
  void set_loop(int32_t from, int32_t to);
  // Before each step of the loop: the song time at this speed, and the
  // jump back at the end of the loop.
  void before_step();
  // After each frame drawn, with its tick (for the overlay and its rate).
  void frame_drawn(int32_t t);
  // A key of the window; true when it was one of the preview's.
  bool key(int32_t key);
  // The overlay's lines; none while it is hidden.
  std::vector<std::string> overlay_lines() const;
  bool is_held() const { return m_bHeld; }
  void seek_ticks(int32_t t);

 private:
  int32_t now_ticks();
  void seek_ms(int ms);
  void set_speed(double speed);
  void set_held(bool held);
  // The timer song time runs on away from 1x starts again from here.
  void rebase();
  void tell(const std::string& what);

  PlayerC& m_rPlayer;
  int32_t m_i32LoopFrom = -1;
  int32_t m_i32LoopTo = -1;
  double m_dSpeed = 1.0;
  bool m_bHeld = false;
  bool m_bOverlay = false;
  int m_i32BaseSongMs = 0;
  int m_i32BaseWallMs = 0;
  int32_t m_i32LastTick = 0;
  std::deque<int> m_rFrameTimes;  // wall ms of the frames of the last second
};

// The keys, for `play --help`.
const char* preview_keys_help();
