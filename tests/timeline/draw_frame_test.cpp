// The frame sequence around the traversal, on a window or into an off-screen
// buffer, and the guard that stops a composition drawn inside itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/render_buffer.h"
#include "device/viewport.h"
#include "recording_effect.h"
#include "support/null_device.h"
#include "timeline/active_span.h"
#include "timeline/composition.h"
#include "timeline/draw_layers.h"
#include "timeline/timeline_layer.h"

namespace {

using CallsT = std::vector<std::string>;

// Formats a rectangle as "minx,miny-maxx,maxy" with truncated integers, matching the expected call
// strings.
std::string rect_text(const Rect2C& r) {
  return std::to_string(static_cast<int>(r.min.x)) + "," + std::to_string(static_cast<int>(r.min.y)) + "-" +
         std::to_string(static_cast<int>(r.max.x)) + "," + std::to_string(static_cast<int>(r.max.y));
}

// Viewport that logs the rectangles it is given.
class LoggingViewportC : public ViewportInterfaceC {
 public:
  explicit LoggingViewportC(CallsT* calls) : m_pCalls(calls) {}
  LoggingViewportC* create() const override { return nullptr; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_VIEWPORT); }
  ClassKeyC get_class_id() const override { return {}; }
  const char* get_class_name() const override { return "viewport"; }
  bool is_driver() const override { return false; }
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  void set_perspective(const Rect2C&, float, float, float, float) override {}
  void set_ortho(const Rect2C&, float, float, float, float, float, float) override {}
  void set_ortho_pixel(const Rect2C&, float, float) override {}
  Vec2C client_to_layout(const Vec2C& p) const override { return p; }
  Vec2C layout_to_client(const Vec2C& p) const override { return p; }
  Vec2C delta_client_to_layout(const Vec2C& p) const override { return p; }
  Vec2C delta_layout_to_client(const Vec2C& p) const override { return p; }
  Rect2C get_viewport() const override { return m_rViewport; }
  Rect2C get_layout() const override { return m_rLayout; }
  int get_width() const override { return 0; }
  int get_height() const override { return 0; }
  float get_pixel_aspect_ratio() const override { return 1.0f; }
  void set_pixel_aspect_ratio(float) override {}
  void set_dimension(int, int, int, int) override {}
  void set_viewport(const Rect2C& r) override {
    m_rViewport = r;
    m_pCalls->push_back("viewport " + rect_text(r));
  }
  void set_layout(const Rect2C& r) override {
    m_rLayout = r;
    m_pCalls->push_back("layout " + rect_text(r));
  }
  void activate() override {}

  // The starting viewport and layout differ from every composition size used, so the restore after
  // drawing into a buffer shows up as distinct values.
  Rect2C m_rViewport{{-10, -20}, {700, 500}};
  Rect2C m_rLayout{{0, 0}, {640, 480}};

 private:
  CallsT* m_pCalls;
};

class LoggingBufferC : public RenderBufferC {
 public:
  explicit LoggingBufferC(CallsT* calls) : m_pCalls(calls) {}
  LoggingBufferC* create() const override { return nullptr; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(FAMILY_GRAPHICS_BUFFER); }
  ClassKeyC get_class_id() const override { return {}; }
  const char* get_class_name() const override { return "buffer"; }
  bool is_driver() const override { return false; }
  DeviceComponentC* query_interface(const ClassFamilyIdC&) override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  void set_device(DeviceDriverC*) override {}
  bool init(int, int, int) override { return true; }
  void flush() override { m_pCalls->push_back("buffer flush"); }
  void bind_texture(DeviceDriverC*, int) override {}
  bool read_pixels(int, void*, size_t) override { return false; }
  void activate() override {}

 private:
  CallsT* m_pCalls;
};

