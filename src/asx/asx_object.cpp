/*
 * Implements the object node's animation, saving and loading. evaluate samples each present track
 * into the static position, scale, scale axis and rotation, and lets the morph track rewrite the
 * vertices of the scene's mesh at the object's mesh index. save writes the chunks after evaluating
 * at time 0. load dispatches each chunk through read_chunks, where older files may carry an
 * embedded mesh and its colours, which are moved into the scene's mesh list. Chunk readers read
 * into locals and commit only while the reader status stays OK.
 */
#include "asx/asx_object.h"

#include "asx/asx_lists.h"
#include "asx/asx_scene.h"
#include "asx/asx_track_chunk.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

namespace {

constexpr uint32_t CHUNK_BASE = 0x1000;
constexpr uint32_t CHUNK_TRANSFORM = 0x1001;
constexpr uint32_t CHUNK_OLD_MESH = 0x1002;
constexpr uint32_t CHUNK_MATERIAL = 0x1003;
constexpr uint32_t CHUNK_OLD_COLORS = 0x1004;
constexpr uint32_t CHUNK_MORPH_TARGETS = 0x1005;
constexpr uint32_t CHUNK_MESH = 0x1006;
constexpr uint32_t CHUNK_POS_TRACK = 0x2000;
constexpr uint32_t CHUNK_ROT_TRACK = 0x2001;
constexpr uint32_t CHUNK_SCALE_TRACK = 0x2002;
constexpr uint32_t CHUNK_SCALE_AXIS_TRACK = 0x2003;
constexpr uint32_t CHUNK_MORPH_TRACK = 0x2004;

constexpr uint32_t TRACK_CHUNK_VERSION = 1;

// Components are written in the order x, y, z, w; read_quaternion reads them in the same order, so
// the two must change together.
void write_quaternion(ChunkWriterC* writer, const QuaternionC& q) {
  for (float v : {q.x, q.y, q.z, q.w}) writer->write_f32(v);
}

void read_quaternion(ChunkReaderC* reader, QuaternionC& q) {
  for (float* v : {&q.x, &q.y, &q.z, &q.w}) reader->read_f32(*v);
}

}  // namespace

const std::vector<Vec3C>* AsxObjectC::get_morph_target(int i) const {
  return i >= 0 && i < static_cast<int>(m_rMorphTargets.size()) ? &m_rMorphTargets[static_cast<size_t>(i)] : nullptr;
}

// Each present track overwrites its static field, so values set earlier through the setters are
// lost for animated channels; effect_time is unused.
void AsxObjectC::evaluate(int32_t scene_ticks, int32_t) {
  if (m_pPosTrack) m_vPosition = m_pPosTrack->evaluate(scene_ticks);
  if (m_pScaleTrack) m_vScale = m_pScaleTrack->evaluate(scene_ticks);
  if (m_pScaleAxisTrack) m_qScaleAxis = m_pScaleAxisTrack->evaluate(scene_ticks);
  if (m_pRotTrack) m_qRotation = m_pRotTrack->evaluate(scene_ticks);
  if (m_pMorphTrack && get_scene()) {
    m_pMorphTrack->evaluate(m_rMorphTargets, get_scene()->get_mesh(m_i32Mesh)->get_vertices(), scene_ticks);
    // Tells the drawing code to refill the vertex array from the rewritten mesh.
    m_bMorphDirty = true;
  }
}

