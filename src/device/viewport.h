#pragma once
// How the layout (the composition's rectangle, in layout units, y up) maps
// onto the pixels of a drawing area, and the projections effects draw with.
// Every projection call also sets a scissor box around the effect's own
// rectangle, clipped to the layout, so nothing leaks into the bars.
// Pixel coordinates are GL window coordinates: origin lower left, y up.
#include "device/device_driver.h"
#include "math/rect.h"
#include "math/vec.h"

class ViewportInterfaceC : public DeviceComponentC {
 public:
  // Perspective whose horizontal field of view (degrees) spans the
  // rectangle's width, centred on the rectangle.
  virtual void set_perspective(const Rect2C& rect, float fov, float aspect, float near_plane,
                               float far_plane) = 0;
  // Orthographic: left/right/top/bottom are the coordinates the rectangle's
  // edges get; the mapping is extended to the whole viewport rectangle.
  virtual void set_ortho(const Rect2C& rect, float left, float right, float top, float bottom,
                         float near_plane, float far_plane) = 0;
  // Orthographic in pixels of the drawing area.
  virtual void set_ortho_pixel(const Rect2C& rect, float near_plane, float far_plane) = 0;
  virtual Vec2C client_to_layout(const Vec2C& point) const = 0;
  virtual Vec2C layout_to_client(const Vec2C& point) const = 0;
  virtual Vec2C delta_client_to_layout(const Vec2C& delta) const = 0;
  virtual Vec2C delta_layout_to_client(const Vec2C& delta) const = 0;
  // Layout-unit rectangle that covers the whole drawing area.
  virtual Rect2C get_viewport() const = 0;
  virtual Rect2C get_layout() const = 0;
  virtual int get_width() const = 0;
  virtual int get_height() const = 0;
  virtual float get_pixel_aspect_ratio() const = 0;
  virtual void set_pixel_aspect_ratio(float ratio) = 0;
  // Drawing area position and size in pixels; recomputes the scale factors.
  virtual void set_dimension(int x, int y, int width, int height) = 0;
  // Recomputes the scale factors.
  virtual void set_viewport(const Rect2C& viewport) = 0;
  // Scale factors unchanged.
  virtual void set_layout(const Rect2C& layout) = 0;
  // Re-applies the last projection and scissor box.
  virtual void activate() = 0;
};
