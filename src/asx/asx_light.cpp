/*
 * Builds the light's parameter group, and saves, loads and evaluates the light. AsxLightGroupC
 * registers seven parameters, each under an enum id and a chunk id, and eval caches their values
 * at one time. AsxLightC owns one group and an optional position track. Load must create the group
 * before the group chunk is read. Evaluate copies the group's cached values into the light's own
 * fields and takes the position from the track.
 */
#include "asx/asx_light.h"

#include <string>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/color_param.h"
#include "param/float_param.h"
#include "param/int_param.h"

namespace {

// Parameter ids. Eval looks each parameter up by these, so they must match the ids given to
// add_param below.
enum : int32_t { ENABLED = 0, DIFFUSE = 1, SPECULAR = 2, INTENSITY = 3, CONSTANT = 4, LINEAR = 5, QUADRATIC = 6 };

constexpr uint32_t LIGHT_GROUP_VERSION = 1;
constexpr uint32_t CHUNK_BASE = 0x1000;
constexpr uint32_t CHUNK_POSITION = 0x1001;
constexpr uint32_t CHUNK_POS_TRACK = 0x2000;
constexpr uint32_t CHUNK_GROUP = 0x3000;

// A null name still yields the bare prefix "Light: ".
std::string group_name(const char* light_name) { return std::string("Light: ") + (light_name ? light_name : ""); }

}  // namespace

AsxLightGroupC::AsxLightGroupC(const char* light_name, EffectC* effect, int32_t group_id)
    : AsxLightGroupC(effect, group_id) {
  set_name(group_name(light_name).c_str());
}

AsxLightGroupC::AsxLightGroupC(EffectC* effect, int32_t group_id)
    : ChunkedParamGroupC(effect, "", group_id, LIGHT_GROUP_VERSION) {
  auto* enabled = new IntParamC(this, "Enabled", 1, ENABLED, PARAM_STYLE_CHOICE, true, 0, 1, 1);
  enabled->add_label(0, "False");
  enabled->add_label(1, "True");
  // The second argument is the parameter's chunk id, as listed in the header's chunk table.
  add_param(enabled, 0x3000);
  add_param(new ColorParamC(this, "Diffuse", {1, 1, 1, 1}, DIFFUSE, PARAM_STYLE_COLOR, true), 0x2001);
  add_param(new ColorParamC(this, "Specular", {1, 1, 1, 1}, SPECULAR, PARAM_STYLE_COLOR, true), 0x2002);
  const struct {
    const char* m_sName;
    int32_t m_i32Id;
    float m_f32Default;
    uint32_t m_ui32Chunk;
  } floats[] = {{"Intensity", INTENSITY, 1.0f, 0x4000},
                {"Constant Attenuation", CONSTANT, 1.0f, 0x5000},
                {"Linear Attenuation", LINEAR, 0.0f, 0x6000},
                {"Quadratic Attenuation", QUADRATIC, 0.0f, 0x7000}};
  for (const auto& f : floats) {
    // All four floats share the same trailing arguments and differ only in name, id, default and
    // chunk.
    add_param(new FloatParamC(this, f.m_sName, f.m_f32Default, f.m_i32Id, PARAM_STYLE_PLAIN, true, -10000.0f,
                              10000.0f, 0.01f),
              f.m_ui32Chunk);
  }
}

// Passes only the effect, the group id and the name across. The parameters are built anew by the
// constructor with their defaults.
AsxLightGroupC* AsxLightGroupC::create() const {
  auto* group = new AsxLightGroupC(get_effect(), get_group_id());
  group->set_name(get_name());
  return group;
}

