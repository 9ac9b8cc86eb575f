#include "asx/asx_mesh.h"

#include <algorithm>

#include "asx/asx_lists.h"
#include "io/chunk_loop.h"

namespace {

constexpr uint32_t CHUNK_VERTEX_INDICES = 0x1000;
constexpr uint32_t CHUNK_TEX_INDICES = 0x1001;
constexpr uint32_t CHUNK_VERTICES = 0x1002;
constexpr uint32_t CHUNK_TEX_VERTICES = 0x1003;
constexpr uint32_t CHUNK_SMOOTHING = 0x1004;
constexpr uint32_t CHUNK_COLOR_INDICES = 0x1005;
constexpr uint32_t CHUNK_COLOR_VERTICES = 0x1006;

template <class T>
void write_list_chunk(ChunkWriterC* writer, uint32_t id, const std::vector<T>& items) {
  writer->begin_chunk(id, 1);
  asx_lists::write_list(writer, items);
  writer->end_chunk();
}

// Up to this many faces at one vertex, each face's normal sums the others'
// pairwise in index order; past it, per distinct mask (the same sums up to
// rounding).
constexpr size_t SMOOTH_PAIRWISE_FACES = 256;

// The faces at one vertex summed per distinct smoothing mask first, so each
// face adds the sums of the masks sharing a bit with its own: the cost is the
// square of the distinct masks, not of the faces (a fan of many faces round
// one vertex).
void smooth_by_mask(const std::vector<int32_t>& masks, const std::vector<Vec3C>& normals, std::vector<Vec3C>& sums) {
  std::vector<int32_t> distinct = masks;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const auto slot = [&](int32_t mask) {
    return static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), mask) - distinct.begin());
  };
  std::vector<Vec3C> per_mask(distinct.size());
  for (size_t a = 0; a < masks.size(); ++a) per_mask[slot(masks[a])] += normals[a];
  std::vector<Vec3C> shared(distinct.size());
  for (size_t i = 0; i < distinct.size(); ++i) {
    for (size_t j = 0; j < distinct.size(); ++j)
      if ((distinct[i] & distinct[j]) != 0) shared[i] += per_mask[j];
  }
  sums.resize(masks.size());
  for (size_t a = 0; a < masks.size(); ++a) sums[a] = normals[a] + shared[slot(masks[a])];
}

// Indices grouped by the vertex they name, each group in index order, so
// the sums run in the same order as a scan over all indices would, without
// its quadratic cost. Indices of listed vertices are bucketed in one pass;
// the few naming no vertex are sorted by what they name.
std::vector<uint32_t> indices_by_vertex(const std::vector<int32_t>& vertex_indices, size_t n, size_t vertices) {
  std::vector<uint32_t> starts(vertices + 1, 0);
  std::vector<uint32_t> stray;
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = vertex_indices[i];
    if (v >= 0 && static_cast<size_t>(v) < vertices) {
      ++starts[static_cast<size_t>(v) + 1];
    } else {
      stray.push_back(static_cast<uint32_t>(i));
    }
  }
  for (size_t v = 0; v < vertices; ++v) starts[v + 1] += starts[v];
  const size_t bucketed = starts[vertices];
  std::vector<uint32_t> order(n);
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = vertex_indices[i];
    if (v >= 0 && static_cast<size_t>(v) < vertices) order[next[static_cast<size_t>(v)]++] = static_cast<uint32_t>(i);
  }
  std::stable_sort(stray.begin(), stray.end(),
                   [&](uint32_t a, uint32_t b) { return vertex_indices[a] < vertex_indices[b]; });
  std::copy(stray.begin(), stray.end(), order.begin() + static_cast<std::ptrdiff_t>(bucketed));
  return order;
}

// The smoothed sum for each face at one vertex: its own normal plus those of
// the faces sharing a smoothing group with it.
void smooth_at_vertex(const std::vector<int32_t>& masks, const std::vector<Vec3C>& normals, std::vector<Vec3C>& sums) {
  const size_t k = masks.size();
  if (k > SMOOTH_PAIRWISE_FACES) {
    smooth_by_mask(masks, normals, sums);
    return;
  }
  // Each sum still adds its terms in index order; running the sums side by
  // side only lets them proceed without waiting on one another.
  sums.assign(normals.begin(), normals.end());
  for (size_t b = 0; b < k; ++b) {
    for (size_t a = 0; a < k; ++a)
      if ((masks[b] & masks[a]) != 0) sums[a] += normals[b];
  }
}

}  // namespace

