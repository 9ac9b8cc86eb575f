/*
 * Each parameter is kept in a slot with its chunk id, in stored order, and a separate editor map
 * points from editor index to slot. save writes the head, then one chunk per slot, all with the
 * group's version. load sends each chunk id to the first slot that holds it. copy_from first makes
 * the slot list private through own_params and then copies contents slot by slot. share_from
 * points the slot list at another group's parameters without cloning them.
 */
#include "param/chunked_param_group.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/parameter.h"

ChunkedParamGroupC::ChunkedParamGroupC(EffectC* effect, const char* name, int32_t group_id, uint32_t version)
    : ParamGroupC(effect, name, group_id), m_ui32Version(version) {}

ChunkedParamGroupC::~ChunkedParamGroupC() = default;

void ChunkedParamGroupC::SlotC::release_child() { m_pParam->release(); }

void ChunkedParamGroupC::add_param(ParameterC* param, uint32_t chunk_id, int editor_index) {
  // The new slot index is the current count, because the push comes last. Example: with two
  // parameters stored, add_param(p, id, 5) gives slot 2, grows the editor map to six entries with
  // -1 in the gaps, and sets entry 5 to 2. If an editor index is used twice, the later call
  // replaces the earlier slot in the editor list.
  const int slot = get_param_count();
  if (editor_index < 0) editor_index = slot;
  if (static_cast<size_t>(editor_index) >= m_vEditorOrder.size()) m_vEditorOrder.resize(editor_index + 1, -1);
  m_vEditorOrder[static_cast<size_t>(editor_index)] = slot;
  m_vSlots.push_back({param, chunk_id});
}

ParameterC* ChunkedParamGroupC::get_param(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_vEditorOrder.size()) return nullptr;
  // A -1 entry reaches get_member, which answers null for a negative slot.
  return get_member(m_vEditorOrder[static_cast<size_t>(index)]);
}

ParameterC* ChunkedParamGroupC::find_param(int32_t id) const {
  for (const SlotC& slot : m_vSlots) {
    if (slot.m_pParam->get_id() == id) return slot.m_pParam;
  }
  return nullptr;
}

void ChunkedParamGroupC::own_params() {
  // The lambda replaces the slot's pointer with a clone of the parameter, parented to this group.
  m_vSlots.own([this](SlotC& slot) {
    slot.m_pParam = static_cast<ParameterC*>(slot.m_pParam->clone());
    slot.m_pParam->set_parent(this);
  });
}

void ChunkedParamGroupC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ChunkedParamGroupC*>(other);
  if (o == this) return;
  ParamGroupC::copy_from(other);
  // Private clones are taken before writing, so contents copied in never reach parameters still
  // shared with a source group.
  own_params();
  // When the slot counts differ, only the common leading slots are copied; the rest keep their
  // contents.
  const size_t count = std::min(m_vSlots.size(), o->m_vSlots.size());
  for (size_t i = 0; i < count; ++i) {
    ParameterC* mine = m_vSlots[i].m_pParam;
    const ParameterC* theirs = o->m_vSlots[i].m_pParam;
    // A pointer that is still shared, or a parameter type that differs at the same slot, is
    // skipped.
    if (mine == theirs || mine->get_type() != theirs->get_type()) continue;
    mine->copy_from(theirs);
    mine->set_parent(this);
  }
}

void ChunkedParamGroupC::share_from(const EditObjectC* other) {
  const auto* o = static_cast<const ChunkedParamGroupC*>(other);
  if (o == this) return;
  // Only the base class copy runs here; this class's copy_from would clone the parameters.
  ParamGroupC::copy_from(other);
  m_vSlots.share(o->m_vSlots);
  m_vEditorOrder = o->m_vEditorOrder;
}

uint32_t ChunkedParamGroupC::save(ChunkWriterC* writer) {
  save_head(writer, m_ui32Version);
  for (const SlotC& slot : m_vSlots) {
    writer->begin_chunk(slot.m_ui32Chunk, m_ui32Version);
    slot.m_pParam->save(writer);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t ChunkedParamGroupC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, {m_ui32Version}, [&](uint32_t id, uint32_t) -> uint32_t {
    if (id == GROUP_CHUNK_HEAD) return load_head(reader);
    for (const SlotC& slot : m_vSlots) {
      if (slot.m_ui32Chunk == id) return slot.m_pParam->load(reader);
    }
    // Unknown ids answer ok, so the loop goes on to the next chunk.
    return STATUS_OK;
  });
  // An ok from the finished loop is reported as STATUS_END; any other status passes through
  // unchanged.
  return status == STATUS_OK ? STATUS_END : status;
}
