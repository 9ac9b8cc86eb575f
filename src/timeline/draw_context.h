#pragma once
// What the drawing of one production shares across its effects: the random
// generator that scattering and jittering effects seed and draw from, how
// deeply compositions are being drawn inside one another, how many this
// frame has drawn, the off-screen buffers enclosing draws render into, and
// the benchmarks' timing sink. The device list carries it, so two
// productions in one process (or threads drawing their own) never see each
// other's state; drawing without a device list uses one context per thread.
#include <cstdint>
#include <vector>

#include "math/crt_random.h"

class DeviceListC;
class EffectC;
class RenderBufferC;

// Per-effect timing for benchmarks. While a sink is set on a context, every
// eval_and_draw that draw_layers makes with it is timed with the monotonic
// clock and reported with its nesting depth (1 for the top composition); an
// effect that draws a composition includes its inner effects' time. With no
// sink the traversal tests one pointer per effect and nothing else.
class EffectTimingSinkC {
 public:
  virtual ~EffectTimingSinkC() = default;
  virtual void effect_drawn(const EffectC* effect, int depth, int64_t ns) = 0;
};

// How deeply compositions may be drawn inside one another (the top-level
// composition counts as 1). A composition that embeds itself, directly or
// through others, draws down to this depth and no further.
constexpr int MAX_COMPOSITION_NESTING = 6;
// How many compositions one frame may draw in all (the top-level one
// included). The depth limit alone lets k embeddings a level make about k^5
// draws; past this count the frame's further embedded draws are skipped.
constexpr int MAX_COMPOSITION_DRAWS_PER_FRAME = 1024;

class DrawContextC {
 public:
  // Effects reseed it before they draw from it, so what they draw repeats
  // for the same frame whatever drew before.
  CrtRandomC& get_random() { return m_rRandom; }

  // Depth of the draw_layers calls running with this context (0 outside a
  // frame).
  int get_nesting_depth() const { return m_iNestingDepth; }
  // True while a draw_composition_into with this context draws into `buffer`.
  bool is_drawing_into(const RenderBufferC* buffer) const;

  // Null switches timing off; answers the sink that was set.
  EffectTimingSinkC* set_timing_sink(EffectTimingSinkC* sink);
  EffectTimingSinkC* get_timing_sink() const { return m_pTimingSink; }

  // The traversal's bookkeeping (draw_layers.h). begin_composition answers
  // false, counting nothing, when the depth or the frame's count is used up;
  // a true answer is paired with end_composition.
  bool begin_composition();
  void end_composition() { --m_iNestingDepth; }
  void begin_target(const RenderBufferC* buffer) { m_rTargets.push_back(buffer); }
  void end_target() { m_rTargets.pop_back(); }

 private:
  CrtRandomC m_rRandom;
  int m_iNestingDepth = 0;
  // Compositions drawn since the outermost draw_layers of this frame began.
  int m_iFrameDraws = 0;
  std::vector<const RenderBufferC*> m_rTargets;
  EffectTimingSinkC* m_pTimingSink = nullptr;
};

// The context of `devices`; for null, this thread's context.
DrawContextC& draw_context_of(DeviceListC* devices);