// A device that logs the frame sequence; drawing into a buffer makes its
// flush the buffer's.
class SequenceDeviceC : public NullDeviceC {
 public:
  explicit SequenceDeviceC(bool with_viewport) : m_rViewport(&m_rCalls), m_bWithViewport(with_viewport) {}
  // Only a device built with a viewport hands it out. Drawing into a buffer needs it.
  DeviceComponentC* query_interface(const ClassFamilyIdC& family) override {
    return m_bWithViewport && family == ClassFamilyIdC(FAMILY_VIEWPORT) ? &m_rViewport : nullptr;
  }
  void clear_device(uint32_t flags, const RgbaColorC& color, float depth, int32_t stencil) override {
    m_rCalls.push_back("clear " + std::to_string(flags) + " " + std::to_string(color.r) + " " + std::to_string(depth) +
                       " " + std::to_string(stencil));
  }
  void begin_draw() override { m_rCalls.push_back("begin_draw"); }
  void end_draw() override { m_rCalls.push_back("end_draw"); }
  void begin_effects() override { m_rCalls.push_back("begin_effects"); }
  void end_effects() override { m_rCalls.push_back("end_effects"); }
  // Forwards to the current render target, so a flush while a buffer is bound logs "buffer flush".
  void flush() override {
    if (m_pTarget) m_pTarget->flush();
  }
  // Returns the previous target so the caller can restore it. A null target logs as the window.
  RenderBufferC* set_render_target(RenderBufferC* target) override {
    m_rCalls.push_back(target ? "target buffer" : "target window");
    RenderBufferC* previous = m_pTarget;
    m_pTarget = target;
    return previous;
  }

  CallsT m_rCalls;
  LoggingViewportC m_rViewport;

 private:
  bool m_bWithViewport;
  RenderBufferC* m_pTarget = nullptr;
};

// An effect that logs its draw and the nesting depth it ran at.
class DepthEffectC : public RecordingEffectC {
 public:
  explicit DepthEffectC(CallsT* calls) : m_pCalls(calls) {}
  // Logs the local time and the current nesting depth, which is 1 for the top composition.
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC*) override {
    m_pCalls->push_back("draw " + std::to_string(local_time) + " depth " +
                        std::to_string(draw_context_of(devices).get_nesting_depth()));
  }

 private:
  CallsT* m_pCalls;
};

// An effect that draws `m_pInner` (its own composition, or one that draws
// this one's) `m_iCopies` times, as an embedded scene would.
class EmbeddingEffectC : public RecordingEffectC {
 public:
  // Counts each call and keeps the deepest nesting seen, then draws the inner composition
  // m_iCopies times at the same local time.
  void eval_and_draw(int32_t local_time, DeviceListC* devices, TimeBaseC* time_base) override {
    ++s_iDraws;
    s_iDeepest = std::max(s_iDeepest, draw_context_of(devices).get_nesting_depth());
    for (int i = 0; i < m_iCopies; ++i) draw_layers(*m_pInner, local_time, devices, time_base);
  }
  const CompositionC* m_pInner = nullptr;
  int m_iCopies = 1;
  // Shared by all instances; each nesting case resets them before drawing.
  static inline int s_iDeepest = 0;
  static inline int s_iDraws = 0;
};

// The layer and effect spans both get keys 0 and 100000, so both are active at every time the
// tests draw.
TimelineLayerC* add_layer(CompositionC& composition, EffectC* effect) {
  auto* layer = new TimelineLayerC(&composition);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(100000);
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(100000);
  layer->add_effect(effect);
  composition.add_layer(layer);
  return layer;
}

TEST(DrawCompositionFrame, RunsTheFrameSequenceAroundTheLayersWithTheLayoutColour) {
  SequenceDeviceC device(false);
  CompositionC composition;
  composition.set_layout_color(RgbaColorC(0.25f, 0, 0, 1));
  add_layer(composition, new DepthEffectC(&device.m_rCalls));
  draw_composition_frame(&device, composition, 70, nullptr, nullptr);
  // Clear flags are 15, the red channel comes from the layout colour 0.25, and depth is 1 with
  // stencil 0. After the frame, the nesting depth read through a null device list is back to 0.
  EXPECT_EQ(device.m_rCalls, (CallsT{"begin_draw", "clear 15 0.250000 1.000000 0", "begin_effects", "draw 70 depth 1",
                                     "end_effects", "end_draw"}));
  EXPECT_EQ(draw_context_of(nullptr).get_nesting_depth(), 0);
}

