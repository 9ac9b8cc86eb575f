/*
 * Draws chosen frames of a loaded project and writes each one as a PNG file. add_render_command
 * registers the options and keeps them as text in a shared RenderOptionsC. Its callback runs
 * render, which loads the project, turns the times into ticks through list_frames, and hands
 * drawing to FrameDrawerC and encoding to a FramePipelineC of worker threads. Times are resolved
 * only after loading because they may name markers of the composition. A time that does not
 * resolve throws CLI::ValidationError, which the tool reports as a command-line error; load, draw
 * and write failures return 1.
 */
#include "tools/render_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/song_time.h"
#include "frame_output/frame_pipeline.h"
#include "frame_output/png_writer.h"
#include "timeline/composition.h"
#include "tools/frame_drawer.h"
#include "tools/progress.h"
#include "tools/tool_options.h"

namespace {

// Holds the command line as parsed. Times, the frame rate and the size stay text until the
// composition is known.
struct RenderOptionsC {
  std::string m_sProject;
  std::string m_sOutDir;
  std::string m_sModules;
  std::vector<std::string> m_rAt;
  std::string m_sFrom;
  std::string m_sTo;
  std::string m_sFps;
  std::string m_sSize;
  // Compression level from 0 to 9, checked by CLI::Range in add_render_command; it is 1 when
  // --png-level is absent.
  int m_i32PngLevel = 1;
};

// Ticks and file names of the frames to draw. Throws on a time that does
// not resolve or a sequence that ends before it starts.
std::vector<std::pair<int32_t, std::string>> list_frames(const RenderOptionsC& o, const SongClockC& clock) {
  FrameRateC rate;
  parse_frame_rate(o.m_sFps, rate);
  std::vector<std::pair<int32_t, std::string>> frames;
  char name[64];
  // Each --at time gives one frame named by its tick, in the order the times were given.
  for (const std::string& text : o.m_rAt) {
    const int32_t t = resolve_time(clock, "--at", text);
    std::snprintf(name, sizeof name, "tick_%d.png", t);
    frames.emplace_back(t, name);
  }
  if (o.m_sTo.empty()) return frames;
  // When --from is absent the sequence starts at tick 0.
  const int32_t from = o.m_sFrom.empty() ? 0 : resolve_time(clock, "--from", o.m_sFrom);
  const int32_t to = resolve_time(clock, "--to", o.m_sTo);
  if (to <= from)
    throw CLI::ValidationError("--to", "the sequence ends at tick " + std::to_string(to) +
                                           ", not after its start at tick " + std::to_string(from));
  // Frame k lies at clock.frame_tick(from, k, rate). The first tick at or past to ends the loop,
  // so to itself is never drawn and the names count up from frame_00000.png.
  for (int64_t k = 0;; ++k) {
    const int64_t t = clock.frame_tick(from, k, rate);
    if (t >= to) break;
    std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(k));
    frames.emplace_back(static_cast<int32_t>(t), name);
  }
  return frames;
}

// Encoders beside the drawing thread, and buffers enough to keep them all
// busy while the next frame is drawn.
int png_workers() {
  // hardware_concurrency answers 0 when the count is unknown, so the result is at least 1. With 8
  // cores, render gets 8 encoders and passes 10 as the pipeline's second argument.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? static_cast<int>(cores) : 1;
}

