/*
 * Drives one production's playback. PlayerC holds the production, the class registry, the project,
 * the music and a song clock. begin_run builds the TimeBaseC and points the project at the
 * production's lists. The drivers are then started, and run loops over RunSessionC::step until the
 * session ends or quits. The song position comes from the music stream when one is open, and
 * otherwise from the time source minus a base. Pause, seek and resume keep both sources in step.
 * ticks_at and ms_at convert between milliseconds and the composition's ticks.
 */
#include "player/player.h"

#include <algorithm>
#include <cmath>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "opengl/display_mode.h"
#include "opengl/opengl_device.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "player/run_session.h"
#include "plugin/imported_file.h"
#include "project/builtin_classes.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"
#include "timeline/time_base.h"

namespace {

constexpr int DEVICE_CHILD_ID = 123;
constexpr int64_t NS_PER_MS = 1000000;

// Units per beat times beats per minute times 256/60. At 120 bpm with 4 units per beat this is 4 *
// 120 * 256 / 60 = 2048 ticks per second.
double ticks_per_second(const CompositionC& c) {
  return c.get_units_per_beat() * c.get_beats_per_minute() * (256.0 / 60.0);
}

}  // namespace

// The song clock reads the monotonic clock until set_time_source replaces it.
PlayerC::PlayerC() : m_rProduction(&m_rRegistry), m_rTimeSource(monotonic_ns) {}

PlayerC::~PlayerC() {
  // The production releases composition, file list and drivers in that
  // order; the registry, which may own modules, goes last with the members.
  delete m_pTimeContext;
}

// Always succeeds: it records the instance and the mode and registers the scene classes into the
// registry.
bool PlayerC::init(void* instance, bool fullscreen) {
  m_pInstance = instance;
  m_bFullscreen = fullscreen;
  register_scene_classes(m_rRegistry);
  return true;
}

void PlayerC::set_music_data(const void* data, int size) {
  m_pMusicData = data;
  m_i32MusicSize = size;
}

void PlayerC::set_screen_size(int width, int height) {
  m_i32ScreenWidth = width;
  m_i32ScreenHeight = height;
}

void PlayerC::set_window_size(int width, int height) {
  m_i32WindowWidth = width;
  m_i32WindowHeight = height;
}

void PlayerC::set_progress_callback(std::function<void(float)> callback) {
  m_rProduction.set_progress_callback(std::move(callback));
}

uint32_t PlayerC::load_from_file(const char* path) { return m_rProduction.load_from_file(path); }

uint32_t PlayerC::load_from_memory(const void* data, size_t size) {
  return m_rProduction.load_from_memory(data, size);
}

// The timer clock and the music library are both given this source, so they count the same time.
void PlayerC::set_time_source(MonotonicClockT source) {
  m_rTimeSource = source;
  m_rMusic.get_library().set_clock(std::move(source));
}

// Nanoseconds are divided down to whole milliseconds, truncated, then narrowed to int.
int PlayerC::get_time_ms() const { return static_cast<int>(m_rTimeSource() / NS_PER_MS); }

// With a music stream, the music itself is the clock; otherwise the current time becomes position
// zero.
void PlayerC::start_clock() {
  m_bPaused = false;
  if (m_rMusic.has_stream()) {
    m_rMusic.start();
  } else {
    m_i32TimerBaseMs = get_time_ms();
  }
}

int PlayerC::get_position_ms() {
  // While paused, the frozen position is returned, whatever the music or the timer say.
  if (m_bPaused) return m_i32PausedMs;
  return m_rMusic.has_stream() ? m_rMusic.get_position_ms() : get_time_ms() - m_i32TimerBaseMs;
}

void PlayerC::seek_clock(int song_ms) {
  // A negative target is clamped to the start.
  song_ms = std::max(song_ms, 0);
  if (m_bPaused) {
    m_i32PausedMs = song_ms;
  } else if (m_rMusic.has_stream()) {
    m_rMusic.seek_ms(song_ms);
  } else {
    // Moving the base back by song_ms makes get_position_ms read song_ms now. At time 10000, a
    // seek to 3000 sets the base to 7000.
    m_i32TimerBaseMs = get_time_ms() - song_ms;
  }
}

