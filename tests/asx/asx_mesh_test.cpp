#include "asx/asx_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "asx_test_support.h"

namespace {

// Two triangles folded along the edge v0-v2: one in the z = 0 plane facing
// +z, the other in the x = 0 plane facing -x.
AsxMeshC folded(std::initializer_list<int32_t> groups) {
  AsxMeshC mesh;
  for (const Vec3C& v : {Vec3C(0, 0, 0), Vec3C(1, 0, 0), Vec3C(0, 1, 0), Vec3C(0, 0, -1)}) mesh.add_vertex(v);
  for (int32_t i : {0, 1, 2}) mesh.add_vertex_index(i);
  for (int32_t i : {0, 2, 3}) mesh.add_vertex_index(i);
  for (int32_t g : groups) mesh.add_smoothing_group(g);
  mesh.compute_normals();
  return mesh;
}

void expect_vec(const Vec3C& got, const Vec3C& expected) {
  EXPECT_NEAR(got.x, expected.x, 1e-6f);
  EXPECT_NEAR(got.y, expected.y, 1e-6f);
  EXPECT_NEAR(got.z, expected.z, 1e-6f);
}

TEST(AsxMesh, NormalsBySmoothingGroup) {
  // Index 0 belongs to the first face, which counts once more: 2·(0, 0, 1) + (-1, 0, 0).
  const float r = 1.0f / std::sqrt(5.0f);
  struct CaseC {
    const char* name;
    std::initializer_list<int32_t> groups;
    Vec3C shared;    // index normal at a vertex both faces use (index 0)
    Vec3C unshared;  // at vertex 1, used by the first face only
  };
  const CaseC cases[] = {
      {"no groups: fully smoothed", {}, {-r, 0, 2 * r}, {0, 0, 1}},
      {"one group", {1, 1}, {-r, 0, 2 * r}, {0, 0, 1}},
      {"disjoint groups", {1, 2}, {0, 0, 1}, {0, 0, 1}},
      {"mask 0 keeps the face normal", {0, 1}, {0, 0, 1}, {0, 0, 1}},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.name);
    const AsxMeshC mesh = folded(c.groups);
    ASSERT_EQ(mesh.get_face_normal_count(), 2);
    expect_vec(mesh.get_face_normal(0), {0, 0, 1});
    expect_vec(mesh.get_face_normal(1), {-1, 0, 0});
    ASSERT_EQ(mesh.get_index_normal_count(), 6);
    expect_vec(mesh.get_index_normal(0), c.shared);
    expect_vec(mesh.get_index_normal(1), c.unshared);
  }
  EXPECT_EQ(folded({}).get_smoothing_group(0), -1);
  EXPECT_EQ(folded({4, 8}).get_smoothing_group(1), 8);
}

// A face with an index outside the vertices, or of zero area, gets a zero
// face normal, never a read outside the list.
TEST(AsxMesh, BadFacesGiveZeroNormals) {
  AsxMeshC mesh;
  mesh.add_vertex({0, 0, 0});
  mesh.add_vertex({1, 0, 0});
  for (int32_t i : {0, 1, 99, 0, 1, -5, 0, 0, 1}) mesh.add_vertex_index(i);
  mesh.add_vertex_index(1);  // an incomplete face is no face
  mesh.compute_normals();
  EXPECT_EQ(mesh.get_face_count(), 3);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh.get_face_normal(f), Vec3C()) << f;
  EXPECT_EQ(mesh.get_vertex(99), Vec3C());
  EXPECT_EQ(mesh.get_vertex_index(10), 0);
}

TEST(AsxMesh, StorageRoundTrip) {
  AsxMeshC mesh = folded({1, 3});
  mesh.add_tex_vertex({0.5f, 0.25f});
  for (int32_t i : {0, 0, 0}) mesh.add_tex_vertex_index(i);
  mesh.add_color_vertex({0.1f, 0.2f, 0.3f, 0.5f});
  const std::vector<uint8_t> saved = asx_saved_bytes(mesh);
  AsxMeshC loaded;
  AsxChunkSourceC source(saved);
  ASSERT_EQ(source.load(loaded), STATUS_OK);
  EXPECT_EQ(loaded.get_index_count(), 6);
  EXPECT_EQ(loaded.get_vertex(3), Vec3C(0, 0, -1));
  EXPECT_EQ(loaded.get_tex_vertex(0).x, 0.5f);
  EXPECT_EQ(loaded.get_smoothing_group(1), 3);
  EXPECT_EQ(loaded.get_color_index_count(), 0);
  EXPECT_EQ(loaded.get_color_vertex(0), RgbaColorC(0.1f, 0.2f, 0.3f, 1.0f));  // alpha is not stored
  ASSERT_EQ(loaded.get_index_normal_count(), 6);  // computed on load
  expect_vec(loaded.get_index_normal(0), mesh.get_index_normal(0));
  EXPECT_EQ(asx_saved_bytes(loaded), saved);
  // Colour-vertex indices are written only when there are some.
  const ByteBuilderC no_colors = ByteBuilderC().chunk(0x1005, 1, ByteBuilderC().u32(0));
  EXPECT_EQ(std::search(saved.begin(), saved.end(), no_colors.bytes().begin(), no_colors.bytes().end()), saved.end());
}

