#pragma once
// Mesh of a scene: faces as triples of indices into the vertices (and into
// the texture and colour vertices), a smoothing-group mask per face, and the
// normals derived from them. Meshes are shared by index between nodes.
//
// Indices are kept as stored and checked where used: an index outside its
// list reads as a zero vertex, and getters out of range answer zeros.
#include <cstdint>
#include <vector>

#include "math/color.h"
#include "math/vec.h"

class ChunkReaderC;
class ChunkWriterC;

constexpr int ASX_TYPE_MESH = 0x6000;

class AsxMeshC {
 public:
  virtual ~AsxMeshC() = default;
  virtual int get_type() const { return ASX_TYPE_MESH; }

  void add_vertex_index(int32_t i) { m_rVertexIndices.push_back(i); }
  void add_vertex(const Vec3C& v) { m_rVertices.push_back(v); }
  void add_index_normal(const Vec3C& n) { m_rIndexNormals.push_back(n); }
  void add_face_normal(const Vec3C& n) { m_rFaceNormals.push_back(n); }
  void add_tex_vertex_index(int32_t i) { m_rTexVertexIndices.push_back(i); }
  void add_tex_vertex(const Vec2C& uv) { m_rTexVertices.push_back(uv); }
  void add_color_vertex_index(int32_t i) { m_rColorVertexIndices.push_back(i); }
  void add_color_vertex(const RgbaColorC& c) { m_rColorVertices.push_back(c); }
  void add_smoothing_group(int32_t mask) { m_rSmoothingGroups.push_back(mask); }

  int get_index_count() const { return size_of(m_rVertexIndices); }
  int get_tex_index_count() const { return size_of(m_rTexVertexIndices); }
  int get_color_index_count() const { return size_of(m_rColorVertexIndices); }
  int get_vertex_count() const { return size_of(m_rVertices); }
  int get_index_normal_count() const { return size_of(m_rIndexNormals); }
  int get_face_normal_count() const { return size_of(m_rFaceNormals); }
  int get_tex_vertex_count() const { return size_of(m_rTexVertices); }
  int get_color_vertex_count() const { return size_of(m_rColorVertices); }
  int get_smoothing_group_count() const { return size_of(m_rSmoothingGroups); }
  // Faces are whole index triples.
  int get_face_count() const { return get_index_count() / 3; }

  int32_t get_vertex_index(int i) const { return at(m_rVertexIndices, i); }
  int32_t get_tex_vertex_index(int i) const { return at(m_rTexVertexIndices, i); }
  int32_t get_color_vertex_index(int i) const { return at(m_rColorVertexIndices, i); }
  // -1 (every group) when the mesh has no smoothing groups at all.
  int32_t get_smoothing_group(int face) const {
    return m_rSmoothingGroups.empty() ? -1 : at(m_rSmoothingGroups, face);
  }
  Vec3C get_vertex(int j) const { return at(m_rVertices, j); }
  Vec3C get_index_normal(int i) const { return at(m_rIndexNormals, i); }
  Vec3C get_face_normal(int f) const { return at(m_rFaceNormals, f); }
  Vec2C get_tex_vertex(int j) const { return at(m_rTexVertices, j); }
  RgbaColorC get_color_vertex(int j) const { return at(m_rColorVertices, j); }

  // The vertex list itself, for morph tracks that rewrite the positions.
  std::vector<Vec3C>& get_vertices() { return m_rVertices; }

  // Face normals, then per vertex index the normal smoothed over the faces
  // at the same vertex that share a smoothing group with its face (its own
  // face counted once more); a face of mask 0 keeps its face normal.
  void compute_normals();

  // 0x1000..0x1006, version 1; colour-vertex indices only when there are any.
  uint32_t save(ChunkWriterC* writer) const;
  // Replaces the lists it finds, then computes the normals.
  uint32_t load(ChunkReaderC* reader);
  // The mesh an object chunk of older files holds (payload of a chunk of
  // `version` 1 to 3): counted vertex indices, texture-vertex indices,
  // vertices, then version 1 index normals and texture vertices, versions 2
  // and 3 texture vertices, version 3 smoothing groups. Normals are computed.
  uint32_t load_embedded(ChunkReaderC* reader, uint32_t version);
  // Counted colour-vertex indices and colour vertices (alpha 1), as older
  // object chunks hold them for their mesh.
  uint32_t load_colors(ChunkReaderC* reader);

 private:
  template <class T>
  static int size_of(const std::vector<T>& v) {
    return static_cast<int>(v.size());
  }
  template <class T>
  static T at(const std::vector<T>& v, int i) {
    return i >= 0 && i < size_of(v) ? v[static_cast<size_t>(i)] : T{};
  }

  std::vector<int32_t> m_rVertexIndices;
  std::vector<int32_t> m_rTexVertexIndices;
  std::vector<int32_t> m_rColorVertexIndices;
  std::vector<int32_t> m_rSmoothingGroups;
  std::vector<Vec3C> m_rVertices;
  std::vector<Vec3C> m_rIndexNormals;
  std::vector<Vec3C> m_rFaceNormals;
  std::vector<Vec2C> m_rTexVertices;
  std::vector<RgbaColorC> m_rColorVertices;
};
