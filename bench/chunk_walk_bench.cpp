// Walks the whole chunk tree of a large in-memory project, reading every
// field, and compares its throughput with a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

namespace {

// Shape of a busy project: layers of effects, each effect with groups of
// parameters whose tracks hold key frames.
std::vector<uint8_t> make_project(int layers, int effects, int params, int keys) {
  // Signature first, then a root chunk 0x4000 holding layer chunks 0x2000, effect chunks 0x3000,
  // parameter chunks 0x1000 and key chunks 0x10, nested in that order; each key holds one i32 and
  // six f32.
  MemoryChunkWriterC w;
  w.write(PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
  w.begin_chunk(0x4000, 0x10001);
  for (int l = 0; l < layers; ++l) {
    w.begin_chunk(0x2000, 1);
    w.write_string("layer");
    for (int e = 0; e < effects; ++e) {
      w.begin_chunk(0x3000, 1);
      w.write_u32(0x18da039d);
      w.write_u32(0xa74b471f);
      w.write_string("New X-Image", 255);
      for (int p = 0; p < params; ++p) {
        w.begin_chunk(0x1000, 1);
        w.write_u32(static_cast<uint32_t>(p));
        w.write_f32(1.0f);
        for (int k = 0; k < keys; ++k) {
          w.begin_chunk(0x10, 1);
          w.write_i32(k * 256);
          w.write_f32(0.5f * k);
          for (int i = 0; i < 5; ++i) w.write_f32(0.0f);
          w.end_chunk();
        }
        w.end_chunk();
      }
      w.end_chunk();
    }
    w.end_chunk();
  }
  w.end_chunk();
  return w.take_data();
}

const std::vector<uint8_t>& project() {
  // Built once on first use, outside every timed loop; 16 x 64 x 24 x 8 gives 196 608 key chunks.
  static const std::vector<uint8_t> bytes = make_project(16, 64, 24, 8);
  return bytes;
}

// read_chunks calls the lambda for each chunk at this level; each case returns the status of its
// own reads or of the walk into the children below. `sum` gives the reads an observable use.
uint32_t walk(ChunkReaderC* r, uint64_t& sum) {
  return read_chunks(r, [&](uint32_t id, uint32_t) -> uint32_t {
    uint32_t u = 0;
    float f = 0;
    std::string s;
    switch (id) {
      case 0x10:
        // Seven 4-byte reads cover the key's i32 and six floats; only the last one feeds `sum`.
        for (int i = 0; i < 7; ++i) r->read_f32(f);
        sum += static_cast<uint64_t>(f);
        return STATUS_OK;
      case 0x1000:
        r->read_u32(u);
        r->read_f32(f);
        sum += u;
        return walk(r, sum);
      case 0x3000:
        r->read_u32(u);
        r->read_u32(u);
        r->read_string(s);
        sum += s.size();
        return walk(r, sum);
      case 0x2000:
        r->read_string(s);
        return walk(r, sum);
      // Unknown ids, such as the root 0x4000, are still descended into.
      default:
        return walk(r, sum);
    }
  });
}

void BM_ChunkWalk(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = project();
  for (auto _ : state) {
    MemoryChunkReaderC reader;
    // A fresh reader is made each iteration, so opening counts in the time.
    reader.open_memory(bytes.data(), bytes.size(), PROJECT_SIGNATURE, PROJECT_SIGNATURE_LENGTH);
    uint64_t sum = 0;
    if (walk(&reader, sum) != STATUS_OK) state.SkipWithError("walk failed");
    benchmark::DoNotOptimize(sum);
  }
  // Bytes per iteration make the report a throughput that compares directly with BM_PlainCopy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ChunkWalk)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = project();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    // Keeps the compiler from dropping a copy whose result is never read.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
