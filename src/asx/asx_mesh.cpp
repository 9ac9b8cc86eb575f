#include "asx/asx_mesh.h"

#include <algorithm>
#include <numeric>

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

}  // namespace

void AsxMeshC::compute_normals() {
  const int faces = get_face_count();
  m_rFaceNormals.assign(static_cast<size_t>(faces), Vec3C());
  for (int f = 0; f < faces; ++f) {
    const Vec3C p0 = get_vertex(m_rVertexIndices[static_cast<size_t>(3 * f)]);
    const Vec3C p1 = get_vertex(m_rVertexIndices[static_cast<size_t>(3 * f + 1)]);
    const Vec3C p2 = get_vertex(m_rVertexIndices[static_cast<size_t>(3 * f + 2)]);
    m_rFaceNormals[static_cast<size_t>(f)] = (p1 - p0).cross(p2 - p0).normalized();
  }
  // Indices grouped by the vertex they name, each group in index order, so
  // the sums run in the same order as a scan over all indices would, without
  // its quadratic cost.
  const int n = faces * 3;
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return m_rVertexIndices[static_cast<size_t>(a)] < m_rVertexIndices[static_cast<size_t>(b)]; });
  m_rIndexNormals.assign(static_cast<size_t>(n), Vec3C());
  for (int start = 0; start < n;) {
    const int32_t vertex = m_rVertexIndices[static_cast<size_t>(order[static_cast<size_t>(start)])];
    int end = start;
    while (end < n && m_rVertexIndices[static_cast<size_t>(order[static_cast<size_t>(end)])] == vertex) ++end;
    for (int a = start; a < end; ++a) {
      const int i = order[static_cast<size_t>(a)];
      const int32_t mask = get_smoothing_group(i / 3);
      Vec3C sum = m_rFaceNormals[static_cast<size_t>(i / 3)];
      for (int b = start; b < end; ++b) {
        const int j = order[static_cast<size_t>(b)];
        if ((get_smoothing_group(j / 3) & mask) != 0) sum += m_rFaceNormals[static_cast<size_t>(j / 3)];
      }
      m_rIndexNormals[static_cast<size_t>(i)] = sum.normalized();
    }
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
