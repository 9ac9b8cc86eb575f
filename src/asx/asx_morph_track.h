#pragma once
// Morph track: blends morph targets (vertex lists) with weights that come
// from the keys' per-target weights through a Hermite spline shaped by each
// key's coefficients. No ease and no extend modes; times outside the keys
// take the end key's weights.
#include <cstdint>
#include <vector>

#include "asx/asx_track.h"
#include "math/vec.h"

class AsxMorphTrackC : public AsxTrackC<AsxMorphKeyC> {
 public:
  AsxMorphTrackC() : AsxTrackC<AsxMorphKeyC>(0) {}

  // Weight of each of `target_count` targets at `time`. Without keys target
  // 0 has weight 1.
  std::vector<float> get_target_weights(int32_t time, size_t target_count) const;
  // vertex v = Σ_j weight j × target j's vertex v, for every vertex of
  // `vertices`; targets shorter than the vertex list add nothing there.
  void evaluate(const std::vector<std::vector<Vec3C>>& targets, std::vector<Vec3C>& vertices, int32_t time) const;

 protected:
  void prepare_loaded() override {}
};
