#pragma once
// Scene files and pictures for the scene tests: a "Scene" holding a
// composition of a given size, file handles over importables the test
// owns, and a device whose off-screen buffers only record their size.
#include <memory>
#include <vector>

#include "device/render_buffer.h"
#include "io/status.h"
#include "plugin/imported_file.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"
#include "support/null_device.h"
#include "timeline/composition.h"

// A file handle for an importable the test owns.
inline std::unique_ptr<FileHandleC> handle_for(ImportableC* importable) {
  auto file = std::make_unique<FileHandleC>();
  file->set_importable(importable);
  return file;
}

// A "Scene" of a w x h composition in a file handle; both owned here.
struct SceneFileC {
  SceneFileC(int w, int h) { m_rScene.get_composition()->set_size(w, h); }
  CompositionC& composition() { return *m_rScene.get_composition(); }
  FileHandleC* file() { return m_pFile.get(); }

  SceneImportableC m_rScene;
  std::unique_ptr<FileHandleC> m_pFile = handle_for(&m_rScene);
};

// A buffer that keeps the size it was made with and counts live buffers.
class SizedBufferC : public RenderBufferC {
 public:
  SizedBufferC() { ++s_iAlive; }
  ~SizedBufferC() override { --s_iAlive; }
  SizedBufferC(const SizedBufferC&) = delete;
  SizedBufferC& operator=(const SizedBufferC&) = delete;
  SizedBufferC* create() const override { return new SizedBufferC(); }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_GRAPHICS_BUFFER); }
  ClassKeyC get_class_id() const override { return {}; }
  const char* get_class_name() const override { return "sized buffer"; }
  bool is_driver() const override { return false; }
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  void set_device(DeviceDriverC*) override {}
  bool init(int mode, int width, int height) override {
    m_iMode = mode;
    m_iWidth = width;
    m_iHeight = height;
    set_tag(s_bInitFails ? 1 : 0);
    return !s_bInitFails;
  }
  void flush() override {}
  void bind_texture(DeviceDriverC*, int) override {}
  bool read_pixels(int, void*, size_t) override { return false; }
  void activate() override {}

  int m_iMode = -1;
  int m_iWidth = 0;
  int m_iHeight = 0;
  static inline int s_iAlive = 0;
  static inline bool s_bInitFails = false;
};

// A drawing-free device that makes SizedBufferC buffers.
class BufferDeviceC : public NullDeviceC {
 public:
  RenderBufferC* create_graphics_buffer() override {
    ++m_iBuffersMade;
    return new SizedBufferC();
  }
  int m_iBuffersMade = 0;
};

// A "Scene to Image" over `scene` (may be null); the test owns it.
inline std::unique_ptr<SceneImageImportableC> picture_of(FileHandleC* scene) {
  auto picture = std::make_unique<SceneImageImportableC>();
  picture->set_scene_file(scene);
  return picture;
}
