#pragma once
// Where each node of a growing tree sits (parent, depth, order of arrival),
// so the depth limit is taken from the parent actually used and "the first
// node in depth-first order" among several of one name or number is found
// without a walk over the tree. Nodes are only ever appended: as the last
// root or as the last child of their parent.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class AsxNodeC;

class AsxTreePlacesC {
 public:
  // `node` was appended as the last child of `parent` (null: the last root).
  void place(const AsxNodeC* node, const AsxNodeC* parent);
  // Every node of the trees under `roots`, as if appended in pre-order.
  void place_trees(const std::vector<AsxNodeC*>& roots);
  // 0 for a root, -1 for a node never placed.
  int depth(const AsxNodeC* node) const;
  // True when `a` comes before `b` in depth-first order (each root before
  // its children, roots and children in their order). Both placed.
  bool precedes(const AsxNodeC* a, const AsxNodeC* b) const;
  void clear() { m_rPlaces.clear(); }

 private:
  struct PlaceC {
    const AsxNodeC* m_pParent;
    uint64_t m_ui64Arrival;
    int m_iDepth;
  };
  std::vector<const AsxNodeC*> path_to(const AsxNodeC* node) const;

  std::unordered_map<const AsxNodeC*, PlaceC> m_rPlaces;
  uint64_t m_ui64Arrivals = 0;
};

// The first node in depth-first order for each key (a name, a number).
template <class KeyT>
class AsxFirstNodesC {
 public:
  // `node` is placed in `places` already.
  void offer(const KeyT& key, AsxNodeC* node, const AsxTreePlacesC& places) {
    const auto [it, added] = m_rFirst.emplace(key, node);
    if (!added && places.precedes(node, it->second)) it->second = node;
  }
  AsxNodeC* find(const KeyT& key) const {
    const auto it = m_rFirst.find(key);
    return it == m_rFirst.end() ? nullptr : it->second;
  }
  void clear() { m_rFirst.clear(); }

 private:
  std::unordered_map<KeyT, AsxNodeC*> m_rFirst;
};

// The first node of each name in depth-first order over a finished tree: how
// parent names are resolved when drawing.
class AsxNodeNamesC {
 public:
  explicit AsxNodeNamesC(std::span<AsxNodeC* const> roots);
  const AsxNodeC* find(const std::string& name) const;
  // The nodes reached from `node` by following parent names, nearest first,
  // each once: a chain that loops back ends where it would meet a node
  // again. Worked out on the first request for `node` and kept, so a camera
  // at the end of a long chain pays for the lookups once, not every frame.
  std::span<const AsxNodeC* const> ancestors(const AsxNodeC* node) const;

 private:
  struct FirstC {
    const AsxNodeC* m_pNode;
    // The last ancestor walk that reached this node (loops close on it).
    mutable uint64_t m_ui64Walk = 0;
  };
  const FirstC* first(const std::string& name) const;

  std::unordered_map<std::string, FirstC> m_rFirst;
  mutable std::unordered_map<const AsxNodeC*, std::vector<const AsxNodeC*>> m_rAncestors;
  mutable uint64_t m_ui64Walks = 0;
};
