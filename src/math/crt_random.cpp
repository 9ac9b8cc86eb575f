#include "math/crt_random.h"

namespace {
CrtRandomC g_rProcessRandom;
}

CrtRandomC& crt_process_generator() { return g_rProcessRandom; }
void crt_srand(uint32_t seed) { g_rProcessRandom.seed(seed); }
int crt_rand() { return g_rProcessRandom.next(); }
