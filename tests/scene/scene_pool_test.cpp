// Buffer sharing of "Scene to Image" pictures: one buffer per texture size,
// rebuilt lazily, one pool per device list.
#include <gtest/gtest.h>

#include "scene/scene_image_pool.h"
#include "scene/scene_test_support.h"
#include "timeline/device_list.h"

namespace {

// The cases put the step up just above two thirds of the upper power: 640 gives 512 but 683 gives
// 1024 (1024 x 2/3 is about 682.7). Zero and negatives give 0, and the largest int32 gives 1 <<
// 30.
TEST(NearPowerOfTwo, PicksTheNearerPowerOfTwo) {
  const struct {
    int32_t m_i32In, m_i32Out;
  } cases[] = {{0, 0},       {1, 1},       {3, 4},     {640, 512}, {480, 512}, {683, 1024},          {800, 1024},
               {1024, 1024}, {1025, 1024}, {600, 512}, {400, 512}, {-5, 0},    {0x7fffffff, 1 << 30}};
  for (const auto& c : cases) EXPECT_EQ(near_power_of_two(c.m_i32In), c.m_i32Out) << c.m_i32In;
}

class ScenePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = new BufferDeviceC();
    m_rDevices.add(m_pDevice);
  }
  // The picture's buffer is found through its pool index; the cast holds only because
  // BufferDeviceC makes SizedBufferC buffers.
  static const SizedBufferC* buffer_of(const SceneImageImportableC& picture) {
    return static_cast<const SizedBufferC*>(picture.get_pool()->get_buffer(picture.get_pool_index()));
  }

  DeviceListC m_rDevices;
  BufferDeviceC* m_pDevice = nullptr;
  SceneFileC m_rA{640, 480}, m_rB{600, 400}, m_rC{800, 600};
};

// The worked case: 640 x 480 and 600 x 400 both round to 512 x 512 and
// share a buffer; 800 x 600 rounds to 1024 x 512 (600 is nearer 512 than
// 1024) and gets its own.
TEST_F(ScenePoolTest, PicturesOfOneTextureSizeShareABuffer) {
  auto a = picture_of(m_rA.file()), b = picture_of(m_rB.file()), c = picture_of(m_rC.file());
  for (SceneImageImportableC* p : {a.get(), b.get(), c.get()}) p->initialize(1, &m_rDevices, nullptr);

  SceneImagePoolC* pool = SceneImagePoolC::of(&m_rDevices);
  ASSERT_EQ(a->get_pool(), pool);
  // There are two entries because the three scenes round to two texture sizes, 512 x 512 and 1024
  // x 512.
  ASSERT_EQ(pool->get_entry_count(), 2);
  EXPECT_EQ(a->get_pool_index(), 0);
  EXPECT_EQ(b->get_pool_index(), 0);
  EXPECT_EQ(c->get_pool_index(), 1);
  ASSERT_NE(buffer_of(*a), nullptr);
  ASSERT_NE(buffer_of(*c), nullptr);
  EXPECT_EQ(buffer_of(*a), buffer_of(*b));
  EXPECT_EQ(buffer_of(*a)->m_iWidth, 512);
  EXPECT_EQ(buffer_of(*a)->m_iHeight, 512);
  EXPECT_EQ(buffer_of(*a)->m_iMode, BUFFER_MODE_TEXTURE);
  EXPECT_EQ(buffer_of(*c)->m_iWidth, 1024);
  EXPECT_EQ(buffer_of(*c)->m_iHeight, 512);
  // s_iAlive is static and shared across tests, so this absolute count relies on earlier tests
  // leaving no buffers alive.
  EXPECT_EQ(SizedBufferC::s_iAlive, 2);
  EXPECT_TRUE(a->has_picture());
}

TEST_F(ScenePoolTest, ARebuildKeepsTheBuffersOfSizesStillInUseAndReleasesTheRest) {
  auto a = picture_of(m_rA.file()), c = picture_of(m_rC.file());
  a->initialize(1, &m_rDevices, nullptr);
  c->initialize(1, &m_rDevices, nullptr);
  const SizedBufferC* kept = buffer_of(*a);
  const int made = m_pDevice->m_iBuffersMade;

  // The 800 x 600 scene shrinks to 512 x 512: its picture now shares the
  // first buffer, and the 1024 x 512 one goes.
  m_rC.composition().set_size(500, 500);
  // The edit marks the pool unbuilt; the rebuild waits for the next update. At 500 x 500 the scene
  // rounds to 512 x 512.
  c->set_edit_flag(1);
  EXPECT_FALSE(c->get_pool()->is_built());
  c->update(0, &m_rDevices, nullptr);
  EXPECT_EQ(buffer_of(*c), kept);
  EXPECT_EQ(buffer_of(*a), kept);
  // The rebuild reuses the kept 512 x 512 buffer instead of making a new one, and releases the
  // 1024 x 512 one.
  EXPECT_EQ(m_pDevice->m_iBuffersMade, made);
  EXPECT_EQ(SizedBufferC::s_iAlive, 1);
  EXPECT_EQ(c->get_pool()->get_entry_count(), 1);
}

