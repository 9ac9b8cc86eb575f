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

// A list shares another's children as a whole, releasing only what it owned
// itself; `own` gives it copies, which it then releases; moving hands the
// children over as they were held.
TEST(OwnedOrShared, ListSharesOwnsAndMovesAsAWhole) {
  int released = 0;
  OwnedOrSharedListC<CountedC*> source;
  source.push_back(new CountedC(&released));
  source.push_back(new CountedC(&released));
  {
    OwnedOrSharedListC<CountedC*> copy;
    copy.push_back(new CountedC(&released));  // what the copy was made with
    copy.share(source);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(copy.owns());
    EXPECT_EQ(copy[1], source[1]);
    copy.share(copy);  // itself: nothing changes
    EXPECT_EQ(copy.size(), 2u);
  }
  EXPECT_EQ(released, 1);  // the shared children stay with the source

  OwnedOrSharedListC<CountedC*> copy;
  copy.share(source);
  copy.own([&](CountedC*& child) { child = new CountedC(&released); });
  EXPECT_TRUE(copy.owns());
  EXPECT_NE(copy[0], source[0]);
  copy.clear();
  EXPECT_EQ(released, 3);

  OwnedOrSharedListC<CountedC*> taker;
  taker = std::move(source);
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(taker.owns());
  taker.clear();
  EXPECT_EQ(released, 5);
}

}  // namespace
