// Entry of every test binary: the environment tests rely on, whether they
// run under CTest or by hand. Boxes never block, audio never needs hardware.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("KALINDRO_HEADLESS", "1", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