void AsxMeshC::compute_normals() {
  const int faces = get_face_count();
  const size_t n = static_cast<size_t>(faces) * 3;
  m_rFaceNormals.resize(static_cast<size_t>(faces));
  for (size_t f = 0; f < static_cast<size_t>(faces); ++f) {
    const Vec3C p0 = get_vertex(m_rVertexIndices[3 * f]);
    const Vec3C p1 = get_vertex(m_rVertexIndices[3 * f + 1]);
    const Vec3C p2 = get_vertex(m_rVertexIndices[3 * f + 2]);
    m_rFaceNormals[f] = (p1 - p0).cross(p2 - p0).normalized();
  }
  const std::vector<uint32_t> order = indices_by_vertex(m_rVertexIndices, n, m_rVertices.size());

  // Faces have as many masks as they have normals only when the mesh has
  // smoothing groups; get_smoothing_group answers for the others.
  m_rIndexNormals.resize(n);
  std::vector<int32_t> masks;
  std::vector<Vec3C> normals;
  std::vector<Vec3C> sums;
  for (size_t start = 0; start < n;) {
    const int32_t vertex = m_rVertexIndices[order[start]];
    size_t end = start + 1;
    while (end < n && m_rVertexIndices[order[end]] == vertex) ++end;
    masks.clear();
    normals.clear();
    for (size_t a = start; a < end; ++a) {
      const int face = static_cast<int>(order[a] / 3);
      masks.push_back(get_smoothing_group(face));
      normals.push_back(m_rFaceNormals[static_cast<size_t>(face)]);
    }
    smooth_at_vertex(masks, normals, sums);
    for (size_t a = 0; a < end - start; ++a) m_rIndexNormals[order[start + a]] = sums[a].normalized();
    start = end;
  }
}

uint32_t AsxMeshC::save(ChunkWriterC* writer) const {
  write_list_chunk(writer, CHUNK_VERTEX_INDICES, m_rVertexIndices);
  write_list_chunk(writer, CHUNK_TEX_INDICES, m_rTexVertexIndices);
  write_list_chunk(writer, CHUNK_VERTICES, m_rVertices);
  write_list_chunk(writer, CHUNK_TEX_VERTICES, m_rTexVertices);
  write_list_chunk(writer, CHUNK_SMOOTHING, m_rSmoothingGroups);
  if (!m_rColorVertexIndices.empty()) write_list_chunk(writer, CHUNK_COLOR_INDICES, m_rColorVertexIndices);
  write_list_chunk(writer, CHUNK_COLOR_VERTICES, m_rColorVertices);
  return writer->get_status();
}

uint32_t AsxMeshC::load(ChunkReaderC* reader) {
  const auto list = [reader](auto& items) {
    return [reader, &items](uint32_t) { return asx_lists::read_list(reader, reader->get_chunk_size(), 0, items); };
  };
  auto vertex_indices = list(m_rVertexIndices);
  auto tex_indices = list(m_rTexVertexIndices);
  auto vertices = list(m_rVertices);
  auto tex_vertices = list(m_rTexVertices);
  auto smoothing = list(m_rSmoothingGroups);
  auto color_indices = list(m_rColorVertexIndices);
  auto color_vertices = list(m_rColorVertices);
  const uint32_t status = read_chunks(reader, {{CHUNK_VERTEX_INDICES, {1}, vertex_indices},
                                               {CHUNK_TEX_INDICES, {1}, tex_indices},
                                               {CHUNK_VERTICES, {1}, vertices},
                                               {CHUNK_TEX_VERTICES, {1}, tex_vertices},
                                               {CHUNK_SMOOTHING, {1}, smoothing},
                                               {CHUNK_COLOR_INDICES, {1}, color_indices},
                                               {CHUNK_COLOR_VERTICES, {1}, color_vertices}});
  compute_normals();
  return status;
}

uint32_t AsxMeshC::load_embedded(ChunkReaderC* reader, uint32_t version) {
  const uint32_t payload = reader->get_chunk_size();
  uint32_t used = 0;
  uint32_t status = STATUS_OK;
  // Each list's count is checked against what the chunk has left after the
  // lists before it.
  const auto next = [&](auto& items) {
    if (status != STATUS_OK) return;
    status = asx_lists::read_list(reader, payload, used, items);
    using T = typename std::remove_reference_t<decltype(items)>::value_type;
    used += 4 + static_cast<uint32_t>(items.size()) * asx_lists::stored_size<T>();
  };
  next(m_rVertexIndices);
  next(m_rTexVertexIndices);
  next(m_rVertices);
  if (version == 1) {
    std::vector<Vec3C> stored_normals;  // replaced by computed ones
    next(stored_normals);
  }
  next(m_rTexVertices);
  if (version >= 3) next(m_rSmoothingGroups);
  compute_normals();
  return status;
}

uint32_t AsxMeshC::load_colors(ChunkReaderC* reader) {
  const uint32_t payload = reader->get_chunk_size();
  uint32_t status = asx_lists::read_list(reader, payload, 0, m_rColorVertexIndices);
  if (status != STATUS_OK) return status;
  const uint32_t used = 4 + static_cast<uint32_t>(m_rColorVertexIndices.size()) * 4;
  return asx_lists::read_list(reader, payload, used, m_rColorVertices);
}
