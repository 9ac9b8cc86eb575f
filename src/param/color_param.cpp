/*
 * Colours are clamped channel by channel to [0, 1] on construction, in set_value, and on every
 * track read. When uses_track() is true, get_value reads the animation track; otherwise it reads
 * the stored colour. The stored colour is saved as four raw floats in one chunk and is loaded back
 * without clamping.
 */
#include "param/color_param.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_key.h"
#include "param/anim_track.h"

namespace {

constexpr uint32_t CHUNK_VALUE = 0x6000;

// NaN channels become 0.
RgbaColorC clamp_unit(const RgbaColorC& c) {
  return {clamp_component(c.r, 0.0f, 1.0f), clamp_component(c.g, 0.0f, 1.0f), clamp_component(c.b, 0.0f, 1.0f),
          clamp_component(c.a, 0.0f, 1.0f)};
}

}  // namespace

ColorParamC::ColorParamC(ParamGroupC* parent, const char* name, const RgbaColorC& value, int32_t id,
                         uint32_t style, bool animatable)
    : ParameterC(parent, name, id, style, animatable, KEY_TYPE_COLOR), m_rValue(clamp_unit(value)) {}

// Prototype for cloning: no parent, empty name, zero id and style, and not animatable.
ColorParamC* ColorParamC::create() const { return new ColorParamC(nullptr, "", RgbaColorC(), 0, 0, false); }

void ColorParamC::copy_from(const EditObjectC* other) {
  ParameterC::copy_from(other);
  m_rValue = static_cast<const ColorParamC*>(other)->m_rValue;
}

void ColorParamC::restore_from(const EditObjectC* other) {
  ParameterC::restore_from(other);
  m_rValue = static_cast<const ColorParamC*>(other)->m_rValue;
}

bool ColorParamC::get_range(void* out_min, void* out_max) const {
  *static_cast<RgbaColorC*>(out_min) = RgbaColorC(0.0f, 0.0f, 0.0f, 0.0f);
  *static_cast<RgbaColorC*>(out_max) = RgbaColorC(1.0f, 1.0f, 1.0f, 1.0f);
  return true;
}

void ColorParamC::set_value(int32_t time, const RgbaColorC* value) {
  m_rValue = clamp_unit(*value);
  // The array has KEY_MAX_COMPONENTS entries, as write_animated expects; entries after the fourth
  // are zero by aggregate initialisation.
  const float stored[KEY_MAX_COMPONENTS] = {m_rValue.r, m_rValue.g, m_rValue.b, m_rValue.a};
  write_animated(time, stored);
  // Listeners are notified only after both the stored value and the animated value have been
  // written.
  notify(time);
}

void ColorParamC::get_value(int32_t time, RgbaColorC* out) const {
  if (!uses_track()) {
    *out = m_rValue;
    return;
  }
  RgbaColorC c;
  // Cubic segments between keys can overshoot the key values, so the track result is clamped again
  // here.
  get_track()->get_color_value(&c, time);
  *out = clamp_unit(c);
}

uint32_t ColorParamC::save(ChunkWriterC* writer) {
  save_base(writer, true);
  writer->begin_chunk(CHUNK_VALUE, 1);
  // Channels are written in r, g, b, a order, and load reads them in the same order.
  const float f[4] = {m_rValue.r, m_rValue.g, m_rValue.b, m_rValue.a};
  writer->write(f, sizeof f);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t ColorParamC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {{PARAM_CHUNK_BASE, {1}, [&](uint32_t) { return load_base(reader, true); }},
                              {CHUNK_VALUE, {1}, [&](uint32_t) {
                                 float f[4] = {};
                                 const uint32_t status = reader->read(f, sizeof f);
                                 // A failed or short read leaves the previous colour in place,
                                 // because the zero-filled buffer is used only when the status is
                                 // ok.
                                 if (status == STATUS_OK) m_rValue = RgbaColorC(f[0], f[1], f[2], f[3]);
                                 return status;
                               }}});
}
