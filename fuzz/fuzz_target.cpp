// One libFuzzer program: built once per target with KALINDRO_FUZZ_ENTRY
// naming its entry function (see fuzz_entries.h).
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
