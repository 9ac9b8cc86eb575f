#pragma once
// Walks over what a composition holds. The ranges run over a composition's
// layers, a layer's effects and an effect's parameter groups (params_of in
// param/param_walk.h over a group's parameters) in index order, passing over
// empty slots, and yield {index, item}:
//
//   for (auto [l, layer] : layers_of(composition))
//     for (auto [e, effect] : effects_of(*layer)) ...
//
// for_each_effect visits every effect of a composition. The list walked must
// not change while the walk is under way.
#include <type_traits>

#include "timeline/composition.h"
#include "timeline/effect.h"
#include "timeline/timeline_layer.h"

template <typename ItemT>
struct IndexedC {
  int m_i32Index;
  ItemT* m_pItem;
};

// The non-null items (OwnerT::*GET)(i) for i from 0 to (OwnerT::*COUNT)() - 1.
template <typename OwnerT, typename ItemT, int (OwnerT::*COUNT)() const, ItemT* (OwnerT::*GET)(int) const>
class ChildRangeC {
 public:
  class IteratorC {
   public:
    IteratorC(const OwnerT& owner, int index, int count) : m_rOwner(owner), m_i32Index(index), m_i32Count(count) {
      skip_empty();
    }
    IndexedC<ItemT> operator*() const { return {m_i32Index, (m_rOwner.*GET)(m_i32Index)}; }
    IteratorC& operator++() {
      ++m_i32Index;
      skip_empty();
      return *this;
    }
    bool operator!=(const IteratorC& other) const { return m_i32Index != other.m_i32Index; }

   private:
    void skip_empty() {
      while (m_i32Index < m_i32Count && !(m_rOwner.*GET)(m_i32Index)) ++m_i32Index;
    }

    const OwnerT& m_rOwner;
    int m_i32Index;
    int m_i32Count;
  };

  explicit ChildRangeC(const OwnerT& owner) : m_rOwner(owner), m_i32Count((owner.*COUNT)()) {}
  IteratorC begin() const { return IteratorC(m_rOwner, 0, m_i32Count); }
  IteratorC end() const { return IteratorC(m_rOwner, m_i32Count, m_i32Count); }

 private:
  const OwnerT& m_rOwner;
  int m_i32Count;
};

inline auto layers_of(const CompositionC& composition) {
  return ChildRangeC<CompositionC, TimelineLayerC, &CompositionC::get_layer_count, &CompositionC::get_layer>(
      composition);
}

inline auto effects_of(const TimelineLayerC& layer) {
  return ChildRangeC<TimelineLayerC, EffectC, &TimelineLayerC::get_effect_count, &TimelineLayerC::get_effect>(layer);
}

inline auto param_groups_of(const EffectC& effect) {
  return ChildRangeC<EffectC, ParamGroupC, &EffectC::get_param_group_count, &EffectC::get_param_group>(effect);
}

// visit(EffectC&) for every effect: layers from index 0 up, each layer's
// effects from index 0 up. A visitor that returns bool stops the walk by
// answering false; the walk then returns false, else true.
template <typename VisitT>
bool for_each_effect(const CompositionC& composition, VisitT&& visit) {
  for (auto [l, layer] : layers_of(composition)) {
    for (auto [e, effect] : effects_of(*layer)) {
      if constexpr (std::is_void_v<std::invoke_result_t<VisitT&, EffectC&>>) {
        visit(*effect);
      } else if (!visit(*effect)) {
        return false;
      }
    }
  }
  return true;
}
