// Frame time in each render mode of a generated 100 000-face scene and of
// the largest test scene (many small objects, so the cost per node shows):
// the "ASX Player" effect (parameter evaluation, node walk, the render
// mode's state and passes) against a bare program drawing the same vertex
// arrays (or the same immediate-mode loop) with the same projection and
// states, each object under its matrix worked out once beforehand. Both run
// in one window, alternating, and the ratio is printed per mode.
// Needs a display: run under xvfb-run.
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bin/asx_frame_bench [frames] [scene.ase]
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "asx/asx_scene.h"
#include "asx/asx_scene_builder.h"
#include "asx_render/asx_player_effect.h"
#include "asx_render/asx_render.h"
#include "opengl/opengl_device.h"
#include "opengl/opengl_viewport.h"
#include "hidden_gl_device.h"
#include "effects/render_group.h"
#include "param/file_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int GRID = 224;  // 2 x 224 x 224 = 100 352 faces

// A grid of GRID x GRID squares in the xz-plane, 20 units across, facing
// the camera, with a colour per vertex.
AsxMeshC* grid_mesh() {
  auto* mesh = new AsxMeshC();
  for (int j = 0; j <= GRID; ++j) {
    for (int i = 0; i <= GRID; ++i) {
      const float x = -10.0f + 20.0f * static_cast<float>(i) / GRID;
      const float z = -10.0f + 20.0f * static_cast<float>(j) / GRID;
      mesh->add_vertex({x, 0.2f * std::sin(x) * std::cos(z), z});
      mesh->add_color_vertex({static_cast<float>(i) / GRID, static_cast<float>(j) / GRID, 0.5f, 1.0f});
    }
  }
  const auto at = [](int i, int j) { return j * (GRID + 1) + i; };
  for (int j = 0; j < GRID; ++j) {
    for (int i = 0; i < GRID; ++i) {
      for (int k : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)}) {
        mesh->add_vertex_index(k);
        mesh->add_color_vertex_index(k);
      }
      mesh->add_smoothing_group(1);
      mesh->add_smoothing_group(1);
    }
  }
  mesh->compute_normals();
  return mesh;
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void frame_begin(OpenGLDeviceC& device) {
  device.activate();
  device.begin_draw();
  device.clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, {0, 0, 0, 1}, 1.0f, 0);
  device.begin_effects();
}

void frame_end(OpenGLDeviceC& device) {
  device.end_effects();
  device.end_draw();
  glFinish();
}

void bare_immediate(const AsxMeshC& mesh, bool face_normals) {
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < mesh.get_index_count(); ++i) {
    if (face_normals) {
      glColor4f(1, 1, 1, 1);
      if (i % 3 == 0) {
        const Vec3C n = mesh.get_face_normal(i / 3);
        glNormal3f(n.x, n.y, n.z);
      }
    } else {
      const RgbaColorC c = mesh.get_color_vertex(mesh.get_color_vertex_index(i));
      glColor4f(c.r, c.g, c.b, 1);
      const Vec3C n = mesh.get_index_normal(i);
      glNormal3f(n.x, n.y, n.z);
    }
    const Vec3C p = mesh.get_vertex(mesh.get_vertex_index(i));
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
}

// An object as the bare program draws it: its vertex array under the
// model-view the engine arrived at (camera, then the node path).
struct BareObjectC {
  float m_af32Matrix[16];
  const AsxVertexArrayC* m_pArray;
  const AsxMeshC* m_pMesh;
};

// The objects of the tree under `node` that show a mesh, with the current
// model-view times each node's placement. Their arrays exist once the engine
// has drawn a frame.
void collect_objects(AsxNodeC& node, const AsxSceneC& scene, std::vector<BareObjectC>& out) {
  glPushMatrix();
  if (node.get_type() == ASX_TYPE_OBJECT) {
    auto& object = static_cast<AsxObjectC&>(node);
    place_object(object);
    BareObjectC bare{{}, &object.get_array(), scene.get_mesh(object.get_mesh_index())};
    glGetFloatv(GL_MODELVIEW_MATRIX, bare.m_af32Matrix);
    if (bare.m_pMesh) out.push_back(bare);
  }
  for (int i = 0; i < node.get_child_count(); ++i) {
    if (AsxNodeC* child = node.get_child(i)) collect_objects(*child, scene, out);
  }
  glPopMatrix();
}

