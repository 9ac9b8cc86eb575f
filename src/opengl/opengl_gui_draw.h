/*
 * Declares the OpenGL editor drawing interface, a GUIDrawInterfaceC whose identity methods return
 * fixed values (family FAMILY_GUI_DRAW, key 0/10002, not a driver) and which exposes no further
 * interfaces. It keeps a device pointer it does not own, and it reaches the device's viewport
 * through a private accessor. Drawing runs between begin_draw and end_draw, and end_draw does
 * nothing.
 */
#pragma once
// The OpenGL device's editor drawing interface. Fonts are inert on this
// platform: set_font keeps nothing, so draw_text never draws.
#include <cstdint>

#include "device/gui_draw.h"

class OpenGLGUIDrawInterfaceC final : public GUIDrawInterfaceC {
 public:
  // `device` is not owned.
  explicit OpenGLGUIDrawInterfaceC(DeviceDriverC* device = nullptr) : m_pDevice(device) {}

  // The new instance shares the same non-owned device pointer, so every copy draws through the
  // same device.
  OpenGLGUIDrawInterfaceC* create() const override { return new OpenGLGUIDrawInterfaceC(m_pDevice); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_GUI_DRAW); }
  ClassKeyC get_class_id() const override { return ClassKeyC(0, 10002); }
  const char* get_class_name() const override { return "OpenGL GUIDI"; }
  bool is_driver() const override { return false; }
  // Every family query gets null, so callers cannot reach any other interface through this one.
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  // save and load return 0 without touching the stream, so nothing of this component is persisted.
  uint32_t save(ChunkWriterC*) override { return 0; }
  uint32_t load(ChunkReaderC*) override { return 0; }

  void fill_layout(const RgbaColorC& color) override;
  void begin_draw() override;
  void end_draw() override {}
  void set_font(void* font) override;
  void draw_text(const Vec2C& position, const char* text) override;
  void set_color(const RgbaColorC& color) override;
  void set_point_size(float size) override;
  void draw_line(const Vec2C& a, const Vec2C& b) override;
  void draw_point(const Vec2C& point) override;
  void draw_grid(float width, float height, float spacing) override;
  void draw_selection_box(const Vec2C& a, const Vec2C& b) override;
  void draw_box(const Vec2C& a, const Vec2C& b) override;
  void draw_marker(const Vec2C& centre, float radius) override;

 private:
  class ViewportInterfaceC* viewport() const;

  DeviceDriverC* m_pDevice;
  // Starts at 0 and is the only font-related state the class holds.
  uint32_t m_ui32FontListBase = 0;
};
