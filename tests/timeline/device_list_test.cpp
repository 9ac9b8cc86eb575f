#include "timeline/device_list.h"

#include <gtest/gtest.h>

#include "device/device_driver.h"
#include "io/status.h"

namespace {

// A driver that does nothing but count its instances.
class NullDriverC : public DeviceDriverC {
 public:
  NullDriverC(ClassKeyC id, uint32_t family) : m_rId(id), m_ui32Family(family) { ++s_i32Alive; }
  ~NullDriverC() override { --s_i32Alive; }
  NullDriverC* create() const override { return new NullDriverC(m_rId, m_ui32Family); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(m_ui32Family); }
  ClassKeyC get_class_id() const override { return m_rId; }
  const char* get_class_name() const override { return "Null"; }
  bool is_driver() const override { return true; }
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  bool init(void*, void*, int, int, int, int, int, void*) override { return true; }
  void destroy() override {}
  void flush() override {}
  void activate() override {}
  void* get_hwnd() override { return nullptr; }
  bool configure() override { return false; }
  bool set_fullscreen(int, int, int) override { return false; }
  bool set_windowed() override { return false; }
  void clear_device(uint32_t, const RgbaColorC&, float, int32_t) override {}
  void begin_draw() override {}
  void end_draw() override {}
  void begin_effects() override {}
  void end_effects() override {}
  void set_size(int, int, int, int) override {}
  RenderBufferC* create_graphics_buffer() override { return nullptr; }
  RenderBufferC* set_render_target(RenderBufferC*) override { return nullptr; }
  void* get_hdc() override { return nullptr; }

  static inline int s_i32Alive = 0;

 private:
  ClassKeyC m_rId;
  uint32_t m_ui32Family;
};

TEST(DeviceList, FindsFirstMatchRemovesAndReleasesDrivers) {
  {
    DeviceListC list;
    auto* sound = new NullDriverC({0, 500}, 0x03000009);
    auto* gl_first = new NullDriverC(OPENGL_DEVICE_CLASS_ID, FAMILY_DEVICE_DRIVER);
    auto* gl_second = new NullDriverC(OPENGL_DEVICE_CLASS_ID, FAMILY_DEVICE_DRIVER);
    list.add(sound);
    list.add(gl_first);
    list.add(nullptr);
    list.add(gl_second);
    ASSERT_EQ(list.get_count(), 3);
    EXPECT_EQ(list.get_driver(0), sound);
    EXPECT_EQ(list.get_driver(2), gl_second);
    EXPECT_EQ(list.get_driver(3), nullptr);
    EXPECT_EQ(list.find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)), gl_first);
    EXPECT_EQ(list.find_by_class(OPENGL_DEVICE_CLASS_ID), gl_first);
    EXPECT_EQ(list.find_by_class({0, 501}), nullptr);
    EXPECT_EQ(list.find_by_family(ClassFamilyIdC(FAMILY_VIEWPORT)), nullptr);

    list.remove_by_class(OPENGL_DEVICE_CLASS_ID);
    EXPECT_EQ(NullDriverC::s_i32Alive, 2);
    EXPECT_EQ(list.get_count(), 2);
    EXPECT_EQ(list.find_by_class(OPENGL_DEVICE_CLASS_ID), gl_second);
    list.remove_by_class({9, 9});
    EXPECT_EQ(list.get_count(), 2);
  }
  EXPECT_EQ(NullDriverC::s_i32Alive, 0);
}

}  // namespace
