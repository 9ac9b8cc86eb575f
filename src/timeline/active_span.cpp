/*
 * Keeps an offset and a list of TimeKeyC pointers sorted by relative time, so that is_active can
 * read them as consecutive open/close pairs. Public calls take absolute times and subtract the
 * offset with wrapping tick arithmetic. The destructor and copy_from drop the keys, releasing them
 * only when the span is not an undo copy, and restore_from shares the other span's pointers. When
 * an undo recorder is set, add_key and delete_key hand it the keys they create or remove.
 */
#include "timeline/active_span.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_writer.h"
#include "timeline/time_key.h"

ActiveSpanC::~ActiveSpanC() { drop_children(m_rKeys, !is_undo_copy()); }

ActiveSpanC* ActiveSpanC::create() const { return new ActiveSpanC(); }

void ActiveSpanC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const ActiveSpanC*>(other);
  if (o == this) return;
  // Old keys are released only when this span owns them, that is, when it is not an undo copy.
  drop_children(m_rKeys, !is_undo_copy());
  m_i32Offset = o->m_i32Offset;
  m_rKeys.reserve(o->m_rKeys.size());
  for (const TimeKeyC* key : o->m_rKeys) {
    // Null entries are skipped, so the copy can hold fewer keys than the source.
    if (key) m_rKeys.push_back(static_cast<TimeKeyC*>(key->clone()));
  }
}

void ActiveSpanC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const ActiveSpanC*>(other);
  m_i32Offset = o->m_i32Offset;
  // The previous pointers are overwritten without being released.
  m_rKeys = o->m_rKeys;
}

uint32_t ActiveSpanC::save(ChunkWriterC* writer) {
  writer->begin_chunk(SPAN_OFFSET_CHUNK, 2);
  writer->write_i32(m_i32Offset);
  // The offset is always written as version 2, without the extra word of version 1.
  uint32_t status = writer->end_chunk();
  for (TimeKeyC* key : m_rKeys) {
    // The key loop stops after the first failing end_chunk; the result of key->save itself is not
    // checked.
    if (status != STATUS_OK) return status;
    writer->begin_chunk(SPAN_KEY_CHUNK, 2);
    key->save(writer);
    status = writer->end_chunk();
  }
  return status;
}

uint32_t ActiveSpanC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, {
      {SPAN_OFFSET_CHUNK, {1, 2}, [&](uint32_t version) { return load_offset(reader, version); }},
      {SPAN_KEY_CHUNK, {1, 2}, [&](uint32_t) { return load_key(reader); }, CHUNK_REPEATS},
  });
  // On failure the keys loaded so far stay in file order.
  if (status == STATUS_OK) sort_keys();
  return status;
}

uint32_t ActiveSpanC::load_offset(ChunkReaderC* reader, uint32_t version) {
  uint32_t status = reader->read_i32(m_i32Offset);
  if (status == STATUS_OK && version == 1) {
    uint32_t unused;  // a second word of version 1, never used
    status = reader->read_u32(unused);
  }
  return status;
}

uint32_t ActiveSpanC::load_key(ChunkReaderC* reader) {
  auto* key = new TimeKeyC();
  const uint32_t status = key->load(reader);
  // The key is kept even when its load fails, so the span owns partly loaded keys.
  m_rKeys.push_back(key);
  return status;
}

TimeKeyC* ActiveSpanC::get_key(int index) const {
  return index >= 0 && index < get_key_count() ? m_rKeys[index] : nullptr;
}

void ActiveSpanC::delete_key(int index) {
  if (index < 0 || index >= get_key_count()) return;
  TimeKeyC* key = m_rKeys[index];
  m_rKeys.erase(m_rKeys.begin() + index);
  if (get_undo()) {
    get_undo()->add_removed(key);
  } else {
    key->release();
  }
}

int32_t ActiveSpanC::get_key_time(int index) const {
  const TimeKeyC* key = get_key(index);
  return key ? ticks_plus(key->get_time(), m_i32Offset) : 0;
}

void ActiveSpanC::move_key(int index, int32_t time) {
  TimeKeyC* key = get_key(index);
  if (!key) return;
  // For example, with offset 100, moving to 250 stores 150, and get_key_time then returns 250.
  key->set_time(ticks_minus(time, m_i32Offset));
  sort_keys();
}

TimeKeyC* ActiveSpanC::find_key(int32_t time) const {
  const int32_t local = ticks_minus(time, m_i32Offset);
  for (TimeKeyC* key : m_rKeys) {
    if (key->get_time() == local) return key;
  }
  return nullptr;
}

TimeKeyC* ActiveSpanC::add_key(int32_t time) {
  auto* key = new TimeKeyC();
  key->set_time(ticks_minus(time, m_i32Offset));
  m_rKeys.push_back(key);
  // The key is appended and the sort is stable, so a new key lands after any existing keys with
  // the same time.
  sort_keys();
  if (get_undo()) get_undo()->add_created(key);
  return key;
}

void ActiveSpanC::sort_keys() {
  std::stable_sort(m_rKeys.begin(), m_rKeys.end(),
                   [](const TimeKeyC* a, const TimeKeyC* b) { return a->get_time() < b->get_time(); });
}

bool ActiveSpanC::is_active(int32_t time) const {
  const int32_t local = ticks_minus(time, m_i32Offset);
  const size_t count = m_rKeys.size();
  // Writing the test as i + 1 < count avoids unsigned underflow on an empty list and leaves an
  // unpaired last key out. For example, keys 0, 10, 20 with offset 5: time 12 (local 7) is active,
  // and time 30 (local 25) is not.
  for (size_t i = 0; i + 1 < count; i += 2) {
    if (m_rKeys[i]->get_time() <= local && local < m_rKeys[i + 1]->get_time()) return true;
  }
  return false;
}
