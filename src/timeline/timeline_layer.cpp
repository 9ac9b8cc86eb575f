/*
 * Keeps a layer's effects in a vector whose index 0 is the top, together with a time segment that
 * the layer owns or, as an undo copy, shares. copy_from clones the effects for a real copy, while
 * restore_from shares the pointers for undo snapshots. The destructor and copy_from pass
 * !is_undo_copy() to drop_children, so only owning layers release their effects. save writes a
 * header chunk and then one chunk per effect, and load dispatches those two chunk ids to
 * load_header and load_effect.
 */
#include "timeline/timeline_layer.h"

#include "io/chunk_loop.h"
#include "io/chunk_writer.h"
#include "plugin/class_registry.h"
#include "timeline/active_span.h"
#include "timeline/effect.h"

TimelineLayerC::TimelineLayerC(CompositionC* parent) : m_rTimeSegment(new ActiveSpanC()), m_pParent(parent) {}

TimelineLayerC::~TimelineLayerC() { drop_children(m_rEffects, !is_undo_copy()); }

TimelineLayerC* TimelineLayerC::create() const { return new TimelineLayerC(m_pParent); }

void TimelineLayerC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const TimelineLayerC*>(other);
  // Copying from itself would otherwise drop its own effects before cloning them.
  if (o == this) return;
  drop_children(m_rEffects, !is_undo_copy());
  m_sName = o->m_sName;
  m_ui32Flags = o->m_ui32Flags;
  m_rTimeSegment->copy_from(o->m_rTimeSegment.get());
  m_pParent = o->m_pParent;
  m_rEffects.reserve(o->m_rEffects.size());
  for (const EffectC* effect : o->m_rEffects) {
    // Null entries are not carried over, so the copy can hold fewer effects than its source.
    if (!effect) continue;
    auto* copy = static_cast<EffectC*>(effect->clone());
    copy->set_parent_layer(this);
    m_rEffects.push_back(copy);
  }
}

void TimelineLayerC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const TimelineLayerC*>(other);
  m_sName = o->m_sName;
  m_ui32Flags = o->m_ui32Flags;
  m_pParent = o->m_pParent;
  m_rEffects = o->m_rEffects;
  if (o->m_rTimeSegment.get() == m_rTimeSegment.get()) return;
  // An undo copy drops the segment it was created with and shares the other's.
  m_rTimeSegment.reset(o->m_rTimeSegment.get(), !is_undo_copy());
}

uint32_t TimelineLayerC::save(ChunkWriterC* writer) {
  writer->begin_chunk(LAYER_HEADER_CHUNK, 1);
  writer->write_string(m_sName, 255);
  writer->write_u32(m_ui32Flags);
  uint32_t status = m_rTimeSegment->save(writer);
  if (status != STATUS_OK) return status;
  status = writer->end_chunk();
  // Effects are written from the highest index down, so [A, B, C] is written C, B, A, and
  // add_effect on load rebuilds [A, B, C]. The loop stops at the first failing status.
  for (int i = get_effect_count() - 1; i >= 0 && status == STATUS_OK; --i) {
    EffectC* effect = m_rEffects[i];
    if (!effect) continue;
    writer->begin_chunk(LAYER_EFFECT_CHUNK, 1);
    write_class_key(writer, effect->get_class_id());
    // The class id and name come before the payload so that load_effect can ask the registry for
    // the class before reading it.
    writer->write_string(effect->get_class_name(), 255);
    status = effect->save(writer);
    if (status != STATUS_OK) return status;
    status = writer->end_chunk();
  }
  return status;
}

uint32_t TimelineLayerC::load(ChunkReaderC* reader) {
  return read_chunks(reader, {
      {LAYER_HEADER_CHUNK, {1}, [&](uint32_t) { return load_header(reader); }},
      {LAYER_EFFECT_CHUNK, {1}, [&](uint32_t) { return load_effect(reader); }, CHUNK_REPEATS},
  });
}

uint32_t TimelineLayerC::load_header(ChunkReaderC* reader) {
  uint32_t status = reader->read_string(m_sName);
  if (status == STATUS_OK) status = reader->read_u32(m_ui32Flags);
  if (status != STATUS_OK) return status;
  return m_rTimeSegment->load(reader);
}

uint32_t TimelineLayerC::load_effect(ChunkReaderC* reader) {
  // Cut off by the end of the data, the id or name still goes to the
  // registry, so a class it cannot make is listed as missing.
  ClassKeyC id;
  std::string class_name;
  read_class_key(reader, id);
  reader->read_string(class_name);

  ClassRegistryC* registry = reader->get_context();
  // If the reader has no registry, every effect counts as missing.
  PluginObjectC* object = registry ? registry->create_object(id) : nullptr;
  auto* effect = dynamic_cast<EffectC*>(object);
  if (!effect) {
    // A class that makes something other than an effect counts as missing.
    if (object) object->release();
    const std::string text =
        "Load Layer: Effect " + class_name + id.to_text() + "cannot be created. Propably missing DLL.";
    reader->add_error(text.c_str());
    return STATUS_READ_ERROR;
  }
  // The effect is added even when its own load fails, and that status is returned to the chunk
  // loop.
  const uint32_t status = effect->load(reader);
  add_effect(effect);
  return status;
}

EffectC* TimelineLayerC::get_effect(int index) const {
  return index >= 0 && index < get_effect_count() ? m_rEffects[index] : nullptr;
}

void TimelineLayerC::add_effect(EffectC* effect) {
  // Inserting at the front makes the newest effect the top one; a null pointer is stored too but
  // gets no parent.
  m_rEffects.insert(m_rEffects.begin(), effect);
  if (effect) effect->set_parent_layer(this);
}

void TimelineLayerC::set_name(const char* name) { m_sName = name ? name : ""; }
