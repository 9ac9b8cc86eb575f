#pragma once
// Children that an object either owns or shares. An ordinary object owns
// its children; an undo copy shares those of the object it was restored
// from and must never release them. These helpers keep that rule in one
// place instead of a flag and a branch in every class.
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
