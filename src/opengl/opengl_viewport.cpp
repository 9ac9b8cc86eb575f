/*
 * Implements the OpenGL viewport, which holds a pixel rectangle (window offset and size), a
 * layout-space viewport rectangle and a layout rectangle, and derives pixel/unit scales from the
 * first two. set_dimension and set_viewport must both have given nondegenerate values before
 * conversions and projections are meaningful, because update_scale zeroes every scale otherwise.
 * Each projection setter stores six bounds and a kind, loads the matrices through load_projection,
 * then clips its rectangle to the layout and sets the scissor box. activate replays the stored
 * projection and scissor without recomputing them.
 */
#include "opengl/opengl_viewport.h"

#include <SDL_opengl.h>

#include <cmath>
#include <utility>

namespace {

// Used to turn the half field of view into radians in set_perspective.
constexpr double DEGREES_TO_RADIANS = 0.01745329252;

// v + 0.5 truncated toward zero.
int32_t round_half(double v) { return static_cast<int32_t>(v + 0.5); }

// Puts the bounds into [lo, hi]; a range entirely on one side collapses
// onto that edge.
void clip_range(float& a, float& b, float lo, float hi) {
  // Example with lo=6 and hi=10: a=2, b=5 lies wholly below lo, so both become 6, an empty range
  // at the low edge. a=3, b=8 only clamps a, giving 6..8.
  if (b < lo) a = b = lo;
  if (a > hi) a = b = hi;
  if (a < lo) a = lo;
  if (b < lo) b = lo;
  if (a > hi) a = hi;
  if (b > hi) b = hi;
}

// glOrtho / glFrustum reject degenerate volumes and keep the old matrix;
// the projection then stays the identity loaded before.
bool usable_volume(const double* b) {
  // Rejects NaN and infinity first, then any volume whose width, height or depth is zero.
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(b[i])) return false;
  }
  return b[0] != b[1] && b[2] != b[3] && b[4] != b[5];
}

}  // namespace

void OpenGLViewportC::update_scale() {
  const double vw = std::fabs(static_cast<double>(m_rViewport.max.x) - m_rViewport.min.x);
  const double vh = std::fabs(static_cast<double>(m_rViewport.max.y) - m_rViewport.min.y);
  // The check needs at least 2 pixels per axis and a nonzero extent. If it fails, client_to_layout
  // maps every point onto viewport.min and layout_to_client maps everything to 0.
  if (m_i32Width > 1 && m_i32Height > 1 && vw != 0.0 && vh != 0.0) {
    // Extents use fabs, so a reversed viewport still gives positive scales. Example: 800 pixels
    // over a viewport 0..200 wide gives 4 pixels per unit and 0.25 units per pixel.
    m_f64PixelsPerUnitX = m_i32Width / vw;
    m_f64PixelsPerUnitY = m_i32Height / vh;
    m_f64UnitsPerPixelX = vw / m_i32Width;
    m_f64UnitsPerPixelY = vh / m_i32Height;
  } else {
    m_f64PixelsPerUnitX = m_f64PixelsPerUnitY = 0.0;
    m_f64UnitsPerPixelX = m_f64UnitsPerPixelY = 0.0;
  }
}

void OpenGLViewportC::set_dimension(int x, int y, int width, int height) {
  m_i32X = x;
  m_i32Y = y;
  m_i32Width = width;
  m_i32Height = height;
  update_scale();
}

void OpenGLViewportC::set_viewport(const Rect2C& viewport) {
  m_rViewport.min = viewport.min;
  m_rViewport.max = viewport.max;
  update_scale();
}

// Inverse of layout_to_client. With 0.25 units per pixel and min.x = 10, pixel 40 gives 10 + 10 =
// 20.
Vec2C OpenGLViewportC::client_to_layout(const Vec2C& p) const {
  return {static_cast<float>(m_f64UnitsPerPixelX * p.x + m_rViewport.min.x),
          static_cast<float>(m_f64UnitsPerPixelY * p.y + m_rViewport.min.y)};
}

