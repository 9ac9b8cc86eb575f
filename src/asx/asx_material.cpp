/*
 * Saves, loads and animates a material. Colours are stored as four bytes each, so a save and load
 * round trip quantizes them; for example 0.5 becomes 127 and loads back as about 0.498. The
 * texture is stored as a file index, and on load it is handed to the reader as a patch instead of
 * being set directly. Evaluate overwrites the colours and opacity from whichever tracks exist.
 */
#include "asx/asx_material.h"

#include <cmath>

#include "asx/asx_track_chunk.h"
#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/file_index_map.h"

namespace {

constexpr uint32_t CHUNK_VALUES = 0x1001;
constexpr uint32_t CHUNK_DIFFUSE_TRACK = 0x2000;
constexpr uint32_t CHUNK_AMBIENT_TRACK = 0x2001;
constexpr uint32_t CHUNK_SPECULAR_TRACK = 0x2002;
constexpr uint32_t CHUNK_OPACITY_TRACK = 0x2003;

// × 255 truncated; values outside 0..1 (and NaN) are cut to the byte's range
// rather than wrapped.
uint8_t to_byte(float component) {
  const float scaled = component * 255.0f;
  // The negated test also catches NaN, which fails every comparison. For example, -0.1 and NaN
  // give 0, while 1.2 scales to 306 and is cut to 255.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

void write_color(ChunkWriterC* writer, const RgbaColorC& c) {
  const uint8_t bytes[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
  writer->write(bytes, 4);
}

RgbaColorC to_color(const uint8_t* bytes) {
  // Each byte maps back into 0..1, so 255 loads as exactly 1.0.
  return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

constexpr uint32_t TRACK_CHUNK_VERSION = 2;

// Track colours carry no alpha, so animated colours are always opaque.
RgbaColorC opaque(const Vec3C& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

uint32_t AsxMaterialC::save(ChunkWriterC* writer) const {
  writer->begin_chunk(CHUNK_VALUES, 2);
  write_color(writer, m_cAmbient);
  write_color(writer, m_cDiffuse);
  write_color(writer, m_cSpecular);
  writer->write_f32(m_f32Opacity);
  writer->write_f32(m_f32Shine);
  writer->write_f32(m_f32ShineFactor);
  // Only the index is stored, not the file itself.
  writer->write_i32(find_file_index(writer, m_pTextureFile));
  writer->end_chunk();
  save_track_chunk(writer, CHUNK_DIFFUSE_TRACK, TRACK_CHUNK_VERSION, m_pDiffuseTrack.get());
  save_track_chunk(writer, CHUNK_AMBIENT_TRACK, TRACK_CHUNK_VERSION, m_pAmbientTrack.get());
  save_track_chunk(writer, CHUNK_SPECULAR_TRACK, TRACK_CHUNK_VERSION, m_pSpecularTrack.get());
  save_track_chunk(writer, CHUNK_OPACITY_TRACK, TRACK_CHUNK_VERSION, m_pOpacityTrack.get());
  return writer->get_status();
}

uint32_t AsxMaterialC::load(ChunkReaderC* reader) {
  // The values chunk is read only at version 2. Other versions are left to read_chunks.
  return read_chunks(reader,
                     {{CHUNK_VALUES,
                       {2},
                       [&](uint32_t) {
                         // Twelve bytes hold ambient, diffuse and specular, four bytes (RGBA)
                         // each, in the order save writes them.
                         uint8_t colors[12] = {};
                         float values[3] = {};
                         int32_t file_index = -1;
                         reader->read(colors, 12);
                         for (float& v : values) reader->read_f32(v);
                         // Only the final read is tested. No field changes unless that read
                         // succeeds.
                         if (reader->read_i32(file_index) != STATUS_OK) return reader->get_status();
                         m_cAmbient = to_color(colors);
                         m_cDiffuse = to_color(colors + 4);
                         m_cSpecular = to_color(colors + 8);
                         m_f32Opacity = values[0];
                         m_f32Shine = values[1];
                         m_f32ShineFactor = values[2];
                         // -1 means no texture. Otherwise the reader is given the address of
                         // m_pTextureFile together with the index; the pointer is not set here.
                         if (file_index != -1)
                           reader->add_file_patch(reinterpret_cast<void**>(&m_pTextureFile), file_index);
                         return STATUS_OK;
                       }},
                      {CHUNK_DIFFUSE_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pDiffuseTrack); }},
                      {CHUNK_AMBIENT_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pAmbientTrack); }},
                      {CHUNK_SPECULAR_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pSpecularTrack); }},
                      {CHUNK_OPACITY_TRACK, {2}, [&](uint32_t) { return load_track_chunk(reader, m_pOpacityTrack); }}});
}

void AsxMaterialC::evaluate(int32_t time) {
  // A colour with no track keeps its current value, and one with a track gets alpha 1.
  if (m_pAmbientTrack) m_cAmbient = opaque(m_pAmbientTrack->evaluate(time));
  if (m_pDiffuseTrack) m_cDiffuse = opaque(m_pDiffuseTrack->evaluate(time));
  if (m_pSpecularTrack) m_cSpecular = opaque(m_pSpecularTrack->evaluate(time));
  if (m_pOpacityTrack) m_f32Opacity = m_pOpacityTrack->evaluate(time);
}
