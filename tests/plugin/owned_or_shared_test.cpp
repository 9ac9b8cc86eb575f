// Owned or shared children: only what is owned is ever released.
#include "plugin/owned_or_shared.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CountedC {
  explicit CountedC(int* released) : m_pReleased(released) {}
  void release() {
    ++*m_pReleased;
    delete this;
  }
  int* m_pReleased;
};

TEST(OwnedOrShared, ReleasesOnlyWhatItOwns) {
  struct CaseC {
    const char* m_sName;
    bool m_bOwned;
    int m_iReleased;
  };
  for (const CaseC c : {CaseC{"owned", true, 1}, CaseC{"shared", false, 0}}) {
    SCOPED_TRACE(c.m_sName);
    int released = 0;
    CountedC* shared_elsewhere = c.m_bOwned ? nullptr : new CountedC(&released);
    {
      OwnedOrSharedC<CountedC> holder;
      holder.reset(c.m_bOwned ? new CountedC(&released) : shared_elsewhere, c.m_bOwned);
      EXPECT_EQ(holder.owns(), c.m_bOwned);
    }
    EXPECT_EQ(released, c.m_iReleased);
    if (shared_elsewhere) shared_elsewhere->release();
  }
}

TEST(OwnedOrShared, ResetKeepsTheSameObjectAndForgetHandsItOver) {
  int released = 0;
  auto* first = new CountedC(&released);
  OwnedOrSharedC<CountedC> holder(first);
  holder.reset(first, false);  // the same object, now shared: not released
  EXPECT_EQ(released, 0);
  holder.reset(first, true);
  auto* second = new CountedC(&released);
  holder.reset(second, true);  // the owned first one goes
  EXPECT_EQ(released, 1);
  holder.forget();  // someone else takes the second over
  EXPECT_EQ(holder.get(), nullptr);
  second->release();
  EXPECT_EQ(released, 2);
}

TEST(OwnedOrShared, DropChildrenReleasesOwnedListsAndSkipsNulls) {
  int released = 0;
  std::vector<CountedC*> list{new CountedC(&released), nullptr, new CountedC(&released)};
  std::vector<CountedC*> shared = list;
  drop_children(shared, false);
  EXPECT_TRUE(shared.empty());
  EXPECT_EQ(released, 0);
  drop_children(list, true);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(released, 2);
}

}  // namespace