Vec2C OpenGLViewportC::layout_to_client(const Vec2C& p) const {
  return {static_cast<float>((static_cast<double>(p.x) - m_rViewport.min.x) * m_f64PixelsPerUnitX),
          static_cast<float>((static_cast<double>(p.y) - m_rViewport.min.y) * m_f64PixelsPerUnitY)};
}

// Deltas skip the viewport origin, so they convert lengths and offsets rather than positions.
Vec2C OpenGLViewportC::delta_client_to_layout(const Vec2C& v) const {
  return {static_cast<float>(m_f64UnitsPerPixelX * v.x), static_cast<float>(m_f64UnitsPerPixelY * v.y)};
}

Vec2C OpenGLViewportC::delta_layout_to_client(const Vec2C& v) const {
  return {static_cast<float>(m_f64PixelsPerUnitX * v.x), static_cast<float>(m_f64PixelsPerUnitY * v.y)};
}

// Both the rectangle and the layout are normalised to min <= max before clipping, so callers may
// pass corners in either order.
void OpenGLViewportC::apply_scissor(const Rect2C& rect) {
  Rect2C r = rect;
  if (r.min.x > r.max.x) std::swap(r.min.x, r.max.x);
  if (r.min.y > r.max.y) std::swap(r.min.y, r.max.y);
  Rect2C layout = m_rLayout;
  if (layout.min.x > layout.max.x) std::swap(layout.min.x, layout.max.x);
  if (layout.min.y > layout.max.y) std::swap(layout.min.y, layout.max.y);
  clip_range(r.min.x, r.max.x, layout.min.x, layout.max.x);
  clip_range(r.min.y, r.max.y, layout.min.y, layout.max.y);

  // layout_to_client gives pixels relative to this viewport, so the window offset is added below
  // to get the window coordinates glScissor expects.
  const Vec2C corner = layout_to_client(r.min);
  const Vec2C size = delta_layout_to_client(r.max - r.min);
  // Example: a corner at 12.4 pixels with an x offset of 100 gives 112, and a width of 49.6 gives
  // 50.
  m_i32Scissor[0] = round_half(corner.x) + m_i32X;
  m_i32Scissor[1] = round_half(corner.y) + m_i32Y;
  m_i32Scissor[2] = round_half(size.x);
  m_i32Scissor[3] = round_half(size.y);
  glScissor(m_i32Scissor[0], m_i32Scissor[1], m_i32Scissor[2], m_i32Scissor[3]);
  glEnable(GL_SCISSOR_TEST);
}

