/*
 * Turns a morph track's keys into one weight per morph target and blends the targets' vertex lists
 * with those weights. get_target_weights finds the key span around the time. It then picks one of
 * three blends: a single key, a linear mix of two keys, or a Hermite blend of three or four keys
 * shaped by the keys' coefficients. It then adds up each chosen key's weight vector, scaled by
 * that key's share. evaluate uses the result to overwrite every vertex.
 */
#include "asx/asx_morph_track.h"

#include "math/spline.h"

namespace {

// Up to four keys and their share in the result.
struct MorphBlendC {
  // Index of the first of m_iCount consecutive keys whose weight vectors are mixed with
  // m_af32Weights.
  int m_iFirstKey = 0;
  int m_iCount = 0;
  float m_af32Weights[4] = {};
};

}  // namespace

std::vector<float> AsxMorphTrackC::get_target_weights(int32_t time, size_t target_count) const {
  std::vector<float> result(target_count, 0.0f);
  const int n = get_key_count();
  if (n == 0) {
    if (target_count > 0) result[0] = 1.0f;
    return result;
  }
  // The last key at or before `time`, scanning from the start.
  int i = -1;
  while (i + 1 < n && m_rKeys[static_cast<size_t>(i + 1)]->get_time() <= time) ++i;
  // c(key, n) reads coefficient n of a key, counted from 1.
  const auto c = [&](int key, int coefficient) {
    return m_rKeys[static_cast<size_t>(key)]->get_coefficient(coefficient - 1);
  };
  MorphBlendC blend;
  float u = 0.0f;
  if (i >= 0 && i < n - 1) {
    const int32_t t0 = m_rKeys[static_cast<size_t>(i)]->get_time();
    const int32_t t1 = m_rKeys[static_cast<size_t>(i + 1)]->get_time();
    // For example, with keys at 10 and 30 and a time of 15, u = 5 / 20 = 0.25.
    u = static_cast<float>(static_cast<int64_t>(time) - t0) / static_cast<float>(static_cast<int64_t>(t1) - t0);
  }
  // Before the first key, at or after the last key, or exactly on a key, only that key's weights
  // are used (key 0 before the first key).
  if (n == 1 || i < 0 || i == n - 1 || u == 0.0f) {
    blend = {i < 0 ? 0 : i, 1, {1.0f}};
  } else if (n == 2) {
    blend = {i, 2, {1.0f - u, u}};
  } else {
    // With three or more keys, the first and last spans blend three keys and inner spans blend
    // four, so the neighbouring keys enter through the tangent terms.
    const HermiteBasisC h = hermite_basis(u);
    const float h0 = h.m_f32Start, h1 = h.m_f32End, h2 = h.m_f32StartTangent, h3 = h.m_f32EndTangent;
    if (i == 0) {
      const float a = (1.0f - c(0, 1)) * h2 / 2.0f;
      const float d = h3 - a;
      blend = {0, 3, {h0 - 3.0f * a - d * c(1, 4), 3.0f * a + d * (c(1, 4) - c(1, 5)) + h1, d * c(1, 5)}};
    } else if (i + 1 == n - 1) {
      const float a = (1.0f - c(n - 1, 1)) * h3 / 2.0f;
      const float d = h2 - a;
      blend = {i - 1, 3, {-d * c(i, 6), d * (c(i, 6) - c(i, 7)) + h0 - 3.0f * a, 3.0f * a + d * c(i, 7) + h1}};
    } else {
      blend = {i - 1,
               4,
               {-c(i, 6) * h2, (c(i, 6) - c(i, 7)) * h2 + h0 - c(i + 1, 4) * h3,
                (c(i + 1, 4) - c(i + 1, 5)) * h3 + c(i, 7) * h2 + h1, c(i + 1, 5) * h3}};
    }
  }
  for (int k = 0; k < blend.m_iCount; ++k) {
    const std::vector<float>& weights = m_rKeys[static_cast<size_t>(blend.m_iFirstKey + k)]->get_weights();
    // A key with fewer weights than targets adds nothing to the remaining targets; its extra
    // weights are ignored.
    const size_t shared = weights.size() < target_count ? weights.size() : target_count;
    for (size_t j = 0; j < shared; ++j) result[j] += blend.m_af32Weights[k] * weights[j];
  }
  return result;
}

void AsxMorphTrackC::evaluate(const std::vector<std::vector<Vec3C>>& targets, std::vector<Vec3C>& vertices,
                              int32_t time) const {
  const std::vector<float> weights = get_target_weights(time, targets.size());
  for (size_t v = 0; v < vertices.size(); ++v) {
    Vec3C sum;
    for (size_t j = 0; j < targets.size(); ++j) {
      if (v < targets[j].size()) sum += targets[j][v] * weights[j];
    }
    // Vertices are replaced, not added to: with all weights zero, every vertex becomes the origin.
    vertices[v] = sum;
  }
}
