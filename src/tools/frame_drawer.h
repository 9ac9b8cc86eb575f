#pragma once
// Frames of a project drawn exactly as the player draws them, in a hidden
// window (under Xvfb where there is no screen), for the tools that write
// pictures: `render` and `capture`. Main thread only.
#include <cstdint>
#include <string>

#include "player/player.h"
#include "tools/command.h"

class CompositionC;
class DeviceDriverC;
class OpenGLDeviceC;
struct FrameC;

class FrameDrawerC {
 public:
  // `tool` names the subcommand in messages ("render").
  explicit FrameDrawerC(std::string tool);
  ~FrameDrawerC();
  FrameDrawerC(const FrameDrawerC&) = delete;
  FrameDrawerC& operator=(const FrameDrawerC&) = delete;

  // Registers the classes and loads the project; false after the load error
  // was printed.
  bool load(const std::string& project, const std::string& modules, RegisterClassesT register_classes);
  const CompositionC& get_composition();
  PlayerC& get_player() { return m_rPlayer; }
  // Opens the hidden window at `width` x `height` and initialises the
  // production's objects; false after a message.
  bool start(int width, int height);
  // Draws song tick `t` and reads the picture into `frame` (8-bit RGB,
  // rows bottom first); false when it cannot be read.
  bool draw(int32_t t, FrameC& frame);

 private:
  std::string m_sTool;
  PlayerC m_rPlayer;
  DeviceDriverC* m_pDevice = nullptr;
  OpenGLDeviceC* m_pGL = nullptr;
  bool m_bRunning = false;
};
