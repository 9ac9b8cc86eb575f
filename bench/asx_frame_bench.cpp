// Frame time of a generated 100 000-face scene in each render mode: the
// "ASX Player" effect (parameter evaluation, node walk, the render mode's
// state and passes) against a bare program drawing the same vertex arrays
// (or the same immediate-mode loop) with the same projection and states.
// Both run in one window, alternating, and the ratio is printed per mode.
// Needs a display: run under xvfb-run.
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bin/asx_frame_bench [frames]
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "asx/asx_player_effect.h"
#include "asx/asx_render.h"
#include "asx/asx_scene_builder.h"
#include "device/opengl_device.h"
#include "device/opengl_viewport.h"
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

// The same work without the engine: projection, camera, states, passes.
void bare_frame(OpenGLDeviceC& device, const float model_view[16], const AsxVertexArrayC& array, const AsxMeshC& mesh,
                int mode) {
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
    const float white[4] = {1, 1, 1, 1}, position[4] = {0, -15, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
  }
  if (mode >= 6) glEnable(GL_COLOR_MATERIAL);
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
      bare_immediate(mesh, mode == 5);
      break;
    default:
      draw();
      break;
  }
  frame_end(device);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
  DeviceListC devices;
  auto* device = new OpenGLDeviceC();
  devices.add(device);
  const Rect2C layout({0, 0}, {WIDTH, HEIGHT});
  auto* viewport = static_cast<OpenGLViewportC*>(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)));
  viewport->set_viewport(layout);
  viewport->set_layout(layout);
  device->set_hidden(true);
  if (!device->init(nullptr, nullptr, 1, DEVICE_MODE_WINDOWED, WIDTH, HEIGHT, 0, nullptr)) {
    std::fputs("asx_frame_bench: no GL window (run under xvfb-run)\n", stderr);
    return 1;
  }

  auto scene = asx_build::empty_scene();
  scene->add_mesh(grid_mesh());
  scene->add_material(asx_build::material({1, 1, 1, 1}));
  scene->add_camera(asx_build::camera(15.0f));
  scene->add_light(asx_build::light("Omni01", {0, -15, 0}));
  auto* grid = asx_build::object("Grid", 1, 0);
  scene->add_root(grid);
  scene->number_all_nodes();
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

  std::printf("%zu faces, %dx%d, %d frames per side and mode\n", static_cast<size_t>(2 * GRID * GRID), WIDTH, HEIGHT,
              frames);
  std::printf("mode  engine ms  bare ms  ratio\n");
  for (int32_t mode = 0; mode <= 8; ++mode) {
    mode_param->set_value(0, &mode);
    const int32_t lit = mode >= 3 && mode <= 7 ? 1 : 0;
    lighting->set_value(0, &lit);
    double engine = 0, bare = 0;
    for (int k = -2; k < frames; ++k) {
      const double t0 = now_ms();
      frame_begin(*device);
      player->eval_and_draw(0, &devices, nullptr);
      frame_end(*device);
      const double t1 = now_ms();
      bare_frame(*device, player->get_model_view(), grid->get_array(), *scene->get_mesh(1), mode);
      const double t2 = now_ms();
      // The first frames compile the rasteriser's state variants.
      if (k < 0) continue;
      engine += t1 - t0;
      bare += t2 - t1;
    }
    std::printf("%4d  %9.2f  %7.2f  %5.3f\n", mode, engine / frames, bare / frames, engine / bare);
  }
  player->release();
  return 0;
}
