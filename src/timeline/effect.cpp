#include "timeline/effect.h"

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "timeline/active_span.h"

EffectC::EffectC() : m_rTimeSegment(new ActiveSpanC()) {}

EffectC::~EffectC() = default;

void EffectC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const EffectC*>(other);
  if (o == this) return;
  m_sName = o->m_sName;
  m_ui32EffectFlags = o->m_ui32EffectFlags;
  m_rTimeSegment->copy_from(o->m_rTimeSegment.get());
  m_pParentLayer = o->m_pParentLayer;
}

void EffectC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const EffectC*>(other);
  m_sName = o->m_sName;
  m_ui32EffectFlags = o->m_ui32EffectFlags;
  m_pParentLayer = o->m_pParentLayer;
  if (o->m_rTimeSegment.get() == m_rTimeSegment.get()) return;
  // An undo copy drops the segment it was created with and shares the other's;
  // an ordinary object takes the snapshot's segment back as its own.
  m_rTimeSegment.reset(o->m_rTimeSegment.get(), !is_undo_copy());
}

uint32_t EffectC::save(ChunkWriterC* writer) {
  writer->write_string(m_sName, 255);
  const uint32_t status = writer->write_u32(m_ui32EffectFlags);
  if (status != STATUS_OK) return status;
  return m_rTimeSegment->save(writer);
}

uint32_t EffectC::load(ChunkReaderC* reader) {
  uint32_t status = reader->read_string(m_sName);
  if (status == STATUS_OK) status = reader->read_u32(m_ui32EffectFlags);
  if (status != STATUS_OK) return status;
  // A damaged segment does not fail the effect; a read error stays sticky in
  // the reader and ends the caller's loop anyway.
  m_rTimeSegment->load(reader);
  return STATUS_OK;
}

void EffectC::set_name(const char* name) { m_sName = name ? name : ""; }

const char* EffectC::get_name() const { return m_sName.c_str(); }

int EffectC::param_changed(int32_t, int32_t, int32_t) { return 0; }
