#pragma once
// The viewport of the OpenGL device and of its off-screen buffers.
#include <cstdint>

#include "device/viewport.h"

// Projection kinds
constexpr int PROJECTION_ORTHO = 0;        // from the six stored bounds
constexpr int PROJECTION_PERSPECTIVE = 1;  // the stored frustum
constexpr int PROJECTION_ORTHO_PIXEL = 2;  // (0, width, 0, height, stored near, stored far)

class OpenGLViewportC final : public ViewportInterfaceC {
 public:
  OpenGLViewportC() = default;

  OpenGLViewportC* create() const override { return new OpenGLViewportC(); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_VIEWPORT); }
  ClassKeyC get_class_id() const override { return ClassKeyC(0, 10001); }
  const char* get_class_name() const override { return "OpenGL Viewport"; }
  bool is_driver() const override { return false; }
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return 0; }
  uint32_t load(ChunkReaderC*) override { return 0; }

  void set_perspective(const Rect2C& rect, float fov, float aspect, float near_plane, float far_plane) override;
  void set_ortho(const Rect2C& rect, float left, float right, float top, float bottom, float near_plane,
                 float far_plane) override;
  void set_ortho_pixel(const Rect2C& rect, float near_plane, float far_plane) override;
  Vec2C client_to_layout(const Vec2C& point) const override;
  Vec2C layout_to_client(const Vec2C& point) const override;
  Vec2C delta_client_to_layout(const Vec2C& delta) const override;
  Vec2C delta_layout_to_client(const Vec2C& delta) const override;
  Rect2C get_viewport() const override { return m_rViewport; }
  Rect2C get_layout() const override { return m_rLayout; }
  int get_width() const override { return m_i32Width; }
  int get_height() const override { return m_i32Height; }
  float get_pixel_aspect_ratio() const override { return m_f32PixelAspect; }
  void set_pixel_aspect_ratio(float ratio) override { m_f32PixelAspect = ratio; }
  void set_dimension(int x, int y, int width, int height) override;
  void set_viewport(const Rect2C& viewport) override;
  void set_layout(const Rect2C& layout) override { m_rLayout = layout; }
  void activate() override;

  // State of the last projection call, for the device and for tests.
  int get_projection_kind() const { return m_i32ProjectionKind; }
  // left, right, bottom, top, near, far
  const double* get_projection_bounds() const { return m_f64Bounds; }
  // x, y, width, height in window pixels
  const int32_t* get_scissor_box() const { return m_i32Scissor; }
  int get_x() const { return m_i32X; }
  int get_y() const { return m_i32Y; }

 private:
  void update_scale();
  // Stores the rectangle's scissor box, sets it and enables the test.
  void apply_scissor(const Rect2C& rect);
  void load_projection() const;

  Rect2C m_rViewport;
  Rect2C m_rLayout;
  int32_t m_i32Width = 0;
  int32_t m_i32Height = 0;
  int32_t m_i32X = 0;
  int32_t m_i32Y = 0;
  double m_f64UnitsPerPixelX = 0.0;
  double m_f64UnitsPerPixelY = 0.0;
  double m_f64PixelsPerUnitX = 0.0;
  double m_f64PixelsPerUnitY = 0.0;
  float m_f32PixelAspect = 1.0f;
  int32_t m_i32ProjectionKind = PROJECTION_ORTHO;
  int32_t m_i32Scissor[4] = {0, 0, 1, 1};
  double m_f64Bounds[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
};
