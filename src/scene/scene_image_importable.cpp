/*
 * Implements the Scene to Image file, which holds a name and a borrowed pointer to a scene file
 * and saves that pointer as a file-list index. Drawing goes through a SceneImagePoolC: join_pool
 * ties the file to the pool of the device list it is used with, update rebuilds that pool's table
 * when needed, acquires a free slot of its entry and draws there, and the texture methods then
 * read the buffer at that same index and slot. Edits and copies invalidate the pool so the next
 * rebuild reassigns sizes.
 */
#include "scene/scene_image_importable.h"

#include <cstdio>

#include "device/device_driver.h"
#include "device/render_buffer.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/file_index_map.h"
#include "scene/scene_image_pool.h"
#include "scene/scene_importable.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"

namespace {
constexpr uint32_t SCENE_IMAGE_CHUNK = 0x1000;
constexpr size_t MAX_NAME_LENGTH = 255;
}  // namespace

// A null pool makes this a no-op; if this was the last member, the pool is deleted.
SceneImageImportableC::~SceneImageImportableC() { SceneImagePoolC::remove(m_pPool, this); }

void SceneImageImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const SceneImageImportableC*>(other);
  // A null, self or other-class source changes nothing.
  if (!source || source == this) return;
  m_sName = source->m_sName;
  m_pSceneFile = source->m_pSceneFile;
  if (m_pPool) m_pPool->invalidate();
}

uint32_t SceneImageImportableC::save(ChunkWriterC* writer) {
  writer->begin_chunk(SCENE_IMAGE_CHUNK, 1);
  writer->write_string(m_sName, MAX_NAME_LENGTH);
  writer->write_i32(find_file_index(writer, m_pSceneFile));
  writer->end_chunk();
  return writer->get_status();
}

uint32_t SceneImageImportableC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{SCENE_IMAGE_CHUNK, {1}, [&](uint32_t) -> uint32_t {
                                 uint32_t status = reader->read_string(m_sName);
                                 int32_t index = -1;
                                 // The index is read only if the name was; the first failing
                                 // status is returned.
                                 if (status == STATUS_OK) status = reader->read_i32(index);
                                 if (status != STATUS_OK) return status;
                                 // Cleared first, so -1 leaves no scene file; otherwise the
                                 // pointer is set later by the reader's file patch.
                                 m_pSceneFile = nullptr;
                                 if (index != -1)
                                   reader->add_file_patch(reinterpret_cast<void**>(&m_pSceneFile), index);
                                 return STATUS_OK;
                               }}});
}

void SceneImageImportableC::set_edit_flag(uint8_t flag) {
  ImportableC::set_edit_flag(flag);
  // rebuild skips members whose edit flag is 0, so a changed flag needs a new table.
  if (m_pPool) m_pPool->invalidate();
}

bool SceneImageImportableC::create_new(void*) {
  m_sName = "Scene to Image";
  return true;
}

SceneImagePoolC* SceneImageImportableC::join_pool(DeviceListC* devices) {
  // Same device list: same pool. Otherwise the old pool is left (and deleted if this was its last
  // member), the index is reset because no entry of the new pool is assigned yet, and add marks
  // the new table for a rebuild.
  if (m_pPool && m_pPool->get_devices() == devices) return m_pPool;
  SceneImagePoolC::remove(m_pPool, this);
  m_i32PoolIndex = -1;
  m_pPool = SceneImagePoolC::of(devices);
  m_pPool->add(this);
  return m_pPool;
}

void SceneImageImportableC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  // Other reasons change nothing.
  if (reason != 1) return;
  join_pool(devices)->rebuild();
}

CompositionC* SceneImageImportableC::get_scene_composition() const { return scene_composition_of(m_pSceneFile); }

const char* SceneImageImportableC::get_info() {
  const CompositionC* composition = get_scene_composition();
  if (!composition) return "no scene";
  char text[64];
  // m_sInfo keeps the text alive after return; the pointer stays valid until the next get_info.
  std::snprintf(text, sizeof text, "%d x %d", composition->get_width(), composition->get_height());
  m_sInfo = text;
  return m_sInfo.c_str();
}

void SceneImageImportableC::update(int file_time, DeviceListC* devices, TimeBaseC* time_base) {
  SceneImagePoolC* pool = join_pool(devices);
  pool->rebuild();
  const CompositionC* composition = get_scene_composition();
  // Never the buffer an enclosing draw is drawing into (shown inside a
  // composition that is itself drawn into a picture of this size).
  m_i32PoolSlot = pool->acquire(m_i32PoolIndex);
  RenderBufferC* buffer = pool->get_buffer(m_i32PoolIndex, m_i32PoolSlot);
  if (!composition || !buffer) return;
  DeviceDriverC* device = devices ? devices->find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)) : nullptr;
  draw_composition_into(device, buffer, *composition, file_time, devices, time_base);
}

int SceneImageImportableC::get_duration(TimeBaseC*) {
  const CompositionC* composition = get_scene_composition();
  return composition ? composition->get_length() : 0;
}

float SceneImageImportableC::get_end_label(TimeBaseC*) {
  const CompositionC* composition = get_scene_composition();
  return composition ? scene_end_label(*composition) : 0.0f;
}

float SceneImageImportableC::get_width() const {
  const CompositionC* composition = get_scene_composition();
  return composition ? static_cast<float>(composition->get_width()) : 0.0f;
}

float SceneImageImportableC::get_height() const {
  const CompositionC* composition = get_scene_composition();
  return composition ? static_cast<float>(composition->get_height()) : 0.0f;
}

RenderBufferC* SceneImageImportableC::shown_buffer() const {
  if (!m_pPool) return nullptr;
  // Falls back to slot 0 when the last update's slot has no buffer.
  RenderBufferC* drawn = m_pPool->get_buffer(m_i32PoolIndex, m_i32PoolSlot);
  return drawn ? drawn : m_pPool->get_buffer(m_i32PoolIndex);
}

bool SceneImageImportableC::has_picture() const {
  const RenderBufferC* buffer = shown_buffer();
  return buffer && buffer->get_tag() == 0;
}

void SceneImageImportableC::bind_texture(DeviceDriverC* device, uint32_t flags) {
  if (RenderBufferC* buffer = shown_buffer()) {
    buffer->bind_texture(device, static_cast<int>(flags));
  }
}

namespace PluginClass {
SimpleClassDescC<SceneImageImportableC> SCENE_TO_IMAGE_DESC{SCENE_TO_IMAGE_CLASS_INFO};
}  // namespace PluginClass
