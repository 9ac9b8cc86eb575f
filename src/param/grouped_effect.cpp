/*
 * Implements the base for effects that keep their parameters in groups. Each group is appended
 * with the chunk id it is saved under. A group is either copied one by one from another effect or
 * shared wholesale, and bind_params then re-points the derived effect's shortcuts. save wraps the
 * effect base in chunk 0x1000, then writes each group in its own chunk. load routes each chunk by
 * id through read_chunks. set_file_with_undo lends this effect's undo recorder to a file parameter
 * for a single call.
 */
#include "param/grouped_effect.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/file_param.h"
#include "param/param_group.h"

GroupedEffectC::~GroupedEffectC() = default;

void GroupedEffectC::GroupSlotC::release_child() { m_pGroup->release(); }

void GroupedEffectC::add_group(ParamGroupC* group, uint32_t chunk_id) { m_vGroups.push_back({group, chunk_id}); }

void GroupedEffectC::copy_from(const EditObjectC* other) {
  EffectC::copy_from(other);
  const auto* o = static_cast<const GroupedEffectC*>(other);
  // Copying from itself stops after the base step, and bind_params is not rerun.
  if (o == this) return;
  // Only the common prefix is copied: with three groups here and two in `other`, group 2 keeps its
  // own contents.
  const size_t count = std::min(m_vGroups.size(), o->m_vGroups.size());
  for (size_t i = 0; i < count; ++i) m_vGroups[i].m_pGroup->copy_from(o->m_vGroups[i].m_pGroup);
  bind_params();
}

void GroupedEffectC::share_from(const EditObjectC* other) {
  // The base part takes the restore path, while the groups themselves are shared rather than
  // copied.
  EffectC::restore_from(other);
  const auto* o = static_cast<const GroupedEffectC*>(other);
  if (o == this) return;
  // The groups the copy was made with go; the other's are shared.
  m_vGroups.share(o->m_vGroups);
  bind_params();
}

uint32_t GroupedEffectC::save(ChunkWriterC* writer) {
  writer->begin_chunk(EFFECT_BASE_CHUNK, 1);
  EffectC::save(writer);
  writer->end_chunk();
  uint32_t status = STATUS_OK;
  for (const GroupSlotC& slot : m_vGroups) {
    writer->begin_chunk(slot.m_ui32Chunk, 1);
    status = slot.m_pGroup->save(writer);
    writer->end_chunk();
  }
  // Each group's status overwrites the last one, so only the final group's result reaches the
  // caller.
  return m_bSaveReturnsWriterStatus ? writer->get_status() : status;
}

uint32_t GroupedEffectC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {1}, [&](uint32_t id, uint32_t) -> uint32_t {
    if (id == EFFECT_BASE_CHUNK) return EffectC::load(reader);
    // The first slot with a matching chunk id wins, so groups added under the same id all load
    // from the earliest one.
    for (const GroupSlotC& slot : m_vGroups) {
      if (slot.m_ui32Chunk == id) return slot.m_pGroup->load(reader);
    }
    return STATUS_OK;
  });
}

ParamGroupC* GroupedEffectC::get_param_group(int index) const {
  return index >= 0 && index < get_param_group_count() ? m_vGroups[static_cast<size_t>(index)].m_pGroup : nullptr;
}

void GroupedEffectC::set_file_with_undo(FileParamC* param, int32_t time, FileHandleC* file) {
  if (!param) return;
  // The parameter's own recorder is put back afterwards, so only this one set_file goes to the
  // effect's undo.
  UndoC* own = param->get_undo();
  param->set_undo_quiet(get_undo());
  param->set_file(time, file);
  param->set_undo_quiet(own);
}

ParameterC* GroupedEffectC::pick_default_param(int role, ParameterC* position, ParameterC* rotation,
                                               ParameterC* scale, ParameterC* pivot) {
  switch (role) {
    case DEFAULT_PARAM_POSITION:
      return position;
    case DEFAULT_PARAM_ROTATION:
      return rotation;
    case DEFAULT_PARAM_SCALE:
      return scale;
    case DEFAULT_PARAM_PIVOT:
      return pivot;
    default:
      return nullptr;
  }
}
