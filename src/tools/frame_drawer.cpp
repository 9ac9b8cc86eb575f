#include "tools/frame_drawer.h"

#include <cstdio>
#include <utility>

#include "device/opengl_device.h"
#include "timeline/composition.h"
#include "tools/frame_pipeline.h"
#include "tools/tool_options.h"

FrameDrawerC::FrameDrawerC(std::string tool) : m_sTool(std::move(tool)) {}

FrameDrawerC::~FrameDrawerC() {
  if (m_bRunning) m_rPlayer.finish_run();
}

bool FrameDrawerC::load(const std::string& project, const std::string& modules, RegisterClassesT register_classes) {
  print_boxes_to_stderr();
  if (!register_tool_classes(m_rPlayer.get_registry(), modules, m_sTool.c_str(), register_classes)) return false;
  m_rPlayer.init(nullptr, false);
  return m_rPlayer.load_from_file(project.c_str()) == 0;
}

const CompositionC& FrameDrawerC::get_composition() { return *m_rPlayer.get_production().get_composition(); }

bool FrameDrawerC::start(int width, int height) {
  m_rPlayer.set_window_size(width, height);
  m_rPlayer.set_hidden_window(true);
  if (!m_rPlayer.begin_run()) return false;
  m_bRunning = true;
  m_pDevice = m_rPlayer.start_devices();
  m_pGL = dynamic_cast<OpenGLDeviceC*>(m_pDevice);
  if (!m_pGL) {
    std::fprintf(stderr, "kalindro %s: no OpenGL device could be started\n", m_sTool.c_str());
    return false;
  }
  m_rPlayer.initialize_objects();
  return true;
}

bool FrameDrawerC::draw(int32_t t, FrameC& frame) {
  m_rPlayer.draw_frame(m_pDevice, t);
  const bool read = m_pGL->read_frame_bottom_up(frame.m_rPixels, frame.m_i32Width, frame.m_i32Height);
  m_pDevice->flush();
  return read;
}
