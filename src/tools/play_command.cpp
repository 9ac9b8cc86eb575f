#include "tools/play_command.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "device/opengl_device.h"
#include "player/player.h"
#include "timeline/composition.h"
#include "io/whole_file.h"
#include "tools/command.h"
#include "tools/tool_options.h"

namespace {

struct PlayOptionsC {
  std::string m_sProject;
  std::string m_sMusic;
  std::string m_sModules;
  bool m_bFullscreen = false;
  int m_i32Width = 0;
  int m_i32Height = 0;
  int32_t m_i32Start = 0;
};

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "kalindro play: %s\n"
               "usage: kalindro play PROJECT.dmo [--music FILE] [--window WxH | --fullscreen WxH] [--start TICK]\n"
               "       [--modules DIR]\n",
               problem.c_str());
  return EXIT_USAGE;
}

std::string parse(int argc, char** argv, PlayOptionsC& o) {
  const std::string problem =
      parse_arguments(argc, argv, o.m_sProject, [&](const std::string& name, const std::string& value) -> std::string {
        if (name == "--modules") {
          o.m_sModules = value;
          return "";
        }
        if (name == "--music") {
          o.m_sMusic = value;
          return "";
        }
        if (name == "--window" || name == "--fullscreen") {
          o.m_bFullscreen = name == "--fullscreen";
          return parse_size(value, o.m_i32Width, o.m_i32Height) ? "" : name + " needs WxH";
        }
        if (name == "--start")
          return parse_int(value, o.m_i32Start) && o.m_i32Start >= 0 ? "" : "--start needs a tick >= 0";
        return "unexpected argument '" + name + "'";
      });
  if (!problem.empty()) return problem;
  return o.m_sProject.empty() ? "no project given" : "";
}

// The music of a preview: --music, else the project's music path as the
// player would open it, else that path next to the project file.
void choose_music(const PlayOptionsC& o, PlayerC& player, std::vector<uint8_t>& bytes) {
  std::string path = o.m_sMusic;
  const std::string& stored = player.get_production().get_music_file();
  if (path.empty() && !stored.empty() && !std::filesystem::exists(stored)) {
    const std::filesystem::path beside = std::filesystem::path(o.m_sProject).parent_path() / stored;
    if (std::filesystem::exists(beside)) path = beside.string();
  }
  if (!path.empty() && read_whole_file(path.c_str(), bytes) == ReadFileE::OK && !bytes.empty())
    player.set_music_data(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

int run_play_command(int argc, char** argv) {
  PlayOptionsC o;
  const std::string problem = parse(argc, argv, o);
  if (!problem.empty()) return usage(problem);

  PlayerC player;
  if (!register_tool_classes(player.get_registry(), o.m_sModules, "play")) return 1;
  player.init(nullptr, o.m_bFullscreen);
  if (player.load_from_file(o.m_sProject.c_str()) != 0) return 1;
  if (o.m_bFullscreen) {
    player.set_screen_size(o.m_i32Width, o.m_i32Height);
  } else {
    player.set_window_size(o.m_i32Width, o.m_i32Height);
  }
  std::vector<uint8_t> music;
  choose_music(o, player, music);
  if (!player.begin_run()) return 1;
  player.open_music();
  player.set_vsync(vsync_from_environment());
  DeviceDriverC* device = player.start_devices();
  if (!device) return 1;
  player.initialize_objects();

  const int32_t end = player.get_production().get_composition()->get_length();
  player.start_clock();
  if (o.m_i32Start > 0) player.seek_clock(player.ms_at(o.m_i32Start));

  // Keys act on the player's own clock, so the next frame shows their time.
  while (true) {
    const DeviceMessageC message = device->pump_message();
    if (message.m_ui32Message == DEVICE_QUIT_MESSAGE) break;
    if (message.m_ui32Message == DEVICE_MESSAGE_KEY) {
      switch (message.m_i32Key) {
        case SDLK_SPACE:
          if (player.is_clock_paused()) {
            player.resume_clock();
          } else {
            player.pause_clock();
          }
          break;
        case SDLK_LEFT:
          player.seek_clock(player.get_position_ms() - 1000);
          break;
        case SDLK_RIGHT:
          player.seek_clock(player.get_position_ms() + 1000);
          break;
        case SDLK_HOME:
          player.seek_clock(0);
          break;
        default:
          break;
      }
    }
    if (message.m_ui32Message != DEVICE_MESSAGE_NONE) continue;
    const int32_t t = player.ticks_at(player.get_position_ms());
    if (t >= end) break;
    player.draw_frame(device, t);
    device->flush();
    if (player.is_clock_paused()) SDL_Delay(10);  // a still picture needs no busy loop
  }
  player.stop_music();
  player.finish_run();
  return 0;
}
