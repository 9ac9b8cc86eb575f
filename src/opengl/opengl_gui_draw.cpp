/*
 * Draws simple 2D overlays with immediate-mode OpenGL in layout coordinates. begin_draw sets an
 * orthographic projection from the viewport found through the device's query_interface (a render
 * target's viewport while one is set), with an identity model-view. Later calls draw into that
 * projection with the current colour and GL state; set_color and set_point_size change that state
 * for all calls that follow. Several calls switch blending or stippling on and turn them off again
 * before they return.
 */
#include "opengl/opengl_gui_draw.h"

#include <SDL_opengl.h>
#include <GL/glu.h>

#include <cmath>

#include "device/viewport.h"

namespace {
constexpr float MARKER_STEP = 0.3926991f;  // pi / 8
}

ViewportInterfaceC* OpenGLGUIDrawInterfaceC::viewport() const {
  // Without a device there is no viewport, and fill_layout and begin_draw's projection are then
  // skipped.
  if (!m_pDevice) return nullptr;
  return static_cast<ViewportInterfaceC*>(m_pDevice->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
}

void OpenGLGUIDrawInterfaceC::fill_layout(const RgbaColorC& color) {
  const ViewportInterfaceC* vp = viewport();
  if (!vp) return;
  const Rect2C layout = vp->get_layout();
  // Depth writes are off while the layout is filled, so the background writes no depth.
  glDepthMask(GL_FALSE);
  glColor3f(color.r, color.g, color.b);
  glBegin(GL_QUADS);
  glVertex2f(layout.min.x, layout.min.y);
  glVertex2f(layout.max.x, layout.min.y);
  glVertex2f(layout.max.x, layout.max.y);
  glVertex2f(layout.min.x, layout.max.y);
  glEnd();
  glDepthMask(GL_TRUE);
}

void OpenGLGUIDrawInterfaceC::begin_draw() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (const ViewportInterfaceC* vp = viewport()) {
    const Rect2C v = vp->get_viewport();
    // A viewport with no width or height would make a degenerate projection; the projection then
    // stays identity.
    if (v.min.x != v.max.x && v.min.y != v.max.y) gluOrtho2D(v.min.x, v.max.x, v.min.y, v.max.y);
  }
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

// Glyphs need a platform font rasteriser, which this platform's device does
// not have: fonts are not kept and draw_text stays silent.
void OpenGLGUIDrawInterfaceC::set_font(void*) {}

void OpenGLGUIDrawInterfaceC::draw_text(const Vec2C& position, const char* text) {
  // Draws nothing when there are no font display lists or no text.
  if (m_ui32FontListBase == 0 || !text) return;
  glRasterPos2f(position.x, position.y);
  glListBase(m_ui32FontListBase);
  // Each byte selects list base+byte, taken as unsigned so that bytes above 127 do not index below
  // the base.
  for (const char* c = text; *c; ++c) glCallList(m_ui32FontListBase + static_cast<unsigned char>(*c));
}

void OpenGLGUIDrawInterfaceC::set_color(const RgbaColorC& color) { glColor4f(color.r, color.g, color.b, color.a); }

void OpenGLGUIDrawInterfaceC::set_point_size(float size) { glPointSize(size); }

void OpenGLGUIDrawInterfaceC::draw_line(const Vec2C& a, const Vec2C& b) {
  glBegin(GL_LINES);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_point(const Vec2C& point) {
  glBegin(GL_POINTS);
  glVertex2f(point.x, point.y);
  glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_grid(float width, float height, float spacing) {
  // Alpha blending lets the current colour's alpha fade the grid points.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPointSize(1.0f);
  const double columns_f = spacing != 0.0f ? std::trunc(width / spacing) : 0.0;
  const double rows_f = spacing != 0.0f ? std::trunc(height / spacing) : 0.0;
  // Bounded so a tiny spacing cannot spin for ever.
  const int columns = std::isfinite(columns_f) && columns_f < 65536.0 ? static_cast<int>(columns_f) : 0;
  const int rows = std::isfinite(rows_f) && rows_f < 65536.0 ? static_cast<int>(rows_f) : 0;
  glBegin(GL_POINTS);
  // Only interior points are drawn: for width 100 and spacing 10, columns is 10 and x runs from 10
  // to 90. A negative or zero spacing gives no points.
  for (int i = 1; i < columns; ++i) {
    for (int j = 1; j < rows; ++j) glVertex2f(i * spacing, j * spacing);
  }
  glEnd();
  glDisable(GL_BLEND);
}

void OpenGLGUIDrawInterfaceC::draw_selection_box(const Vec2C& a, const Vec2C& b) {
  glLineStipple(1, 0x5555);
  glEnable(GL_LINE_STIPPLE);
  glEnable(GL_BLEND);
  // With a white colour this blend inverts the destination, so the box shows on any background;
  // the stipple draws every other pixel.
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  glColor3ub(255, 255, 255);
  draw_box(a, b);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_BLEND);
}

void OpenGLGUIDrawInterfaceC::draw_box(const Vec2C& a, const Vec2C& b) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, a.y);
  glVertex2f(b.x, b.y);
  glVertex2f(a.x, b.y);
  glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_marker(const Vec2C& centre, float radius) {
  Vec2C p[16];
  // Sixteen points, pi/8 apart, make a full circle starting straight above the centre (sine gives
  // x, cosine gives y).
  for (int i = 0; i < 16; ++i) {
    p[i] = {centre.x + radius * std::sin(i * MARKER_STEP), centre.y + radius * std::cos(i * MARKER_STEP)};
  }
  // Points 2 and 10, then 6 and 14, lie opposite each other, so the two lines form an X through
  // the circle.
  draw_line(p[2], p[10]);
  draw_line(p[6], p[14]);
  glBegin(GL_LINE_LOOP);
  for (const Vec2C& v : p) glVertex2f(v.x, v.y);
  glEnd();
}
