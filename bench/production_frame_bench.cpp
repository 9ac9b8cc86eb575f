// Frames of the default production under the real GL driver, one benchmark
// per part of the piece: what a viewer's machine must draw at 640 x 480.
// Needs a display (run under xvfb-run) and the build's production and
// modules (KALINDRO_PRODUCTION, KALINDRO_MODULE_DIR).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "device/device_driver.h"
#include "player/player.h"
#include "project/builtin_classes.h"

namespace {

constexpr int WARM_UP_FRAMES = 30;

// Song time of a frame in each part, in ticks.
void BM_QuirnFrame(benchmark::State& state) {
  const int32_t tick = static_cast<int32_t>(state.range(0));
  PlayerC player;
  player.get_registry().load_modules(KALINDRO_MODULE_DIR);
  register_builtin_classes(player.get_registry());
  player.init(nullptr, false);
  if (player.load_from_file(KALINDRO_PRODUCTION) != 0) return state.SkipWithError("production does not load");
  player.set_window_size(640, 480);
  player.set_hidden_window(true);
  if (!player.begin_run()) return state.SkipWithError("no production");
  DeviceDriverC* device = player.start_devices();
  if (!device) return state.SkipWithError("no GL device");
  player.initialize_objects();
  // Moving a tick a frame keeps the effects animating without leaving the part.
  int32_t t = tick;
  auto frame = [&] {
    player.draw_frame(device, t++);
    glFinish();
    device->flush();
  };
  for (int i = 0; i < WARM_UP_FRAMES; ++i) frame();
  for (auto _ : state) frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  player.finish_run();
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
