// Frames of many effects under the real GL driver: the engine's frame (the
// player's bracket, the traversal, parameter evaluation, viewport projection
// and scissor per effect) against a bare program issuing the same GL calls.
// The ratio of the two times is the engine's own overhead per frame.
// Needs a display (run under xvfb-run) or SDL's offscreen driver.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "math/crt_random.h"
#include "opengl/opengl_device.h"
#include "player/player.h"
#include "player_frames.h"
#include "support/quad_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/device_list.h"
#include "timeline/timeline_layer.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// Frames drawn before measuring on both sides, so startup cost stays out of the times.
constexpr int WARM_UP_FRAMES = 60;

// A quad's lower-left corner and side in pixels, and its colour.
struct QuadC {
  float x, y, size, r, g, b;
};

// The same scattered quads for both sides.
std::vector<QuadC> make_quads(int count) {
  // A fixed seed gives both benchmarks the same sequence; sides run from 16 to 63 and corners
  // reach at most 575 and 415, so every quad fits the 640 x 480 window, and braced initialisation
  // draws x, y, r, g, b left to right.
  CrtRandomC random(7);
  std::vector<QuadC> quads;
  for (int i = 0; i < count; ++i) {
    const float size = 16.0f + static_cast<float>(random.next() % 48);
    quads.push_back({static_cast<float>(random.next() % (WIDTH - 64)), static_cast<float>(random.next() % (HEIGHT - 64)),
                     size, random.next() / 32767.0f, random.next() / 32767.0f, random.next() / 32767.0f});
  }
  return quads;
}

// Engine side: one layer holding an effect per quad, with the layer and every effect keyed at 0
// and 1 << 30, drawn through the player onto an OpenGL device.
void BM_EngineFrame(benchmark::State& state) {
  const std::vector<QuadC> quads = make_quads(static_cast<int>(state.range(0)));
  PlayerC player;
  ProductionC& production = player.get_production();
  production.reset();
  production.get_device_list()->add(new OpenGLDeviceC());
  CompositionC* c = production.get_composition();
  auto* layer = new TimelineLayerC(c);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(1 << 30);
  for (const QuadC& q : quads) {
    auto* effect = new QuadEffectC();
    const Vec2C position{q.x, q.y}, size{q.size, q.size};
    const RgbaColorC color{q.r, q.g, q.b, 1};
    effect->m_pPosition->set_value(0, &position);
    effect->m_pSize->set_value(0, &size);
    effect->m_pColor->set_value(0, &color);
    effect->get_time_segment()->add_key(0);
    effect->get_time_segment()->add_key(1 << 30);
    layer->add_effect(effect);
  }
  c->add_layer(layer);
  run_player_frames(state, player, WIDTH, HEIGHT, 0, WARM_UP_FRAMES);
}
// UseRealTime reports wall-clock time, which includes waiting on the GL driver and not only this
// thread's CPU time.
BENCHMARK(BM_EngineFrame)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFrame(benchmark::State& state) {
  const std::vector<QuadC> quads = make_quads(static_cast<int>(state.range(0)));
  // A hidden window with a compatibility-profile context, needed for glBegin and the matrix stack
  // calls below.
  SDL_Init(SDL_INIT_VIDEO);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) return state.SkipWithError("no GL context");
  SDL_GL_MakeCurrent(window, context);
  // The first 60 passes run with i < 0 and short-circuit past KeepRunning, so they are not
  // counted; after that KeepRunning decides how many measured frames follow.
  for (int64_t i = -WARM_UP_FRAMES; i < 0 || state.KeepRunning(); ++i) {
    glViewport(0, 0, WIDTH, HEIGHT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    // Everything set per quad, scissor included, is restored by the glPopAttrib after the loop;
    // the matrix pushes are undone the same way.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Quads are drawn from last to first.
    for (auto it = quads.rbegin(); it != quads.rend(); ++it) {
      const QuadC& q = *it;
      // Projection and model-view are reset for every quad to an orthographic pixel space with its
      // origin at the bottom-left.
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // The scissor box is the quad rounded to the nearest whole pixel by adding 0.5 before
      // truncating.
      glScissor(static_cast<int>(q.x + 0.5f), static_cast<int>(q.y + 0.5f), static_cast<int>(q.size + 0.5f),
                static_cast<int>(q.size + 0.5f));
      glEnable(GL_SCISSOR_TEST);
      glColor4f(q.r, q.g, q.b, 1);
      glBegin(GL_QUADS);
      glVertex2f(q.x, q.y);
      glVertex2f(q.x + q.size, q.y);
      glVertex2f(q.x + q.size, q.y + q.size);
      glVertex2f(q.x, q.y + q.size);
      glEnd();
    }
    glDepthMask(GL_FALSE);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // glFinish before the swap makes each measured frame include the GPU's completion of its
    // drawing.
    glFinish();
    SDL_GL_SwapWindow(window);
  }
  // kIsRate divides the iteration count by the elapsed time, giving frames per second.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_BareFrame)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
