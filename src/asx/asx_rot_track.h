#pragma once
// Rotation track: axis-angle keys, each with whole turns, joined by a
// squad-style spline. A segment starts at its first key's orientation and
// turns about the second key's axis by the second key's whole angle
// (turns included); key values are each key's own axis-angle, not a running
// product.
#include <cstdint>

#include "asx/asx_track.h"
#include "math/quaternion.h"

class AsxRotTrackC : public AsxTrackC<AsxRotKeyC> {
 public:
  AsxRotTrackC() : AsxTrackC<AsxRotKeyC>(INTERP_TCB) {}

  // Makes every angle non-negative (flipping the axis), sets the key values
  // and the control points. `import` moves the whole turns of each key after
  // the first out of its angle into its revolutions, as a scene file's
  // angles come in one number.
  void prepare(bool import);
  // The identity without keys.
  QuaternionC evaluate(int32_t time) const;

 protected:
  void prepare_loaded() override { prepare(false); }

 private:
  // Control points of `key` from its neighbours; -1 for a missing one.
  void key_tangents(int next, int prev, int key);
  // The first key's stored turns do not count.
  int32_t turns_of(int key) const;
};