std::vector<BareObjectC> collect_objects(const float model_view[16], const AsxSceneC& scene) {
  std::vector<BareObjectC> objects;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(model_view);
  for (AsxNodeC* root : scene.get_roots()) {
    if (root) collect_objects(*root, scene, objects);
  }
  glPopMatrix();
  return objects;
}

// The same work without the engine: projection, states, passes, each
// object under its ready matrix.
void bare_frame(OpenGLDeviceC& device, const float model_view[16], const std::vector<BareObjectC>& objects,
                const Vec3C& light, int mode) {
  frame_begin(device);
  auto* viewport = static_cast<OpenGLViewportC*>(device.query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
  viewport->set_perspective(Rect2C({0, 0}, {WIDTH, HEIGHT}), 90.0f, 1.0f, 1.0f, 1000.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(model_view);
  const bool lit = mode >= 3 && mode <= 7;
  if (lit) {
    const float white[4] = {1, 1, 1, 1}, position[4] = {light.x, light.y, light.z, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
  }
  if (mode >= 6) glEnable(GL_COLOR_MATERIAL);
  for (const BareObjectC& object : objects) {
    const AsxVertexArrayC& array = *object.m_pArray;
    if (!array.exists()) continue;  // the engine draws none for it either
    glLoadMatrixf(object.m_af32Matrix);
    const auto draw = [&] {
      glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
      glInterleavedArrays(array.get_format(), 0, array.vertex(0));
      glDrawArrays(GL_TRIANGLES, 0, array.get_count());
      glPopClientAttrib();
    };
    switch (mode) {
      case 0:
      case 1:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        draw();
        break;
      case 2:
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        draw();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        draw();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
      case 4:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        draw();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        draw();
        break;
      case 5:
      case 7:
        bare_immediate(*object.m_pMesh, mode == 5);
        break;
      default:
        draw();
        break;
    }
  }
  frame_end(device);
}

// The scene's vertices in world space (the node placements with no camera):
// their box's centre and largest extent.
void scene_bounds(const AsxSceneC& scene, Vec3C* centre, float* extent) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Vec3C lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const BareObjectC& object : collect_objects(identity, scene)) {
    const float* m = object.m_af32Matrix;
    for (int j = 0; j < object.m_pMesh->get_vertex_count(); ++j) {
      const Vec3C v = object.m_pMesh->get_vertex(j);
      const Vec3C w{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                    m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
  }
  *centre = (lo + hi) * 0.5f;
  *extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-3f});
}

// Share of the window's pixels that are not black, read back after a frame:
// shows that the scene is in view.
double covered_share() {
  std::vector<unsigned char> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  size_t lit = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
  return static_cast<double>(lit) / (static_cast<double>(WIDTH) * HEIGHT);
}

// Runs every render mode on `scene` (its camera 0 and light 0 at `light`),
// engine and bare alternating, and prints a row per mode.
void compare_modes(const char* label, OpenGLDeviceC& device, DeviceListC& devices, std::unique_ptr<AsxSceneC> scene,
                   const Vec3C& light, int frames) {
  FileHandleC file;
  file.set_importable(scene.get());
  auto* player = new AsxPlayerEffectC();
  const Vec2C position{WIDTH / 2, HEIGHT / 2}, size{WIDTH, HEIGHT};
  static_cast<Vec2ParamC*>(player->get_param_group(ASX_GROUP_TRANSFORM)->find_param(ASX_PARAM_POSITION))
      ->set_value(0, &position);
  ParamGroupC* attributes = player->get_param_group(ASX_GROUP_ATTRIBUTES);
  static_cast<Vec2ParamC*>(attributes->find_param(ASX_PARAM_SIZE))->set_value(0, &size);
  static_cast<FileParamC*>(attributes->find_param(ASX_PARAM_SCENE))->set_file(0, &file);
  const int32_t off = 0;
  static_cast<IntParamC*>(player->get_render_group()->find_param(45))->set_value(0, &off);  // no culling
  auto* mode_param = static_cast<IntParamC*>(attributes->find_param(ASX_PARAM_MODE));
  auto* lighting = static_cast<IntParamC*>(player->get_render_group()->find_param(1));

  int faces = 0;
  for (int i = 0; i < scene->get_mesh_count(); ++i) faces += scene->get_mesh(i)->get_index_count() / 3;
  std::printf("%s: %d faces in %d meshes, %dx%d, %d frames per side and mode\n", label, faces, scene->get_mesh_count(),
              WIDTH, HEIGHT, frames);
  std::printf("mode  engine ms  bare ms  ratio  covered\n");
  for (int32_t mode = 0; mode <= 8; ++mode) {
    mode_param->set_value(0, &mode);
    const int32_t lit = mode >= 3 && mode <= 7 ? 1 : 0;
    lighting->set_value(0, &lit);
    double engine = 0, bare = 0, covered = 0;
    std::vector<BareObjectC> objects;
    for (int k = -2; k < frames; ++k) {
      const double t0 = now_ms();
      frame_begin(device);
      player->eval_and_draw(0, &devices, nullptr);
      frame_end(device);
      const double t1 = now_ms();
      if (k == -2) covered = covered_share();
      // The engine builds the arrays in its first frame.
      if (objects.empty()) objects = collect_objects(player->get_model_view(), *scene);
      bare_frame(device, player->get_model_view(), objects, light, mode);
      const double t2 = now_ms();
      // The first frames compile the rasteriser's state variants.
      if (k < 0) continue;
      engine += t1 - t0;
      bare += t2 - t1;
    }
    std::printf("%4d  %9.3f  %7.3f  %5.3f  %5.1f %%\n", mode, engine / frames, bare / frames, engine / bare,
                100.0 * covered);
  }
  player->release();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string scene_file =
      argc > 2 ? argv[2] : std::string(KALINDRO_TEST_DATA) + "/ase/regal_dirt.ase";  // the largest test scene
  DeviceListC devices;
  OpenGLDeviceC* device = open_hidden_gl_device(devices, WIDTH, HEIGHT);
  if (!device) {
    std::fputs("asx_frame_bench: no GL window (run under xvfb-run)\n", stderr);
    return 1;
  }

  auto grid = asx_build::empty_scene();
  grid->add_mesh(grid_mesh());
  grid->add_material(asx_build::material({1, 1, 1, 1}));
  grid->add_camera(asx_build::camera(15.0f));
  grid->add_light(asx_build::light("Omni01", {0, -15, 0}));
  grid->add_root(asx_build::object("Grid", 1, 0));
  grid->number_all_nodes();
  compare_modes("generated grid", *device, devices, std::move(grid), {0, -15, 0}, frames);

  // A file scene keeps its own nodes and materials; it is framed by a camera
  // on the -y side of its box, with a light beside the camera when it has
  // none (the bare side draws with that one light).
  auto file_scene = std::make_unique<AsxSceneC>();
  if (!file_scene->import_file(scene_file.c_str(), {})) {
    std::fprintf(stderr, "asx_frame_bench: cannot import %s\n", scene_file.c_str());
    return 1;
  }
  Vec3C centre;
  float extent = 1.0f;
  scene_bounds(*file_scene, &centre, &extent);
  AsxCameraC* camera = asx_build::camera(extent);
  camera->set_position(centre + Vec3C{0, -extent, 0});
  camera->set_target(centre);
  file_scene->add_camera(camera);
  const Vec3C light = centre + Vec3C{0, -extent, 0};
  if (file_scene->get_light_count() == 0) file_scene->add_light(asx_build::light("Omni01", light));
  std::printf("\n");
  // Its frames take well under a millisecond: more of them per mode.
  compare_modes(scene_file.substr(scene_file.find_last_of('/') + 1).c_str(), *device, devices, std::move(file_scene),
                light, frames * 50);
  return 0;
}