void AsxLightGroupC::eval(int32_t time) {
  int32_t on = 0;
  // With no Enabled parameter, on stays 0 and the group counts as off.
  if (auto* p = param<IntParamC>(ENABLED)) p->get_value(time, &on);
  m_bEnabled = on != 0;
  // When off, the colours, intensity and attenuations keep the values from the last evaluation
  // that was on.
  if (!m_bEnabled) return;
  if (auto* p = param<ColorParamC>(DIFFUSE)) p->get_value(time, &m_cDiffuse);
  if (auto* p = param<ColorParamC>(SPECULAR)) p->get_value(time, &m_cSpecular);
  if (auto* p = param<FloatParamC>(INTENSITY)) p->get_value(time, &m_f32Intensity);
  if (auto* p = param<FloatParamC>(CONSTANT)) p->get_value(time, &m_f32Constant);
  if (auto* p = param<FloatParamC>(LINEAR)) p->get_value(time, &m_f32Linear);
  if (auto* p = param<FloatParamC>(QUADRATIC)) p->get_value(time, &m_f32Quadratic);
}

uint32_t AsxLightC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_BASE, 2);
  save_base(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_POSITION, 2);
  writer->write_f32(m_vPosition.x);
  writer->write_f32(m_vPosition.y);
  writer->write_f32(m_vPosition.z);
  writer->end_chunk();
  // The track and group chunks are written only when present, so load must cope without them.
  if (m_pPosTrack) {
    writer->begin_chunk(CHUNK_POS_TRACK, 2);
    m_pPosTrack->save(writer);
    writer->end_chunk();
  }
  if (m_pGroup) {
    writer->begin_chunk(CHUNK_GROUP, 2);
    m_pGroup->save(writer);
    writer->end_chunk();
  }
  // The status is checked once, after every chunk is written.
  return writer->get_status();
}

uint32_t AsxLightC::load(ChunkReaderC* reader) {
  // The group chunk's handler dereferences m_pGroup, so the group must exist first. It is named
  // after the light's current name.
  create_light_group();
  const uint32_t status = read_chunks(
      reader, {{CHUNK_BASE, {0, 1, 2}, [&](uint32_t) { return load_base(reader); }},
               {CHUNK_POSITION, {1, 2},
                [&](uint32_t) {
                  // Version 1 holds four more floats after the position, unused.
                  Vec3C position;
                  reader->read_f32(position.x);
                  reader->read_f32(position.y);
                  // Only the read of z is tested, and the position is assigned only when that read
                  // reports STATUS_OK.
                  if (reader->read_f32(position.z) != STATUS_OK) return reader->get_status();
                  m_vPosition = position;
                  return STATUS_OK;
                }},
               {CHUNK_POS_TRACK, {0, 1, 2},
                [&](uint32_t) {
                  // Replaces any track already held.
                  m_pPosTrack = std::make_unique<AsxVectorTrackC>();
                  return m_pPosTrack->load(reader);
                }},
               {CHUNK_GROUP, {2}, [&](uint32_t) {
                  const uint32_t result = m_pGroup->load(reader);
                  // Any result that status_succeeded accepts is reported as plain STATUS_OK.
                  return status_succeeded(result) ? STATUS_OK : result;
                }}});
  // Fills the cached fields at time 0 even when reading failed. The read status is what gets
  // returned.
  evaluate(0, 0);
  return status;
}

void AsxLightC::evaluate(int32_t scene_ticks, int32_t effect_time) {
  if (m_pGroup) {
    m_pGroup->eval(effect_time);
    m_iEnabled = m_pGroup->is_enabled() ? 1 : 0;
    m_cDiffuse = m_pGroup->get_diffuse();
    m_cSpecular = m_pGroup->get_specular();
    m_f32Intensity = m_pGroup->get_intensity();
    m_f32Constant = m_pGroup->get_constant_attenuation();
    m_f32Linear = m_pGroup->get_linear_attenuation();
    m_f32Quadratic = m_pGroup->get_quadratic_attenuation();
  }
  // Without a track, the position keeps the value loaded or set.
  if (m_pPosTrack) m_vPosition = m_pPosTrack->evaluate(scene_ticks);
}
