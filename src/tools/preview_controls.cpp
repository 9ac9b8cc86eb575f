/*
 * Turns preview keys into moves of the player's clock. Seeks go straight to the player, while
 * speed and pause decide whether the player's own clock runs. At 1x that clock runs unless held;
 * at any other speed it stays paused, and before_step sets it each step from a wall-clock base
 * that rebase records after every seek, speed change or pause. before_step also jumps back at a
 * loop's end, and frame_drawn keeps the last tick and a one-second window of frame times for
 * overlay_lines.
 */
#include "tools/preview_controls.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "authoring/song_time.h"
#include "player/player.h"
#include "timeline/composition.h"

namespace {

constexpr double SPEEDS[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
constexpr int SPEED_COUNT = sizeof SPEEDS / sizeof SPEEDS[0];

}  // namespace

const char* preview_keys_help() {
  return "Keys: Space pauses and resumes, Left and Right seek one second (the music follows), Home restarts, Page Up\n"
         "and Page Down go to the previous and next marker, [ and ] set the loop's start and end at the song time\n"
         "shown, Backspace ends the loop, - and = play slower and faster (0.25x to 2x; away from 1x the picture\n"
         "runs alone and the music waits), O shows the song time (m:ss.mmm and ticks), the current marker and the\n"
         "frames per second, Esc ends.\n";
}

PreviewControlsC::PreviewControlsC(PlayerC& player) : m_rPlayer(player) {}

void PreviewControlsC::set_loop(int32_t from, int32_t to) {
  m_i32LoopFrom = from;
  m_i32LoopTo = to;
}

int32_t PreviewControlsC::now_ticks() { return m_rPlayer.ticks_at(m_rPlayer.get_position_ms()); }

void PreviewControlsC::seek_ms(int ms) {
  m_rPlayer.seek_clock(ms);
  rebase();
}

void PreviewControlsC::seek_ticks(int32_t t) { seek_ms(m_rPlayer.ms_at(t)); }

void PreviewControlsC::rebase() {
  m_i32BaseSongMs = m_rPlayer.get_position_ms();
  m_i32BaseWallMs = m_rPlayer.get_time_ms();
}

void PreviewControlsC::before_step() {
  // Song time advances by wall time scaled by speed from the base. With base song 10000 ms, base
  // wall 5000 ms, wall now 7000 ms and 0.5x, the clock is set to 10000 + 1000 = 11000 ms.
  if (m_dSpeed != 1.0 && !m_bHeld)
    m_rPlayer.seek_clock(m_i32BaseSongMs +
                         static_cast<int>(std::lround((m_rPlayer.get_time_ms() - m_i32BaseWallMs) * m_dSpeed)));
  // A loop counts only when both ends are set and TO is after FROM; at or past TO it seeks back to
  // FROM.
  if (m_i32LoopTo > m_i32LoopFrom && m_i32LoopFrom >= 0 && now_ticks() >= m_i32LoopTo) seek_ticks(m_i32LoopFrom);
}

void PreviewControlsC::frame_drawn(int32_t t) {
  m_i32LastTick = t;
  const int now = m_rPlayer.get_time_ms();
  // Frames from a second or more ago are dropped, so the deque's size is the frame count of the
  // last second, shown as fps.
  m_rFrameTimes.push_back(now);
  while (!m_rFrameTimes.empty() && m_rFrameTimes.front() <= now - 1000) m_rFrameTimes.pop_front();
}

// Away from 1x the player's clock stays paused and this sets its time.
void PreviewControlsC::set_held(bool held) {
  m_bHeld = held;
  // Away from 1x the player's clock is already paused, so holding only stops before_step from
  // moving it.
  if (m_dSpeed == 1.0) {
    if (held) {
      m_rPlayer.pause_clock();
    } else {
      m_rPlayer.resume_clock();
    }
  }
  rebase();
  const int32_t t = now_ticks();
  if (held) tell("paused at " + SongClockC(*m_rPlayer.get_production().get_composition()).format(t) +
                 " (tick " + std::to_string(t) + ")");
}

void PreviewControlsC::set_speed(double speed) {
  if (speed == m_dSpeed) return;
  const bool was_normal = m_dSpeed == 1.0;
  m_dSpeed = speed;
  // Leaving 1x pauses the player's clock unless held, where it is already paused; returning to 1x
  // resumes it unless held.
  if (was_normal && !m_bHeld) m_rPlayer.pause_clock();
  if (speed == 1.0 && !m_bHeld) m_rPlayer.resume_clock();
  rebase();
  char text[96];
  std::snprintf(text, sizeof text, "speed %gx%s", speed,
                speed == 1.0 ? "" : ": the picture alone, the music waits until 1x (it cannot change speed)");
  tell(text);
}

void PreviewControlsC::tell(const std::string& what) { std::fprintf(stderr, "kalindro play: %s\n", what.c_str()); }

bool PreviewControlsC::key(int32_t key) {
  const CompositionC& c = *m_rPlayer.get_production().get_composition();
  const SongClockC clock(c);
  const int32_t t = now_ticks();
  switch (key) {
    case SDLK_SPACE:
      set_held(!m_bHeld);
      return true;
    case SDLK_LEFT:
      seek_ms(m_rPlayer.get_position_ms() - 1000);
      return true;
    case SDLK_RIGHT:
      seek_ms(m_rPlayer.get_position_ms() + 1000);
      return true;
    case SDLK_HOME:
      seek_ms(0);
      return true;
    case SDLK_PAGEDOWN:
    case SDLK_PAGEUP: {
      // Back past a marker just reached (a quarter second), so repeats go on.
      const int32_t slack = static_cast<int32_t>(clock.get_ticks_per_second() / 4);
      const TimeMarkerC* found = nullptr;
      for (const TimeMarkerC& m : clock.get_markers()) {
        // Page Down takes the nearest marker strictly after t, and Page Up the nearest one more
        // than the slack before it.
        if (key == SDLK_PAGEDOWN && m.m_i32Time > t && (!found || m.m_i32Time < found->m_i32Time)) found = &m;
        if (key == SDLK_PAGEUP && m.m_i32Time < t - slack && (!found || m.m_i32Time > found->m_i32Time)) found = &m;
      }
      if (!found) return true;
      seek_ticks(found->m_i32Time);
      tell("marker \"" + found->m_sName + "\" at " + clock.format(found->m_i32Time));
      return true;
    }
    case SDLK_LEFTBRACKET:
    case SDLK_RIGHTBRACKET:
      (key == SDLK_LEFTBRACKET ? m_i32LoopFrom : m_i32LoopTo) = t;
      // -1 means unset, so setting only the end gives the loop a start of 0.
      if (m_i32LoopFrom < 0) m_i32LoopFrom = 0;
      tell(m_i32LoopTo > m_i32LoopFrom ? "loop " + clock.format(m_i32LoopFrom) + " to " + clock.format(m_i32LoopTo)
                                       : "loop start " + clock.format(m_i32LoopFrom) + "; set its end with ]");
      return true;
    case SDLK_BACKSPACE:
      m_i32LoopFrom = m_i32LoopTo = -1;
      tell("no loop");
      return true;
    case SDLK_MINUS:
    case SDLK_EQUALS:
    case SDLK_PLUS: {
      // i becomes the first speed not below the current one. From 1x, i is 3, so minus picks 0.75
      // and plus picks 1.5; both are clamped at the ends of the list.
      int i = 0;
      while (i < SPEED_COUNT - 1 && SPEEDS[i] < m_dSpeed) ++i;
      set_speed(SPEEDS[key == SDLK_MINUS ? (i > 0 ? i - 1 : 0) : (i < SPEED_COUNT - 1 ? i + 1 : i)]);
      return true;
    }
    case SDLK_o:
      m_bOverlay = !m_bOverlay;
      return true;
    default:
      return false;
  }
}

std::vector<std::string> PreviewControlsC::overlay_lines() const {
  if (!m_bOverlay) return {};
  const CompositionC& c = *m_rPlayer.get_production().get_composition();
  const SongClockC clock(c);
  std::string marker = "-";
  // The last marker in list order at or before the last drawn tick names the position; "-" when
  // there is none.
  for (const TimeMarkerC& m : clock.get_markers())
    if (m.m_i32Time <= m_i32LastTick) marker = m.m_sName;
  char line[160];
  std::snprintf(line, sizeof line, "%s  tick %d  %s  %zu fps", clock.format(m_i32LastTick).c_str(), m_i32LastTick,
                marker.c_str(), m_rFrameTimes.size());
  std::vector<std::string> lines = {line};
  std::string extra;
  if (m_i32LoopTo > m_i32LoopFrom && m_i32LoopFrom >= 0)
    extra += "loop " + clock.format(m_i32LoopFrom) + " - " + clock.format(m_i32LoopTo) + "  ";
  if (m_dSpeed != 1.0) {
    std::snprintf(line, sizeof line, "speed %gx (picture alone)", m_dSpeed);
    extra += line;
  }
  if (m_bHeld) extra += " paused";
  if (!extra.empty()) lines.push_back(extra);
  return lines;
}
