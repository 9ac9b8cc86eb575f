#include "tools/render_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/opengl_device.h"
#include "player/player.h"
#include "timeline/composition.h"
#include "tools/png_writer.h"
#include "tools/progress.h"
#include "tools/song_time.h"
#include "tools/tool_options.h"

namespace {

struct RenderOptionsC {
  std::string m_sProject;
  std::string m_sOutDir;
  std::string m_sModules;
  std::vector<std::string> m_rAt;
  std::string m_sFrom;
  std::string m_sTo;
  int m_i32Fps = 0;
  std::string m_sSize;
};

// Ticks and file names of the frames to draw. Throws on a time that does
// not resolve or a sequence that ends before it starts.
std::vector<std::pair<int32_t, std::string>> list_frames(const RenderOptionsC& o, const SongClockC& clock) {
  std::vector<std::pair<int32_t, std::string>> frames;
  char name[64];
  for (const std::string& text : o.m_rAt) {
    const int32_t t = resolve_time(clock, "--at", text);
    std::snprintf(name, sizeof name, "tick_%d.png", t);
    frames.emplace_back(t, name);
  }
  if (o.m_sTo.empty()) return frames;
  const int32_t from = o.m_sFrom.empty() ? 0 : resolve_time(clock, "--from", o.m_sFrom);
  const int32_t to = resolve_time(clock, "--to", o.m_sTo);
  if (to <= from)
    throw CLI::ValidationError("--to", "the sequence ends at tick " + std::to_string(to) +
                                           ", not after its start at tick " + std::to_string(from));
  const double ticks_per_second = clock.get_ticks_per_second();
  for (int64_t k = 0;; ++k) {
    const int64_t t = from + static_cast<int64_t>(k * ticks_per_second / o.m_i32Fps);
    if (t >= to) break;
    std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(k));
    frames.emplace_back(static_cast<int32_t>(t), name);
  }
  return frames;
}

int render(const RenderOptionsC& o, const ToolRunC& run) {
  if (o.m_rAt.empty() && o.m_sTo.empty())
    throw CLI::ValidationError("give the frames: --at TIME,... or a sequence --to TIME --fps F [--from TIME]");

  print_boxes_to_stderr();
  PlayerC player;
  if (!register_tool_classes(player.get_registry(), o.m_sModules, "render", run.m_pRegisterClasses)) return 1;
  player.init(nullptr, false);
  if (player.load_from_file(o.m_sProject.c_str()) != 0) return 1;
  const CompositionC* composition = player.get_production().get_composition();
  const SongClockC clock(*composition);
  if (!o.m_sTo.empty() && !(clock.get_ticks_per_second() > 0)) {
    std::fputs("kalindro render: the composition has no tempo (0 beats per minute or units per beat), so a sequence "
               "has no frame times; use --at\n",
               stderr);
    return 1;
  }
  const std::vector<std::pair<int32_t, std::string>> frames = list_frames(o, clock);

  int width = composition->get_width(), height = composition->get_height();
  if (!o.m_sSize.empty()) parse_size(o.m_sSize, width, height);
  player.set_window_size(width, height);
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

  std::vector<uint8_t> rgb;
  int status = 0;
  ProgressC progress("kalindro render");
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& [t, file] = frames[i];
    progress.show(i, frames.size(), file);
    player.draw_frame(device, t);
    int w = 0, h = 0;
    const std::string path = (std::filesystem::path(o.m_sOutDir) / file).string();
    errno = 0;
    if (!gl->read_frame_rgb(rgb, w, h) || !write_png_rgb(path, w, h, rgb)) {
      progress.finish();
      std::fprintf(stderr, "kalindro render: cannot write %s%s%s\n", path.c_str(), errno ? ": " : "",
                   errno ? std::strerror(errno) : "");
      status = 1;
      break;
    }
    device->flush();
  }
  progress.finish();
  player.finish_run();
  return status;
}

}  // namespace

void add_render_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<RenderOptionsC>();
  CLI::App* c = tool.add_subcommand("render", "draw chosen frames of a project into PNG files");
  c->add_option("PROJECT", o->m_sProject, "the project file")->type_name("")->required();
  CLI::Option* at = c->add_option("--at", o->m_rAt,
                                  "song times to draw, separated by commas or given again; writes DIR/tick_T.png with "
                                  "T in ticks")
                        ->type_name("TIME")
                        ->delimiter(',')
                        ->check(non_empty_check());
  CLI::Option* from = add_time_option(*c, "--from", o->m_sFrom, "start of a sequence (default 0)");
  CLI::Option* to = add_time_option(*c, "--to", o->m_sTo, "end of a sequence (not drawn)");
  CLI::Option* fps =
      c->add_option("--fps", o->m_i32Fps,
                    "frames per second of song time in a sequence; writes DIR/frame_NNNNN.png counting from 0")
          ->type_name("F")
          ->check(positive_whole_number_check());
  at->excludes(from)->excludes(to)->excludes(fps);
  to->needs(fps);
  fps->needs(to);
  from->needs(to);
  c->add_option("--size", o->m_sSize, "picture size (default: the composition's)")->type_name("WxH")->check(size_check());
  c->add_option("--out", o->m_sOutDir, "folder for the pictures (made when missing)")->type_name("DIR")->required();
  add_modules_option(*c, o->m_sModules);
  c->footer(std::string(time_forms_help()) +
            "\nFrames are drawn in a hidden window (under Xvfb where there is no screen); a terminal shows progress.");
  c->callback([o, &run] { run.m_i32ExitCode = render(*o, run); });
}
