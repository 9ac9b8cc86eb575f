#pragma once
// Helpers for the device tests that draw for real: Mesa's software GL under
// Xvfb, pixels read back and checked.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "opengl/opengl_device.h"
#include "opengl/opengl_viewport.h"

struct RgbC {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const RgbC&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RgbC& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr RgbC RED{255, 0, 0};
constexpr RgbC GREEN{0, 255, 0};
constexpr RgbC BLUE{0, 0, 255};
constexpr RgbC BLACK{0, 0, 0};
constexpr RgbC WHITE{255, 255, 255};

// A picture read from a device window; at() takes GL window coordinates
// (origin lower left).
struct FrameC {
  int m_i32Width = 0;
  int m_i32Height = 0;
  std::vector<uint8_t> m_rRgb;  // top row first

  RgbC at(int x, int y) const {
    const size_t i = (static_cast<size_t>(m_i32Height - 1 - y) * m_i32Width + x) * 3;
    return {m_rRgb[i], m_rRgb[i + 1], m_rRgb[i + 2]};
  }
};

inline FrameC read_frame(OpenGLDeviceC& device) {
  FrameC frame;
  EXPECT_TRUE(device.read_frame_rgb(frame.m_rRgb, frame.m_i32Width, frame.m_i32Height));
  return frame;
}

inline OpenGLViewportC* viewport_of(DeviceDriverC& device) {
  return static_cast<OpenGLViewportC*>(device.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
}

// Opens a hidden mode-2 window of the given size over a layout of
// (0, 0)-(layout_w, layout_h), the way the player prepares its device.
inline bool open_window(OpenGLDeviceC& device, int width, int height, float layout_w, float layout_h,
                        bool hidden = true) {
  const Rect2C layout(Vec2C(0, 0), Vec2C(layout_w, layout_h));
  ViewportInterfaceC* viewport = viewport_of(device);
  viewport->set_viewport(layout);
  viewport->set_layout(layout);
  device.set_hidden(hidden);
  if (device.init(nullptr, nullptr, 123, DEVICE_MODE_WINDOWED, width, height, 0, nullptr)) return true;
  // Says why in the test's output: a display that went away, a missing GL.
  std::fprintf(stderr, "window not opened (SDL: %s)\n", SDL_GetError());
  return false;
}

// One frame's opening bracket, as the player does it.
inline void begin_frame(OpenGLDeviceC& device, const RgbaColorC& background) {
  device.activate();
  device.begin_draw();
  device.clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL | 8, background, 1.0f, 0);
  device.begin_effects();
}

inline void end_frame(OpenGLDeviceC& device) {
  device.end_effects();
  device.end_draw();
}

// What an effect does: an orthographic projection in layout units for its
// rectangle, then one quad of a plain colour over `quad`.
inline void draw_quad_effect(DeviceDriverC& device, const Rect2C& rect, const Rect2C& quad, const RgbC& color) {
  ViewportInterfaceC* viewport = viewport_of(device);
  viewport->set_ortho(rect, rect.min.x, rect.max.x, rect.max.y, rect.min.y, -1.0f, 1.0f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glColor3ub(static_cast<GLubyte>(color.r), static_cast<GLubyte>(color.g), static_cast<GLubyte>(color.b));
  glBegin(GL_QUADS);
  glVertex2f(quad.min.x, quad.min.y);
  glVertex2f(quad.max.x, quad.min.y);
  glVertex2f(quad.max.x, quad.max.y);
  glVertex2f(quad.min.x, quad.max.y);
  glEnd();
}

inline Rect2C box(float x0, float y0, float x1, float y1) { return Rect2C(Vec2C(x0, y0), Vec2C(x1, y1)); }

// Pixel columns [from, to) of row y all of one colour.
inline ::testing::AssertionResult row_is(const FrameC& f, int y, int from, int to, const RgbC& c) {
  for (int x = from; x < to; ++x) {
    if (!(f.at(x, y) == c)) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << f.at(x, y) << ", not " << c;
    }
  }
  return ::testing::AssertionSuccess();
}

// Pixel rows [from, to) of column x all of one colour.
inline ::testing::AssertionResult column_is(const FrameC& f, int x, int from, int to, const RgbC& c) {
  for (int y = from; y < to; ++y) {
    if (!(f.at(x, y) == c)) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << f.at(x, y) << ", not " << c;
    }
  }
  return ::testing::AssertionSuccess();
}
