#include "project/builtin_classes.h"

#include <gtest/gtest.h>

#include "plugin/class_registry.h"

namespace {

// The compiled-in classes in their fixed registration order, the scene
// classes last; lookups take the first match, so the order is behaviour.
TEST(BuiltinClasses, RegisteredInTheirFixedOrder) {
  ClassRegistryC registry;
  register_builtin_classes(registry);
  const struct {
    ClassKeyC m_rId;
    const char* m_sDescription;
  } expected[] = {
      {{0, 10000}, "OpenGL Device Driver"},
      {{0x7031f600, 0x748b4c00}, "Importer for ASX 3D Scenes"},
      {{0x0b492400, 0x52474f00}, "ASX Player"},
      {{0x18da039d, 0xa74b471f}, "X-Image effect"},
      {{0x12c4aa06, 0xea423b32}, "Importer for JPG images based on glJPG"},
      {{0x12c4aa04, 0xea423b33}, "Importer for JPG and JPEG-2000 images"},
      {{0x12c4aa04, 0xea423b31}, "Importer for PNG images based on glPNG"},
      {{0x12c4aa04, 0xea423b32}, "Importer for PNG images"},
      {{0x28da139d, 0xa12b471f}, "RotoSphere effect"},
      {{0, 11}, "Scene"},
      {{0, 12}, "Scene to Image"},
      {{0, 10}, "Scene Effect"},
  };
  ASSERT_EQ(registry.get_descriptor_count(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < registry.get_descriptor_count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registry.get_descriptor(i)->get_class_id(), expected[i].m_rId);
    EXPECT_STREQ(registry.get_descriptor(i)->get_description(), expected[i].m_sDescription);
    EXPECT_STREQ(registry.get_source_name(i), "<internal>");
  }
  // Every made object is released through its own class.
  for (int i = 0; i < registry.get_descriptor_count(); ++i) {
    PluginObjectC* object = registry.get_descriptor(i)->make_object();
    ASSERT_NE(object, nullptr);
    object->release();
  }
}

}  // namespace
