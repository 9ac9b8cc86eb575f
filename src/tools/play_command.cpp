/*
 * Implements the `play` subcommand: a windowed or full-screen preview of a project or description.
 * play registers the classes, opens the production, resolves --start and --loop against its
 * composition, and picks the music. It then runs a RunSessionC loop in which PreviewControlsC
 * handles keys and seeking. With --watch, PlayWatchC takes part in each step and frame. The
 * overlay callback draws the control lines and any watch fault after each frame. Setup order
 * matters: the span needs the loaded composition, and the music must be chosen before the watcher
 * that takes it. The clock starts only after the session has started.
 */
#include "tools/play_command.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/song_time.h"
#include "io/whole_file.h"
#include "opengl/opengl_device.h"
#include "player/player.h"
#include "player/run_session.h"
#include "timeline/composition.h"
#include "tools/play_watch.h"
#include "tools/preview_controls.h"
#include "tools/preview_overlay.h"
#include "tools/production_source.h"
#include "tools/tool_options.h"

namespace {

struct PlayOptionsC {
  std::string m_sProject;
  std::string m_sMusic;
  std::string m_sModules;
  std::string m_sWindow;
  std::string m_sFullscreen;
  std::string m_sStart;
  std::vector<std::string> m_vLoop;
  bool m_bWatch = false;
};

// The music of a preview: --music, else the project's music path as the
// player would open it, else that path next to the project file. Answers
// the path read ("" for none).
std::string choose_music(const PlayOptionsC& o, PlayerC& player, std::vector<uint8_t>& bytes) {
  const std::string& stored = player.get_production().get_music_file();
  const std::string path = o.m_sMusic.empty() ? find_project_music(o.m_sProject, stored) : o.m_sMusic;
  // A file that reads as empty counts as no music, so the player is never handed zero bytes.
  if (!path.empty() && read_whole_file(path.c_str(), bytes) == ReadFileE::OK && !bytes.empty()) {
    // `bytes` belongs to the caller; play keeps it alive for the whole run while the player uses
    // it.
    player.set_music_data(bytes.data(), static_cast<int>(bytes.size()));
    return path;
  }
  return "";
}

// Where playing starts and the span it loops over (-1 for none), from the
// command line's times.
struct PlaySpanC {
  int32_t m_i32Start = 0;
  int32_t m_i32LoopFrom = -1;
  int32_t m_i32LoopTo = -1;
};

PlaySpanC resolve_play_span(const PlayOptionsC& o, const CompositionC& c) {
  PlaySpanC span;
  if (!o.m_sStart.empty()) {
    // A negative tick means a time before the song starts, and it is rejected rather than clamped.
    span.m_i32Start = resolve_time(SongClockC(c), "--start", o.m_sStart);
    if (span.m_i32Start < 0)
      throw CLI::ValidationError("--start", "\"" + o.m_sStart + "\" is before the start of the song");
  }
  if (!o.m_vLoop.empty()) {
    // expected(2) on --loop guarantees two values, so indexes 0 and 1 exist.
    span.m_i32LoopFrom = resolve_time(SongClockC(c), "--loop", o.m_vLoop[0]);
    span.m_i32LoopTo = resolve_time(SongClockC(c), "--loop", o.m_vLoop[1]);
    if (span.m_i32LoopFrom < 0 || span.m_i32LoopTo <= span.m_i32LoopFrom)
      throw CLI::ValidationError("--loop", "the loop " + o.m_vLoop[0] + " to " + o.m_vLoop[1] +
                                               " must start at 0 or later and end after its start");
    // A start outside the loop moves to the loop's start. With a loop from tick 100 to 200, a
    // start of 50 or 250 becomes 100, while 150 is kept.
    if (span.m_i32Start < span.m_i32LoopFrom || span.m_i32Start >= span.m_i32LoopTo)
      span.m_i32Start = span.m_i32LoopFrom;
  }
  return span;
}

void run_preview(RunSessionC& session, PreviewControlsC& controls, std::optional<PlayWatchC>& watch) {
  DeviceMessageC message;
  for (;;) {
    controls.before_step();
    const RunStepE step = session.step(message);
    if (step == RunStepE::QUIT) break;
    if (step == RunStepE::ENDED) {
      // A watched preview goes round again instead of ending.
      if (!watch) break;
      // Seeking to tick 0 restarts the preview, and the step still goes on to the watcher below.
      controls.seek_ticks(0);
    }
    if (watch) watch->after_step(step);
    // Only key messages reach the controls; other messages are ignored here.
    if (step == RunStepE::MESSAGE && message.m_ui32Message == DEVICE_MESSAGE_KEY) controls.key(message.m_i32Key);
    if (step == RunStepE::DREW && controls.is_held()) SDL_Delay(10);  // a still picture needs no busy loop
  }
}

int play(const PlayOptionsC& o, const ToolRunC& run) {
  const bool fullscreen = !o.m_sFullscreen.empty();
  int width = 0, height = 0;
  // --fullscreen excludes --window, so only one string is parsed; with neither option given, the
  // empty window string is parsed.
  parse_size(fullscreen ? o.m_sFullscreen : o.m_sWindow, width, height);

  PlayerC player;
  if (!register_tool_classes(player.get_registry(), o.m_sModules, "play", run.m_pRegisterClasses)) return 1;
  player.init(nullptr, fullscreen);
  if (open_production(player.get_production(), o.m_sProject, "play") != OpenResultE::OK) return 1;
  // The time options are resolved only now, because they are read against the loaded composition's
  // song clock; a bad value throws CLI::ValidationError.
  const PlaySpanC span = resolve_play_span(o, *player.get_production().get_composition());
  if (fullscreen) {
    player.set_screen_size(width, height);
  } else {
    player.set_window_size(width, height);
  }
  if (o.m_bWatch) print_boxes_to_stderr();  // a rebuild's load errors, from its thread
  std::vector<uint8_t> music;
  const std::string music_path = choose_music(o, player, music);
  RunSessionC session(player);
  if (!session.is_begun()) return 1;
  PreviewControlsC controls(player);
  // Both ends are -1 without --loop, so the condition fails and no loop is set.
  if (span.m_i32LoopTo > span.m_i32LoopFrom) controls.set_loop(span.m_i32LoopFrom, span.m_i32LoopTo);
  std::optional<PlayWatchC> watch;
  if (o.m_bWatch) {
    // The watcher receives the music bytes and path, and whether they came from --music.
    watch.emplace(player, session, o.m_sProject, music, music_path, !o.m_sMusic.empty());
    if (!watch->get_problem().empty()) {
      std::fprintf(stderr, "kalindro play: --watch: %s\n", watch->get_problem().c_str());
      return 1;
    }
  }
  // Runs after each drawn frame with its tick, so the controls and the watcher are updated before
  // the overlay text is drawn.
  session.set_overlay([&](int32_t t) {
    controls.frame_drawn(t);
    if (watch) watch->frame_drawn(t);
    draw_preview_overlay(controls.overlay_lines(), watch ? watch->get_fault() : std::string());
  });
  player.open_music();
  player.set_vsync(vsync_from_environment());
  if (!session.start()) return 1;
  // The clock starts once the session has started, and the seek to --start follows, so playing
  // begins at the requested time.
  player.start_clock();
  if (span.m_i32Start > 0) controls.seek_ticks(span.m_i32Start);
  run_preview(session, controls, watch);
  // Leaving the loop returns 0; failures during setup return 1 before it.
  return 0;
}

}  // namespace

