/*
 * Each draw reads the position, size and colour parameters at the frame time, builds a box from
 * position to position plus size, and draws that box as one immediate-mode GL quad. Drawing needs
 * the OpenGL device in the device list and its viewport interface; if either is missing, it
 * returns before evaluating anything and the stored box is left unchanged. get_bounding_box
 * reports the last drawn box, so it keeps its initial value until the first draw that reaches the
 * viewport. save and load touch no chunks.
 */
#pragma once
// An effect that fills its rectangle with one colour through the viewport's
// layout projection and scissor box, the way image effects place themselves:
// for pixel tests and the frame benchmark.
#include <GL/gl.h>

#include "device/device_driver.h"
#include "device/viewport.h"
#include "param/color_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/class_desc.h"
#include "timeline/device_list.h"
#include "timeline/effect.h"

inline const ClassKeyC QUAD_EFFECT_ID{0x5a3b1e00, 8};

class QuadEffectC : public EffectC {
 public:
  QuadEffectC()
      : m_rGroup(this, "Quad", 0),
        m_pPosition(new Vec2ParamC(&m_rGroup, "Position", {0, 0}, 0, 0, true, {0, 0}, {0, 0})),
        m_pSize(new Vec2ParamC(&m_rGroup, "Size", {64, 64}, 1, 0, true, {0, 0}, {0, 0})),
        m_pColor(new ColorParamC(&m_rGroup, "Color", {1, 1, 1, 1}, 2, 0, true)) {
    m_rGroup.add_param(m_pPosition);
    m_rGroup.add_param(m_pSize);
    m_rGroup.add_param(m_pColor);
  }
  QuadEffectC* create() const override { return new QuadEffectC(); }
  uint32_t save(ChunkWriterC*) override { return 0; }
  uint32_t load(ChunkReaderC*) override { return 0; }
  int get_param_group_count() const override { return 1; }
  ParamGroupC* get_param_group(int index) const override {
    return index == 0 ? const_cast<ParamListGroupC*>(&m_rGroup) : nullptr;
  }
  ClassKeyC get_class_id() const override { return QUAD_EFFECT_ID; }
  const char* get_class_name() const override { return "Quad"; }
  void set_default_file(int32_t, FileHandleC*) override {}
  ParameterC* get_default_param(int) override { return nullptr; }
  bool hit_test(const Vec2C&) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t t, DeviceListC* devices, TimeBaseC*) override {
    DeviceDriverC* device = devices->find_by_class(OPENGL_DEVICE_CLASS_ID);
    auto* viewport =
        device ? dynamic_cast<ViewportInterfaceC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT))) : nullptr;
    if (!viewport) return;
    Vec2C position, size;
    RgbaColorC color;
    m_pPosition->get_value(t, &position);
    m_pSize->get_value(t, &size);
    m_pColor->get_value(t, &color);
    // For example, position (10, 20) and size (64, 64) give a box from (10, 20) to (74, 84).
    m_rBox = Rect2C(position, position + size);
    // Bottom is max.y and top is min.y, so y grows downward as in image coordinates, and the quad
    // below, drawn with the box's own corners, fills exactly the projected area.
    viewport->set_ortho(m_rBox, m_rBox.min.x, m_rBox.max.x, m_rBox.max.y, m_rBox.min.y, -1, 1);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_QUADS);
    glVertex2f(m_rBox.min.x, m_rBox.min.y);
    glVertex2f(m_rBox.max.x, m_rBox.min.y);
    glVertex2f(m_rBox.max.x, m_rBox.max.y);
    glVertex2f(m_rBox.min.x, m_rBox.max.y);
    glEnd();
  }
  Rect2C get_bounding_box() const override { return m_rBox; }
  const void* get_transform() const override { return this; }

  // This is group 0 and the only group reported; the constructor adds the three parameters to it
  // in index order.
  ParamListGroupC m_rGroup;
  Vec2ParamC* m_pPosition;
  Vec2ParamC* m_pSize;
  ColorParamC* m_pColor;
  Rect2C m_rBox;
};
