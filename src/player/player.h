#pragma once
// Everything a running production needs: the class registry, the loaded
// production (device drivers, file list, composition), the music and the
// clock. `run` starts the graphics device, initialises effects and imported
// files, starts the music and draws frame after frame at the music's clock
// until the composition's length is reached or the device signals quit.
// Hosts with a loop of their own run the production through RunSessionC.
#include <cstdint>
#include <functional>
#include <string>

#include "audio/music.h"
#include "platform/clock.h"
#include "plugin/class_registry.h"
#include "project/production.h"
#include "project/project_host.h"

class DeviceDriverC;
class TimeBaseC;

class PlayerC {
 public:
  PlayerC();
  virtual ~PlayerC();
  PlayerC(const PlayerC&) = delete;
  PlayerC& operator=(const PlayerC&) = delete;

  // Stores the choices and registers the scene classes; always true.
  bool init(void* instance, bool fullscreen);
  // Bytes of the sound track; they must outlive the player.
  void set_music_data(const void* data, int size);
  // Full-screen size; 0 x 0 uses the composition's size.
  void set_screen_size(int width, int height);
  void set_progress_callback(std::function<void(float)> callback);
  uint32_t load_from_file(const char* path);
  uint32_t load_from_memory(const void* data, size_t size);
  // 0 after a normal end or quit; -1 when no graphics device could start.
  int run();

  // The clock: milliseconds of the monotonic clock; song time 0 now; song
  // milliseconds (the music's position, or the timer since start_clock; the
  // paused time while paused). Song time never goes back but by a seek.
  int get_time_ms() const;
  void start_clock();
  int get_position_ms();
  // Moves song time to exactly `song_ms` (at least 0): the music's position,
  // or the timer base; while paused, the time shown and resumed from.
  void seek_clock(int song_ms);
  // Holds song time where it is, stopping the music; resume goes on from
  // there (the music too). Each is harmless twice.
  void pause_clock();
  void resume_clock();
  bool is_clock_paused() const { return m_bPaused; }
  // Song ticks at `position_ms` with the composition's tempo (truncated),
  // and the first song millisecond at which `ticks` is reached.
  int32_t ticks_at(int position_ms) const;
  int ms_at(int32_t ticks) const;
  bool open_music();
  void stop_music();
  // Plays other music bytes (they must outlive the player) from the song
  // time it is at, paused or not; without a stream the timer goes on.
  void reopen_music(const void* data, int size);

  ClassRegistryC& get_registry() { return m_rRegistry; }
  ProductionC& get_production() { return m_rProduction; }
  // Tool options: windows of this size instead of the composition's
  // (0 x 0 = the composition's), created hidden.
  void set_window_size(int width, int height);
  void set_hidden_window(bool hidden) { m_bHiddenWindow = hidden; }
  // Windows show frames in step with the display's refresh (run sets it from
  // the environment); off, frames are shown as fast as they are drawn.
  void set_vsync(bool vsync) { m_bVsync = vsync; }
  // Replaces the monotonic clock (tests), for the timer and the music alike;
  // before open_music.
  void set_time_source(MonotonicClockT source);
  MusicC& get_music() { return m_rMusic; }
  // Readings of monotonic_ns during `run` up to its first frame (the real
  // clock, whatever the time source): start-up timing.
  struct RunStartTimesC {
    int64_t m_i64Begun = 0;      // run called
    int64_t m_i64MusicOpen = 0;  // the music opened (or found missing)
    int64_t m_i64Ready = 0;      // devices started, objects initialised
    int64_t m_i64Shown = 0;      // the first frame handed to the display
  };
  // Called once by `run`, after its first frame.
  void set_first_frame_callback(std::function<void(const RunStartTimesC&)> callback) {
    m_rFirstFrame = std::move(callback);
  }

 private:
  // The steps of a run, in this order; RunSessionC is their one caller.
  // begin_run makes the time context and hands the production to the host
  // object (false without a composition or file list); start_devices opens
  // every graphics driver in list order and answers the one that draws, or
  // null (after the error box) when one failed to start; draw_frame draws
  // song time `t` up to, not including, the buffer swap; finish_run releases
  // the production's objects and the time context and closes the music.
  friend class RunSessionC;
  bool begin_run();
  DeviceDriverC* start_devices();
  void initialize_objects();
  void draw_frame(DeviceDriverC* device, int32_t t);
  void finish_run();
  // Runs `next`'s composition and file list in place of the running ones,
  // which `next` then holds; the devices stay started. A new time context,
  // the layout of every device, the new objects initialised.
  void swap_in(ProductionC& next);
  void set_layout(DeviceDriverC* driver);
  bool start_device(DeviceDriverC* driver);

  TimeBaseC* m_pTimeContext = nullptr;
  ClassRegistryC m_rRegistry;
  ProductionC m_rProduction;
  bool m_bFullscreen = false;
  ProjectC m_rProject;
  int32_t m_i32TimerBaseMs = 0;
  const void* m_pMusicData = nullptr;
  int32_t m_i32MusicSize = 0;
  int32_t m_i32ScreenWidth = 0;
  int32_t m_i32ScreenHeight = 0;
  void* m_pInstance = nullptr;
  MusicC m_rMusic;
  int32_t m_i32WindowWidth = 0;
  int32_t m_i32WindowHeight = 0;
  bool m_bHiddenWindow = false;
  bool m_bVsync = false;
  MonotonicClockT m_rTimeSource;
  bool m_bPaused = false;
  int32_t m_i32PausedMs = 0;
  std::function<void(const RunStartTimesC&)> m_rFirstFrame;
};
