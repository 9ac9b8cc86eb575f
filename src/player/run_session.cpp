/*
 * Implements a run session as a thin sequencer over the player's private run steps: construction
 * begins the run, start brings up devices and objects, step pumps one message or draws one frame,
 * and the destructor closes the run only if it began and start did not fail.
 */
#include "player/run_session.h"

#include "platform/clock.h"
#include "player/player.h"
#include "timeline/composition.h"

RunSessionC::RunSessionC(PlayerC& player) : m_rPlayer(player) {
  m_bBegun = m_rPlayer.begin_run();
  // Only a failed start clears this, so a begun session whose start was never called still stops
  // the music and finishes the run.
  m_bFinish = m_bBegun;
  // Step compares song ticks against this length; replace_production reloads it for the new
  // composition.
  if (m_bBegun) m_i32End = m_rPlayer.get_production().get_composition()->get_length();
}

RunSessionC::~RunSessionC() {
  if (!m_bFinish) return;
  m_rPlayer.stop_music();
  m_rPlayer.finish_run();
}

DeviceDriverC* RunSessionC::start() {
  m_pDevice = m_rPlayer.start_devices();
  // Taken even when a driver failed, so the reading exists for either outcome.
  m_i64DevicesStarted = monotonic_ns();
  if (!m_pDevice) {
    m_bFinish = false;
    return nullptr;
  }
  m_rPlayer.initialize_objects();
  m_i64ObjectsReady = monotonic_ns();
  return m_pDevice;
}

void RunSessionC::draw(int32_t t) { m_rPlayer.draw_frame(m_pDevice, t); }

void RunSessionC::show() { m_pDevice->flush(); }

void RunSessionC::replace_production(ProductionC& next) {
  m_pDevice->activate();
  m_rPlayer.swap_in(next);
  // The old objects go with the drawing context current, as at a run's end.
  next.release_all();
  m_i32End = m_rPlayer.get_production().get_composition()->get_length();
}

RunStepE RunSessionC::step(DeviceMessageC& message) {
  message = m_pDevice->pump_message();
  // Pending messages are handled before any frame, so a burst of input delays drawing by one step
  // per message.
  if (message.m_ui32Message == DEVICE_QUIT_MESSAGE) return RunStepE::QUIT;
  if (message.m_ui32Message != DEVICE_MESSAGE_NONE) return RunStepE::MESSAGE;
  const int32_t t = m_rPlayer.ticks_at(m_rPlayer.get_position_ms());
  // The frame at exactly the length is never drawn: with a length of 1000, tick 999 draws and tick
  // 1000 ends.
  if (t >= m_i32End) return RunStepE::ENDED;
  draw(t);
  if (m_rOverlay) m_rOverlay(t);
  show();
  return RunStepE::DREW;
}
