/*
 * Tests the exported module entry points for the OpenGL device. They report API version 7, a
 * single class descriptor at index 0 and a driver name. The descriptor reports the device's names,
 * kind and ids, and its make_object builds a device that has no window yet.
 */
#include "opengl/device_exports.h"

#include <gtest/gtest.h>

#include <cstring>

#include "opengl/opengl_device.h"

// The exports are not part of the engine library (only the player links
// them), so this test compiles them in itself.
#include "opengl/device_exports.cpp"

namespace {

TEST(DeviceExports, PublishTheOpenGLDeviceAsAModule) {
  EXPECT_EQ(get_api_version(), 7);
  EXPECT_EQ(get_classdesc_count(), 1);
  // Only the first 39 characters are compared, so the name may carry more text after this prefix.
  EXPECT_EQ(std::strncmp(get_dll_name(), "opengldevice.dll - OpenGL Device Driver", 39), 0) << get_dll_name();
}

TEST(DeviceExports, DescriptorOnlyAtIndexZero) {
  PluginClass::ClassDescC* desc = get_classdesc(0);
  ASSERT_EQ(desc, &g_rOpenGLDeviceDesc);
  EXPECT_EQ(get_classdesc(1), nullptr);
  // Indexes outside the single descriptor, on either side, give null.
  EXPECT_EQ(get_classdesc(-1), nullptr);

  EXPECT_STREQ(desc->get_name(), "OpenGL Device Driver");
  EXPECT_STREQ(desc->get_description(), "OpenGL Device Driver");
  EXPECT_EQ(desc->get_kind(), PluginClass::CLASS_KIND_DEVICE_DRIVER);
  EXPECT_TRUE(desc->get_class_id() == ClassKeyC(0, 10000));
  EXPECT_EQ(desc->get_family_id().m_ui32Family, 0x3000001u);
  EXPECT_STREQ(desc->get_help_document(), "res://OpenGLDeviceHelp.html");
  EXPECT_EQ(desc->get_extension_count(), 0);
  EXPECT_EQ(desc->get_driver_requirement_count(), 0);
}

TEST(DeviceExports, DescriptorMakesAnUnopenedDevice) {
  // The caller owns the made object and gives it back with release at the end.
  PluginObjectC* object = get_classdesc(0)->make_object();
  auto* device = dynamic_cast<OpenGLDeviceC*>(object);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->get_hwnd(), nullptr);
  EXPECT_EQ(device->get_edit_flag(), 1);
  EXPECT_TRUE(device->is_driver());
  EXPECT_STREQ(device->get_class_name(), "OpenGL Device Driver");
  EXPECT_EQ(device->get_family_id().m_ui32Family, FAMILY_DEVICE_DRIVER);
  EXPECT_EQ(device->query_interface(ClassFamilyIdC(FAMILY_EFFECT)), nullptr);
  EXPECT_NE(device->query_interface(ClassFamilyIdC(FAMILY_VIEWPORT)), nullptr);
  EXPECT_NE(device->query_interface(ClassFamilyIdC(FAMILY_GUI_DRAW)), nullptr);
  object->release();
}

}  // namespace
