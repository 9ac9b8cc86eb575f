// How smoothly the player's song clock runs with music: reads the clock at
// 60 Hz (absolute deadlines on the monotonic clock) while the default
// production's music plays, and prints the frame-to-frame song-time deltas
// against 16.7 ms. With --draw each reading is followed by the frame at that
// time in a hidden window (needs a display: run under xvfb-run).
//
//   music_clock_probe [--frames N | --whole] [--draw] [--log FILE]
//
// --whole reads until the song time passes the composition's length. --log
// writes one line per reading: wall ms since the start, song ms, the ms of
// music handed to the audio device by then, and the frame tick as song ms.
// The song time's drift from the music handed over is printed at the end,
// and the A/V figure: each
// frame's tick (as song ms) against the played-sample clock, taken as the
// music handed over less one device buffer (the buffer being heard), with
// its mean and maximum over the run and its drift (least-squares slope over
// the run, as ms from start to end).
// Run with SDL_AUDIODRIVER=dummy (real-time pace) on a machine without sound.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_library.h"
#include "default_production.h"
#include "io/whole_file.h"
#include "player/player.h"
#include "player/run_session.h"
#include "timeline/composition.h"

namespace {

constexpr double FRAME_MS = 1000.0 / 60.0;

struct OptionsC {
  int m_i32Frames = 600;
  bool m_bWhole = false;
  bool m_bDraw = false;
  std::string m_sLog;
};

bool parse(int argc, char** argv, OptionsC& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      o.m_i32Frames = std::atoi(argv[++i]);
    } else if (a == "--whole") {
      o.m_bWhole = true;
    } else if (a == "--draw") {
      o.m_bDraw = true;
    } else if (a == "--log" && i + 1 < argc) {
      o.m_sLog = argv[++i];
    } else {
      return false;
    }
  }
  return o.m_i32Frames > 1;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  OptionsC o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: music_clock_probe [--frames N | --whole] [--draw] [--log FILE]\n");
    return 2;
  }
  std::vector<uint8_t> music;
  if (read_whole_file(KALINDRO_MUSIC, music) != ReadFileE::OK) {
    std::fprintf(stderr, "cannot read %s\n", KALINDRO_MUSIC);
    return 1;
  }
  PlayerC player;
  if (!load_default_production(player)) {
    std::fprintf(stderr, "the production does not load\n");
    return 1;
  }
  std::optional<RunSessionC> run(std::in_place, player);
  RunSessionC& session = *run;
  player.set_music_data(music.data(), static_cast<int>(music.size()));
  if (!session.is_begun() || !player.open_music()) {
    std::fprintf(stderr, "no music (set SDL_AUDIODRIVER=dummy)\n");
    return 1;
  }
  if (o.m_bDraw) {
    player.set_window_size(640, 480);
    player.set_hidden_window(true);
    if (!session.start()) return 1;
    // The first frame makes the textures of what shows at the start.
    session.draw(0);
    session.show();
  }
  const int32_t end = player.get_production().get_composition()->get_length();

  using ClockT = std::chrono::steady_clock;
  std::vector<double> wall_ms;
  std::vector<int> song_ms;
  std::vector<double> handed_ms;
  std::vector<double> tick_ms;
  const CompositionC& composition = *player.get_production().get_composition();
  const double ticks_per_ms =
      composition.get_units_per_beat() * composition.get_beats_per_minute() * (256.0 / 60.0) / 1000.0;
  SoundLibraryC& sound = player.get_music().get_library();
  player.start_clock();
  const ClockT::time_point start = ClockT::now();
  int missed = 0;  // readings that woke over 2 ms after their deadline
  for (int i = 0; o.m_bWhole || i < o.m_i32Frames; ++i) {
    const ClockT::time_point deadline =
        start + std::chrono::duration_cast<ClockT::duration>(std::chrono::duration<double, std::milli>(i * FRAME_MS));
    if (ClockT::now() > deadline + std::chrono::milliseconds(2)) ++missed;
    std::this_thread::sleep_until(deadline);
    const int position = player.get_position_ms();
    wall_ms.push_back(std::chrono::duration<double, std::milli>(ClockT::now() - start).count());
    song_ms.push_back(position);
    handed_ms.push_back(static_cast<double>(sound.stream_get_handed_frames(player.get_music().get_stream())) *
                        1000.0 / SOUND_MIX_RATE);
    const int32_t t = player.ticks_at(position);
    tick_ms.push_back(t / ticks_per_ms);
    if (o.m_bWhole && t >= end) break;
    if (session.get_device()) {
      session.draw(t);
      session.show();
    }
  }
  run.reset();  // the music stops

  // Against 16.7 ms, and against the wall time that really passed between
  // two readings (which a loaded machine stretches now and then).
  std::vector<double> deviation;
  std::vector<double> wall_deviation;
  int backwards = 0;
  int still = 0;
  for (size_t i = 1; i < song_ms.size(); ++i) {
    const int delta = song_ms[i] - song_ms[i - 1];
    backwards += delta < 0;
    still += delta == 0;
    deviation.push_back(std::fabs(delta - FRAME_MS));
    wall_deviation.push_back(std::fabs(delta - (wall_ms[i] - wall_ms[i - 1])));
  }
  std::printf("frames %zu, paced at 60 Hz for %.0f ms of wall time; readings late by over 2 ms: %d\n",
              song_ms.size(), wall_ms.back(), missed);
  std::printf("song-time delta minus 16.7 ms: median %.2f ms, 95th percentile %.2f ms, maximum %.2f ms\n",
              percentile(deviation, 0.5), percentile(deviation, 0.95), percentile(deviation, 1.0));
  std::printf("song-time delta minus wall-time delta: median %.2f ms, 95th percentile %.2f ms, maximum %.2f ms\n",
              percentile(wall_deviation, 0.5), percentile(wall_deviation, 0.95), percentile(wall_deviation, 1.0));
  std::printf("deltas of 0: %d, backwards: %d\n", still, backwards);
  std::printf("song time at the last reading %d ms, wall time %.1f ms (song - wall %+.1f ms)\n", song_ms.back(),
              wall_ms.back(), song_ms.back() - wall_ms.back());
  // Song time less the music handed over, from the first buffer on.
  size_t first = 0;
  while (first + 1 < handed_ms.size() && handed_ms[first] <= 0.0) ++first;
  double low = 1e9;
  double high = -1e9;
  for (size_t i = first; i < song_ms.size(); ++i) {
    low = std::min(low, song_ms[i] - handed_ms[i]);
    high = std::max(high, song_ms[i] - handed_ms[i]);
  }
  std::printf("song time - music handed over: %+.1f ms at the first buffer, %+.1f ms at the end; range %.1f ms "
              "(one buffer is %.1f ms)\n",
              song_ms[first] - handed_ms[first], song_ms.back() - handed_ms.back(), high - low,
              SOUND_BUFFER_FRAMES * 1000.0 / SOUND_MIX_RATE);
  // The frame's tick against the played samples, from the first buffer on.
  const double buffer_ms = SOUND_BUFFER_FRAMES * 1000.0 / SOUND_MIX_RATE;
  double sum = 0.0, worst = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  const size_t n = song_ms.size() - first;
  for (size_t i = first; i < song_ms.size(); ++i) {
    const double error = tick_ms[i] - (handed_ms[i] - buffer_ms);
    sum += error;
    worst = std::max(worst, std::fabs(error));
    sx += wall_ms[i];
    sy += error;
    sxx += wall_ms[i] * wall_ms[i];
    sxy += wall_ms[i] * error;
  }
  const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
  // The device takes whole buffers, so within one the heard sample is known
  // only to lie in it: half a buffer ahead of its start on average.
  std::printf("frame tick - played samples (music handed over less one buffer): mean %+.2f ms (%+.2f ms against the "
              "buffer's middle), max |error| %.2f ms, drift %+.2f ms over %.1f s\n",
              sum / static_cast<double>(n), sum / static_cast<double>(n) - buffer_ms / 2, worst,
              slope * (wall_ms.back() - wall_ms[first]),
              (wall_ms.back() - wall_ms[first]) / 1000.0);
  if (!o.m_sLog.empty()) {
    if (std::FILE* log = std::fopen(o.m_sLog.c_str(), "w")) {
      std::fprintf(log, "wall_ms song_ms handed_ms tick_ms\n");
      for (size_t i = 0; i < song_ms.size(); ++i)
        std::fprintf(log, "%.3f %d %.3f %.3f\n", wall_ms[i], song_ms[i], handed_ms[i], tick_ms[i]);
      std::fclose(log);
    }
  }
  return 0;
}
