#pragma once
// "Border": a solid frame around an image, shared by the image and scene
// player effects. eval caches the switch and, when it is on, the colour,
// size and corner shifts; the owner places the frame's corners with
// grow_corner and draws the frames with draw, behind its picture.
//
// Chunks (all version 2): 0x1000 head, 0x5000 "Border", 0x3000 "Color",
// 0x7000 "Size", 0x8000 "UL Shift", 0x8001 "UR Shift", 0x8002 "BL Shift",
// 0x8003 "BR Shift".
#include <cstdint>

#include "io/function_ref.h"
#include "math/color.h"
#include "math/placed_quad.h"
#include "math/vec.h"
#include "param/chunked_param_group.h"

class BorderGroupC : public ChunkedParamGroupC {
 public:
  BorderGroupC(EffectC* effect, int32_t group_id);

  BorderGroupC* create() const override;

  // Reads the parameters at `time` into the cache.
  virtual void eval(int32_t time);

  bool is_enabled() const { return m_bEnabled; }
  const RgbaColorC& get_color() const { return m_rColor; }
  int32_t get_size() const { return m_i32Size; }
  // Corner shift, corners in the order bottom-left, bottom-right, top-right,
  // top-left.
  const Vec2C& get_shift(int corner) const { return m_rShift[corner & 3]; }
  // Where the frame's corner `corner` lies, before placement, for a picture
  // corner at `picture_corner` moved by `moved`: shifted and grown outwards
  // by the size. The picture corner itself when the border is off.
  Vec2C grow_corner(int corner, const Vec2C& picture_corner, const Vec2C& moved = {0, 0}) const;
  // Draws frames 0 to count - 1 as solid quads in the border colour,
  // untextured and without writing depth; nothing when the border is off.
  void draw(int count, FunctionRefC<const PlacedQuadC&(int)> frame) const;

 private:
  bool m_bEnabled = false;
  RgbaColorC m_rColor{0, 0, 0, 1};
  int32_t m_i32Size = 2;
  Vec2C m_rShift[4];
};
