#pragma once
// An X-Image with its parameters reachable by group and id, a picture of
// four coloured quarters, and files wrapping importables for its file
// parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/group_test_support.h"
#include "effects/render_group.h"
#include "effects/ximage_effect.h"
#include "image/image_gl_support.h"
#include "image/image_maps.h"
#include "param/file_param.h"
#include "plugin/imported_file.h"

// Groups of the effect.
constexpr int TRANSFORM = 0, ATTRIBUTES = 1, RENDER = 2, BORDER = 3, BLUR = 4;
// Parameter ids of "Transform" and "Attributes".
constexpr int32_t POSITION = 0, PIVOT = 1, ROTATION = 2, SCALE = 3, UL_SHIFT = 4, UR_SHIFT = 5, BR_SHIFT = 6,
                  BL_SHIFT = 7;
constexpr int32_t FILL_COLOR = 0, IMAGE_SOURCE = 1, IMAGE_MAPS = 2, SELECTION = 3;
// Motion-trail ids.
constexpr int32_t TRAIL_ID_ENABLED = 0, TRAIL_ID_TIME = 1;

struct EffectDeleterC {
  void operator()(EffectC* e) const { e->release(); }
};
using XImagePtrT = std::unique_ptr<XImageEffectC, EffectDeleterC>;

inline void set_render(XImageEffectC& fx, int32_t id, int32_t v) {
  auto* p = dynamic_cast<IntParamC*>(fx.get_render_group()->find_param(id));
  ASSERT_NE(p, nullptr) << "render " << id;
  p->set_value(0, &v);
}

// A fresh X-Image whose quads are not culled: the render group's defaults
// cull front faces, and the quads are counter-clockwise.
inline XImagePtrT make_ximage() {
  XImagePtrT fx(new XImageEffectC());
  set_render(*fx, RENDER_ID_CULL_FACE, 0);
  return fx;
}

constexpr RgbC QUARTER_BL{255, 0, 0};
constexpr RgbC QUARTER_BR{0, 255, 0};
constexpr RgbC QUARTER_TR{0, 0, 255};
constexpr RgbC QUARTER_TL{255, 255, 255};

// RGB picture in four quarters (as seen upright): bottom-left red,
// bottom-right green, top-right blue, top-left white. Rows top row first.
inline RawImageC quarter_picture(uint32_t w, uint32_t h) {
  RawImageC image = RawImageC::make(w, h, 3);
  for (uint32_t y = 0; y < h; ++y) {
    const bool top = y < h / 2;
    for (uint32_t x = 0; x < w; ++x) {
      const bool right = x >= w / 2;
      const RgbC c = top ? (right ? QUARTER_TR : QUARTER_TL) : (right ? QUARTER_BR : QUARTER_BL);
      uint8_t* p = image.get_pixel(x, y);
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
    }
  }
  return image;
}

// Maps importable with a fixed list of maps.
class TestMapsC : public ImageMapsImportableC {
 public:
  TestMapsC* create() const override { return new TestMapsC(); }
  void copy_from(const EditObjectC* other) override { m_vMaps = static_cast<const TestMapsC*>(other)->m_vMaps; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  const char* get_file_name() const override { return "maps.txt"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassKeyC get_class_id() const override { return {0x7e57f11e, 3}; }
  const char* get_class_name() const override { return "Test Maps"; }
  const char* get_info() override { return "maps"; }
  void update(int, DeviceListC*, TimeBaseC*) override {}
  int get_duration(TimeBaseC*) override { return -1; }
  float get_start_label(TimeBaseC*) override { return 0; }
  float get_end_label(TimeBaseC*) override { return 0; }
  ClassKeyC get_default_effect() const override { return {}; }
  bool get_map(uint16_t index, uint16_t out[8]) override {
    ++m_i32Calls;
    if (index >= m_vMaps.size()) return false;
    for (int i = 0; i < 8; ++i) out[i] = m_vMaps[index][i];
    return true;
  }

  std::vector<std::vector<uint16_t>> m_vMaps;
  int m_i32Calls = 0;
};

// A file handle for an importable the test owns.
inline std::unique_ptr<FileHandleC> file_for(ImportableC* importable) {
  auto file = std::make_unique<FileHandleC>();
  file->set_importable(importable);
  return file;
}

inline void set_file(XImageEffectC& fx, int32_t id, FileHandleC* file) {
  auto* p = param_of<FileParamC>(fx.get_param_group(ATTRIBUTES), id);
  ASSERT_NE(p, nullptr);
  p->set_file(0, file);
  ASSERT_EQ(p->get_file_at(0), file);
}