void PlayerC::pause_clock() {
  if (m_bPaused) return;
  // Stopped first, so that the music's position is what was last heard.
  m_rMusic.stop_music();
  m_i32PausedMs = get_position_ms();
  m_bPaused = true;
}

void PlayerC::resume_clock() {
  if (!m_bPaused) return;
  // The flag is cleared first so that seek_clock moves the music or the timer rather than only the
  // frozen value.
  m_bPaused = false;
  // The music goes on from the time shown, not from what it had decoded.
  seek_clock(m_i32PausedMs);
  m_rMusic.resume();
}

// Truncates toward zero: at 2048 ticks per second, 1 ms gives 2.048, so 2 ticks.
int32_t PlayerC::ticks_at(int position_ms) const {
  const double tps = ticks_per_second(*m_rProduction.get_composition());
  return static_cast<int32_t>(std::trunc(position_ms * tps * 0.001));
}

// Returns the smallest millisecond whose ticks_at reaches `ticks`, so that the two conversions
// agree exactly. Returns zero when the tempo or `ticks` is not positive.
int PlayerC::ms_at(int32_t ticks) const {
  const double tps = ticks_per_second(*m_rProduction.get_composition());
  if (tps <= 0.0 || ticks <= 0) return 0;
  // For 5 ticks at 2048 per second, ceil(2.44) is 3. ticks_at(2) is 4, which is below 5, and
  // ticks_at(3) is 6, so 3 stands.
  int ms = static_cast<int>(std::ceil(ticks * 1000.0 / tps));
  // Rounding in either direction is mended against ticks_at itself.
  while (ms > 0 && ticks_at(ms - 1) >= ticks) --ms;
  while (ticks_at(ms) < ticks) ++ms;
  return ms;
}

bool PlayerC::open_music() {
  return m_rMusic.open_music(m_pMusicData, m_i32MusicSize, m_rProduction.get_music_file());
}

void PlayerC::stop_music() { m_rMusic.stop_music(); }

// Keeps the song position across a change of music data; the position is read before the old
// stream is shut down.
void PlayerC::reopen_music(const void* data, int size) {
  const int at = get_position_ms();
  m_rMusic.shutdown();
  set_music_data(data, size);
  open_music();
  // Without a new stream, the timer takes over at the same position.
  if (!m_rMusic.has_stream()) {
    m_i32TimerBaseMs = get_time_ms() - at;
    return;
  }
  m_rMusic.start();
  m_rMusic.seek_ms(at);
  // When paused, the stream is positioned and then stopped again, so that resume_clock can
  // continue it.
  if (m_bPaused) m_rMusic.stop_music();
}

// Sets both the viewport and the layout to the composition's full size, and only on drivers that
// expose the viewport interface.
void PlayerC::set_layout(DeviceDriverC* driver) {
  const CompositionC* c = m_rProduction.get_composition();
  const Rect2C layout({0.0f, 0.0f}, {static_cast<float>(c->get_width()), static_cast<float>(c->get_height())});
  if (auto* viewport = dynamic_cast<ViewportInterfaceC*>(driver->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)))) {
    viewport->set_viewport(layout);
    viewport->set_layout(layout);
  }
}

void PlayerC::swap_in(ProductionC& next) {
  m_rProduction.swap_contents(next);
  begin_run();
  DeviceListC* devices = m_rProduction.get_device_list();
  for (int i = 0; i < devices->get_count(); ++i) {
    DeviceDriverC* driver = devices->get_driver(i);
    if (driver && driver->get_family_id() == ClassFamilyIdC(FAMILY_DEVICE_DRIVER)) set_layout(driver);
  }
  initialize_objects();
}

