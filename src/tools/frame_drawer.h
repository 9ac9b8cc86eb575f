#pragma once
// Frames of a project drawn exactly as the player draws them, in a hidden
// window (under Xvfb where there is no screen), for the tools that write
// pictures: `render` and `capture`. Main thread only.
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "io/function_ref.h"
#include "player/player.h"
#include "player/run_session.h"
#include "tools/command.h"

class CompositionC;
class OpenGLDeviceC;
class FramePipelineC;
class ProgressC;
struct FrameC;

class FrameDrawerC {
 public:
  // `tool` names the subcommand in messages ("render").
  explicit FrameDrawerC(std::string tool);
  FrameDrawerC(const FrameDrawerC&) = delete;
  FrameDrawerC& operator=(const FrameDrawerC&) = delete;

  // Registers the classes and loads the project or builds the description;
  // false after the error was printed.
  bool load(const std::string& project, const std::string& modules, RegisterClassesT register_classes);
  const CompositionC& get_composition();
  PlayerC& get_player() { return m_rPlayer; }
  // Opens the hidden window at `width` x `height` and initialises the
  // production's objects; false after a message.
  bool start(int width, int height);
  // Draws song tick `t` and reads the picture into `frame` (8-bit RGB,
  // rows bottom first); false when it cannot be read.
  bool draw(int32_t t, FrameC& frame);
  // The one frame loop of `render` and `capture`: frames 0 to count - 1,
  // frame k at tick_of(k), drawn into buffers of `pipeline` (m_i64Index = k)
  // while `progress` shows how far the consumers got. Stops early when a
  // consumer fails or `stop` becomes set (Ctrl-C). Answers how many frames
  // were handed on; `unread` is the frame whose picture could not be read
  // back, or -1.
  int64_t draw_sequence(FramePipelineC& pipeline, ProgressC& progress, int64_t count,
                        FunctionRefC<int32_t(int64_t)> tick_of, const volatile std::sig_atomic_t* stop,
                        int64_t& unread);

 private:
  std::string m_sTool;
  PlayerC m_rPlayer;
  std::optional<RunSessionC> m_rSession;  // after the player: ends first
  OpenGLDeviceC* m_pGL = nullptr;
};
