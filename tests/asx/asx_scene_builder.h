#pragma once
// Small scenes assembled in code for the drawing tests: a cube, a quad and a
// tent, a camera on the -y axis looking at the origin (so the picture's x is
// the world's x and its y the world's z), lights and materials.
#include <memory>

#include "asx/asx_camera.h"
#include "asx/asx_light.h"
#include "asx/asx_material.h"
#include "asx/asx_mesh.h"
#include "asx/asx_object.h"
#include "asx/asx_scene.h"

namespace asx_build {

inline void add_face(AsxMeshC& mesh, int a, int b, int c) {
  mesh.add_vertex_index(a);
  mesh.add_vertex_index(b);
  mesh.add_vertex_index(c);
  mesh.add_smoothing_group(1);
}

// A cube of half side `h` around the origin, faces wound counter-clockwise
// seen from outside, each side its own smoothing group (flat sides).
inline AsxMeshC* cube_mesh(float h) {
  auto* mesh = new AsxMeshC();
  for (int i = 0; i < 8; ++i) mesh->add_vertex({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
  // Each side as two triangles (corner numbers: bit 0 x, bit 1 y, bit 2 z).
  const int sides[6][4] = {{0, 1, 5, 4}, {3, 2, 6, 7}, {2, 0, 4, 6}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  int group = 1;
  for (const auto& q : sides) {
    for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) mesh->add_vertex_index(k);
    mesh->add_smoothing_group(group);
    mesh->add_smoothing_group(group);
    group <<= 1;
  }
  mesh->compute_normals();
  return mesh;
}

// A square of half side `h` in the xz-plane at y = 0, facing -y (the
// camera), with texture coordinates (0, 0) bottom left to (1, 1) top right.
inline AsxMeshC* quad_mesh(float h, bool with_uv) {
  auto* mesh = new AsxMeshC();
  mesh->add_vertex({-h, 0, -h});
  mesh->add_vertex({h, 0, -h});
  mesh->add_vertex({h, 0, h});
  mesh->add_vertex({-h, 0, h});
  add_face(*mesh, 0, 1, 2);
  add_face(*mesh, 0, 2, 3);
  if (with_uv) {
    for (Vec2C uv : {Vec2C(0, 0), Vec2C(1, 0), Vec2C(1, 1), Vec2C(0, 1)}) mesh->add_tex_vertex(uv);
    for (int k : {0, 1, 2, 0, 2, 3}) mesh->add_tex_vertex_index(k);
  }
  mesh->compute_normals();
  return mesh;
}

inline AsxMaterialC* material(const RgbaColorC& diffuse, float opacity = 1.0f) {
  auto* m = new AsxMaterialC();
  m->set_diffuse(diffuse);
  m->set_ambient({0, 0, 0, 1});
  m->set_specular({0, 0, 0, 1});
  m->set_shine(0.0f);
  m->set_opacity(opacity);
  return m;
}

// A camera at (0, -distance, 0) looking at the origin, with a horizontal
// field of view of 90 degrees, near 0 (so 1 is used) and far 1000.
inline AsxCameraC* camera(float distance, const char* name = "Camera01") {
  auto* c = new AsxCameraC();
  c->set_name(name);
  c->set_position({0, -distance, 0});
  c->set_target({0, 0, 0});
  c->set_fov(1.5707963f);
  c->set_near(0.0f);
  c->set_far(1000.0f);
  return c;
}

inline AsxLightC* light(const char* name, const Vec3C& position) {
  auto* l = new AsxLightC();
  l->set_name(name);
  l->set_position(position);
  l->create_light_group();
  return l;
}

// An object node showing mesh `mesh` with material `material`.
inline AsxObjectC* object(const char* name, int mesh, int material, const RgbaColorC& wire = {0, 1, 0, 1}) {
  auto* o = new AsxObjectC();
  o->set_name(name);
  o->set_mesh_index(mesh);
  o->set_material_index(material);
  o->set_scale({1, 1, 1});
  o->set_wire_color(wire);
  return o;
}

// An empty scene with mesh 0 (the empty mesh) and the timing the player
// needs: 30 frames a second, 160 ticks a frame, frames 0 to 100.
inline std::unique_ptr<AsxSceneC> empty_scene() {
  auto scene = std::make_unique<AsxSceneC>();
  scene->set_timing(30, 160, 0, 100);
  return scene;
}

// A red cube of half side 1 at the origin (mesh 1, material 0) seen by a
// camera 4 units away.
inline std::unique_ptr<AsxSceneC> cube_scene(const RgbaColorC& diffuse = {1, 0, 0, 1}) {
  auto scene = empty_scene();
  scene->add_mesh(cube_mesh(1.0f));
  scene->add_material(material(diffuse));
  scene->add_camera(camera(4.0f));
  scene->add_root(object("Box01", 1, 0));
  scene->number_all_nodes();
  return scene;
}

}  // namespace asx_build