int render(const RenderOptionsC& o, const ToolRunC& run) {
  // The case where both forms are missing is caught here and not by the parser, since each option
  // is optional on its own.
  if (o.m_rAt.empty() && o.m_sTo.empty())
    throw CLI::ValidationError("give the frames: --at TIME,... or a sequence --to TIME --fps F [--from TIME]");

  FrameDrawerC drawer("render");
  if (!drawer.load(o.m_sProject, o.m_sModules, run.m_pRegisterClasses)) return 1;
  const CompositionC& composition = drawer.get_composition();
  const SongClockC clock(composition);
  // Only a sequence needs frame times derived from the tempo; --at times go through resolve_time
  // alone.
  if (!o.m_sTo.empty() && !(clock.get_ticks_per_second() > 0)) {
    std::fputs("kalindro render: the composition has no tempo (0 beats per minute or units per beat), so a sequence "
               "has no frame times; use --at\n",
               stderr);
    return 1;
  }
  const std::vector<std::pair<int32_t, std::string>> frames = list_frames(o, clock);

  // If parse_size fails it leaves the composition's size in place, and size_check has already
  // rejected malformed --size text.
  int width = composition.get_width(), height = composition.get_height();
  if (!o.m_sSize.empty()) parse_size(o.m_sSize, width, height);
  std::error_code ec;
  // A failure here is not reported by itself; it shows up later as a write failure that names the
  // path.
  std::filesystem::create_directories(o.m_sOutDir, ec);
  if (!drawer.start(width, height)) return 1;

  PngSettingsC settings = png_settings_for_level(o.m_i32PngLevel);
  settings.m_bBottomUp = true;
  const int workers = png_workers();
  // Runs on encoder threads. The frame's index selects its file name, and the result is empty on
  // success or holds a message.
  FramePipelineC pipeline(workers, workers + 2, [&](FrameC& frame) -> std::string {
    const std::string path =
        (std::filesystem::path(o.m_sOutDir) / frames[static_cast<size_t>(frame.m_i64Index)].second).string();
    // Cleared so that a reason left by earlier calls is not reported. A failure that sets no errno
    // gives a message without a reason.
    errno = 0;
    if (write_png(path, frame.m_i32Width, frame.m_i32Height, 3, frame.m_rPixels, settings)) return "";
    const int error = errno;
    return "cannot write " + path + (error ? ": " + std::string(std::strerror(error)) : std::string());
  });

  std::string failure;
  ProgressC progress("kalindro render");
  int64_t unread = -1;
  // Ticks are taken from frames in order. unread is set to the index of a frame whose picture
  // could not be read back, and stays -1 otherwise.
  drawer.draw_sequence(pipeline, progress, static_cast<int64_t>(frames.size()),
                       [&](int64_t k) { return frames[static_cast<size_t>(k)].first; }, nullptr, unread);
  if (unread >= 0) failure = "cannot read the picture of " + frames[static_cast<size_t>(unread)].second + " back";
  // finish runs even after a read-back failure so that the queued encodes end, but a read-back
  // failure takes precedence over a write failure.
  const std::string written = pipeline.finish();
  if (failure.empty()) failure = written;
  // The full count is shown only when every frame was both drawn and written.
  if (failure.empty()) progress.show_frames(frames.size(), frames.size());
  progress.finish();
  if (failure.empty()) return 0;
  std::fprintf(stderr, "kalindro render: %s\n", failure.c_str());
  return 1;
}

}  // namespace

void add_render_command(CLI::App& tool, ToolRunC& run) {
  // Shared with the callback so that the fields the options write into outlive this function.
  auto o = std::make_shared<RenderOptionsC>();
  CLI::App* c = tool.add_subcommand("render", "draw chosen frames of a project into PNG files");
  c->add_option("PROJECT", o->m_sProject, "the project file, or a description (.json) built in memory first")->type_name("")->required();
  CLI::Option* at = c->add_option("--at", o->m_rAt,
                                  "song times to draw, separated by commas or given again; writes DIR/tick_T.png with "
                                  "T in ticks")
                        ->type_name("TIME")
                        ->delimiter(',')
                        ->check(non_empty_check());
  CLI::Option* from = add_time_option(*c, "--from", o->m_sFrom, "start of a sequence (default 0)");
  CLI::Option* to = add_time_option(*c, "--to", o->m_sTo, "end of a sequence (not drawn)");
  CLI::Option* fps =
      c->add_option("--fps", o->m_sFps,
                    "frames per second of song time in a sequence (30, 29.97, 0.25, 30000/1001); writes "
                    "DIR/frame_NNNNN.png counting from 0")
          ->type_name("F")
          ->check(frame_rate_check());
  // --at excludes the sequence options. --to and --fps need each other and --from needs --to, so a
  // sequence is always complete while --from stays optional.
  at->excludes(from)->excludes(to)->excludes(fps);
  to->needs(fps);
  fps->needs(to);
  from->needs(to);
  c->add_option("--size", o->m_sSize, "picture size (default: the composition's)")->type_name("WxH")->check(size_check());
  c->add_option("--out", o->m_sOutDir, "folder for the pictures (made when missing)")->type_name("DIR")->required();
  c->add_option("--png-level", o->m_i32PngLevel,
                "zlib compression of the pictures, 0 (none) to 9 (smallest files, slowest); above 3 every row filter is "
                "tried")
      ->type_name("N")
      ->check(CLI::Range(0, 9));
  add_modules_option(*c, o->m_sModules);
  c->footer(std::string(time_forms_help()) +
            "\nFrames are drawn in a hidden window (under Xvfb where there is no screen); a terminal shows progress.");
  // Runs during parsing, so run must outlive the parse. A ValidationError thrown by render
  // propagates out of parse to run_tool.
  c->callback([o, &run] { run.m_i32ExitCode = render(*o, run); });
}
