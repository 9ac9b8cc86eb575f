/*
 * Holds one production's draw-time state: begin_composition counts nesting depth and per-frame
 * draws, the target list blocks re-entrant off-screen draws, and draw_context_of picks the device
 * list's context or a per-thread one.
 */
#include "timeline/draw_context.h"

#include <algorithm>

#include "timeline/device_list.h"

bool DrawContextC::is_drawing_into(const RenderBufferC* buffer) const {
  return buffer && std::find(m_rTargets.begin(), m_rTargets.end(), buffer) != m_rTargets.end();
}

EffectTimingSinkC* DrawContextC::set_timing_sink(EffectTimingSinkC* sink) {
  EffectTimingSinkC* previous = m_pTimingSink;
  m_pTimingSink = sink;
  return previous;
}

bool DrawContextC::begin_composition() {
  if (m_iNestingDepth >= MAX_COMPOSITION_NESTING) return false;
  // The draw count restarts only when the outermost composition begins, so one frame's count
  // covers every nested draw under it.
  if (m_iNestingDepth == 0) m_iFrameDraws = 0;
  if (m_iFrameDraws >= MAX_COMPOSITION_DRAWS_PER_FRAME) return false;
  ++m_iFrameDraws;
  ++m_iNestingDepth;
  return true;
}

DrawContextC& draw_context_of(DeviceListC* devices) {
  // Evaluation without devices (tests, headless checks) may run on several
  // threads at once.
  thread_local DrawContextC without_devices;
  return devices ? devices->get_draw_context() : without_devices;
}
