#include "asx/asx_morph_track.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MorphKeyDefC {
  int32_t m_i32Time;
  std::vector<float> m_rWeights;
  std::vector<std::pair<int, float>> m_rCoefficients;  // (c number 1..7, value)
};

void fill(AsxMorphTrackC& track, std::initializer_list<MorphKeyDefC> keys) {
  for (const MorphKeyDefC& def : keys) {
    AsxMorphKeyC* key = track.add_key();
    key->set_time(def.m_i32Time);
    key->set_weights(def.m_rWeights);
    for (const auto& [number, value] : def.m_rCoefficients) key->set_coefficient(number - 1, value);
  }
  track.sort_keys();
}

TEST(AsxMorphTrack, TargetWeights) {
  struct CaseC {
    const char* name;
    std::vector<MorphKeyDefC> keys;
    int32_t time;
    std::vector<float> expected;
  };
  // Keys whose weights pick one target each, so the result shows each key's share.
  const std::vector<MorphKeyDefC> three = {{0, {1, 0, 0}, {}}, {100, {0, 1, 0}, {}}, {200, {0, 0, 1}, {}}};
  const std::vector<MorphKeyDefC> four = {{0, {1, 0, 0, 0}, {}},
                                          {100, {0, 1, 0, 0}, {{6, 0.5f}, {7, 0.25f}}},
                                          {200, {0, 0, 1, 0}, {{4, 0.5f}, {5, 0.25f}}},
                                          {300, {0, 0, 0, 1}, {}}};
  const CaseC cases[] = {
      {"no keys", {}, 10, {1, 0, 0}},
      {"one key", {{50, {0.2f, 0.8f, 0}, {}}}, -10, {0.2f, 0.8f, 0}},
      {"two keys", {{0, {1, 0, 0}, {}}, {100, {0, 1, 0}, {}}}, 25, {0.75f, 0.25f, 0}},
      {"before the first key", {{0, {1, 0, 0}, {}}, {100, {0, 1, 0}, {}}}, -25, {1, 0, 0}},
      {"after the last key", {{0, {1, 0, 0}, {}}, {100, {0, 1, 0}, {}}}, 250, {0, 1, 0}},
      {"on a key", three, 100, {0, 1, 0}},
      // u = 0.5, h = (0.5, 0.5, 0.125, -0.125): a = h2/2, d = h3 - a.
      {"first segment", three, 50, {0.3125f, 0.6875f, 0}},
      // a = h3/2, d = h2 - a.
      {"last segment", three, 150, {0, 0.6875f, 0.3125f}},
      {"inner segment", four, 150, {-0.0625f, 0.59375f, 0.5f, -0.03125f}},
      // Key weights missing for a target add nothing to it; extra ones are ignored.
      {"short weight lists", {{0, {1}, {}}, {100, {0, 1, 0, 7}, {}}}, 50, {0.5f, 0.5f, 0}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.name);
    AsxMorphTrackC track;
    for (const MorphKeyDefC& def : c.keys) fill(track, {def});
    const std::vector<float> weights = track.get_target_weights(c.time, c.expected.size());
    ASSERT_EQ(weights.size(), c.expected.size());
    for (size_t j = 0; j < weights.size(); ++j) EXPECT_NEAR(weights[j], c.expected[j], 1e-6f) << j;
  }
}

TEST(AsxMorphTrack, BlendsTargetVertices) {
  AsxMorphTrackC track;
  fill(track, {{0, {1, 0}, {}}, {100, {0, 1}, {}}});
  const std::vector<std::vector<Vec3C>> targets = {{{0, 0, 0}, {1, 0, 0}, {5, 5, 5}}, {{2, 0, 0}, {1, 4, 0}}};
  std::vector<Vec3C> vertices(3, Vec3C(9, 9, 9));
  track.evaluate(targets, vertices, 25);
  EXPECT_EQ(vertices[0], Vec3C(0.5f, 0, 0));
  EXPECT_EQ(vertices[1], Vec3C(1, 1, 0));
  // The second target has no third vertex: only the first one's share counts.
  EXPECT_EQ(vertices[2], Vec3C(3.75f, 3.75f, 3.75f));
}

}  // namespace