void add_play_command(CLI::App& tool, ToolRunC& run) {
  auto o = std::make_shared<PlayOptionsC>();
  CLI::App* c = tool.add_subcommand("play", "play a loose project in a window, with preview keys");
  c->add_option("PROJECT", o->m_sProject, "the project file, or a description (.json) built in memory first")->type_name("")->required();
  c->add_option("--music", o->m_sMusic,
                "music to play along (default: the project's music path, as is or beside the project)")
      ->type_name("FILE");
  CLI::Option* window =
      c->add_option("--window", o->m_sWindow, "window size (default: the composition's)")->type_name("WxH")->check(size_check());
  c->add_option("--fullscreen", o->m_sFullscreen, "play full screen in this display mode")
      ->type_name("WxH")
      ->check(size_check())
      ->excludes(window);
  add_time_option(*c, "--start", o->m_sStart, "song time to start at (default 0)");
  // --loop takes exactly two non-empty values; whether they form a valid span is checked later in
  // resolve_play_span.
  c->add_option("--loop", o->m_vLoop, "play FROM to TO over and over (keys [ and ] set them while playing)")
      ->type_name("FROM TO")
      ->expected(2)
      ->check(non_empty_check());
  c->add_flag("--watch", o->m_bWatch,
              "rebuild when the description (or project file) or a file it reads changes, and go on playing the new "
              "build at the same song time; the preview starts again at its end");
  add_modules_option(*c, o->m_sModules);
  c->footer(std::string(preview_keys_help()) + time_forms_help());
  // `run` is captured by reference, so it must outlive the parse, and it carries the exit code
  // back.
  c->callback([o, &run] { run.m_i32ExitCode = play(*o, run); });
}
