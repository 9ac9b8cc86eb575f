/*
 * Renders a project's frames for the tools by driving a PlayerC through a RunSessionC. load
 * registers the classes and opens the project. start opens the hidden window and fetches the
 * OpenGL device. draw and draw_sequence render ticks and read the pixels back. Calls must follow
 * that order, because draw uses the session and the device that start sets.
 */
#include "tools/frame_drawer.h"

#include <cstdio>
#include <utility>

#include "frame_output/frame_pipeline.h"
#include "opengl/opengl_device.h"
#include "timeline/composition.h"
#include "tools/production_source.h"
#include "tools/progress.h"
#include "tools/tool_options.h"

FrameDrawerC::FrameDrawerC(std::string tool) : m_sTool(std::move(tool)) {}

bool FrameDrawerC::load(const std::string& project, const std::string& modules, RegisterClassesT register_classes) {
  print_boxes_to_stderr();
  if (!register_tool_classes(m_rPlayer.get_registry(), modules, m_sTool.c_str(), register_classes)) return false;
  m_rPlayer.init(nullptr, false);
  return open_production(m_rPlayer.get_production(), project, m_sTool.c_str()) == OpenResultE::OK;
}

const CompositionC& FrameDrawerC::get_composition() { return *m_rPlayer.get_production().get_composition(); }

bool FrameDrawerC::start(int width, int height) {
  m_rPlayer.set_window_size(width, height);
  m_rPlayer.set_hidden_window(true);
  // The session is built in place and lives until the drawer is destroyed.
  m_rSession.emplace(m_rPlayer);
  if (!m_rSession->is_begun()) return false;
  m_pGL = dynamic_cast<OpenGLDeviceC*>(m_rSession->start());
  if (!m_pGL) {
    std::fprintf(stderr, "kalindro %s: no OpenGL device could be started\n", m_sTool.c_str());
    return false;
  }
  return true;
}

bool FrameDrawerC::draw(int32_t t, FrameC& frame) {
  m_rSession->draw(t);
  // The pixels are read right after drawing and before the frame is shown.
  const bool read = m_pGL->read_frame_bottom_up(frame.m_rPixels, frame.m_i32Width, frame.m_i32Height);
  m_rSession->show();
  return read;
}

int64_t FrameDrawerC::draw_sequence(FramePipelineC& pipeline, ProgressC& progress, int64_t count,
                                    FunctionRefC<int32_t(int64_t)> tick_of, const volatile std::sig_atomic_t* stop,
                                    int64_t& unread) {
  unread = -1;
  int64_t k = 0;
  // `stop` is checked before each frame, so a stop request ends the loop after the current frame,
  // and k is then the number of frames handed on.
  for (; k < count && !(stop && *stop); ++k) {
    progress.show_frames(static_cast<size_t>(pipeline.get_done()), static_cast<size_t>(count));
    FrameC* frame = pipeline.acquire();
    // A null buffer ends the loop without a frame for k, so k still counts only submitted frames.
    if (!frame) break;
    frame->m_i64Index = k;
    if (!draw(tick_of(k), *frame)) {
      // The unread frame is not submitted and k stays at it, so the return value equals the number
      // of frames handed on.
      unread = k;
      break;
    }
    pipeline.submit(frame);
  }
  return k;
}
