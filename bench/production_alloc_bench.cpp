// Heap allocations of the default production's frames: every frame of the
// whole piece at 30 frames per song second in a hidden window, twice. The
// first pass may allocate (textures and buffers made on first use); the
// second is the steady state and must allocate nothing. Counted with this
// program's own operator new, so every allocation of the engine and the
// modules in this process is seen (the GL driver's malloc calls are not).
// Needs a display (run under xvfb-run). Exit code 1 when the second pass
// allocated.
//
//   production_alloc_bench [--fps F]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "default_production.h"
#include "player/player.h"
#include "player/run_session.h"
#include "timeline/composition.h"

namespace {
std::atomic<int64_t> g_i64Allocations{0};
std::atomic<bool> g_bCounting{false};

void* allocate(std::size_t size) {
  if (g_bCounting.load(std::memory_order_relaxed)) g_i64Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_bCounting.load(std::memory_order_relaxed)) g_i64Allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  int fps = 30;
  if (argc == 3 && std::strcmp(argv[1], "--fps") == 0) fps = std::atoi(argv[2]);
  if (fps <= 0 || (argc != 1 && argc != 3)) {
    std::fprintf(stderr, "usage: production_alloc_bench [--fps F]\n");
    return 2;
  }
  PlayerC player;
  if (!load_default_production(player)) {
    std::fprintf(stderr, "the production does not load\n");
    return 1;
  }
  player.set_window_size(640, 480);
  player.set_hidden_window(true);
  RunSessionC session(player);
  if (!session.is_begun() || !session.start()) {
    std::fprintf(stderr, "no GL device\n");
    return 1;
  }
  const int32_t end = player.get_production().get_composition()->get_length();
  const int end_ms = player.ms_at(end);

  int64_t counts[2] = {0, 0};
  int frames = 0;
  for (int pass = 0; pass < 2; ++pass) {
    frames = 0;
    g_i64Allocations = 0;
    g_bCounting = true;
    for (int64_t k = 0;; ++k) {
      const int32_t t = player.ticks_at(static_cast<int>(k * 1000 / fps));
      if (t >= end) break;
      session.draw(t);
      session.show();
      ++frames;
    }
    g_bCounting = false;
    counts[pass] = g_i64Allocations.load();
  }
  std::printf("%d frames a pass (%d ms of song at %d frames per second)\n", frames, end_ms, fps);
  std::printf("heap allocations: first pass %lld, second pass %lld (%.3f a frame)\n",
              static_cast<long long>(counts[0]), static_cast<long long>(counts[1]),
              static_cast<double>(counts[1]) / frames);
  return counts[1] == 0 ? 0 : 1;
}
