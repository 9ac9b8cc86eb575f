/*
 * Tests DeviceListC. add ignores null, get_driver past the end returns null, and find_by_family
 * and find_by_class return the first match. remove_by_class removes and releases only the first
 * matching driver and ignores unknown classes. Destroying the list releases the drivers that
 * remain, so every one is freed.
 */
#include "timeline/device_list.h"

#include <gtest/gtest.h>

#include "support/null_device.h"

namespace {

TEST(DeviceList, FindsFirstMatchRemovesAndReleasesDrivers) {
  {
    DeviceListC list;
    auto* sound = new NullDeviceC({0, 500}, 0x03000009);
    auto* gl_first = new NullDeviceC(OPENGL_DEVICE_CLASS_ID, FAMILY_DEVICE_DRIVER);
    auto* gl_second = new NullDeviceC(OPENGL_DEVICE_CLASS_ID, FAMILY_DEVICE_DRIVER);
    list.add(sound);
    list.add(gl_first);
    list.add(nullptr);
    list.add(gl_second);
    ASSERT_EQ(list.get_count(), 3);
    EXPECT_EQ(list.get_driver(0), sound);
    EXPECT_EQ(list.get_driver(2), gl_second);
    EXPECT_EQ(list.get_driver(3), nullptr);
    EXPECT_EQ(list.find_by_family(ClassFamilyIdC(FAMILY_DEVICE_DRIVER)), gl_first);
    EXPECT_EQ(list.find_by_class(OPENGL_DEVICE_CLASS_ID), gl_first);
    EXPECT_EQ(list.find_by_class({0, 501}), nullptr);
    EXPECT_EQ(list.find_by_family(ClassFamilyIdC(FAMILY_VIEWPORT)), nullptr);

    // gl_first is released and gl_second is now the first match.
    list.remove_by_class(OPENGL_DEVICE_CLASS_ID);
    EXPECT_EQ(NullDeviceC::s_i32Alive, 2);
    EXPECT_EQ(list.get_count(), 2);
    EXPECT_EQ(list.find_by_class(OPENGL_DEVICE_CLASS_ID), gl_second);
    list.remove_by_class({9, 9});
    EXPECT_EQ(list.get_count(), 2);
  }
  EXPECT_EQ(NullDeviceC::s_i32Alive, 0);
}

}  // namespace
