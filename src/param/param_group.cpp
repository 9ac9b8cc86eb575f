/*
 * Implements the group base and the list group. The base holds the name, the flags (0x40 by
 * default), the id and a pointer to the effect. It forwards change notifications to that effect
 * and writes and reads the head chunk. The list group keeps its parameters in an owned-or-shared
 * list. copy_from clones them and re-parents the clones, while share_from shares the other group's
 * list. Each parameter is saved under chunk 0x2000 plus its id, prefixed by its type code, so load
 * can skip a chunk whose stored type no longer matches.
 */
#include "param/param_group.h"

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "param/parameter.h"
#include "timeline/effect.h"

namespace {
constexpr size_t NAME_LIMIT = 255;
}

// ---- base ------------------------------------------------------------------

ParamGroupC::ParamGroupC(EffectC* effect, const char* name, int32_t group_id)
    : m_sName(name ? name : ""), m_i32GroupId(group_id), m_pEffect(effect) {}

void ParamGroupC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParamGroupC*>(other);
  m_sName = o->m_sName;
  m_ui32GroupFlags = o->m_ui32GroupFlags;
  m_i32GroupId = o->m_i32GroupId;
  // The effect pointer is copied too, so a copy reports its changes to the same effect.
  m_pEffect = o->m_pEffect;
}

int ParamGroupC::notify_changed(int32_t param_id, int32_t time) {
  return m_pEffect ? m_pEffect->param_changed(m_i32GroupId, param_id, time) : 0;
}

uint32_t ParamGroupC::save_head(ChunkWriterC* writer, uint32_t version) {
  writer->begin_chunk(GROUP_CHUNK_HEAD, version);
  writer->write_string(m_sName, NAME_LIMIT);
  writer->write_u32(m_ui32GroupFlags);
  writer->end_chunk();
  return writer->get_status();
}

uint32_t ParamGroupC::load_head(ChunkReaderC* reader) {
  std::string name;
  uint32_t flags = 0;
  // Name and flags are committed only after the flags read succeeds, leaving both untouched on a
  // short chunk.
  reader->read_string(name);
  const uint32_t status = reader->read_u32(flags);
  if (status != STATUS_OK) return status;
  m_sName = std::move(name);
  m_ui32GroupFlags = flags;
  return STATUS_OK;
}

ParameterC* ParamGroupC::find_param(int32_t id) const {
  // Uses the virtual accessors and skips null entries, so it works for any derived group.
  for (int i = 0; i < get_param_count(); ++i) {
    ParameterC* param = get_param(i);
    if (param && param->get_id() == id) return param;
  }
  return nullptr;
}

// ---- list group ------------------------------------------------------------

ParamListGroupC::ParamListGroupC(EffectC* effect, const char* name, int32_t group_id)
    : ParamGroupC(effect, name, group_id) {}

ParamListGroupC::~ParamListGroupC() = default;

// Carries the effect, name and id but no parameters.
ParamListGroupC* ParamListGroupC::create() const { return new ParamListGroupC(get_effect(), get_name(), get_group_id()); }

void ParamListGroupC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParamListGroupC*>(other);
  // Without this check, the list would be cleared before it could be cloned from itself.
  if (o == this) return;
  ParamGroupC::copy_from(other);
  m_rParams.clear();
  for (const ParameterC* param : o->m_rParams) {
    auto* copy = static_cast<ParameterC*>(param->clone());
    // Each clone is re-parented so its change notifications come through this group rather than
    // the source.
    copy->set_parent(this);
    m_rParams.push_back(copy);
  }
}

void ParamListGroupC::share_from(const EditObjectC* other) {
  const auto* o = static_cast<const ParamListGroupC*>(other);
  if (o == this) return;
  ParamGroupC::copy_from(other);
  m_rParams.share(o->m_rParams);
}

ParameterC* ParamListGroupC::get_param(int index) const {
  return index >= 0 && index < get_param_count() ? m_rParams[static_cast<size_t>(index)] : nullptr;
}

void ParamListGroupC::add_param(ParameterC* param) {
  // Null is dropped, so the list holds no null entries from this path.
  if (param) m_rParams.push_back(param);
}

void ParamListGroupC::remove_param(int index) {
  if (index >= 0 && index < get_param_count()) m_rParams.erase(static_cast<size_t>(index));
}

ParameterC* ParamListGroupC::find_param(int32_t id) const {
  for (ParameterC* param : m_rParams) {
    if (param->get_id() == id) return param;
  }
  return nullptr;
}

uint32_t ParamListGroupC::save(ChunkWriterC* writer) {
  save_head(writer, 1);
  for (ParameterC* param : m_rParams) {
    // A parameter with id 5 goes under chunk 0x2005. A parameter's own save status is not checked;
    // the writer's status is returned at the end.
    writer->begin_chunk(GROUP_CHUNK_PARAM + static_cast<uint32_t>(param->get_id()), 1);
    writer->write_i32(param->get_type());
    param->save(writer);
    writer->end_chunk();
  }
  return writer->get_status();
}

uint32_t ParamListGroupC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
    // A head chunk of another version is left unread, keeping the current name and flags.
    if (id == GROUP_CHUNK_HEAD) return version == 1 ? load_head(reader) : STATUS_OK;
    // Ids below 0x2000 other than the head belong to no parameter and are skipped.
    if (id < GROUP_CHUNK_PARAM) return STATUS_OK;
    for (ParameterC* param : m_rParams) {
      if (GROUP_CHUNK_PARAM + static_cast<uint32_t>(param->get_id()) != id) continue;
      int32_t type = 0;
      const uint32_t read = reader->read_i32(type);
      if (read != STATUS_OK) return read;
      // On a type mismatch the chunk returns OK without reading its body, so the parameter keeps
      // its current state.
      return type == param->get_type() ? param->load(reader) : STATUS_OK;
    }
    return STATUS_OK;
  });
  // A successful loop is reported as STATUS_END, which the header documents as 1 (end).
  return status == STATUS_OK ? STATUS_END : status;
}
