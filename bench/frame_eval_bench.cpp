// One frame of a large composition: the layer and effect traversal with every
// effect evaluating all its parameters at its local time. Reports the time
// per frame and the heap allocations per frame, which must be zero.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/sample_production.h"
#include "timeline/draw_layers.h"
#include "timeline/time_base.h"

namespace {
std::atomic<int64_t> g_i64Allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; GCC cannot see
// that these malloc/free pairs match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  ++g_i64Allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

void BM_FrameEvaluation(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  const int effects = static_cast<int>(state.range(1));
  ClassRegistryC registry;
  register_sample_classes(registry);
  ProductionC production(&registry);
  build_sample_production(production, layers, effects);
  const CompositionC& composition = *production.get_composition();
  TimeBaseC time_base(120, 4, 2);

  int32_t t = 0;
  const int64_t before = g_i64Allocations.load();
  for (auto _ : state) {
    draw_layers(composition, t, production.get_device_list(), &time_base);
    t = (t + 37) % 8192;  // about 55 frames a second of song time
  }
  const int64_t allocations = g_i64Allocations.load() - before;
  state.counters["effects"] = static_cast<double>(layers * effects);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameEvaluation)->Args({9, 7})->Args({32, 32})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
