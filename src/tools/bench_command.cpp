/*
 * Registers the "bench" subcommand, whose callback runs bench. bench registers classes, loads the
 * production, turns the span options into evenly spaced ticks, opens a hidden window without vsync
 * and starts a RunSessionC. It then draws one frame per tick and prints load, start, frame and
 * memory figures. BenchTimesC collects the monotonic readings in the order they are taken, and
 * print_times turns their differences into the report. With --effects, an EffectTallyC is set as
 * the draw context's timing sink during the frames only, and its sums are printed per effect.
 */
#include "tools/bench_command.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "authoring/song_time.h"
#include "device/device_driver.h"
#include "image/load_timing.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "player/player.h"
#include "player/run_session.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"
#include "tools/production_source.h"
#include "tools/tool_options.h"

namespace {

// Filled by the parser; a string field stays empty when its option is absent, and later code reads
// an empty field as "use the default".
struct BenchOptionsC {
  std::string m_sProject;
  std::string m_sModules;
  std::string m_sFrom;
  std::string m_sTo;
  std::string m_sPart;
  int m_i32Frames = 300;
  std::string m_sSize;
  std::string m_sCsv;
  bool m_bEffects = false;
};

double ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// Time of every effect drawn, summed over the run. Filled only when asked;
// the entries are made before the first frame so timing allocates nothing.
class EffectTallyC : public EffectTimingSinkC {
 public:
  struct EntryC {
    const EffectC* m_pEffect = nullptr;
    int m_i32Depth = 0;
    int64_t m_i64Ns = 0;
    int64_t m_i64Calls = 0;
  };

  explicit EffectTallyC(const CompositionC& composition);
  // Effects the constructor did not enter, such as those of embedded compositions, are inserted
  // here with the depth of their first call; later calls only add time and count.
  void effect_drawn(const EffectC* effect, int depth, int64_t ns) override {
    auto it = m_rEntries.find(effect);
    if (it == m_rEntries.end()) it = m_rEntries.emplace(effect, EntryC{effect, depth, 0, 0}).first;
    it->second.m_i64Ns += ns;
    ++it->second.m_i64Calls;
  }
  std::vector<EntryC> sorted() const {
    std::vector<EntryC> list;
    for (const auto& [effect, entry] : m_rEntries)
      if (entry.m_i64Calls > 0) list.push_back(entry);
    std::sort(list.begin(), list.end(), [](const EntryC& a, const EntryC& b) { return a.m_i64Ns > b.m_i64Ns; });
    return list;
  }

