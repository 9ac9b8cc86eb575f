// The cost of showing compositions as pictures: a host frame with N "Scene
// to Image" pictures in X-Images against the same N compositions drawn
// straight into the host by Scene Effects at the same places. Both frames
// run in every iteration; the counters give each one's time and their
// ratio (pictures / direct). Needs a display: run under xvfb-run.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "device/gl_test_support.h"
#include "effects/ximage_effect.h"
#include "param/file_param.h"
#include "param/int_param.h"
#include "param/param_group.h"
#include "param/vector_param.h"
#include "scene/scene_effect.h"
#include "scene/scene_image_importable.h"
#include "scene/scene_importable.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/draw_layers.h"
#include "timeline/timeline_layer.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int SCENE_SIDE = 128;
constexpr int QUADS_PER_SCENE = 16;
constexpr int WARM_UP_FRAMES = 30;
constexpr int32_t RENDER_ID_CULL_FACE = 45;

void add_layer(CompositionC& c, EffectC* effect) {
  auto* layer = new TimelineLayerC(&c);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(1 << 30);
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(1 << 30);
  layer->add_effect(effect);
  c.add_layer(layer);
}

template <typename T>
T* param(EffectC* effect, int group, int id) {
  return static_cast<T*>(effect->get_param_group(group)->find_param(id));
}

// N scenes of coloured quads, their pictures, and two hosts placing them on
// a grid: one through X-Images of the pictures, one through Scene Effects.
struct SetupC {
  explicit SetupC(int n) {
    m_pDevice = new OpenGLDeviceC();
    m_rDevices.add(m_pDevice);
    m_bOpen = open_window(*m_pDevice, WIDTH, HEIGHT, WIDTH, HEIGHT);
    for (CompositionC* host : {&m_rPictures, &m_rDirect}) host->set_size(WIDTH, HEIGHT);
    for (int i = 0; i < n; ++i) {
      auto scene = std::make_unique<SceneImportableC>();
      CompositionC& c = *scene->get_composition();
      c.set_size(SCENE_SIDE, SCENE_SIDE);
      c.set_layout_color({0.1f * static_cast<float>(i % 10), 0, 0.5f, 1});
      for (int q = 0; q < QUADS_PER_SCENE; ++q) {
        auto* effect = new QuadEffectC();
        const Vec2C position{static_cast<float>((q * 29 + i * 7) % 96), static_cast<float>((q * 17) % 96)};
        const RgbaColorC color{static_cast<float>(q % 2), static_cast<float>(q % 3) / 2, 1, 1};
        effect->m_pPosition->set_value(0, &position);
        effect->m_pColor->set_value(0, &color);
        add_layer(c, effect);
      }
      auto file = std::make_unique<FileHandleC>();
      file->set_importable(scene.get());
      auto picture = std::make_unique<SceneImageImportableC>();
      picture->set_scene_file(file.get());
      auto picture_file = std::make_unique<FileHandleC>();
      picture_file->set_importable(picture.get());

      // A grid of cells, the whole host wide.
      const int columns = n <= 1 ? 1 : n <= 4 ? 2 : 4;
      const int rows = (n + columns - 1) / columns;
      const Vec2C cell{static_cast<float>(WIDTH) / static_cast<float>(columns),
                       static_cast<float>(HEIGHT) / static_cast<float>(rows)};
      const Vec2C centre{cell.x * (static_cast<float>(i % columns) + 0.5f),
                         cell.y * (static_cast<float>(i / columns) + 0.5f)};
      const Vec2C scale{cell.x / SCENE_SIDE, cell.y / SCENE_SIDE};

      auto* image = new XImageEffectC();
      // Its render group culls the quad's side by default.
      const int32_t no_culling = 0;
      param<IntParamC>(image, 2, RENDER_ID_CULL_FACE)->set_value(0, &no_culling);
      param<Vec2ParamC>(image, 0, 0)->set_value(0, &centre);
      param<Vec2ParamC>(image, 0, 3)->set_value(0, &scale);
      param<FileParamC>(image, 1, 1)->set_file(0, picture_file.get());
      add_layer(m_rPictures, image);

      auto* embed = new SceneEffectC();
      param<Vec2ParamC>(embed, 0, 0)->set_value(0, &centre);
      param<Vec2ParamC>(embed, 0, 1)->set_value(0, &scale);
      param<FileParamC>(embed, 1, 0)->set_file(0, file.get());
      add_layer(m_rDirect, embed);

      picture->initialize(1, &m_rDevices, nullptr);
      m_vScenes.push_back(std::move(scene));
      m_vFiles.push_back(std::move(file));
      m_vPictures.push_back(std::move(picture));
      m_vFiles.push_back(std::move(picture_file));
    }
  }

  double frame_ms(const CompositionC& host, int32_t t) {
    const auto start = std::chrono::steady_clock::now();
    m_pDevice->activate();
    draw_composition_frame(m_pDevice, host, t, &m_rDevices, nullptr);
    glFinish();
    m_pDevice->flush();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  // Destroyed in reverse: hosts, pictures (and their buffers), files,
  // scenes, and the device list last, since the buffers belong to its device.
  DeviceListC m_rDevices;
  OpenGLDeviceC* m_pDevice = nullptr;
  bool m_bOpen = false;
  std::vector<std::unique_ptr<SceneImportableC>> m_vScenes;
  std::vector<std::unique_ptr<FileHandleC>> m_vFiles;
  std::vector<std::unique_ptr<SceneImageImportableC>> m_vPictures;
  CompositionC m_rPictures;
  CompositionC m_rDirect;
};

void BM_ScenePicturesAgainstDirect(benchmark::State& state) {
  auto setup = std::make_unique<SetupC>(static_cast<int>(state.range(0)));
  if (!setup->m_bOpen) return state.SkipWithError("no GL window");
  int32_t t = 0;
  for (int i = 0; i < WARM_UP_FRAMES; ++i) {
    setup->frame_ms(setup->m_rDirect, t);
    setup->frame_ms(setup->m_rPictures, t++);
  }
  double direct = 0, pictures = 0;
  for (auto _ : state) {
    direct += setup->frame_ms(setup->m_rDirect, t);
    pictures += setup->frame_ms(setup->m_rPictures, t++);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["direct_ms"] = direct / frames;
  state.counters["pictures_ms"] = pictures / frames;
  state.counters["ratio"] = direct > 0 ? pictures / direct : 0;
}
BENCHMARK(BM_ScenePicturesAgainstDirect)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
