#pragma once
// An object's interleaved vertex array: one vertex per vertex index of its
// mesh (nothing shared between faces), laid out as OpenGL's interleaved
// formats want it, texture coordinate, colour, normal, position, in that
// order, each part present only when the format has it. Filled in plain
// code; only draw() touches GL.
#include <cstdint>
#include <vector>

#include "math/vec.h"

class AsxMeshC;

class AsxVertexArrayC {
 public:
  // Floats per vertex of the four layouts (24, 32, 40 and 48 bytes).
  static constexpr int FLOATS_N3F_V3F = 6;
  static constexpr int FLOATS_T2F_N3F_V3F = 8;
  static constexpr int FLOATS_C4F_N3F_V3F = 10;
  static constexpr int FLOATS_T2F_C4F_N3F_V3F = 12;

  // Sizes the array for `vertices` vertices of `floats` floats each, drawn
  // as `primitive` from the GL interleaved `format`; contents zero.
  void build(uint32_t format, uint32_t primitive, int vertices, int floats);
  // The layout a mesh's texture and colour vertices call for, one vertex per
  // vertex index, triangles.
  void build_for_mesh(const AsxMeshC& mesh);
  // Writes every vertex index of the mesh in order: texture vertex, colour
  // vertex, index normal, position, as far as the layout has them. A mesh
  // that changed size since build writes only what fits.
  void fill_from_mesh(const AsxMeshC& mesh);
  void release();

  bool exists() const { return m_bBuilt; }
  uint32_t get_format() const { return m_ui32Format; }
  uint32_t get_primitive() const { return m_ui32Primitive; }
  int get_count() const { return m_i32Count; }
  int get_floats_per_vertex() const { return m_i32Floats; }
  int get_stride_bytes() const { return m_i32Floats * 4; }
  bool has_tex_coords() const { return m_i32Floats == FLOATS_T2F_N3F_V3F || m_i32Floats == FLOATS_T2F_C4F_N3F_V3F; }
  bool has_colors() const { return m_i32Floats == FLOATS_C4F_N3F_V3F || m_i32Floats == FLOATS_T2F_C4F_N3F_V3F; }
  // Vertex i's floats (null outside the array).
  float* vertex(int i);
  const float* vertex(int i) const;
  // The position is always the last three floats of a vertex.
  Vec3C get_position(int i) const;
  void set_position(int i, const Vec3C& p);

  // glInterleavedArrays and glDrawArrays; client array state is restored.
  void draw() const;

 private:
  bool m_bBuilt = false;
  uint32_t m_ui32Format = 0;
  uint32_t m_ui32Primitive = 0;
  int m_i32Count = 0;
  int m_i32Floats = 0;
  std::vector<float> m_rData;
};
