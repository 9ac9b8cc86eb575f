/*
 * Keeps one generator per thread, plus a per-thread pointer to the innermost making scope's
 * generator.
 */
#include "math/crt_random.h"

namespace {
thread_local CrtRandomC g_rThreadRandom;
thread_local CrtRandomC* g_pMakingRandom = nullptr;
}  // namespace

CrtRandomC& crt_thread_generator() { return g_rThreadRandom; }
void crt_srand(uint32_t seed) { g_rThreadRandom.seed(seed); }
int crt_rand() { return g_rThreadRandom.next(); }

CrtRandomC& crt_making_generator() { return g_pMakingRandom ? *g_pMakingRandom : g_rThreadRandom; }

// Each scope saves the pointer it replaces and restores it when destroyed, so nested scopes must
// end in reverse order.
CrtMakingScopeC::CrtMakingScopeC(CrtRandomC& random) : m_pPrevious(g_pMakingRandom) { g_pMakingRandom = &random; }
CrtMakingScopeC::~CrtMakingScopeC() { g_pMakingRandom = m_pPrevious; }