TEST(DrawCompositionFrame, IntoABufferFitsTheViewportToTheCompositionAndRestoresEverything) {
  SequenceDeviceC device(true);
  LoggingBufferC buffer(&device.m_rCalls);
  CompositionC composition;
  composition.set_size(320, 200);
  add_layer(composition, new DepthEffectC(&device.m_rCalls));
  ASSERT_TRUE(draw_composition_into(&device, &buffer, composition, 5, nullptr, nullptr));
  // The target switches to the buffer. Layout and viewport are fitted to the 320x200 composition
  // for the draw, then set back to their earlier values before end_effects. The buffer is flushed
  // and the target returns to the window.
  EXPECT_EQ(device.m_rCalls,
            (CallsT{"target buffer", "begin_draw", "layout 0,0-320,200", "viewport 0,0-320,200",
                    "clear 15 0.000000 1.000000 0", "begin_effects", "draw 5 depth 1", "layout 0,0-640,480",
                    "viewport -10,-20-700,500", "end_effects", "end_draw", "buffer flush", "target window"}));
}

TEST(DrawCompositionFrame, IntoABufferDrawsNothingWhenTheBufferOrViewportIsMissing) {
  CompositionC composition;
  {
    SequenceDeviceC device(false);
    LoggingBufferC buffer(&device.m_rCalls);
    // Without a viewport the target is switched to the buffer and straight back, and nothing is
    // drawn.
    EXPECT_FALSE(draw_composition_into(&device, &buffer, composition, 0, nullptr, nullptr));
    EXPECT_EQ(device.m_rCalls, (CallsT{"target buffer", "target window"}));
  }
  {
    SequenceDeviceC device(true);
    LoggingBufferC buffer(&device.m_rCalls);
    buffer.set_tag(1);  // not initialised
    // A buffer whose tag is set is refused before any target switch, so nothing at all is logged.
    EXPECT_FALSE(draw_composition_into(&device, &buffer, composition, 0, nullptr, nullptr));
    EXPECT_TRUE(device.m_rCalls.empty());
  }
}

struct NestingCaseC {
  const char* m_sName;
  bool m_bThroughAnother;  // A in B in A instead of A in A
  int m_iCopies;
  int m_iExpectedDraws;
};

TEST(DrawLayersNesting, ACompositionDrawnInsideItselfStopsAtTheLimit) {
  static_assert(MAX_COMPOSITION_NESTING == 6, "expected draw counts below assume six levels");
  // Self-embedding once per level draws 6 times, one per nesting level. Twice per level doubles at
  // each level: 1+2+4+8+16+32 = 63. A inside B inside A also stops after 6 levels. Ten copies per
  // level are cut off at the per-frame draw limit.
  const NestingCaseC cases[] = {
      {"itself once per level", false, 1, 6},
      {"itself twice per level", false, 2, 1 + 2 + 4 + 8 + 16 + 32},
      {"through another composition", true, 1, 6},
      // 1 + 10 + ... + 10^5 draws without the bound on the whole frame.
      {"itself ten times per level", false, 10, MAX_COMPOSITION_DRAWS_PER_FRAME},
  };
  for (const NestingCaseC& c : cases) {
    SCOPED_TRACE(c.m_sName);
    CompositionC a, b;
    auto* in_a = new EmbeddingEffectC();
    add_layer(a, in_a);
    in_a->m_iCopies = c.m_iCopies;
    if (c.m_bThroughAnother) {
      auto* in_b = new EmbeddingEffectC();
      add_layer(b, in_b);
      in_a->m_pInner = &b;
      in_b->m_pInner = &a;
    } else {
      in_a->m_pInner = &a;
    }
    EmbeddingEffectC::s_iDraws = 0;
    EmbeddingEffectC::s_iDeepest = 0;
    SequenceDeviceC device(false);
    draw_composition_frame(&device, a, 10, nullptr, nullptr);
    EXPECT_EQ(EmbeddingEffectC::s_iDraws, c.m_iExpectedDraws);
    // In every case the deepest draw reaches exactly the nesting limit, the depth is back at 0
    // afterwards, and the frame still ends with end_draw.
    EXPECT_EQ(EmbeddingEffectC::s_iDeepest, MAX_COMPOSITION_NESTING);
    EXPECT_EQ(draw_context_of(nullptr).get_nesting_depth(), 0);
    EXPECT_EQ(device.m_rCalls.back(), "end_draw");
  }
}

}  // namespace
