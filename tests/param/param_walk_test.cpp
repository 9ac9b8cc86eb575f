/*
 * Checks the walk helpers over an effect's parameter groups and each group's parameters, using a
 * group and an effect built over fixed slot lists that may hold nulls. The test nests params_of
 * inside param_groups_of and records each yielded index with its name, so one list shows both
 * which null entries are skipped and that indices keep their original positions.
 */
#include "param/param_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "param/float_param.h"
#include "param_test_support.h"

namespace {

// A group over fixed slots, some of them empty; the parameters are the test's.
class SlotGroupC : public ParamGroupC {
 public:
  SlotGroupC(const char* name, std::vector<ParameterC*> slots)
      : ParamGroupC(nullptr, name, 0), m_rSlots(std::move(slots)) {}
  SlotGroupC* create() const override { return nullptr; }
  uint32_t save(ChunkWriterC*) override { return STATUS_OK; }
  uint32_t load(ChunkReaderC*) override { return STATUS_OK; }
  int get_param_count() const override { return static_cast<int>(m_rSlots.size()); }
  // Indices outside the slot list answer null, the same as an empty slot.
  ParameterC* get_param(int index) const override {
    return index >= 0 && index < get_param_count() ? m_rSlots[static_cast<size_t>(index)] : nullptr;
  }

 private:
  std::vector<ParameterC*> m_rSlots;
};

class SlotEffectC : public NoticeEffectC {
 public:
  // The pointers are the test's local groups, null entries included.
  explicit SlotEffectC(std::vector<ParamGroupC*> groups) : m_rGroups(std::move(groups)) {}
  int get_param_group_count() const override { return static_cast<int>(m_rGroups.size()); }
  ParamGroupC* get_param_group(int index) const override {
    return index >= 0 && index < get_param_group_count() ? m_rGroups[static_cast<size_t>(index)] : nullptr;
  }

 private:
  std::vector<ParamGroupC*> m_rGroups;
};

TEST(ParamWalk, GroupsAndParametersInOrderWithTheirIndices) {
  FloatParamC a(nullptr, "a", 0.0f, 1, 0, false, 0.0f, 1.0f, 0.1f);
  FloatParamC b(nullptr, "b", 0.0f, 2, 0, false, 0.0f, 1.0f, 0.1f);
  FloatParamC c(nullptr, "c", 0.0f, 3, 0, false, 0.0f, 1.0f, 0.1f);
  SlotGroupC first("first", {nullptr, &a, nullptr, &b});
  SlotGroupC empty("empty", {});
  SlotGroupC last("last", {&c, nullptr});
  const SlotEffectC effect({&first, nullptr, &empty, &last});

  std::vector<std::pair<int, std::string>> seen;
  // The null group at position 1 is skipped, but "empty" still reports 2 and yields itself with no
  // parameters; inside "first", a and b come out with their slot positions 1 and 3.
  for (auto [g, group] : param_groups_of(effect)) {
    seen.emplace_back(g, group->get_name());
    for (auto [i, param] : params_of(*group)) seen.emplace_back(i, param->get_name());
  }
  const std::vector<std::pair<int, std::string>> expected = {{0, "first"}, {1, "a"},   {3, "b"},
                                                             {2, "empty"}, {3, "last"}, {0, "c"}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