bool PlayerC::start_device(DeviceDriverC* driver) {
  const CompositionC* c = m_rProduction.get_composition();
  // A stored window size of zero or less means the composition's own size.
  const int width = m_i32WindowWidth > 0 ? m_i32WindowWidth : c->get_width();
  const int height = m_i32WindowHeight > 0 ? m_i32WindowHeight : c->get_height();
  set_layout(driver);
  if (auto* gl = dynamic_cast<OpenGLDeviceC*>(driver)) {
    gl->set_hidden(m_bHiddenWindow);
    gl->set_vsync(m_bVsync);
  }
  const int bits = desktop_bits_per_pixel();
  if (m_bFullscreen) {
    // With no screen size chosen, fullscreen uses the composition's size and keeps it in the
    // members for later calls.
    if (m_i32ScreenWidth == 0 || m_i32ScreenHeight == 0) {
      m_i32ScreenWidth = c->get_width();
      m_i32ScreenHeight = c->get_height();
    }
    if (driver->init(m_pInstance, nullptr, DEVICE_CHILD_ID, DEVICE_MODE_FULLSCREEN, m_i32ScreenWidth,
                     m_i32ScreenHeight, bits, &m_rProject))
      return true;
    show_message_box("Error", "Could not initialise graphics device (init fullscreen).", MessageIconE::NONE);
    return false;
  }
  if (driver->init(m_pInstance, nullptr, DEVICE_CHILD_ID, DEVICE_MODE_WINDOWED, width, height, bits, &m_rProject))
    return true;
  show_message_box("Error", "Could not initialise graphics device (init windowed).", MessageIconE::NONE);
  return false;
}

// Starts each device-driver-family driver in list order and gives nullptr at the first failure.
// Otherwise it returns the driver that find_by_family picks.
DeviceDriverC* PlayerC::start_devices() {
  DeviceListC* devices = m_rProduction.get_device_list();
  for (int i = 0; i < devices->get_count(); ++i) {
    DeviceDriverC* driver = devices->get_driver(i);
    if (driver && driver->get_family_id() == ClassFamilyIdC(FAMILY_DEVICE_DRIVER) && !start_device(driver))
      return nullptr;
  }
  return devices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER));
}

void PlayerC::initialize_objects() {
  initialize_production(m_rProduction.get_composition(), m_rProduction.get_file_list(),
                        m_rProduction.get_device_list(), 1);
}

// Dereferences m_pTimeContext, so it is valid only between begin_run and finish_run.
void PlayerC::draw_frame(DeviceDriverC* device, int32_t t) {
  const CompositionC* c = m_rProduction.get_composition();
  m_pTimeContext->set_state(1);
  device->activate();
  draw_composition_frame(device, *c, t, m_rProduction.get_device_list(), m_pTimeContext);
}

// m_pTimeContext is reset to null, so that a later delete in begin_run or the destructor does
// nothing.
void PlayerC::finish_run() {
  m_rProduction.release_all();
  delete m_pTimeContext;
  m_pTimeContext = nullptr;
  m_rMusic.shutdown();
}

bool PlayerC::begin_run() {
  CompositionC* c = m_rProduction.get_composition();
  // Returns false, leaving the previous time context in place, when the production has no
  // composition or no file list.
  if (!c || !m_rProduction.get_file_list()) return false;
  delete m_pTimeContext;
  m_pTimeContext = new TimeBaseC(c->get_beats_per_minute(), c->get_units_per_beat(), c->get_time_param_b());
  m_rProject.set_composition(c);
  m_rProject.set_file_list(m_rProduction.get_file_list());
  m_rProject.set_device_list(m_rProduction.get_device_list());
  return true;
}

int PlayerC::run() {
  // Real time, not the song clock's source (tests replace that one).
  RunStartTimesC times;
  times.m_i64Begun = monotonic_ns();
  RunSessionC session(*this);
  if (!session.is_begun()) return -1;
  open_music();  // without music the timer clock takes over
  times.m_i64MusicOpen = monotonic_ns();

  set_vsync(vsync_from_environment());
  if (!session.start()) return -1;
  times.m_i64Ready = session.get_objects_ready_ns();
  start_clock();

  DeviceMessageC message;
  for (;;) {
    const RunStepE step = session.step(message);
    // ENDED and QUIT both leave the loop and return 0; only a failed begin or start gives -1.
    if (step == RunStepE::ENDED || step == RunStepE::QUIT) break;
    // Only the first drawn frame records m_i64Shown and calls the first-frame callback.
    if (step == RunStepE::DREW && times.m_i64Shown == 0) {
      times.m_i64Shown = monotonic_ns();
      if (m_rFirstFrame) m_rFirstFrame(times);
    }
  }
  return 0;
}
