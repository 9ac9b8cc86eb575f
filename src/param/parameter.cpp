#include "param/parameter.h"

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/anim_track.h"
#include "param/param_group.h"

ParameterC::ParameterC(ParamGroupC* parent, const char* name, int32_t id, uint32_t style, bool animatable,
                       int32_t key_type)
    : m_i32Id(id),
      m_ui32Style(style),
      m_ui32Flags(PARAM_BASE | (animatable ? PARAM_ANIMATABLE : 0)),
      m_sName(name ? name : ""),
      m_pParent(parent) {
  if (key_type != KEY_TYPE_NONE) m_pTrack = new AnimTrackC(key_type);
}

ParameterC::~ParameterC() {
  if (m_bOwnsTrack && m_pTrack) m_pTrack->release();
}

void ParameterC::copy_fields(const ParameterC& o) {
  m_i32Id = o.m_i32Id;
  m_ui32Style = o.m_ui32Style;
  m_ui32Flags = o.m_ui32Flags;
  m_i32Spare = o.m_i32Spare;
  m_sName = o.m_sName;
  m_pParent = o.m_pParent;
}

void ParameterC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParameterC*>(other);
  if (o == this) return;
  copy_fields(*o);
  if (m_bOwnsTrack && m_pTrack) m_pTrack->release();
  m_pTrack = o->m_pTrack ? static_cast<AnimTrackC*>(o->m_pTrack->clone()) : nullptr;
  m_bOwnsTrack = true;
}

void ParameterC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParameterC*>(other);
  if (o == this) return;
  copy_fields(*o);
  // A fresh undo copy still holds the track its constructor made.
  if (is_undo_copy() && m_bOwnsTrack && m_pTrack && m_pTrack != o->m_pTrack) m_pTrack->release();
  m_pTrack = o->m_pTrack;
  m_bOwnsTrack = !is_undo_copy();
}

void ParameterC::set_track(AnimTrackC* track) {
  m_pTrack = track;
  m_bOwnsTrack = true;
}

bool ParameterC::uses_track() const { return is_animated() && m_pTrack && m_pTrack->get_key_count() > 0; }

KeyframeC* ParameterC::key_for_write(int32_t time) {
  if (!is_animated() || !m_pTrack) return nullptr;
  TimeKeyC* key = m_pTrack->find_key(time);
  if (!key) key = m_pTrack->add_key(time);
  return dynamic_cast<KeyframeC*>(key);
}

void ParameterC::write_animated(int32_t time, const float* values) {
  KeyframeC* key = key_for_write(time);
  if (!key) return;
  key->set_values(values);
  m_pTrack->update_tangents();
}

void ParameterC::notify(int32_t time) {
  if (m_pParent) m_pParent->notify_changed(m_i32Id, time);
}

void ParameterC::set_clamped(bool on) {
  if (on) {
    m_ui32Flags |= PARAM_CLAMPED;
  } else {
    m_ui32Flags &= ~PARAM_CLAMPED;
  }
}

uint32_t ParameterC::save_base(ChunkWriterC* writer, bool with_track) {
  writer->begin_chunk(PARAM_CHUNK_BASE, 1);
  writer->write_u32(m_ui32Flags);
  writer->write_i32(m_i32Spare);
  if (with_track && m_pTrack) m_pTrack->save(writer);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t ParameterC::load_base(ChunkReaderC* reader, bool with_track) {
  uint32_t flags = 0;
  int32_t spare = 0;
  reader->read_u32(flags);
  const uint32_t status = reader->read_i32(spare);
  if (status != STATUS_OK) return status;
  m_ui32Flags = flags;
  m_i32Spare = spare;  // stored as read, like every loaded field
  if (with_track && m_pTrack) return m_pTrack->load(reader);
  return STATUS_OK;
}