TEST_F(ScenePoolTest, PicturesWithoutAComposition) {
  auto none = picture_of(nullptr);
  none->initialize(1, &m_rDevices, nullptr);
  // A picture without a scene takes no pool entry, so its index is -1.
  EXPECT_EQ(none->get_pool_index(), -1);
  EXPECT_FALSE(none->has_picture());
  EXPECT_EQ(none->get_pool()->get_entry_count(), 0);
  EXPECT_STREQ(none->get_info(), "no scene");
  EXPECT_EQ(none->get_width(), 0.0f);
  EXPECT_EQ(none->get_duration(nullptr), 0);
  none->update(0, &m_rDevices, nullptr);  // nothing to draw, nothing breaks
}

TEST_F(ScenePoolTest, ABufferThatFailsToInitialiseIsDropped) {
  // The flag is static, so it is reset at once to keep later buffers working. The entry keeps
  // index 0, but its failed buffer is destroyed.
  SizedBufferC::s_bInitFails = true;
  auto a = picture_of(m_rA.file());
  a->initialize(1, &m_rDevices, nullptr);
  SizedBufferC::s_bInitFails = false;
  EXPECT_EQ(a->get_pool_index(), 0);
  EXPECT_EQ(buffer_of(*a), nullptr);
  EXPECT_EQ(SizedBufferC::s_iAlive, 0);
  EXPECT_FALSE(a->has_picture());
}

// With no graphics device, the entry is still given a slot, but no buffer is made for it.
TEST_F(ScenePoolTest, WithoutAGraphicsDeviceTheEntriesHaveNoBuffers) {
  DeviceListC empty;
  auto a = picture_of(m_rA.file());
  a->initialize(1, &empty, nullptr);
  EXPECT_EQ(a->get_pool_index(), 0);
  EXPECT_EQ(buffer_of(*a), nullptr);
}

// Each production's pictures draw into buffers of their own devices, and
// the last picture of a production takes its buffers along.
TEST_F(ScenePoolTest, EveryDeviceListHasItsOwnPoolWhichEndsWithItsLastPicture) {
  // The pool count is global, so it is checked against the count before the test.
  const int pools_before = SceneImagePoolC::get_pool_count();
  DeviceListC other_devices;
  auto* other_device = new BufferDeviceC();
  other_devices.add(other_device);

  auto a = picture_of(m_rA.file()), b = picture_of(m_rB.file());
  a->initialize(1, &m_rDevices, nullptr);
  b->initialize(1, &other_devices, nullptr);
  EXPECT_NE(a->get_pool(), b->get_pool());
  EXPECT_NE(buffer_of(*a), buffer_of(*b));
  EXPECT_EQ(m_pDevice->m_iBuffersMade, 1);
  EXPECT_EQ(other_device->m_iBuffersMade, 1);
  EXPECT_EQ(SceneImagePoolC::get_pool_count(), pools_before + 2);

  // b was the only member of the other list's pool, so dropping it ends that pool and its buffer.
  b.reset();
  EXPECT_EQ(SizedBufferC::s_iAlive, 1);
  EXPECT_EQ(SceneImagePoolC::get_pool_count(), pools_before + 1);

  // A picture used with other devices moves to their pool.
  a->update(0, &other_devices, nullptr);
  EXPECT_EQ(a->get_pool(), SceneImagePoolC::of(&other_devices));
  EXPECT_EQ(SizedBufferC::s_iAlive, 1);
  EXPECT_EQ(other_device->m_iBuffersMade, 2);
  a.reset();
  EXPECT_EQ(SizedBufferC::s_iAlive, 0);
  EXPECT_EQ(SceneImagePoolC::get_pool_count(), pools_before);
}

// The undo copy must not join the pool: the member count stays 1 after it is released, and a still
// gets its buffer on update.
TEST_F(ScenePoolTest, AnUndoCopyLeavesNoTraceInThePool) {
  auto a = picture_of(m_rA.file());
  a->initialize(1, &m_rDevices, nullptr);
  EditObjectC* copy = a->clone_for_undo();
  copy->release();
  EXPECT_EQ(a->get_pool()->get_member_count(), 1);
  a->update(0, &m_rDevices, nullptr);
  EXPECT_NE(buffer_of(*a), nullptr);
}

}  // namespace
