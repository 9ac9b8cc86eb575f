#pragma once
// One run of a loaded production. Constructing it begins the run (time
// context, the production handed to its host object); `start` starts the
// graphics devices in list order and initialises effects and imported
// files; the destructor stops the music and releases the production's
// objects and the time context. A failed `start` ends the run as it stands:
// nothing is stopped or released (the player returns at once, and its sound
// trace shows no closing calls); the player's own destruction cleans up. Every host that draws a production (the
// player, the tool's commands, benchmarks, tests) goes through this type, so
// the steps and their order live in one place.
//
// Frames: `draw` draws song tick `t` up to, not including, the buffer swap
// (a reader of pixels goes between) and `show` swaps; `step` is the player's
// own loop body on the player's clock.
#include <cstdint>
#include <functional>

#include "device/device_driver.h"

class PlayerC;
class ProductionC;

// What one `step` did.
enum class RunStepE {
  DREW,     // no message was pending: the frame at the clock's time was drawn and shown
  MESSAGE,  // a message other than quit was taken (a key, a window event)
  ENDED,    // the clock reached the composition's length; nothing drawn
  QUIT,     // the device asked to stop (Esc, window closed)
};

class RunSessionC {
 public:
  explicit RunSessionC(PlayerC& player);
  ~RunSessionC();
  RunSessionC(const RunSessionC&) = delete;
  RunSessionC& operator=(const RunSessionC&) = delete;

  // False without a composition or file list: nothing else may be called.
  bool is_begun() const { return m_bBegun; }
  // The drawing device, or null (after the error box) when a driver did not
  // start. Once per session.
  DeviceDriverC* start();
  DeviceDriverC* get_device() const { return m_pDevice; }
  // monotonic_ns readings taken by `start`: drivers started, objects ready.
  int64_t get_devices_started_ns() const { return m_i64DevicesStarted; }
  int64_t get_objects_ready_ns() const { return m_i64ObjectsReady; }

  void draw(int32_t t);
  void show();
  // Runs `next` from the next frame on: its composition, file list and music
  // path take the place of the running ones, the devices stay started, the
  // new objects are initialised and the old ones released (`next` is left
  // empty). The clock is not touched: song time goes on where it was.
  void replace_production(ProductionC& next);
  // Called after each frame `step` draws, before it is shown (a preview's
  // overlay), with the frame's tick.
  void set_overlay(std::function<void(int32_t t)> overlay) { m_rOverlay = std::move(overlay); }
  // Takes one device message into `message`; with none pending, draws and
  // shows the frame at the player's clock unless the composition has ended.
  RunStepE step(DeviceMessageC& message);

 private:
  PlayerC& m_rPlayer;
  DeviceDriverC* m_pDevice = nullptr;
  int32_t m_i32End = 0;
  int64_t m_i64DevicesStarted = 0;
  int64_t m_i64ObjectsReady = 0;
  std::function<void(int32_t t)> m_rOverlay;
  bool m_bBegun = false;
  bool m_bFinish = false;  // begun, and no start has failed
};
