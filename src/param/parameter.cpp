/*
 * Implements the behaviour all parameter types share: construction with an optional track, deep
 * and undo-style copies, track-backed writes, parent notification and the common base chunk.
 * Subclasses call copy_from or restore_from here first and then copy their own fields. Their value
 * setters call write_animated and then notify. Their save and load open with save_base and
 * load_base.
 */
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
  // A track exists only when a key type is given, and the parameter owns it; text parameters pass
  // KEY_TYPE_NONE and so never have one.
  if (key_type != KEY_TYPE_NONE) m_rTrack.reset(new AnimTrackC(key_type), true);
}

ParameterC::~ParameterC() = default;

void ParameterC::copy_fields(const ParameterC& o) {
  m_i32Id = o.m_i32Id;
  m_ui32Style = o.m_ui32Style;
  m_ui32Flags = o.m_ui32Flags;
  m_i32Spare = o.m_i32Spare;
  m_sName = o.m_sName;
  // The parent pointer is copied as well, so the copy reports changes to the same group as the
  // original.
  m_pParent = o.m_pParent;
}

void ParameterC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParameterC*>(other);
  if (o == this) return;
  copy_fields(*o);
  // The other's track is cloned and owned; when the other has no track, the track is set to null.
  m_rTrack.reset(o->m_rTrack.get() ? static_cast<AnimTrackC*>(o->m_rTrack->clone()) : nullptr, true);
}

void ParameterC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParameterC*>(other);
  if (o == this) return;
  copy_fields(*o);
  // A fresh undo copy still holds the track its constructor made and drops
  // it; an ordinary parameter leaves the track it held to the undo recorder.
  if (!is_undo_copy()) m_rTrack.forget();
  // The second argument gives ownership: an undo copy only shares the other's track, while an
  // ordinary parameter takes ownership of it.
  m_rTrack.reset(o->m_rTrack.get(), !is_undo_copy());
}

void ParameterC::set_track(AnimTrackC* track) {
  // The old track is forgotten before the reset, so the reset does not release it.
  m_rTrack.forget();
  m_rTrack.reset(track, true);
}

// An animated parameter whose track has zero keys still answers with its stored value.
bool ParameterC::uses_track() const { return is_animated() && m_rTrack.get() && m_rTrack->get_key_count() > 0; }

KeyframeC* ParameterC::key_for_write(int32_t time) {
  if (!is_animated() || !m_rTrack.get()) return nullptr;
  TimeKeyC* key = m_rTrack->find_key(time);
  // An existing key at `time` is reused, so repeated writes at one time edit a single key rather
  // than stacking keys.
  if (!key) key = m_rTrack->add_key(time);
  return dynamic_cast<KeyframeC*>(key);
}

void ParameterC::write_animated(int32_t time, const float* values) {
  KeyframeC* key = key_for_write(time);
  if (!key) return;
  key->set_values(values);
  // Tangents are recomputed after every write so that later evaluation follows the new key values.
  m_rTrack->update_tangents();
}

void ParameterC::notify(int32_t time) {
  // A parameter without a parent, such as one made by create(), notifies no one.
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
  // The track's chunks are nested inside the base chunk, before it is closed.
  if (with_track && m_rTrack.get()) m_rTrack->save(writer);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t ParameterC::load_base(ChunkReaderC* reader, bool with_track) {
  uint32_t flags = 0;
  int32_t spare = 0;
  reader->read_u32(flags);
  const uint32_t status = reader->read_i32(spare);
  // Flags and spare are assigned only after the reads succeed, so a failed read leaves both
  // unchanged.
  if (status != STATUS_OK) return status;
  m_ui32Flags = flags;
  m_i32Spare = spare;  // stored as read, like every loaded field
  // The track's chunks follow inside the same base chunk, and the track's load status becomes the
  // result.
  if (with_track && m_rTrack.get()) return m_rTrack->load(reader);
  return STATUS_OK;
}
