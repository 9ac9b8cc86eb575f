#pragma once
// "Scene to Image": a "Scene" file's composition as a picture. Every update
// draws the composition, at the file time asked for, into the off-screen
// buffer its pool gives its texture size, so any picture-taking effect
// (X-Image, RotoSphere, plasma) shows the composition live.
//
// Stored as chunk 0x1000 version 1: name (cut to 255 bytes), int32 index of
// the scene file in the file list (-1: none), resolved by the project
// loader's file patches.
#include <cstdint>
#include <string>

#include "image/texture_source.h"
#include "plugin/builtin_class_info.h"
#include "plugin/class_desc.h"
#include "plugin/imported_file.h"

class CompositionC;
class RenderBufferC;
class SceneImagePoolC;

class SceneImageImportableC : public ImportableC, public TextureSourceC {
 public:
  SceneImageImportableC() = default;
  // Leaves its pool; the last file of a pool takes the buffers with it.
  ~SceneImageImportableC() override;
  SceneImageImportableC(const SceneImageImportableC&) = delete;
  SceneImageImportableC& operator=(const SceneImageImportableC&) = delete;

  SceneImageImportableC* create() const override { return new SceneImageImportableC(); }
  // Name and scene file (both shared: the scene file is not owned).
  void copy_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;
  // Also marks the pool's table for a rebuild.
  void set_edit_flag(uint8_t flag) override;

  const char* get_file_name() const override { return m_sName.c_str(); }
  // Names it "Scene to Image".
  bool create_new(void* argument) override;
  bool is_generated() const override { return true; }
  // Reason 1 joins the pool of `devices` and rebuilds its table if needed.
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  int get_reference_file_count() const override { return m_pSceneFile ? 1 : 0; }
  FileHandleC* get_reference_file(int index) const override { return index == 0 ? m_pSceneFile : nullptr; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_IMAGE_DATA); }
  ClassKeyC get_class_id() const override { return SCENE_TO_IMAGE_CLASS_ID; }
  const char* get_class_name() const override { return "Scene to Image"; }
  // "W x H" of the composition; "no scene" without one.
  const char* get_info() override;
  // Draws the composition at `file_time` into the pool buffer; nothing when
  // any piece (file, composition, buffer, device, viewport) is missing.
  void update(int file_time, DeviceListC* devices, TimeBaseC* time_base) override;
  // The composition's length; 0 without one.
  int get_duration(TimeBaseC* time_base) override;
  float get_start_label(TimeBaseC*) override { return 0.0f; }
  float get_end_label(TimeBaseC* time_base) override;
  // A class this program does not have: nothing is placed for it.
  ClassKeyC get_default_effect() const override { return {0, 100}; }
  // Two pictures of live compositions are never the same file.
  bool equals(const ImportableC*) const override { return false; }

  // Picture operations: the composition's size; the buffer's texture.
  float get_width() const override;
  float get_height() const override;
  bool has_picture() const override;
  void bind_texture(DeviceDriverC* device, uint32_t flags) override;
  // No pixels of its own.
  int get_texture_width() const { return 0; }
  int get_texture_height() const { return 0; }
  int get_data_width() const { return 0; }
  int get_bits_per_pixel() const { return 0; }
  const uint8_t* get_data() const { return nullptr; }

  FileHandleC* get_scene_file() const { return m_pSceneFile; }
  void set_scene_file(FileHandleC* file) { m_pSceneFile = file; }
  void set_name(const char* name) { m_sName = name ? name : ""; }
  // The scene file's composition, or null.
  CompositionC* get_scene_composition() const;
  // The entry of the pool's table this picture draws into; -1 for none.
  int32_t get_pool_index() const { return m_i32PoolIndex; }
  void set_pool_index(int32_t index) {
    m_i32PoolIndex = index;
    m_i32PoolSlot = 0;
  }
  // Null until the first initialize or update.
  SceneImagePoolC* get_pool() const { return m_pPool; }

 private:
  // The pool of `devices`, joining it (and leaving another) when needed.
  SceneImagePoolC* join_pool(DeviceListC* devices);

  // The buffer the last update drew into (its slot of the pool's entry).
  RenderBufferC* shown_buffer() const;

  FileHandleC* m_pSceneFile = nullptr;
  std::string m_sName;
  int32_t m_i32PoolIndex = -1;
  int32_t m_i32PoolSlot = 0;
  SceneImagePoolC* m_pPool = nullptr;
  std::string m_sInfo;
};

namespace PluginClass {
extern SimpleClassDescC<SceneImageImportableC> SCENE_TO_IMAGE_DESC;
}  // namespace PluginClass