 private:
  std::unordered_map<const EffectC*, EntryC> m_rEntries;
};

EffectTallyC::EffectTallyC(const CompositionC& composition) {
  // Only the top-level composition's effects are entered here, with depth 1, which matches the
  // depth draw_layers reports for them.
  for (int n = 0; n < composition.get_layer_count(); ++n) {
    const TimelineLayerC* layer = composition.get_layer(n);
    for (int m = 0; layer && m < layer->get_effect_count(); ++m)
      if (const EffectC* effect = layer->get_effect(m)) m_rEntries.emplace(effect, EntryC{effect, 1, 0, 0});
  }
  // Effects of embedded compositions join on first draw.
  m_rEntries.reserve(m_rEntries.size() * 2 + 16);
}

// The ticks to draw: `frames` spread evenly over [from, to).
std::vector<int32_t> frame_ticks(int32_t from, int32_t to, int frames) {
  std::vector<int32_t> ticks;
  ticks.reserve(static_cast<size_t>(frames));
  // Because k is 64-bit, the product (to - from) * k is computed in 64 bits. From 0 to 1000 with 4
  // frames this gives 0, 250, 500 and 750, and never reaches `to`.
  for (int64_t k = 0; k < frames; ++k) ticks.push_back(static_cast<int32_t>(from + (to - from) * k / frames));
  return ticks;
}

// --from/--to, or the span of a marker up to the next one (or the end).
void resolve_span(const BenchOptionsC& o, const CompositionC& composition, int32_t& from, int32_t& to,
                  std::string& label) {
  const SongClockC clock(composition);
  from = 0;
  to = composition.get_length();
  if (!o.m_sPart.empty()) {
    const std::vector<TimeMarkerC>& markers = clock.get_markers();
    auto it = std::find_if(markers.begin(), markers.end(), [&](const TimeMarkerC& m) { return m.m_sName == o.m_sPart; });
    if (it == markers.end())
      throw CLI::ValidationError("--part", "no marker named '" + o.m_sPart + "'; the markers: " + clock.list_markers());
    from = it->m_i32Time;
    // The end is the earliest marker after the start, or else the composition's length: markers at
    // 0, 400 and 900 with length 1200 make --part at 400 span [400, 900).
    for (const TimeMarkerC& m : markers)
      if (m.m_i32Time > from) to = std::min(to, m.m_i32Time);
    label = " (" + o.m_sPart + ")";
  }
  // --part excludes these two options, so they set the span alone, starting from the defaults 0
  // and the length.
  if (!o.m_sFrom.empty()) from = resolve_time(clock, "--from", o.m_sFrom);
  if (!o.m_sTo.empty()) to = resolve_time(clock, "--to", o.m_sTo);
  // An empty or reversed span is refused before any device is started.
  if (to <= from)
    throw CLI::ValidationError("--to", "the frames end at tick " + std::to_string(to) + ", not after their start at tick " +
                                           std::to_string(from));
}

std::string gl_text(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString can answer null, and "?" keeps printf from receiving a null pointer.
  return text ? text : "?";
}

void print_gl() {
  GLint texture = 0, units = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  std::printf("GL: %s, %s; max texture %d, texture units %d, max viewport %dx%d\n", gl_text(GL_RENDERER).c_str(),
              gl_text(GL_VERSION).c_str(), texture, units, viewport[0], viewport[1]);
}

double percentile(std::vector<int64_t> sorted_ns, double p) {
  if (sorted_ns.empty()) return 0.0;
  // The index p*size is clamped to the last element: with 300 frames the median is element 150 and
  // the 95th percentile is element 285.
  const size_t index = std::min(sorted_ns.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted_ns.size())));
  return ms(sorted_ns[index]);
}

void print_effects(const EffectTallyC& tally, int frames) {
  std::printf("effects (CPU time in eval_and_draw, ms per frame; an effect drawing a composition includes it):\n");
  for (const EffectTallyC::EntryC& e : tally.sorted()) {
    const char* name = e.m_pEffect->get_name();
    // Indents two spaces for each nesting level beyond 1, and divides the summed time by the
    // number of frames, not by the effect's calls.
    std::printf("  %8.3f  %*s%s [%s], %lld calls\n", ms(e.m_i64Ns) / frames, 2 * (e.m_i32Depth - 1), "",
                name && *name ? name : "(unnamed)", e.m_pEffect->get_class_name(), static_cast<long long>(e.m_i64Calls));
  }
}

bool write_csv(const std::string& path, const std::vector<int32_t>& ticks, const std::vector<int64_t>& frame_ns) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out, "frame,tick,ms\n");
  for (size_t i = 0; i < frame_ns.size(); ++i) std::fprintf(out, "%zu,%d,%.4f\n", i, ticks[i], ms(frame_ns[i]));
  // The result of fclose is checked because buffered writes may first fail when the file is
  // closed.
  return std::fclose(out) == 0;
}

// monotonic_ns readings of one run, in the order they are taken, and the
// picture timings at the ends of the load and of the frames.
struct BenchTimesC {
  int64_t m_i64Start = 0;
  int64_t m_i64Registered = 0;
  int64_t m_i64Loaded = 0;
  int64_t m_i64DevicesStarted = 0;
  int64_t m_i64ObjectsReady = 0;
  int64_t m_i64FramesStart = 0;
  int64_t m_i64FramesEnd = 0;
  int64_t m_i64FirstUploadNs = 0;  // texture uploads of the first frame
  PictureLoadTimesC m_rDecoded;
  PictureLoadTimesC m_rUploaded;
};

