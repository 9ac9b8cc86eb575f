#include "math/crt_random.h"

#include <gtest/gtest.h>

// The run-time library's documented first values after srand(1).
TEST(CrtRandom, ReproducesTheRuntimeSequence) {
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  CrtRandomC random(1);
  for (int v : expected) EXPECT_EQ(random.next(), v);
}

TEST(CrtRandom, ReseedingRestartsAndStaysInRange) {
  CrtRandomC a(12345);
  int first[50];
  for (int& v : first) {
    v = a.next();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, CRT_RAND_MAX);
  }
  a.seed(12345);
  for (int v : first) EXPECT_EQ(a.next(), v);
}

TEST(CrtRandom, ThreadGeneratorFollowsSrand) {
  crt_srand(1);
  EXPECT_EQ(crt_rand(), 41);
  EXPECT_EQ(crt_rand(), 18467);
  crt_srand(1);
  EXPECT_EQ(crt_rand(), 41);
}

// Objects being made draw from the innermost scope's generator, else the
// thread's own; a scope ending gives the outer one back.
TEST(CrtRandom, MakingScopesNest) {
  crt_srand(1);
  CrtRandomC outer(1), inner(100);
  {
    const CrtMakingScopeC a(outer);
    EXPECT_EQ(crt_making_generator().next(), 41);
    {
      const CrtMakingScopeC b(inner);
      EXPECT_EQ(&crt_making_generator(), &inner);
    }
    EXPECT_EQ(crt_making_generator().next(), 18467);
  }
  EXPECT_EQ(&crt_making_generator(), &crt_thread_generator());
  EXPECT_EQ(crt_rand(), 41);  // untouched by the scoped draws
}
