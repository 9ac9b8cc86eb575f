#pragma once
// The benchmark loop over the player's own frame: a hidden window of the
// given size, the objects initialised, warm-up frames (the software
// rasteriser compiles its state variants in the first ones), then one frame
// an iteration, moving a tick a frame from `first_tick` so the effects keep
// animating. Reports frames per second.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "player/player.h"
#include "player/run_session.h"

inline void run_player_frames(benchmark::State& state, PlayerC& player, int width, int height, int32_t first_tick,
                              int warm_up_frames) {
  player.set_window_size(width, height);
  player.set_hidden_window(true);
  RunSessionC session(player);
  if (!session.is_begun()) return state.SkipWithError("no production");
  if (!session.start()) return state.SkipWithError("no GL device");
  int32_t t = first_tick;
  auto frame = [&] {
    session.draw(t++);
    glFinish();
    session.show();
  };
  for (int i = 0; i < warm_up_frames; ++i) frame();
  for (auto _ : state) frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