// The modelview matrix is reset too, so any transform set before a projection change is lost.
void OpenGLViewportC::load_projection() const {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (m_i32ProjectionKind == PROJECTION_ORTHO_PIXEL) {
    // The stored x/y bounds are ignored and the current width and height are used, so a later
    // set_dimension takes effect at the next activate.
    const double pixel[6] = {0.0, static_cast<double>(m_i32Width), 0.0, static_cast<double>(m_i32Height),
                             m_f64Bounds[4], m_f64Bounds[5]};
    if (usable_volume(pixel)) glOrtho(pixel[0], pixel[1], pixel[2], pixel[3], pixel[4], pixel[5]);
  } else if (usable_volume(m_f64Bounds)) {
    if (m_i32ProjectionKind == PROJECTION_PERSPECTIVE) {
      // glFrustum needs positive near and far planes; any other values leave the identity.
      if (m_f64Bounds[4] > 0.0 && m_f64Bounds[5] > 0.0) {
        glFrustum(m_f64Bounds[0], m_f64Bounds[1], m_f64Bounds[2], m_f64Bounds[3], m_f64Bounds[4], m_f64Bounds[5]);
      }
    } else {
      glOrtho(m_f64Bounds[0], m_f64Bounds[1], m_f64Bounds[2], m_f64Bounds[3], m_f64Bounds[4], m_f64Bounds[5]);
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void OpenGLViewportC::set_perspective(const Rect2C& rect, float fov, float aspect, float near_plane,
                                      float far_plane) {
  // c is the rectangle centre and s its size, both in client pixels.
  const Vec2C c = layout_to_client((rect.min + rect.max) * 0.5f);
  const Vec2C s = delta_layout_to_client(rect.max - rect.min);
  const double w = m_i32Width;
  const double h = m_i32Height;
  // A zero-size rectangle or drawing area has no frustum; keep the numbers
  // finite and let load_projection fall back to the identity.
  const double l = s.x != 0.0f ? std::tan(fov * 0.5 * DEGREES_TO_RADIANS) * near_plane * (w - 1.0) / s.x : 0.0;
  // m turns horizontal extents into vertical ones from the caller's aspect, the pixel height/width
  // ratio and the pixel aspect.
  const double m = w != 0.0 ? aspect * (h / w) * m_f32PixelAspect : 0.0;
  // hx shifts the frustum so the rectangle centre lies on the view axis. A centre at pixel 0 gives
  // hx = l, one at w - 1 gives -l, and one at the middle gives 0.
  const double hx = w > 1.0 ? (1.0 - 2.0 * c.x / (w - 1.0)) * l : 0.0;
  const double hy = h > 1.0 ? (1.0 - 2.0 * c.y / (h - 1.0)) * l * m : 0.0;
  m_f64Bounds[0] = -l + hx;
  m_f64Bounds[1] = l + hx;
  m_f64Bounds[2] = -l * m + hy;
  m_f64Bounds[3] = l * m + hy;
  m_f64Bounds[4] = near_plane;
  m_f64Bounds[5] = far_plane;
  m_i32ProjectionKind = PROJECTION_PERSPECTIVE;
  load_projection();
  apply_scissor(rect);
}

void OpenGLViewportC::set_ortho(const Rect2C& rect, float left, float right, float top, float bottom,
                                float near_plane, float far_plane) {
  const double rw = std::fabs(static_cast<double>(rect.max.x) - rect.min.x);
  const double rh = std::fabs(static_cast<double>(rect.max.y) - rect.min.y);
  // A zero-width rectangle gives no scale: the bounds are the arguments.
  const double sx = rw != 0.0 ? (static_cast<double>(right) - left) / rw : 0.0;
  const double sy = rh != 0.0 ? (static_cast<double>(top) - bottom) / rh : 0.0;
  const Rect2C& v = m_rViewport;
  // Each bound extends the given one by how far the viewport reaches past the rectangle. Rectangle
  // 0..100 with left 0, right 10 (sx 0.1) and viewport -50..150 gives -5..15.
  m_f64Bounds[0] = (static_cast<double>(v.min.x) - rect.min.x) * sx + left;
  m_f64Bounds[1] = (static_cast<double>(v.max.x) - rect.max.x) * sx + right;
  m_f64Bounds[2] = (static_cast<double>(v.min.y) - rect.min.y) * sy + bottom;
  m_f64Bounds[3] = (static_cast<double>(v.max.y) - rect.max.y) * sy + top;
  m_f64Bounds[4] = near_plane;
  m_f64Bounds[5] = far_plane;
  m_i32ProjectionKind = PROJECTION_ORTHO;
  load_projection();
  apply_scissor(rect);
}

void OpenGLViewportC::set_ortho_pixel(const Rect2C& rect, float near_plane, float far_plane) {
  // Only near and far are stored; the x/y bounds keep their old values, which load_projection
  // ignores for this kind.
  m_f64Bounds[4] = near_plane;
  m_f64Bounds[5] = far_plane;
  m_i32ProjectionKind = PROJECTION_ORTHO_PIXEL;
  load_projection();
  apply_scissor(rect);
}

// Uses the stored bounds and scissor as they are. Only the ORTHO_PIXEL kind rereads the current
// width and height.
void OpenGLViewportC::activate() {
  load_projection();
  glScissor(m_i32Scissor[0], m_i32Scissor[1], m_i32Scissor[2], m_i32Scissor[3]);
  glEnable(GL_SCISSOR_TEST);
}
