/*
 * Records each node's parent, depth and a running arrival number as it is placed, and answers
 * depth and depth-first order from that table alone. AsxNodeNamesC takes finished trees once,
 * keeps the first node of each name in pre-order, and caches the chains that ancestors() builds by
 * following parent names.
 */
#include "asx/asx_tree_places.h"

#include <algorithm>

#include "asx/asx_node.h"

void AsxTreePlacesC::place(const AsxNodeC* node, const AsxNodeC* parent) {
  // An unplaced parent reports -1, so its child gets depth 0 like a root; placing a node again
  // overwrites its entry with a new arrival.
  const int depth = parent ? AsxTreePlacesC::depth(parent) + 1 : 0;
  m_rPlaces[node] = {parent, m_ui64Arrivals++, depth};
}

void AsxTreePlacesC::place_trees(const std::vector<AsxNodeC*>& roots) {
  // Pre-order without recursion: a child is placed when its parent is.
  std::vector<std::pair<const AsxNodeC*, const AsxNodeC*>> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, nullptr);
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    place(node, parent);
    for (int i = node->get_child_count() - 1; i >= 0; --i) stack.emplace_back(node->get_child(i), node);
  }
}

int AsxTreePlacesC::depth(const AsxNodeC* node) const {
  const auto it = m_rPlaces.find(node);
  return it == m_rPlaces.end() ? -1 : it->second.m_iDepth;
}

std::vector<const AsxNodeC*> AsxTreePlacesC::path_to(const AsxNodeC* node) const {
  std::vector<const AsxNodeC*> path;
  // Climbs through recorded parents until a root or an unplaced parent, then reverses so the path
  // runs root first; an unplaced node gives an empty path.
  for (auto it = m_rPlaces.find(node); it != m_rPlaces.end(); it = m_rPlaces.find(it->second.m_pParent)) {
    path.push_back(it->first);
    if (!it->second.m_pParent) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool AsxTreePlacesC::precedes(const AsxNodeC* a, const AsxNodeC* b) const {
  const std::vector<const AsxNodeC*> to_a = path_to(a);
  const std::vector<const AsxNodeC*> to_b = path_to(b);
  // i becomes the shared prefix length: paths [R, X, a] and [R, Y] share 1, so siblings X and Y
  // decide by arrival.
  size_t i = 0;
  while (i < to_a.size() && i < to_b.size() && to_a[i] == to_b[i]) ++i;
  if (i == to_a.size()) return i != to_b.size();  // `a` is `b` or above it
  if (i == to_b.size()) return false;
  // Siblings (or roots) arrive in their order.
  return m_rPlaces.at(to_a[i]).m_ui64Arrival < m_rPlaces.at(to_b[i]).m_ui64Arrival;
}

AsxNodeNamesC::AsxNodeNamesC(std::span<AsxNodeC* const> roots) {
  std::vector<const AsxNodeC*> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (*it) stack.push_back(*it);
  while (!stack.empty()) {
    const AsxNodeC* node = stack.back();
    stack.pop_back();
    // try_emplace keeps the earlier entry, so the first node of a name in pre-order wins.
    m_rFirst.try_emplace(node->get_name(), FirstC{node});
    for (int i = node->get_child_count() - 1; i >= 0; --i) stack.push_back(node->get_child(i));
  }
}

const AsxNodeNamesC::FirstC* AsxNodeNamesC::first(const std::string& name) const {
  const auto it = m_rFirst.find(name);
  return it == m_rFirst.end() ? nullptr : &it->second;
}

const AsxNodeC* AsxNodeNamesC::find(const std::string& name) const {
  const FirstC* entry = first(name);
  return entry ? entry->m_pNode : nullptr;
}

std::span<const AsxNodeC* const> AsxNodeNamesC::ancestors(const AsxNodeC* node) const {
  const auto known = m_rAncestors.find(node);
  if (known != m_rAncestors.end()) return known->second;
  // Followed without recursion; a node met again closes a loop. Only the
  // first node of a name can be reached, so the marks live in those entries.
  const uint64_t walk = ++m_ui64Walks;
  if (const FirstC* own = first(node->get_name()); own && own->m_pNode == node) own->m_ui64Walk = walk;
  std::vector<const AsxNodeC*> chain;
  // With A naming B as parent and B naming A, ancestors(A) marks A, reaches and marks B, then
  // meets A's mark and stops: the chain is [B].
  for (const AsxNodeC* at = node; !at->get_parent_name().empty();) {
    const FirstC* parent = first(at->get_parent_name());
    if (!parent || parent->m_ui64Walk == walk) break;
    parent->m_ui64Walk = walk;
    at = parent->m_pNode;
    chain.push_back(at);
  }
  return m_rAncestors.emplace(node, std::move(chain)).first->second;
}
