/*
 * Every device-driver override here is either a no-op or a fixed answer, so the public counters
 * and the recorded init arguments are all a test can observe. create() passes on this instance's
 * class key and family, so instances made through the class descriptor pose as the same class. The
 * static live count goes up in the constructor and down in the destructor, so a test can check
 * that everything created was released. init returns m_bInitSucceeds, which lets a test force a
 * failed start.
 */
#pragma once
// A graphics device driver that draws nothing: lets project and timeline
// tests run without a window or GL. Records its init and counts its
// flushes and live instances.
#include "device/device_driver.h"
#include "io/status.h"
#include "plugin/class_desc.h"
#include "plugin/builtin_class_info.h"

class NullDeviceC : public DeviceDriverC {
 public:
  // By default it poses as the OpenGL device driver.
  explicit NullDeviceC(ClassKeyC id = OPENGL_DEVICE_CLASS_ID, uint32_t family = FAMILY_DEVICE_DRIVER)
      : m_rId(id), m_ui32Family(family) {
    // Every constructor counts, including those reached through create(), so s_i32Alive gets back
    // to its starting value only once every instance is destroyed.
    ++s_i32Alive;
  }
  ~NullDeviceC() override { --s_i32Alive; }
  NullDeviceC(const NullDeviceC&) = delete;
  NullDeviceC& operator=(const NullDeviceC&) = delete;

  NullDeviceC* create() const override { return new NullDeviceC(m_rId, m_ui32Family); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(m_ui32Family); }
  ClassKeyC get_class_id() const override { return m_rId; }
  const char* get_class_name() const override { return "OpenGL Device Driver"; }
  bool is_driver() const override { return true; }
  // No viewport or other component is offered, so code that looks one up on this device finds
  // none; QuadEffectC, for one, then draws nothing.
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }

  bool init(void*, void*, int, int mode, int width, int height, int, void* host) override {
    ++m_i32Inits;
    m_i32InitMode = mode;
    m_i32InitWidth = width;
    m_i32InitHeight = height;
    m_pHost = host;
    // The arguments are recorded whether or not the start succeeds; set m_bInitSucceeds to false
    // before init to make it fail.
    return m_bInitSucceeds;
  }
  void destroy() override {}
  void flush() override { ++m_i32Flushes; }
  void activate() override {}
  void* get_hwnd() override { return nullptr; }
  bool configure() override { return true; }
  bool set_fullscreen(int, int, int) override { return true; }
  bool set_windowed() override { return true; }
  void clear_device(uint32_t, const RgbaColorC&, float, int32_t) override {}
  void begin_draw() override {}
  void end_draw() override {}
  void begin_effects() override {}
  void end_effects() override {}
  void set_size(int, int, int, int) override {}
  RenderBufferC* create_graphics_buffer() override { return nullptr; }
  RenderBufferC* set_render_target(RenderBufferC*) override { return nullptr; }
  void* get_hdc() override { return nullptr; }

  int m_i32Flushes = 0;
  int m_i32Inits = 0;
  int m_i32InitMode = 0;
  int m_i32InitWidth = 0;
  int m_i32InitHeight = 0;
  void* m_pHost = nullptr;
  bool m_bInitSucceeds = true;
  static inline int s_i32Alive = 0;

 private:
  ClassKeyC m_rId;
  uint32_t m_ui32Family;
};

inline PluginClass::SimpleClassDescC<NullDeviceC> g_rNullDeviceDesc{PluginClass::OPENGL_DEVICE_CLASS_INFO};
