#pragma once
// "Scene": a whole composition kept as an imported file, so a production can
// draw it inside its own layout ("Scene Effect") or into a picture ("Scene
// to Image"). The composition keeps its own layers, keys and layout colour
// and is drawn with the host's devices and time context.
//
// Stored as one chunk 0x1000 version 1 holding the composition's chunks;
// other chunks are skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/builtin_class_info.h"
#include "plugin/class_desc.h"
#include "plugin/imported_file.h"

class CompositionC;

constexpr uint32_t SCENE_CHUNK = 0x1000;

class SceneImportableC : public ImportableC {
 public:
  // Holds an empty composition of its own.
  SceneImportableC();
  ~SceneImportableC() override;
  SceneImportableC(const SceneImportableC&) = delete;
  SceneImportableC& operator=(const SceneImportableC&) = delete;

  SceneImportableC* create() const override { return new SceneImportableC(); }
  // Copies the other's composition into this one's.
  void copy_from(const EditObjectC* other) override;
  // An undo clone of the other's composition, sharing its layers (an undo
  // copy's restore_from).
  void share_from(const EditObjectC* other) override;
  uint32_t save(ChunkWriterC* writer) override;
  uint32_t load(ChunkReaderC* reader) override;

  // The composition's name.
  const char* get_file_name() const override;
  // Names the composition "Scene".
  bool create_new(void* argument) override;
  bool is_generated() const override { return true; }
  // Initialises the composition's effects like the host's.
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  // The files the composition's file parameters refer to (see
  // collect_reference_files).
  int get_reference_file_count() const override;
  FileHandleC* get_reference_file(int index) const override;
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_SCENE_DATA); }
  ClassKeyC get_class_id() const override { return SCENE_IMPORTER_CLASS_ID; }
  const char* get_class_name() const override { return "Scene"; }
  // "W x H, N layers".
  const char* get_info() override;
  void update(int, DeviceListC*, TimeBaseC*) override {}
  // The composition's length in ticks.
  int get_duration(TimeBaseC* time_base) override;
  float get_start_label(TimeBaseC*) override { return 0.0f; }
  float get_end_label(TimeBaseC* time_base) override;
  ClassKeyC get_default_effect() const override { return SCENE_EFFECT_CLASS_ID; }

  CompositionC* get_composition() const { return m_pComposition; }

 private:
  CompositionC* m_pComposition;
  std::string m_sInfo;
};

// The composition of a "Scene" file, or null when `file` is null, holds no
// importable, or holds another kind.
CompositionC* scene_composition_of(const FileHandleC* file);

// The end label of a scene: length x the third time value / 256, the
// quotient truncated toward zero.
float scene_end_label(const CompositionC& composition);

// The imported files the file parameters of `composition` refer to: layers,
// effects, groups and parameters from index 0 up; an animated parameter
// with a track gives the file of every key that has one, any other its file
// at time 0. A file referred to twice is listed twice.
void collect_reference_files(const CompositionC& composition, std::vector<FileHandleC*>& files);

namespace PluginClass {
extern SimpleClassDescC<SceneImportableC> SCENE_IMPORTER_DESC;
}  // namespace PluginClass
