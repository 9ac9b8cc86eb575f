/*
 * Tests the range helpers over a composition: layers_of, effects_of and param_groups_of yield
 * (slot index, item) pairs and skip null slots, and for_each_effect visits effects with an
 * optional early stop. The fixture composition has a null layer slot and a null effect slot. The
 * last test checks that initialize_effects follows the same walk.
 */
#include "timeline/composition_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "recording_effect.h"

namespace {

// Layers "L0" (effects a0, a1 on top of a null slot), an empty "L1", a null
// layer slot, and "L3" (b0).
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With null_at_bottom set, the first entry "x" becomes a null effect, so its name never
    // appears.
    add_layer("L0", {"x", "a1", "a0"}, /*null_at_bottom=*/true);
    add_layer("L1", {});
    m_rComposition.add_layer(nullptr);
    add_layer("L3", {"b0"});
  }
  // Effects go to the top when added: list them bottom first.
  void add_layer(const char* name, const std::vector<std::string>& bottom_up, bool null_at_bottom = false) {
    auto* layer = new TimelineLayerC(&m_rComposition);
    layer->set_name(name);
    for (const std::string& effect_name : bottom_up) {
      // Every entry equal to the first name becomes null, so names must be unique for this to mark
      // only the bottom slot.
      if (null_at_bottom && effect_name == bottom_up.front()) {
        layer->add_effect(nullptr);
        continue;
      }
      auto* effect = new RecordingEffectC();
      effect->set_name(effect_name.c_str());
      layer->add_effect(effect);
    }
    m_rComposition.add_layer(layer);
  }

  CompositionC m_rComposition;
};

TEST_F(WalkTest, RangesYieldIndexAndItemInOrderAndPassOverEmptySlots) {
  std::vector<std::pair<int, std::string>> seen;
  // Indices are slot positions. Layer slot 2 is null and skipped, so L3 reports 3. In L0, a0 is at
  // 0 and a1 at 1, which leaves the null effect last, at 2.
  for (auto [l, layer] : layers_of(m_rComposition)) {
    seen.emplace_back(l, layer->get_name());
    for (auto [e, effect] : effects_of(*layer)) seen.emplace_back(e, effect->get_name());
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "L0"}, {0, "a0"}, {1, "a1"}, {1, "L1"}, {3, "L3"}, {0, "b0"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(WalkTest, EmptyOwnersGiveEmptyRanges) {
  const CompositionC empty;
  EXPECT_FALSE(layers_of(empty).begin() != layers_of(empty).end());
  TimelineLayerC only_null;
  only_null.add_effect(nullptr);
  EXPECT_FALSE(effects_of(only_null).begin() != effects_of(only_null).end());
  const RecordingEffectC no_groups;
  EXPECT_FALSE(param_groups_of(no_groups).begin() != param_groups_of(no_groups).end());
}

TEST_F(WalkTest, ForEachEffectVisitsAllOrStopsWhenAsked) {
  struct CaseC {
    const char* m_sStopAt;  // null: a visitor without an answer
    std::vector<std::string> m_rVisited;
    bool m_bCompleted;
  };
  const CaseC cases[] = {
      {nullptr, {"a0", "a1", "b0"}, true},
      {"a1", {"a0", "a1"}, false},
      {"b0", {"a0", "a1", "b0"}, false},
      {"none", {"a0", "a1", "b0"}, true},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sStopAt ? c.m_sStopAt : "void visitor");
    std::vector<std::string> visited;
    bool completed;
    // A void visitor always continues and for_each_effect returns true. A bool visitor stops after
    // its first false and the call returns false, even when the stop falls on the last effect, b0.
    if (!c.m_sStopAt) {
      completed = for_each_effect(m_rComposition, [&](EffectC& effect) { visited.emplace_back(effect.get_name()); });
    } else {
      completed = for_each_effect(m_rComposition, [&](EffectC& effect) {
        visited.emplace_back(effect.get_name());
        return visited.back() != c.m_sStopAt;
      });
    }
    EXPECT_EQ(visited, c.m_rVisited);
    EXPECT_EQ(completed, c.m_bCompleted);
  }
}

// The walk reaches effects through the composition's own list: initialising
// every effect goes layer by layer, top effect first.
TEST_F(WalkTest, InitializeEffectsFollowsTheWalk) {
  std::vector<DrawRecordC> log;
  RecordingEffectC::s_pLog = &log;
  // Only the three non-null effects log an init, in walk order, each with the given time 7.
  EXPECT_EQ(m_rComposition.initialize_effects(7, nullptr, nullptr), 4);
  RecordingEffectC::s_pLog = nullptr;
  const std::vector<DrawRecordC> expected = {{"init a0", 7}, {"init a1", 7}, {"init b0", 7}};
  EXPECT_EQ(log, expected);
}

}  // namespace
