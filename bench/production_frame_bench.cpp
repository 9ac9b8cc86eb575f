// Frames of the default production under the real GL driver, one benchmark
// per part of the piece: what a viewer's machine must draw at 640 x 480.
// Needs a display (run under xvfb-run) and the build's production and
// modules (KALINDRO_PRODUCTION, KALINDRO_MODULE_DIR).
#include <benchmark/benchmark.h>

#include "default_production.h"
#include "player_frames.h"

namespace {

constexpr int WARM_UP_FRAMES = 30;

// Song time of a frame in each part, in ticks.
void BM_QuirnFrame(benchmark::State& state) {
  const int32_t tick = static_cast<int32_t>(state.range(0));
  PlayerC player;
  if (!load_default_production(player)) return state.SkipWithError("production does not load");
  run_player_frames(state, player, 640, 480, tick, WARM_UP_FRAMES);
}
// Intro (sky, title with trail), part A (planet, two trails of lights),
// break (plasma, framed picture), part B (everything, feedback blur), part C
// (the valley through a Scene Effect: lit and textured, hidden lines,
// cartoon outlines), part D (the valley drawn into a picture on a globe).
BENCHMARK(BM_QuirnFrame)
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(114688)
    ->Arg(155648)
    ->Arg(188416)
    ->Arg(204800)
    ->Arg(221184)
    ->Arg(237568)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
