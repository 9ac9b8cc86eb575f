/*
 * Implements the key list, chunk storage and spline evaluation shared by all tracks. Keys live in
 * m_rKeys as owned pointers kept sorted by time. load sorts them and then calls prepare_loaded, so
 * derived tracks can compute tangents. For vector and float tracks, prepare fills each key's in
 * and out tangents from its neighbours, and evaluate_array finds the segment for a time and blends
 * between its keys.
 */
#include "asx/asx_track.h"

#include <algorithm>
#include <cmath>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"

// ---- shared key list and storage --------------------------------------------

template <class KeyT>
void AsxTrackC<KeyT>::remove_key(int i) {
  // Only an index for which get_key answers a key is erased.
  if (get_key(i)) m_rKeys.erase(m_rKeys.begin() + i);
}

template <class KeyT>
KeyT* AsxTrackC<KeyT>::add_key() {
  // The key is appended unsorted; sort_keys must run before evaluation relies on time order.
  m_rKeys.push_back(std::make_unique<KeyT>());
  return m_rKeys.back().get();
}

template <class KeyT>
void AsxTrackC<KeyT>::sort_keys() {
  // A stable sort keeps keys that share a time in the order they were added or loaded.
  std::stable_sort(m_rKeys.begin(), m_rKeys.end(),
                   [](const auto& a, const auto& b) { return a->get_time() < b->get_time(); });
}

template <class KeyT>
uint32_t AsxTrackC<KeyT>::save(ChunkWriterC* writer) const {
  writer->begin_chunk(ASX_TRACK_CHUNK_HEAD, 1);
  // Only the low byte of each code is stored.
  writer->write_u8(static_cast<uint8_t>(m_i32Interp));
  writer->write_u8(static_cast<uint8_t>(m_i32ExtendBefore));
  writer->write_u8(static_cast<uint8_t>(m_i32ExtendAfter));
  writer->end_chunk();
  for (const auto& key : m_rKeys) {
    writer->begin_chunk(ASX_TRACK_CHUNK_KEY, 1);
    key->save(writer);
    writer->end_chunk();
  }
  return writer->get_status();
}

template <class KeyT>
uint32_t AsxTrackC<KeyT>::load(ChunkReaderC* reader) {
  // The head chunk is read at version 1 only, while key chunks may repeat, one key each.
  const uint32_t status = read_chunks(
      reader, {{ASX_TRACK_CHUNK_HEAD, {1},
                [&](uint32_t) {
                  uint8_t codes[3] = {};
                  if (reader->read(codes, 3) != STATUS_OK) return reader->get_status();
                  m_i32Interp = codes[0];
                  m_i32ExtendBefore = codes[1];
                  m_i32ExtendAfter = codes[2];
                  return STATUS_OK;
                }},
               {ASX_TRACK_CHUNK_KEY, {1}, [&](uint32_t) {
                  auto key = std::make_unique<KeyT>();
                  const uint32_t result = key->load(reader, reader->get_chunk_size());
                  // A key that fails to load is discarded rather than kept half-read.
                  if (result == STATUS_OK) m_rKeys.push_back(std::move(key));
                  return result;
                },
                CHUNK_REPEATS}});
  // Sorting and preparing run even when a chunk failed, so the keys that did load are still
  // usable.
  sort_keys();
  prepare_loaded();
  return status;
}

// The templates are defined in this file, so each key type's track is instantiated here.
template class AsxTrackC<AsxVectorKeyC>;
template class AsxTrackC<AsxFloatKeyC>;
template class AsxTrackC<AsxRotKeyC>;
template class AsxTrackC<AsxMorphKeyC>;

// ---- vector and float tracks -------------------------------------------------

namespace {

// Keys whose neighbours share a time would divide by a zero span; they are
// scaled as keys without a place between neighbours instead.
TcbSpanC finite_span(const TcbSpanC& span) {
  if (std::isfinite(span.m_f32In) && std::isfinite(span.m_f32Out)) return span;
  return {1.0f, 1.0f};
}

}  // namespace