// One swap a frame, so a trace of this run holds exactly these frames.
std::vector<int64_t> draw_frames(RunSessionC& session, const std::vector<int32_t>& ticks, BenchTimesC& times) {
  std::vector<int64_t> frame_ns(ticks.size());
  times.m_i64FramesStart = monotonic_ns();
  int64_t previous = times.m_i64FramesStart;
  // Each frame's time runs from the previous reading, so it includes the draw and the swap in
  // show; the first frame starts at m_i64FramesStart.
  for (size_t i = 0; i < ticks.size(); ++i) {
    session.draw(ticks[i]);
    session.show();
    const int64_t now = monotonic_ns();
    frame_ns[i] = now - previous;
    previous = now;
    // The upload total is read after the first frame so that print_times can split uploads into
    // that frame's share and the rest.
    if (i == 0) times.m_i64FirstUploadNs = picture_load_times().m_i64UploadNs;
  }
  times.m_i64FramesEnd = previous;
  return frame_ns;
}

void print_times(const BenchTimesC& t, const std::vector<int64_t>& frame_ns) {
  std::vector<int64_t> sorted = frame_ns;
  std::sort(sorted.begin(), sorted.end());
  // The mean and the frames per second use the span from the first start to the last reading,
  // which equals the sum of frame_ns.
  const double total_ms = ms(t.m_i64FramesEnd - t.m_i64FramesStart);
  // Pictures decode on worker threads during the walk, so their time is
  // CPU time beside it, not a part of it.
  std::printf("load: %.1f ms: classes and modules %.1f ms, chunk walk with the pictures' decoding %.1f ms; decode "
              "%.1f ms summed over the pictures, on worker threads (%d pictures)\n",
              ms(t.m_i64Loaded - t.m_i64Start), ms(t.m_i64Registered - t.m_i64Start),
              ms(t.m_i64Loaded - t.m_i64Registered), ms(t.m_rDecoded.m_i64DecodeNs), t.m_rDecoded.m_i32Decoded);
  // frame_ns[0] exists because --frames is checked to be positive.
  std::printf("start: device %.1f ms, objects %.1f ms; first frame %.1f ms, of it texture upload %.1f ms; uploads in "
              "later frames %.1f ms (%d textures in all)\n",
              ms(t.m_i64DevicesStarted - t.m_i64Loaded), ms(t.m_i64ObjectsReady - t.m_i64DevicesStarted),
              ms(frame_ns[0]), ms(t.m_i64FirstUploadNs), ms(t.m_rUploaded.m_i64UploadNs - t.m_i64FirstUploadNs),
              t.m_rUploaded.m_i32Uploaded);
  std::printf("frames: median %.2f ms, 95th percentile %.2f ms, max %.2f ms; mean %.2f ms (%.1f frames per second)\n",
              percentile(sorted, 0.5), percentile(sorted, 0.95), ms(sorted.back()), total_ms / frame_ns.size(),
              1000.0 * frame_ns.size() / total_ms);
  std::printf("memory: peak resident %.1f MB, decoded textures %.1f MB\n", peak_resident_kb() / 1024.0,
              t.m_rUploaded.m_i64TextureBytes / (1024.0 * 1024.0));
}

