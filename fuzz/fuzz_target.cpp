// One libFuzzer program: built once per target with KALINDRO_FUZZ_ENTRY
// naming its entry function (see fuzz_entries.h), and with
// KALINDRO_FUZZ_CHUNK_MUTATOR for targets whose inputs are chunk trees.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KALINDRO_FUZZ_ENTRY(data, size);
  return 0;
}

#ifdef KALINDRO_FUZZ_CHUNK_MUTATOR
#include "chunk_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return chunk_mutate(data, size, max_size, seed, LLVMFuzzerMutate);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t max_out_size, unsigned int seed) {
  return chunk_cross_over(data1, size1, data2, size2, out, max_out_size, seed);
}
#endif
