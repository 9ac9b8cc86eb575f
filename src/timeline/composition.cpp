/*
 * Holds a production's layers, markers and timing, size and colour settings, and copies, saves and
 * loads them as nested chunks. copy_from and restore_from share copy_settings and differ only in
 * layers: copy_from makes clones parented here, while restore_from shares the other composition's
 * pointers. Layer ownership follows is_undo_copy through drop_children in the destructor and in
 * copy_from. save writes the header, extra and colour chunks, then one chunk per layer and per
 * marker. load takes chunks in any order through read_chunks and sorts the markers afterwards.
 */
#include "timeline/composition.h"

#include <algorithm>

#include "io/chunk_loop.h"
#include "io/chunk_writer.h"
#include "timeline/composition_walk.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

CompositionC::~CompositionC() { drop_children(m_rLayers, !is_undo_copy()); }

CompositionC* CompositionC::create() const { return new CompositionC(); }

void CompositionC::copy_settings(const CompositionC& o) {
  m_rMarkers = o.m_rMarkers;
  m_sName = o.m_sName;
  m_i32BeatsPerMinute = o.m_i32BeatsPerMinute;
  m_i32TimeParamB = o.m_i32TimeParamB;
  m_i32TimeParamA = o.m_i32TimeParamA;
  m_i32UnitsPerBeat = o.m_i32UnitsPerBeat;
  m_i32Length = o.m_i32Length;
  m_i32Width = o.m_i32Width;
  m_i32Height = o.m_i32Height;
  m_i32Extra = o.m_i32Extra;
  m_rLayoutColor = o.m_rLayoutColor;
}

void CompositionC::copy_from(const EditObjectC* other) {
  const auto* o = static_cast<const CompositionC*>(other);
  if (o == this) return;
  // Held layers are released only when this composition owns them.
  drop_children(m_rLayers, !is_undo_copy());
  copy_settings(*o);
  m_rLayers.reserve(o->m_rLayers.size());
  for (const TimelineLayerC* layer : o->m_rLayers) {
    if (!layer) continue;
    auto* copy = static_cast<TimelineLayerC*>(layer->clone());
    // Clones are re-parented to this composition instead of the source.
    copy->set_parent(this);
    m_rLayers.push_back(copy);
  }
}

void CompositionC::restore_from(const EditObjectC* other) {
  const auto* o = static_cast<const CompositionC*>(other);
  if (o == this) return;
  copy_settings(*o);
  // Shared layers are not re-parented, and the layers held before are not released.
  m_rLayers = o->m_rLayers;
}

uint32_t CompositionC::save(ChunkWriterC* writer) {
  writer->begin_chunk(COMPOSITION_HEADER_CHUNK, 1);
  writer->write_string(m_sName, 255);
  // The field order must match the order load_header reads.
  for (int32_t v : {m_i32Width, m_i32Height, m_i32Length, m_i32BeatsPerMinute, m_i32UnitsPerBeat, m_i32TimeParamA,
                    m_i32TimeParamB}) {
    writer->write_i32(v);
  }
  writer->end_chunk();
  writer->begin_chunk(COMPOSITION_EXTRA_CHUNK, 1);
  writer->write_i32(m_i32Extra);
  writer->end_chunk();
  writer->begin_chunk(COMPOSITION_COLOR_CHUNK, 1);
  for (float v : {m_rLayoutColor.r, m_rLayoutColor.g, m_rLayoutColor.b, m_rLayoutColor.a}) writer->write_f32(v);
  uint32_t status = writer->end_chunk();
  for (TimelineLayerC* layer : m_rLayers) {
    if (status != STATUS_OK) return status;
    // Null layers are skipped, so fewer layer chunks than layers can be written.
    if (!layer) continue;
    writer->begin_chunk(COMPOSITION_LAYER_CHUNK, 1);
    status = layer->save(writer);
    // A failing layer save returns before end_chunk is called for its chunk.
    if (status != STATUS_OK) return status;
    status = writer->end_chunk();
  }
  for (const TimeMarkerC& marker : m_rMarkers) {
    if (status != STATUS_OK) return status;
    writer->begin_chunk(COMPOSITION_MARKER_CHUNK, 1);
    writer->write_string(marker.m_sName, 255);
    writer->write_i32(marker.m_i32Time);
    status = writer->end_chunk();
  }
  return status;
}

