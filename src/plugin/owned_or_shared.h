#pragma once
// Children that an object either owns or shares. The rule, kept here
// instead of in a flag and a branch in every class: an ordinary object owns
// its children and, restored from a snapshot, copies into them (EditObjectC
// restore_from -> copy_from); an undo copy shares those of the object it was
// restored from (share_from) and never releases them.
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// One child (a track, a time segment) that is owned or shared. Null is allowed.
template <typename T>
class OwnedOrSharedC {
 public:
  OwnedOrSharedC() = default;
  explicit OwnedOrSharedC(T* owned) : m_pObject(owned) {}
  ~OwnedOrSharedC() { drop(); }
  OwnedOrSharedC(const OwnedOrSharedC&) = delete;
  OwnedOrSharedC& operator=(const OwnedOrSharedC&) = delete;

  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  bool owns() const { return m_bOwned; }

  // Holds `object`, owned or shared; what was owned before is released
  // unless it is `object` itself.
  void reset(T* object, bool owned) {
    if (object != m_pObject) drop();
    m_pObject = object;
    m_bOwned = owned;
  }
  // Lets go of the child without releasing it: someone else (the caller,
  // the undo recorder) has taken it over.
  void forget() {
    m_pObject = nullptr;
    m_bOwned = false;
  }

 private:
  void drop() {
    if (m_bOwned && m_pObject) m_pObject->release();
    m_pObject = nullptr;
  }

  T* m_pObject = nullptr;
  bool m_bOwned = true;
};

// Empties a list of children, releasing them when the list is `owned`
// (pass !is_undo_copy(): an undo copy's lists are its source's).
template <typename T>
void drop_children(std::vector<T*>& list, bool owned) {
  if (owned) {
    for (T* child : list) {
      if (child) child->release();
    }
  }
  list.clear();
}

// How a list lets go of a child it owns: plugin objects are released (a
// slot releases the child it holds: release_child), plain engine objects
// deleted.
struct ReleaseChildC {
  template <typename SlotT>
  void operator()(SlotT& slot) const {
    if constexpr (std::is_pointer_v<SlotT>) {
      if (slot) slot->release();
    } else {
      slot.release_child();
    }
  }
};
struct DeleteChildC {
  template <typename T>
  void operator()(T* child) const {
    delete child;
  }
};

// A list of children (or of slots, each holding one child) that is owned or
// shared as a whole.
template <typename SlotT, typename DropT = ReleaseChildC>
class OwnedOrSharedListC {
 public:
  OwnedOrSharedListC() = default;
  ~OwnedOrSharedListC() { clear(); }
  OwnedOrSharedListC(const OwnedOrSharedListC&) = delete;
  OwnedOrSharedListC& operator=(const OwnedOrSharedListC&) = delete;
  // Takes the other's children as they are held (owned or shared); the
  // other is left empty and owning.
  OwnedOrSharedListC& operator=(OwnedOrSharedListC&& other) noexcept {
    if (&other == this) return *this;
    clear();
    m_rSlots = std::move(other.m_rSlots);
    m_bOwned = std::exchange(other.m_bOwned, true);
    other.m_rSlots.clear();
    return *this;
  }

  bool owns() const { return m_bOwned; }
  size_t size() const { return m_rSlots.size(); }
  bool empty() const { return m_rSlots.empty(); }
  SlotT& operator[](size_t i) { return m_rSlots[i]; }
  const SlotT& operator[](size_t i) const { return m_rSlots[i]; }
  SlotT& front() { return m_rSlots.front(); }
  const SlotT& front() const { return m_rSlots.front(); }
  auto begin() { return m_rSlots.begin(); }
  auto end() { return m_rSlots.end(); }
  auto begin() const { return m_rSlots.begin(); }
  auto end() const { return m_rSlots.end(); }
  const std::vector<SlotT>& items() const { return m_rSlots; }
  std::span<const SlotT> span() const { return m_rSlots; }

  // Adds a child the list then holds as it holds the others.
  void push_back(SlotT slot) { m_rSlots.push_back(std::move(slot)); }
  // Takes slot `i` out without releasing its child (the caller has it).
  void erase(size_t i) { m_rSlots.erase(m_rSlots.begin() + static_cast<std::ptrdiff_t>(i)); }
  // Releases what it owns and becomes an empty list of its own.
  void clear() {
    if (m_bOwned) {
      for (SlotT& slot : m_rSlots) DropT()(slot);
    }
    m_rSlots.clear();
    m_bOwned = true;
  }
  // Holds `other`'s children without owning them; what it owned goes first.
  void share(const OwnedOrSharedListC& other) {
    if (&other == this) return;
    clear();
    m_rSlots = other.m_rSlots;
    m_bOwned = false;
  }
  // Makes a sharing list's children its own: `clone(slot)` replaces each
  // slot's child with a copy.
  template <typename CloneT>
  void own(CloneT clone) {
    if (m_bOwned) return;
    for (SlotT& slot : m_rSlots) clone(slot);
    m_bOwned = true;
  }

 private:
  std::vector<SlotT> m_rSlots;
  bool m_bOwned = true;
};
