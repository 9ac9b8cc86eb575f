#pragma once
// Editor overlays (handles, boxes, grids, text) drawn in layout units with the
// current GL state. The player never draws with it; effects written for the
// editor may call it.
#include "device/device_driver.h"
#include "math/color.h"
#include "math/vec.h"

class GUIDrawInterfaceC : public DeviceComponentC {
 public:
  // One quad over the layout rectangle, without writing depth.
  virtual void fill_layout(const RgbaColorC& color) = 0;
  // 2-D projection over the viewport rectangle; depth test, blending,
  // texturing and scissor off.
  virtual void begin_draw() = 0;
  virtual void end_draw() = 0;
  // `font` is a platform font handle; may be null.
  virtual void set_font(void* font) = 0;
  // Draws nothing until a font was set.
  virtual void draw_text(const Vec2C& position, const char* text) = 0;
  virtual void set_color(const RgbaColorC& color) = 0;
  virtual void set_point_size(float size) = 0;
  virtual void draw_line(const Vec2C& a, const Vec2C& b) = 0;
  virtual void draw_point(const Vec2C& point) = 0;
  // Points at every inner grid crossing of (0, 0)-(width, height).
  virtual void draw_grid(float width, float height, float spacing) = 0;
  // Stippled box that inverts what is underneath.
  virtual void draw_selection_box(const Vec2C& a, const Vec2C& b) = 0;
  virtual void draw_box(const Vec2C& a, const Vec2C& b) = 0;
  // Circle of sixteen points with a diagonal cross.
  virtual void draw_marker(const Vec2C& centre, float radius) = 0;
};
