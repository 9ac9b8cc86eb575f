// Entry of every test binary: the environment tests rely on, whether they
// run under CTest or by hand. Boxes never block, audio never needs hardware,
// and leak checks skip the system libraries' own process-lifetime buffers,
// in this binary and in the programs it starts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/environment.h"

// Mesa's software rasteriser builds a vertex stage the first time a context
// draws in GL feedback mode and does not free it with the context; its
// frames carry no symbols, so only the module can be named. The effect tests
// count vertices through feedback; the programs tests start never use it.
// The dialogs' font cache lives until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:swrast_dri.so\n";
}

int main(int argc, char** argv) {
  set_environment_default("KALINDRO_HEADLESS", "1");
  set_environment_default("SDL_AUDIODRIVER", "dummy");
  // Programs the tests start must print only their own output.
  set_environment_default("LSAN_OPTIONS", "suppressions=" KALINDRO_LSAN_SUPPRESSIONS ":print_suppressions=0");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
