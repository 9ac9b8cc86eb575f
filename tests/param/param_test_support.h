#pragma once
// Shared pieces of the parameter tests: an importable with a chosen class
// and family, an effect that records change notices, and helpers that save an
// object's chunks and load them back through a memory reader.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "math/rect.h"
#include "param/anim_track.h"
#include "plugin/edit_object.h"
#include "plugin/imported_file.h"
#include "support/byte_builder.h"
#include "timeline/effect.h"

class TestFileC : public ImportableC {
 public:
  TestFileC(ClassKeyC id = {0x7e57f11e, 2}, uint32_t family = FAMILY_IMAGE_DATA, int duration = -1)
      : m_rId(id), m_rFamily(family), m_i32Duration(duration) {}
  TestFileC* create() const override { return new TestFileC(m_rId, m_rFamily.m_ui32Family, m_i32Duration); }
  void copy_from(const EditObjectC*) override {}
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  const char* get_file_name() const override { return "test.png"; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  ClassFamilyIdC get_family_id() const override { return m_rFamily; }
  ClassKeyC get_class_id() const override { return m_rId; }
  const char* get_class_name() const override { return "Test File"; }
  const char* get_info() override { return ""; }
  void update(int, DeviceListC*, TimeBaseC*) override {}
  int get_duration(TimeBaseC*) override { return m_i32Duration; }
  float get_start_label(TimeBaseC*) override { return 1.5f; }
  float get_end_label(TimeBaseC*) override { return 7.25f; }
  ClassKeyC get_default_effect() const override { return {}; }

 private:
  ClassKeyC m_rId;
  ClassFamilyIdC m_rFamily;
  int m_i32Duration;
};

// Records every change notice and answers with a chosen value.
class NoticeEffectC : public EffectC {
 public:
  NoticeEffectC* create() const override { return new NoticeEffectC(); }
  int get_param_group_count() const override { return 0; }
  ParamGroupC* get_param_group(int) const override { return nullptr; }
  ClassKeyC get_class_id() const override { return {0x7e57e44e, 1}; }
  const char* get_class_name() const override { return "Notice"; }
  void set_default_file(int32_t, FileHandleC*) override {}
  ParameterC* get_default_param(int) override { return nullptr; }
  int param_changed(int32_t group_id, int32_t param_id, int32_t time) override {
    m_rNotices.emplace_back(group_id, param_id, time);
    return m_i32Answer;
  }
  bool hit_test(const Vec2C&) override { return false; }
  void initialize(int, DeviceListC*, TimeBaseC*) override {}
  void eval_and_draw(int32_t, DeviceListC*, TimeBaseC*) override {}
  Rect2C get_bounding_box() const override { return {}; }
  const void* get_transform() const override { return this; }

  std::vector<std::tuple<int32_t, int32_t, int32_t>> m_rNotices;
  int m_i32Answer = 0;
};

// The chunks `save` writes, as bytes.
inline std::vector<uint8_t> saved_bytes(EditObjectC& object, ChunkWriterC* writer = nullptr) {
  MemoryChunkWriterC own;
  if (!writer) writer = &own;
  const uint32_t status = object.save(writer);
  EXPECT_EQ(status, STATUS_OK);
  return static_cast<MemoryChunkWriterC*>(writer)->get_data();
}

// Loads `chunks` (what a save wrote, or hand-built bytes) the way an owner
// does: inside a chunk it opened, behind the project signature. The reader
// must outlive any file patches the load registered.
class ChunkSourceC {
 public:
  explicit ChunkSourceC(const std::vector<uint8_t>& chunks) {
    ByteBuilderC inner;
    inner.raw(chunks.data(), chunks.size());
    m_rBytes = ByteBuilderC().signature().chunk(0x7e57, 1, inner).bytes();
  }
  explicit ChunkSourceC(const ByteBuilderC& chunks) : ChunkSourceC(chunks.bytes()) {}

  uint32_t load(const std::function<uint32_t(ChunkReaderC*)>& loader) {
    EXPECT_EQ(m_rReader.open_memory(m_rBytes.data(), m_rBytes.size(), "TORVA|KALINDRO", 14), STATUS_OK);
    EXPECT_EQ(m_rReader.begin_chunk(), STATUS_OK);
    const uint32_t status = loader(&m_rReader);
    m_rReader.end_chunk();
    return status;
  }
  uint32_t load(EditObjectC& object) {
    return load([&](ChunkReaderC* r) { return object.load(r); });
  }
  ChunkReaderC& reader() { return m_rReader; }
  // Resolves the registered file patches against `files` (index = position).
  void resolve(const std::vector<FileHandleC*>& files) {
    for (int i = 0; i < m_rReader.get_file_patch_count(); ++i) {
      const int index = m_rReader.get_file_patch_index(i);
      if (index >= 0 && index < static_cast<int>(files.size())) *m_rReader.get_file_patch_slot(i) = files[index];
    }
  }

 private:
  std::vector<uint8_t> m_rBytes;
  MemoryChunkReaderC m_rReader;
};

// One float key of a test track.
struct KeyDefC {
  int32_t m_i32Time;
  int32_t m_i32Flags;
  std::vector<float> m_rValues;
};

// Adds the keys through add_key, then gives each its flags and values and
// recomputes the tangents once all are in place.
inline void fill_track(AnimTrackC& track, std::initializer_list<KeyDefC> keys) {
  for (const KeyDefC& def : keys) {
    auto* key = dynamic_cast<KeyframeC*>(track.add_key(def.m_i32Time));
    ASSERT_NE(key, nullptr);
    float v[KEY_MAX_COMPONENTS] = {};
    for (size_t i = 0; i < def.m_rValues.size() && i < 4; ++i) v[i] = def.m_rValues[i];
    key->set_values(v);
    key->set_key_flags(def.m_i32Flags);
  }
  track.update_tangents();
}

// The key at `index` as a float key (null for another kind).
inline KeyframeC* keyframe(const AnimTrackC& track, int index) { return dynamic_cast<KeyframeC*>(track.get_key(index)); }