uint32_t AsxObjectC::save(ChunkWriterC* writer) {
  // After saving, the static fields and any morphed mesh are left at their time 0 values.
  evaluate(0, 0);
  writer->begin_chunk(CHUNK_BASE, 1);
  save_base(writer);
  writer->end_chunk();

  writer->begin_chunk(CHUNK_TRANSFORM, 1);
  asx_lists::write_item(writer, m_vPosition);
  write_quaternion(writer, m_qRotation);
  asx_lists::write_item(writer, m_vScale);
  write_quaternion(writer, m_qScaleAxis);
  asx_lists::write_item(writer, m_cWireColor);
  writer->end_chunk();

  writer->begin_chunk(CHUNK_MATERIAL, 1);
  writer->write_i32(m_i32Material);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_MESH, 1);
  writer->write_i32(m_i32Mesh);
  writer->end_chunk();

  save_track_chunk(writer, CHUNK_POS_TRACK, TRACK_CHUNK_VERSION, m_pPosTrack.get());
  save_track_chunk(writer, CHUNK_ROT_TRACK, TRACK_CHUNK_VERSION, m_pRotTrack.get());
  save_track_chunk(writer, CHUNK_SCALE_TRACK, TRACK_CHUNK_VERSION, m_pScaleTrack.get());
  save_track_chunk(writer, CHUNK_SCALE_AXIS_TRACK, TRACK_CHUNK_VERSION, m_pScaleAxisTrack.get());
  if (m_pMorphTrack) {
    save_track_chunk(writer, CHUNK_MORPH_TRACK, TRACK_CHUNK_VERSION, m_pMorphTrack.get());
    // Every target is stored with the first one's vertex count: shorter ones
    // are padded with zeros, longer ones cut.
    const uint32_t vertices = m_rMorphTargets.empty() ? 0 : static_cast<uint32_t>(m_rMorphTargets[0].size());
    // Layout: the target count, the vertex count, then targets × vertices Vec3 items, the same
    // layout load_morph_targets checks.
    writer->begin_chunk(CHUNK_MORPH_TARGETS, 1);
    writer->write_u32(static_cast<uint32_t>(m_rMorphTargets.size()));
    writer->write_u32(vertices);
    for (const std::vector<Vec3C>& target : m_rMorphTargets) {
      for (uint32_t v = 0; v < vertices; ++v) asx_lists::write_item(writer, v < target.size() ? target[v] : Vec3C());
    }
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t AsxObjectC::load_transform(ChunkReaderC* reader) {
  Vec3C position, scale;
  QuaternionC rotation, scale_axis;
  RgbaColorC wire;
  asx_lists::read_item(reader, position);
  read_quaternion(reader, rotation);
  asx_lists::read_item(reader, scale);
  read_quaternion(reader, scale_axis);
  asx_lists::read_item(reader, wire);
  // Nothing is assigned unless all five fields were read fully.
  if (reader->get_status() != STATUS_OK) return reader->get_status();
  m_vPosition = position;
  m_qRotation = rotation;
  m_vScale = scale;
  m_qScaleAxis = scale_axis;
  m_cWireColor = wire;
  return STATUS_OK;
}

uint32_t AsxObjectC::load_morph_targets(ChunkReaderC* reader) {
  uint32_t targets = 0;
  uint32_t vertices = 0;
  reader->read_u32(targets);
  if (reader->read_u32(vertices) != STATUS_OK) return reader->get_status();
  // The counts are believed only as far as the chunk holds vertices;
  // targets without vertices hold nothing, and no more of them can be
  // weighted than a morph key has weights.
  const uint32_t payload = reader->get_chunk_size();
  // After the two 4-byte counts, each vertex takes 12 bytes. For example, a 248-byte payload holds
  // 20 vertices, so 4 targets of 5 vertices pass and 3 targets of 7 fail. The product is taken in
  // 64 bits so large counts cannot wrap.
  const uint64_t room = payload >= 8 ? (payload - 8) / 12 : 0;
  if (static_cast<uint64_t>(targets) * vertices > room || (vertices == 0 && targets > 0xffff)) return STATUS_READ_ERROR;
  // Each target sized on its own: with no targets, a vertex count the chunk
  // cannot hold sizes nothing.
  std::vector<std::vector<Vec3C>> read(targets);
  for (auto& target : read) {
    target.resize(vertices);
    for (Vec3C& v : target) asx_lists::read_item(reader, v);
  }
  if (reader->get_status() != STATUS_OK) return reader->get_status();
  // Existing targets are replaced only when the whole chunk was read.
  m_rMorphTargets = std::move(read);
  return STATUS_OK;
}

uint32_t AsxObjectC::load(ChunkReaderC* reader) {
  // Makes a chunk handler that reads one int32 into slot and leaves slot unchanged if the read
  // fails.
  const auto read_i32_into = [reader](int32_t& slot) {
    return [reader, &slot](uint32_t) {
      int32_t v = 0;
      if (reader->read_i32(v) != STATUS_OK) return reader->get_status();
      slot = v;
      return STATUS_OK;
    };
  };
  // Each old mesh chunk appends a new mesh to the scene and points the object at it before the
  // mesh data is read.
  const auto old_mesh = [&](uint32_t version) {
    // Only a scene has a mesh list to put it in.
    if (!get_scene()) return STATUS_OK;
    auto* embedded = new AsxMeshC();
    get_scene()->add_mesh(embedded);
    m_i32Mesh = get_scene()->get_mesh_count() - 1;
    return embedded->load_embedded(reader, version);
  };
  const auto old_colors = [&](uint32_t) {
    // Colours go to the object's current mesh, so they land only after an old mesh chunk has set a
    // mesh index above 0; index 0 and indices out of range are skipped.
    if (!get_scene() || m_i32Mesh <= 0 || m_i32Mesh >= get_scene()->get_mesh_count()) return STATUS_OK;
    return get_scene()->get_mesh(m_i32Mesh)->load_colors(reader);
  };
  // Each chunk type is listed with the versions it accepts; for example, an old mesh chunk of
  // version 1, 2 or 3 reaches load_embedded with that version.
  const uint32_t status =
      read_chunks(reader, {{CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader); }},
                           {CHUNK_TRANSFORM, {1}, [&](uint32_t) { return load_transform(reader); }},
                           {CHUNK_MATERIAL, {1}, read_i32_into(m_i32Material)},
                           {CHUNK_OLD_MESH, {1, 2, 3}, old_mesh},
                           {CHUNK_OLD_COLORS, {1}, old_colors},
                           {CHUNK_MESH, {1}, read_i32_into(m_i32Mesh)},
                           {CHUNK_POS_TRACK, {1}, [&](uint32_t) { return load_track_chunk(reader, m_pPosTrack); }},
                           {CHUNK_ROT_TRACK, {1}, [&](uint32_t) { return load_track_chunk(reader, m_pRotTrack); }},
                           {CHUNK_SCALE_TRACK, {1}, [&](uint32_t) { return load_track_chunk(reader, m_pScaleTrack); }},
                           {CHUNK_SCALE_AXIS_TRACK,
                            {1},
                            [&](uint32_t) { return load_track_chunk(reader, m_pScaleAxisTrack); }},
                           {CHUNK_MORPH_TRACK, {1}, [&](uint32_t) { return load_track_chunk(reader, m_pMorphTrack); }},
                           {CHUNK_MORPH_TARGETS, {1}, [&](uint32_t) { return load_morph_targets(reader); }}});
  // finish runs only after a fully successful load.
  if (status == STATUS_OK) finish();
  return status;
}
