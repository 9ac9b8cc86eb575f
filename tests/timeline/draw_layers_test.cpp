/*
 * Tests draw_layers by building compositions from RecordingEffectC layers and effects, drawing
 * chosen times and comparing the log of (effect name, local time) each draw leaves. The cases
 * cover layer activity gating its effects, layer and then effect offsets being subtracted to give
 * local time, the order across layers and inside a layer, the reverse order of initialisation,
 * wrapping arithmetic at the int32 limits and the optional timing sink. A replaced global operator
 * new checks that a frame allocates nothing. The RecordingRegistryC in each test must live while
 * drawing, since it installs the log.
 */
#include "timeline/draw_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "recording_effect.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/timeline_layer.h"

// Counts every allocation of this test program, to show that drawing a frame
// allocates nothing. The sanitizers bring their own allocator, so there the
// check is skipped.
#if defined(__SANITIZE_ADDRESS__)
#define KALINDRO_COUNT_ALLOCATIONS 0
#else
#define KALINDRO_COUNT_ALLOCATIONS 1
#endif

namespace {
// Never reset; a test reads it before and after a draw and compares.
int g_i32Allocations = 0;
}

#if KALINDRO_COUNT_ALLOCATIONS
// Counts every allocation; a zero-byte request is served as one byte so a distinct non-null
// pointer comes back, and failure throws bad_alloc as operator new must.
void* operator new(std::size_t size) {
  ++g_i32Allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both deletes free with std::free, matching the malloc above; the sized form is replaced too so
// no path reaches the library's own deallocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

// Key times relative to the offset.
void set_span(ActiveSpanC* span, int32_t offset, std::initializer_list<int32_t> keys) {
  // An empty list leaves the span keyless, which a layer never drawn relies on.
  for (int32_t k : keys) span->add_key(k);
  span->set_offset(offset);
}

// The layer is built with the composition as parent and returned so effects can be attached after
// it joins.
TimelineLayerC* add_layer(CompositionC& composition, int32_t offset, std::initializer_list<int32_t> keys) {
  auto* layer = new TimelineLayerC(&composition);
  set_span(layer->get_time_segment(), offset, keys);
  composition.add_layer(layer);
  return layer;
}

// Effects are pushed to the front, so give them bottom first.
void add_effect(TimelineLayerC* layer, const char* name, int32_t offset, std::initializer_list<int32_t> keys) {
  auto* effect = new RecordingEffectC();
  effect->set_name(name);
  set_span(effect->get_time_segment(), offset, keys);
  layer->add_effect(effect);
}

// One frame to check: the time to draw and the exact log expected; an empty vector means nothing
// is drawn.
struct FrameCaseC {
  int32_t m_i32Time;
  std::vector<DrawRecordC> m_rDrawn;
};

// The log is cleared before every draw so each frame is compared alone; null device list and time
// base are fine because recording effects ignore them.
void expect_frames(RecordingRegistryC& classes, const CompositionC& composition,
                   const std::vector<FrameCaseC>& frames) {
  for (const FrameCaseC& f : frames) {
    SCOPED_TRACE(f.m_i32Time);
    classes.log().clear();
    draw_layers(composition, f.m_i32Time, nullptr, nullptr);
    EXPECT_EQ(classes.log(), f.m_rDrawn);
  }
}

// The layer is active on [0, 27264): 27263 draws, 27264 does not, even though the effect's own
// span runs to 100000.
TEST(DrawLayers, LayerActivityGatesItsEffects) {
  RecordingRegistryC classes;
  CompositionC composition;
  add_effect(add_layer(composition, 0, {0, 27264}), "E", 0, {0, 100000});
  expect_frames(classes, composition, {{-1, {}}, {0, {{"E", 0}}}, {27263, {{"E", 27263}}}, {27264, {}}, {50000, {}}});
}

// Effect span is 9728 to 9728 + 17920 = 27648, end excluded; local time is t - 9728, so 20000
// gives 10272.
TEST(DrawLayers, EffectOffsetInsideLayerGivesLocalTimeFromItsStart) {
  RecordingRegistryC classes;
  CompositionC composition;
  add_effect(add_layer(composition, 0, {0, 1000000}), "E", 9728, {0, 17920});
  expect_frames(classes, composition,
                {{9727, {}}, {9728, {{"E", 0}}}, {20000, {{"E", 10272}}}, {27647, {{"E", 17919}}}, {27648, {}}});
}

// For F, 1300 - 1000 (layer) - 300 (effect) = 0; at 1299 the layer is active but F is not. E's
// layer starts at 27264, so 68223 gives 40959.
TEST(DrawLayers, LayerOffsetIsSubtractedBeforeTheEffectSegment) {
  RecordingRegistryC classes;
  CompositionC composition;
  add_effect(add_layer(composition, 27264, {0, 40960}), "E", 0, {0, 40960});
  TimelineLayerC* both = add_layer(composition, 1000, {0, 5000});
  add_effect(both, "F", 300, {0, 100});
  expect_frames(classes, composition,
                {{27263, {}},
                 {27264, {{"E", 0}}},
                 {68223, {{"E", 40959}}},
                 {68224, {}},
                 {1299, {}},
                 {1300, {{"F", 0}}},
                 {1399, {{"F", 99}}},
                 {1400, {}}});
}

// A keyless layer is never active, yet initialize_effects still reaches its effect, logging reason
// 1 in the time field.
TEST(DrawLayers, LayerWithoutKeysIsNeverDrawnButStillInitialised) {
  RecordingRegistryC classes;
  CompositionC composition;
  add_effect(add_layer(composition, 0, {}), "Hidden", 0, {0, 100});
  expect_frames(classes, composition, {{0, {}}, {50, {}}, {-50, {}}});
  EXPECT_EQ(composition.initialize_effects(1, nullptr, nullptr), 1);
  EXPECT_EQ(classes.log(), (std::vector<DrawRecordC>{{"init Hidden", 1}}));
}

// Two layers and null entries: every effect of layer 1 is drawn before any of
// layer 0, each layer bottom (last index) first; initialisation runs the other way.
class TwoLayersTest : public ::testing::Test {
 protected:
  // Top has offset 100, so top.1 gets t - 110 and top.0 gets t - 120; bottom.1 gets t and bottom.0
  // gets t - 5. Null layer and effect entries must be skipped.
  void SetUp() override {
    TimelineLayerC* top = add_layer(m_rComposition, 100, {0, 1000});
    m_rComposition.add_layer(nullptr);
    TimelineLayerC* bottom = add_layer(m_rComposition, 0, {0, 1000});
    add_effect(top, "top.1", 10, {0, 1000});
    top->add_effect(nullptr);
    add_effect(top, "top.0", 20, {0, 1000});
    add_effect(bottom, "bottom.1", 0, {0, 1000});
    add_effect(bottom, "bottom.0", 5, {0, 1000});
  }
  RecordingRegistryC m_rClasses;
  CompositionC m_rComposition;
};

// At 150 all four are active; at 50 the top layer has not started; at 115 top.0 would be at -5,
// before its first key, so only top.1 draws at 5.
TEST_F(TwoLayersTest, DrawsLastLayerFirstAndEachLayerBottomUp) {
  expect_frames(m_rClasses, m_rComposition,
                {{150, {{"bottom.1", 150}, {"bottom.0", 145}, {"top.1", 40}, {"top.0", 30}}},
                 {50, {{"bottom.1", 50}, {"bottom.0", 45}}},
                 {115, {{"bottom.1", 115}, {"bottom.0", 110}, {"top.1", 5}}}});
}

// Null entries are skipped and the order runs top first, each layer from index 0.
TEST_F(TwoLayersTest, InitialisesFromTheFirstLayerAndEffectUpwards) {
  EXPECT_EQ(m_rComposition.initialize_effects(1, nullptr, nullptr), 3);
  EXPECT_EQ(m_rClasses.log(), (std::vector<DrawRecordC>{
                                  {"init top.0", 1}, {"init top.1", 1}, {"init bottom.0", 1}, {"init bottom.1", 1}}));
}

// Reserving the log first keeps push_back in eval_and_draw from allocating, so any counted
// allocation comes from draw_layers; the size check shows the frame really drew.
TEST_F(TwoLayersTest, DrawingAFrameAllocatesNothing) {
  if (!KALINDRO_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  m_rClasses.log().reserve(16);
  const int before = g_i32Allocations;
  draw_layers(m_rComposition, 150, nullptr, nullptr);
  EXPECT_EQ(g_i32Allocations, before);
  EXPECT_EQ(m_rClasses.log().size(), 4u);
}

// The effect's keys cover the whole int32 range, so only the arithmetic decides the result, which
// must wrap modulo 2^32.
TEST(DrawLayers, ExtremeOffsetsWrapInsteadOfOverflowing) {
  RecordingRegistryC classes;
  CompositionC composition;
  add_effect(add_layer(composition, INT32_MIN, {0, 10}), "E", INT32_MAX, {INT32_MIN, INT32_MAX});
  // t - L = 5 wraps through INT32_MIN; 5 - INT32_MAX = INT32_MIN + 6.
  expect_frames(classes, composition, {{INT32_MIN + 5, {{"E", INT32_MIN + 6}}}});
}

}  // namespace

namespace {
// What a timing sink was told, in order.
class TimingLogC : public EffectTimingSinkC {
 public:
  // Only the sign of the duration is kept, since times differ between runs.
  struct EntryC {
    std::string m_sName;
    int m_i32Depth;
    bool m_bNonNegative;
  };
  // Called once per drawn effect while the sink is installed.
  void effect_drawn(const EffectC* effect, int depth, int64_t ns) override {
    m_rEntries.push_back({effect->get_name(), depth, ns >= 0});
  }
  std::vector<EntryC> m_rEntries;
};
}  // namespace

// set_timing_sink returns the sink it replaces: nullptr at first, then &timing when removed. Only
// the frame at 115 is heard, with three effects; top.0 is inactive there.
TEST_F(TwoLayersTest, TimingSinkHearsEveryDrawnEffectOnceAndOnlyWhileInstalled) {
  TimingLogC timing;
  DrawContextC& context = draw_context_of(nullptr);
  EXPECT_EQ(context.set_timing_sink(&timing), nullptr);
  draw_layers(m_rComposition, 115, nullptr, nullptr);
  EXPECT_EQ(context.set_timing_sink(nullptr), &timing);
  draw_layers(m_rComposition, 150, nullptr, nullptr);

  // Timing changes neither what is drawn nor the order.
  EXPECT_EQ(m_rClasses.log(), (std::vector<DrawRecordC>{{"bottom.1", 115},
                                                        {"bottom.0", 110},
                                                        {"top.1", 5},
                                                        {"bottom.1", 150},
                                                        {"bottom.0", 145},
                                                        {"top.1", 40},
                                                        {"top.0", 30}}));
  // ASSERT rather than EXPECT so the indexed loop below never reads past the end.
  ASSERT_EQ(timing.m_rEntries.size(), 3u);
  const char* names[] = {"bottom.1", "bottom.0", "top.1"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(timing.m_rEntries[i].m_sName, names[i]);
    EXPECT_EQ(timing.m_rEntries[i].m_i32Depth, 1);
    EXPECT_TRUE(timing.m_rEntries[i].m_bNonNegative);
  }
}