// A count beyond what the chunk holds is a read error and sizes nothing.
TEST(AsxMesh, CorruptCounts) {
  ByteBuilderC chunks;
  chunks.chunk(0x1002, 1, ByteBuilderC().u32(1).f32(1).f32(2).f32(3));
  chunks.chunk(0x1000, 1, ByteBuilderC().u32(0x40000000).i32(0).i32(0));
  AsxMeshC mesh;
  AsxChunkSourceC source(chunks);
  EXPECT_EQ(source.load(mesh), STATUS_READ_ERROR);
  EXPECT_EQ(mesh.get_vertex_count(), 1);
  EXPECT_EQ(mesh.get_index_count(), 0);
}

}  // namespace

namespace {

// The smoothing written as the plain scan over every index pair; the mesh
// groups the indices by vertex instead and must give the same bits.
void expect_plain_scan_normals(const AsxMeshC& mesh) {
  for (int i = 0; i < mesh.get_index_count(); ++i) {
    const int32_t s = mesh.get_smoothing_group(i / 3);
    Vec3C n = mesh.get_face_normal(i / 3);
    for (int j = 0; j < mesh.get_index_count(); ++j) {
      if (mesh.get_vertex_index(j) == mesh.get_vertex_index(i) && (mesh.get_smoothing_group(j / 3) & s) != 0)
        n += mesh.get_face_normal(j / 3);
    }
    ASSERT_EQ(mesh.get_index_normal(i), n.normalized()) << i;
  }
}

// Random faces over 40 vertices; indices drawn from [first, first + span)
// and one smoothing mask for each of the first `masked_faces` faces.
AsxMeshC random_mesh(int32_t first, uint32_t span, int masked_faces) {
  AsxMeshC mesh;
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int v = 0; v < 40; ++v)
    mesh.add_vertex({static_cast<float>(next(100)), static_cast<float>(next(100)), static_cast<float>(next(100))});
  for (int f = 0; f < 120; ++f) {
    for (int k = 0; k < 3; ++k) mesh.add_vertex_index(first + static_cast<int32_t>(next(span)));
    if (f < masked_faces) mesh.add_smoothing_group(static_cast<int32_t>(next(8)));
  }
  mesh.compute_normals();
  return mesh;
}

TEST(AsxMesh, NormalsMatchThePlainScan) { expect_plain_scan_normals(random_mesh(0, 40, 120)); }

// Indices naming no vertex (below 0, past the list) group among themselves;
// faces past the smoothing list have mask 0.
TEST(AsxMesh, NormalsMatchThePlainScanWithStrayIndicesAndShortMasks) {
  expect_plain_scan_normals(random_mesh(-4, 50, 90));
}

// Many faces round one vertex are summed per smoothing mask, not pairwise:
// the same normals as the plain scan, up to rounding, for masks sharing bits
// in every way (0 among them).
TEST(AsxMesh, FanNormalsPerMaskMatchThePlainScan) {
  AsxMeshC mesh;
  const int faces = 600;
  mesh.add_vertex({0, 0, 1});
  for (int i = 0; i <= faces; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / faces;
    mesh.add_vertex({std::cos(a), std::sin(a), 0.1f * static_cast<float>(i % 7)});
  }
  const int32_t masks[] = {1, 2, 3, 0, 4, 6, static_cast<int32_t>(0x80000001u), -1};
  for (int f = 0; f < faces; ++f) {
    for (int32_t i : {0, f + 1, f + 2}) mesh.add_vertex_index(i);
    mesh.add_smoothing_group(masks[f % 8]);
  }
  mesh.compute_normals();
  for (int i = 0; i < mesh.get_index_count(); i += 3) {  // the centre's indices
    const int32_t s = mesh.get_smoothing_group(i / 3);
    Vec3C n = mesh.get_face_normal(i / 3);
    for (int j = 0; j < mesh.get_index_count(); j += 3) {
      if ((mesh.get_smoothing_group(j / 3) & s) != 0) n += mesh.get_face_normal(j / 3);
    }
    n = n.normalized();
    const Vec3C got = mesh.get_index_normal(i);
    ASSERT_NEAR(got.x, n.x, 1e-5f) << i;
    ASSERT_NEAR(got.y, n.y, 1e-5f) << i;
    ASSERT_NEAR(got.z, n.z, 1e-5f) << i;
  }
}

}  // namespace
