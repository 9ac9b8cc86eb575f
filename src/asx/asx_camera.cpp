/*
 * Saves, loads and animates cameras and camera nodes. A camera writes its base, ten floats and one
 * chunk per track, all at version 2. load dispatches each chunk id to a handler that accepts only
 * that version. A camera node stores its base and a camera index at version 1. Camera evaluate
 * replaces position, target and roll from whichever tracks are set; fov, near and far are never
 * animated.
 */
#include "asx/asx_camera.h"

#include "asx/asx_track_chunk.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

namespace {

constexpr uint32_t CHUNK_BASE = 0x1000;
constexpr uint32_t CHUNK_VALUES = 0x1001;
constexpr uint32_t CHUNK_POS_TRACK = 0x2000;
constexpr uint32_t CHUNK_TARGET_TRACK = 0x2001;
constexpr uint32_t CHUNK_ROLL_TRACK = 0x2002;

constexpr uint32_t TRACK_CHUNK_VERSION = 2;

}  // namespace

uint32_t AsxCameraC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_BASE, 2);
  save_base(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_VALUES, 2);
  // Fixed order: position xyz, target xyz, roll, fov, near, far; load unpacks the same ten floats
  // by index.
  for (float v : {m_vPosition.x, m_vPosition.y, m_vPosition.z, m_vTarget.x, m_vTarget.y, m_vTarget.z, m_f32Roll,
                  m_f32Fov, m_f32Near, m_f32Far})
    writer->write_f32(v);
  writer->end_chunk();
  save_track_chunk(writer, CHUNK_POS_TRACK, TRACK_CHUNK_VERSION, m_pPosTrack.get());
  save_track_chunk(writer, CHUNK_TARGET_TRACK, TRACK_CHUNK_VERSION, m_pTargetTrack.get());
  save_track_chunk(writer, CHUNK_ROLL_TRACK, TRACK_CHUNK_VERSION, m_pRollTrack.get());
  return writer->get_status();
}

uint32_t AsxCameraC::load(ChunkReaderC* reader) {
  return read_chunks(reader,
                     {{CHUNK_BASE, {2}, [&](uint32_t) { return load_base(reader); }},
                      {CHUNK_VALUES,
                       {2},
                       [&](uint32_t) {
                         float v[10] = {};
                         for (float& f : v) reader->read_f32(f);
                         // All ten floats are read before the check, so a short chunk leaves every
                         // field unchanged.
                         if (reader->get_status() != STATUS_OK) return reader->get_status();
                         m_vPosition = {v[0], v[1], v[2]};
                         m_vTarget = {v[3], v[4], v[5]};
                         m_f32Roll = v[6];
                         m_f32Fov = v[7];
                         m_f32Near = v[8];
                         m_f32Far = v[9];
                         return STATUS_OK;
                       }},
                      {CHUNK_POS_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pPosTrack); }},
                      {CHUNK_TARGET_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pTargetTrack); }},
                      {CHUNK_ROLL_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pRollTrack); }}});
}

// Only values with a track change; the effect time is ignored.
void AsxCameraC::evaluate(int32_t scene_ticks, int32_t) {
  if (m_pPosTrack) m_vPosition = m_pPosTrack->evaluate(scene_ticks);
  if (m_pTargetTrack) m_vTarget = m_pTargetTrack->evaluate(scene_ticks);
  if (m_pRollTrack) m_f32Roll = m_pRollTrack->evaluate(scene_ticks);
}

uint32_t AsxCameraNodeC::save(ChunkWriterC* writer) {
  // A camera node's evaluate is empty, so this call changes nothing.
  evaluate(0, 0);
  writer->begin_chunk(CHUNK_BASE, 1);
  save_base(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_VALUES, 1);
  writer->write_i32(m_i32Camera);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t AsxCameraNodeC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader); }},
                              {CHUNK_VALUES, {1}, [&](uint32_t) {
                                 int32_t camera = 0;
                                 // The index is replaced only after a successful read.
                                 if (reader->read_i32(camera) != STATUS_OK) return reader->get_status();
                                 m_i32Camera = camera;
                                 return STATUS_OK;
                               }}});
}
