// Scenes made to be costly rather than pretty: a chain of 100 000 helpers,
// each parented to the one before, with the camera at its end (import, and
// one frame of the "ASX Player", whose camera follows the whole chain of
// parent names), and a fan of 150 000 faces around one vertex, all in one
// smoothing group (import; every face of the fan meets at the centre).
// The best of a few repetitions, in milliseconds. Needs a display for the
// frame: run under xvfb-run.
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bin/asx_crafted_bench [chain nodes] [fan faces]
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "asx/asx_scene.h"
#include "asx_parser/asx_parser.h"
#include "asx_render/asx_player_effect.h"
#include "opengl/opengl_device.h"
#include "hidden_gl_device.h"
#include "param/file_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "plugin/imported_file.h"
#include "timeline/device_list.h"

namespace {

// Size of the hidden GL window; the player is placed at its centre and given the full size, so the
// frame fills the window.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// Runs `work` the given number of times and returns the shortest wall-clock run in milliseconds;
// whatever `work` leaves behind comes from its last run, and zero repetitions return 1e30.
double best_ms(int repetitions, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Builds the chain as scene text: helper Hi names H(i-1) as its parent and is placed 0.001 along x
// in its node matrix, and the camera names the last helper, so for 3 nodes the path runs H0, H1,
// H2, Camera.
std::string chain_scene(int nodes) {
  std::string s = "*3DSMAX_ASCIIEXPORT\t200\n";
  for (int i = 0; i < nodes; ++i) {
    s += "*HELPEROBJECT {\n\t*NODE_NAME \"H" + std::to_string(i) + "\"\n";
    if (i > 0) s += "\t*NODE_PARENT \"H" + std::to_string(i - 1) + "\"\n";
    s += "\t*NODE_TM {\n\t\t*NODE_NAME \"H" + std::to_string(i) + "\"\n\t\t*TM_POS 0.001 0 0\n\t}\n}\n";
  }
  // The camera gets two node matrices, its own and one named Camera.Target, plus near, far and
  // field-of-view settings.
  s += "*CAMERAOBJECT {\n\t*NODE_NAME \"Camera\"\n\t*NODE_PARENT \"H" + std::to_string(nodes - 1) +
       "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Camera\"\n\t\t*TM_POS 0 -10 0\n\t}\n\t*NODE_TM {\n"
       "\t\t*NODE_NAME \"Camera.Target\"\n\t\t*TM_POS 0 0 0\n\t}\n\t*CAMERA_SETTINGS {\n\t\t*CAMERA_NEAR 1\n"
       "\t\t*CAMERA_FAR 500\n\t\t*CAMERA_FOV 0.7854\n\t}\n}\n";
  return s;
}

// Vertex 0 is the centre at height 1 and vertices 1 to faces+1 lie on the unit circle, so with 4
// faces the angles are 0, 90, 180, 270 and 360 degrees and the first and last rim vertex coincide;
// face f is (0, f+1, f+2), from (0,1,2) to (0,4,5).
std::string fan_scene(int faces) {
  std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n\t*NODE_NAME \"Fan\"\n\t*MESH {\n";
  char line[200];
  std::snprintf(line, sizeof line, "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n",
                faces + 2, faces);
  s += line;
  s += "\t\t\t*MESH_VERTEX 0\t0.0\t0.0\t1.0\n";
  for (int i = 0; i <= faces; ++i) {
    const double a = 6.283185307 * i / faces;
    std::snprintf(line, sizeof line, "\t\t\t*MESH_VERTEX %d\t%.6f\t%.6f\t0.0\n", i + 1, std::cos(a), std::sin(a));
    s += line;
  }
  s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  // Every face is written with smoothing group 1, so all of them share vertex 0 within one group.
  for (int f = 0; f < faces; ++f) {
    std::snprintf(line, sizeof line,
                  "\t\t\t*MESH_FACE %d:    A: 0 B: %d C: %d AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n", f,
                  f + 1, f + 2);
    s += line;
  }
  s += "\t\t}\n\t}\n}\n";
  return s;
}

// Parses the text and hands the parsed scene to a new AsxSceneC; each call starts from a fresh
// parser and a fresh scene.
std::unique_ptr<AsxSceneC> import_text(const std::string& text) {
  AsxParserC parser;
  parser.parse_text(text);
  auto scene = std::make_unique<AsxSceneC>();
  scene->take_parsed(parser.get_scene(), "bench.asx", true);
  return scene;
}

}  // namespace

int main(int argc, char** argv) {
  // std::atoi yields 0 for text that is not a number.
  const int chain = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int fan = argc > 2 ? std::atoi(argv[2]) : 150000;

  const std::string chain_text = chain_scene(chain);
  std::unique_ptr<AsxSceneC> scene;
  // Assigning inside the timed lambda frees the previous repetition's scene, so from the second
  // run on that teardown is timed too; the last import stays in `scene` for the frame.
  const double chain_import = best_ms(3, [&] { scene = import_text(chain_text); });
  std::printf("chain of %d helpers: import %.1f ms (%d roots)\n", chain, chain_import, scene->get_root_count());

  const std::string fan_text = fan_scene(fan);
  std::unique_ptr<AsxSceneC> fan_scene_made;
  const double fan_import = best_ms(3, [&] { fan_scene_made = import_text(fan_text); });
  std::printf("fan of %d faces around one vertex: import %.1f ms\n", fan, fan_import);

  DeviceListC devices;
  // Opened only after both imports, so their timings carry no GL setup; a null result means no
  // window could be made.
  OpenGLDeviceC* device = open_hidden_gl_device(devices, WIDTH, HEIGHT);
  if (!device) {
    std::fputs("asx_crafted_bench: no GL window for the frame (run under xvfb-run)\n", stderr);
    return 1;
  }
  // The file handle points at the chain scene, which the unique_ptr keeps alive until after the
  // player is released.
  FileHandleC file;
  file.set_importable(scene.get());
  auto* player = new AsxPlayerEffectC();
  const Vec2C position{WIDTH / 2, HEIGHT / 2}, size{WIDTH, HEIGHT};
  static_cast<Vec2ParamC*>(player->get_param_group(ASX_GROUP_TRANSFORM)->find_param(ASX_PARAM_POSITION))
      ->set_value(0, &position);
  ParamGroupC* attributes = player->get_param_group(ASX_GROUP_ATTRIBUTES);
  static_cast<Vec2ParamC*>(attributes->find_param(ASX_PARAM_SIZE))->set_value(0, &size);
  static_cast<FileParamC*>(attributes->find_param(ASX_PARAM_SCENE))->set_file(0, &file);
  const auto frame = [&] {
    device->activate();
    device->begin_draw();
    device->clear_device(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, {0, 0, 0, 1}, 1.0f, 0);
    device->begin_effects();
    player->eval_and_draw(0, &devices, nullptr);
    device->end_effects();
    device->end_draw();
    // Waits for the GL work to complete, so the timing covers the drawing and not just its
    // submission.
    glFinish();
  };
  // The first frame is timed on its own, so work done only on the first evaluation shows apart
  // from the best of three later frames.
  const double first = best_ms(1, frame);
  const double later = best_ms(3, frame);
  std::printf("chain of %d helpers: first frame %.1f ms, later frames %.2f ms\n", chain, first, later);
  player->release();
  return 0;
}
