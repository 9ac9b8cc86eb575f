/*
 * Sizes a flat float buffer for one of four OpenGL interleaved layouts, fills it per mesh vertex
 * index and draws it. build() or build_for_mesh() comes first: fill_from_mesh(), vertex() and the
 * position accessors rely on the count and floats per vertex it sets, and the layout flags are
 * read back from that float count.
 */
#include "asx/asx_vertex_array.h"

#include <GL/gl.h>

#include "asx/asx_mesh.h"

void AsxVertexArrayC::build(uint32_t format, uint32_t primitive, int vertices, int floats) {
  m_bBuilt = true;
  m_ui32Format = format;
  m_ui32Primitive = primitive;
  // A negative count becomes an empty array, still marked built.
  m_i32Count = vertices > 0 ? vertices : 0;
  m_i32Floats = floats;
  m_rData.assign(static_cast<size_t>(m_i32Count) * static_cast<size_t>(floats), 0.0f);
}

void AsxVertexArrayC::build_for_mesh(const AsxMeshC& mesh) {
  const bool tex = mesh.get_tex_vertex_count() > 0;
  const bool color = mesh.get_color_vertex_count() > 0;
  if (tex && color) {
    build(GL_T2F_C4F_N3F_V3F, GL_TRIANGLES, mesh.get_index_count(), FLOATS_T2F_C4F_N3F_V3F);
  } else if (tex) {
    build(GL_T2F_N3F_V3F, GL_TRIANGLES, mesh.get_index_count(), FLOATS_T2F_N3F_V3F);
  } else if (color) {
    build(GL_C4F_N3F_V3F, GL_TRIANGLES, mesh.get_index_count(), FLOATS_C4F_N3F_V3F);
  } else {
    build(GL_N3F_V3F, GL_TRIANGLES, mesh.get_index_count(), FLOATS_N3F_V3F);
  }
}

void AsxVertexArrayC::fill_from_mesh(const AsxMeshC& mesh) {
  // A mesh that shrank since build leaves the trailing vertices as they were.
  const int n = mesh.get_index_count() < m_i32Count ? mesh.get_index_count() : m_i32Count;
  const bool tex = has_tex_coords();
  const bool color = has_colors();
  for (int i = 0; i < n; ++i) {
    float* v = vertex(i);
    if (tex) {
      const Vec2C uv = mesh.get_tex_vertex(mesh.get_tex_vertex_index(i));
      *v++ = uv.x;
      *v++ = uv.y;
    }
    if (color) {
      const RgbaColorC c = mesh.get_color_vertex(mesh.get_color_vertex_index(i));
      *v++ = c.r;
      *v++ = c.g;
      *v++ = c.b;
      *v++ = c.a;
    }
    const Vec3C normal = mesh.get_index_normal(i);
    const Vec3C p = mesh.get_vertex(mesh.get_vertex_index(i));
    for (float f : {normal.x, normal.y, normal.z, p.x, p.y, p.z}) *v++ = f;
  }
}

void AsxVertexArrayC::release() {
  m_bBuilt = false;
  m_i32Count = 0;
  m_rData.clear();
  // shrink_to_fit gives the memory back; format and floats per vertex stay as built.
  m_rData.shrink_to_fit();
}

float* AsxVertexArrayC::vertex(int i) {
  return i >= 0 && i < m_i32Count ? m_rData.data() + static_cast<size_t>(i) * static_cast<size_t>(m_i32Floats)
                                  : nullptr;
}

const float* AsxVertexArrayC::vertex(int i) const { return const_cast<AsxVertexArrayC*>(this)->vertex(i); }

Vec3C AsxVertexArrayC::get_position(int i) const {
  const float* v = vertex(i);
  // With 12 floats, vertex 2 starts at float 24 of the buffer and its position is floats 33 to 35.
  return v ? Vec3C(v[m_i32Floats - 3], v[m_i32Floats - 2], v[m_i32Floats - 1]) : Vec3C();
}

void AsxVertexArrayC::set_position(int i, const Vec3C& p) {
  if (float* v = vertex(i)) {
    v[m_i32Floats - 3] = p.x;
    v[m_i32Floats - 2] = p.y;
    v[m_i32Floats - 1] = p.z;
  }
}

void AsxVertexArrayC::draw() const {
  if (!m_bBuilt || m_i32Count == 0) return;
  // The array outlives no draw: the pointers must not stay behind in the
  // client state for someone else's glDrawArrays.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  // Stride 0 lets GL take the stride from the format, which matches the tightly packed layout
  // here.
  glInterleavedArrays(m_ui32Format, 0, m_rData.data());
  glDrawArrays(m_ui32Primitive, 0, m_i32Count);
  glPopClientAttrib();
}
