/*
 * Exercises the class registry and the built-in descriptors. Lookups by class key take the first
 * registered descriptor, and indexed accessors give null outside the list. Descriptors report
 * their extensions and driver requirements, and class keys and family ids round-trip through a
 * chunk written to memory and read back.
 */
#include "plugin/class_registry.h"

#include <gtest/gtest.h>

#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "plugin/builtin_class_info.h"

using namespace PluginClass;

namespace {

class CountedObjectC : public PluginObjectC {
 public:
  CountedObjectC() { ++s_i32Alive; }
  ~CountedObjectC() override { --s_i32Alive; }
  PluginObjectC* create() const override { return new CountedObjectC(); }
  // Shared by every test in the file, so each test must release every object it makes to leave the
  // count at zero.
  static inline int s_i32Alive = 0;
};

class OtherObjectC : public CountedObjectC {};

// Both infos carry the same class key {7, 8}, so registering both makes the lookups collide.
const ClassInfoC FIRST_INFO = {"First", "first", CLASS_KIND_EFFECT, {7, 8}, FAMILY_EFFECT, "res://a.html", nullptr, true};
const ClassInfoC SECOND_INFO = {"Second", "second", CLASS_KIND_EFFECT, {7, 8}, FAMILY_EFFECT, "res://b.html", nullptr, true};

TEST(ClassRegistry, FirstRegistrationWinsLookups) {
  SimpleClassDescC<CountedObjectC> first(FIRST_INFO);
  SimpleClassDescC<OtherObjectC> second(SECOND_INFO);
  ClassRegistryC registry;
  registry.add_descriptor(&first);
  registry.add_descriptor(&second);
  // Lookup by key returns the earlier of the two colliding descriptors.
  EXPECT_EQ(registry.find_descriptor({7, 8}), &first);
  PluginObjectC* object = registry.create_object({7, 8});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(dynamic_cast<OtherObjectC*>(object), nullptr);
  EXPECT_EQ(CountedObjectC::s_i32Alive, 1);
  // Releasing destroys the object, which brings the live count back down to zero.
  object->release();
  EXPECT_EQ(CountedObjectC::s_i32Alive, 0);
}

TEST(ClassRegistry, MissingClassesAndIndicesGiveNull) {
  SimpleClassDescC<CountedObjectC> first(FIRST_INFO);
  ClassRegistryC registry;
  EXPECT_EQ(registry.create_object({0, 0}), nullptr);
  registry.add_descriptor(&first);
  // The same descriptor may be added twice; without a source name it is listed as "<internal>".
  registry.add_descriptor(&first, "blurplugin.so");
  EXPECT_EQ(registry.create_object({0, 0}), nullptr);
  EXPECT_EQ(registry.find_descriptor({8, 7}), nullptr);
  ASSERT_EQ(registry.get_descriptor_count(), 2);
  EXPECT_STREQ(registry.get_source_name(0), "<internal>");
  EXPECT_STREQ(registry.get_source_name(1), "blurplugin.so");
  // Index 2 is one past the end and -1 is negative; both give null rather than failing.
  EXPECT_EQ(registry.get_descriptor(2), nullptr);
  EXPECT_EQ(registry.get_source_name(2), nullptr);
  EXPECT_EQ(registry.get_descriptor(-1), nullptr);
}

TEST(ClassDescriptors, ExtensionsAndDriverRequirements) {
  SimpleClassDescC<CountedObjectC> jp2(JPG_JP2_IMPORTER_CLASS_INFO);
  EXPECT_EQ(jp2.get_extension_count(), 6);
  EXPECT_STREQ(jp2.get_extension(5), "jpx");
  EXPECT_EQ(jp2.get_extension(6), nullptr);
  SimpleClassDescC<CountedObjectC> glpng(GLPNG_IMPORTER_CLASS_INFO);
  EXPECT_STREQ(glpng.get_extension(0), "png");
  EXPECT_EQ(glpng.get_extension(1), nullptr);
  // Negative and past-the-end extension indices give null, as the registry's indices do.
  EXPECT_EQ(glpng.get_extension(-1), nullptr);
  EXPECT_STREQ(glpng.get_name(), "PNG Image ");
  EXPECT_EQ(glpng.get_family_id(), ClassFamilyIdC(0x02000001));

  const ClassInfoC* all[] = {&OPENGL_DEVICE_CLASS_INFO,  &ASX_SCENE_IMPORTER_CLASS_INFO, &ASX_PLAYER_EFFECT_CLASS_INFO,
                             &XIMAGE_EFFECT_CLASS_INFO,  &JPG_IMPORTER_CLASS_INFO,       &JPG_JP2_IMPORTER_CLASS_INFO,
                             &GLPNG_IMPORTER_CLASS_INFO, &PNG_IMPORTER_CLASS_INFO,       &ROTOSPHERE_EFFECT_CLASS_INFO,
                             &SCENE_IMPORTER_CLASS_INFO, &SCENE_TO_IMAGE_CLASS_INFO,     &SCENE_EFFECT_CLASS_INFO};
  for (const ClassInfoC* info : all) {
    SCOPED_TRACE(info->m_sDescription);
    SimpleClassDescC<CountedObjectC> d(*info);
    EXPECT_EQ(d.get_driver_requirement(1), ClassKeyC());
    // Classes whose key has a zero first word, and the device driver, need no driver; every other
    // built-in class needs one.
    const bool scene_or_device = info == &OPENGL_DEVICE_CLASS_INFO || info->m_rClassId.m_ui32IdA == 0;
    EXPECT_EQ(d.get_driver_requirement_count(), scene_or_device ? 0 : 1);
    // Index 0 answers the device driver's key, {0, 10000} in the built-in list, even where the
    // count is zero.
    EXPECT_EQ(d.get_driver_requirement(0), ClassKeyC(0, 10000));
  }
}

TEST(ClassKey, TextAndStorage) {
  // Each word is printed as eight lowercase hex digits, after a leading space.
  EXPECT_EQ(ClassKeyC(0x18da039d, 0xa74b471f).to_text(), " (0x18da039d, 0xa74b471f)");
  MemoryChunkWriterC w;
  w.write(PROJECT_SIGNATURE, 14);
  w.begin_chunk(1, 1);
  write_class_key(&w, {0x11223344, 0x55667788});
  write_family_id(&w, ClassFamilyIdC(FAMILY_IMAGE_MAPS));
  w.end_chunk();
  const std::vector<uint8_t>& d = w.get_data();
  // Offsets 26 and 30, four bytes apart, hold the low bytes of the two words.
  EXPECT_EQ(d[26], 0x44);  // first word first, little-endian
  EXPECT_EQ(d[30], 0x88);
  MemoryChunkReaderC r;
  // The reader must be opened with the signature the writer put first before any chunk can be
  // entered.
  ASSERT_EQ(r.open_memory(d.data(), d.size(), PROJECT_SIGNATURE, 14), STATUS_OK);
  ASSERT_EQ(r.begin_chunk(), STATUS_OK);
  ClassKeyC key;
  ClassFamilyIdC family;
  EXPECT_EQ(read_class_key(&r, key), STATUS_OK);
  EXPECT_EQ(read_family_id(&r, family), STATUS_OK);
  EXPECT_EQ(key, ClassKeyC(0x11223344, 0x55667788));
  EXPECT_EQ(family.m_ui32Family, FAMILY_IMAGE_MAPS);
}

}  // namespace
