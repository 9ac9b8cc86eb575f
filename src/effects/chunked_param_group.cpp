#include "effects/chunked_param_group.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/parameter.h"

ChunkedParamGroupC::ChunkedParamGroupC(EffectC* effect, const char* name, int32_t group_id,
                                       std::span<const ParamChunkC> table)
    : ParamListGroupC(effect, name, group_id), m_rTable(table) {}

ChunkedParamGroupC::~ChunkedParamGroupC() {
  // The list base releases nothing for an undo copy, yet an undo copy that
  // never shared its source's parameters still holds those of its constructor.
  if (is_undo_copy() && m_bOwnsParams) release_own_params();
}

void ChunkedParamGroupC::restore_from(const EditObjectC* other) {
  if (other == this) return;
  // An ordinary object cannot share: it would release the source's
  // parameters with itself. It takes copies instead.
  if (!is_undo_copy()) {
    ParamListGroupC::copy_from(other);
    return;
  }
  if (m_bOwnsParams) release_own_params();
  ParamListGroupC::restore_from(other);
  m_bOwnsParams = false;
}

void ChunkedParamGroupC::release_own_params() {
  while (get_param_count() > 0) {
    ParameterC* p = get_param(0);
    remove_param(0);
    p->release();
  }
}

uint32_t ChunkedParamGroupC::save(ChunkWriterC* writer) {
  save_head(writer, CHUNKED_GROUP_VERSION);
  for (const ParamChunkC& row : m_rTable) {
    ParameterC* p = find_param(row.m_i32ParamId);
    if (!p) continue;
    writer->begin_chunk(row.m_ui32ChunkId, CHUNKED_GROUP_VERSION);
    p->save(writer);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t ChunkedParamGroupC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    if (version != CHUNKED_GROUP_VERSION) return STATUS_OK;
    if (id == GROUP_CHUNK_HEAD) return load_head(reader);
    for (const ParamChunkC& row : m_rTable) {
      if (row.m_ui32ChunkId != id) continue;
      ParameterC* p = find_param(row.m_i32ParamId);
      return p ? p->load(reader) : STATUS_OK;
    }
    return STATUS_OK;
  });
  return status == STATUS_OK ? STATUS_END : status;
}
