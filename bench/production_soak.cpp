// Soak: the default production played start to end several times in one
// process, each time by a fresh player through its normal run (music, device,
// frames, release), with the resident memory and the heap in use sampled
// after every pass. Memory taken once (libraries, caches, the GL driver) shows
// in the first pass; anything a pass leaks shows as growth after it.
//
// Usage: production_soak [PASSES] (default 3). Needs a display (xvfb-run).
// The music plays into SDL's disk driver writing to /dev/null; its pace (and
// so the production's) is SDL_DISKAUDIODELAY ms per 1024-frame buffer, 4 by
// default: about six times real time. Exit code 1 when the resident memory
// after the last pass, with the free heap handed back to the system, exceeds
// that after the first by more than 2 MiB.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "io/whole_file.h"
#include "player/player.h"
#include "project/builtin_classes.h"

namespace {

constexpr long ALLOWED_GROWTH_KB = 2048;

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

long heap_in_use_kb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 3;
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  setenv("SDL_DISKAUDIODELAY", "4", 0);
  std::vector<uint8_t> music;
  if (read_whole_file(KALINDRO_PRODUCTION_DIR "/music.mp3", music) != ReadFileE::OK) {
    std::fprintf(stderr, "production_soak: cannot read the production's music\n");
    return 2;
  }
  std::printf("before: resident %ld kB, heap %ld kB\n", resident_kb(), heap_in_use_kb());
  std::vector<long> resident;
  for (int pass = 1; pass <= passes; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
      PlayerC player;
      player.get_registry().load_modules(KALINDRO_MODULE_DIR);
      register_builtin_classes(player.get_registry());
      player.init(nullptr, false);
      if (player.load_from_file(KALINDRO_PRODUCTION_DIR "/demo.dmo") != 0) {
        std::fprintf(stderr, "production_soak: the production does not load\n");
        return 2;
      }
      player.set_music_data(music.data(), static_cast<int>(music.size()));
      player.set_hidden_window(true);
      result = player.run();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long held = resident_kb();
    // Freed memory the allocator keeps for reuse (in the arenas of the
    // threads each pass starts) counts as resident until it is handed back.
    malloc_trim(0);
    resident.push_back(resident_kb());
    std::printf("pass %d: run %d in %.1f s, resident %ld kB (%ld kB with the free heap handed back), heap in use %ld kB\n",
                pass, result, seconds, held, resident.back(), heap_in_use_kb());
    std::fflush(stdout);
    if (result != 0) return 2;
  }
  if (resident.size() > 1 && resident.back() - resident.front() > ALLOWED_GROWTH_KB) {
    std::printf("resident memory grew by %ld kB after the first pass\n", resident.back() - resident.front());
    return 1;
  }
  return 0;
}