template <class KeyT>
void AsxValueTrackC<KeyT>::key_tangents(int prev, int key, int next) {
  const auto& keys = this->m_rKeys;
  KeyT& k = *keys[static_cast<size_t>(key)];
  // Taken in 64 bits: with a last time of INT32_MAX and a first time of -1, the difference would
  // overflow int32.
  const int64_t period = static_cast<int64_t>(this->get_last_time()) - this->get_first_time();
  const TcbSpanC span = finite_span(tcb_span(keys[static_cast<size_t>(prev)]->get_time(), k.get_time(),
                                             keys[static_cast<size_t>(next)]->get_time(), period,
                                             k.get_continuity()));
  // Writes N components of this key's in and out tangents from the previous, current and next key
  // values.
  tcb_tangents(tcb_weights(span, k.get_tension(), k.get_continuity(), k.get_bias()),
               keys[static_cast<size_t>(prev)]->get_value_array(), k.get_value_array(),
               keys[static_cast<size_t>(next)]->get_value_array(), N, k.get_in_tangent_array(),
               k.get_out_tangent_array());
}

template <class KeyT>
void AsxValueTrackC<KeyT>::prepare() {
  auto& keys = this->m_rKeys;
  const int n = this->get_key_count();
  // Non-TCB tracks clear the tangents, so the linear or held paths never read stale ones.
  if (this->m_i32Interp != INTERP_TCB) {
    for (auto& key : keys) {
      std::fill_n(key->get_in_tangent_array(), N, 0.0f);
      std::fill_n(key->get_out_tangent_array(), N, 0.0f);
    }
    return;
  }
  if (n < 2) return;
  KeyT& first = *keys.front();
  KeyT& last = *keys.back();
  if (n == 2) {
    // Two keys share one chord: each end key's tangent comes from both values, scaled by that
    // key's own tension.
    chord_tangent(first.get_tension(), first.get_value_array(), last.get_value_array(), N,
                  first.get_out_tangent_array());
    chord_tangent(last.get_tension(), first.get_value_array(), last.get_value_array(), N,
                  last.get_in_tangent_array());
    return;
  }
  // Interior keys are done first, because the non-repeating end tangents below read keys[1] and
  // keys[n-2].
  for (int i = 1; i <= n - 2; ++i) key_tangents(i - 1, i, i + 1);
  if (this->m_i32ExtendBefore == EXTEND_REPEAT_SMOOTH) {
    // Repeating smoothly, the first key takes key n-2 as its previous neighbour and key 1 as its
    // next, treating the last key as the first again. For example, with four keys, key 0 uses keys
    // 2 and 1.
    key_tangents(n - 2, 0, 1);
  } else {
    end_tangent(first.get_tension(), first.get_value_array(), keys[1]->get_value_array(),
                keys[1]->get_in_tangent_array(), N, first.get_out_tangent_array());
  }
  if (this->m_i32ExtendAfter == EXTEND_REPEAT_SMOOTH) {
    // Key n-1 gets the same neighbours, 2 and 1 in the four-key example.
    key_tangents(n - 2, n - 1, 1);
  } else {
    const KeyT& before = *keys[static_cast<size_t>(n - 2)];
    end_tangent(last.get_tension(), before.get_value_array(), last.get_value_array(),
                before.get_out_tangent_array(), N, last.get_in_tangent_array());
  }
}

template <class KeyT>
void AsxValueTrackC<KeyT>::evaluate_array(float* out, int32_t time) const {
  const auto& keys = this->m_rKeys;
  // With no keys every component is 0.
  if (keys.empty()) {
    std::fill_n(out, N, 0.0f);
    return;
  }
  const AsxSegmentC segment = keys.size() == 1 ? AsxSegmentC{false, 0, 0.0f}
                                               : locate_segment(keys, this->m_i32ExtendBefore,
                                                                this->m_i32ExtendAfter, time);
  // Before or after the keys, or with a single key, the segment's key value is copied as it
  // stands.
  if (!segment.m_bInside) {
    std::copy_n(keys[static_cast<size_t>(segment.m_iKey)]->get_value_array(), N, out);
    return;
  }
  const KeyT& k0 = *keys[static_cast<size_t>(segment.m_iKey - 1)];
  const KeyT& k1 = *keys[static_cast<size_t>(segment.m_iKey)];
  if (this->m_i32Interp == INTERP_LINEAR) {
    linear_blend(k0.get_value_array(), k1.get_value_array(), segment.m_f32U, N, out);
    return;
  }
  // TCB segments use the Hermite basis at u, with k0's out tangent and k1's in tangent.
  hermite_blend(hermite_basis(segment.m_f32U), k0.get_value_array(), k1.get_value_array(),
                k0.get_out_tangent_array(), k1.get_in_tangent_array(), N, out);
}

template class AsxValueTrackC<AsxVectorKeyC>;
template class AsxValueTrackC<AsxFloatKeyC>;