uint32_t CompositionC::load(ChunkReaderC* reader) {
  const uint32_t status = read_chunks(reader, {
      {COMPOSITION_HEADER_CHUNK, {1}, [&](uint32_t) { return load_header(reader); }},
      {COMPOSITION_EXTRA_CHUNK, {1}, [&](uint32_t) { return reader->read_i32(m_i32Extra); }},
      {COMPOSITION_COLOR_CHUNK, {1}, [&](uint32_t) { return load_color(reader); }},
      {COMPOSITION_LAYER_CHUNK, {1}, [&](uint32_t) { return load_layer(reader); }, CHUNK_REPEATS},
      {COMPOSITION_MARKER_CHUNK, {1}, [&](uint32_t) { return load_marker(reader); }, CHUNK_REPEATS},
  });
  // On failure, the layers and markers read so far stay and the markers are not sorted.
  if (status != STATUS_OK) return status;
  // set_marker has already removed duplicate times, so the sort only puts the markers in time
  // order.
  std::stable_sort(m_rMarkers.begin(), m_rMarkers.end(),
                   [](const TimeMarkerC& a, const TimeMarkerC& b) { return a.m_i32Time < b.m_i32Time; });
  return STATUS_OK;
}

uint32_t CompositionC::load_color(ChunkReaderC* reader) {
  // The colour changes only when all four floats are read; otherwise the previous colour stays.
  float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const uint32_t status = reader->read(rgba, sizeof rgba);
  if (status == STATUS_OK) m_rLayoutColor = RgbaColorC(rgba[0], rgba[1], rgba[2], rgba[3]);
  return status;
}

uint32_t CompositionC::load_layer(ChunkReaderC* reader) {
  auto* layer = new TimelineLayerC(this);
  // A layer that stops early (a missing effect class) keeps what it loaded;
  // its result is deliberately not passed on.
  layer->load(reader);
  m_rLayers.push_back(layer);
  return STATUS_OK;
}

uint32_t CompositionC::load_header(ChunkReaderC* reader) {
  uint32_t status = reader->read_string(m_sName);
  for (int32_t* field : {&m_i32Width, &m_i32Height, &m_i32Length, &m_i32BeatsPerMinute, &m_i32UnitsPerBeat,
                         &m_i32TimeParamA, &m_i32TimeParamB}) {
    // Once a read fails, the later fields are not read and keep their previous values.
    if (status == STATUS_OK) status = reader->read_i32(*field);
  }
  return status;
}

uint32_t CompositionC::load_marker(ChunkReaderC* reader) {
  std::string name;
  int32_t time = 0;
  uint32_t status = reader->read_string(name);
  if (status == STATUS_OK) status = reader->read_i32(time);
  // A marker is added only when both its name and its time were read.
  if (status == STATUS_OK) set_marker(time, name.c_str());
  return status;
}

TimelineLayerC* CompositionC::get_layer(int index) const {
  return index >= 0 && index < get_layer_count() ? m_rLayers[index] : nullptr;
}

void CompositionC::set_marker(int32_t time, const char* name) {
  // The loop runs backwards so that erasing does not skip the next element. For example, times [5,
  // 10, 5] with time 5 become [10, 5(new)].
  for (size_t i = m_rMarkers.size(); i-- > 0;) {
    if (m_rMarkers[i].m_i32Time == time) m_rMarkers.erase(m_rMarkers.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A null name is stored as an empty string.
  m_rMarkers.push_back({time, name ? name : ""});
}

int CompositionC::initialize_effects(int reason, DeviceListC* devices, TimeBaseC* time_base) {
  for_each_effect(*this, [&](EffectC& effect) { effect.initialize(reason, devices, time_base); });
  // Returns the number of layers, not the number of effects visited.
  return get_layer_count();
}

void CompositionC::set_name(const char* name) { m_sName = name ? name : ""; }

const TimeMarkerC* CompositionC::get_marker(int index) const {
  return index >= 0 && index < get_marker_count() ? &m_rMarkers[index] : nullptr;
}

// There is no null check; a null layer is passed over by the walks and by save.
void CompositionC::add_layer(TimelineLayerC* layer) { m_rLayers.push_back(layer); }