int bench(const BenchOptionsC& o, const ToolRunC& run) {
  print_boxes_to_stderr();
  PlayerC player;
  BenchTimesC times;
  times.m_i64Start = monotonic_ns();
  if (!register_tool_classes(player.get_registry(), o.m_sModules, "bench", run.m_pRegisterClasses)) return 1;
  player.init(nullptr, false);
  times.m_i64Registered = monotonic_ns();
  reset_picture_load_times();
  if (open_production(player.get_production(), o.m_sProject, "bench") != OpenResultE::OK) return 1;
  times.m_i64Loaded = monotonic_ns();
  times.m_rDecoded = picture_load_times();

  const CompositionC& composition = *player.get_production().get_composition();
  int32_t from = 0, to = 0;
  std::string label;
  resolve_span(o, composition, from, to, label);
  const std::vector<int32_t> ticks = frame_ticks(from, to, o.m_i32Frames);
  int width = composition.get_width(), height = composition.get_height();
  if (!o.m_sSize.empty()) parse_size(o.m_sSize, width, height);

  player.set_window_size(width, height);
  player.set_hidden_window(true);
  // The swap must not wait for a display refresh: frames as fast as drawn.
  player.set_vsync(false);
  RunSessionC session(player);
  if (!session.is_begun()) return 1;
  if (!session.start()) {
    std::fputs("kalindro bench: no graphics device could be started\n", stderr);
    return 1;
  }
  times.m_i64DevicesStarted = session.get_devices_started_ns();
  times.m_i64ObjectsReady = session.get_objects_ready_ns();
  std::printf("kalindro bench: %s, ticks %d to %d%s, %d frames at %dx%d\n", o.m_sProject.c_str(), from, to,
              label.c_str(), o.m_i32Frames, width, height);
  print_gl();

  // The sink goes on the production's device-list context, the one draw_layers uses for this
  // player's frames.
  DrawContextC& draw_context = player.get_production().get_device_list()->get_draw_context();
  std::unique_ptr<EffectTallyC> tally;
  if (o.m_bEffects) {
    tally = std::make_unique<EffectTallyC>(composition);
    draw_context.set_timing_sink(tally.get());
  }
  const std::vector<int64_t> frame_ns = draw_frames(session, ticks, times);
  // Cleared right after the frames so that the context, reached through the player, does not keep
  // a pointer to the tally, which is declared after the player and destroyed first.
  draw_context.set_timing_sink(nullptr);
  times.m_rUploaded = picture_load_times();
  print_times(times, frame_ns);
  // The per-frame figures divide by the requested frame count, which equals ticks.size().
  if (tally) print_effects(*tally, o.m_i32Frames);

  if (!o.m_sCsv.empty() && !write_csv(o.m_sCsv, ticks, frame_ns)) {
    std::fprintf(stderr, "kalindro bench: cannot write %s\n", o.m_sCsv.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void add_bench_command(CLI::App& tool, ToolRunC& run) {
  // Shared so that the options outlive this function: the callback holds a copy of the pointer and
  // the parser writes through it.
  auto o = std::make_shared<BenchOptionsC>();
  CLI::App* c = tool.add_subcommand("bench", "draw frames of a project as fast as they go and report their times");
  c->add_option("PROJECT", o->m_sProject, "the project file, or a description (.json) built in memory first")->type_name("")->required();
  CLI::Option* from = add_time_option(*c, "--from", o->m_sFrom, "first song time (default 0)");
  CLI::Option* to = add_time_option(*c, "--to", o->m_sTo, "end of the frames, not drawn (default: the composition's end)");
  CLI::Option* part = c->add_option("--part", o->m_sPart, "the frames from a marker to the next one (or the end)")
                          ->type_name("MARKER")
                          ->check(non_empty_check());
  // --part sets both ends of the span itself, so it excludes --from and --to.
  part->excludes(from)->excludes(to);
  c->add_option("--frames", o->m_i32Frames, "frames to draw, spread evenly over the span (default 300)")
      ->type_name("N")
      ->check(positive_whole_number_check());
  c->add_option("--size", o->m_sSize, "window size (default: the composition's)")->type_name("WxH")->check(size_check());
  c->add_option("--csv", o->m_sCsv, "write one row a frame: frame, tick, milliseconds")->type_name("FILE");
  c->add_flag("--effects", o->m_bEffects, "also time each effect's drawing (CPU time)");
  add_modules_option(*c, o->m_sModules);
  c->footer(std::string(time_forms_help()) +
            "\nFrames are drawn in a hidden window (under Xvfb where there is no screen) without waiting for the "
            "display; each frame ends with one buffer swap.");
  // run is captured by reference and must outlive the parse; bench's answer is stored in
  // run.m_i32ExitCode.
  c->callback([o, &run] { run.m_i32ExitCode = bench(*o, run); });
}
