#include "tools/render_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "device/opengl_device.h"
#include "player/player.h"
#include "timeline/composition.h"
#include "tools/command.h"
#include "tools/png_writer.h"
#include "tools/tool_options.h"

namespace {

struct RenderOptionsC {
  std::string m_sProject;
  std::string m_sOutDir;
  std::string m_sModules;
  std::vector<int32_t> m_rTicks;  // --at
  int32_t m_i32From = 0;
  int32_t m_i32To = -1;
  int32_t m_i32Fps = 0;
  int m_i32Width = 0;
  int m_i32Height = 0;
};

int usage(const char* problem) {
  std::fprintf(stderr,
               "kalindro render: %s\n"
               "usage: kalindro render PROJECT.dmo --at T1,T2,... [--size WxH] [--modules DIR] --out DIR\n"
               "       kalindro render PROJECT.dmo --from T0 --to T1 --fps F [--size WxH] [--modules DIR] --out DIR\n",
               problem);
  return EXIT_USAGE;
}

// Empty on success, else what was wrong.
std::string parse(int argc, char** argv, RenderOptionsC& o) {
  const std::string problem =
      parse_arguments(argc, argv, o.m_sProject, [&](const std::string& name, const std::string& value) -> std::string {
        if (name == "--at") return parse_int_list(value, o.m_rTicks) ? "" : "--at needs ticks like 0,2048,4096";
        if (name == "--size") return parse_size(value, o.m_i32Width, o.m_i32Height) ? "" : "--size needs WxH";
        if (name == "--out") {
          o.m_sOutDir = value;
          return "";
        }
        if (name == "--modules") {
          o.m_sModules = value;
          return "";
        }
        if (name == "--from" || name == "--to" || name == "--fps") {
          int32_t& target = name == "--from" ? o.m_i32From : name == "--to" ? o.m_i32To : o.m_i32Fps;
          return parse_int(value, target) ? "" : name + " needs a whole number";
        }
        return "unexpected argument '" + name + "'";
      });
  if (!problem.empty()) return problem;
  if (o.m_sProject.empty()) return "no project given";
  if (o.m_sOutDir.empty()) return "no --out folder given";
  const bool sequence = o.m_i32Fps != 0 || o.m_i32To >= 0;
  if (sequence == !o.m_rTicks.empty()) return "give either --at or --from/--to/--fps";
  if (sequence && (o.m_i32Fps <= 0 || o.m_i32To <= o.m_i32From)) return "a sequence needs --fps > 0 and --to > --from";
  return {};
}

}  // namespace

int run_render_command(int argc, char** argv) {
  RenderOptionsC o;
  const std::string problem = parse(argc, argv, o);
  if (!problem.empty()) return usage(problem.c_str());

  print_boxes_to_stderr();
  PlayerC player;
  if (!register_tool_classes(player.get_registry(), o.m_sModules, "render")) return 1;
  player.init(nullptr, false);
  if (player.load_from_file(o.m_sProject.c_str()) != 0) return 1;
  const CompositionC* composition = player.get_production().get_composition();
  player.set_window_size(o.m_i32Width > 0 ? o.m_i32Width : composition->get_width(),
                         o.m_i32Height > 0 ? o.m_i32Height : composition->get_height());
  player.set_hidden_window(true);

  std::error_code ec;
  std::filesystem::create_directories(o.m_sOutDir, ec);
  if (!player.begin_run()) return 1;
  DeviceDriverC* device = player.start_devices();
  auto* gl = dynamic_cast<OpenGLDeviceC*>(device);
  if (!gl) {
    std::fputs("kalindro render: no OpenGL device could be started\n", stderr);
    return 1;
  }
  player.initialize_objects();

  // Frame list: the given ticks, or the sequence's song times.
  std::vector<std::pair<int32_t, std::string>> frames;
  char name[64];
  for (int32_t t : o.m_rTicks) {
    std::snprintf(name, sizeof name, "tick_%d.png", t);
    frames.emplace_back(t, name);
  }
  if (o.m_rTicks.empty()) {
    const double ticks_per_second =
        256.0 * composition->get_beats_per_minute() * composition->get_units_per_beat() / 60.0;
    for (int64_t k = 0;; ++k) {
      const int64_t t = o.m_i32From + static_cast<int64_t>(k * ticks_per_second / o.m_i32Fps);
      if (t >= o.m_i32To) break;
      std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(k));
      frames.emplace_back(static_cast<int32_t>(t), name);
    }
  }

  std::vector<uint8_t> rgb;
  int status = 0;
  for (const auto& [t, file] : frames) {
    player.draw_frame(device, t);
    int width = 0, height = 0;
    const std::string path = (std::filesystem::path(o.m_sOutDir) / file).string();
    if (!gl->read_frame_rgb(rgb, width, height) || !write_png_rgb(path, width, height, rgb)) {
      std::fprintf(stderr, "kalindro render: cannot write %s\n", path.c_str());
      status = 1;
      break;
    }
    device->flush();
  }
  player.finish_run();
  return status;
}
